#include "listverdict.h"

#include <QFile>
#include <QFileInfo>

#include "methodnames.h"
#include "methods.h"
#include "uitext.h"

using Tone = CheckView::Tone;

ListVerdict listVerdict(bool match, const ListedValue& value, const QString& sources) {
    using signatures::SignatureState;
    const signatures::SignatureReport& signature = value.signature;
    const QString verdict = match ? UiText::match() : UiText::mismatch();
    const QString onList = UiText::verdictOn(verdict, sources);
    const Tone hashTone = match ? Tone::Match : Tone::Mismatch;
    const Tone unconfirmedTone = match ? Tone::Warning : Tone::Mismatch;
    const QString keyId = QString::fromStdString(signature.keyId);
    switch (signature.state) {
        case SignatureState::None:
            if (value.clearSigned) {
                return {UiText::verdictSignatureUnchecked(verdict, sources), unconfirmedTone,
                        UiText::unverifiedSignature(value.checksumFile)};
            }
            return {onList, hashTone, QString()};
        case SignatureState::Good: {
            // The name of "Name <mail>" fits the status line; the tip gives the whole user ID.
            const QString userId = QString::fromStdString(signature.userId);
            const qsizetype mail = userId.indexOf(QStringLiteral(" <"));
            const QString signer = signature.source.kind == signatures::KeySource::Kind::KeyFile
                                       ? UiText::keyFileSigner(signature)
                                   : userId.isEmpty() ? keyId
                                   : mail > 0         ? userId.left(mail)
                                                      : userId;
            return {UiText::verdictSigned(verdict, sources, signer), hashTone,
                    UiText::signerKey(signature)};
        }
        case SignatureState::Bad: {
            const QString signatureFile =
                signature.clearSigned
                    ? value.checksumFile
                    : QFileInfo(QFile::decodeName(signature.signatureFile.c_str())).fileName();
            return {value.signatureOfFile ? UiText::badDownloadSignature(signatureFile)
                                          : UiText::badSignature(signatureFile),
                    Tone::Mismatch, onList};
        }
        case SignatureState::UnknownKey:
            if (signature.scheme != signatures::SignatureScheme::OpenPgp) {
                return {UiText::verdictUnconfirmed(onList, UiText::unknownKeyNumber(keyId)),
                        unconfirmedTone,
                        UiText::keyFoldersHint(QFile::decodeName(signature.keyFolder.c_str()))};
            }
            return {UiText::verdictUnconfirmed(onList, UiText::unknownKey(keyId)), unconfirmedTone,
                    UiText::keySourcesHint()};
        case SignatureState::ExpiredKey:
            return {UiText::verdictUnconfirmed(onList, UiText::expiredKey(keyId)), unconfirmedTone,
                    UiText::signerKey(signature)};
        case SignatureState::RevokedKey:
            return {UiText::verdictUnconfirmed(onList, UiText::revokedKey(keyId)), unconfirmedTone,
                    UiText::signerKey(signature)};
        case SignatureState::Unreadable:
            break;
    }
    return {UiText::verdictUnconfirmed(onList, UiText::signatureProblem(signature)),
            unconfirmedTone, QString()};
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
