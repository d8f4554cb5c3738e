// The compare as a pure function: trimming and letter case, the method a value's length
// names, what 比較 does in each state of the window, and what it makes of pasted text that is a
// checksum line, a prefixed base64 value or no value at all.
#include <QtTest>

#include "hashcompare.h"
#include "uitext.h"

namespace {

// Both samples are lower case, so a row that passes toUpper() really tests folding. Their lengths
// matter as much as their digits: 32 here and 64 below select the candidate methods, and left(63)
// of the longer one makes a value one digit short.
const QString kMd5 = QStringLiteral("25f9e794323b453885f5181f1b624d0b");
const QString kSha256 =
    QStringLiteral("15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225");

}  // namespace

// The tests keep no state between them: each test function builds its input from the current row,
// makes one call or a few, and checks the answer. Qt Test pairs a slot with the one of the same
// name ending in _data and runs it once for each row, so the two names must change together. The
// decision tests fill a Situation, hand it to decide() and compare fields of the returned
// Decision. The paths in them are plain text, and no file is created.
class HashCompareTest : public QObject {
    Q_OBJECT
private slots:
    void lengthsOfNoMethodNameEveryLength();
    void matches_data();
    void matches();
    void methodsOfValue_data();
    void methodsOfValue();
    void decide_data();
    void decide();
    void valueOfTwoMethods_data();
    void valueOfTwoMethods();
    void oneReadForEveryMethodOfTheLength_data();
    void oneReadForEveryMethodOfTheLength();
    void pastedText_data();
    void pastedText();
};

// The columns keep the two sides apart: result goes into the compare as it stands, while compare
// is trimmed first and must give the text in trimmed.
void HashCompareTest::matches_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("compare");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<bool>("match");

    // Two empty texts are equal as strings, yet must not count as a match, or a window with
    // nothing in it would report success.
    QTest::newRow("both empty") << QString() << QString() << QString() << false;
    // Trimming takes off the two blanks and the line break but keeps the letter case; folding
    // belongs to the compare.
    QTest::newRow("pasted with blanks and a line break, other case")
        << QStringLiteral("1A2B3C4D") << QStringLiteral("  1a2b3c4d\r\n")
        << QStringLiteral("1a2b3c4d") << true;
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
    // joined up, the D41D... would become part of the escape. The \x1f at the end needs no split,
    // since the blank after it is no hex digit.
    QTest::newRow("tabs and control characters around")
        << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")
        << QStringLiteral(
               "\t\x01"
               "D41D8CD98F00B204E9800998ECF8427E\x1f ")
        << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E") << true;
    // Trimming works on the ends only, so the inner blank survives and the nine characters cannot
    // equal the eight of the result.
    QTest::newRow("blank inside never matches")
        << QStringLiteral("1A2B3C4D") << QStringLiteral("1A2B 3C4D") << QStringLiteral("1A2B 3C4D")
        << false;
    QTest::newRow("different value") << QStringLiteral("1A2B3C4D") << QStringLiteral("1A2B3C4E")
                                     << QStringLiteral("1A2B3C4E") << false;
    // Only the compare side is cleaned. The blank at the end of the result stays and makes the two
    // differ.
    QTest::newRow("result is not trimmed")
        << QStringLiteral("1A2B3C4D ") << QStringLiteral("1A2B3C4D") << QStringLiteral("1A2B3C4D")
        << false;
    // QString treats a null and an empty string as equal, so this row holds whichever of the two
    // trimming returns.
    QTest::newRow("empty result, empty after trimming")
        << QString() << QStringLiteral("   ") << QString() << false;
    // U+00C4 and U+00E4 are the upper and lower case of one letter, so a Unicode case-insensitive
    // compare would match here. The fold must stay within ASCII.
    QTest::newRow("only A to Z fold") << QStringLiteral("\u00C4BC") << QStringLiteral("\u00E4bc")
                                      << QStringLiteral("\u00E4bc") << false;
}

