// The compare as a pure function: trimming and letter case, the method a value's length
// names, and what 比較 does in each state of the window.
#include <QtTest>

#include "hashcompare.h"

namespace {

// Checks the compare rules as plain functions on strings, with no window built. Qt Test calls a
// slot ending in _data first to fill a table, then runs the slot of the same name once for each
// row, which fetches the row's inputs and expected answers by column name. The rules build on one
// another: a value is trimmed, its length and digits name a method, and decide() weighs that
// method against the result's source and the window's state. These two constants serve as an
// MD5-sized value (32 digits) and a SHA-256-sized one (64 digits).
const QString kMd5 = QStringLiteral("25f9e794323b453885f5181f1b624d0b");
const QString kSha256 =
    QStringLiteral("15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225");

}  // namespace

class HashCompareTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by spelling, so renaming one half of a pair leaves the other without
    // its rows and QFETCH finds no data.
    void matches_data();
    void matches();
    void methodOfValue_data();
    void methodOfValue();
    void decide_data();
    void decide();
};

// The trimmed column keeps the letter case: "  1a2b3c4d\r\n" has to come out as "1a2b3c4d" and
// still match "1A2B3C4D", so folding belongs to the match and not to the trimming.
void HashCompareTest::matches_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("compare");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<bool>("match");

    // Two empty strings are equal as text, yet this must not count as a match, or an unused window
    // would report success.
    QTest::newRow("both empty") << QString() << QString() << QString() << false;
    QTest::newRow("pasted with blanks and a line break, other case")
        << QStringLiteral("1A2B3C4D") << QStringLiteral("  1a2b3c4d\r\n")
        << QStringLiteral("1a2b3c4d") << true;
    // The literal is split after \x01 because a hexadecimal escape takes in as many digits as
    // follow; joined, the D41D8... of the value would become part of the escape.
    QTest::newRow("tabs and control characters around")
        << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")
        << QStringLiteral(
               "\t\x01"
               "D41D8CD98F00B204E9800998ECF8427E\x1f ")
        << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E") << true;
    QTest::newRow("blank inside never matches")
        << QStringLiteral("1A2B3C4D") << QStringLiteral("1A2B 3C4D") << QStringLiteral("1A2B 3C4D")
        << false;
    QTest::newRow("different value") << QStringLiteral("1A2B3C4D") << QStringLiteral("1A2B3C4E")
                                     << QStringLiteral("1A2B3C4E") << false;
    // Just the comparison value is trimmed; a result with a trailing blank has 9 characters
    // against 8 and differs.
    QTest::newRow("result is not trimmed")
        << QStringLiteral("1A2B3C4D ") << QStringLiteral("1A2B3C4D") << QStringLiteral("1A2B3C4D")
        << false;
    QTest::newRow("empty result, empty after trimming")
        << QString() << QStringLiteral("   ") << QString() << false;
    // U+00C4 and U+00E4 are the capital and small form of one letter. A comparison that folds case
    // across Unicode would call this a match and fail the row.
    QTest::newRow("only A to Z fold") << QStringLiteral("\u00C4BC") << QStringLiteral("\u00E4bc")
                                      << QStringLiteral("\u00E4bc") << false;
}

// The match is tested on text already trimmed, which is the form matches() is given here; it is
// not asked to trim for itself.
void HashCompareTest::matches() {
    QFETCH(QString, result);
    QFETCH(QString, compare);
    QFETCH(QString, trimmed);
    QFETCH(bool, match);
    QCOMPARE(HashCompare::trimmed(compare), trimmed);
    QCOMPARE(HashCompare::matches(result, trimmed), match);
}

// A hexadecimal digit holds 4 bits, so the length gives the size of the hash: 32 digits are 128
// bits, the size of an MD5 value. An empty method means that the value names none.
void HashCompareTest::methodOfValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("method");

    QTest::newRow("4 digits") << QStringLiteral("6F91") << QStringLiteral("CRC16");
    QTest::newRow("8 digits") << QStringLiteral("cbf43926") << QStringLiteral("CRC32");
    QTest::newRow("32 digits") << kMd5 << QStringLiteral("MD5");
    QTest::newRow("40 digits") << QString(40, u'A') << QStringLiteral("SHA-1");
    QTest::newRow("64 digits") << kSha256 << QStringLiteral("SHA-256");
    // BLAKE2b-512 values have 128 digits too, so the length alone cannot tell the two apart;
    // SHA-512 is the answer to keep.
    QTest::newRow("128 digits") << QString(128, u'0') << QStringLiteral("SHA-512");
    QTest::newRow("length of no method") << QString(10, u'a') << QString();
    // The length is that of SHA-256, but g is no hexadecimal digit, so length is not enough.
    QTest::newRow("not hexadecimal") << QString(64, u'g') << QString();
    // Eight characters with the blank counted, as long as a CRC32 value; the blank still rules it
    // out.
    QTest::newRow("blank inside") << QStringLiteral("cbf4 926") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void HashCompareTest::methodOfValue() {
    QFETCH(QString, value);
    QFETCH(QString, method);
    QCOMPARE(HashCompare::methodOfValue(value), method);
}

