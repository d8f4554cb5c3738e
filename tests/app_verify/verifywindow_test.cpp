// The verify window through the real engine: every result an entry can have, names taken from
// the checksum file's folder, improper lines, hiding missing files, cancelling part-way and what
// the window shows until the engine confirms it, results shown while the engine still hashes, a
// long list of missing files, a list too long to read at once, refused checksum files, dropping
// what a replaced list still reports, and the ways the main window opens it.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "enginelane.h"
#include "progresstext.h"
#include "sumworks.h"
#include "verify_probe.h"
#include "verifywindow.h"
#include "window_probe.h"

namespace {

using verifyprobe::kGreen;
using verifyprobe::kRed;
using verifyprobe::kYellow;
using verifyprobe::LabelColour;
using verifyprobe::List;
using verifyprobe::Sha256;

// A folder of `count` small files and the SHA256SUMS that lists them all correctly.
QString WriteMatchingList(const QString& folder, int count) {
    QByteArray sums;
    for (int number = 0; number < count; ++number) {
        const QByteArray data = QByteArray::number(number) + " of the list\n";
        const QString name = QStringLiteral("file%1.txt").arg(number, 3, 10, QLatin1Char('0'));
        WriteFile(folder + QLatin1Char('/') + name, data);
        sums += Sha256(data) + "  " + name.toUtf8() + '\n';
    }
    const QString path = folder + QStringLiteral("/SHA256SUMS");
    WriteFile(path, sums);
    return path;
}

// A SHA256SUMS in `folder` that lists `count` files of which none exists.
QString WriteMissingList(const QString& folder, int count) {
    const QByteArray any = Sha256("anything\n");
    QByteArray sums;
    sums.reserve(count * 90);
    for (int number = 0; number < count; ++number) {
        sums += any + "  gone/file" + QByteArray::number(number) + ".txt\n";
    }
    return WriteFile(folder + QStringLiteral("/SHA256SUMS"), sums);
}

// Counts the ends of the runs that `run` asked its engine lane for. For every start the lane
// sends exactly one closing outcome unless the run is abandoned, and nothing of that run after
// it: once the count equals the number of entries started, nothing more of those runs can
// arrive.
class LaneEnds : public QObject {
public:
    explicit LaneEnds(const ListRun& run) {
        const auto* lane = run.findChild<EngineLane*>();
        if (lane == nullptr) {
            qFatal("the verify run has no engine lane");
        }
        connect(lane, &EngineLane::outcome, this, [this](int, const RunOutcome& told) {
            if (told.isClosing()) {
                ++count_;
            }
        });
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

// The text of a shown row's cell.
QString Cell(const VerifyWindow& window, int row, int column, int role = Qt::DisplayRole) {
    const QAbstractItemModel* model = List(window)->model();
    return model->index(row, column).data(role).toString();
}

QStringList Results(const VerifyWindow& window) {
    QStringList results;
    for (int row = 0; row < List(window)->model()->rowCount(); ++row) {
        results << Cell(window, row, VerifyWindow::ResultColumn);
    }
    return results;
}

// A shown window that has checked `checksumFile` to its end.
std::unique_ptr<VerifyWindow> Verified(const QString& checksumFile) {
    auto window = std::make_unique<VerifyWindow>();
    window->show();
    window->open(checksumFile);
    if (!QTest::qWaitFor([&] { return !window->isBusy(); }, kPatienceMs)) {
        qWarning("the list did not end");
    }
    return window;
}

enum class Refused { Binary, Fifo, Folder, Missing };

}  // namespace

Q_DECLARE_METATYPE(Refused)

class VerifyWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void entries_data();
    void entries();
    void summaryAndImproperLines();
    void hideMissing();
    void clearSignedHint();
    void clearSignatureFarIntoAStreamedList();
    void mainWindowPassesTheSignatureSetting();
    void cancelPartWay_data();
    void cancelPartWay();
    void cancelShowsRunningEntriesUntilTheEngineConfirms();
    void aRunTheEngineEndedBeforeTheCancelKeepsItsResult();
    void filesAreHashedSideBySide();
    void filesOnARotatingDiskOneAtATime_data();
    void filesOnARotatingDiskOneAtATime();
    void namesWithLineBreaksStayOnTheirRow_data();
    void namesWithLineBreaksStayOnTheirRow();
    void resultsShowWhileTheEngineHashes();
    void manyMissingFilesAreDecidedInTurns();
    void longListIsCheckedWhileItIsRead();
    void replacedListReportsNothing();
    void droppedChecksumFileIsNotShown_data();
    void droppedChecksumFileIsNotShown();
    void refusedChecksumFile_data();
    void refusedChecksumFile();
    void mainWindowOpensIt_data();
    void mainWindowOpensIt();

private:
    QString Scratch(const QString& name) const { return directory_.filePath(name); }

