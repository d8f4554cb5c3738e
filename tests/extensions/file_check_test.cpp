// One file's check as a properties tab runs it: the value, the checksum files' verdict beside
// it, a published value compared with the result, and the run's end when the check goes.
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>

#include "file_check.h"
#include "sumworks.h"
#include "uitext.h"

using Tone = CheckView::Tone;

namespace {

// The expected values are computed from these bytes, so they can be changed freely, as long as
// they stay different from the "another download\n" and "x" that the mismatch rows hash.
const QByteArray kContent = QByteArrayLiteral("a download\n");

QString sha256Of(const QByteArray& data) {
    // Gives 64 lowercase hex digits; a row that needs the other case converts it itself.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// What the listener heard, on the test's thread.
struct Heard {
    QString method;
    QString value;
    QString failure;
    // Empty until the first verdict arrives. It keeps only the latest one, so a test that expects
    // a second verdict waits on `verdicts` instead.
    std::optional<FileCheck::Verdict> verdict;
    int verdicts = 0;
    // Counts the calls of each callback except `begun`, which has `runs`. An unchanged count shows
    // that none of them ran in between.
    int calls = 0;
    int runs = 0;
    bool progressed = false;
};

// The check's poster: the task runs on the test's thread when its events are processed.
FileCheck::Poster testPoster() {
    return [](FileCheck::Task task) {
        // The queued connection keeps the callbacks on the test's thread, inside an event loop
        // turn such as the QTRY macros make. `Heard` therefore needs no lock, but a test that
        // never processes events hears nothing.
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    };
}

// The callbacks hold `heard` by reference, so it must outlive the check. Each test declares it
// first, which makes the check go before it at scope end.
std::unique_ptr<FileCheck> makeCheck(Heard& heard) {
    FileCheck::Listener listener;
    listener.begun = [&heard] { ++heard.runs; };
    listener.progressed = [&heard](double) {
        ++heard.calls;
        heard.progressed = true;
    };
    listener.methodChosen = [&heard](const QString& method) {
        ++heard.calls;
        heard.method = method;
    };
    listener.hashed = [&heard](const QString& method, const QString& value) {
        ++heard.calls;
        // `methodChosen` writes the same field, so `method` holds whichever of the two was
        // reported last.
        heard.method = method;
        heard.value = value;
    };
    listener.failed = [&heard](const QString& text) {
        ++heard.calls;
        heard.failure = text;
    };
    listener.verdict = [&heard](const FileCheck::Verdict& verdict) {
        ++heard.calls;
        ++heard.verdicts;
        heard.verdict = verdict;
    };
    ListedValue::Options options;
    options.checkSignatures = false;
    return std::make_unique<FileCheck>(testPoster(), std::move(listener), options);
}

void writeFile(const QString& path, const QByteArray& data) {
    // The file is closed when this returns, so its data is on disk before a check opens it. A
    // failing QVERIFY leaves only this helper: the failure is recorded and the calling test goes
    // on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

}  // namespace

// Qt Test runs each `_data` slot first and then its partner once for each row. Every run has its
// own folder, `Heard` and check, so rows share nothing, and waits end after at most 60 seconds.
class FileCheckTest : public QObject {
    Q_OBJECT
private slots:
    void verdictOfChecksumFiles_data();
    void verdictOfChecksumFiles();
    void publishedValue_data();
    void publishedValue();
    void valueOfSeveralMethodsInOneRun_data();
    void valueOfSeveralMethodsInOneRun();
    void unreadableFileFails();
    void destroyedMidRunCancels();
};

void FileCheckTest::verdictOfChecksumFiles_data() {
    QTest::addColumn<QByteArray>("list");  // SHA256SUMS beside the file; empty for none
    QTest::addColumn<QString>("startMethod");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("tone");

    // A line is the value, two spaces and the file name, as sha256sum writes it. The name must
    // stay the one `verdictOfChecksumFiles` creates, or the list would not cover the file.
    const QByteArray good = sha256Of(kContent).toLatin1() + "  download.iso\n";
    // A well-formed value of other contents, so the list is read normally and only the comparison
    // fails.
    const QByteArray tampered = sha256Of("another download\n").toLatin1() + "  download.iso\n";
    QTest::newRow("listed") << good << "SHA-256"
                            << "SHA-256"
                            << "一致しました（SHA256SUMS）" << int(Tone::Match);
    QTest::newRow("tampered") << tampered << "SHA-256"
                              << "SHA-256"
                              << "一致しませんでした（SHA256SUMS）" << int(Tone::Mismatch);
    // The list says which method: the chosen one gives way to it.
    QTest::newRow("listed, MD5 chosen") << good << "MD5"
                                        << "SHA-256"
                                        << "一致しました（SHA256SUMS）" << int(Tone::Match);
    // Without a list a verdict still comes, with empty text and the normal tone. The test's wait
    // relies on that.
    QTest::newRow("no list") << QByteArray() << "SHA-256"
                             << "SHA-256" << QString() << int(Tone::Normal);
}

void FileCheckTest::verdictOfChecksumFiles() {
    QFETCH(QByteArray, list);
    QFETCH(QString, startMethod);
    QFETCH(QString, method);
    QFETCH(QString, verdict);
    QFETCH(int, tone);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("download.iso"));
    writeFile(file, kContent);
    // An empty `list` writes no file at all, which differs from an empty SHA256SUMS.
    if (!list.isEmpty()) {
        writeFile(folder.filePath(QStringLiteral("SHA256SUMS")), list);
    }
    Heard heard;
    const std::unique_ptr<FileCheck> check = makeCheck(heard);
    check->start(file, startMethod);
    // The verdict has to be the last thing a run reports: the method, the value and `isRunning`
    // are checked right after it without another wait.
    QTRY_VERIFY_WITH_TIMEOUT(heard.verdict.has_value(), 60000);
    QCOMPARE(heard.method, method);
    // This holds for the row that starts with MD5 too, since the listed method replaces the chosen
    // one and the last value heard is the SHA-256 one.
    QCOMPARE(heard.value, sha256Of(kContent));
    QCOMPARE(heard.verdict->text, verdict);
    QCOMPARE(int(heard.verdict->tone), tone);
    QVERIFY(!check->isRunning());
}

void FileCheckTest::publishedValue_data() {
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("method");  // the method of the last run
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("tone");

    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(kContent, QCryptographicHash::Md5).toHex());
    // Other methods' values are as long: the verdict names the method, or all of them.
    QTest::newRow("the value") << sha256Of(kContent).toUpper() << "SHA-256"
                               << "一致しました（SHA-256）" << int(Tone::Match);
    // The value has 64 digits, which fits SHA-256, SHA3-256 and BLAKE3. The first run has ruled
    // out SHA-256, so the other two are tried; the method expected here is the first of them,
    // while the verdict names all three.
    QTest::newRow("another value")
        << sha256Of("x") << "SHA3-256"
        << "一致しませんでした（SHA-256・SHA3-256・BLAKE3 のいずれでも）" << int(Tone::Mismatch);
    // A value of another method has the file hashed again with it.
    QTest::newRow("an MD5 value") << md5 << "MD5"
                                  << "一致しました（MD5）" << int(Tone::Match);
    // The value matches, but the pasted line names other.iso and the file is download.iso, so the
    // tone is a warning and not a plain match.
    QTest::newRow("a line of another file")
        << sha256Of(kContent) + "  other.iso"
        << "SHA-256"
        << "一致しました（SHA-256） — 貼り付けた行のファイル名は other.iso です"
        << int(Tone::Warning);
    // Text that holds no value cannot be compared with anything, so the method stays at the
    // SHA-256 of the first run.
    QTest::newRow("no value")
        << "not a hash"
        << "SHA-256"
        << "比較用の値がハッシュではありません（16進数の値かチェックサムファイル"
           "の行を入力してください）"
        << int(Tone::Warning);
}