void HashCompareTest::matches() {
    QFETCH(QString, result);
    QFETCH(QString, compare);
    QFETCH(QString, trimmed);
    QFETCH(bool, match);
    QCOMPARE(HashCompare::trimmed(compare), trimmed);
    // The compare is given the expected trimmed text from the row, not the untrimmed input:
    // matches() is tested on text that has been trimmed already.
    QCOMPARE(HashCompare::matches(result, trimmed), match);
}

// The expected lists are ordered, and QCOMPARE on a QStringList checks that order. It matters
// beyond this table: for 128 digits SHA-512 stands first, and the decision tests expect it to be
// the first method run.
void HashCompareTest::methodsOfValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("methods");

    QTest::newRow("4 digits") << QStringLiteral("6F91") << QStringList{"CRC16"};
    QTest::newRow("8 digits") << QStringLiteral("cbf43926") << QStringList{"CRC32"};
    QTest::newRow("32 digits") << kMd5 << QStringList{"MD5", "XXH128"};
    // QString(56, u'a') repeats one digit 56 times. The digits themselves carry no meaning; length
    // and alphabet alone select the methods.
    QTest::newRow("56 digits") << QString(56, u'a') << QStringList{"SHA-224", "SHA3-224"};
    QTest::newRow("96 digits") << QString(96, u'a') << QStringList{"SHA-384", "SHA3-384"};
    // Upper case digits count as hexadecimal too.
    QTest::newRow("40 digits") << QString(40, u'A') << QStringList{"SHA-1"};
    QTest::newRow("64 digits") << kSha256 << QStringList{"SHA-256", "SHA3-256", "BLAKE3"};
    QTest::newRow("128 digits") << QString(128, u'0')
                                << QStringList{"SHA-512", "SHA3-512", "BLAKE2b-512"};
    QTest::newRow("length of no method") << QString(10, u'a') << QStringList();
    // The length is that of SHA-256, but g is no hex digit, so length alone must not name a
    // method.
    QTest::newRow("not hexadecimal") << QString(64, u'g') << QStringList();
    // With the blank this is eight characters, the length of a CRC32 value, so only the check of
    // each character can rule it out.
    QTest::newRow("blank inside") << QStringLiteral("cbf4 926") << QStringList();
    QTest::newRow("empty") << QString() << QStringList();
}

void HashCompareTest::methodsOfValue() {
    QFETCH(QString, value);
    QFETCH(QStringList, methods);
    QCOMPARE(HashCompare::methodsOfValue(value), methods);
}

