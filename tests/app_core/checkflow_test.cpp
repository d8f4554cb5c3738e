// The sequence from a named file to a verdict without a window: the test tells the flow the
// user's edits as the window does, a stand-in view records what the flow draws, and the real
// engine hashes the file.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

#include "calcrun.h"
#include "checkflow.h"
#include "patience.h"
#include "uitext.h"

#ifdef SUMWISE_SIGNATURE_TESTS
#include "test_material.h"
#endif
#ifdef SUMWISE_ED25519_TESTS
#include "ed25519_material.h"
#endif

using testsupport::kPatienceMs;

namespace {

// Runs a CheckFlow against a view that only records, and compares the verdict, tone, tip and
// method it ends with. Each test lays out a download and its checksum or signature files in a
// temporary folder, passes on the edits through typeValue and pickMethod, then names the file and
// starts the run. The work goes on in the event loop, so the tests wait on flow or view state
// before they read anything. The view is declared before the flow and so outlives it. Expected
// texts come from UiText, so a change of wording there needs no change here.
class StandInView : public CheckView {
public:
    // Written from both sides, by typeValue for the user and by setCompareText for the flow, so it
    // holds whatever the field would show last.
    QString compare;
    QString result;
    QString method;
    // Grows in step with tones: entry i of both comes from the same setStatus call, and last() is
    // the status now on show.
    QStringList statuses;
    QList<Tone> tones;
    // Empty until the first showVerdict. The bool is true for Tone::Match alone, so a warning and
    // a mismatch both give false; verdictTone tells them apart. No method of the view empties it
    // again, so a test that waits for a second verdict resets it first.
    std::optional<std::pair<QString, bool>> verdict;
    Tone verdictTone = Tone::Normal;
    QString verdictTip;
    bool running = false;

    void selectMethod(const QString& name) override { method = name; }
    void setCompareText(const QString& text) override { compare = text; }
    // Hints, history, progress and the tray tip are dropped, since no test here checks them.
    void setCompareHint(const QString&) override {}
    void addToHistory(const QString&) override {}
    void setRunning(bool isRunning) override { running = isRunning; }
    void setProgress(int) override {}
    void setStatus(const QString& text, Tone tone) override {
        statuses << text;
        tones << tone;
    }
    void setTrayTip(const QString&) override {}
    void showResult(const QString& text, const QString&) override { result = text; }
    // Clears the digest only; a recorded verdict stays.
    void clearResult() override { result.clear(); }
    void showVerdict(const QString& text, Tone tone, const QString& tip, const QString&) override {
        verdict = {text, tone == Tone::Match};
        verdictTone = tone;
        verdictTip = tip;
    }
};

// The user's edits, as the window tells them: the field shows them, and the flow is told.
void typeValue(StandInView& view, CheckFlow& flow, const QString& text) {
    // The field changes before the flow is told. If the flow answers the edit by setting the text
    // itself, its text is then the one that stays.
    view.compare = text;
    flow.valueEdited(text);
}

void pickMethod(StandInView& view, CheckFlow& flow, const QString& name) {
    // Same order as in typeValue: a method the flow selects in reply replaces the user's choice
    // and is not overwritten by it.
    view.method = name;
    flow.methodChosen(name);
}

}  // namespace

// Makes Tone usable as a column type in the data tables and in QFETCH. The macro has to stand
// outside any namespace, so the unnamed one is closed above and opened again below.
Q_DECLARE_METATYPE(CheckView::Tone)

namespace {

// What init writes to image.iso. The digests that should match are computed from this constant, so
// changing the text changes file and expectation together.
const QByteArray kContent = "published download\n";

// Gives lower-case digits: 32 for MD5, 64 for SHA-256, 128 for SHA-512. Rows that want to show
// that case does not matter add toUpper themselves.
QString hexOf(QCryptographicHash::Algorithm algorithm) {
    return QString::fromLatin1(QCryptographicHash::hash(kContent, algorithm).toHex());
}

}  // namespace

// One object runs all the tests, so folder_ is shared by them and by their data rows. A file that
// init does not remove or rewrite is still there for the next row.
class CheckFlowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namedFileEndsInAVerdict_data();
    void namedFileEndsInAVerdict();
    void listsThatGiveNoValue_data();
    void listsThatGiveNoValue();
    void answerIsKeptUntilTheFileIsNamedAgain();
    void userValueAndListInOneRun_data();
    void userValueAndListInOneRun();
    void valueOfAnotherFileGivesWayToTheList();
    void valueOfSeveralMethodsIsComparedFromOneRun_data();
    void valueOfSeveralMethodsIsComparedFromOneRun();
#ifdef SUMWISE_SIGNATURE_TESTS
    // moc reads these conditions as well. The macro has to be defined for moc as for the compiler,
    // or the slots are compiled but not run.
    void signaturesQualifyTheVerdict_data();
    void signaturesQualifyTheVerdict();
    void aListThatChangesBetweenReadsIsNotTrusted();
    void signaturesQualifyTheVerdictOnBoth_data();
    void signaturesQualifyTheVerdictOnBoth();
#endif
#ifdef SUMWISE_ED25519_TESTS
    void keyFileSignaturesQualifyTheVerdict_data();
    void keyFileSignaturesQualifyTheVerdict();
#endif

private:
    // Deleted with the test object, after the last test.
    QTemporaryDir folder_;
    QString file_;
};