// The first seven columns describe the window, the last four the expected decision. In these rows
// comparedOn is filled only for a verdict on something other than the chosen file and method, and
// runMethod only when a run must come first.
void HashCompareTest::decide_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("sourceFile");  // empty: pasted
    QTest::addColumn<QString>("sourceMethod");
    QTest::addColumn<QString>("compare");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("match");
    QTest::addColumn<QString>("comparedOn");
    QTest::addColumn<QString>("runMethod");

    const QString file = QStringLiteral("/downloads/disk.iso");
    const QString md5 = QStringLiteral("MD5");
    const QString sha256 = QStringLiteral("SHA-256");
    // Held as int because the kind column is an int; decide() casts the returned kind the same
    // way.
    const int verdict = HashCompare::Decision::Verdict;
    const int runFirst = HashCompare::Decision::RunFirst;
    const int afterRun = HashCompare::Decision::AfterRun;

    QTest::newRow("result of the chosen file and method")
        << kMd5 << file << md5 << kMd5.toUpper() << file << md5 << false << verdict << true
        << QString() << QString();
    // The verdict stays on the result at hand, so it is still a match, and comparedOn names the
    // file it came from without its folder.
    QTest::newRow("another file named since the run")
        << kMd5 << file << md5 << kMd5 << QStringLiteral("/downloads/other.iso") << md5 << false
        << verdict << true << QStringLiteral("disk.iso の MD5") << QString();
    QTest::newRow("another method chosen since the run")
        << kMd5 << file << md5 << kMd5 << file << QStringLiteral("SHA-1") << false << verdict
        << true << QStringLiteral("disk.iso の MD5") << QString();
    QTest::newRow("pasted result")
        << kMd5 << QString() << QString() << kMd5 << file << md5 << false << verdict << true
        << QStringLiteral("貼り付けた値") << QString();
    // A pasted result has no method to disagree with, so the 64-digit value does not start a run:
    // it is compared and differs. The next row has the same value against a file's MD5 result, and
    // there SHA-256 is run first.
    QTest::newRow("pasted result, value of another method")
        << kMd5 << QString() << QString() << kSha256 << file << md5 << false << verdict << false
        << QStringLiteral("貼り付けた値") << QString();
    QTest::newRow("value of another method than the result's")
        << kMd5 << file << md5 << kSha256 << file << md5 << false << runFirst << false << QString()
        << sha256;
    QTest::newRow("no result yet") << QString() << QString() << QString() << kSha256 << file << md5
                                   << false << runFirst << false << QString() << sha256;
    // The value names SHA-256, but with no file to hash a run is impossible, so the verdict is
    // given at once.
    QTest::newRow("no result and no file: compared as it stands")
        << QString() << QString() << QString() << kSha256 << QString() << md5 << false << verdict
        << false << QString() << QString();
    QTest::newRow("not hexadecimal: compared as it stands")
        << kMd5 << file << md5 << QString(64, u'x') << file << md5 << false << verdict << false
        << QString() << QString();
    QTest::newRow("length of no method: compared as it stands")
        << kMd5 << file << md5 << QString(30, u'a') << file << md5 << false << verdict << false
        << QString() << QString();
    // While a run is going the decision is put off: no match and no method are filled in, since
    // the result is not there yet.
    QTest::newRow("a run is going") << QString() << QString() << QString() << kMd5 << file << md5
                                    << true << afterRun << false << QString() << QString();
}

void HashCompareTest::decide() {
    QFETCH(QString, result);
    QFETCH(QString, sourceFile);
    QFETCH(QString, sourceMethod);
    QFETCH(QString, compare);
    QFETCH(QString, filePath);
    QFETCH(QString, selected);
    QFETCH(bool, running);
    QFETCH(int, kind);
    QFETCH(bool, match);
    QFETCH(QString, comparedOn);
    QFETCH(QString, runMethod);

    HashCompare::Situation situation;
    situation.result = result;
    // An empty source file marks the result as pasted, so the third member is derived from the
    // first and the rows need no column for it.
    situation.source = {sourceFile, sourceMethod, sourceFile.isEmpty()};
    // The blank and the line break make decide() do the trimming itself; the check on
    // decision.compare below expects them gone.
    situation.compare = QStringLiteral(" ") + compare + QStringLiteral("\n");
    situation.filePath = filePath;
    situation.selectedMethod = selected;
    situation.running = running;
    const HashCompare::Decision decision = HashCompare::decide(situation);
    QCOMPARE(int(decision.kind), kind);
    QCOMPARE(decision.compare, compare);
    QCOMPARE(decision.match, match);
    QCOMPARE(decision.comparedOn, comparedOn);
    QCOMPARE(decision.runMethod, runMethod);
}

// No application object is created, which holds as long as the tested functions need neither an
// event loop nor widgets.
QTEST_APPLESS_MAIN(HashCompareTest)
#include "hashcompare_test.moc"
