// The method list's names and the engine's method numbers, both ways, from the one table; the
// list's rows grouped by family, each method once.
#include <QtTest>

#include "methodnames.h"
#include "sumworks.h"

// Checks the conversions between a method's name and its engine number in both directions, and the
// order of the method list. The rows of namesAndNumbers_data each feed one run of namesAndNumbers,
// which looks the name up, converts the number back, and repeats a few checks that do not depend
// on the row. rowsGoByFamily compares the whole list at once. The tests share no state.
class MethodNamesTest : public QObject {
    Q_OBJECT
private slots:
    void namesAndNumbers_data();
    void namesAndNumbers();
    void rowsGoByFamily();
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
    QTest::newRow("BLAKE3") << "BLAKE3" << int(SW_METHOD_BLAKE3);
    QTest::newRow("SHA-224") << "SHA-224" << int(SW_METHOD_SHA224);
    QTest::newRow("SHA-384") << "SHA-384" << int(SW_METHOD_SHA384);
    QTest::newRow("SHA3-224") << "SHA3-224" << int(SW_METHOD_SHA3_224);
    QTest::newRow("SHA3-256") << "SHA3-256" << int(SW_METHOD_SHA3_256);
    QTest::newRow("SHA3-384") << "SHA3-384" << int(SW_METHOD_SHA3_384);
    QTest::newRow("SHA3-512") << "SHA3-512" << int(SW_METHOD_SHA3_512);
    QTest::newRow("XXH3-64") << "XXH3-64" << int(SW_METHOD_XXH3_64);
    QTest::newRow("XXH128") << "XXH128" << int(SW_METHOD_XXH128);
}

void MethodNamesTest::namesAndNumbers() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(hashMethodNumber(name), number);
    // The lookup ignores letter case: "sha-1" must give the same number as "SHA-1". The way back
    // is strict and returns the listed spelling.
    QCOMPARE(hashMethodNumber(name.toLower()), number);
    QCOMPARE(hashMethodName(number), name);
    QCOMPARE(hashMethodNames().count(name), 1);
    // There are 16 rows, each found once in the list, so a size of 16 leaves no room for a name
    // without a row. A new method needs a row, a new size here and a place in rowsGoByFamily.
    QCOMPARE(hashMethodNames().size(), 16);
    // "SHA3" only begins four of the names. A partial name must give 0, the answer for no method.
    QCOMPARE(hashMethodNumber(QStringLiteral("SHA3")), 0);
    QCOMPARE(hashMethodName(0), QString());
    QCOMPARE(hashMethodName(17), QString());
}

void MethodNamesTest::rowsGoByFamily() {
    const QStringList expected = {"CRC16",    "CRC32",    "XXH3-64",     "XXH128",
                                  "MD5",      "SHA-1",    "SHA-224",     "SHA-256",
                                  "SHA-384",  "SHA-512",  "SHA3-224",    "SHA3-256",
                                  "SHA3-384", "SHA3-512", "BLAKE2b-512", "BLAKE3"};
    QCOMPARE(hashMethodNames(), expected);
}

QTEST_APPLESS_MAIN(MethodNamesTest)
#include "methodnames_test.moc"
