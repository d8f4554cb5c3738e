// Runs of the main window through the real engine: start, progress, done, cancel, refusals,
// failures, notices of other requests, and closing the window while a run goes. What the engine
// reports reaches the window only through the event loop, so a test that does not run the loop
// knows that nothing the engine sent meanwhile has been shown.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "calcrun.h"
#include "enginekeys.h"
#include "enginelane.h"
#include "mainwindow.h"
#include "sumworks.h"
#include "uitext.h"
#include "window_probe.h"

namespace {

// Big enough that no machine hashes it with SHA-512 before the test cancels the run; sparse,
// so it takes no disk space.
constexpr qint64 kBigFileSize = 64LL << 30;

const QString kCheckText = QStringLiteral("123456789");
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kYellow(0xEE, 0xEE, 0x33);

QString ResultField(const MainWindow& window) {
    return Child<QPlainTextEdit>(window, "HashResult")->toPlainText();
}

int ProgressPosition(const MainWindow& window) {
    return Child<QProgressBar>(window, "ProgressBar1")->value();
}

QString RunTitle(const MainWindow& window) {
    return Child<QLabel>(window, "HashCalcTitle")->text();
}

QStringList history(const MainWindow& window) {
    const auto* box = Child<QComboBox>(window, "FileNameBoxEX");
    QStringList entries;
    for (int row = 0; row < box->count(); ++row) {
        entries << box->itemText(row);
    }
    return entries;
}

// Asked only while no window, and so no engine lane, exists: the engine's exports are called
// from one thread at a time.
// No job of any key handed out so far has a run in progress.
bool EngineIdle() {
    for (int32_t key = 1; key <= EngineKeys::last(); ++key) {
        int32_t state = SW_STATE_IDLE;
        if (IO_State(key, &state) == 1 && state != SW_STATE_IDLE && state != SW_STATE_FINISHED) {
            return false;
        }
    }
    return true;
}

void SelectMethod(MainWindow& window, const QString& method) {
    auto* list = Child<QListWidget>(window, "HashSelect");
    const QList<QListWidgetItem*> items = list->findItems(method, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    list->setCurrentItem(items.first(), QItemSelectionModel::ClearAndSelect);
}

void Start(MainWindow& window, const QString& path, const QString& method) {
    Child<QComboBox>(window, "FileNameBoxEX")->setEditText(path);
    SelectMethod(window, method);
    window.startOrCancelRun();
}

QString Expected(QCryptographicHash::Algorithm algorithm, const QByteArray& content) {
    return QString::fromLatin1(QCryptographicHash::hash(content, algorithm).toHex());
}

}  // namespace

class CalcRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void completedRun_data();
    void completedRun();
    void runningLookAndCancel();
    void startWhileEngineEndsRun();
    void readFailurePartWay();
    void fileChangedWhileRead();
    void noticesOfOtherRequestsIgnored_data();
    void noticesOfOtherRequestsIgnored();
    void progressNotices_data();
    void progressNotices();
    void closeDuringRun_data();
    void closeDuringRun();
    void startUp_data();
    void startUp();
    void startRefusals_data();
    void startRefusals();
    void historyIgnoresLetterCase();
    void compareStates_data();
    void compareStates();
    void droppedFiles();
    void twoMethodsAtOnce_data();
    void twoMethodsAtOnce();

private:
    // Starts hashing the big file, which goes on far longer than any test, and returns once the
    // run has reached the engine.
    void StartLongRun(MainWindow& window);
    // Cancels the run and waits for the engine's confirmation.
    static void CancelRun(MainWindow& window);

    QTemporaryDir directory_;
    QString checkFile_;
    QString bigFile_;
};

