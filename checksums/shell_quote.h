// Names as a shell would read them back, the way the coreutils tools quote them in their
// messages: shared by sumwise-cli and the verify window's saved report, which reads alike.
#pragma once

#include <string>
#include <string_view>

namespace checksums {

// `name` unchanged when it holds nothing special, else in single quotes (double quotes when it
// holds a single quote and nothing a shell would expand), with control characters and bytes the
// locale cannot print written as $'\n' and $'\303'.
std::string ShellQuoted(std::string_view name);
// Appends ShellQuoted(name) to `quoted`, without a copy of its own.
void AppendShellQuoted(std::string& quoted, std::string_view name);

}  // namespace checksums
