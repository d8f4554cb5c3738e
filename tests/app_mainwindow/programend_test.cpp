// The program ends as soon as its last window closes, also in the middle of long runs: the
// real program, on an X display of its own, closed as a window manager closes windows.
//
// Before the program ended at once it took the windows down, and each engine lane waited for
// the engine's cancel of every run going, 250 ms each, one after the other: two runs kept the
// process at least 500 ms after the close. The bound below stays under that floor, so that a
// program that waits for the engine again fails, and is otherwise wide: ending takes a few
// milliseconds.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <vector>

#include "patience.h"
#include "x11_windows.h"

using testsupport::kPatienceMs;

namespace {

// Sparse: reading a terabyte of holes takes minutes, far beyond the patience of the wait for
// the program's end, so an end within it is an end that did not wait for the runs.
constexpr qint64 kSparseSize = 1LL << 40;
// What each reading thread has read before the close, so that both runs surely go.
constexpr qint64 kReadBeforeClose = 64LL << 20;

// How many threads of `pid` have each read at least `bytes`.
int ThreadsThatRead(qint64 pid, qint64 bytes) {
    int threads = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile io(tasks.filePath(task + QStringLiteral("/io")));
        if (!io.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:") && line.mid(6).trimmed().toLongLong() >= bytes) {
                ++threads;
            }
        }
    }
    return threads;
}

}  // namespace

class ProgramEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void endsWhenTheLastWindowCloses_data();
    void endsWhenTheLastWindowCloses();

private:
    QTemporaryDir folder_;
};

void ProgramEndTest::initTestCase() {
    QVERIFY(folder_.isValid());
    QVERIFY2(testsupport::HasXDisplay(), "no X display");
    // Too big for any run to end before the close; sparse, so they take no disk space.
    QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("images")));
    QByteArray list;
    for (const char* name : {"one.img", "two.img"}) {
        QFile image(folder_.filePath(QStringLiteral("images/") + QLatin1String(name)));
        QVERIFY(image.open(QIODevice::WriteOnly) && image.resize(kSparseSize));
        list += QByteArray(64, 'a') + "  " + name + '\n';
    }
    QFile sums(folder_.filePath(QStringLiteral("images/SHA256SUMS")));
    QVERIFY(sums.open(QIODevice::WriteOnly) && sums.write(list) == list.size());
}

void ProgramEndTest::endsWhenTheLastWindowCloses_data() {
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("the verify window alone, checking two files")
        << QStringList{QStringLiteral("--verify"), QStringLiteral("images/SHA256SUMS")};
    QTest::newRow("the main window and the hash list of a folder, two files hashed")
        << QStringList{QStringLiteral("images/one.img"), QStringLiteral("images/two.img")};
}

void ProgramEndTest::endsWhenTheLastWindowCloses() {
    QFETCH(QStringList, arguments);

    QProcess program;
    program.setWorkingDirectory(folder_.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("xdg")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No disk counts as rotating, whatever this machine's are: both files are read at once.
    environment.insert(QStringLiteral("SUMWISE_TEST_SYSFS_ROOT"),
                       QStringLiteral("/nonexistent/sysfs"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SUMWISE_PROGRAM), arguments);
    QVERIFY(program.waitForStarted(kPatienceMs));
    const qint64 pid = program.processId();

    // Both runs read, in threads of their own, before any window is closed.
    QTRY_VERIFY_WITH_TIMEOUT(ThreadsThatRead(pid, kReadBeforeClose) >= 2, kPatienceMs);
    std::vector<std::uint64_t> windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = testsupport::ShownWindowsOf(pid)).empty(), kPatienceMs);
    QVERIFY(program.state() == QProcess::Running);

    QElapsedTimer sinceClose;
    sinceClose.start();
    testsupport::AskToClose(windows);
    QVERIFY(program.waitForFinished(kPatienceMs));
    const qint64 endedAfter = sinceClose.elapsed();
    qInfo("ended %lld ms after the close", endedAfter);

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(ProgramEndTest)
#include "programend_test.moc"
