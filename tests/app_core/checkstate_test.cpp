// One check as a plain value: the comparison value and where it came from, a checksum file's
// value that an edit gives up, what 比較 decides on, and a run's results.
#include <QtTest>

#include "checkstate.h"

using Origin = CheckState::ValueOrigin;

// Drives CheckState directly, without a window or an engine: the tests put in listed values, edits
// and run results, then read back the value, its origin and what situation() and takeAlsoMethods()
// derive from them. Order matters within a test, as a listed value goes in before the edit that
// gives it up, and a run is described before its result is taken. Each test function builds a
// fresh CheckState, so no row depends on another.
Q_DECLARE_METATYPE(CheckState::ValueOrigin)

namespace {

// Not real digests: what counts is that they are hex digits of the right length, 64 for 256 bits
// and 128 for 512.
const QString kSha256 = QString(64, u'a');
const QString kSha512 = QString(128, u'b');

// The file path ties the value to one file: situation() is expected to give SHA-256 as the known
// method while that file is named, and none once another is.
ListedValue listedFor(const QString& file) {
    ListedValue listed;
    listed.filePath = file;
    listed.outcome = ListedValue::Outcome::Found;
    listed.checksumFile = QStringLiteral("SHA256SUMS");
    listed.method = QStringLiteral("SHA-256");
    listed.expected = kSha256;
    return listed;
}

}  // namespace

class CheckStateTest : public QObject {
    Q_OBJECT
private slots:
    void editsOfTheValue_data();
    void editsOfTheValue();
    void droppedListedValueTakesAnUntouchedField();
    void situationKnowsOnlyWhatHoldsForTheFileNamed_data();
    void situationKnowsOnlyWhatHoldsForTheFileNamed();
    void runResultsAndMethodsThatGaveNone();
    void alsoMethodsOfTheValue_data();
    void alsoMethodsOfTheValue();
};

// "LISTED" puts the checksum file's value; "=TEXT" is an edit told back with the text the field
// holds already; "typed:TEXT" and "pasted:TEXT" are the user's edits.
void CheckStateTest::editsOfTheValue_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("value");
    QTest::addColumn<Origin>("origin");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("userValue");

    QTest::newRow("nothing") << QStringList{} << QString() << Origin::None << false << false;
    QTest::newRow("the listed value")
        << QStringList{"LISTED"} << kSha256 << Origin::Listed << true << false;
    QTest::newRow("the field tells back the listed value")
        << QStringList{"LISTED", "=" + kSha256} << kSha256 << Origin::Listed << true << false;
    // Text equal to what the field holds is no edit, even when pasted: the value stays Listed and
    // is not the user's.
    QTest::newRow("the user pastes the listed value over itself")
        << QStringList{"LISTED", "pasted:" + kSha256} << kSha256 << Origin::Listed << true << false;
    QTest::newRow("an edit gives the listed value up")
        << QStringList{"LISTED", "typed:" + kSha256 + "0"} << kSha256 + "0" << Origin::Typed
        << false << true;
    // An empty field has no origin, so this ends as None and not as Typed.
    QTest::newRow("emptied") << QStringList{"LISTED", "typed:"} << QString() << Origin::None
                             << false << false;
    // The told-back edit arrives marked Typed, yet the origin must stay Pasted, because the text
    // did not change.
    QTest::newRow("a paste told back stays a paste")
        << QStringList{"pasted:" + kSha256, "=" + kSha256} << kSha256 << Origin::Pasted << false
        << true;
    QTest::newRow("typed after a paste")
        << QStringList{"pasted:abc", "typed:abcd"} << "abcd" << Origin::Typed << false << true;
    // The blanks are kept as they are and the origin is Typed, but holdsUserValue() is false:
    // origin alone does not tell whether there is a value to compare.
    QTest::newRow("blanks are no value") << QStringList{"typed:  \n"} << "  \n"
                                         << Origin::Typed << false << false;
}

