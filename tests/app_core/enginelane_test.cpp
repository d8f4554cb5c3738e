// The engine lane's typed outcomes through the real engine: what a run that ends, one that
// never begins and one that is cancelled report, and that nothing of a request the slot has
// moved on from reaches the caller.
#include <sys/stat.h>
#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "enginekeys.h"
#include "enginelane.h"
#include "patience.h"

using testsupport::kPatienceMs;

namespace {

constexpr int kSha256 = 5;
// Far more than any run reads before the test stops it: sparse, so it takes no disk space.
constexpr qint64 kHeldSize = 64LL << 30;

// Every outcome the lane emits, in its order.
class Outcomes : public QObject {
public:
    explicit Outcomes(EngineLane& lane) {
        connect(&lane, &EngineLane::outcome, this,
                [this](int, const RunOutcome& told) { all_.append(told); });
    }
    const QList<RunOutcome>& all() const { return all_; }
    // Whether request `request` has had its closing outcome.
    bool closed(quint64 request) const {
        return std::any_of(all_.begin(), all_.end(), [request](const RunOutcome& told) {
            return told.request == request && told.isClosing();
        });
    }
    bool begun(quint64 request) const {
        return std::any_of(all_.begin(), all_.end(), [request](const RunOutcome& told) {
            return told.request == request && told.kind == RunOutcome::Begun;
        });
    }

private:
    QList<RunOutcome> all_;
};

}  // namespace

Q_DECLARE_METATYPE(RunOutcome::Kind)

class EngineLaneTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void closingOutcomes_data();
    void closingOutcomes();
    void staleOutcomesDropped_data();
    void staleOutcomesDropped();

private:
    QString held();
    QTemporaryDir folder_;
};

void EngineLaneTest::initTestCase() {
    QVERIFY(folder_.isValid());
    QCOMPARE(::mkfifo(QFile::encodeName(folder_.filePath(QStringLiteral("pipe"))), 0600), 0);
}

QString EngineLaneTest::held() {
    QFile file(folder_.filePath(QStringLiteral("held.bin")));
    if (!file.open(QIODevice::ReadWrite) || !file.resize(kHeldSize)) {
        qWarning("cannot make the held file");
    }
    return file.fileName();
}

void EngineLaneTest::closingOutcomes_data() {
    QTest::addColumn<QString>("name");  // in the test's folder; empty: the folder itself
    QTest::addColumn<RunOutcome::Kind>("kind");
    QTest::addColumn<ReadFailure>("failure");
    QTest::addColumn<bool>("began");
    QTest::newRow("done") << QStringLiteral("text") << RunOutcome::Done << ReadFailure::ReadError
                          << true;
    QTest::newRow("no such file") << QStringLiteral("missing") << RunOutcome::Failed
                                  << ReadFailure::NotFound << false;
    QTest::newRow("a folder") << QString() << RunOutcome::Failed << ReadFailure::Folder << false;
    QTest::newRow("a name too long")
        << QString(300, u'x') << RunOutcome::Failed << ReadFailure::NotFound << false;
    QTest::newRow("a file used as a folder")
        << QStringLiteral("text/disk.iso") << RunOutcome::Failed << ReadFailure::NotFound << false;
    // Opened without waiting for a writer; a pipe is not a file to check.
    QTest::newRow("a named pipe") << QStringLiteral("pipe") << RunOutcome::Failed
                                  << ReadFailure::NotAFile << false;
}

void EngineLaneTest::closingOutcomes() {
    QFETCH(QString, name);
    QFETCH(RunOutcome::Kind, kind);
    QFETCH(ReadFailure, failure);
    QFETCH(bool, began);
    const QByteArray text = "123456789";
    QFile file(folder_.filePath(QStringLiteral("text")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();

    EngineLane lane(EngineKeys::take(1));
    Outcomes outcomes(lane);
    const QString path = name.isEmpty() ? folder_.path() : folder_.filePath(name);
    lane.start(0, 7, QFile::encodeName(path), kSha256);
    QTRY_VERIFY_WITH_TIMEOUT(outcomes.closed(7), kPatienceMs);
    const RunOutcome last = outcomes.all().last();
    QCOMPARE(last.request, quint64(7));
    QCOMPARE(last.kind, kind);
    QCOMPARE(last.began, began);
    if (kind == RunOutcome::Done) {
        // Begun with the size, then only progress, then the value.
        QCOMPARE(outcomes.all().first().kind, RunOutcome::Begun);
        QCOMPARE(outcomes.all().first().bytes, qint64(text.size()));
        QCOMPARE(last.result.toLatin1(),
                 QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
    } else {
        QCOMPARE(outcomes.all().size(), 1);
        QCOMPARE(last.failure, failure);
    }
}

void EngineLaneTest::staleOutcomesDropped_data() {
    QTest::addColumn<QString>("move");
    QTest::newRow("started again") << QStringLiteral("start");
    QTest::newRow("abandoned, then started again") << QStringLiteral("abandon");
    QTest::newRow("cancelled: only its end") << QStringLiteral("cancel");
}

void EngineLaneTest::staleOutcomesDropped() {
    QFETCH(QString, move);
    EngineLane lane(EngineKeys::take(1));
    Outcomes outcomes(lane);
    const QByteArray first = QFile::encodeName(held());
    lane.start(0, 1, first, kSha256);
    // The first run has begun: it has outcomes to report until the engine stops it.
    QTRY_VERIFY_WITH_TIMEOUT(outcomes.begun(1), kPatienceMs);
    const qsizetype before = outcomes.all().size();
    if (move == QLatin1String("cancel")) {
        lane.cancel(0);
        QTRY_VERIFY_WITH_TIMEOUT(outcomes.closed(1), kPatienceMs);
        QCOMPARE(outcomes.all().size(), before + 1);
        QCOMPARE(outcomes.all().last().kind, RunOutcome::Cancelled);
        return;
    }
    if (move == QLatin1String("abandon")) {
        lane.abandon(0);
    }
    // The lane stops the first run before the second starts, so all the first reports has
    // come by the second's end.
    QFile small(folder_.filePath(QStringLiteral("small")));
    QVERIFY(small.open(QIODevice::WriteOnly) && small.write("small\n") == 6);
    small.close();
    lane.start(0, 2, QFile::encodeName(small.fileName()), kSha256);
    QTRY_VERIFY_WITH_TIMEOUT(outcomes.closed(2), kPatienceMs);
    const QList<RunOutcome> after = outcomes.all().mid(before);
    for (const RunOutcome& told : after) {
        QCOMPARE(told.request, quint64(2));
    }
    QCOMPARE(after.last().kind, RunOutcome::Done);
}

QTEST_MAIN(EngineLaneTest)
#include "enginelane_test.moc"