    QTemporaryDir directory_;
    std::unique_ptr<VerifyWindow> mixed_;  // checked once, looked at by several tests
};

void VerifyWindowTest::initTestCase() {
    // No disk counts as rotating, whatever this machine's are: files are read side by side.
    qputenv("SUMWISE_TEST_SYSFS_ROOT", "/nonexistent/sysfs");
    QVERIFY(WorkIn(directory_));
    // The checksum file lives in sums/, away from the current folder, so that a name read
    // from the current folder is found nowhere.
    WriteFile(Scratch(QStringLiteral("outside.txt")), "outside\n");
    WriteFile(Scratch(QStringLiteral("abs.txt")), "absolute\n");
    WriteFile(Scratch(QStringLiteral("sums/ok.txt")), "hello\n");
    WriteFile(Scratch(QStringLiteral("sums/bad.txt")), "changed\n");
    WriteFile(Scratch(QStringLiteral("sums/sub/inner.txt")), "inner\n");
    WriteFile(Scratch(QStringLiteral("sums/upper.txt")), "upper\n");
    QVERIFY(QDir().mkpath(Scratch(QStringLiteral("sums/folder"))));
    // Neither a folder nor a FIFO can be hashed, also not by root.
    QCOMPARE(::mkfifo(QFile::encodeName(Scratch(QStringLiteral("sums/pipe"))).constData(), 0600),
             0);
    const QByteArray any = Sha256("anything\n");
    const QByteArray sums = Sha256("hello\n") + "  ok.txt\n" +            // 0
                            Sha256("original\n") + "  bad.txt\n" +        // 1
                            "this is not a checksum line\n" +             //
                            any + "  gone.txt\n" +                        // 2
                            any + "  folder\n" +                          // 3
                            any + "  pipe\n" +                            // 4
                            Sha256("inner\n") + "  sub/inner.txt\n" +     // 5
                            Sha256("outside\n") + "  ../outside.txt\n" +  // 6
                            Sha256("absolute\n") + "  " + QFile::encodeName(Scratch("abs.txt")) +
                            "\n" +                                            // 7
                            Sha256("upper\n").toUpper() + "  upper.txt\n" +   // 8
                            Sha256("hello\n") + "  sub/../ok.txt\n" +         // 9
                            "ZZZ  nothing\n" +                                //
                            "SHA256 (ok.txt) = " + Sha256("hello\n") + "\n";  // 10
    WriteFile(Scratch(QStringLiteral("sums/SHA256SUMS")), sums);
    mixed_ = Verified(Scratch(QStringLiteral("sums/SHA256SUMS")));
    QVERIFY(!mixed_->isBusy());
}

void VerifyWindowTest::entries_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");  // as the checksum file writes it
    QTest::addColumn<QString>("result");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<qint64>("size");  // -1: no regular file

    QTest::newRow("match") << 0 << "ok.txt"
                           << "OK" << kGreen << qint64(6);
    QTest::newRow("mismatch") << 1 << "bad.txt"
                              << "不一致" << kRed << qint64(8);
    QTest::newRow("missing") << 2 << "gone.txt"
                             << "見つかりません" << kYellow << qint64(-1);
    QTest::newRow("folder") << 3 << "folder"
                            << "読めません" << kYellow << qint64(-1);
    QTest::newRow("fifo") << 4 << "pipe"
                          << "読めません" << kYellow << qint64(-1);
    QTest::newRow("subfolder") << 5 << "sub/inner.txt"
                               << "OK" << kGreen << qint64(6);
    QTest::newRow("parent folder") << 6 << "../outside.txt"
                                   << "OK" << kGreen << qint64(8);
    QTest::newRow("absolute") << 7 << Scratch(QStringLiteral("abs.txt")) << "OK" << kGreen
                              << qint64(9);
    QTest::newRow("upper-case value") << 8 << "upper.txt"
                                      << "OK" << kGreen << qint64(6);
    QTest::newRow("dot-dot inside") << 9 << "sub/../ok.txt"
                                    << "OK" << kGreen << qint64(6);
    QTest::newRow("tagged line") << 10 << "ok.txt"
                                 << "OK" << kGreen << qint64(6);
}

void VerifyWindowTest::entries() {
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, result);
    QFETCH(QColor, colour);
    QFETCH(qint64, size);

    const VerifyWindow& window = *mixed_;
    QCOMPARE(List(window)->model()->rowCount(), 11);
    QCOMPARE(Cell(window, row, VerifyWindow::NameColumn), name);
    const QString path =
        name.startsWith(QLatin1Char('/')) ? name : Scratch(QStringLiteral("sums/") + name);
    QCOMPARE(Cell(window, row, VerifyWindow::NameColumn, Qt::ToolTipRole), path);
    QCOMPARE(Cell(window, row, VerifyWindow::MethodColumn), QStringLiteral("SHA-256"));
    QCOMPARE(Cell(window, row, VerifyWindow::ResultColumn), result);
    QCOMPARE(List(window)
                 ->model()
                 ->index(row, VerifyWindow::ResultColumn)
                 .data(Qt::ForegroundRole)
                 .value<QColor>(),
             colour);
    // Only an unreadable file says why.
    QCOMPARE(!Cell(window, row, VerifyWindow::ResultColumn, Qt::ToolTipRole).isEmpty(),
             result == QStringLiteral("読めません"));
    // Sizes come from a look at the files beside the runs, which may still be under way.
    const QString sizeText = size < 0 ? QStringLiteral("—") : ProgressText::sizeText(size);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(window, row, VerifyWindow::SizeColumn), sizeText, kPatienceMs);
}

void VerifyWindowTest::summaryAndImproperLines() {
    QCOMPARE(Child<QLabel>(*mixed_, "VerifySummary")->text(),
             QStringLiteral("11 件中 OK 7、不一致 1、見つかりません 1、読めません 2"));
    QCOMPARE(LabelColour(*mixed_, "VerifySummary"), kRed);

    auto* button = Child<QPushButton>(*mixed_, "ImproperButton");
    auto* lines = Child<QPlainTextEdit>(*mixed_, "ImproperLines");
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("不正な行 2"));
    QVERIFY(!lines->isVisible());
    button->click();
    QVERIFY(lines->isVisible());
    QCOMPARE(lines->toPlainText(),
             QStringLiteral("3 行目: this is not a checksum line\n12 行目: ZZZ  nothing"));
    button->click();
    QVERIFY(!lines->isVisible());
}