void CalcRunTest::initTestCase() {
    QVERIFY(WorkIn(directory_));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    checkFile_ = WriteFile(QStringLiteral("check.txt"), kCheckText.toLatin1());
    QFile big(QStringLiteral("big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(kBigFileSize));
    bigFile_ = QFileInfo(big).absoluteFilePath();
}

void CalcRunTest::init() {
    QFile::remove(QStringLiteral("Sumwise.config"));
    QFile::remove(QStringLiteral("xdg/sumwise/Sumwise.config"));  // stored from the panel
    // A run that an earlier test cancelled may still be ending.
    QTRY_VERIFY_WITH_TIMEOUT(EngineIdle(), kPatienceMs);
}

void CalcRunTest::StartLongRun(MainWindow& window) {
    Start(window, bigFile_, QStringLiteral("SHA-512"));
    // The start waits for the checksum files beside the file to be read.
    QTRY_VERIFY_WITH_TIMEOUT(window.calcRun()->isRunning(), kPatienceMs);
}

void CalcRunTest::CancelRun(MainWindow& window) {
    QSignalSpy confirmed(window.calcRun(), &CalcRun::cancelled);
    window.startOrCancelRun();
    QVERIFY(confirmed.wait(kPatienceMs));
}

void CalcRunTest::completedRun_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("balloon");

    const QByteArray check = kCheckText.toLatin1();
    QTest::newRow("CRC16") << QStringLiteral("CRC16") << check << QStringLiteral("6F91") << true;
    QTest::newRow("CRC32") << QStringLiteral("CRC32") << check << QStringLiteral("CBF43926")
                           << true;
    QTest::newRow("MD5") << QStringLiteral("MD5") << check
                         << Expected(QCryptographicHash::Md5, check) << true;
    QTest::newRow("SHA-1") << QStringLiteral("SHA-1") << check
                           << Expected(QCryptographicHash::Sha1, check) << true;
    QTest::newRow("SHA-256") << QStringLiteral("SHA-256") << check
                             << Expected(QCryptographicHash::Sha256, check) << true;
    QTest::newRow("SHA-512, balloon of four lines")
        << QStringLiteral("SHA-512") << check << Expected(QCryptographicHash::Sha512, check)
        << true;
    const QByteArray blocks(3 * 16384 + 7, 'x');
    QTest::newRow("several blocks, balloon off")
        << QStringLiteral("SHA-256") << blocks << Expected(QCryptographicHash::Sha256, blocks)
        << false;
    QTest::newRow("empty file") << QStringLiteral("MD5") << QByteArray()
                                << Expected(QCryptographicHash::Md5, QByteArray()) << true;
}

void CalcRunTest::completedRun() {
    QFETCH(QString, method);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(bool, balloon);
    if (!balloon) {
        WriteFile(QStringLiteral("Sumwise.config"),
                  "<?xml version=\"1.0\"?><Config version=\"1.0\">"
                  "<ShowBalloonHint>False</ShowBalloonHint></Config>");
    }
    const QString path = WriteFile(QStringLiteral("input.dat"), content);
    auto window = ShownWindow();
    Child<QComboBox>(*window, "FileNameBoxEX")->setEditText(path);
    SelectMethod(*window, method);
    QTest::mouseClick(Child<QWidget>(*window, "RunHashCalc"), Qt::LeftButton);
    QVERIFY(window->isRunning());

    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(ResultField(*window), expected);
    QCOMPARE(StatusText(*window),
             QStringLiteral("ハッシュ計算完了（チェックサムファイルが見つかりません）"));
    QCOMPARE(StatusColour(*window), kWhite);
    QCOMPARE(RunTitle(*window), QStringLiteral("実行"));
    QVERIFY(Child<QLabel>(*window, "HashCalcIcon")->isVisible());
    QVERIFY(!Child<QLabel>(*window, "HashCalcIcon_Stop")->isVisible());
    QCOMPARE(Child<QWidget>(*window, "RunHashCalc")->toolTip(),
             QStringLiteral("ハッシュを計算します"));
    QCOMPARE(ProgressPosition(*window), content.isEmpty() ? 0 : 100);

    const QString description = QStringLiteral("ファイル：input.dat") + UiText::lineBreak() +
                                QStringLiteral("タイプ：") + method;
    QCOMPARE(Child<QLabel>(*window, "LBHashResult")->toolTip(), description);
    QCOMPARE(window->tray().toolTip, QStringLiteral("ハッシュ計算完了"));
    if (balloon) {
        QCOMPARE(window->tray().balloonsShown, 1);
        QCOMPARE(window->tray().balloonTitle, QStringLiteral("ハッシュ計算完了"));
        QCOMPARE(window->tray().balloonText,
                 description + UiText::lineBreak() + UiText::wrapString(expected, 40));
    } else {
        QCOMPARE(window->tray().balloonsShown, 0);
    }
    QCOMPARE(window->hashTask().fileName, path);
    QCOMPARE(window->hashTask().hashName, method);
    QCOMPARE(history(*window), QStringList{path});
}

void CalcRunTest::runningLookAndCancel() {
    auto window = ShownWindow();
    Start(*window, bigFile_, QStringLiteral("SHA-512"));
    QVERIFY(window->isRunning());
    QCOMPARE(RunTitle(*window), QStringLiteral("中断"));
    QVERIFY(!Child<QLabel>(*window, "HashCalcIcon")->isVisible());
    QVERIFY(Child<QLabel>(*window, "HashCalcIcon_Stop")->isVisible());
    QCOMPARE(Child<QWidget>(*window, "RunHashCalc")->toolTip(),
             QStringLiteral("ハッシュ計算を中断します"));
    QCOMPARE(StatusText(*window), QStringLiteral("ハッシュ計算中..."));
    QCOMPARE(window->tray().toolTip, QStringLiteral("ハッシュ計算中..."));
    QVERIFY(ResultField(*window).isEmpty());

    // Progress: size in the locale's format, whole per cent, one blank at the end.
    const QRegularExpression progress(QStringLiteral(
        "^ハッシュ計算中\\.\\.\\. ([0-9,]+\\.[0-9]{2} (KiB|MiB|GiB)|[0-9,]+ バイト) / "
        "64\\.00 GiB \\([0-9]+%\\) ([0-9.,]+ (バイト|KiB|MiB|GiB)/s 残り.*)?$"));
    QTRY_VERIFY_WITH_TIMEOUT(progress.match(StatusText(*window)).hasMatch(), kPatienceMs);
    QCOMPARE(window->tray().toolTip,
             QStringLiteral("タイプ：SHA-512") + UiText::lineBreak() + StatusText(*window));

    // The button's second press cancels (called directly, so that no event is handled on the
    // way). The window is ready at once, before the engine has even been told: its
    // confirmation can only come through the event loop, which has not run since.
    QSignalSpy confirmed(window->calcRun(), &CalcRun::cancelled);
    const QString statusAtCancel = StatusText(*window);
    const int barAtCancel = ProgressPosition(*window);
    window->startOrCancelRun();
    QVERIFY(!window->isRunning());
    QCOMPARE(RunTitle(*window), QStringLiteral("実行"));
    QVERIFY(Child<QLabel>(*window, "HashCalcIcon")->isVisible());
    QVERIFY(!Child<QLabel>(*window, "HashCalcIcon_Stop")->isVisible());
    QCOMPARE(confirmed.count(), 0);
    QCOMPARE(StatusText(*window), statusAtCancel);

    // Progress that the engine sent before it stopped is not shown.
    window->calcRun()->lane()->take(0, window->calcRun()->request(), EngineLane::Update,
                                    kBigFileSize / 2, QString());
    QCOMPARE(StatusText(*window), statusAtCancel);
    QCOMPARE(ProgressPosition(*window), barAtCancel);

    // The engine's confirmation says so.
    QVERIFY(confirmed.wait(kPatienceMs));
    QCOMPARE(StatusText(*window), QStringLiteral("中断しました"));
    QCOMPARE(StatusColour(*window), kWhite);
    QCOMPARE(window->tray().toolTip, QStringLiteral("中断しました"));
    QCOMPARE(ProgressPosition(*window), barAtCancel);
    QVERIFY(ResultField(*window).isEmpty());
    QVERIFY(!window->isRunning());
}

void CalcRunTest::startWhileEngineEndsRun() {
    auto window = ShownWindow();
    StartLongRun(*window);
    QTRY_VERIFY_WITH_TIMEOUT(StatusText(*window).endsWith(QStringLiteral("%) ")), kPatienceMs);
    const quint64 cancelledRequest = window->calcRun()->request();
    QSignalSpy confirmed(window->calcRun(), &CalcRun::cancelled);

    // Cancelled and started again at once, while the engine still ends the cancelled run: the
    // lane waits for it, and the new run goes through with the right result. With checksum
    // files turned off none is read first: both requests reach the lane before any event is
    // handled.
    QTest::mouseClick(Child<QWidget>(*window, "RunConfig"), Qt::LeftButton);
    Child<QAbstractButton>(*window, "Cfg_CompareChecksumFiles")->click();
    Child<QAbstractButton>(*window, "BT_OK")->click();
    window->startOrCancelRun();
    Start(*window, checkFile_, QStringLiteral("CRC32"));
    QVERIFY(window->calcRun()->isRunning());
    QVERIFY(window->calcRun()->request() > cancelledRequest);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(ResultField(*window), QStringLiteral("CBF43926"));
    QCOMPARE(StatusText(*window), QStringLiteral("ハッシュ計算完了"));

    // The cancelled run's end, however late it comes, is not shown over the new result.
    window->calcRun()->lane()->take(0, cancelledRequest, EngineLane::Cancelled, 0, QString());
    QCOMPARE(confirmed.count(), 0);
    QCOMPARE(StatusText(*window), QStringLiteral("ハッシュ計算完了"));
    QCOMPARE(ResultField(*window), QStringLiteral("CBF43926"));
}

void CalcRunTest::readFailurePartWay() {
    // The process's own memory file opens as a regular file, and reading its first page fails.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    if (!QFileInfo(unreadable).isFile()) {
        QSKIP("no /proc/self/mem here");
    }
    auto window = ShownWindow();
    Start(*window, unreadable, QStringLiteral("SHA-256"));
    QVERIFY(window->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    const QString readError =
        QStringLiteral("ファイルの読み込みに失敗しました（読み取り中にエラーが発生しました）");
    QCOMPARE(StatusText(*window), readError);
    QCOMPARE(StatusColour(*window), kYellow);
    QVERIFY(ResultField(*window).isEmpty());
    QVERIFY(Child<QLabel>(*window, "LBHashResult")->toolTip().isEmpty());
    QCOMPARE(RunTitle(*window), QStringLiteral("実行"));
    QCOMPARE(window->tray().balloonsShown, 0);
    QCOMPARE(window->tray().toolTip, readError);
}

void CalcRunTest::fileChangedWhileRead() {
    QFile held(QStringLiteral("held.bin"));
    QVERIFY(held.open(QIODevice::ReadWrite));
    QVERIFY(held.resize(kBigFileSize));
    auto window = ShownWindow();
    QSignalSpy begun(window->calcRun(), &CalcRun::begun);
    Start(*window, QFileInfo(held).absoluteFilePath(), QStringLiteral("SHA-256"));
    QVERIFY(begun.wait(kPatienceMs));
    // Cut short while the engine reads it: what it read stands for no version of the file.
    QVERIFY(held.resize(4096));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(StatusText(*window),
             u"ファイルの読み込みに失敗しました（読み込み中にファイルが変更されました）"_qs);
    QCOMPARE(StatusColour(*window), kYellow);
    QVERIFY(ResultField(*window).isEmpty());
}

void CalcRunTest::noticesOfOtherRequestsIgnored_data() {
    QTest::addColumn<int>("kind");  // 0: the lane's refusal
    QTest::addColumn<qint64>("value");
    QTest::newRow("start") << int(EngineLane::Start) << qint64(100);
    QTest::newRow("progress") << int(EngineLane::Update) << qint64(50);
    QTest::newRow("done") << int(EngineLane::Done) << qint64(0);
    QTest::newRow("cancelled") << int(EngineLane::Cancelled) << qint64(0);
    QTest::newRow("failed") << int(EngineLane::Failed) << qint64(0);
    QTest::newRow("refused") << 0 << qint64(0);
}

void CalcRunTest::noticesOfOtherRequestsIgnored() {
    QFETCH(int, kind);
    QFETCH(qint64, value);
    auto window = ShownWindow();
    StartLongRun(*window);
    const QString status = StatusText(*window);
    const int bar = ProgressPosition(*window);
    EngineLane* lane = window->calcRun()->lane();
    const quint64 current = window->calcRun()->request();
    for (quint64 other : {current - 1, current + 1, quint64(0)}) {
        if (kind == 0) {
            lane->takeRefusal(0, other, ReadFailure::NotFound);
        } else {
            lane->take(0, other, kind, value, QStringLiteral("CBF43926"));
        }
    }
    QVERIFY(window->isRunning());
    QCOMPARE(StatusText(*window), status);
    QCOMPARE(ProgressPosition(*window), bar);
    QCOMPARE(RunTitle(*window), QStringLiteral("中断"));
    QVERIFY(ResultField(*window).isEmpty());
    CancelRun(*window);
}

void CalcRunTest::progressNotices_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("status");  // empty: the notice is skipped
    QTest::addColumn<int>("bar");

    QTest::newRow("half") << qint64(2'000'000) << qint64(1'000'000) << qint64(500)
                          << QStringLiteral("ハッシュ計算中... 976.56 KiB / 1.91 MiB (50%) ") << 50;
    QTest::newRow("truncated share")
        << qint64(100) << qint64(29) << qint64(0)
        << QStringLiteral("ハッシュ計算中... 29 バイト / 100 バイト (28%) ") << 28;
    QTest::newRow("more than the total")
        << qint64(100) << qint64(150) << qint64(0)
        << QStringLiteral("ハッシュ計算中... 150 バイト / 100 バイト (100%) ") << 100;
    QTest::newRow("after a second, with speed and time left")
        << qint64(3'221'225'472) << qint64(1'073'741'824) << qint64(2000)
        << QStringLiteral("ハッシュ計算中... 1.00 GiB / 3.00 GiB (33%) 512.0 MiB/s 残り4秒") << 33;
    QTest::newRow("total unknown") << qint64(0) << qint64(10) << qint64(2000) << QString() << 0;
}