void CheckStateTest::editsOfTheValue() {
    QFETCH(QStringList, edits);
    QFETCH(QString, value);
    QFETCH(Origin, origin);
    QFETCH(bool, listed);
    QFETCH(bool, userValue);
    CheckState state;
    state.fileName = QStringLiteral("x.iso");
    for (const QString& edit : edits) {
        if (edit == QLatin1String("LISTED")) {
            state.putListedValue(listedFor(state.fileName));
        } else if (edit.startsWith(u'=')) {
            // Passing Typed makes a wrongly accepted edit visible twice: in the return value, and
            // in an origin that is no longer Listed or Pasted.
            QVERIFY(!state.editValue(edit.mid(1), Origin::Typed));
        } else if (edit.startsWith(QLatin1String("typed:"))) {
            state.editValue(edit.mid(6), Origin::Typed);
        } else {
            // Any edit without one of the prefixes above lands here and loses its first seven
            // characters, the length of "pasted:".
            state.editValue(edit.mid(7), Origin::Pasted);
        }
    }
    QCOMPARE(state.value(), value);
    QCOMPARE(state.valueOrigin(), origin);
    QCOMPARE(state.listedValue() != nullptr, listed);
    QCOMPARE(state.holdsUserValue(), userValue);
}

void CheckStateTest::droppedListedValueTakesAnUntouchedField() {
    CheckState state;
    state.putListedValue(listedFor(QStringLiteral("x.iso")));
    // Filled first so that the last check can see dropListedValue() clear it along with the value.
    state.waitingVerdict = HashCompare::Decision{};
    state.dropListedValue();
    QVERIFY(state.listedValue() == nullptr);
    QCOMPARE(state.value(), QString());
    QCOMPARE(state.valueOrigin(), Origin::None);
    QVERIFY(!state.waitingVerdict);
}

void CheckStateTest::situationKnowsOnlyWhatHoldsForTheFileNamed_data() {
    QTest::addColumn<QString>("named");  // the file box when 比較 is pressed
    QTest::addColumn<QString>("value");  // the comparison field then; "LISTED" leaves it be
    QTest::addColumn<QString>("known");  // the method the value is known to be of
    QTest::addColumn<QStringList>("tried");

    // Must match the methods put into state.tried by the test, since rows expect either this list
    // or an empty one.
    const QStringList tried{"SHA-512"};
    QTest::newRow("the listed value of the file") << "x.iso"
                                                  << "LISTED"
                                                  << "SHA-256" << tried;
    // Edited, the value is the user's; the methods tried for it still hold, trimmed.
    QTest::newRow("the listed value edited with blanks") << "x.iso"
                                                         << " " + kSha256 + "\n"
                                                         << "" << tried;
    // The listed value is still in the field, but both it and the tried methods belong to x.iso,
    // so neither holds for y.iso.
    QTest::newRow("another file named since") << "y.iso"
                                              << "LISTED"
                                              << "" << QStringList{};
    // One more digit makes it another value even after trimming, so the methods tried for the old
    // one are forgotten, though the file is the same.
    QTest::newRow("the value edited") << "x.iso" << kSha256 + "1"
                                      << "" << QStringList{};
}

void CheckStateTest::situationKnowsOnlyWhatHoldsForTheFileNamed() {
    QFETCH(QString, named);
    QFETCH(QString, value);
    QFETCH(QString, known);
    QFETCH(QStringList, tried);
    CheckState state;
    state.putListedValue(listedFor(QStringLiteral("x.iso")));
    // File, value and methods: the methods count as tried only while both the file and the trimmed
    // value match.
    state.tried = {QStringLiteral("x.iso"), kSha256, {QStringLiteral("SHA-512")}};
    if (value != QLatin1String("LISTED")) {
        state.editValue(value, Origin::Typed);
    }
    // Named last, after the listed value and the edit, as when the user changes the file box just
    // before pressing 比較.
    state.fileName = named;
    // Differs from the listed SHA-256 and the tried SHA-512, so a mix-up of selected, known and
    // tried methods would show.
    state.method = QStringLiteral("MD5");
    state.result = QStringLiteral("r");
    const HashCompare::Situation situation = state.situation(true);
    QCOMPARE(situation.filePath, named);
    QCOMPARE(situation.selectedMethod, QStringLiteral("MD5"));
    // The comparison text goes on with its blanks; trimming serves only to match it against the
    // tried value.
    QCOMPARE(situation.compare, state.value());
    QCOMPARE(situation.result, QStringLiteral("r"));
    QVERIFY(situation.running);
    QCOMPARE(situation.knownMethod, known);
    QCOMPARE(situation.triedMethods, tried);
}