void VerifyWindowTest::hideMissing() {
    auto* hide = Child<QCheckBox>(*mixed_, "HideMissing");
    const auto shownRows = [this] {
        const auto* shown = qobject_cast<const QSortFilterProxyModel*>(List(*mixed_)->model());
        QList<int> rows;
        for (int row = 0; row < shown->rowCount(); ++row) {
            rows << shown->mapToSource(shown->index(row, 0)).row();
        }
        return rows;
    };
    hide->setChecked(true);
    QCOMPARE(shownRows(), (QList<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10}));
    hide->setChecked(false);
    QCOMPARE(shownRows().size(), 11);

    // With nothing but missing files hidden and the rest matching, the verdict is green.
    const QByteArray sums = Sha256("hello\n") + "  ok.txt\n" + Sha256("x") + "  gone.txt\n";
    WriteFile(Scratch(QStringLiteral("sums/partial.sha256")), sums);
    auto window = Verified(Scratch(QStringLiteral("sums/partial.sha256")));
    QCOMPARE(LabelColour(*window, "VerifySummary"), kYellow);
    Child<QCheckBox>(*window, "HideMissing")->setChecked(true);
    QCOMPARE(LabelColour(*window, "VerifySummary"), kGreen);
    // The count stays, marked as hidden, so the summary never reads as if nothing were missing.
    QCOMPARE(Child<QLabel>(*window, "VerifySummary")->text(),
             QStringLiteral("2 件中 OK 1、見つかりません 1（非表示）"));
}

void VerifyWindowTest::clearSignedHint() {
    const QByteArray sums = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" +
                            Sha256("hello\n") + "  ok.txt\n" +
                            "-----BEGIN PGP SIGNATURE-----\n\nabcd\n-----END PGP SIGNATURE-----\n";
    WriteFile(Scratch(QStringLiteral("sums/signed/SHA256SUMS")), sums);
    WriteFile(Scratch(QStringLiteral("sums/signed/ok.txt")), "hello\n");
    // With signatures not checked, the window says so.
    auto window = std::make_unique<VerifyWindow>();
    window->setCheckSignatures(false);
    window->show();
    window->open(Scratch(QStringLiteral("sums/signed/SHA256SUMS")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isBusy(), kPatienceMs);
    QCOMPARE(Results(*window), QStringList{QStringLiteral("OK")});
    auto* message = Child<QLabel>(*window, "VerifyMessage");
    QVERIFY(message->isVisible());
    QVERIFY2(message->text().contains(QStringLiteral("SHA256SUMS の署名は検証されていません")),
             qPrintable(message->text()));
    // Checked, a signature that cannot be read is named in the signature line instead.
    auto checked = Verified(Scratch(QStringLiteral("sums/signed/SHA256SUMS")));
    QVERIFY(!Child<QLabel>(*checked, "VerifyMessage")->isVisible());
    auto* signature = Child<QLabel>(*checked, "SignatureLine");
    QVERIFY(signature->isVisible());
    QVERIFY2(signature->text().startsWith(QStringLiteral("署名を確認できません")),
             qPrintable(signature->text()));
    QCOMPARE(LabelColour(*checked, "SignatureLine"), kYellow);
    QCOMPARE(LabelColour(*checked, "VerifySummary"), kYellow);

    auto plain = Verified(Scratch(QStringLiteral("sums/partial.sha256")));
    QVERIFY(!Child<QLabel>(*plain, "VerifyMessage")->isVisible());
}

// A clear signature is looked for in the head of a list; one met further into a list that is
// streamed is not checked, and the window says so rather than take its text as signed.
void VerifyWindowTest::clearSignatureFarIntoAStreamedList() {
    QByteArray sums;
    while (sums.size() <= static_cast<qsizetype>(VerifyListFeed::kHeadBytes)) {
        sums += "# a comment that fills the head of the list\n";
    }
    sums += "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + Sha256("hello\n") +
            "  ok.txt\n-----BEGIN PGP SIGNATURE-----\n\nabcd\n-----END PGP SIGNATURE-----\n";
    WriteFile(Scratch(QStringLiteral("sums/late/SHA256SUMS")), sums);
    WriteFile(Scratch(QStringLiteral("sums/late/ok.txt")), "hello\n");
    auto window = Verified(Scratch(QStringLiteral("sums/late/SHA256SUMS")));
    QCOMPARE(Results(*window), QStringList{QStringLiteral("OK")});
    QVERIFY(!window->signature().has_value());
    auto* message = Child<QLabel>(*window, "VerifyMessage");
    QVERIFY(message->isVisible());
    QVERIFY2(message->text().contains(QStringLiteral("SHA256SUMS の署名は検証されていません")),
             qPrintable(message->text()));
    QVERIFY(!Child<QLabel>(*window, "SignatureLine")->isVisible());
}

// With 署名を確認する off, the verify window opened from the main window reads no signature
// either: it says the signature is not verified, as without a check.
void VerifyWindowTest::mainWindowPassesTheSignatureSetting() {
    const QByteArray sums = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" +
                            Sha256("hello\n") + "  ok.txt\n" +
                            "-----BEGIN PGP SIGNATURE-----\n\nabcd\n-----END PGP SIGNATURE-----\n";
    const QString list = Scratch(QStringLiteral("sums/setting/SHA256SUMS"));
    WriteFile(list, sums);
    WriteFile(Scratch(QStringLiteral("sums/setting/ok.txt")), "hello\n");
    const QString config = QStringLiteral("xdg/sumwise/Sumwise.config");
    WriteFile(config, "<Config><CheckSignatures>False</CheckSignatures></Config>");
    const auto removeConfig = qScopeGuard([&config] { QFile::remove(config); });

    MainWindow window;
    window.showVerifyWindow(list);
    VerifyWindow* verify = window.verifyWindow();
    QVERIFY(verify != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!verify->isBusy(), kPatienceMs);
    QVERIFY(!Child<QLabel>(*verify, "SignatureLine")->isVisible());
    QVERIFY2(Child<QLabel>(*verify, "VerifyMessage")
                 ->text()
                 .contains(QStringLiteral("SHA256SUMS の署名は検証されていません")),
             qPrintable(Child<QLabel>(*verify, "VerifyMessage")->text()));
}

void VerifyWindowTest::cancelPartWay_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("cancel button") << false;
    QTest::newRow("closing the window") << true;
}

