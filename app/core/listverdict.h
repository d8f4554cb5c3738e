// The verdict on a checksum file's value, as the main window and the file-manager extensions
// word it: its text, its tone, and a tip that says more.
#pragma once

#include <QString>

#include "checkview.h"
#include "hashcompare.h"
#include "listedvalue.h"

struct ListVerdict {
    QString text;
    CheckView::Tone tone;
    QString tip;
};

// The verdict on a checksum file's value: green only when the hash matches and the list (or the
// file) has no signature or a good one; red for a mismatch or a bad signature, whatever the
// hash says; a match whose signature cannot be confirmed is a warning that says why. `sources`
// names what the verdict is on: the checksum file, or it and the user's value.
ListVerdict listVerdict(bool match, const ListedValue& value, const QString& sources);

// The verdict on the user's value alone: a pasted line that names another file says so, and
// its match is then a warning.
ListVerdict userVerdict(const HashCompare::Decision& decision, const QString& what);

// One run's verdict on the user's value and on a checksum file's: green only when both match
// and the list's verdict is green; any mismatch is red and comes first, naming which.
ListVerdict pairVerdict(const HashCompare::Decision& decision, bool listMatch, bool disagree,
                        const ListedValue& list);