void HashCompareTest::decide_data() {
    // The first three columns describe the result on display, the next four the rest of the
    // window, and the last five the expected Decision.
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
    QTest::addColumn<QString>("warning");

    const QString file = QStringLiteral("/downloads/disk.iso");
    const QString md5 = QStringLiteral("MD5");
    const QString sha256 = QStringLiteral("SHA-256");
    // The kinds are held as int because a streamed value must have the type of its column, which
    // is int. The test function converts decision.kind the same way.
    const int verdict = HashCompare::Decision::Verdict;
    const int runFirst = HashCompare::Decision::RunFirst;
    const int afterRun = HashCompare::Decision::AfterRun;
    const int refused = HashCompare::Decision::Refused;

    // The value is given in upper case against a lower case result. As file and method are still
    // the chosen ones, comparedOn needs only the method.
    QTest::newRow("result of the chosen file and method")
        << kMd5 << file << md5 << kMd5.toUpper() << file << md5 << false << verdict << true << md5
        << QString() << QString();
    // The result matches, but it is not the named file's: never a green before that is hashed.
    QTest::newRow("another file named since the run")
        << kMd5 << file << md5 << kMd5 << QStringLiteral("/downloads/other.iso") << md5 << false
        << runFirst << false << QString() << md5 << QString();
    // The run asked for is MD5, not the selected SHA-1: a value of 32 digits cannot be a SHA-1
    // result, so the value overrides the selection.
    QTest::newRow("another file and method chosen since the run")
        << kMd5 << file << md5 << kMd5 << QStringLiteral("/downloads/other.iso")
        << QStringLiteral("SHA-1") << false << runFirst << false << QString() << md5 << QString();
    // The result still belongs to the named file, so no new run is needed. Because the selection
    // no longer describes it, comparedOn spells out the file name without its folder and the
    // method.
    QTest::newRow("another method chosen since the run")
        << kMd5 << file << md5 << kMd5 << file << QStringLiteral("SHA-1") << false << verdict
        << true << QStringLiteral("disk.iso の MD5") << QString() << QString();
    // A pasted result has no source file that could differ from the named one, so the two texts
    // are compared directly and comparedOn says that the result was pasted.
    QTest::newRow("pasted result")
        << kMd5 << QString() << QString() << kMd5 << file << md5 << false << verdict << true
        << QStringLiteral("貼り付けた値") << QString() << QString();
    // The lengths differ, 32 against 64, yet this is a verdict and not a run: a file is named, but
    // the pasted result stays the thing compared.
    QTest::newRow("pasted result, value of another method")
        << kMd5 << QString() << QString() << kSha256 << file << md5 << false << verdict << false
        << QStringLiteral("貼り付けた値") << QString() << QString();
    // With a result that came from a file, the same difference in length leads to a run instead.
    // SHA-256 is the first of the methods with 64 digits.
    QTest::newRow("value of another method than the result's")
        << kMd5 << file << md5 << kSha256 << file << md5 << false << runFirst << false << QString()
        << sha256 << QString();
    QTest::newRow("no result yet")
        << QString() << QString() << QString() << kSha256 << file << md5 << false << runFirst
        << false << QString() << sha256 << QString();
    // The value would call for a run, but there is no file to hash, so the refusal asks for the
    // file name and leaves runMethod empty.
    QTest::newRow("no result and no file")
        << QString() << QString() << QString() << kSha256 << QString() << md5 << false << refused
        << false << QString() << QString() << QStringLiteral("ファイル名が指定されていません");
    // A result is there, but an empty value is neither a match nor a mismatch.
    QTest::newRow("nothing to compare with")
        << kMd5 << file << md5 << QString() << file << md5 << false << refused << false << QString()
        << QString() << QStringLiteral("比較用のハッシュが入力されていません");
    // Nothing is hashed for a value that no method's results are as long as.
    QTest::newRow("no result, value of no method's length: refused")
        << QString() << QString() << QString() << QString(30, u'a') << file << md5 << false
        << refused << false << QString() << QString() << UiText::noMethodOfLength(30);
    // The refusal rests on the value alone and must not depend on a method being selected.
    QTest::newRow("no result, value of no method's length, no method chosen")
        << QString() << QString() << QString() << QString(30, u'a') << file << QString() << false
        << refused << false << QString() << QString() << UiText::noMethodOfLength(30);
    // The 64 characters have a valid length, so the warning is about the characters and not about
    // the length.
    QTest::newRow("not hexadecimal: refused, never a mismatch")
        << kMd5 << file << md5 << QString(64, u'x') << file << md5 << false << refused << false
        << QString() << QString() << UiText::notAHashValue();
    QTest::newRow("length of no method: refused, never a mismatch")
        << kMd5 << file << md5 << QString(30, u'a') << file << md5 << false << refused << false
        << QString() << QString() << UiText::noMethodOfLength(30);
    // While a run is going the decision is put off: neither a verdict nor a method to run is given
    // yet.
    QTest::newRow("a run is going")
        << QString() << QString() << QString() << kMd5 << file << md5 << true << afterRun << false
        << QString() << QString() << QString();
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
    QFETCH(QString, warning);

    HashCompare::Situation situation;
    situation.result = result;
    // The third field marks a pasted result and is set whenever sourceFile is empty. Rows without
    // a result set it as well, so an empty result has to be recognised by situation.result and not
    // by this flag. The last two fields, for further methods and their results, stay empty here.
    situation.source = {sourceFile, sourceMethod, sourceFile.isEmpty(), {}, {}};
    // Each value is wrapped in a blank and a line break, and decision.compare must come back
    // without them. An empty value becomes a blank and a line break, which still has to be treated
    // as nothing entered.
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
    QCOMPARE(decision.warning, warning);
}