void VerifyWindowTest::cancelPartWay() {
    QFETCH(bool, byClosing);
    VerifyWindow window;
    window.show();
    // More entries than slotTotal, so that some wait when the list stops.
    const int slotTotal = window.run()->slotCount();
    const int kCount = slotTotal + 38;
    const QString sums = WriteMatchingList(Scratch(QStringLiteral("forty")), kCount);
    QSignalSpy done(window.run(), &ListRun::allDone);
    QSignalSpy started(window.run(), &ListRun::entryStarted);
    const LaneEnds ends(*window.run());
    // Stops the list at its first result: the other runs are then still going or reported,
    // and no entry beyond those the slots took has been started yet.
    bool stopped = false;
    connect(window.run(), &ListRun::entryDone, &window, [&] {
        if (!stopped) {
            stopped = true;
            if (byClosing) {
                window.close();
            } else {
                Child<QPushButton>(window, "VerifyCancel")->click();
            }
        }
    });
    window.open(sums);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
    QVERIFY(!window.run()->isRunning());
    const int startedAtCancel = static_cast<int>(started.count());
    QCOMPARE(startedAtCancel, slotTotal);

    // Once all runs have sent their closing notices nothing more of the list can come, and
    // what came last changed nothing.
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), startedAtCancel, kPatienceMs);
    QCOMPARE(done.count(), 1);
    QCOMPARE(started.count(), startedAtCancel);
    // The other runs keep their results when the engine had finished them before it heard of
    // the cancel; every entry not done says so.
    const QStringList results = Results(window);
    const auto ok = static_cast<int>(results.count(QStringLiteral("OK")));
    QVERIFY2(ok >= 1 && ok <= slotTotal, qPrintable(results.join(u',')));
    QCOMPARE(results.count(QStringLiteral("中止")), kCount - ok);
    QCOMPARE(results.mid(slotTotal), QStringList(kCount - slotTotal, QStringLiteral("中止")));
    QCOMPARE(Child<QLabel>(window, "VerifySummary")->text(),
             QStringLiteral("%1 件中 OK %2、中止 %3").arg(kCount).arg(ok).arg(kCount - ok));
    QVERIFY(!Child<QPushButton>(window, "VerifyCancel")->isEnabled());

    // The same window checks a list again afterwards.
    QSignalSpy again(window.run(), &ListRun::allDone);
    window.open(WriteMatchingList(Scratch(QStringLiteral("two")), 2));
    QTRY_VERIFY_WITH_TIMEOUT(!again.isEmpty(), kPatienceMs);
    QCOMPARE(Results(window), (QStringList{QStringLiteral("OK"), QStringLiteral("OK")}));
}

void VerifyWindowTest::resultsShowWhileTheEngineHashes() {
    // Four small files, then one that the engine hashes for far longer than the test lasts: a
    // sparse file of 64 GiB, which takes no disk space.
    constexpr int kSmall = 4;
    const QString folder = Scratch(QStringLiteral("going"));
    QByteArray sums;
    for (int number = 0; number < kSmall; ++number) {
        const QByteArray data = QByteArray::number(number) + " of the list\n";
        const QString name = QStringLiteral("file%1.txt").arg(number);
        WriteFile(folder + QLatin1Char('/') + name, data);
        sums += QCryptographicHash::hash(data, QCryptographicHash::Sha512).toHex() + "  " +
                name.toUtf8() + '\n';
    }
    QFile held(folder + QStringLiteral("/held.bin"));
    QVERIFY(held.open(QIODevice::WriteOnly));
    QVERIFY(held.resize(64LL << 30));
    held.close();
    sums += QByteArray(128, '0') + "  held.bin\n";
    VerifyWindow window;
    window.show();
    ListRun* run = window.run();
    QSignalSpy done(run, &ListRun::allDone);
    window.open(WriteFile(folder + QStringLiteral("/SHA512SUMS"), sums));

    // The held file is started when a third small one ends, so it is being hashed by the time
    // all four results are in. The window shows them meanwhile: its event loop turns while the
    // engine works, and the summary, shown by a timer, says that the list still goes.
    auto* summary = Child<QLabel>(window, "VerifySummary");
    QTRY_COMPARE_WITH_TIMEOUT(summary->text(), QStringLiteral("検証中... 5 件中 OK 4"),
                              kPatienceMs);
    QCOMPARE(run->state(kSmall), ListRun::State::Running);
    QVERIFY(run->isRunning());
    QVERIFY(done.isEmpty());
    QCOMPARE(Results(window).mid(0, kSmall), QStringList(kSmall, QStringLiteral("OK")));

    // The cancel button takes its click while the engine still hashes; the list ends when the
    // engine confirms the held run's end.
    QTest::mouseClick(Child<QPushButton>(window, "VerifyCancel"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
    QCOMPARE(run->state(kSmall), ListRun::State::Cancelled);
    QCOMPARE(summary->text(), QStringLiteral("5 件中 OK 4、中止 1"));
}

void VerifyWindowTest::cancelShowsRunningEntriesUntilTheEngineConfirms() {
    VerifyWindow window;
    window.show();
    ListRun* run = window.run();
    const int slotTotal = run->slotCount();
    const int kCount = slotTotal + 38;
    const QString sums = WriteMatchingList(Scratch(QStringLiteral("held")), kCount);
    QSignalSpy done(run, &ListRun::allDone);
    // Cancels as soon as every slot has an entry. What the engine reports reaches the window
    // only through the event loop, which has not turned since: all runs are still going as far
    // as the window knows, whatever the engine has done meanwhile.
    QStringList atCancel;
    bool runningAtCancel = false;
    connect(run, &ListRun::entryStarted, &window, [&](int index) {
        if (index == slotTotal - 1) {
            Child<QPushButton>(window, "VerifyCancel")->click();
            atCancel = Results(window);
            runningAtCancel = run->isRunning();
        }
    });
    window.open(sums);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);

    // The waiting entries were cancelled at once, the running ones not yet, and the list still
    // went on until the engine confirmed their end.
    QCOMPARE(atCancel.size(), kCount);
    QCOMPARE(atCancel.mid(0, slotTotal), QStringList(slotTotal, QStringLiteral("計算中")));
    QCOMPARE(atCancel.mid(slotTotal), QStringList(kCount - slotTotal, QStringLiteral("中止")));
    QVERIFY(runningAtCancel);
    // Then they end in what the engine made of them: cancelled, or OK when it had finished the
    // file before it heard of the cancel.
    const QStringList results = Results(window);
    for (const QString& result : results.mid(0, slotTotal)) {
        QVERIFY2(result == QStringLiteral("中止") || result == QStringLiteral("OK"),
                 qPrintable(result));
    }
    QCOMPARE(results.mid(slotTotal), QStringList(kCount - slotTotal, QStringLiteral("中止")));
    QCOMPARE(done.count(), 1);
    QVERIFY(!run->isRunning());
    const auto ok = static_cast<int>(results.count(QStringLiteral("OK")));
    QCOMPARE(Child<QLabel>(window, "VerifySummary")->text(),
             QStringLiteral("%1 件中 OK %2、中止 %3").arg(kCount).arg(ok).arg(kCount - ok));
    QVERIFY(!Child<QPushButton>(window, "VerifyCancel")->isEnabled());
}

void VerifyWindowTest::aRunTheEngineEndedBeforeTheCancelKeepsItsResult() {
    // A file for each slot that the engine hashes for far longer than the test lasts (sparse,
    // 64 GiB, no disk space), and a small one that waits for a slot.
    VerifyWindow window;
    window.setCheckSignatures(false);
    window.show();
    ListRun* run = window.run();
    const int slotTotal = run->slotCount();
    const QString folder = Scratch(QStringLiteral("ended"));
    QDir().mkpath(folder);
    const QByteArray firstValue(64, 'a');
    QByteArray list;
    for (int slot = 0; slot < slotTotal; ++slot) {
        const QByteArray name = "held" + QByteArray::number(slot) + ".bin";
        QFile held(folder + QLatin1Char('/') + QString::fromLatin1(name));
        QVERIFY(held.open(QIODevice::WriteOnly));
        QVERIFY(held.resize(64LL << 30));
        list += (slot == 0 ? firstValue : QByteArray(64, 'b')) + "  " + name + '\n';
    }
    WriteFile(folder + QStringLiteral("/small.txt"), "small\n");
    const QString sums = WriteFile(folder + QStringLiteral("/SHA256SUMS"),
                                   list + Sha256("small\n") + "  small.txt\n");
    auto* lane = run->findChild<EngineLane*>();
    QVERIFY(lane != nullptr);
    // The first entry goes to the first slot; its run's number comes with its start notice.
    std::optional<quint64> firstRequest;
    connect(lane, &EngineLane::outcome, &window, [&](int slot, const RunOutcome& told) {
        if (slot == 0 && told.kind == RunOutcome::Begun && !firstRequest) {
            firstRequest = told.request;
        }
    });
    QSignalSpy done(run, &ListRun::allDone);
    window.open(sums);
    QTRY_VERIFY_WITH_TIMEOUT(firstRequest.has_value(), kPatienceMs);
    QCOMPARE(run->state(0), ListRun::State::Running);
    QCOMPARE(run->state(slotTotal), ListRun::State::Waiting);

    // The engine has finished the first file, and its closing notice waits in the event queue,
    // when the cancel button is pressed: the notice is handled after the click.
    Child<QPushButton>(window, "VerifyCancel")->click();
    lane->take(0, *firstRequest, EngineLane::Done, 64LL << 30, QString::fromLatin1(firstValue));
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);

    QCOMPARE(Results(window),
             QStringList{QStringLiteral("OK")} << QStringList(slotTotal, QStringLiteral("中止")));
    QCOMPARE(Child<QLabel>(window, "VerifySummary")->text(),
             QStringLiteral("%1 件中 OK 1、中止 %2").arg(slotTotal + 1).arg(slotTotal));
}

