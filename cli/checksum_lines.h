// Lines of checksum files: the GNU form "HASH  NAME" (or "HASH *NAME"), the BSD form
// "TAG (NAME) = HASH", and the SFV form "NAME CRC32", with clear-signed files unwrapped.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "methods.h"

namespace cli {

struct ChecksumLine {
    const MethodInfo* method = nullptr;
    std::string expected;  // hexadecimal digits as written
    std::string name;      // unescaped
};

struct LineRules {
    const MethodInfo* onlyMethod = nullptr;  // accept lines of this method only
    bool sfvFirst = false;                   // read "NAME HASH" before "HASH NAME" (.sfv files)
};

// One line without its line end. Nullopt when it is none of the three forms.
std::optional<ChecksumLine> ParseChecksumLine(std::string_view line, const LineRules& rules);

struct NumberedLine {
    std::size_t number;  // 1-based, in the file as stored
    std::string text;    // without its line end
};

struct ChecksumFileText {
    std::vector<NumberedLine> lines;  // checksum lines to read; blank and comment lines left out
    bool clearSigned = false;         // the file carried a signature, which nobody verified
};

// Splits a checksum file into its lines: a carriage return before the line feed is dropped,
// blank lines and comments ("#" or ";") are left out, and of a clear-signed message only the
// signed text remains (armour, headers and signature skipped, dash-escaping undone).
ChecksumFileText ReadChecksumLines(std::istream& in);

}  // namespace cli