// Runs before each test function and again before each data row. It restores image.iso and removes
// SHA256SUMS, the list most tests write; a test that adds files of other names removes them
// itself. When a check in here fails, Qt Test skips the test function.
void CheckFlowTest::init() {
    QVERIFY(folder_.isValid());
    file_ = folder_.filePath(QStringLiteral("image.iso"));
    QFile file(file_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile closes at the end of init, so the content is on disk before a test names the file.
    QCOMPARE(file.write(kContent), kContent.size());
    // The result is not checked, since often there is no list to remove.
    QFile::remove(folder_.filePath(QStringLiteral("SHA256SUMS")));
}

// The columns give what lies beside the file, what is pasted and what is chosen. runMethod is the
// method the flow must settle on in spite of the choice, and it is checked in the flow and in the
// view.
void CheckFlowTest::namedFileEndsInAVerdict_data() {
    QTest::addColumn<QString>("listed");    // the SHA256SUMS line's value; none when empty
    QTest::addColumn<QString>("pasted");    // the value in the comparison field
    QTest::addColumn<QString>("selected");  // the method chosen before the run
    QTest::addColumn<QString>("runMethod");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("match");

    const QString sha256 = hexOf(QCryptographicHash::Sha256);
    // As long as a SHA-256 digest and made of valid digits, so it is taken for a value and gives a
    // mismatch, not a complaint about its form.
    const QString wrong = QString(64, QLatin1Char('0'));
    const QString verdictOnList = UiText::verdictOn(UiText::match(), QStringLiteral("SHA256SUMS"));
    // MD5 is chosen, but the list holds a SHA-256 value: the list's method wins and the selection
    // has to follow it.
    QTest::newRow("listed value, another method chosen")
        << sha256 << QString() << QStringLiteral("MD5") << QStringLiteral("SHA-256")
        << verdictOnList << true;
    QTest::newRow("listed value that is wrong")
        << wrong << QString() << QStringLiteral("SHA-256") << QStringLiteral("SHA-256")
        << UiText::verdictOn(UiText::mismatch(), QStringLiteral("SHA256SUMS")) << false;
    // The 32 digits pasted cannot be SHA-1's, which has 40, so the value decides the method and
    // not the selection. Upper case must compare equal to the engine's digest.
    QTest::newRow("pasted MD5 value, SHA-1 chosen")
        << QString() << hexOf(QCryptographicHash::Md5).toUpper() << QStringLiteral("SHA-1")
        << QStringLiteral("MD5") << UiText::verdictOn(UiText::match(), QStringLiteral("MD5"))
        << true;
    // SHA-256 and SHA3-256 both have 64 digits, so the length cannot tell which one was pasted.
    // The run's main method stays the list's SHA-256, and the verdict has to name SHA3-256 for the
    // pasted value.
    QTest::newRow("a pasted value of another method of the list's length is named")
        << sha256 << hexOf(QCryptographicHash::Sha3_256) << QStringLiteral("SHA-256")
        << QStringLiteral("SHA-256")
        << UiText::verdictOn(UiText::match(),
                             UiText::sourcesBoth(UiText::comparedFile(UiText::comparedTyped(),
                                                                      QStringLiteral("SHA3-256")),
                                                 QStringLiteral("SHA256SUMS")))
        << true;
    // The list matches and the pasted value does not. The mismatch comes first in the text, and
    // match is false for the pair as a whole.
    QTest::newRow("a pasted value is compared along with the list")
        << sha256 << wrong << QStringLiteral("SHA-256") << QStringLiteral("SHA-256")
        << UiText::verdictPair(UiText::verdictOn(UiText::mismatch(), UiText::comparedTyped()),
                               verdictOnList)
        << false;
}

void CheckFlowTest::namedFileEndsInAVerdict() {
    QFETCH(QString, listed);
    QFETCH(QString, pasted);
    QFETCH(QString, selected);
    QFETCH(QString, runMethod);
    QFETCH(QString, verdict);
    QFETCH(bool, match);
    // With an empty value no list is written, and init has removed the one of the row before.
    if (!listed.isEmpty()) {
        QFile list(folder_.filePath(QStringLiteral("SHA256SUMS")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The checksum tools' line form: digest, two spaces, name. The QFile closes at the end of
        // this block, before the flow exists to read it.
        list.write((listed + QStringLiteral("  image.iso\n")).toLatin1());
    }

    StandInView view;
    CheckFlow flow(view);
    // The path is edited before the value is typed, so the value belongs to this file. The flow
    // drops a value that was compared with an earlier file, as valueOfAnotherFileGivesWayToTheList
    // shows.
    flow.fileEdited(file_);
    typeValue(view, flow, pasted);
    pickMethod(view, flow, selected);
    flow.fileNamed(file_);
    flow.startRun();
    // Processes events while it waits. It tells something only if isRunning is already true when
    // startRun returns; otherwise it would pass before any work was done.
    QTRY_VERIFY_WITH_TIMEOUT(!flow.isRunning(), kPatienceMs);
    // A pasted value is compared on 比較; a listed one as soon as the run is done.
    if (!view.verdict) {
        flow.compare();
        // Waits again and does not read the verdict at once, so compare is free to hash before it
        // answers.
        QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    }
    // The flow's task and the method shown to the user are kept in two places, so both are
    // checked.
    QCOMPARE(flow.hashTask().hashName, runMethod);
    QCOMPARE(view.method, runMethod);
    QCOMPARE(view.verdict->first, verdict);
    QCOMPARE(view.verdict->second, match);
    // The view must have been told that the run ended, apart from what the flow says of itself.
    QVERIFY(!view.running);
}

// A 128-digit value may be SHA-512's, SHA3-512's or BLAKE2b-512's: one run hashes the file with
// all three, and the verdict names the one that matched, or all three when none did.
void CheckFlowTest::valueOfSeveralMethodsIsComparedFromOneRun_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("match");
    QTest::newRow("SHA-512") << hexOf(QCryptographicHash::Sha512)
                             << UiText::verdictOn(UiText::match(), QStringLiteral("SHA-512"))
                             << true;
    QTest::newRow("SHA3-512") << hexOf(QCryptographicHash::Sha3_512).toUpper()
                              << UiText::verdictOn(UiText::match(), QStringLiteral("SHA3-512"))
                              << true;
    QTest::newRow("BLAKE2b-512") << hexOf(QCryptographicHash::Blake2b_512)
                                 << UiText::verdictOn(UiText::match(),
                                                      QStringLiteral("BLAKE2b-512"))
                                 << true;
    // Well formed but wrong for all three methods. The names are expected in the order of the run:
    // the main method first, then alsoMethods.
    QTest::newRow("none") << QString(128, QLatin1Char('0'))
                          << UiText::verdictOn(
                                 UiText::mismatch(),
                                 UiText::comparedMethods({"SHA-512", "SHA3-512", "BLAKE2b-512"}))
                          << false;
}

void CheckFlowTest::valueOfSeveralMethodsIsComparedFromOneRun() {
    QFETCH(QString, pasted);
    QFETCH(QString, verdict);
    QFETCH(bool, match);
    StandInView view;
    CheckFlow flow(view);
    flow.fileEdited(file_);
    typeValue(view, flow, pasted);
    // A 32-digit method is chosen on purpose: the 128 digits pasted must override it.
    pickMethod(view, flow, QStringLiteral("MD5"));
    flow.fileNamed(file_);
    // There is no startRun before this, so compare has to start the run itself and give the
    // verdict when it ends.
    flow.compare();
    QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    // The verdict must not come while the flow still counts as running.
    QVERIFY(!flow.isRunning());
    QCOMPARE(view.verdict->first, verdict);
    QCOMPARE(view.verdict->second, match);
    // The main method is SHA-512 in each row, also where SHA3-512 or BLAKE2b-512 is the one that
    // matches.
    QCOMPARE(flow.hashTask().hashName, QStringLiteral("SHA-512"));
    QCOMPARE(flow.hashTask().alsoMethods, (QStringList{"SHA3-512", "BLAKE2b-512"}));
    QCOMPARE(flow.calcRun()->request(), quint64(1));  // one run for the three
    // The result field shows the main method's digest, whichever method the verdict names.
    QCOMPARE(view.result, hexOf(QCryptographicHash::Sha512));
}

// Checksum files that give no value: nothing is compared, and the status says why.
void CheckFlowTest::listsThatGiveNoValue_data() {
    QTest::addColumn<QStringList>("lists");  // "NAME=CONTENT" beside image.iso
    QTest::addColumn<QString>("status");
    QTest::addColumn<CheckView::Tone>("tone");

    const QString sha256 = hexOf(QCryptographicHash::Sha256);
    // A second well-formed SHA-256 value that differs from the file's, so that two entries for
    // image.iso contradict each other.
    const QString other = QString(64, QLatin1Char('a'));
    QTest::newRow("no list") << QStringList() << UiText::doneWithoutList()
                             << CheckView::Tone::Normal;
    // Both lines name image.iso with different values. One of them is right, yet neither may be
    // picked: the status names the list and the tone is a warning.
    QTest::newRow("two lines in one list")
        << QStringList{"SHA256SUMS=" + sha256 + "  image.iso\n" + other + "  image.iso\n"}
        << UiText::listsDisagree({QStringLiteral("SHA256SUMS")}) << CheckView::Tone::Warning;
    // The second file holds a bare digest with no file name and no newline; that it is for
    // image.iso follows from its own name. The two are expected in the status in this order.
    QTest::newRow("two lists") << QStringList{"SHA256SUMS=" + sha256 + "  image.iso\n",
                                              "image.iso.sha256=" + other}
                               << UiText::listsDisagree({QStringLiteral("SHA256SUMS"),
                                                         QStringLiteral("image.iso.sha256")})
                               << CheckView::Tone::Warning;
}

void CheckFlowTest::listsThatGiveNoValue() {
    QFETCH(QStringList, lists);
    QFETCH(QString, status);
    QFETCH(CheckView::Tone, tone);
    for (const QString& list : lists) {
        // Splits at the first equals sign. For "SHA256SUMS=..." that is index 10: the name is
        // left(10), the content starts at 11.
        const qsizetype equals = list.indexOf(QLatin1Char('='));
        QFile file(folder_.filePath(list.left(equals)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list.mid(equals + 1).toLatin1());
    }

    StandInView view;
    CheckFlow flow(view);
    flow.fileEdited(file_);
    pickMethod(view, flow, QStringLiteral("SHA-256"));
    flow.fileNamed(file_);
    flow.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(!flow.isRunning(), kPatienceMs);
    // The file is still hashed and its digest shown; only the comparison is left out.
    QVERIFY(!view.result.isEmpty());
    QVERIFY(!view.verdict);
    QCOMPARE(view.compare, QString());
    // Only the last status counts, as the flow may have reported others on the way.
    QCOMPARE(view.statuses.last(), status);
    QCOMPARE(view.tones.last(), tone);
    // init removes SHA256SUMS only. A leftover image.iso.sha256 would be a list beside the file in
    // the tests that follow, which use the same folder.
    for (const QString& list : lists) {
        QFile::remove(folder_.filePath(list.left(list.indexOf(QLatin1Char('=')))));
    }
}

// Naming a file and then pressing 実行 reads its checksum files once: a list put beside it in
// between is seen only once the file is named again.
void CheckFlowTest::answerIsKeptUntilTheFileIsNamedAgain() {
    StandInView view;
    CheckFlow flow(view);
    flow.fileEdited(file_);
    // MD5 differs from the SHA-256 that the list will bring, so the method alone shows later
    // whether the list was read.
    pickMethod(view, flow, QStringLiteral("MD5"));
    flow.fileNamed(file_);
    // Reading the checksum files goes on after fileNamed returns, and answer is null until it is
    // done. Without this wait the list written below could still be found by the first read.
    QTRY_VERIFY_WITH_TIMEOUT(flow.answer() != nullptr, kPatienceMs);
    QCOMPARE(flow.answer()->outcome, ListedValue::Outcome::NotFound);

    QFile list(folder_.filePath(QStringLiteral("SHA256SUMS")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write((hexOf(QCryptographicHash::Sha256) + QStringLiteral("  image.iso\n")).toLatin1());
    // Puts the line on disk before the run, so that only the kept answer can be why the list goes
    // unseen.
    list.close();
    flow.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(!flow.isRunning(), kPatienceMs);
    // Still MD5: startRun used the NotFound answer and did not look again.
    QCOMPARE(flow.hashTask().hashName, QStringLiteral("MD5"));
    // Also a condition for the wait further down: with no verdict so far, the one seen there must
    // come from the second run.
    QVERIFY(!view.verdict);

    // The path is the same as before. Naming it again is enough to drop the kept answer and read
    // the folder anew.
    flow.fileNamed(file_);
    // The selection turns to SHA-256 once the list is read, before any run. Waiting for that makes
    // sure the next startRun has the new answer.
    QTRY_COMPARE_WITH_TIMEOUT(view.method, QStringLiteral("SHA-256"), kPatienceMs);
    flow.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    QCOMPARE(view.verdict->first, UiText::verdictOn(UiText::match(), QStringLiteral("SHA256SUMS")));
}

// A value given before the file is named is compared with it, and a list beside the file is read
// and compared in the same run, with its own method at the same time when that is another: the
// verdict names both, and any mismatch is red.
void CheckFlowTest::userValueAndListInOneRun_data() {
    QTest::addColumn<QString>("list");    // SHA256SUMS
    QTest::addColumn<QString>("typed");   // in the comparison field before the file is named
    QTest::addColumn<QString>("method");  // of the run, and of the result shown
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<CheckView::Tone>("tone");

    using Tone = CheckView::Tone;
    const QString sha256 = hexOf(QCryptographicHash::Sha256);
    const QString md5 = hexOf(QCryptographicHash::Md5);
    // The rest of a list line after the digest; the rows put it behind a right or a wrong value.
    const QString line = QStringLiteral("  image.iso\n");
    const QString wrongSha256 = QString(64, u'0');
    const QString wrongMd5 = QString(32, u'0');
    const QString list = QStringLiteral("SHA256SUMS");
    const QString typed = UiText::comparedTyped();
    // For rows where the typed value and the list come out alike: one verdict names both, in place
    // of a pair.
    const QString both = UiText::sourcesBoth(typed, list);
    const auto on = [](const QString& verdict, const QString& what) {
        return UiText::verdictOn(verdict, what);
    };
    const QString match = UiText::match();
    const QString mismatch = UiText::mismatch();

    QTest::newRow("both match, one method")
        << sha256 + line << sha256.toUpper() << "SHA-256" << on(match, both) << Tone::Match;
    // A 32-digit MD5 value typed beside a SHA-256 list. The typed value's method is the main one,
    // and the list's method has to be computed in the same run.
    QTest::newRow("both match, two methods at once")
        << sha256 + line << md5 << "MD5" << on(match, both) << Tone::Match;
    // In a pair the mismatch comes first, whichever source it belongs to: here the typed value, in
    // the next row the list.
    QTest::newRow("the typed value does not match")
        << sha256 + line << wrongMd5 << "MD5"
        << UiText::verdictPair(on(mismatch, typed), on(match, list)) << Tone::Mismatch;
    QTest::newRow("the list says the file was altered")
        << wrongSha256 + line << md5 << "MD5"
        << UiText::verdictPair(on(mismatch, list), on(match, typed)) << Tone::Mismatch;
    QTest::newRow("neither matches")
        << wrongSha256 + line << wrongMd5 << "MD5" << on(mismatch, both) << Tone::Mismatch;
    // Two lines for image.iso with different values, so the list gives none. The typed value does
    // match, but the contradiction holds the tone at a warning.
    QTest::newRow("lists that disagree give no green")
        << sha256 + line + wrongSha256 + line << md5 << "MD5"
        << UiText::verdictWith(on(match, typed), UiText::listsDisagree({list})) << Tone::Warning;
    // The digest is taken out of the pasted line and matches, but the line names other.iso and not
    // image.iso. Even with a matching list, the wrong name turns the tone to a warning.
    QTest::newRow("a pasted line of another file")
        << sha256 + line << md5 + QStringLiteral("  other.iso") << "MD5"
        << UiText::verdictPair(
               UiText::verdictWith(on(match, typed), UiText::otherLineName("other.iso")),
               on(match, list))
        << Tone::Warning;
    // The text holds no digest, so the list alone gives the verdict and the method. The tone is
    // still a warning, because what the user entered was not compared.
    QTest::newRow("text that is no value beside a list that matches")
        << sha256 + line << QStringLiteral("hello world") << "SHA-256"
        << UiText::verdictWith(on(match, list), UiText::notAHashValue()) << Tone::Warning;
}

void CheckFlowTest::userValueAndListInOneRun() {
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, method);
    QFETCH(QString, verdict);
    QFETCH(CheckView::Tone, tone);
    QFile file(folder_.filePath(QStringLiteral("SHA256SUMS")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(list.toLatin1());
    file.close();

    StandInView view;
    CheckFlow flow(view);
    // Typed while no file is set, so the value belongs to no earlier file and has to be kept for
    // the one named next.
    typeValue(view, flow, typed);
    pickMethod(view, flow, QStringLiteral("SHA-256"));
    flow.fileEdited(file_);
    // This one call names the file, runs and compares: neither startRun nor compare follows, and
    // the verdict must come all the same.
    flow.checkNamedFile();
    QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    QCOMPARE(view.verdict->first, verdict);
    QCOMPARE(view.verdictTone, tone);
    // The user's text stays in the field as typed; the list's value must not replace it, even
    // where it gives the verdict.
    QCOMPARE(view.compare, typed);
    QCOMPARE(flow.hashTask().hashName, method);
    QVERIFY(!flow.isRunning());
    QVERIFY(!view.running);
}

// A value pasted for one file and compared is not compared with the next file named: that
// file's list gives the verdict, and a list that says the file was altered is red.
void CheckFlowTest::valueOfAnotherFileGivesWayToTheList() {
    // A folder of its own lets the second file have the same name, image.iso, and a list of its
    // own.
    QTemporaryDir other;
    const QString altered = other.filePath(QStringLiteral("image.iso"));
    QFile file(altered);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("altered download\n");
    file.close();
    QFile list(other.filePath(QStringLiteral("SHA256SUMS")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // The list has the digest of the published content while the file beside it holds other bytes,
    // so comparing with it must give a mismatch.
    list.write((hexOf(QCryptographicHash::Sha256) + QStringLiteral("  image.iso\n")).toLatin1());
    list.close();

    StandInView view;
    CheckFlow flow(view);
    pickMethod(view, flow, QStringLiteral("MD5"));
    flow.fileEdited(file_);
    // Typed after fileEdited, so the value belongs to the first file. Its 64 digits also take the
    // run away from the chosen MD5.
    typeValue(view, flow, hexOf(QCryptographicHash::Sha256));
    flow.checkNamedFile();
    QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    // No list lies beside the first file, as init removed it, so the verdict names the method and
    // not a source.
    QCOMPARE(view.verdict->first, UiText::verdictOn(UiText::match(), QStringLiteral("SHA-256")));

    // Without this the next wait would pass at once on the verdict of the first file.
    view.verdict.reset();
    flow.fileEdited(altered);
    flow.checkNamedFile();
    QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    QCOMPARE(view.verdict->first,
             UiText::verdictOn(UiText::mismatch(), QStringLiteral("SHA256SUMS")));
    QCOMPARE(view.verdictTone, CheckView::Tone::Mismatch);
    QCOMPARE(view.compare, hexOf(QCryptographicHash::Sha256));  // the list's value now
    // The digits in the field cannot tell the list's value from the pasted one, as both are
    // kContent's SHA-256. A listed value in the flow can.
    QVERIFY(flow.listedValue() != nullptr);
}

#ifdef SUMWISE_SIGNATURE_TESTS

namespace {

using testmaterial::Material;

// The material's data and signatures under the names a download folder has them, with the key
// sources the checks are told to use.
struct SignedFolder : testmaterial::ScratchTree {
    // Puts the test keyring inside the tree and points the settings there. The GnuPG home is in
    // the tree too, so the keys of whoever runs the test do not affect the verdicts.
    SignedFolder() : ScratchTree({"keyrings", "dpkg", "gnupg", "download", "tmp"}) {
        testmaterial::WriteFile(Path("keyrings/sumwise-test.gpg"),
                                Material::Get().Bytes("package.gpg"));
        settings.keyringFolder = Path("keyrings");
        settings.userGnupgHome = Path("gnupg");
        settings.packageQueryProgram.clear();  // no keyring package is named
    }
    // Only builds the path in the download folder; the caller writes the file.
    QString file(const std::string& name) const {
        return QString::fromStdString(Path("download/" + name));
    }
    signatures::Settings settings;
};

// The OpenPGP key ID is the last 16 hex digits of the fingerprint: of 40 digits the first 24 are
// dropped. A fingerprint shorter than 16 digits would make substr throw.
QString keyIdOf(const char* signer) {
    const std::string fingerprint = Material::Get().Fingerprint(signer);
    return QString::fromStdString(fingerprint.substr(fingerprint.size() - 16));
}

}  // namespace

// Each row: files in the download folder ("NAME=MATERIAL", "NAME=+MATERIAL" for the material
// with one byte of its second line changed, "NAME=:TEXT" for the text itself), whether
// signatures are checked, and the verdict.
void CheckFlowTest::signaturesQualifyTheVerdict_data() {
    // An empty tip leaves the tip unchecked, since every string contains the empty one. An empty
    // verdict stands for a text that is compared by its beginning only.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("gpg");  // the gpg program; empty for GPGME's
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<CheckView::Tone>("tone");
    QTest::addColumn<QString>("tip");  // a part of the verdict's tip

    const QString list = QStringLiteral("SHA256SUMS");
    const QString uid = QStringLiteral("Sumwise Test Signer");  // kTrustedUid without the mail
    const QString fingerprint = QString::fromStdString(Material::Get().Fingerprint("trusted"));
    const QString match = UiText::match();
    const QString onList = UiText::verdictOn(match, list);
    using Tone = CheckView::Tone;

    // A good signature adds the signer's name to the verdict, and the tip must show the full
    // fingerprint.
    QTest::newRow("good detached signature of the list")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.gpg=trusted-list.bin"} << true
        << QString() << UiText::verdictSigned(match, list, uid) << Tone::Match << fingerprint;
    QTest::newRow("good clear-signed list")
        << QStringList{"SHA256SUMS=trusted-list.clear"} << true << QString()
        << UiText::verdictSigned(match, list, uid) << Tone::Match << fingerprint;
    // There is no plain SHA256SUMS here, so the clear-signed file is itself the list and the
    // verdict names it with its suffix.
    QTest::newRow("good clear-signed SHA256SUMS.asc")
        << QStringList{"SHA256SUMS.asc=trusted-list.clear"} << true << QString()
        << UiText::verdictSigned(match, QStringLiteral("SHA256SUMS.asc"), uid) << Tone::Match
        << fingerprint;
    // The changed byte is in another file's line, so disk.iso still matches its value. The bad
    // signature takes the place of that verdict, and the matching verdict is left to the tip.
    QTest::newRow("list changed after signing")
        << QStringList{"SHA256SUMS=+list.txt", "SHA256SUMS.sig=trusted-list.bin"} << true
        << QString() << UiText::badSignature(QStringLiteral("SHA256SUMS.sig")) << Tone::Mismatch
        << onList;
    QTest::newRow("signature over other data")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.sig=trusted-other.bin"} << true
        << QString() << UiText::badSignature(QStringLiteral("SHA256SUMS.sig")) << Tone::Mismatch
        << onList;
    // A key that is not known says nothing against the list: the hash verdict stays, qualified,
    // with a warning and not a mismatch. The tip tells how to import the key.
    QTest::newRow("unknown key") << QStringList{"SHA256SUMS=list.txt",
                                                "SHA256SUMS.gpg=stranger-list.bin"}
                                 << true << QString()
                                 << UiText::verdictUnconfirmed(
                                        onList, UiText::unknownKey(keyIdOf("stranger")))
                                 << Tone::Warning << QStringLiteral("gpg --import");
    QTest::newRow("expired key")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.gpg=expired-list.bin"} << true
        << QString() << UiText::verdictUnconfirmed(onList, UiText::expiredKey(keyIdOf("expired")))
        << Tone::Warning << QString::fromStdString(Material::Get().Fingerprint("expired"));
    QTest::newRow("revoked key") << QStringList{"SHA256SUMS=list.txt",
                                                "SHA256SUMS.gpg=revoked-list.bin"}
                                 << true << QString()
                                 << UiText::verdictUnconfirmed(
                                        onList, UiText::revokedKey(keyIdOf("revoked")))
                                 << Tone::Warning << QString();
    // A good signature over the download itself vouches for it just as well, though the list
    // carries no signature.
    QTest::newRow("signature over the file itself")
        << QStringList{"SHA256SUMS=list.txt", "disk.iso.sig=trusted-disk.bin"} << true << QString()
        << UiText::verdictSigned(match, list, uid) << Tone::Match << fingerprint;
    // The signature is the trusted key's, but made over the list, so it does not fit the bytes of
    // disk.iso.
    QTest::newRow("the file's own signature over other data")
        << QStringList{"SHA256SUMS=list.txt", "disk.iso.asc=trusted-list.asc"} << true << QString()
        << UiText::badDownloadSignature(QStringLiteral("disk.iso.asc")) << Tone::Mismatch << onList;
    // A clear-signed list shows that it is signed just by being read, so with the setting off the
    // verdict has to say that the signature went unchecked.
    QTest::newRow("setting off, clear-signed list")
        << QStringList{"SHA256SUMS=trusted-list.clear"} << false << QString()
        << UiText::verdictSignatureUnchecked(match, list) << Tone::Warning << QString();
    // The .sig file would fail the check, but with the setting off it is not consulted and the
    // match stands unqualified.
    QTest::newRow("setting off, bad signature not read")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.sig=trusted-other.bin"} << false
        << QString() << onList << Tone::Match << QString();
    // Anyone who can put a file beside the download can add an unsigned list of a stronger
    // method: the signed list is the one that counts.
    QTest::newRow("a stronger unsigned list beside a signed one")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.gpg=trusted-list.bin",
                       "SHA512SUMS=:" + QString(128, u'0') + "  disk.iso\n"}
        << true << QString() << UiText::verdictSigned(match, list, uid) << Tone::Match
        << fingerprint;
    // Only a signature checked good gives a list weight: 64 bytes of junk beside an attacker's
    // stronger list must not outweigh the signed list that says the download was altered.
    const QByteArray forged = "forged download\n";
    const QString forgedSha512 =
        QString::fromLatin1(QCryptographicHash::hash(forged, QCryptographicHash::Sha512).toHex());
    QString junk;
    // A fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 generator(64);
    while (junk.size() < 64) {
        // Gives 1 to 255: a remainder of 0 becomes 1 and one of 254 becomes 255, so no zero
        // character occurs.
        const char16_t byte = static_cast<char16_t>(1 + generator() % 255);
        // The equals sign is left out because the test splits each entry at it, which would cut
        // the junk short.
        if (byte != u'=') {
            junk += QChar(byte);
        }
    }
    // The disk.iso entry replaces the genuine download. The unsigned SHA-512 list fits the forged
    // bytes, the signed SHA-256 list does not, and the signed one has to decide: a mismatch, with
    // its signer named.
    QTest::newRow("junk signature on a stronger list beside a good signed one")
        << QStringList{"disk.iso=:" + QString::fromLatin1(forged), "SHA256SUMS=list.txt",
                       "SHA256SUMS.gpg=trusted-list.bin",
                       "SHA512SUMS=:" + forgedSha512 + "  disk.iso\n", "SHA512SUMS.sig=:" + junk}
        << true << QString() << UiText::verdictSigned(UiText::mismatch(), list, uid)
        << Tone::Mismatch << fingerprint;
    // With no good signature, a bad one is never hidden behind an unsigned list.
    const QString diskSha512 = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(Material::Get().Bytes("disk.iso")),
                                 QCryptographicHash::Sha512)
            .toHex());
    // The SHA-512 list is right for the file, so taking it alone would give a plain match. The bad
    // signature on the other list has to show instead.
    QTest::newRow("a stronger unsigned list beside a bad signed one")
        << QStringList{"SHA256SUMS=+list.txt", "SHA256SUMS.sig=trusted-list.bin",
                       "SHA512SUMS=:" + diskSha512 + "  disk.iso\n"}
        << true << QString() << UiText::badSignature(QStringLiteral("SHA256SUMS.sig"))
        << Tone::Mismatch << onList;
    QTest::newRow("no signature") << QStringList{"SHA256SUMS=list.txt"} << true << QString()
                                  << onList << Tone::Match << QString();
    // The program path does not exist, so no check can be made. That qualifies the verdict with a
    // warning and must not read as a bad signature.
    QTest::newRow("gpg missing")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.gpg=trusted-list.bin"} << true
        << QStringLiteral("/nonexistent/gpg")
        << QString() /* starts with the qualified verdict */ << Tone::Warning << QString();
}

void CheckFlowTest::signaturesQualifyTheVerdict() {
    QFETCH(QStringList, files);
    QFETCH(bool, check);
    QFETCH(QString, gpg);
    QFETCH(QString, verdict);
    QFETCH(CheckView::Tone, tone);
    QFETCH(QString, tip);

    SignedFolder folder;
    // Sends temporary files to a folder in the tree, where the last check can see whether any were
    // left.
    const testmaterial::ScopedVariable tmpdir("TMPDIR", folder.Path("tmp"));
    // Written before the row's files, so that a row can put its own disk.iso in its place.
    testmaterial::WriteFile(folder.Path("download/disk.iso"), Material::Get().Bytes("disk.iso"));
    for (const QString& file : files) {
        // Splits at every equals sign and uses the first two parts only, so neither a name nor a
        // content may contain one.
        const QStringList parts = file.split(QLatin1Char('='));
        const bool changed = parts[1].startsWith(QLatin1Char('+'));
        const bool literal = parts[1].startsWith(QLatin1Char(':'));
        std::string bytes =
            literal ? parts[1].mid(1).toStdString()
                    : Material::Get().Bytes(parts[1].mid(changed ? 1 : 0).toStdString());
        if (changed) {
            // A digit of the second line, which lists another file: the named file's line still
            // matches, only the signature can tell.
            const std::size_t at = bytes.find('\n') + 1;
            // A 0 becomes 1 and anything else becomes 0, so the byte always changes and the line
            // still holds a valid digit.
            bytes[at] = bytes[at] == '0' ? '1' : '0';
        }
        testmaterial::WriteFile(folder.Path("download/" + parts[0].toStdString()), bytes);
    }
    folder.settings.gpgProgram = gpg.toStdString();

    {
        // The block ends the flow before the checks below, which look for processes and files that
        // outlived it.
        StandInView view;
        CheckFlow flow(view);
        pickMethod(view, flow, QStringLiteral("MD5"));
        // Settings come before the file is named, as naming it already starts the reading of the
        // files beside it.
        flow.setSignatureSettings(folder.settings);
        flow.setCheckSignatures(check);
        flow.fileNamed(folder.file("disk.iso"));
        flow.startRun();
        QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
        // MD5 was chosen, so SHA-256 here shows that the signed list's method was taken; where a
        // SHA-512 list lies beside it, also that the stronger method did not win.
        QCOMPARE(flow.hashTask().hashName, QStringLiteral("SHA-256"));
        if (verdict.isEmpty()) {
            // Built with an empty reason, so only the beginning is compared; what follows is the
            // reason gpg could not be used, whose wording is not fixed here.
            QVERIFY2(
                view.verdict->first.startsWith(UiText::verdictUnconfirmed(
                    UiText::verdictOn(UiText::match(), QStringLiteral("SHA256SUMS")), QString())),
                qPrintable(view.verdict->first));
        } else {
            QCOMPARE(view.verdict->first, verdict);
        }
        QCOMPARE(view.verdictTone, tone);
        QVERIFY2(view.verdictTip.contains(tip), qPrintable(view.verdictTip));
    }
    // Every check stopped what it started and removed its GnuPG home.
    QVERIFY(testmaterial::ProcessesLeftUnder(folder.root()).empty());
    QVERIFY(QDir(QString::fromStdString(folder.Path("tmp"))).isEmpty());
}

// A list that reads differently the second time (a network mount, a rename between two reads):
// the forged list gives the value and the genuine one would pass the signature check. The list's
// signature must be checked over the very bytes its value came from.
void CheckFlowTest::aListThatChangesBetweenReadsIsNotTrusted() {
    SignedFolder folder;
    const testmaterial::ScopedVariable tmpdir("TMPDIR", folder.Path("tmp"));
    const QByteArray forged = "forged download\n";
    // The digest of the forged download, so the hash comparison will match and only the signature
    // can expose the list.
    const std::string forgedLine =
        QCryptographicHash::hash(forged, QCryptographicHash::Sha256).toHex().toStdString() +
        "  disk.iso\n";
    testmaterial::WriteFile(folder.Path("download/disk.iso"), forged.toStdString());
    testmaterial::WriteFile(folder.Path("download/SHA256SUMS"), forgedLine);
    // A good signature, but over list.txt and not over the forged list now in place.
    testmaterial::WriteFile(folder.Path("download/SHA256SUMS.gpg"),
                            Material::Get().Bytes("trusted-list.bin"));
    testmaterial::WriteFile(folder.Path("download/.genuine"), Material::Get().Bytes("list.txt"));
    // Resolves symbolic links in the path. canonicalFilePath is empty for a file that does not
    // exist, so this has to come after SHA256SUMS is written.
    const std::string list = QFileInfo(folder.file("SHA256SUMS")).canonicalFilePath().toStdString();
    // Both variables are set before the flow exists, and so before the list is first read.
    const testmaterial::ScopedVariable swapFile("SUMWISE_SWAP_FILE", list);
    const testmaterial::ScopedVariable swapWith("SUMWISE_SWAP_WITH",
                                                folder.Path("download/.genuine"));

    StandInView view;
    CheckFlow flow(view);
    pickMethod(view, flow, QStringLiteral("SHA-256"));
    flow.setSignatureSettings(folder.settings);
    // setCheckSignatures is not called here, so the expected verdict also rests on signatures
    // being checked by default.
    flow.fileNamed(folder.file("disk.iso"));
    flow.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    // The fixture did its part: the genuine list took the forged one's place after the read.
    QVERIFY(!QFile::exists(QString::fromStdString(folder.Path("download/.genuine"))));
    // The signature was checked over the forged bytes and failed. Had the list been read again for
    // the check, the genuine one would have passed and the forged download would look signed.
    QCOMPARE(view.verdict->first, UiText::badSignature(QStringLiteral("SHA256SUMS.gpg")));
    QCOMPARE(view.verdictTone, CheckView::Tone::Mismatch);
}

// A value typed before the file is named, with a signed list beside it: the verdict names both,
// and the list's signature qualifies it as it does the list's verdict alone.
void CheckFlowTest::signaturesQualifyTheVerdictOnBoth_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<CheckView::Tone>("tone");

    const QString both = UiText::sourcesBoth(UiText::comparedTyped(), QStringLiteral("SHA256SUMS"));
    const QString uid = QStringLiteral("Sumwise Test Signer");
    using Tone = CheckView::Tone;
    QTest::newRow("good signature of the list")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.gpg=trusted-list.bin"}
        << UiText::verdictSigned(UiText::match(), both, uid) << Tone::Match;
    // The signature belongs to the download and not to the list, yet the signer is named for the
    // typed value and the list together.
    QTest::newRow("good signature of the file itself, checked after the run")
        << QStringList{"SHA256SUMS=list.txt", "disk.iso.sig=trusted-disk.bin"}
        << UiText::verdictSigned(UiText::match(), both, uid) << Tone::Match;
    // Both values match, but a bad signature takes the place of the whole verdict, the part on the
    // typed value included.
    QTest::newRow("bad signature of the list")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.sig=trusted-other.bin"}
        << UiText::badSignature(QStringLiteral("SHA256SUMS.sig")) << Tone::Mismatch;
    QTest::newRow("key in no keyring")
        << QStringList{"SHA256SUMS=list.txt", "SHA256SUMS.gpg=stranger-list.bin"}
        << UiText::verdictUnconfirmed(UiText::verdictOn(UiText::match(), both),
                                      UiText::unknownKey(keyIdOf("stranger")))
        << Tone::Warning;
}

void CheckFlowTest::signaturesQualifyTheVerdictOnBoth() {
    QFETCH(QStringList, files);
    QFETCH(QString, verdict);
    QFETCH(CheckView::Tone, tone);

    SignedFolder folder;
    const testmaterial::ScopedVariable tmpdir("TMPDIR", folder.Path("tmp"));
    const std::string disk = Material::Get().Bytes("disk.iso");
    testmaterial::WriteFile(folder.Path("download/disk.iso"), disk);
    for (const QString& file : files) {
        // Plain NAME=MATERIAL entries only; the plus and colon forms of
        // signaturesQualifyTheVerdict are not understood here.
        const QStringList parts = file.split(QLatin1Char('='));
        testmaterial::WriteFile(folder.Path("download/" + parts[0].toStdString()),
                                Material::Get().Bytes(parts[1].toStdString()));
    }
    {
        StandInView view;
        CheckFlow flow(view);
        flow.fileEdited(folder.file("disk.iso"));
        pickMethod(view, flow, QStringLiteral("SHA-256"));
        // The MD5 of the genuine download. It makes MD5 the main method, so the list's SHA-256 has
        // to be computed beside it.
        typeValue(view, flow,
                  QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(disk),
                                                               QCryptographicHash::Md5)
                                          .toHex()));
        flow.setSignatureSettings(folder.settings);
        flow.checkNamedFile();
        QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
        QCOMPARE(flow.hashTask().hashName, QStringLiteral("MD5"));
        QCOMPARE(view.verdict->first, verdict);
        QCOMPARE(view.verdictTone, tone);
    }
    // Checked after the block above has ended the flow, so a process found now would be one left
    // behind.
    QVERIFY(testmaterial::ProcessesLeftUnder(folder.root()).empty());
}

#endif

#ifdef SUMWISE_ED25519_TESTS

namespace {

using edmaterial::Ed25519Material;

// The download of the key-file rows; genuineList takes its digest from here, so the two always
// agree.
const QByteArray kDisk = "the disk image\n";

std::string sha256Line(const QByteArray& data, const char* name) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString() + "  " +
           name + "\n";
}

// The signed list: disk.iso's line and another file's.
std::string genuineList() {
    return sha256Line(kDisk, "disk.iso") + sha256Line("readme\n", "readme.txt");
}

QString minisignSigner() {
    // The first line has to start with "untrusted comment: ", which is 19 characters. With X after
    // it the signer reads "mini.pub（X）".
    const std::string text = Ed25519Material::Get().PublicKey("mini");
    const std::string comment =
        text.substr(19, text.find('\n') - 19);  // after "untrusted comment: "
    return QStringLiteral("mini.pub（%1）").arg(QString::fromStdString(comment));
}

}  // namespace

// Each row: the files beside disk.iso (name, content), and the verdict on its SHA-256 with the
// keys of the material's trusted folder; an empty verdict is one the signature leaves
// unconfirmed, for a reason the tip need not name.
void CheckFlowTest::keyFileSignaturesQualifyTheVerdict_data() {
    QTest::addColumn<QList<std::pair<QString, std::string>>>("files");
    QTest::addColumn<bool>("swap");  // SHA256SUMS becomes the genuine list once it was read
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<CheckView::Tone>("tone");
    QTest::addColumn<QString>("tip");  // a part of the verdict's tip

    using Files = QList<std::pair<QString, std::string>>;
    using Tone = CheckView::Tone;
    const Ed25519Material& material = Ed25519Material::Get();
    const QString list = QStringLiteral("SHA256SUMS");
    const QString match = UiText::match();
    const QString onList = UiText::verdictOn(match, list);
    const std::string genuine = genuineList();
    // Names disk.iso with the digest of other bytes, so taking the value from this list gives a
    // mismatch.
    const std::string forged = sha256Line("forged\n", "disk.iso");
    std::string changed = genuine;
    // Flips the lowest bit of the second line's first character, as from 4 to 5. The line for
    // disk.iso is untouched, so the hash still matches and only the signature fails.
    changed[changed.find('\n') + 1] ^= 1;  // the other file's line
    const QString releaseKey = QString::fromStdString(material.PublicKeyPath("release"));
    const QString keyFolder = QString::fromStdString(material.trustedFolder());

    QTest::newRow("signify over the list")
        << Files{{list, genuine}, {"SHA256SUMS.sig", material.Signify("release", genuine, false)}}
        << false << UiText::verdictSigned(match, list, QStringLiteral("release.pub")) << Tone::Match
        << releaseKey;
    // The signature file carries the signed list inside it. The value must come from that copy:
    // the forged SHA256SUMS beside it would give a mismatch, and the expected verdict is a signed
    // match.
    QTest::newRow("signify holding the list, beside a forged one")
        << Files{{list, forged}, {"SHA256SUMS.sig", material.Signify("release", genuine, true)}}
        << false << UiText::verdictSigned(match, list, QStringLiteral("release.pub")) << Tone::Match
        << releaseKey;
    // The form the BSDs publish: a bare "SHA256", its signature in "SHA256.sig" holding the list.
    QTest::newRow("bare SHA256 beside the signature that holds it")
        << Files{{"SHA256", genuine}, {"SHA256.sig", material.Signify("release", genuine, true)}}
        << false
        << UiText::verdictSigned(match, QStringLiteral("SHA256"), QStringLiteral("release.pub"))
        << Tone::Match << releaseKey;
    QTest::newRow("bare SHA256 forged beside the signature that holds the genuine list")
        << Files{{"SHA256", forged}, {"SHA256.sig", material.Signify("release", genuine, true)}}
        << false
        << UiText::verdictSigned(match, QStringLiteral("SHA256"), QStringLiteral("release.pub"))
        << Tone::Match << releaseKey;
    // The tip must show the trusted comment, which minisign covers with a signature of its own.
    QTest::newRow("minisign over the list")
        << Files{{list, genuine},
                 {"SHA256SUMS.minisig", material.Minisign("mini", genuine, false, "release 7.6")}}
        << false << UiText::verdictSigned(match, list, minisignSigner()) << Tone::Match
        << QStringLiteral("release 7.6");
    // Signs disk.iso in the older form of the format, with the list itself unsigned. As with gpg,
    // a good signature over the download is enough for the signed verdict.
    QTest::newRow("minisign legacy over the download")
        << Files{{list, genuine},
                 {"disk.iso.minisig",
                  material.Minisign("mini", kDisk.toStdString(), true, "the image")}}
        << false << UiText::verdictSigned(match, list, minisignSigner()) << Tone::Match
        << QStringLiteral("the image");
    QTest::newRow("list changed after signing")
        << Files{{list, changed}, {"SHA256SUMS.sig", material.Signify("release", genuine, false)}}
        << false << UiText::badSignature(QStringLiteral("SHA256SUMS.sig")) << Tone::Mismatch
        << onList;
    QTest::newRow("the download's signature over other data")
        << Files{{list, genuine},
                 {"disk.iso.minisig", material.Minisign("mini", "other\n", false, "x")}}
        << false << UiText::badDownloadSignature(QStringLiteral("disk.iso.minisig"))
        << Tone::Mismatch << onList;
    std::string commentChanged = material.Minisign("mini", genuine, false, "release 7.5");
    // Index 0 is the newline, "trusted comment: " takes 1 to 17 and "release " 18 to 25, so 26 is
    // the 7: the comment becomes "release 6.5". Searching with the newline skips the "untrusted
    // comment" line.
    commentChanged[commentChanged.find("\ntrusted comment: release 7.5") + 26] = '6';
    QTest::newRow("trusted comment changed")
        << Files{{list, genuine}, {"SHA256SUMS.minisig", commentChanged}} << false
        << UiText::badSignature(QStringLiteral("SHA256SUMS.minisig")) << Tone::Mismatch << onList;
    const std::string stranger = material.PublicKey("ministranger");
    // Skips "untrusted comment: " (19 characters) and "minisign public key " (20), which leaves
    // the key number at the end of the first line.
    const QString strangerNumber = QString::fromStdString(
        stranger.substr(39, stranger.find('\n') - 39));  // after "...minisign public key "
    // The key is unknown, so the hash verdict stays with a warning, and the tip must name the
    // folder where keys are looked for.
    QTest::newRow("key in no key folder")
        << Files{{list, genuine},
                 {"SHA256SUMS.minisig", material.Minisign("ministranger", genuine, false, "x")}}
        << false << UiText::verdictUnconfirmed(onList, UiText::unknownKeyNumber(strangerNumber))
        << Tone::Warning << keyFolder;
    std::string truncated = material.Signify("release", genuine, false);
    // Cuts ten characters off the end; a newline is put back below. A signature that cannot be
    // read is neither good nor bad, so the verdict is left unconfirmed and not turned into a
    // mismatch.
    truncated.resize(truncated.size() - 10);
    QTest::newRow("truncated signature")
        << Files{{list, genuine}, {"SHA256SUMS.sig", truncated + "\n"}} << false << QString()
        << Tone::Warning << QString();
    // The SHA-512 value is all zeros and would give a mismatch, so a signed match shows that the
    // unsigned list was passed over.
    QTest::newRow("a stronger unsigned list beside a signed one")
        << Files{{list, genuine},
                 {"SHA256SUMS.sig", material.Signify("release", genuine, false)},
                 {"SHA512SUMS", std::string(128, '0') + "  disk.iso\n"}}
        << false << UiText::verdictSigned(match, list, QStringLiteral("release.pub")) << Tone::Match
        << releaseKey;
    // The forged list is read and gives the value; the genuine one, which the signature fits,
    // takes its place before any second read.
    QTest::newRow("a list that changes between reads")
        << Files{{list, forged},
                 {".genuine", genuine},
                 {"SHA256SUMS.sig", material.Signify("release", genuine, false)}}
        << true << UiText::badSignature(QStringLiteral("SHA256SUMS.sig")) << Tone::Mismatch
        << QString();
}

void CheckFlowTest::keyFileSignaturesQualifyTheVerdict() {
    using Files = QList<std::pair<QString, std::string>>;
    // The alias is needed because QFETCH is a macro: the comma inside the pair type would split
    // its arguments.
    QFETCH(Files, files);
    QFETCH(bool, swap);
    QFETCH(QString, verdict);
    QFETCH(CheckView::Tone, tone);
    QFETCH(QString, tip);

    const QTemporaryDir download;
    QVERIFY(download.isValid());
    const auto path = [&](const QString& name) { return download.filePath(name); };
    edmaterial::WriteAll(path(QStringLiteral("disk.iso")).toStdString(), kDisk.toStdString());
    for (const auto& [name, bytes] : files) {
        edmaterial::WriteAll(path(name).toStdString(), bytes);
    }
    // The swap shim acts on the file these name, for this row only.
    struct SwapVariables {
        // A failed check returns from the test function early, and a destructor still runs then,
        // so the variables cannot reach the next row. The flow is declared later and is gone by
        // that time.
        ~SwapVariables() {
            qunsetenv("SUMWISE_SWAP_FILE");
            qunsetenv("SUMWISE_SWAP_WITH");
        }
    } swapVariables;
    if (swap) {
        // Taken after the files are written, since the canonical path of a file that does not
        // exist is empty.
        qputenv("SUMWISE_SWAP_FILE",
                QFileInfo(path(QStringLiteral("SHA256SUMS"))).canonicalFilePath().toLocal8Bit());
        qputenv("SUMWISE_SWAP_WITH", path(QStringLiteral(".genuine")).toLocal8Bit());
    }
    signatures::Settings settings;
    // The release and mini keys are found here; ministranger's is not, which its row relies on.
    settings.keyFolders = {Ed25519Material::Get().trustedFolder()};
    settings.gpgProgram = "/nonexistent/gpg";  // nothing here may need gpg

    StandInView view;
    CheckFlow flow(view);
    pickMethod(view, flow, QStringLiteral("MD5"));
    flow.setSignatureSettings(settings);
    flow.fileNamed(path(QStringLiteral("disk.iso")));
    flow.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    // MD5 was chosen above, so this shows that the list's method was used, also where the list
    // came out of the signature file.
    QCOMPARE(flow.hashTask().hashName, QStringLiteral("SHA-256"));
    if (swap) {
        // The fixture did its part: the genuine list took the forged one's place after the read.
        QVERIFY(!QFile::exists(path(QStringLiteral(".genuine"))));
    }
    if (verdict.isEmpty()) {
        // The reason is left empty, so the hash verdict must come first in the text and whatever
        // reason follows is accepted.
        QVERIFY2(view.verdict->first.startsWith(UiText::verdictUnconfirmed(
                     UiText::verdictOn(UiText::match(), QStringLiteral("SHA256SUMS")), QString())),
                 qPrintable(view.verdict->first));
    } else {
        QCOMPARE(view.verdict->first, verdict);
    }
    QCOMPARE(view.verdictTone, tone);
    QVERIFY2(view.verdictTip.contains(tip), qPrintable(view.verdictTip));
}

#endif

// Runs without a display, but with an application object, whose events the waits above process.
// The class is defined in a source file, so the moc output has to be included below it.
QTEST_GUILESS_MAIN(CheckFlowTest)
#include "checkflow_test.moc"
