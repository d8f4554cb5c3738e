// A result copied as a checksum line reads as the line the command-line tools print for it.
#include <QtTest>

#include "resultline.h"

// Compares checksum lines built from a result, a path and a method in the GNU and BSD forms. Both
// forms drop the folders from the path, and the GNU form does not name the method. Names with
// special characters are escaped, and an empty input gives an empty line.
class ResultLineTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
};

void ResultLineTest::lines_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("bsd");
    QTest::addColumn<QString>("line");

    // 32 times two characters gives 64, the length of a SHA-256 value in hex.
    const QString sha256 = QStringLiteral("ab").repeated(32);
    QTest::newRow("GNU: two blanks, the name alone")
        << sha256 << QStringLiteral("/data/debian.iso") << QStringLiteral("SHA-256") << false
        << sha256 + QStringLiteral("  debian.iso");
    // The tag is not the method's list name: SHA-256 loses its hyphen, and BLAKE2b-512 in the next
    // row loses its length.
    QTest::newRow("BSD: the tag of the method")
        << sha256 << QStringLiteral("debian.iso") << QStringLiteral("SHA-256") << true
        << QStringLiteral("SHA256 (debian.iso) = ") + sha256;
    QTest::newRow("BSD: BLAKE2b as b2sum tags it")
        << QStringLiteral("cd").repeated(64) << QStringLiteral("a/b.tar")
        << QStringLiteral("BLAKE2b-512") << true
        << QStringLiteral("BLAKE2b (b.tar) = ") + QStringLiteral("cd").repeated(64);
    // Without the C++ escapes, the name a\b gives \0123abcd, two blanks and a\\b. The backslash at
    // the very start tells the reader of the line to undo the escaping.
    QTest::newRow("GNU: a name with a backslash is escaped")
        << QStringLiteral("0123abcd") << QStringLiteral("/tmp/a\\b") << QStringLiteral("CRC32")
        << false << QStringLiteral("\\0123abcd  a\\\\b");
    // The line feed becomes a backslash and an n, which keeps the entry on one line; in this form
    // the leading mark stands before the tag.
    QTest::newRow("BSD: a name with a line feed is escaped")
        << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e") << QStringLiteral("/tmp/x\ny")
        << QStringLiteral("MD5") << true
        << QStringLiteral("\\MD5 (x\\ny) = d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("no result: no line")
        << QString() << QStringLiteral("a.iso") << QStringLiteral("MD5") << false << QString();
    QTest::newRow("no method: no line")
        << sha256 << QStringLiteral("a.iso") << QString() << false << QString();
    QTest::newRow("no file: no line")
        << sha256 << QString() << QStringLiteral("SHA-256") << false << QString();
}

void ResultLineTest::lines() {
    QFETCH(QString, result);
    QFETCH(QString, filePath);
    QFETCH(QString, method);
    QFETCH(bool, bsd);
    QFETCH(QString, line);
    QCOMPARE(ResultLine::of(result, filePath, method,
                            bsd ? ResultLine::Form::Bsd : ResultLine::Form::Gnu),
             line);
}

QTEST_GUILESS_MAIN(ResultLineTest)
#include "resultline_test.moc"
