// The states of a list entry, and in one table what each stands for in the list windows: its
// weight among the problems, the colour and text of its result, the summary counter it counts
// in, and the verdict a report gives it.
#pragma once

#include <QMetaType>
#include <optional>

#include "check_report.h"

enum class EntryState : quint8 {
    Waiting,     // not started yet
    Running,     // being hashed
    Ok,          // the result equals the expected value
    Mismatch,    // it differs
    Missing,     // no such file
    Unreadable,  // no regular file, no permission, read error, changed while read
    Cancelled,   // the list was cancelled before this entry was done
    Hashed,      // an entry without an expected value: hashed, its result kept
    Skipped,     // listed but never read: a link or a special file
};

// The counts of a list's entries by state, kept up to date as entries are decided.
struct ListSummary {
    int total = 0;
    int ok = 0;
    int mismatch = 0;
    int missing = 0;
    int unreadable = 0;
    int cancelled = 0;
    int hashed = 0;
    int skipped = 0;
    qint64 hashedBytes = 0;  // the sizes of the Hashed entries

    int decided() const {
        return ok + mismatch + missing + unreadable + cancelled + hashed + skipped;
    }
};

// The colour of a result, as the main window's status colours name them.
enum class EntryTone : quint8 { Normal, Match, Mismatch, Warning, Quiet };

struct EntryStateInfo {
    EntryState state;
    // Problems first when results are sorted: 0 the heaviest.
    int severity;
    EntryTone tone;
    // The result column's text, untranslated (VerifyText); empty for none.
    const char* text;
    // Where ListSummary counts the state; null for one not decided yet.
    int ListSummary::*counter;
    // Shown when only the problems are.
    bool problem;
    // The result is complete: the progress shows 100%.
    bool complete;
    // What a report says of an entry in the state; none for one not checked.
    std::optional<checksums::CheckVerdict> verdict;
};

namespace EntryStates {

const EntryStateInfo& of(EntryState state);

}  // namespace EntryStates

Q_DECLARE_METATYPE(EntryState)
Q_DECLARE_METATYPE(ListSummary)
