// The table of list entry states: where each state counts in a list's summary, its weight among
// the problems, the colour and text of its result, and the verdict a report gives it.
#include <QtTest>

#include "entrystate.h"
#include "verifytext.h"

// Checks the table behind EntryStates::of() and the text from VerifyText::state() against one row
// per state. eachState() adds one entry to an empty ListSummary through the state's own counter,
// then compares the counters and the remaining properties with the row. The rows are written by
// hand and do not walk the enum, so a new state is tested only once it has a row.
Q_DECLARE_METATYPE(std::optional<checksums::CheckVerdict>)
Q_DECLARE_METATYPE(EntryTone)

class EntryStateTest : public QObject {
    Q_OBJECT
private slots:
    void eachState_data();
    void eachState();
};

void EntryStateTest::eachState_data() {
    using checksums::CheckVerdict;
    using Verdict = std::optional<CheckVerdict>;
    QTest::addColumn<EntryState>("state");
    // The summary after one entry in the state, as its counters read in order: ok, mismatch,
    // missing, unreadable, cancelled, hashed, skipped.
    QTest::addColumn<QList<int>>("counts");
    // Lower is graver: mismatch is 0, missing 1 and unreadable 2, and these three are the
    // problems. Ok and hashed share the last place, 7.
    QTest::addColumn<int>("severity");
    QTest::addColumn<EntryTone>("tone");
    QTest::addColumn<bool>("problem");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Verdict>("verdict");

    // Waiting and running count nowhere, so all seven counters stay 0.
    QTest::newRow("waiting") << EntryState::Waiting << QList<int>{0, 0, 0, 0, 0, 0, 0} << 6
                             << EntryTone::Quiet << false << QString() << Verdict();
    QTest::newRow("running") << EntryState::Running << QList<int>{0, 0, 0, 0, 0, 0, 0} << 5
                             << EntryTone::Normal << false << u"計算中"_qs << Verdict();
    QTest::newRow("ok") << EntryState::Ok << QList<int>{1, 0, 0, 0, 0, 0, 0} << 7
                        << EntryTone::Match << false << u"OK"_qs << Verdict(CheckVerdict::Ok);
    QTest::newRow("mismatch") << EntryState::Mismatch << QList<int>{0, 1, 0, 0, 0, 0, 0} << 0
                              << EntryTone::Mismatch << true << u"不一致"_qs
                              << Verdict(CheckVerdict::Failed);
    // Counted apart from unreadable, but a report gives both the same verdict.
    QTest::newRow("missing") << EntryState::Missing << QList<int>{0, 0, 1, 0, 0, 0, 0} << 1
                             << EntryTone::Warning << true << u"見つかりません"_qs
                             << Verdict(CheckVerdict::Unreadable);
    QTest::newRow("unreadable") << EntryState::Unreadable << QList<int>{0, 0, 0, 1, 0, 0, 0} << 2
                                << EntryTone::Warning << true << u"読めません"_qs
                                << Verdict(CheckVerdict::Unreadable);
    QTest::newRow("cancelled") << EntryState::Cancelled << QList<int>{0, 0, 0, 0, 1, 0, 0} << 4
                               << EntryTone::Quiet << false << u"中止"_qs << Verdict();
    // A hashed entry was compared with nothing, so it has no verdict.
    QTest::newRow("hashed") << EntryState::Hashed << QList<int>{0, 0, 0, 0, 0, 1, 0} << 7
                            << EntryTone::Normal << false << u"計算済み"_qs << Verdict();
    QTest::newRow("skipped") << EntryState::Skipped << QList<int>{0, 0, 0, 0, 0, 0, 1} << 3
                             << EntryTone::Quiet << false << u"対象外"_qs << Verdict();
}

void EntryStateTest::eachState() {
    QFETCH(EntryState, state);
    QFETCH(QList<int>, counts);
    QFETCH(int, severity);
    QFETCH(EntryTone, tone);
    QFETCH(bool, problem);
    QFETCH(QString, text);
    QFETCH(std::optional<checksums::CheckVerdict>, verdict);
    const EntryStateInfo& info = EntryStates::of(state);
    // Catches a lookup that returns another state's entry.
    QCOMPARE(info.state, state);
    ListSummary summary;
    // The counter is a pointer to a ListSummary member, null for states that count nowhere, and
    // must not be applied then.
    if (info.counter != nullptr) {
        ++(summary.*info.counter);
    }
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE((QList<int>{summary.ok, summary.mismatch, summary.missing, summary.unreadable,
                         summary.cancelled, summary.hashed, summary.skipped}),
             counts);
    // The number of ones in the row is 1 for a counted state and 0 otherwise, so cancelled and
    // skipped entries are decided too, while waiting and running ones are not.
    QCOMPARE(summary.decided(), counts.count(1));
    QCOMPARE(info.severity, severity);
    QCOMPARE(info.tone, tone);
    QCOMPARE(info.problem, problem);
    QCOMPARE(VerifyText::state(state), text);
    QCOMPARE(info.verdict, verdict);
}

QTEST_MAIN(EntryStateTest)
#include "entrystate_test.moc"