void CalcRunTest::progressNotices() {
    QFETCH(qint64, total);
    QFETCH(qint64, done);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, status);
    QFETCH(int, bar);
    auto window = ShownWindow();
    Start(*window, bigFile_, QStringLiteral("SHA-1"));
    QTRY_VERIFY_WITH_TIMEOUT(window->calcRun()->isRunning(), kPatienceMs);
    // The engine's own notices may have been shown while the start waited; none is from here on.
    const QString statusBefore = StatusText(*window);
    const QString trayBefore = window->tray().toolTip;
    EngineLane* lane = window->calcRun()->lane();
    const quint64 request = window->calcRun()->request();
    lane->take(0, request, EngineLane::Start, total, QString());
    // The time since reading began is given, not measured, so that a busy machine changes
    // nothing here.
    emit window->calcRun()->progressed(done, total, elapsedMs);
    if (status.isEmpty()) {
        QCOMPARE(StatusText(*window), statusBefore);
        QCOMPARE(window->tray().toolTip, trayBefore);
    } else {
        QCOMPARE(StatusText(*window), status);
        QCOMPARE(window->tray().toolTip,
                 QStringLiteral("タイプ：SHA-1") + UiText::lineBreak() + status);
    }
    QCOMPARE(ProgressPosition(*window), bar);
    // The start notice of a run puts the bar back to 0.
    lane->take(0, request, EngineLane::Start, total, QString());
    QCOMPARE(ProgressPosition(*window), 0);
    CancelRun(*window);
}