void VerifyWindowTest::filesAreHashedSideBySide() {
    // As many files as the engine hashes at once (up to four), each for far longer than the test
    // lasts (sparse, 64 GiB, no disk space), and one more: the list is cancelled once that many
    // runs have begun together.
    const int wanted = std::min(IO_Concurrency(), 4);
    if (wanted < 3) {
        QSKIP("the engine hashes at most two files at once here");
    }
    const QString folder = Scratch(QStringLiteral("side"));
    QDir().mkpath(folder);
    QByteArray list;
    for (int index = 0; index <= wanted; ++index) {
        const QByteArray name = "held" + QByteArray::number(index) + ".bin";
        QFile held(folder + QLatin1Char('/') + QString::fromLatin1(name));
        QVERIFY(held.open(QIODevice::WriteOnly));
        QVERIFY(held.resize(64LL << 30));
        list += QByteArray(64, 'b') + "  " + name + '\n';
    }
    const QString sums = WriteFile(folder + QStringLiteral("/SHA256SUMS"), list);
    VerifyWindow window;
    window.setCheckSignatures(false);
    window.show();
    auto* lane = window.run()->findChild<EngineLane*>();
    QVERIFY(lane != nullptr);
    int open = 0;
    int most = 0;
    connect(lane, &EngineLane::outcome, &window, [&](int, const RunOutcome& told) {
        if (told.kind == RunOutcome::Begun) {
            most = std::max(most, ++open);
            if (open == wanted) {
                Child<QPushButton>(window, "VerifyCancel")->click();
            }
        } else if (told.isClosing()) {
            --open;
        }
    });
    QSignalSpy done(window.run(), &ListRun::allDone);
    window.open(sums);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
    QVERIFY(most >= wanted);
    QCOMPARE(Results(window), QStringList(wanted + 1, QStringLiteral("中止")));
}

void VerifyWindowTest::filesOnARotatingDiskOneAtATime_data() {
    QTest::addColumn<QByteArray>("rotational");
    QTest::addColumn<bool>("alone");
    QTest::newRow("rotating disk") << QByteArray("1") << true;
    QTest::newRow("solid disk") << QByteArray("0") << false;
}

