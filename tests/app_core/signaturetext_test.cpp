// The program's words for each kind of signature report: the main window's verdict on a listed
// value and the verify window's signature line, which say the same of the same finding.
#include <QtTest>

#include "sample_signature_reports.h"
#include "signaturetext.h"
#include "uitext.h"

namespace {

// Checks the words that the main window and the verify window show for sample signature reports. A
// row's tag is the name of a sample: wordsOfEachReport finds the sample through SampleNamed, turns
// its report into a finding, and has that one finding worded twice, by SignatureText::verdict and
// by SignatureText::line. The rows hold the text and the tip expected from each, so a tag must
// match its sample's name to the letter.
const samplereports::Sample& SampleNamed(const QString& name) {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid after the function returns.
    static const std::vector<samplereports::Sample> samples = samplereports::All();
    for (const samplereports::Sample& sample : samples) {
        if (QString::fromStdString(sample.name) == name) {
            return sample;
        }
    }
    // qFatal does not return, which is why no value follows it. A mistyped tag therefore stops the
    // whole test program, not just its row.
    qFatal("no sample report named %s", qPrintable(name));
}

}  // namespace

class SignatureTextTest : public QObject {
    Q_OBJECT
private slots:
    void wordsOfEachReport_data();
    void wordsOfEachReport();
};