// A 128-digit value is SHA-512's or BLAKE2b-512's: the named file is hashed with each before a
// mismatch is said, and the verdict names the method it matched as, or both.
// A value as long as the results of three methods: one run hashes the file with all three, and
// the verdict names the one that matched, or all three when none did.
void HashCompareTest::oneReadForEveryMethodOfTheLength_data() {
    QTest::addColumn<int>("matching");  // index among the three results; -1: none, -2: no run yet
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("match");
    QTest::addColumn<QString>("comparedOn");
    const int verdict = HashCompare::Decision::Verdict;
    QTest::newRow("no run yet: all three in one")
        << -2 << int(HashCompare::Decision::RunFirst) << false << QString();
    QTest::newRow("SHA-512") << 0 << verdict << true << QStringLiteral("SHA-512");
    QTest::newRow("SHA3-512") << 1 << verdict << true << QStringLiteral("SHA3-512");
    QTest::newRow("BLAKE2b-512") << 2 << verdict << true << QStringLiteral("BLAKE2b-512");
    // Had comparedOn named just one method, the mismatch would seem to leave the other two open.
    QTest::newRow("none") << -1 << verdict << false
                          << UiText::comparedMethods({"SHA-512", "SHA3-512", "BLAKE2b-512"});
}

void HashCompareTest::oneReadForEveryMethodOfTheLength() {
    QFETCH(int, matching);
    QFETCH(int, kind);
    QFETCH(bool, match);
    QFETCH(QString, comparedOn);
    const QString file = QStringLiteral("/downloads/archlinux.iso");
    // The value mixes two digits while each result below repeats one other digit, so no result
    // equals it by accident.
    const QString value = QString(64, u'a') + QString(64, u'b');
    QStringList results = {QString(128, u'c'), QString(128, u'd'), QString(128, u'e')};
    // Only an index from 0 to 2 plants the value. Both negative codes leave the three results
    // different from it.
    if (matching >= 0) {
        results[matching] = value;
    }
    HashCompare::Situation situation;
    // For -2 the result and its source stay at their defaults, which is the state before a first
    // run.
    if (matching != -2) {
        situation.result = results.at(0);
        // The first result goes into situation.result and the others into source, where names and
        // results pair up by position. With matching at 2, the value sits second in
        // results.mid(1), beside BLAKE2b-512, so that name is expected. Changing the order of one
        // list alone would credit the wrong method.
        situation.source = {file,
                            QStringLiteral("SHA-512"),
                            false,
                            {QStringLiteral("SHA3-512"), QStringLiteral("BLAKE2b-512")},
                            results.mid(1)};
    }
    situation.compare = value;
    situation.filePath = file;
    situation.selectedMethod = QStringLiteral("SHA-512");
    const HashCompare::Decision decision = HashCompare::decide(situation);
    QCOMPARE(int(decision.kind), kind);
    QCOMPARE(decision.match, match);
    QCOMPARE(decision.comparedOn, comparedOn);
    // A run request is split in two: runMethod holds the first method and alsoMethods the rest, in
    // the order of the method list.
    if (kind == HashCompare::Decision::RunFirst) {
        QCOMPARE(decision.runMethod, QStringLiteral("SHA-512"));
        QCOMPARE(decision.alsoMethods, (QStringList{"SHA3-512", "BLAKE2b-512"}));
    }
}