// A run of three methods of which the engine builds one: the result is the chosen method's, and
// the two that gave none are not tried again for the same file and value.
void CheckStateTest::runResultsAndMethodsThatGaveNone() {
    CheckState state;
    state.editValue(kSha512, Origin::Pasted);
    // The file, the chosen method, then the others to compute in the same run.
    state.run = {QStringLiteral("x.iso"), QStringLiteral("SHA-512"), {"SHA3-512", "BLAKE2b-512"}};
    // Results are separated by a space and follow the order of the methods. Two results for three
    // methods: r512 goes to SHA-512, r3 to SHA3-512, and BLAKE2b-512 is left over as tried.
    state.takeRunResult(QStringLiteral("r512 r3"));
    QCOMPARE(state.result, QStringLiteral("r512"));
    QCOMPARE(state.resultSource.filePath, QStringLiteral("x.iso"));
    QCOMPARE(state.resultSource.method, QStringLiteral("SHA-512"));
    QVERIFY(!state.resultSource.pasted);
    QCOMPARE(state.resultSource.alsoMethods, QStringList{"SHA3-512"});
    QCOMPARE(state.resultSource.alsoResults, QStringList{"r3"});
    QCOMPARE(state.tried.methods, QStringList{"BLAKE2b-512"});
    // The tried methods were recorded under the run's file, so situation() gives them only once
    // that file is named.
    state.fileName = QStringLiteral("x.iso");
    QCOMPARE(state.situation(false).triedMethods, QStringList{"BLAKE2b-512"});

    state.pasteResult(QStringLiteral("pasted"));
    QVERIFY(state.resultSource.pasted);
    // A pasted result comes from no known file, so the path of the earlier run must not linger.
    QCOMPARE(state.resultSource.filePath, QString());
    state.clearResult();
    QCOMPARE(state.result, QString());
}

void CheckStateTest::alsoMethodsOfTheValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("also");

    // Three methods give 128 digits; the chosen one is left out of the list, which leaves two.
    QTest::newRow("a value of three methods")
        << kSha512 << "SHA-512" << QStringList{"SHA3-512", "BLAKE2b-512"};
    // An MD5 value has 32 digits, not 128, so the choice does not fit the value and no others are
    // added.
    QTest::newRow("the chosen method is not of its length") << kSha512 << "MD5" << QStringList{};
    // With the method written in the line there is nothing to guess from the length, so no others
    // are added.
    QTest::newRow("a value that names its method")
        << "SHA512 (x.iso) = " + kSha512 << "SHA-512" << QStringList{};
    QTest::newRow("no value") << QString() << "SHA-512" << QStringList{};
}

void CheckStateTest::alsoMethodsOfTheValue() {
    QFETCH(QString, value);
    QFETCH(QString, chosen);
    QFETCH(QStringList, also);
    CheckState state;
    state.editValue(value, Origin::Typed);
    // Nothing has been asked for yet, so the list comes from the value alone.
    QCOMPARE(state.takeAlsoMethods(QStringLiteral("x.iso"), chosen), also);

    // Those 比較 asked for win, once, for their file only.
    state.also = {QStringLiteral("x.iso"), {"SHA-512", "BLAKE3"}};
    // Asking for another file falls back to the value and must leave the request in place, as the
    // next call still takes it.
    QCOMPARE(state.takeAlsoMethods(QStringLiteral("y.iso"), chosen), also);
    // The chosen SHA-512 is removed from the request, leaving BLAKE3. It is written out instead of
    // using the row's method so that the MD5 row expects the same list.
    QCOMPARE(state.takeAlsoMethods(QStringLiteral("x.iso"), QStringLiteral("SHA-512")),
             QStringList{"BLAKE3"});
    // The request was used up by the call before, so the value decides again.
    QCOMPARE(state.takeAlsoMethods(QStringLiteral("x.iso"), chosen), also);
}

QTEST_GUILESS_MAIN(CheckStateTest)
#include "checkstate_test.moc"
