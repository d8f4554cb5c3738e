// File names in checksum lines, escaped the way the coreutils *sum tools do it: a name with a
// backslash, line feed or carriage return is written with those as \\, \n and \r, and the
// whole line then starts with a backslash so that readers know to undo it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace checksums {

// True when `name` must be escaped in a line of checksums.
bool NeedsEscape(std::string_view name);
// `name` with \, line feed and carriage return written as \\, \n and \r.
std::string EscapeName(std::string_view name);
// The name an escaped line stands for; nullopt when a backslash starts an unknown sequence.
std::optional<std::string> UnescapeName(std::string_view escaped);

}  // namespace checksums