// Here each result comes from a run with a single method, so the search can take several
// decisions. triedMethods carries the progress: the list a run request returns is what the next
// Situation is given.
void HashCompareTest::valueOfTwoMethods_data() {
    QTest::addColumn<QString>("sourceMethod");  // of the result on display; empty: none
    QTest::addColumn<bool>("resultIsTheValue");
    QTest::addColumn<QString>("knownMethod");
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("runMethod");
    QTest::addColumn<QStringList>("triedAfter");
    QTest::addColumn<QString>("comparedOn");

    const QString sha512 = QStringLiteral("SHA-512");
    const QString blake2b = QStringLiteral("BLAKE2b-512");
    const QString sha3 = QStringLiteral("SHA3-512");
    const int verdict = HashCompare::Decision::Verdict;
    const int runFirst = HashCompare::Decision::RunFirst;

    QTest::newRow("no result: SHA-512 first") << QString() << false << QString() << QStringList()
                                              << runFirst << sha512 << QStringList() << QString();
    // A match ends the search at once, although two more methods share this length.
    QTest::newRow("SHA-512 matches at once") << sha512 << true << QString() << QStringList()
                                             << verdict << QString() << QStringList() << sha512;
    // The method of the failed result moves into triedAfter, and the next untried one becomes
    // runMethod.
    QTest::newRow("SHA-512 does not match: SHA3-512 and BLAKE2b-512 next")
        << sha512 << false << QString() << QStringList() << runFirst << sha3 << QStringList{sha512}
        << QString();
    QTest::newRow("BLAKE2b-512 matches after SHA-512")
        << blake2b << true << QString() << QStringList{sha512} << verdict << QString()
        << QStringList() << blake2b;
    // SHA-512 was tried before and BLAKE2b-512 has just failed, which leaves SHA3-512. The failed
    // method is added at the end of the list, so the order tried is kept.
    QTest::newRow("SHA3-512 still to try")
        << blake2b << false << QString() << QStringList{sha512} << runFirst << sha3
        << QStringList{sha512, blake2b} << QString();
    // The two tried methods and the one on display make up all three of this length, so nothing is
    // left to run and the mismatch can be told.
    QTest::newRow("none matches") << blake2b << false << QString() << QStringList{sha512, sha3}
                                  << verdict << QString() << QStringList()
                                  << QStringLiteral("SHA-512・SHA3-512・BLAKE2b-512 のいずれでも");
    // The search goes back to the start of the method list instead of going on from the method of
    // the result.
    QTest::newRow("the user's BLAKE2b-512 result does not match: SHA-512 next")
        << blake2b << false << QString() << QStringList() << runFirst << sha512
        << QStringList{blake2b} << QString();
    // A known method narrows the search to itself. The SHA-512 result says nothing about it, so it
    // is not recorded as tried.
    QTest::newRow("a list says BLAKE2b-512: SHA-512 result on display, BLAKE2b-512 run")
        << sha512 << false << blake2b << QStringList() << runFirst << blake2b << QStringList()
        << QString();
    // With the method known, the other two of this length are not run, unlike in the row without
    // it above.
    QTest::newRow("a list says BLAKE2b-512: its mismatch is final")
        << blake2b << false << blake2b << QStringList() << verdict << QString() << QStringList()
        << QString();
}

