/*
 * Words a signature finding for the user, as a text and a tip. verdict() joins it to a hash
 * comparison's outcome, while line() words the signature alone. Both switch on the finding's case
 * and draw on the same helpers: unconfirmedReason() for why a signature could not be confirmed,
 * keyHint() for where a key may come from, and signerKey() for who signed and with which key.
 * Nothing is kept between calls, so the wording depends only on the arguments and the default
 * settings.
 */
#include "signaturetext.h"

#include <cstring>

#include "uitext.h"

using signatures::FindingCase;
using signatures::SignatureFinding;

namespace {

// Decodes the bytes as UTF-8. An empty string stays empty, which the isEmpty() tests below depend
// on.
QString text(const std::string& bytes) {
    return QString::fromStdString(bytes);
}

}  // namespace

QString SignatureText::defaultKeyringFolder() {
    return text(signatures::Settings{}.keyringFolder);
}

QString SignatureText::signer(const SignatureFinding& finding) {
    if (finding.signerComment.empty()) {
        return text(finding.signer);
    }
    // Both values go in with one arg() call, so a "%2" inside the signer's own text is not taken
    // for a placeholder. Signer "A" with comment "B" gives "A（B）".
    return tr("%1（%2）").arg(text(finding.signer), text(finding.signerComment));
}

// A finding from a key file is named by signer(), comment included; others use their short name,
// leaving the whole user ID to signerKey().
QString SignatureText::signerName(const SignatureFinding& finding) {
    return finding.fromKeyFile ? signer(finding) : text(finding.signerName);
}

// Builds the tip line by line in one of two shapes. A key file's finding returns early with its
// key number and file; the rest give user ID and fingerprint, then the keyring where one is known.
QString SignatureText::signerKey(const SignatureFinding& finding) {
    const QString lineBreak = UiText::lineBreak();
    if (finding.fromKeyFile) {
        // Each label gets its value before the lines are joined, so a percent sign in one value
        // cannot disturb the next line's placeholder.
        QString tip = tr("署名者: %1").arg(signer(finding)) + lineBreak +
                      tr("鍵番号: %1").arg(text(finding.keyNumber)) + lineBreak +
                      tr("鍵ファイル: %1").arg(text(finding.source.keyring));
        if (!finding.trustedComment.empty()) {
            tip += lineBreak + tr("信頼済みコメント: %1").arg(text(finding.trustedComment));
        }
        return tip;
    }
    QString tip = tr("署名者: %1").arg(text(finding.userId)) + lineBreak +
                  tr("鍵の指紋: %1").arg(text(finding.fingerprint));
    const QString keyring = text(finding.source.keyring);
    const QString package = text(finding.source.package);
    switch (finding.source.kind) {
        case signatures::KeySource::Kind::KeyringFile:
            tip += lineBreak + (package.isEmpty() ? tr("鍵束: %1").arg(keyring)
                                                  : tr("鍵束: %1（%2）").arg(keyring, package));
            break;
        case signatures::KeySource::Kind::UserKeyring:
            tip += lineBreak + tr("鍵束: GnuPG の鍵束 %1").arg(keyring);
            break;
        // These kinds name no keyring, so the tip ends after the fingerprint.
        case signatures::KeySource::Kind::KeyFile:
        case signatures::KeySource::Kind::None:
            break;
    }
    return tip;
}

namespace {

// Called only for Unreadable findings, through unconfirmedReason(). tr() is reached through
// SignatureText because a free function has none of its own.
QString problemText(const SignatureFinding& finding) {
    using signatures::Problem;
    switch (finding.problem) {
        case Problem::TooLarge:
            return SignatureText::tr("署名ファイルが大きすぎます");
        case Problem::ReadError:
            return SignatureText::tr("署名ファイルを読めません（%1）")
                .arg(QString::fromLocal8Bit(std::strerror(finding.error)));
        case Problem::NoSignature:
            return SignatureText::tr("このファイルに対する署名が見つかりません");
        case Problem::TooManySignatures:
            return SignatureText::tr("署名が多すぎます");
        case Problem::UnsupportedAlgorithm:
            return SignatureText::tr("gpg の知らない公開鍵方式です");
        case Problem::UnusableKey:
            return SignatureText::tr("gpg が鍵 ID %1 を使えません").arg(text(finding.keyNumber));
        case Problem::Malformed:
            return SignatureText::tr("gpg が署名を受け付けません（%1）").arg(text(finding.detail));
        case Problem::TimedOut:
            return SignatureText::tr("gpg の応答がなく、中止しました");
        case Problem::NotAvailable:
            // The reader's own words say what is missing; the texts around them already say
            // that the signature could not be checked.
            if (finding.scheme != signatures::SignatureScheme::OpenPgp) {
                return text(finding.detail);
            }
            return SignatureText::tr("gpg を実行できません（%1）").arg(text(finding.detail));
        case Problem::BadForm:
            return SignatureText::tr("signify または minisign の署名として読めません（%1）")
                .arg(text(finding.detail));
        // Leaves the switch for the general sentence below, so an Unreadable finding always has a
        // reason to show.
        case Problem::None:
            break;
    }
    return SignatureText::tr("署名を読めません");
}

// A clear-signed list is its own signature file: it is named as the list is shown.
QString badSignatureText(const SignatureFinding& finding, const QString& checksumFile) {
    // line() passes an empty checksumFile, so there even a clear-signed list goes by the signature
    // file's name.
    const QString file = finding.clearSigned && !checksumFile.isEmpty()
                             ? checksumFile
                             : text(finding.signatureFileName);
    return finding.over == signatures::Signed::Download ? SignatureText::badDownloadSignature(file)
                                                        : SignatureText::badSignature(file);
}

}  // namespace

