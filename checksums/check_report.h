// The report of a check of a checksum file's entries, in the words of the coreutils *sum -c
// tools: one line per entry ("NAME: OK", "NAME: FAILED", "NAME: FAILED open or read") and the
// closing warnings. Shared by sumwise-cli -c and the verify window's saved report, so that both
// read alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace checksums {

enum class CheckVerdict {
    Ok,          // the computed value equals the listed one
    Failed,      // it differs
    Unreadable,  // the file could not be opened or read (missing ones too)
};

// "NAME: VERDICT" without a line feed; a name holding a line feed is escaped and the line starts
// with a backslash, as the tools write it.
std::string CheckResultLine(std::string_view name, CheckVerdict verdict);

struct CheckTotals {
    std::size_t misformatted = 0;  // lines that are no checksum line
    std::size_t unreadable = 0;
    std::size_t mismatched = 0;
};

// The closing warnings in the order the tools print them ("WARNING: 1 computed checksum did NOT
// match"), without the program's name before them; none when everything was fine.
std::vector<std::string> CheckWarnings(const CheckTotals& totals);

}  // namespace checksums
