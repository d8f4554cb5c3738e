// Why a file cannot be hashed: the reason found for a name, and the text that says it.
#include <QtTest>
#include <cerrno>

#include "readfailure.h"
#include "sumworks.h"
#include "uitext.h"

// Checks how an error number from the system or a code from the engine becomes a ReadFailure, and
// which Japanese sentence the user then reads. The three tests are table-driven and independent:
// fromErrno and fromEngine cover the two ways to a reason, and text covers the step from the
// reason to the words. Declaring the enum as a metatype lets the data tables carry it as a column
// and QFETCH read it back.
Q_DECLARE_METATYPE(ReadFailure)

class ReadFailureTest : public QObject {
    Q_OBJECT
private slots:
    void fromErrno_data();
    void fromErrno();
    void fromEngine_data();
    void fromEngine();
    void text_data();
    void text();
};

void ReadFailureTest::fromErrno_data() {
    // Permissions cannot be taken away from root, who runs these tests in CI: the mapping
    // of the open's error is checked instead.
    QTest::addColumn<int>("error");
    QTest::addColumn<ReadFailure>("reason");
    // EACCES and EPERM are different errors to the system but give the user one reason, so both
    // rows expect NoPermission.
    QTest::newRow("EACCES") << EACCES << ReadFailure::NoPermission;
    QTest::newRow("EPERM") << EPERM << ReadFailure::NoPermission;
    QTest::newRow("ENOENT") << ENOENT << ReadFailure::NotFound;
    QTest::newRow("EISDIR") << EISDIR << ReadFailure::Folder;
    QTest::newRow("EIO") << EIO << ReadFailure::ReadError;
}

void ReadFailureTest::fromErrno() {
    QFETCH(int, error);
    QFETCH(ReadFailure, reason);
    QCOMPARE(ReadFailures::fromErrno(error), reason);
}

void ReadFailureTest::fromEngine_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<ReadFailure>("reason");
    // QTest wants a row's value to have exactly its column's type, so the engine's constants are
    // turned into int. The braces would reject a narrowing conversion at compile time.
    QTest::newRow("not found") << int{SW_INPUT_NOT_FOUND} << ReadFailure::NotFound;
    QTest::newRow("folder") << int{SW_INPUT_FOLDER} << ReadFailure::Folder;
    QTest::newRow("no permission") << int{SW_INPUT_NO_PERMISSION} << ReadFailure::NoPermission;
    QTest::newRow("not a file") << int{SW_INPUT_NOT_A_FILE} << ReadFailure::NotAFile;
    QTest::newRow("read error") << int{SW_INPUT_READ_ERROR} << ReadFailure::ReadError;
    // A refused call has no reason of its own and is told as a read error.
    QTest::newRow("refused call") << int{SW_INPUT_REFUSED} << ReadFailure::ReadError;
    // 99 goes in as a bare number: a code that fromEngine does not know must still end in a reason
    // that can be shown, here ReadError.
    QTest::newRow("a code of a later engine") << 99 << ReadFailure::ReadError;
}

void ReadFailureTest::fromEngine() {
    QFETCH(int, code);
    QFETCH(ReadFailure, reason);
    QCOMPARE(ReadFailures::fromEngine(code), reason);
}

void ReadFailureTest::text_data() {
    QTest::addColumn<ReadFailure>("reason");
    QTest::addColumn<QString>("why");
    // These are only the words that go between the brackets; text() adds the sentence around them.
    QTest::newRow("not found") << ReadFailure::NotFound
                               << QStringLiteral("ファイルが見つかりません");
    QTest::newRow("folder") << ReadFailure::Folder
                            << QStringLiteral("フォルダーです。ファイルを指定してください");
    QTest::newRow("no permission")
        << ReadFailure::NoPermission << QStringLiteral("読み取る権限がありません");
    QTest::newRow("not a file") << ReadFailure::NotAFile
                                << QStringLiteral("通常のファイルではありません");
    QTest::newRow("read error") << ReadFailure::ReadError
                                << QStringLiteral("読み取り中にエラーが発生しました");
}

void ReadFailureTest::text() {
    QFETCH(ReadFailure, reason);
    QFETCH(QString, why);
    // For NotFound the whole is ファイルの読み込みに失敗しました（ファイルが見つかりません）, with full-width brackets.
    QCOMPARE(UiText::readFailed(reason),
             QStringLiteral("ファイルの読み込みに失敗しました（") + why + QStringLiteral("）"));
}

QTEST_APPLESS_MAIN(ReadFailureTest)
#include "readfailure_test.moc"