void CalcRunTest::closeDuringRun_data() {
    QTest::addColumn<bool>("closeFirst");
    QTest::newRow("closed, then destroyed") << true;
    QTest::newRow("destroyed while running") << false;
}

void CalcRunTest::closeDuringRun() {
    QFETCH(bool, closeFirst);
    auto window = ShownWindow();
    Start(*window, bigFile_, QStringLiteral("SHA-512"));
    QTRY_VERIFY_WITH_TIMEOUT(StatusText(*window).endsWith(QStringLiteral("%) ")), kPatienceMs);
    if (closeFirst) {
        // Closing returns at once; the engine's confirmation follows.
        QSignalSpy confirmed(window->calcRun(), &CalcRun::cancelled);
        QVERIFY(window->close());
        QVERIFY(!window->isRunning());
        QCOMPARE(confirmed.count(), 0);
        QVERIFY(confirmed.wait(kPatienceMs));
        QCOMPARE(StatusText(*window), QStringLiteral("中断しました"));
    }
    window.reset();

    // No notice reaches the destroyed window (a crash here, or an error under the address
    // sanitizer, would show it). The next window runs at once, also while the engine still
    // ends the old run, and takes no notice of it.
    auto next = ShownWindow();
    Start(*next, checkFile_, QStringLiteral("CRC32"));
    QTRY_VERIFY_WITH_TIMEOUT(!next->isRunning(), kPatienceMs);
    QCOMPARE(ResultField(*next), QStringLiteral("CBF43926"));
}