void FileCheckTest::publishedValue() {
    QFETCH(QString, published);
    QFETCH(QString, method);
    QFETCH(QString, verdict);
    QFETCH(int, tone);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("download.iso"));
    writeFile(file, kContent);
    Heard heard;
    const std::unique_ptr<FileCheck> check = makeCheck(heard);
    check->start(file, QStringLiteral("SHA-256"));
    // The first run ends with an empty verdict, as there is neither a list nor a published value
    // yet. Waiting for it makes sure the value is set on a finished check.
    QTRY_COMPARE_WITH_TIMEOUT(heard.verdicts, 1, 60000);
    QVERIFY(heard.verdict->text.isEmpty());
    check->setPublishedValue(published);
    // Counting to 2 tells the new verdict from the old one, which is still in `heard`. A mismatch
    // announced before the remaining methods were tried would be taken as the second verdict and
    // fail the text comparison.
    QTRY_COMPARE_WITH_TIMEOUT(heard.verdicts, 2, 60000);
    QCOMPARE(heard.verdict->text, verdict);
    QCOMPARE(int(heard.verdict->tone), tone);
    QCOMPARE(heard.method, method);
}

// A 128-digit value may be SHA-512's, SHA3-512's or BLAKE2b-512's: one more run hashes the file
// with all three, and the verdict names the method that matched, or all three.
void FileCheckTest::valueOfSeveralMethodsInOneRun_data() {
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("verdict");
    const auto hex = [](QCryptographicHash::Algorithm algorithm) {
        return QString::fromLatin1(QCryptographicHash::hash(kContent, algorithm).toHex());
    };
    // The expected texts come from `UiText`, so these rows test which methods are named;
    // `publishedValue` spells out the wording itself.
    QTest::newRow("SHA-512") << hex(QCryptographicHash::Sha512)
                             << UiText::verdictOn(UiText::match(), QStringLiteral("SHA-512"));
    QTest::newRow("SHA3-512") << hex(QCryptographicHash::Sha3_512)
                              << UiText::verdictOn(UiText::match(), QStringLiteral("SHA3-512"));
    QTest::newRow("BLAKE2b-512") << hex(QCryptographicHash::Blake2b_512)
                                 << UiText::verdictOn(UiText::match(),
                                                      QStringLiteral("BLAKE2b-512"));
    // The right length and all hex digits, so it is accepted as a value, yet none of the three
    // methods gives it for this file.
    QTest::newRow("none") << QString(128, u'0')
                          << UiText::verdictOn(
                                 UiText::mismatch(),
                                 UiText::comparedMethods({"SHA-512", "SHA3-512", "BLAKE2b-512"}));
}