void SignatureTextTest::wordsOfEachReport_data() {
    QTest::addColumn<QString>("verdict");  // the main window's, on a match in SHA256SUMS
    QTest::addColumn<QString>("verdictTip");
    QTest::addColumn<QString>("line");  // the verify window's, keyrings in /srv/keyrings
    QTest::addColumn<QString>("lineTip");

    // The verdict begins with the words for the match and the list's name. Where the signature
    // could not be confirmed, the match still stands and the reason follows the dash.
    const QString onList = QStringLiteral("一致しました（SHA256SUMS）");
    const QString unconfirmed = onList + QStringLiteral(" — 署名を確認できません: ");
    const QString keyring = QStringLiteral("鍵束: /usr/share/keyrings/example-keyring.gpg");
    const QString adaKey = QStringLiteral(
                               "署名者: Ada Lovelace <ada@example.org>\n"
                               "鍵の指紋: AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF\n") +
                           keyring + QStringLiteral("（example-keyring）");
    const QString keySources = QStringLiteral(
        "の鍵束ファイル（ディストリビューションの鍵束パッケージ）と GnuPG の鍵束から読みます。"
        "鍵束パッケージを入れるか、指紋を確かめてから gpg --import で鍵を取り込んでください。");
    // The two windows name different keyring folders: wordsOfEachReport passes /srv/keyrings to
    // line(), while verdict() is given no folder. The verify window's hint starts with a line
    // break because it continues the line's own text; in the main window it is a tip by itself.
    const QString mainKeySources = QStringLiteral("鍵は /usr/share/keyrings ") + keySources;
    const QString verifyKeySources = QStringLiteral("\n鍵は /srv/keyrings ") + keySources;
    // The signify and minisign hint has one form for both windows, as the keyring folder passed to
    // line() does not appear in it.
    const QString keyFolders = QStringLiteral(
        "signify と minisign の鍵は /usr/share/signify-openbsd-keys、/etc/signify と "
        "/home/ada/.config/sumwise/keys の .pub ファイルから読みます。鍵を確かめてから、その "
        ".pub ファイルを /home/ada/.config/sumwise/keys に置いてください。");

    QTest::newRow("unsigned") << onList << QString() << QString() << QString();
    // Not checked differs from could not be confirmed: the note goes inside the brackets, the tip
    // explains it, and the verify window's line stays empty.
    QTest::newRow("clear-signed, not checked")
        << QStringLiteral("一致しました（SHA256SUMS、署名は未確認）")
        << QStringLiteral("SHA256SUMS の署名は検証されていません") << QString() << QString();
    // The verdict shortens the user ID to the name; the verify window's line keeps the mail
    // address too.
    QTest::newRow("good") << QStringLiteral("一致しました（SHA256SUMS、署名: Ada Lovelace）")
                          << adaKey << QStringLiteral("署名: Ada Lovelace <ada@example.org>")
                          << adaKey;
    // Without a user ID the signer's line stays blank after its label. The verdict then names the
    // key by the last 16 of the fingerprint's 40 digits, 0123456789C614CF, and the verify window's
    // line gives all 40.
    const QString userKeyringKey = QStringLiteral(
        "署名者: \n鍵の指紋: AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF\n"
        "鍵束: GnuPG の鍵束 /home/ada/.gnupg/pubring.kbx");
    QTest::newRow("good, no user ID, user keyring")
        << QStringLiteral("一致しました（SHA256SUMS、署名: 0123456789C614CF）") << userKeyringKey
        << QStringLiteral("署名: AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF") << userKeyringKey;
    const QString releaseSigningKey = QStringLiteral(
                                          "署名者: Release Signing\n"
                                          "鍵の指紋: AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF\n") +
                                      keyring;
    QTest::newRow("good, user ID without mail")
        << QStringLiteral("一致しました（SHA256SUMS、署名: Release Signing）") << releaseSigningKey
        << QStringLiteral("署名: Release Signing") << releaseSigningKey;
    // A signify key has no user ID, so its file name release.pub stands for the signer, and a key
    // number takes the place of the fingerprint.
    const QString signifyKey = QStringLiteral(
        "署名者: release.pub\n鍵番号: C73ED9B25D743584\n鍵ファイル: /etc/signify/release.pub");
    QTest::newRow("good signify") << QStringLiteral("一致しました（SHA256SUMS、署名: release.pub）")
                                  << signifyKey << QStringLiteral("署名: release.pub")
                                  << signifyKey;
    // For minisign a comment in brackets joins the file name, and the trusted comment gets a line
    // of its own in the tip.
    const QString minisignKey = QStringLiteral(
        "署名者: mini.pub（release key）\n鍵番号: C73ED9B25D743584\n"
        "鍵ファイル: /etc/signify/mini.pub\n信頼済みコメント: release 7.6");
    QTest::newRow("good minisign")
        << QStringLiteral("一致しました（SHA256SUMS、署名: mini.pub（release key））")
        << minisignKey << QStringLiteral("署名: mini.pub（release key）") << minisignKey;
    // A bad signature outranks the match: the warning becomes the verdict, and the words for the
    // match move to the tip.
    const QString badList =
        QStringLiteral("チェックサムファイルの署名が正しくありません（SHA256SUMS.gpg）");
    QTest::newRow("bad") << badList << onList << badList << adaKey;
    // Here the signature is over the download itself, so the sentence speaks of the file, not the
    // checksum file, and names disk.iso.asc.
    const QString badDownload = QStringLiteral("ファイルの署名が正しくありません（disk.iso.asc）");
    QTest::newRow("bad, of the download") << badDownload << onList << badDownload << adaKey;
    // A clear-signed list carries its signature inside, so the list's own name stands where a
    // separate signature file would be named.
    const QString badClear =
        QStringLiteral("チェックサムファイルの署名が正しくありません（SHA256SUMS）");
    QTest::newRow("bad, clear-signed") << badClear << onList << badClear << adaKey;
    // With the key unknown there is no signer to describe, so the verify window's tip is empty.
    // Where keys are read from goes into the main window's tip but into the verify window's text.
    const QString unknown = QStringLiteral("鍵 ID 0123456789C614CF は信頼する鍵束にありません");
    QTest::newRow("unknown key") << unconfirmed + unknown << mainKeySources
                                 << QStringLiteral("署名を確認できません: ") + unknown +
                                        verifyKeySources
                                 << QString();
    const QString unknownNumber =
        QStringLiteral("鍵番号 C73ED9B25D743584 は信頼する鍵のフォルダーにありません");
    QTest::newRow("unknown signify key") << unconfirmed + unknownNumber << keyFolders
                                         << QStringLiteral("署名を確認できません: ") +
                                                unknownNumber + QStringLiteral("\n") + keyFolders
                                         << QString();
    // Unlike an unknown key, an expired one was found, so both tips describe it. The hint about
    // key sources then stays in the verify window's text only; the revoked key below follows the
    // same pattern.
    const QString expired = QStringLiteral("鍵 ID 0123456789C614CF または署名の期限が切れています");
    QTest::newRow("expired key") << unconfirmed + expired << adaKey
                                 << QStringLiteral("署名を確認できません: ") + expired +
                                        verifyKeySources
                                 << adaKey;
    const QString revoked = QStringLiteral("鍵 ID 0123456789C614CF は失効しています");
    QTest::newRow("revoked key") << unconfirmed + revoked << adaKey
                                 << QStringLiteral("署名を確認できません: ") + revoked +
                                        verifyKeySources
                                 << adaKey;
    // The bracketed words come with the report and stay untranslated. A signature that cannot be
    // read gets no hint about keys and no tips.
    const QString rejected = QStringLiteral("gpg が署名を受け付けません（invalid packet）");
    QTest::newRow("unreadable, rejected by gpg")
        << unconfirmed + rejected << QString()
        << QStringLiteral("署名を確認できません: ") + rejected << QString();
    const QString badForm =
        QStringLiteral("signify または minisign の署名として読めません（truncated base64）");
    QTest::newRow("unreadable minisign")
        << unconfirmed + badForm << QString() << QStringLiteral("署名を確認できません: ") + badForm
        << QString();
    // What is missing is said once, after the words that say the signature was not checked.
    const QString noLibrary =
        QStringLiteral("this build cannot check signify or minisign signatures (no libsodium)");
    QTest::newRow("unreadable signify, no library")
        << unconfirmed + noLibrary << QString()
        << QStringLiteral("署名を確認できません: ") + noLibrary << QString();
    const QString tooLarge = QStringLiteral("署名ファイルが大きすぎます");
    QTest::newRow("unreadable, too large")
        << unconfirmed + tooLarge << QString()
        << QStringLiteral("署名を確認できません: ") + tooLarge << QString();
}

void SignatureTextTest::wordsOfEachReport() {
    QFETCH(QString, verdict);
    QFETCH(QString, verdictTip);
    QFETCH(QString, line);
    QFETCH(QString, lineTip);
    const samplereports::Sample& sample = SampleNamed(QString::fromLatin1(QTest::currentDataTag()));
    // What the signature is over and whether the text is clear-signed come from the sample, not
    // from the report; they decide between the wordings for a bad signature.
    const signatures::SignatureFinding finding =
        signatures::FindingOf(sample.report, sample.over, sample.clearSignedText);

    const SignatureText::Worded main = SignatureText::verdict(
        UiText::match(), QStringLiteral("SHA256SUMS"), QStringLiteral("SHA256SUMS"), finding);
    QCOMPARE(main.text, verdict);
    QCOMPARE(main.tip, verdictTip);
    const SignatureText::Worded verify =
        SignatureText::line(finding, QStringLiteral("/srv/keyrings"));
    QCOMPARE(verify.text, line);
    QCOMPARE(verify.tip, lineTip);
}

QTEST_MAIN(SignatureTextTest)
#include "signaturetext_test.moc"