void CalcRunTest::startUp_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("result");

    QTest::newRow("no argument") << QStringList() << QString() << QString() << QString();
    QTest::newRow("a file") << QStringList{QStringLiteral("check.txt")}
                            << QStringLiteral("check.txt")
                            << QStringLiteral(
                                   "ハッシュ計算完了（チェックサムファイルが見つかりません）")
                            << Expected(QCryptographicHash::Md5, kCheckText.toLatin1());
    QTest::newRow("a file that does not exist")
        << QStringList{QStringLiteral("missing.txt")} << QStringLiteral("missing.txt")
        << QStringLiteral("ファイルの読み込みに失敗しました（ファイルが見つかりません）")
        << QString();
}

void CalcRunTest::startUp() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, box);
    QFETCH(QString, status);
    QFETCH(QString, result);

    // As the program starts: the run begins before the window is first shown.
    MainWindow window(StartArguments::parse(arguments));
    QCOMPARE(window.startsWithFile(), !arguments.isEmpty());
    QCOMPARE(Child<QComboBox>(window, "FileNameBoxEX")->currentText(), box);
    window.startCommandLineFile();
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), kPatienceMs);
    QCOMPARE(StatusText(window), status);
    QCOMPARE(ResultField(window), result);
    if (arguments.isEmpty()) {
        QCOMPARE(ProgressPosition(window), 0);
        QVERIFY(history(window).isEmpty());
    }
}

