/*
 * Turns verdicts and counts into the report's text and returns it as strings, leaving the printing
 * or saving to the caller.
 */
#include "check_report.h"

#include "name_escape.h"

namespace checksums {

namespace {

// Only a count of 1 takes the singular: 2 misformatted lines give "WARNING: 2 lines are improperly
// formatted".
std::string Counted(std::size_t count, const char* one, const char* many) {
    return "WARNING: " + std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string CheckResultLine(std::string_view name, CheckVerdict verdict) {
    std::string line;
    // Only a line feed makes the tools escape a name in their report; other names stand as read.
    if (name.find('\n') != std::string_view::npos) {
        // The leading backslash tells whoever reads the line that the name after it is escaped.
        line = "\\" + EscapeName(name);
    } else {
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
    // Reached only by a value outside the enumerators, which yields the name without a verdict.
    return line;
}

// A zero count adds no line: unreadable 1 and mismatched 2 with nothing misformatted give two
// warnings, the unreadable one first.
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