void VerifyWindowTest::filesOnARotatingDiskOneAtATime() {
    QFETCH(QByteArray, rotational);
    QFETCH(bool, alone);
    // A stand-in sysfs in which the scratch folder's device is a disk whose queue says whether
    // it rotates.
    const QString sysfs = Scratch(QStringLiteral("sysfs-") + QString::fromLatin1(rotational));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(directory_.path()).constData(), &info), 0);
    QVERIFY(QDir().mkpath(sysfs + QStringLiteral("/devices/vdz/queue")));
    QVERIFY(QDir().mkpath(sysfs + QStringLiteral("/dev/block")));
    WriteFile(sysfs + QStringLiteral("/devices/vdz/queue/rotational"), rotational + '\n');
    QVERIFY(QFile::link(
        QStringLiteral("../../devices/vdz"),
        sysfs +
            QStringLiteral("/dev/block/%1:%2").arg(major(info.st_dev)).arg(minor(info.st_dev))));
    qputenv("SUMWISE_TEST_SYSFS_ROOT", QFile::encodeName(sysfs));
    const auto restore =
        qScopeGuard([] { qputenv("SUMWISE_TEST_SYSFS_ROOT", "/nonexistent/sysfs"); });

    constexpr int kCount = 6;
    const QString sums = WriteMatchingList(
        Scratch(QStringLiteral("disk-") + QString::fromLatin1(rotational)), kCount);
    VerifyWindow window;
    window.show();
    ListRun* run = window.run();
    // An entry that starts while an earlier one is still being hashed runs beside it.
    int besideAnother = 0;
    connect(run, &ListRun::entryStarted, &window, [&](int index) {
        for (int earlier = 0; earlier < index; ++earlier) {
            if (run->state(earlier) == ListRun::State::Running) {
                ++besideAnother;
                return;
            }
        }
    });
    QSignalSpy done(run, &ListRun::allDone);
    window.open(sums);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
    QCOMPARE(Results(window), QStringList(kCount, QStringLiteral("OK")));
    QCOMPARE(besideAnother == 0, alone);
}

void VerifyWindowTest::namesWithLineBreaksStayOnTheirRow_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown");
    const QByteArray value = Sha256("any\n");
    QTest::newRow("line feed") << "\\" + value + "  two\\nlines.txt" << u"two\\nlines.txt"_qs;
    QTest::newRow("carriage return") << "\\" + value + "  car\\rriage.txt" << u"car\\rriage.txt"_qs;
    // A backslash of such a name is written doubled, so that \n stays told apart from it.
    QTest::newRow("backslash beside them")
        << "\\" + value + "  a\\\\n\\nb.txt" << u"a\\\\n\\nb.txt"_qs;
    QTest::newRow("backslash alone") << value + "  back\\slash.txt" << u"back\\slash.txt"_qs;
}

void VerifyWindowTest::namesWithLineBreaksStayOnTheirRow() {
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    const QString sums = WriteFile(Scratch(QStringLiteral("breaks/SHA256SUMS")), line + '\n');
    const auto window = Verified(sums);
    QCOMPARE(List(*window)->model()->rowCount(), 1);
    QCOMPARE(Cell(*window, 0, VerifyWindow::NameColumn), shown);
    QVERIFY(Cell(*window, 0, VerifyWindow::NameColumn, Qt::ToolTipRole).endsWith(shown));
    QCOMPARE(Results(*window), QStringList{QStringLiteral("見つかりません")});
}

void VerifyWindowTest::manyMissingFilesAreDecidedInTurns() {
    constexpr int kCount = 20000;
    const QString sums = WriteMissingList(Scratch(QStringLiteral("missing")), kCount);
    VerifyWindow window;
    window.show();
    ListRun* run = window.run();
    // An event posted at the first result is carried out once the event loop turns again. A list
    // decided in one go would have decided every entry by then.
    int decidedAtTurn = -1;
    connect(run, &ListRun::entryDone, &window, [&] {
        if (decidedAtTurn < 0) {
            decidedAtTurn = 0;
            QMetaObject::invokeMethod(
                &window, [&] { decidedAtTurn = run->summary().decided(); }, Qt::QueuedConnection);
        }
    });
    // Hidden from the start: rows leave the list as they are found missing.
    auto* hide = Child<QCheckBox>(window, "HideMissing");
    hide->setChecked(true);
    QSignalSpy done(run, &ListRun::allDone);
    window.open(sums);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
    QVERIFY2(
        decidedAtTurn > 0 && decidedAtTurn < kCount,
        qPrintable(QStringLiteral("%1 decided before the event loop turned").arg(decidedAtTurn)));

    const ListRun::Summary summary = run->summary();
    QCOMPARE(summary.total, kCount);
    QCOMPARE(summary.missing, kCount);
    QCOMPARE(summary.decided(), kCount);
    QCOMPARE(List(window)->model()->rowCount(), 0);
    QCOMPARE(Child<QLabel>(window, "VerifySummary")->text(),
             QStringLiteral("20000 件中 OK 0、見つかりません 20000（非表示）"));
    hide->setChecked(false);
    QCOMPARE(List(window)->model()->rowCount(), kCount);
    QCOMPARE(Cell(window, kCount - 1, VerifyWindow::ResultColumn),
             QStringLiteral("見つかりません"));
    QCOMPARE(Child<QLabel>(window, "VerifySummary")->text(),
             QStringLiteral("20000 件中 OK 0、見つかりません 20000"));
    QCOMPARE(LabelColour(window, "VerifySummary"), kYellow);
}

