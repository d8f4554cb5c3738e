/*
 * Turns the state of a checked list into report text in one pass over its entries, then adds
 * warnings built from the run's counters. It only reads the run, and the wording of each line
 * comes from the checksums functions.
 */
#include "listreport.h"

#include <string>
#include <string_view>

#include "check_report.h"
#include "listrun.h"

namespace {

void appendLine(QByteArray& text, const std::string& line) {
    text.append(line.data(), static_cast<qsizetype>(line.size()));
    text += '\n';
}

}  // namespace

QByteArray listReport(const ListRun& run, const QList<int>& nameStarts, int rows,
                      int improperCount) {
    // Standard error and output as they interleave: a file that could not be read has its
    // reason just before its FAILED line.
    QByteArray text;
    for (int row = 0; row < rows; ++row) {
        const ListRun::Entry& entry = run.entry(row);
        const auto verdict = EntryStates::of(entry.state).verdict;
        // Without a verdict there is no line at all, so the report can have fewer result lines
        // than `rows`.
        if (!verdict) {
            continue;
        }
        // Needs an offset for each of the `rows` entries: path "/a/b.iso" with start 3 gives the 5
        // bytes "b.iso".
        const int start = nameStarts.at(row);
        const std::string_view name(entry.path.constData() + start,
                                    static_cast<size_t>(entry.path.size() - start));
        if (*verdict == checksums::CheckVerdict::Unreadable) {
            const ReadFailure failure =
                entry.state == EntryState::Missing ? ReadFailure::NotFound : entry.failure;
            appendLine(text,
                       checksums::CheckComplaintLine(name, checksums::CheckFailureReason(failure)));
        }
        appendLine(text, checksums::CheckResultLine(name, *verdict));
    }
    // These counters cover the whole run, not just the first `rows` entries; 2 missing and 1
    // unreadable are passed on as 3.
    const ListSummary summary = run.summary();
    const checksums::CheckTotals totals{static_cast<size_t>(improperCount),
                                        static_cast<size_t>(summary.missing + summary.unreadable),
                                        static_cast<size_t>(summary.mismatch)};
    for (const std::string& warning : checksums::CheckWarnings(totals)) {
        appendLine(text, checksums::CheckWarningLine(warning));
    }
    return text;
}
