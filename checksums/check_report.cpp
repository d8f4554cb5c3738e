/*
 * Builds each line of a check's report as a string and prints nothing, so the caller decides where
 * and when a line appears. No state is kept between calls: the caller counts the outcomes in a
 * CheckTotals and passes it in at the end. Complaint and warning lines start with the program's
 * name, result lines do not.
 */
#include "check_report.h"

#include <cerrno>
#include <cstring>

#include "name_escape.h"
#include "shell_quote.h"

namespace checksums {

namespace {

// Only a count of exactly 1 takes the singular words.
std::string Counted(std::size_t count, const char* one, const char* many) {
    return "WARNING: " + std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string CheckResultLine(std::string_view name, CheckVerdict verdict) {
    std::string line;
    // Only a line feed makes the tools escape a name in their report; other names stand as read.
    if (name.find('\n') != std::string_view::npos) {
        line = "\\" + EscapeName(name);
    } else {
        // A name with a backslash but no line feed comes here and is not escaped.
        line = name;
    }
    switch (verdict) {
        case CheckVerdict::Ok:
            return line + ": OK";
        case CheckVerdict::Failed:
            return line + ": FAILED";
        case CheckVerdict::Unreadable:
            return line + ": FAILED open or read";
    }
    // Reached only by a value outside the enumerators; the line is then the name without a
    // verdict.
    return line;
}

std::string CheckFailureReason(ReadFailure failure) {
    switch (failure) {
        case ReadFailure::NotFound:
            return std::strerror(ENOENT);
        case ReadFailure::Folder:
            return std::strerror(EISDIR);
        case ReadFailure::NoPermission:
            return std::strerror(EACCES);
        case ReadFailure::NotAFile:
            return "not a regular file";
        case ReadFailure::ChangedWhileRead:
        case ReadFailure::RemovedWhileRead:
            // A removed file gets these words too.
            return "changed while it was read";
        case ReadFailure::ReadError:
            break;
    }
    // Also covers values outside the enumerators, so the reason is never empty.
    return "read error";
}

std::string CheckComplaintLine(std::string_view name, std::string_view reason) {
    std::string line = kCheckProgram;
    line += ": ";
    // Only the name is quoted; the reason is appended as given.
    AppendShellQuoted(line, name);
    line += ": ";
    line += reason;
    return line;
}

std::string CheckWarningLine(std::string_view warning) {
    return std::string(kCheckProgram) + ": " + std::string(warning);
}

// Totals of 0 misformatted, 2 unreadable and 1 mismatched give "WARNING: 2 listed files could not
// be read", then "WARNING: 1 computed checksum did NOT match".
std::vector<std::string> CheckWarnings(const CheckTotals& totals) {
    std::vector<std::string> warnings;
    if (totals.misformatted > 0) {
        warnings.push_back(Counted(totals.misformatted, "line is improperly formatted",
                                   "lines are improperly formatted"));
    }
    if (totals.unreadable > 0) {
        warnings.push_back(Counted(totals.unreadable, "listed file could not be read",
                                   "listed files could not be read"));
    }
    if (totals.mismatched > 0) {
        warnings.push_back(Counted(totals.mismatched, "computed checksum did NOT match",
                                   "computed checksums did NOT match"));
    }
    return warnings;
}

}  // namespace checksums
