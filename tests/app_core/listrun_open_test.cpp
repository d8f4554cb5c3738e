// A ListRun whose list grows while it goes, as the hash list feeds it: entries without an
// expected value are hashed and their result kept, skipped entries are decided without a run,
// hashing begins with the first entries given, the list ends only once nothing more is to
// come, and a file changed or removed while it is read gives no value.
#include <unistd.h>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "listrun.h"
#include "patience.h"

using testsupport::kPatienceMs;

Q_DECLARE_METATYPE(ListRun::Entry)
Q_DECLARE_METATYPE(ReadFailure)

namespace {

constexpr int kSha256 = 5;

QByteArray Sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// An entry to hash, with the look its feed takes on a worker thread.
ListRun::Entry ToHash(const QString& path) {
    ListRun::Entry entry{QFile::encodeName(path), kSha256, {}};
    entry.look = ListRun::lookAt(entry.path);
    return entry;
}

ListRun::Entry Skipped(ListRun::Skip skip, ReadFailure failure = ReadFailure::ReadError) {
    ListRun::Entry entry{"/nowhere", kSha256, {}};
    entry.skip = skip;
    entry.failure = failure;
    return entry;
}

}  // namespace

class ListRunOpenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hashesAsEntriesCome();
    void decidesWithoutRun_data();
    void decidesWithoutRun();
    void cancelEndsTheList();
    void changedWhileRead_data();
    void changedWhileRead();
    void receiverChangesTheList_data();
    void receiverChangesTheList();

private:
    QString write(const QString& name, const QByteArray& data);
    QTemporaryDir folder_;
};

void ListRunOpenTest::initTestCase() {
    // No disk counts as rotating, whatever this machine's are: files are read side by side.
    qputenv("SUMWISE_TEST_SYSFS_ROOT", "/nonexistent/sysfs");
    QVERIFY(folder_.isValid());
}

QString ListRunOpenTest::write(const QString& name, const QByteArray& data) {
    QFile file(folder_.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        qWarning("cannot write %s", qPrintable(name));
    }
    return file.fileName();
}

void ListRunOpenTest::hashesAsEntriesCome() {
    ListRun run;
    QSignalSpy started(&run, &ListRun::entryStarted);
    QSignalSpy done(&run, &ListRun::entryDone);
    QSignalSpy allDone(&run, &ListRun::allDone);
    run.startOpen();
    QVERIFY(run.isRunning());
    QVERIFY(run.isAdding());

    // The first entry starts at once, before anything else is given.
    run.append({ToHash(write(QStringLiteral("one"), "one\n"))});
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kPatienceMs);
    QCOMPARE(run.state(0), ListRun::State::Hashed);
    QCOMPARE(run.result(0), Sha256("one\n"));
    // Every entry given is done, but more may come: the list goes on.
    QVERIFY(run.isRunning());
    QCOMPARE(allDone.count(), 0);

    run.append({ToHash(write(QStringLiteral("two"), "second\n")),
                ToHash(folder_.filePath(QStringLiteral("gone")))});
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 3, kPatienceMs);
    run.finishAdding();
    QCOMPARE(allDone.count(), 1);
    QVERIFY(!run.isRunning());
    QCOMPARE(run.result(1), Sha256("second\n"));
    QCOMPARE(run.state(2), ListRun::State::Missing);
    QCOMPARE(run.result(2), QByteArray());
    const ListRun::Summary summary = run.summary();
    QCOMPARE(summary.total, 3);
    QCOMPARE(summary.hashed, 2);
    QCOMPARE(summary.missing, 1);
    QCOMPARE(summary.hashedBytes, qint64(4 + 7));
}

