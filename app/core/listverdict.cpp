#include "listverdict.h"

#include "methodnames.h"
#include "methods.h"
#include "signature_finding.h"
#include "uitext.h"

using Tone = CheckView::Tone;

ListVerdict listVerdict(bool match, const ListedValue& value, const QString& sources) {
    const signatures::SignatureFinding finding = signatures::FindingOf(
        value.signature,
        value.signatureOfFile ? signatures::Signed::Download : signatures::Signed::List,
        value.clearSigned);
    const SignatureText::Worded worded = SignatureText::verdict(
        match ? UiText::match() : UiText::mismatch(), sources, value.checksumFile, finding);
    // A signature lowers a match to a warning when it cannot be confirmed, to red when it is bad.
    const Tone tone = !match || finding.tone == signatures::FindingTone::Bad ? Tone::Mismatch
                      : finding.tone == signatures::FindingTone::Warning     ? Tone::Warning
                                                                             : Tone::Match;
    return {worded.text, tone, worded.tip};
}

ListVerdict userVerdict(const HashCompare::Decision& decision, const QString& what) {
    const QString verdict = decision.match ? UiText::match() : UiText::mismatch();
    QString text = what.isEmpty() ? verdict : UiText::verdictOn(verdict, what);
    Tone tone = decision.match ? Tone::Match : Tone::Mismatch;
    if (!decision.otherName.isEmpty()) {
        text = UiText::verdictWith(text, UiText::otherLineName(decision.otherName));
        tone = decision.match ? Tone::Warning : Tone::Mismatch;
    }
    return {text, tone, QString()};
}

ListVerdict pairVerdict(const HashCompare::Decision& decision, bool listMatch, bool disagree,
                        const ListedValue& list) {
    QString typed = UiText::comparedTyped();
    // A value that matched as another method than the classic one of its length says which,
    // where the list's value is of another ("入力した値 の SHA3-256・SHA256SUMS").
    const checksums::MethodInfo* classic =
        checksums::MethodByHexLength(static_cast<std::size_t>(decision.value.size()));
    if (decision.match && hashMethodNumber(decision.comparedOn) != 0 &&
        decision.comparedOn != list.method && classic != nullptr &&
        decision.comparedOn != QLatin1String(classic->displayName.data(),
                                             static_cast<qsizetype>(classic->displayName.size()))) {
        typed = UiText::comparedFile(typed, decision.comparedOn);
    }
    if (disagree) {
        // The checksum files give no value: only the user's is compared, and never green.
        const ListVerdict user = userVerdict(decision, typed);
        return {UiText::verdictWith(user.text, UiText::listsDisagree(list.disagreeing)),
                decision.match ? Tone::Warning : Tone::Mismatch, QString()};
    }
    if (decision.match == listMatch && decision.otherName.isEmpty()) {
        return listVerdict(listMatch, list, UiText::sourcesBoth(typed, list.checksumFile));
    }
    const ListVerdict user = userVerdict(decision, typed);
    const ListVerdict onList = listVerdict(listMatch, list, list.checksumFile);
    const bool userFirst = !decision.match || listMatch;
    // Both match only when the pasted line names another file: a warning at most.
    const Tone tone = decision.match && listMatch && onList.tone != Tone::Mismatch ? Tone::Warning
                                                                                   : Tone::Mismatch;
    return {userFirst ? UiText::verdictPair(user.text, onList.text)
                      : UiText::verdictPair(onList.text, user.text),
            tone, onList.tip};
}