void CalcRunTest::startRefusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("methodSelected");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("entersHistory");

    const QString notFound =
        QStringLiteral("ファイルの読み込みに失敗しました（ファイルが見つかりません）");
    const QString folder = QStringLiteral(
        "ファイルの読み込みに失敗しました（フォルダーです。ファイルを指定してください）");
    QTest::newRow("empty box") << QString() << true
                               << QStringLiteral("ファイル名が指定されていません") << false;
    QTest::newRow("no method selected")
        << QStringLiteral("check.txt") << false
        << QStringLiteral("ハッシュの計算方法が選択されていません") << false;
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << true << notFound << true;
    QTest::newRow("folder") << QStringLiteral(".") << true << folder << true;
    // Names too long for the file system go to it all the same, and fail as open() says.
    QTest::newRow("a name longer than a folder entry takes")
        << QStringLiteral("/") + QString(1023, u'x') << true << notFound << true;
    QTest::newRow("a path longer than the system takes")
        << QString(QStringLiteral("/x")).repeated(2100) << true << notFound << true;
}

void CalcRunTest::startRefusals() {
    QFETCH(QString, path);
    QFETCH(bool, methodSelected);
    QFETCH(QString, status);
    QFETCH(bool, entersHistory);
    auto window = ShownWindow();
    auto* box = Child<QComboBox>(*window, "FileNameBoxEX");
    // A result on display from before never stands beside a start that failed.
    QGuiApplication::clipboard()->setText(QStringLiteral("cbf43926"));
    window->pasteResultFromClipboard();
    box->setEditText(path);
    if (!methodSelected) {
        Child<QListWidget>(*window, "HashSelect")->clearSelection();
    }
    window->startOrCancelRun();
    // A file the engine cannot open is told when the lane has tried.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(StatusText(*window), status);
    QCOMPARE(StatusColour(*window), kYellow);
    QCOMPARE(RunTitle(*window), QStringLiteral("実行"));
    QCOMPARE(box->currentText(), path);  // nothing is cut
    QVERIFY(ResultField(*window).isEmpty());
    QCOMPARE(history(*window), entersHistory ? QStringList{path} : QStringList());
}

void CalcRunTest::historyIgnoresLetterCase() {
    auto window = ShownWindow();
    for (const QString& path :
         {QStringLiteral("Missing.TXT"), QStringLiteral("missing.txt"), checkFile_}) {
        Start(*window, path, QStringLiteral("MD5"));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    }
    QCOMPARE(history(*window), (QStringList{QStringLiteral("Missing.TXT"), checkFile_}));

    // Naming a file without starting a run leaves the history alone.
    window->setFileName(QStringLiteral("chosen.txt"));
    QCOMPARE(Child<QComboBox>(*window, "FileNameBoxEX")->currentText(),
             QStringLiteral("chosen.txt"));
    QVERIFY(!window->isRunning());
    QCOMPARE(history(*window).size(), 2);
}

