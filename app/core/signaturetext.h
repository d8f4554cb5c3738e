// The program's words for what a signature was found to be, for the main window's verdicts and
// the verify window's signature line alike, so that both say the same of the same finding. The
// Japanese texts are the source texts of tr(), like the rest of the program's.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "signature_finding.h"

class SignatureText {
    Q_DECLARE_TR_FUNCTIONS(SignatureText)
public:
    // A text and the tip that says more.
    struct Worded {
        QString text;
        QString tip;
    };

    // The main window's verdict `verdict` (match or mismatch) on `sources`, the checksum file
    // `checksumFile` (and the user's value), with what the list's signature says.
    static Worded verdict(const QString& verdict, const QString& sources,
                          const QString& checksumFile, const signatures::SignatureFinding& finding);
    // The verify window's line about the list's signature, with the folder its OpenPGP keyrings
    // are read from; empty for a list without a signature.
    static Worded line(const signatures::SignatureFinding& finding, const QString& keyringFolder);

    // The signer in full, and where room is short: a minisign key's comment after its file name.
    static QString signer(const signatures::SignatureFinding& finding);
    static QString signerName(const signatures::SignatureFinding& finding);
    // The signer's key, line by line: for the tip of a signature whose key is known.
    static QString signerKey(const signatures::SignatureFinding& finding);
    // Why a signature that is there could not be confirmed; empty unless the finding is one.
    static QString unconfirmedReason(const signatures::SignatureFinding& finding);
    // What the user can do about a key they have not got, or one that is out of date.
    static QString keyHint(const signatures::SignatureFinding& finding,
                           const QString& keyringFolder);

    static QString checkingSignature() { return tr("署名を確認中..."); }
    static QString unverifiedSignature(const QString& checksumFile) {
        return tr("%1 の署名は検証されていません").arg(checksumFile);
    }
    static QString verdictSigned(const QString& verdict, const QString& checksumFile,
                                 const QString& signer) {
        return tr("%1（%2、署名: %3）").arg(verdict, checksumFile, signer);
    }
    static QString verdictSignatureUnchecked(const QString& verdict, const QString& checksumFile) {
        return tr("%1（%2、署名は未確認）").arg(verdict, checksumFile);
    }
    // `verdictOn` followed by why the signature could not be confirmed.
    static QString verdictUnconfirmed(const QString& verdict, const QString& reason) {
        return tr("%1 — 署名を確認できません: %2").arg(verdict, reason);
    }
    static QString unconfirmed(const QString& reason) {
        return tr("署名を確認できません: %1").arg(reason);
    }
    static QString signedBy(const QString& signer) { return tr("署名: %1").arg(signer); }
    static QString badSignature(const QString& signatureFile) {
        return tr("チェックサムファイルの署名が正しくありません（%1）").arg(signatureFile);
    }
    static QString badDownloadSignature(const QString& signatureFile) {
        return tr("ファイルの署名が正しくありません（%1）").arg(signatureFile);
    }
    static QString unknownKey(const QString& keyId) {
        return tr("鍵 ID %1 は信頼する鍵束にありません").arg(keyId);
    }
    static QString unknownKeyNumber(const QString& keyNumber) {
        return tr("鍵番号 %1 は信頼する鍵のフォルダーにありません").arg(keyNumber);
    }
    static QString expiredKey(const QString& keyId) {
        return tr("鍵 ID %1 または署名の期限が切れています").arg(keyId);
    }
    static QString revokedKey(const QString& keyId) {
        return tr("鍵 ID %1 は失効しています").arg(keyId);
    }
    // Where OpenPGP keys come from, for a key that is in none of them.
    static QString keySourcesHint(const QString& keyringFolder = defaultKeyringFolder()) {
        return tr("鍵は %1 の鍵束ファイル（ディストリビューションの鍵束パッケージ）と GnuPG "
                  "の鍵束から読みます。鍵束パッケージを入れるか、指紋を確かめてから "
                  "gpg --import で鍵を取り込んでください。")
            .arg(keyringFolder);
    }
    // Where signify and minisign keys come from, for a key that is in none of them.
    static QString keyFoldersHint(const QString& userFolder) {
        return tr("signify と minisign の鍵は /usr/share/signify-openbsd-keys、/etc/signify と "
                  "%1 の .pub ファイルから読みます。鍵を確かめてから、その .pub ファイルを %1 に"
                  "置いてください。")
            .arg(userFolder);
    }
    static QString defaultKeyringFolder();
};