// A list larger than any whole read the window once allowed (4 MiB): its rows come in batches
// while it is read, the first ones checked long before the last are read, and the sort and the
// filter chosen beforehand hold for rows added later.
void VerifyWindowTest::longListIsCheckedWhileItIsRead() {
    constexpr int kCount = 60000;
    constexpr int kEvery = 1000;  // every 1000th entry names a file that is there
    const QString folder = Scratch(QStringLiteral("long"));
    const QByteArray any = Sha256("anything\n");
    QByteArray sums;
    sums.reserve(kCount * 90);
    QStringList kept;
    for (int number = 0; number < kCount; ++number) {
        if (number % 10000 == 5000) {
            sums += "not a checksum line\n";
        }
        if (number % kEvery == 0) {
            const QString name =
                QStringLiteral("keep/file%1.txt").arg(number / kEvery, 2, 10, QLatin1Char('0'));
            const QByteArray data = QByteArray::number(number) + '\n';
            WriteFile(folder + QLatin1Char('/') + name, data);
            sums += Sha256(data) + "  " + name.toUtf8() + '\n';
            kept.prepend(name);
            continue;
        }
        sums += any + "  gone/file" + QByteArray::number(number).rightJustified(6, '0') + ".txt\n";
    }
    QVERIFY(sums.size() > (4 << 20));
    const QString list = WriteFile(folder + QStringLiteral("/SHA256SUMS"), sums);

    VerifyWindow window;
    window.show();
    QTreeView* view = List(window);
    view->sortByColumn(VerifyWindow::NameColumn, Qt::DescendingOrder);
    Child<QCheckBox>(window, "HideMissing")->setChecked(true);
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(view->model());
    QVERIFY(proxy != nullptr);
    QSignalSpy inserted(proxy->sourceModel(), &QAbstractItemModel::rowsInserted);
    ListRun* run = window.run();
    int listedAtFirstResult = -1;
    connect(run, &ListRun::entryDone, &window, [&] {
        if (listedAtFirstResult < 0) {
            listedAtFirstResult = run->count();
        }
    });
    QSignalSpy done(run, &ListRun::allDone);
    window.open(list);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 4 * kPatienceMs);
    QVERIFY(!Child<QLabel>(window, "VerifyMessage")->isVisible());
    QCOMPARE(done.count(), 1);
    QVERIFY2(listedAtFirstResult > 0 && listedAtFirstResult < kCount,
             qPrintable(
                 QStringLiteral("%1 entries listed at the first result").arg(listedAtFirstResult)));
    QVERIFY2(inserted.count() > 1, "the rows came in one piece");
    const ListRun::Summary summary = run->summary();
    QCOMPARE(summary.total, kCount);
    QCOMPARE(summary.ok, kCount / kEvery);
    QCOMPARE(summary.missing, kCount - kCount / kEvery);
    QCOMPARE(Child<QPushButton>(window, "ImproperButton")->text(), QStringLiteral("不正な行 6"));
    QStringList shown;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        shown << Cell(window, row, VerifyWindow::NameColumn);
    }
    QCOMPARE(shown, kept);
    Child<QCheckBox>(window, "HideMissing")->setChecked(false);
    QCOMPARE(view->model()->rowCount(), kCount);
}

void VerifyWindowTest::replacedListReportsNothing() {
    // Two lists of the same names in different folders; the first one's files differ from what
    // the second expects, so a result of the first taken for the second would read 不一致.
    const QString first = Scratch(QStringLiteral("replaced/first"));
    const QString second = Scratch(QStringLiteral("replaced/second"));
    WriteMatchingList(first, 40);
    QList<ListRun::Entry> firstEntries;
    QList<ListRun::Entry> secondEntries;
    for (int number = 0; number < 40; ++number) {
        const QString name = QStringLiteral("/file%1.txt").arg(number, 3, 10, QLatin1Char('0'));
        const QByteArray data = "the second list's " + QByteArray::number(number) + '\n';
        firstEntries << ListRun::Entry{QFile::encodeName(first + name), 5, Sha256("x")};
        if (number < 2) {
            WriteFile(second + name, data);
            secondEntries << ListRun::Entry{QFile::encodeName(second + name), 5, Sha256(data)};
        }
    }
    ListRun run;
    QSignalSpy started(&run, &ListRun::entryStarted);
    QSignalSpy decided(&run, &ListRun::entryDone);
    QSignalSpy done(&run, &ListRun::allDone);
    // Replaced as its second run starts, before anything of the first list has come back: all
    // that it reports arrives while the second list's runs hold the slotTotal.
    connect(&run, &ListRun::entryStarted, this, [&] {
        if (started.count() == 2 && secondEntries.size() == 2) {
            run.start(std::exchange(secondEntries, {}));
        }
    });
    run.start(firstEntries);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
    QCOMPARE(run.state(0), ListRun::State::Ok);
    QCOMPARE(run.state(1), ListRun::State::Ok);
    QCOMPARE(started.count(), 4);
    QCOMPARE(decided.count(), 2);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().value<ListRun::Summary>().ok, 2);
}

void VerifyWindowTest::droppedChecksumFileIsNotShown_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("another file opened") << false;
    QTest::newRow("window closed") << true;
}

void VerifyWindowTest::droppedChecksumFileIsNotShown() {
    QFETCH(bool, byClosing);
    // The first file takes longer to read than the second; what it gives comes last.
    const QString first = WriteMissingList(Scratch(QStringLiteral("dropped")), 20000);
    const QString second = WriteMatchingList(Scratch(QStringLiteral("replacing")), 2);
    VerifyWindow window;
    window.show();
    QSignalSpy started(window.run(), &ListRun::entryStarted);
    window.open(first);
    if (byClosing) {
        window.close();
    } else {
        window.open(second);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), kPatienceMs);
    // Whatever the pool still had of the first file has been handed over.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!window.isBusy());
    if (byClosing) {
        QCOMPARE(started.count(), 0);
        QCOMPARE(List(window)->model()->rowCount(), 0);
    } else {
        QCOMPARE(window.checksumFile(), second);
        QCOMPARE(started.count(), 2);
        QCOMPARE(Results(window), (QStringList{QStringLiteral("OK"), QStringLiteral("OK")}));
    }
}

void VerifyWindowTest::refusedChecksumFile_data() {
    QTest::addColumn<Refused>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("binary") << Refused::Binary << "テキストファイルではありません";
    QTest::newRow("fifo") << Refused::Fifo << "通常のファイルではありません";
    QTest::newRow("folder") << Refused::Folder << "通常のファイルではありません";
    QTest::newRow("missing") << Refused::Missing << "ファイルが見つかりません";
}

