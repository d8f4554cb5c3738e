// The method list's names and the engine's method numbers, both ways, from the one table.
#include <QtTest>

#include "methodnames.h"
#include "sumworks.h"

// Checks the mapping between method names and engine numbers row by row. Each row must convert
// both ways and sit at its number minus one in the name list, so SHA-256 has index 4 if its number
// is 5. Reordering the list or renumbering a method breaks this.
class MethodNamesTest : public QObject {
    Q_OBJECT
private slots:
    void namesAndNumbers_data();
    void namesAndNumbers();
};

void MethodNamesTest::namesAndNumbers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");

    QTest::newRow("CRC16") << "CRC16" << int(SW_METHOD_CRC16);
    QTest::newRow("CRC32") << "CRC32" << int(SW_METHOD_CRC32);
    QTest::newRow("MD5") << "MD5" << int(SW_METHOD_MD5);
    QTest::newRow("SHA-1") << "SHA-1" << int(SW_METHOD_SHA1);
    QTest::newRow("SHA-256") << "SHA-256" << int(SW_METHOD_SHA256);
    QTest::newRow("SHA-512") << "SHA-512" << int(SW_METHOD_SHA512);
    QTest::newRow("BLAKE2b-512") << "BLAKE2b-512" << int(SW_METHOD_BLAKE2B);
}

void MethodNamesTest::namesAndNumbers() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(hashMethodNumber(name), number);
    QCOMPARE(hashMethodNumber(name.toLower()), number);
    QCOMPARE(hashMethodName(number), name);
    // The list's rows are in the order of the numbers.
    QCOMPARE(hashMethodNames().indexOf(name), number - 1);
    QCOMPARE(hashMethodNames().size(), 7);
    // Numbers run from 1 to 7, which leaves 0 free to mean an unknown name; 0 and 8 lie just
    // outside and give an empty name.
    QCOMPARE(hashMethodNumber(QStringLiteral("SHA3")), 0);
    QCOMPARE(hashMethodName(0), QString());
    QCOMPARE(hashMethodName(8), QString());
}

QTEST_APPLESS_MAIN(MethodNamesTest)
#include "methodnames_test.moc"