void FileCheckTest::valueOfSeveralMethodsInOneRun() {
    QFETCH(QString, published);
    QFETCH(QString, verdict);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("download.iso"));
    writeFile(file, kContent);
    Heard heard;
    const std::unique_ptr<FileCheck> check = makeCheck(heard);
    check->start(file, QStringLiteral("SHA-256"));
    QTRY_COMPARE_WITH_TIMEOUT(heard.verdicts, 1, 60000);
    check->setPublishedValue(published);
    QTRY_COMPARE_WITH_TIMEOUT(heard.verdicts, 2, 60000);
    QCOMPARE(heard.verdict->text, verdict);
    QCOMPARE(heard.runs, 2);  // the first run, then one for the three
    // The same in each row, even where SHA3-512 or BLAKE2b-512 matched: the listener last heard
    // the first of the three, and only the verdict tells which one fitted.
    QCOMPARE(heard.method, QStringLiteral("SHA-512"));
}

void FileCheckTest::unreadableFileFails() {
    QTemporaryDir folder;
    Heard heard;
    const std::unique_ptr<FileCheck> check = makeCheck(heard);
    // The file is never created, so reading it must fail.
    check->start(folder.filePath(QStringLiteral("gone.iso")), QStringLiteral("SHA-256"));
    QTRY_VERIFY_WITH_TIMEOUT(!heard.failure.isEmpty(), 60000);
    // Only the start of the message is compared, which leaves the text after it free to vary.
    QVERIFY(heard.failure.startsWith(QStringLiteral("ファイルの読み込みに失敗しました")));
    QVERIFY(heard.value.isEmpty());
    QVERIFY(!check->isRunning());
}

// A large sparse file is still being hashed when the check goes: its worker cancels the run,
// and nothing it posted reaches the listener afterwards.
void FileCheckTest::destroyedMidRunCancels() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("large.img"));
    {
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // 64 GiB, or 68,719,476,736 bytes, without writing any data. The cast comes before the
        // shift because the result does not fit in an int.
        QVERIFY(sparse.resize(qint64(64) << 30));
    }
    // -1 means that the worker has not ended. The hook shares ownership, so the number stays valid
    // however long a copy of the hook lives, and being atomic it may be set from another thread.
    auto ended = std::make_shared<std::atomic<int>>(-1);
    // Workers of earlier checks may still be ending: only this file's is heard.
    FileCheck::setWorkerEndHook([ended, file](const QString& path, int kind) {
        if (path == file) {
            ended->store(kind);
        }
    });
    Heard heard;
    std::unique_ptr<FileCheck> check = makeCheck(heard);
    check->start(file, QStringLiteral("SHA-256"));
    // Progress proves that hashing is under way, so the reset below hits a running check and not
    // one that has yet to start.
    QTRY_VERIFY_WITH_TIMEOUT(heard.progressed, 60000);
    check.reset();
    // Taken before events are processed again, so a task still queued from the worker would raise
    // the count if it reached the listener.
    const int callsAtEnd = heard.calls;
    QTRY_VERIFY_WITH_TIMEOUT(ended->load() != -1, 60000);
    FileCheck::setWorkerEndHook(nullptr);
    QCOMPARE(ended->load(), int(SW_PROGRESS_CANCELLED));
    // Gives tasks posted before the end a last chance to run, so that the comparison below means
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(heard.calls, callsAtEnd);
    QVERIFY(heard.value.isEmpty());
}

// Creates a QCoreApplication, which `testPoster` needs as its target, and no GUI, so the test runs
// without a display.
QTEST_GUILESS_MAIN(FileCheckTest)
#include "file_check_test.moc"