// Returns an empty string for the four cases that are not a failed confirmation. verdict() and
// line() settle those before they ask, so a new case needs a branch here as well as in both of
// them.
QString SignatureText::unconfirmedReason(const SignatureFinding& finding) {
    const QString keyNumber = text(finding.keyNumber);
    switch (finding.kind) {
        case FindingCase::UnknownKey:
            return unknownKey(keyNumber);
        case FindingCase::UnknownKeyFile:
            return unknownKeyNumber(keyNumber);
        case FindingCase::ExpiredKey:
            return expiredKey(keyNumber);
        case FindingCase::RevokedKey:
            return revokedKey(keyNumber);
        case FindingCase::Unreadable:
            return problemText(finding);
        case FindingCase::Unsigned:
        case FindingCase::NotChecked:
        case FindingCase::Good:
        case FindingCase::Bad:
            break;
    }
    return QString();
}

QString SignatureText::keyHint(const SignatureFinding& finding, const QString& keyringFolder) {
    switch (finding.kind) {
        case FindingCase::UnknownKeyFile:
            // signify and minisign keys are looked for in the folder the finding itself carries;
            // `keyringFolder` plays no part here.
            return keyFoldersHint(text(finding.keyFolder));
        case FindingCase::UnknownKey:
        case FindingCase::ExpiredKey:
        case FindingCase::RevokedKey:
            // signify and minisign keys neither expire nor are revoked.
            return finding.scheme == signatures::SignatureScheme::OpenPgp
                       ? keySourcesHint(keyringFolder)
                       : QString();
        case FindingCase::Unsigned:
        case FindingCase::NotChecked:
        case FindingCase::Good:
        case FindingCase::Bad:
        case FindingCase::Unreadable:
            break;
    }
    return QString();
}

SignatureText::Worded SignatureText::verdict(const QString& verdict, const QString& sources,
                                             const QString& checksumFile,
                                             const SignatureFinding& finding) {
    const QString onList = UiText::verdictOn(verdict, sources);
    switch (finding.kind) {
        case FindingCase::Unsigned:
            return {onList, QString()};
        case FindingCase::NotChecked:
            return {verdictSignatureUnchecked(verdict, sources), unverifiedSignature(checksumFile)};
        case FindingCase::Good:
            // The status line has room for the signer's name; the tip gives the whole user ID.
            return {verdictSigned(verdict, sources, signerName(finding)), signerKey(finding)};
        case FindingCase::Bad:
            // The bad signature takes over the text and the comparison's outcome moves to the tip,
            // so a matching hash does not stand in front of it.
            return {badSignatureText(finding, checksumFile), onList};
        case FindingCase::UnknownKey:
        case FindingCase::UnknownKeyFile:
            return {verdictUnconfirmed(onList, unconfirmedReason(finding)),
                    keyHint(finding, defaultKeyringFolder())};
        case FindingCase::ExpiredKey:
        case FindingCase::RevokedKey:
            // Here the key was found, so the tip tells whose it is instead of giving a hint on
            // where to get it.
            return {verdictUnconfirmed(onList, unconfirmedReason(finding)), signerKey(finding)};
        case FindingCase::Unreadable:
            break;
    }
    return {verdictUnconfirmed(onList, unconfirmedReason(finding)), QString()};
}

// Unlike verdict(), puts the hint into the text on a line of its own, which leaves the tip free
// for the signer's key.
SignatureText::Worded SignatureText::line(const SignatureFinding& finding,
                                          const QString& keyringFolder) {
    const QString hint = keyHint(finding, keyringFolder);
    const QString afterHint = hint.isEmpty() ? QString() : UiText::lineBreak() + hint;
    switch (finding.kind) {
        case FindingCase::Unsigned:
        case FindingCase::NotChecked:
            // Both parts stay empty: without a checked signature there is nothing to say.
            return {};
        case FindingCase::Good:
            return {signedBy(signer(finding)), signerKey(finding)};
        case FindingCase::Bad:
            return {badSignatureText(finding, QString()), signerKey(finding)};
        case FindingCase::UnknownKey:
        case FindingCase::UnknownKeyFile:
            return {unconfirmed(unconfirmedReason(finding)) + afterHint, QString()};
        case FindingCase::ExpiredKey:
        case FindingCase::RevokedKey:
            return {unconfirmed(unconfirmedReason(finding)) + afterHint, signerKey(finding)};
        case FindingCase::Unreadable:
            break;
    }
    // Reached for an Unreadable finding, for which keyHint() gives nothing, so `afterHint` is left
    // out.
    return {unconfirmed(unconfirmedReason(finding)), QString()};
}