void ListRunOpenTest::decidesWithoutRun_data() {
    QTest::addColumn<ListRun::Entry>("entry");
    QTest::addColumn<ListRun::State>("state");
    QTest::addColumn<int>("failure");
    QTest::newRow("link") << Skipped(ListRun::Skip::Link) << ListRun::State::Skipped << -1;
    QTest::newRow("fifo") << Skipped(ListRun::Skip::Fifo) << ListRun::State::Skipped << -1;
    QTest::newRow("loop") << Skipped(ListRun::Skip::Loop) << ListRun::State::Skipped << -1;
    QTest::newRow("unreadable folder")
        << Skipped(ListRun::Skip::Unreadable, ReadFailure::NoPermission)
        << ListRun::State::Unreadable << static_cast<int>(ReadFailure::NoPermission);
    // What the walk gave as a file but its look finds otherwise never reaches the engine.
    QTest::newRow("device given") << ToHash(QStringLiteral("/dev/null"))
                                  << ListRun::State::Unreadable
                                  << static_cast<int>(ReadFailure::NotAFile);
    QTest::newRow("folder given") << ToHash(QStringLiteral("/")) << ListRun::State::Unreadable
                                  << static_cast<int>(ReadFailure::Folder);
    QTest::newRow("gone since the walk")
        << ToHash(QStringLiteral("/nowhere/at/all")) << ListRun::State::Missing
        << static_cast<int>(ReadFailure::NotFound);
}

void ListRunOpenTest::decidesWithoutRun() {
    QFETCH(ListRun::Entry, entry);
    QFETCH(ListRun::State, state);
    QFETCH(int, failure);
    ListRun run;
    QSignalSpy started(&run, &ListRun::entryStarted);
    QSignalSpy allDone(&run, &ListRun::allDone);
    run.startOpen();
    run.append({entry});
    run.finishAdding();
    // Decided on the spot: no run was asked for, and the list is over.
    QCOMPARE(started.count(), 0);
    QCOMPARE(allDone.count(), 1);
    QCOMPARE(run.state(0), state);
    QCOMPARE(run.size(0), ListRun::kNoSize);
    if (failure >= 0) {
        QCOMPARE(static_cast<int>(run.failure(0)), failure);
    }
}

void ListRunOpenTest::cancelEndsTheList() {
    ListRun run;
    QSignalSpy allDone(&run, &ListRun::allDone);
    run.startOpen();
    // One entry for each slot, and one that waits.
    const int count = run.slotCount() + 1;
    QList<ListRun::Entry> entries;
    for (int index = 0; index < count; ++index) {
        const QByteArray data = QByteArray::number(index) + '\n';
        entries << ToHash(write(QString::number(index), data));
    }
    run.append(entries);
    run.cancel();
    QVERIFY(!run.isAdding());
    // What comes after the cancel is not taken.
    run.append({ToHash(write(QStringLiteral("late"), "late\n"))});
    QCOMPARE(run.count(), count);
    QTRY_COMPARE_WITH_TIMEOUT(allDone.count(), 1, kPatienceMs);
    const ListRun::Summary summary = run.summary();
    QCOMPARE(summary.decided(), count);
    // The runs going keep their results when the engine had finished them first; the entry
    // that waited is cancelled.
    QCOMPARE(summary.hashed + summary.cancelled, count);
    QVERIFY(summary.cancelled >= 1);
    QCOMPARE(run.state(count - 1), ListRun::State::Cancelled);
}

void ListRunOpenTest::changedWhileRead_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<ReadFailure>("failure");
    QTest::newRow("truncated") << QStringLiteral("truncated") << ReadFailure::ChangedWhileRead;
    QTest::newRow("replaced by rename")
        << QStringLiteral("replaced") << ReadFailure::ChangedWhileRead;
    QTest::newRow("removed") << QStringLiteral("removed") << ReadFailure::RemovedWhileRead;
}

