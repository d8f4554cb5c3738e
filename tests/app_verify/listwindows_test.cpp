// Several list windows through the real engine, each with a run of its own: verify and hash
// list windows opened one after another (a window used again after another was opened among
// them) and several going at once all finish every entry.
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

#include "hashlistwindow.h"
#include "verifywindow.h"
#include "window_probe.h"

namespace {

constexpr int kFiles = 5;  // more than the two slots of a run

// The windows of a test by name: V… verify windows, H… hash list windows, each made on first
// use and kept open until the test ends.
class Windows {
public:
    Windows(QStringList files, QString checksumFile)
        : files_(std::move(files)), checksumFile_(std::move(checksumFile)) {}

    void open(const QString& name) {
        if (name.startsWith(u'V')) {
            std::unique_ptr<VerifyWindow>& window = verify_[name];
            if (!window) {
                window = std::make_unique<VerifyWindow>();
                window->setCheckSignatures(false);
                window->show();
            }
            window->open(checksumFile_);
        } else {
            std::unique_ptr<HashListWindow>& window = lists_[name];
            if (!window) {
                window = std::make_unique<HashListWindow>();
                window->show();
            }
            window->open(files_, 5);
        }
    }

    bool busy(const QString& name) const {
        return name.startsWith(u'V') ? verify_.at(name)->isBusy() : lists_.at(name)->isBusy();
    }

    // Every entry of the window's list decided as it should be: all OK, or all hashed.
    bool finishedWell(const QString& name) const {
        const bool verify = name.startsWith(u'V');
        const ListRun::Summary summary =
            verify ? verify_.at(name)->run()->summary() : lists_.at(name)->run()->summary();
        return summary.total == kFiles && (verify ? summary.ok : summary.hashed) == kFiles;
    }

private:
    QStringList files_;
    QString checksumFile_;
    std::map<QString, std::unique_ptr<VerifyWindow>> verify_;
    std::map<QString, std::unique_ptr<HashListWindow>> lists_;
};

}  // namespace

class ListWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachWindowFinishes_data();
    void eachWindowFinishes();

private:
    QTemporaryDir directory_;
    QStringList files_;
    QString checksumFile_;
};

void ListWindowsTest::initTestCase() {
    // No disk counts as rotating, whatever this machine's are: files are read side by side.
    qputenv("SUMWISE_TEST_SYSFS_ROOT", "/nonexistent/sysfs");
    QVERIFY(WorkIn(directory_));
    QByteArray sums;
    for (int number = 0; number < kFiles; ++number) {
        const QByteArray data = "file " + QByteArray::number(number) + '\n';
        const QString name = QStringLiteral("file%1.txt").arg(number);
        files_ << WriteFile(QStringLiteral("files/") + name, data);
        sums += QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "  " +
                name.toUtf8() + '\n';
    }
    checksumFile_ = WriteFile(QStringLiteral("files/SHA256SUMS"), sums);
}

void ListWindowsTest::eachWindowFinishes_data() {
    QTest::addColumn<QStringList>("steps");  // the windows opened, in order
    QTest::addColumn<bool>("together");      // all started before any is waited for
    const auto steps = [](const char* names) { return QString::fromLatin1(names).split(u' '); };
    QTest::newRow("verify, list, the verify window again") << steps("V1 H1 V1") << false;
    QTest::newRow("verify, list, another verify window") << steps("V1 H1 V2") << false;
    QTest::newRow("list, verify, the list window again") << steps("H1 V1 H1") << false;
    QTest::newRow("verify and list at once") << steps("V1 H1") << true;
    QTest::newRow("two verify windows and two lists at once") << steps("V1 V2 H1 H2") << true;
    QTest::newRow("at once, then each again") << steps("V1 H1 V1 H1") << true;
}

void ListWindowsTest::eachWindowFinishes() {
    QFETCH(QStringList, steps);
    QFETCH(bool, together);
    Windows windows(files_, checksumFile_);
    const auto waitForEnd = [&](const QString& name) {
        return QTest::qWaitFor([&] { return !windows.busy(name); }, kPatienceMs);
    };
    for (const QString& name : steps) {
        windows.open(name);
        if (!together) {
            QVERIFY2(waitForEnd(name), qPrintable(name + QStringLiteral(" did not finish")));
            QVERIFY2(windows.finishedWell(name), qPrintable(name));
        }
    }
    for (const QString& name : steps) {
        QVERIFY2(waitForEnd(name), qPrintable(name + QStringLiteral(" did not finish")));
        QVERIFY2(windows.finishedWell(name), qPrintable(name));
    }
}

QTEST_MAIN(ListWindowsTest)
#include "listwindows_test.moc"