void VerifyWindowTest::refusedChecksumFile() {
    QFETCH(Refused, kind);
    QFETCH(QString, reason);
    const QString folder = Scratch(QStringLiteral("refused/%1").arg(QTest::currentDataTag()));
    const QString path = folder + QStringLiteral("/SHA256SUMS");
    QVERIFY(QDir().mkpath(folder));
    WriteFile(folder + QStringLiteral("/ok.txt"), "hello\n");
    const QByteArray line = Sha256("hello\n") + "  ok.txt\n";
    switch (kind) {
        case Refused::Binary:
            WriteFile(path, line + QByteArray("\0\1\2", 3));
            break;
        case Refused::Fifo:
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Refused::Folder:
            QVERIFY(QDir().mkpath(path));
            break;
        case Refused::Missing:
            break;
    }
    auto window = Verified(path);
    auto* message = Child<QLabel>(*window, "VerifyMessage");
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(),
             QStringLiteral("チェックサムファイルを読み込めません（%1）").arg(reason));
    QCOMPARE(LabelColour(*window, "VerifyMessage"), kYellow);
    QCOMPARE(List(*window)->model()->rowCount(), 0);
    QVERIFY(!window->run()->isRunning());
}

void VerifyWindowTest::mainWindowOpensIt_data() {
    QTest::addColumn<QString>("list");  // in sums/
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("how");  // after the start: "", "drop", "menu" or "open" (開く)
    QTest::addColumn<bool>("opens");
    const auto sums = [this](const char* name) { return Scratch(QStringLiteral("sums/") + name); };
    QTest::newRow("--verify") << "partial.sha256"
                              << QStringList{QStringLiteral("--verify"), sums("partial.sha256")}
                              << "" << true;
    QTest::newRow("checksum file first")
        << "partial.sha256" << QStringList{sums("partial.sha256")} << "" << true;
    QTest::newRow("dropped") << "partial.sha256" << QStringList() << "drop" << true;
    QTest::newRow("menu") << "partial.sha256" << QStringList() << "menu" << true;
    QTest::newRow("opened") << "partial.sha256" << QStringList() << "open" << true;
    // A list name after a prefix, by each way of naming a file.
    QTest::newRow("release.SHA256SUMS first")
        << "release.SHA256SUMS" << QStringList{sums("release.SHA256SUMS")} << "" << true;
    QTest::newRow("release.SHA256SUMS dropped")
        << "release.SHA256SUMS" << QStringList() << "drop" << true;
    QTest::newRow("x-sha256sums.txt opened")
        << "x-sha256sums.txt" << QStringList() << "open" << true;
    QTest::newRow("other file first")
        << "partial.sha256" << QStringList{Scratch(QStringLiteral("sums/ok.txt"))} << "" << false;
    QTest::newRow("NOTSUMS first is hashed")
        << "NOTSUMS" << QStringList{sums("NOTSUMS")} << "" << false;
}

void VerifyWindowTest::mainWindowOpensIt() {
    QFETCH(QString, list);
    QFETCH(QStringList, arguments);
    QFETCH(QString, how);
    QFETCH(bool, opens);
    const QString sums = Scratch(QStringLiteral("sums/") + list);
    WriteFile(sums, Sha256("hello\n") + "  ok.txt\n" + Sha256("x") + "  gone.txt\n");
    const auto removeIt = qScopeGuard([&sums] { QFile::remove(sums); });

    MainWindow window(StartArguments::parse(arguments));
    window.startCommandLineFile();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kPatienceMs));
    if (how == QLatin1String("drop")) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(sums)});
        QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
    } else if (how == QLatin1String("menu")) {
        Child<QAction>(window, "FileVerify")->trigger();
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = window.findChild<QFileDialog*>(QStringLiteral("VerifyDialog"))) != nullptr,
            kPatienceMs);
        dialog->selectFile(sums);
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's open button does
    } else if (how == QLatin1String("open")) {
        // 開く waits in its dialog: the name is chosen there once it is up.
        QTimer chooser;
        chooser.setInterval(20);
        QElapsedTimer waited;
        waited.start();
        connect(&chooser, &QTimer::timeout, &window, [&window, &sums, &waited] {
            auto* dialog = window.findChild<QFileDialog*>();
            if (dialog != nullptr && dialog->isVisible() && waited.elapsed() > kPatienceMs) {
                dialog->reject();  // a dialog that takes no name fails the row, not the run
            } else if (dialog != nullptr && dialog->isVisible()) {
                // The name typed in the dialog's name field, in the list's folder.
                dialog->setDirectory(QFileInfo(sums).absolutePath());
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    name->setText(sums);
                }
                static_cast<QDialog*>(dialog)->accept();  // as its open button does
            }
        });
        chooser.start();
        Child<QAction>(window, "FileOpen1")->trigger();
    }
    if (!opens) {
        // The file is hashed instead. Its result comes through the event loop after anything
        // the window queued for itself at the start, such as opening a verify window.
        QVERIFY(window.startsWithFile());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), kPatienceMs);
        QVERIFY(!Child<QPlainTextEdit>(window, "HashResult")->toPlainText().isEmpty());
        QCOMPARE(window.verifyWindow(), nullptr);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(window.verifyWindow() != nullptr && window.verifyWindow()->isVisible(),
                             kPatienceMs);
    VerifyWindow* verify = window.verifyWindow();
    QCOMPARE(QFileInfo(verify->checksumFile()), QFileInfo(sums));
    QTRY_VERIFY_WITH_TIMEOUT(!verify->isBusy(), kPatienceMs);
    QCOMPARE(Results(*verify),
             (QStringList{QStringLiteral("OK"), QStringLiteral("見つかりません")}));
    // The checksum file is verified, not hashed.
    QVERIFY(window.isVisible());
    QVERIFY(!window.isRunning());
    QVERIFY(Child<QComboBox>(window, "FileNameBoxEX")->currentText().isEmpty());
}

QTEST_MAIN(VerifyWindowTest)
#include "verifywindow_test.moc"