void HashCompareTest::valueOfTwoMethods() {
    QFETCH(QString, sourceMethod);
    QFETCH(bool, resultIsTheValue);
    QFETCH(QString, knownMethod);
    QFETCH(QStringList, tried);
    QFETCH(int, kind);
    QFETCH(QString, runMethod);
    QFETCH(QStringList, triedAfter);
    QFETCH(QString, comparedOn);

    const QString file = QStringLiteral("/downloads/archlinux.iso");
    const QString value = QString(64, u'a') + QString(64, u'b');
    HashCompare::Situation situation;
    if (!sourceMethod.isEmpty()) {
        // A matching result is given in upper case, so the match depends on folding. The other one
        // has the same 128 digits in length and differs only in content.
        situation.result = resultIsTheValue ? value.toUpper() : QString(128, u'c');
        situation.source = {file, sourceMethod, false, {}, {}};
    }
    situation.compare = value;
    situation.filePath = file;
    // Without a result the selection is empty too, so the method of the first run has to come from
    // the value.
    situation.selectedMethod = sourceMethod;
    situation.knownMethod = knownMethod;
    situation.triedMethods = tried;
    const HashCompare::Decision decision = HashCompare::decide(situation);
    QCOMPARE(int(decision.kind), kind);
    QCOMPARE(decision.runMethod, runMethod);
    QCOMPARE(decision.triedMethods, triedAfter);
    // The expected match is derived, not listed: a request for a run must never carry a match.
    QCOMPARE(decision.match, kind == HashCompare::Decision::Verdict && resultIsTheValue);
    QCOMPARE(decision.comparedOn, comparedOn);
}

// Pasted text against the SHA-256 result of the named file x.iso: a checksum line or a prefixed
// base64 value is compared by its value, a name in it that is not the file's is told, and text
// that holds no value of a method the program computes is refused with its own warning.
void HashCompareTest::pastedText_data() {
    QTest::addColumn<QString>("compare");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("match");
    QTest::addColumn<QString>("runMethod");
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<QString>("warning");

    const int verdict = HashCompare::Decision::Verdict;
    const int runFirst = HashCompare::Decision::RunFirst;
    const int refused = HashCompare::Decision::Refused;
    // Stands for no method to run, no other name or no warning, according to the column.
    const QString none;
    // Encodes the bytes the digits stand for, not the digits as text: 64 digits become 32 bytes
    // and then 44 base64 characters.
    const auto base64 = [](const QString& hex) {
        return QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()).toBase64());
    };
    // A well-formed value of 64 digits that equals none of the results set up in pastedText().
    const QString zeros = QString(64, u'0');

    QTest::newRow("GNU line") << kSha256 + "  x.iso" << verdict << true << none << none << none;
    // The asterisk is the binary mark of the format and must not be taken as part of the name.
    QTest::newRow("GNU binary line, upper case")
        << kSha256.toUpper() + " *x.iso" << verdict << true << none << none << none;
    // Only the last part of the path is held against the named file, so a different folder raises
    // no otherName.
    QTest::newRow("GNU line with a folder before the name")
        << kSha256 + "  ./iso/x.iso" << verdict << true << none << none << none;
    // The name does not change the verdict: the value still matches, and the foreign name is
    // reported beside it.
    QTest::newRow("GNU line of another file")
        << kSha256 + "  y.iso" << verdict << true << none << "y.iso" << none;
    QTest::newRow("GNU line, wrong value")
        << zeros + "  x.iso" << verdict << false << none << none << none;
    QTest::newRow("BSD line") << "SHA256 (x.iso) = " + kSha256 << verdict << true << none << none
                              << none;
    // 32 digits alone could be MD5 or XXH128; the tag settles it. The SHA-256 result on display
    // cannot answer, so a run is needed.
    QTest::newRow("BSD line of another method")
        << "MD5 (x.iso) = " + kMd5 << runFirst << false << "MD5" << none << none;
    // A bare value of 128 digits would start with SHA-512. The tag overrides that order.
    QTest::newRow("BSD line names BLAKE2b-512 for 128 digits")
        << "BLAKE2b (x.iso) = " + QString(128, u'a') << runFirst << false << "BLAKE2b-512" << none
        << none;
    QTest::newRow("NAME: HASH") << "x.iso: " + kSha256 << verdict << true << none << none << none;
    QTest::newRow("NAME: HASH of another file")
        << "other.iso: " + zeros << verdict << false << none << "other.iso" << none;
    QTest::newRow("sha256- base64")
        << "sha256-" + base64(kSha256) << verdict << true << none << none << none;
    // The prefix fixes the method, where 128 digits without it would also allow SHA3-512 and
    // BLAKE2b-512.
    QTest::newRow("sha512- base64 is SHA-512's")
        << "sha512-" + base64(QString(128, u'b')) << runFirst << false << "SHA-512" << none << none;
    QTest::newRow("sha384- base64: the file is hashed with SHA-384")
        << "sha384-" + base64(QString(96, u'c')) << runFirst << false << QStringLiteral("SHA-384")
        << none << none;
    // 40 digits encode 20 bytes, but the prefix calls for 32. The contradiction is refused instead
    // of being read as a SHA-1 value.
    QTest::newRow("sha256- prefix on a value of another length")
        << "sha256-" + base64(QString(40, u'd')) << refused << false << none << none
        << UiText::notAHashValue();
    QTest::newRow("sha256- prefix on no base64")
        << QStringLiteral("sha256-not*base64") << refused << false << none << none
        << UiText::notAHashValue();
    QTest::newRow("words") << QStringLiteral("hello world") << refused << false << none << none
                           << UiText::notAHashValue();
    // All 63 characters are hexadecimal, so the warning is about the length. The same digits
    // followed by a name, in the next row, get the general warning instead.
    QTest::newRow("63 digits") << kSha256.left(63) << refused << false << none << none
                               << UiText::noMethodOfLength(63);
    QTest::newRow("GNU line with 63 digits") << kSha256.left(63) + "  x.iso" << refused << false
                                             << none << none << UiText::notAHashValue();
    // Refused even though the first line alone would match, because two values leave open which
    // one is meant.
    QTest::newRow("two lines") << kSha256 + "  x.iso\n" + zeros + "  y.iso" << refused << false
                               << none << none << UiText::notAHashValue();
}

