// The report of a check of a checksum file's entries, in the words of the coreutils *sum -c
// tools: one line per entry ("NAME: OK", "NAME: FAILED", "NAME: FAILED open or read"), the reason
// a listed file could not be read ("sumwise-cli: NAME: No such file or directory", just before
// its FAILED line on a terminal) and the closing warnings. Shared by sumwise-cli -c and the
// verify window's saved report, so that both read alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "read_failure.h"

namespace checksums {

// The program that prints the report, as it names itself before its messages.
inline constexpr const char* kCheckProgram = "sumwise-cli";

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

// Why a listed file could not be read, as the report gives it after the file's name: strerror's
// words where an errno tells ("No such file or directory", "Is a directory", "Permission
// denied"), "not a regular file" for a device, FIFO or socket, else "read error".
std::string CheckFailureReason(ReadFailure failure);

// "sumwise-cli: NAME: REASON" without a line feed, the name quoted as a shell would read it
// back: the line that comes just before NAME's "FAILED open or read".
std::string CheckComplaintLine(std::string_view name, std::string_view reason);

// "sumwise-cli: WARNING: ..." without a line feed, for one of CheckWarnings.
std::string CheckWarningLine(std::string_view warning);

// The closing warnings in the order the tools print them ("WARNING: 1 computed checksum did NOT
// match"), without the program's name before them; none when everything was fine.
std::vector<std::string> CheckWarnings(const CheckTotals& totals);

}  // namespace checksums