void CalcRunTest::droppedFiles() {
    const QString second = WriteFile(QStringLiteral("second.txt"), "abc");
    auto window = ShownWindow();
    auto drop = [&window](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent dropEvent(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropEvent);
        return enter.isAccepted();
    };
    auto* box = Child<QComboBox>(*window, "FileNameBoxEX");

    // Something that is not a local file is not taken.
    QVERIFY(!drop({QUrl(QStringLiteral("https://example.org/file.iso"))}));
    QVERIFY(box->currentText().isEmpty());

    // Two files are hashed into a list in a window of their own, not named here.
    QVERIFY(drop({QUrl::fromLocalFile(checkFile_), QUrl::fromLocalFile(second)}));
    QVERIFY(window->hashListWindow() != nullptr);
    QVERIFY(box->currentText().isEmpty());
    QVERIFY(!window->isRunning());

    // One file is named and hashed.
    QVERIFY(drop({QUrl::fromLocalFile(checkFile_)}));
    QCOMPARE(box->currentText(), checkFile_);
    QVERIFY(window->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(ResultField(*window), Expected(QCryptographicHash::Md5, kCheckText.toLatin1()));

    // A file dropped during the run of another takes its place: that run is cancelled.
    Start(*window, bigFile_, QStringLiteral("MD5"));
    QTRY_VERIFY_WITH_TIMEOUT(StatusText(*window).endsWith(QStringLiteral("%) ")), kPatienceMs);
    drop({QUrl::fromLocalFile(second)});
    QCOMPARE(box->currentText(), second);
    QVERIFY(window->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(ResultField(*window), Expected(QCryptographicHash::Md5, "abc"));
    QCOMPARE(window->hashTask().fileName, second);
}

void CalcRunTest::compareStates_data() {
    QTest::addColumn<QString>("firstRun");  // method of a run before 比較; empty: none
    QTest::addColumn<QString>("change");    // "", "file", "method" or "pasted"
    QTest::addColumn<QString>("compare");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("match");
    QTest::addColumn<QString>("methodAfter");

    const QByteArray check = kCheckText.toLatin1();
    const QString md5 = Expected(QCryptographicHash::Md5, check);
    const QString match = QStringLiteral("一致しました");
    const QString mismatch = QStringLiteral("一致しませんでした");
    const QString onCheckFile = QStringLiteral("（check.txt の MD5）");
    // The value is the result on display, but not the named file's: that file is hashed first.
    QTest::newRow("another file named since the run")
        << QStringLiteral("MD5") << QStringLiteral("file") << md5
        << mismatch + QStringLiteral("（MD5・XXH128 のいずれでも）") << false
        << QStringLiteral("MD5");
    QTest::newRow("another method chosen since the run")
        << QStringLiteral("MD5") << QStringLiteral("method") << md5 << match + onCheckFile << true
        << QStringLiteral("SHA-1");
    QTest::newRow("pasted result")
        << QString() << QStringLiteral("pasted") << md5
        << match + QStringLiteral("（貼り付けた値）") << true << QStringLiteral("MD5");
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("CRC16"), QStringLiteral("6f91")},
        {QStringLiteral("CRC32"), QStringLiteral("CBF43926")},
        {QStringLiteral("MD5"), md5},
        {QStringLiteral("SHA-1"), Expected(QCryptographicHash::Sha1, check)},
        {QStringLiteral("SHA-256"), Expected(QCryptographicHash::Sha256, check)},
        {QStringLiteral("SHA-512"), Expected(QCryptographicHash::Sha512, check).toUpper()},
    };
    for (const auto& [method, value] : values) {
        // 32, 64 and 128 digits may be another method's too: the verdict says which matched.
        const bool shared = value.size() == 32 || value.size() == 64 || value.size() == 128;
        const QString status = shared ? match + QStringLiteral("（%1）").arg(method) : match;
        QTest::addRow("no result yet, %s value runs %s first", qPrintable(method),
                      qPrintable(method))
            << QString() << QString() << value << status << true << method;
    }
    QTest::newRow("value of another method than the result's runs that method")
        << QStringLiteral("MD5") << QString() << values.at(4).second
        << match + QStringLiteral("（SHA-256）") << true << QStringLiteral("SHA-256");
    QTest::newRow("wrong value of the result's method")
        << QStringLiteral("MD5") << QString() << Expected(QCryptographicHash::Md5, "x")
        << mismatch + QStringLiteral("（MD5・XXH128 のいずれでも）") << false
        << QStringLiteral("XXH128");  // the file is hashed as XXH128's too before the mismatch
    // Said in the warning colour: no value, so neither a match nor a mismatch.
    QTest::newRow("not hexadecimal is refused")
        << QStringLiteral("MD5") << QString() << QString(32, u'z') << UiText::notAHashValue()
        << false << QStringLiteral("MD5");
    QTest::newRow("a pasted checksum line is compared by its value")
        << QStringLiteral("MD5") << QString() << md5 + QStringLiteral("  check.txt")
        << match + QStringLiteral("（MD5）") << true << QStringLiteral("MD5");
}

