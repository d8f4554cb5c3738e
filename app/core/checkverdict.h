// What a decision of 比較 comes to on the check as it stands: a verdict to tell, a wait for the
// check of the file's own signature, or a warning in the window only. A verdict on the named
// file against a checksum file's value names that checksum file and says what its signature
// is worth; one on the user's value names the checksum file's too when a run compared both.
#pragma once

#include "checkstate.h"
#include "hashcompare.h"
#include "listverdict.h"

struct CheckVerdict {
    enum class Kind {
        Tell,              // `verdict`, in the window and where another window may cover it
        WaitForSignature,  // told once gpg has read the file: without it, it could be green
        WarnOnly,          // `verdict.text` in the window only: there is no verdict to tell
    };
    Kind kind = Kind::Tell;
    ListVerdict verdict{QString(), CheckView::Tone::Warning, QString()};
    // On a value the user gave: naming another file drops the value, compared with this one.
    bool onUserValue = false;

    // Of a Verdict decision. `listsCompared`: the setting to look for checksum files.
    static CheckVerdict of(const CheckState& state, const HashCompare::Decision& decision,
                           bool listsCompared);
    // Of a Refused decision: the checksum file's verdict stands, and the user's text is why it
    // is no green; without one, the warning alone.
    static CheckVerdict ofRefused(const CheckState& state, const HashCompare::Decision& decision,
                                  bool listsCompared);
};