void ListRunOpenTest::changedWhileRead() {
    QFETCH(QString, change);
    QFETCH(ReadFailure, failure);
    // Too big for any run to end before the change: sparse, so it takes no disk space. The
    // file stays open here, so that the old version can be cut short once it is replaced or
    // removed, and the engine's read ends.
    const QString path = folder_.filePath(QStringLiteral("held-") + change);
    QFile held(path);
    QVERIFY(held.open(QIODevice::ReadWrite));
    QVERIFY(held.resize(64LL << 30));

    ListRun run;
    QSignalSpy progress(&run, &ListRun::entryProgress);
    QSignalSpy done(&run, &ListRun::entryDone);
    run.startOpen();
    run.append({ToHash(path)});
    run.finishAdding();
    // The first progress comes from the engine's start notice: it has opened the file.
    QVERIFY(progress.wait(kPatienceMs));
    QCOMPARE(done.count(), 0);

    const QByteArray native = QFile::encodeName(path);
    if (change == QLatin1String("replaced")) {
        const QString other = write(QStringLiteral("other-") + change, "new\n");
        QCOMPARE(::rename(QFile::encodeName(other).constData(), native.constData()), 0);
    } else if (change == QLatin1String("removed")) {
        QCOMPARE(::unlink(native.constData()), 0);
    }
    QVERIFY(held.resize(1024));

    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kPatienceMs);
    QCOMPARE(run.state(0), ListRun::State::Unreadable);
    QCOMPARE(run.failure(0), failure);
    QCOMPARE(run.result(0), QByteArray());
    QCOMPARE(run.summary().hashed, 0);
    QVERIFY(!run.isRunning());
}

// A receiver of the first entryDone starts another list or cancels this one: the run has taken
// in all it signals before it signals, so what it does next works from the list as left.
void ListRunOpenTest::receiverChangesTheList_data() {
    QTest::addColumn<QString>("change");  // "restart" or "cancel"
    QTest::addColumn<bool>("missing");    // the first list's files do not exist
    QTest::newRow("restarted at the first result") << QStringLiteral("restart") << false;
    QTest::newRow("restarted at the first missing file") << QStringLiteral("restart") << true;
    QTest::newRow("cancelled at the first result") << QStringLiteral("cancel") << false;
}

void ListRunOpenTest::receiverChangesTheList() {
    QFETCH(QString, change);
    QFETCH(bool, missing);
    ListRun run;
    // More entries than slots, so that some still wait at the first result.
    const int count = run.slotCount() + 2;
    QList<ListRun::Entry> first;
    for (int index = 0; index < count; ++index) {
        const QString name = QStringLiteral("first-") + QString::number(index);
        first << ListRun::Entry{
            QFile::encodeName(missing ? folder_.filePath(name) : write(name, "first\n")),
            kSha256,
            {}};
    }
    QList<ListRun::Entry> second;
    const QByteArray data = "second\n";
    for (int index = 0; index < 3; ++index) {
        second << ListRun::Entry{
            QFile::encodeName(write(QStringLiteral("second-") + QString::number(index), data)),
            kSha256, Sha256(data)};
    }
    bool changed = false;
    connect(&run, &ListRun::entryDone, &run, [&] {
        if (!changed) {
            changed = true;
            if (change == QLatin1String("restart")) {
                run.start(second);
            } else {
                run.cancel();
            }
        }
    });
    QSignalSpy allDone(&run, &ListRun::allDone);
    run.start(first);
    QTRY_COMPARE_WITH_TIMEOUT(allDone.count(), 1, kPatienceMs);
    QVERIFY(changed);
    QVERIFY(!run.isRunning());
    const ListRun::Summary summary = run.summary();
    QCOMPARE(summary.decided(), summary.total);
    QCOMPARE(summary.total, run.count());
    if (change == QLatin1String("restart")) {
        QCOMPARE(run.count(), 3);
        QCOMPARE(summary.ok, 3);
        for (int index = 0; index < run.count(); ++index) {
            const ListRun::Entry& entry = run.entry(index);
            QCOMPARE(entry.state, ListRun::State::Ok);
            QCOMPARE(entry.size, qint64(data.size()));
            QCOMPARE(entry.percent, qint8(100));
        }
        return;
    }
    QCOMPARE(run.count(), count);
    QVERIFY(summary.cancelled >= 2);
    QCOMPARE(summary.hashed + summary.cancelled, count);
    for (int index = 0; index < run.count(); ++index) {
        const ListRun::Entry& entry = run.entry(index);
        QCOMPARE(entry.result,
                 entry.state == ListRun::State::Hashed ? Sha256("first\n") : QByteArray());
    }
}

QTEST_MAIN(ListRunOpenTest)
#include "listrun_open_test.moc"