void CalcRunTest::compareStates() {
    QFETCH(QString, firstRun);
    QFETCH(QString, change);
    QFETCH(QString, compare);
    QFETCH(QString, status);
    QFETCH(bool, match);
    QFETCH(QString, methodAfter);
    auto window = ShownWindow();
    auto* box = Child<QComboBox>(*window, "FileNameBoxEX");
    box->setEditText(checkFile_);
    SelectMethod(*window, QStringLiteral("MD5"));
    if (!firstRun.isEmpty()) {
        Start(*window, checkFile_, firstRun);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    }
    if (change == QStringLiteral("file")) {
        box->setEditText(WriteFile(QStringLiteral("other.iso"), "other"));
    } else if (change == QStringLiteral("method")) {
        SelectMethod(*window, QStringLiteral("SHA-1"));
    } else if (change == QStringLiteral("pasted")) {
        QGuiApplication::clipboard()->setText(compare);
        QTest::mouseClick(Child<QWidget>(*window, "Btn_ResultFromClip"), Qt::LeftButton);
    }
    Child<QPlainTextEdit>(*window, "HashCompare")->setPlainText(compare);
    QTest::mouseClick(Child<QWidget>(*window, "RunCompare"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), status, kPatienceMs);
    const bool verdict = status.startsWith(match ? QStringLiteral("一致しました")
                                                 : QStringLiteral("一致しませんでした"));
    QCOMPARE(StatusColour(*window), !verdict ? kYellow
                                    : match  ? QColor(0x33, 0xDD, 0x33)
                                             : QColor(0xDC, 0x33, 0x33));
    const QList<QListWidgetItem*> selected =
        Child<QListWidget>(*window, "HashSelect")->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(), methodAfter);
}

// Two methods of one file run at once, as one run: from one read on one slot, or, for a method the
// first slot already hashes, on a second slot. The run ends once both have, with both results; a
// file changed, or a failure of either slot, ends it with no result at all.
void CalcRunTest::twoMethodsAtOnce_data() {
    QTest::addColumn<QList<int>>("methods");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("failingSlot");      // -1: the file changes while it is read
    QTest::addColumn<QStringList>("results");  // empty: the run fails

    const QByteArray text = kCheckText.toLatin1();
    const QString md5 = Expected(QCryptographicHash::Md5, text);
    const QString blake = Expected(QCryptographicHash::Blake2b_512, text);
    QTest::newRow("both done in one read") << QList<int>{3} << 7 << 0 << QStringList{md5, blake};
    QTest::newRow("several methods and a second one in one read")
        << QList<int>{3, 5} << 7 << 0
        << QStringList{md5 + u' ' + Expected(QCryptographicHash::Sha256, text), blake};
    QTest::newRow("the same method on a second slot")
        << QList<int>{3} << 3 << 0 << QStringList{md5, md5};
    QTest::newRow("file changed while both read it") << QList<int>{6} << 7 << -1 << QStringList();
    QTest::newRow("the one read fails") << QList<int>{6} << 7 << 0 << QStringList();
    QTest::newRow("the second slot fails") << QList<int>{6} << 6 << 1 << QStringList();
}

void CalcRunTest::twoMethodsAtOnce() {
    QFETCH(QList<int>, methods);
    QFETCH(int, second);
    QFETCH(int, failingSlot);
    QFETCH(QStringList, results);
    CalcRun run;
    QSignalSpy begun(&run, &CalcRun::begun);
    QSignalSpy finished(&run, &CalcRun::finished);
    QSignalSpy failed(&run, &CalcRun::failed);
    if (!results.isEmpty()) {
        run.start(checkFile_, methods, second);
        QVERIFY(finished.wait(kPatienceMs));
        QCOMPARE((QStringList{finished.first().at(0).toString().toLower(),
                              finished.first().at(1).toString().toLower()}),
                 results);
        QVERIFY(!run.isRunning());
        return;
    }
    QFile held(QStringLiteral("held-pair.bin"));
    QVERIFY(held.open(QIODevice::ReadWrite));
    QVERIFY(held.resize(kBigFileSize));
    run.start(QFileInfo(held).absoluteFilePath(), methods, second);
    QVERIFY(begun.wait(kPatienceMs));
    ReadFailure reason = ReadFailure::ChangedWhileRead;
    if (failingSlot < 0) {
        QVERIFY(held.resize(4096));
    } else {
        reason = ReadFailure::ReadError;
        run.lane()->take(failingSlot, run.request(), EngineLane::Failed, 0, QString());
    }
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kPatienceMs);
    QCOMPARE(failed.first().at(0).value<ReadFailure>(), reason);
    QVERIFY(!run.isRunning());
    if (failingSlot >= 0) {
        run.lane()->cancel(failingSlot);  // the real run behind the made-up failure still goes
    }
    // The other slot's run is cancelled; its end, when it comes, changes nothing.
    QTRY_VERIFY_WITH_TIMEOUT(EngineIdle(), kPatienceMs);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    QVERIFY(held.remove());
}

QTEST_MAIN(CalcRunTest)
#include "calcrun_test.moc"
