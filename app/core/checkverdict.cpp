/*
 * Turns a comparison decision into what the window tells, trying the most specific case first. A
 * listed value for the named file gets the checksum file's own verdict, a user's value compared
 * alongside a checksum file gets a joint one, and anything else gets the plain user verdict. The
 * first two wait while the file's signature is still pending. A refused decision takes a separate
 * path, where the checksum file's outcome can still be told.
 */
#include "checkverdict.h"

#include "uitext.h"

namespace {

CheckVerdict told(const ListVerdict& verdict, bool onUserValue) {
    return {CheckVerdict::Kind::Tell, verdict, onUserValue};
}

CheckVerdict waiting(bool onUserValue) {
    CheckVerdict verdict;
    verdict.kind = CheckVerdict::Kind::WaitForSignature;
    verdict.onUserValue = onUserValue;
    return verdict;
}

}  // namespace

CheckVerdict CheckVerdict::of(const CheckState& state, const HashCompare::Decision& decision,
                              bool listsCompared) {
    const ListedValue* listed = state.listedValue();
    // A result with a `comparedOn` text skips this branch even for a listed value, as does a
    // listed value of another file.
    if (decision.comparedOn.isEmpty() && listed != nullptr &&
        decision.compare == listed->expected && state.fileName == listed->filePath) {
        if (listed->fileSignaturePending) {
            return waiting(false);
        }
        return told(listVerdict(decision.match, *listed, listed->checksumFile), false);
    }
    const ListedValue* list = state.answerAlongside(state.fileName, listsCompared);
    const std::optional<CheckState::ListOutcome>& outcome = state.listOutcome;
    // An outcome left from a run of another file must not colour this verdict.
    if (list != nullptr && outcome && outcome->filePath == state.fileName) {
        if (list->fileSignaturePending) {
            return waiting(true);
        }
        return told(pairVerdict(decision, outcome->match, outcome->disagree, *list), true);
    }
    return told(userVerdict(decision, decision.comparedOn), true);
}

CheckVerdict CheckVerdict::ofRefused(const CheckState& state, const HashCompare::Decision& decision,
                                     bool listsCompared) {
    const ListedValue* list = state.answerAlongside(state.fileName, listsCompared);
    const std::optional<CheckState::ListOutcome>& outcome = state.listOutcome;
    // When the checksum files disagree there is no match or mismatch to report, so only the
    // warning remains.
    if (list != nullptr && outcome && outcome->filePath == state.fileName && !outcome->disagree) {
        const ListVerdict onList = listVerdict(outcome->match, *list, list->checksumFile);
        // A mismatch keeps its tone and everything else is lowered to Warning, so a match is not
        // shown green beside a refused value.
        const CheckView::Tone tone = onList.tone == CheckView::Tone::Mismatch
                                         ? CheckView::Tone::Mismatch
                                         : CheckView::Tone::Warning;
        return told({UiText::verdictWith(onList.text, decision.warning), tone, onList.tip}, false);
    }
    CheckVerdict warning;
    warning.kind = Kind::WarnOnly;
    warning.verdict = {decision.warning, CheckView::Tone::Warning, QString()};
    return warning;
}