void HashCompareTest::pastedText() {
    QFETCH(QString, compare);
    QFETCH(int, kind);
    QFETCH(bool, match);
    QFETCH(QString, runMethod);
    QFETCH(QString, otherName);
    QFETCH(QString, warning);

    const QString file = QStringLiteral("/downloads/x.iso");
    HashCompare::Situation situation;
    // Together with the two further results below, every method of 64 digits has been answered.
    // That is why a wrong value of this length gives a final mismatch here and not another run.
    situation.result = kSha256;
    // The run hashed the file with the other methods of 64 digits from the same read.
    situation.source = {file,
                        QStringLiteral("SHA-256"),
                        false,
                        {QStringLiteral("SHA3-256"), QStringLiteral("BLAKE3")},
                        {QString(64, u'e'), QString(64, u'f')}};
    // The line break at the end must be trimmed and not counted as a second line, or each row
    // would be refused like the one with two lines.
    situation.compare = compare + QStringLiteral("\r\n");
    situation.filePath = file;
    situation.selectedMethod = QStringLiteral("SHA-256");
    const HashCompare::Decision decision = HashCompare::decide(situation);
    QCOMPARE(int(decision.kind), kind);
    QCOMPARE(decision.match, match);
    QCOMPARE(decision.runMethod, runMethod);
    QCOMPARE(decision.otherName, otherName);
    QCOMPARE(decision.warning, warning);
}

// The refusal of a value of no method's length names the lengths the method list gives.
void HashCompareTest::lengthsOfNoMethodNameEveryLength() {
    // The whole sentence is compared, so a method with a length not listed here would need this
    // text changed too. The length 16 appears here but has no row in methodsOfValue_data().
    QCOMPARE(
        UiText::noMethodOfLength(30),
        QStringLiteral(
            "30 桁のハッシュを出す計算方法はありません（4・8・16・32・40・56・64・96・128 桁）"));
}

// This main creates no application object, so the code under test has to work without one. The moc
// file included after it is needed because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_APPLESS_MAIN(HashCompareTest)
#include "hashcompare_test.moc"
