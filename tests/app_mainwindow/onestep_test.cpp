// A file named in any way, with a checksum file beside it that lists it: the window takes the
// listed value and method, runs through the real engine and compares at once, naming the
// checksum file. Typed values, files no checksum file lists and the setting turned off leave
// the window as it always was. The checksum files are read on a worker thread: a start waits
// for them, and what they list for a file no longer named is never shown.
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <memory>

#include "calcrun.h"
#include "enginekeys.h"
#include "explorerpanel.h"
#include "mainwindow.h"
#include "startarguments.h"
#include "sumworks.h"
#include "uitext.h"
#include "verifywindow.h"

#ifdef SUMWISE_SIGNATURE_TESTS
#include "test_material.h"
#endif
#include "window_probe.h"

namespace {

const QByteArray kContent = "123456789";
const QString kCrc32 = QStringLiteral("CBF43926");
const QColor kGreen(0x33, 0xDD, 0x33);
const QColor kRed(0xDC, 0x33, 0x33);
const QColor kYellow(0xEE, 0xEE, 0x33);
const QString kSignedHead = QStringLiteral("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n");
const QString kSignature = QStringLiteral(
    "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE0123456789abcdef+/=\n=AbCd\n"
    "-----END PGP SIGNATURE-----\n");

QString Hex(QCryptographicHash::Algorithm algorithm, const QByteArray& content = kContent) {
    return QString::fromLatin1(QCryptographicHash::hash(content, algorithm).toHex());
}

const QString kMd5 = Hex(QCryptographicHash::Md5);
const QString kSha1 = Hex(QCryptographicHash::Sha1);
const QString kSha256 = Hex(QCryptographicHash::Sha256);
const QString kSha512 = Hex(QCryptographicHash::Sha512);
const QString kBlake2b = Hex(QCryptographicHash::Blake2b_512);

using Files = QList<std::pair<QString, QString>>;  // name and content

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

QString CompareField(const MainWindow& window) {
    return Child<QPlainTextEdit>(window, "HashCompare")->toPlainText();
}

QString SelectedMethod(const MainWindow& window) {
    const QList<QListWidgetItem*> items = Child<QListWidget>(window, "HashSelect")->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

QString CompareHint(const MainWindow& window) {
    return Child<QLabel>(window, "Label4")->toolTip();
}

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

void Drop(MainWindow& window, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

void ClickInExplorer(MainWindow& window, const QString& path) {
    auto* shell = Child<ExplorerPanel>(window, "PL_Shell");
    QTableView* list = shell->fileList();
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    QVERIFY(model != nullptr);
    shell->showFolder(QFileInfo(path).path());
    QTRY_VERIFY_WITH_TIMEOUT(
        model->index(path).isValid() && list->visualRect(model->index(path)).isValid(),
        kPatienceMs);
    // As the user scrolls to it before the click.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            list->scrollTo(model->index(path));
            return list->viewport()->rect().contains(list->visualRect(model->index(path)));
        }(),
        kPatienceMs);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(model->index(path)).center());
}

// Holds the reading of checksum files, which runs on the global thread pool: the pool gets one
// thread, kept busy by a task that waits for release(). Readings asked for meanwhile wait in
// line, then run one after the other in the order they were asked for.
class LookUpHold {
public:
    LookUpHold() : threads_(Pool()->maxThreadCount()) {
        Pool()->waitForDone();
        Pool()->setMaxThreadCount(1);
        Pool()->start([this] {
            started_.release();
            gate_.acquire();
        });
        started_.acquire();
    }
    ~LookUpHold() {
        release();
        Pool()->waitForDone();
        Pool()->setMaxThreadCount(threads_);
    }
    LookUpHold(const LookUpHold&) = delete;
    LookUpHold& operator=(const LookUpHold&) = delete;

    void release() {
        if (!released_) {
            released_ = true;
            gate_.release();
        }
    }
    // Releases the readings, waits for all of them to end and hands every answer to the window.
    void releaseAndDeliver() {
        release();
        Pool()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

private:
    static QThreadPool* Pool() { return QThreadPool::globalInstance(); }

    const int threads_;
    QSemaphore started_;
    QSemaphore gate_;
    bool released_ = false;
};

}  // namespace

class OneStepTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void eachShapeIsComparedAtOnce_data();
    void eachShapeIsComparedAtOnce();
    void eachWayOfNamingTheFile_data();
    void eachWayOfNamingTheFile();
    void checksumFileNamed_data();
    void checksumFileNamed();
    void resultCopiedAsChecksumLine();
    void leftAlone_data();
    void leftAlone();
    void listedValueGivesWayToTheUser();
    void typedValueAndListInOneRun_data();
    void typedValueAndListInOneRun();
    void valueComparedForAnotherFileGivesWay();
    void valueOfTwoMethodsIsTriedAsEach_data();
    void valueOfTwoMethodsIsTriedAsEach();
    void readingForAFileNoLongerNamedIsDropped_data();
    void readingForAFileNoLongerNamedIsDropped();
    void startWaitsForTheReading_data();
    void startWaitsForTheReading();
#ifdef SUMWISE_SIGNATURE_TESTS
    void signedListColoursTheVerdict_data();
    void signedListColoursTheVerdict();
#endif

private:
    // A fresh folder holding the file "x.iso" and `files`; returns the file's path.
    QString FolderWith(const Files& files);

    QTemporaryDir directory_;
    int folders_ = 0;
};

void OneStepTest::initTestCase() {
    QVERIFY(WorkIn(directory_));
    // The user's GnuPG keyring is one the tests choose: empty unless a test puts keys in it.
    QVERIFY(QDir().mkpath(QStringLiteral("gnupg")));
    QVERIFY(QFile::setPermissions(QStringLiteral("gnupg"), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner));
    qputenv("GNUPGHOME", QFile::encodeName(directory_.filePath(QStringLiteral("gnupg"))));
}

void OneStepTest::init() {
    QFile::remove(QStringLiteral("xdg/sumwise/Sumwise.config"));
    // A run that an earlier test left may still be ending.
    QTRY_VERIFY_WITH_TIMEOUT(EngineIdle(), kPatienceMs);
}

QString OneStepTest::FolderWith(const Files& files) {
    const QString folder = directory_.filePath(QStringLiteral("f%1").arg(++folders_));
    if (!QDir().mkpath(folder)) {
        qFatal("cannot make %s", qPrintable(folder));
    }
    const QString file = folder + QStringLiteral("/x.iso");
    write(file, kContent);
    for (const auto& [name, content] : files) {
        write(folder + u'/' + name, content.toUtf8());
    }
    return file;
}

void OneStepTest::eachShapeIsComparedAtOnce_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("unverified");  // the label's hint says the signature is unchecked

    const QString other = Hex(QCryptographicHash::Sha256, "other") + QStringLiteral("  y.iso\n");
    QTest::newRow("SHA256SUMS") << Files{{"SHA256SUMS", other + kSha256 + "  x.iso\n"}} << "SHA-256"
                                << "一致しました（SHA256SUMS）" << false;
    QTest::newRow("sha512sums in lower case, ./ before the name")
        << Files{{"sha512sums", kSha512 + "  ./x.iso\n"}} << "SHA-512"
        << "一致しました（sha512sums）" << false;
    QTest::newRow("MD5SUMS, binary mark, upper-case value")
        << Files{{"MD5SUMS", kMd5.toUpper() + " *x.iso\n"}} << "MD5"
        << "一致しました（MD5SUMS）" << false;
    // Its signature is checked and cannot be read: the match is qualified, in the warning tone.
    QTest::newRow("clear-signed CHECKSUM with tags")
        << Files{{"CHECKSUM", kSignedHead + "SHA1 (x.iso) = " + kSha1 + "\n" + kSignature}}
        << "SHA-1"
        << "一致しました（CHECKSUM） — 署名を確認できません: " << true;
    QTest::newRow("release-CHECKSUM")
        << Files{{"release-CHECKSUM", "SHA512 (x.iso) = " + kSha512 + "\n"}} << "SHA-512"
        << "一致しました（release-CHECKSUM）" << false;
    QTest::newRow(".sfv") << Files{{"disc.SFV", "; made by hand\nx.iso " + kCrc32 + "\n"}}
                          << "CRC32"
                          << "一致しました（disc.SFV）" << false;
    QTest::newRow("NAME.sha256 holding only the value")
        << Files{{"x.iso.sha256", kSha256 + "\n"}} << "SHA-256"
        << "一致しました（x.iso.sha256）" << false;
    QTest::newRow("NAME.MD5SUM with the name")
        << Files{{"x.iso.MD5SUM", kMd5 + "  x.iso\n"}} << "MD5"
        << "一致しました（x.iso.MD5SUM）" << false;
    QTest::newRow("wrong value") << Files{{"SHA256SUMS",
                                           Hex(QCryptographicHash::Sha256, "x") + "  x.iso\n"}}
                                 << "SHA-256"
                                 << "一致しませんでした（SHA256SUMS）" << false;
    QTest::newRow("two files list it: the stronger method wins")
        << Files{{"MD5SUMS", kMd5 + "  x.iso\n"}, {"SHA512SUMS", kSha512 + "  x.iso\n"}}
        << "SHA-512"
        << "一致しました（SHA512SUMS）" << false;
    QTest::newRow("b2sums.txt: 128 digits of BLAKE2b-512")
        << Files{{"b2sums.txt", kBlake2b + "  x.iso\n"}} << "BLAKE2b-512"
        << "一致しました（b2sums.txt）" << false;
    QTest::newRow("DIGESTS with BLAKE2b-512 and SHA-512 under method headers")
        << Files{{"x.iso.DIGESTS", "# BLAKE2B HASH\n" + kBlake2b + "  x.iso\n# SHA512 HASH\n" +
                                       kSha512 + "  x.iso\n"}}
        << "BLAKE2b-512"
        << "一致しました（x.iso.DIGESTS）" << false;
}

void OneStepTest::eachShapeIsComparedAtOnce() {
    QFETCH(Files, files);
    QFETCH(QString, method);
    QFETCH(QString, status);
    QFETCH(bool, unverified);

    const QString file = FolderWith(files);
    MainWindow window(StartArguments::parse({file}));
    window.startCommandLineFile();
    window.show();
    // A verdict qualified by its signature goes on with the reason.
    const bool qualified = status.endsWith(QStringLiteral(": "));
    QTRY_VERIFY2_WITH_TIMEOUT(
        qualified ? StatusText(window).startsWith(status) : StatusText(window) == status,
        qPrintable(StatusText(window)), kPatienceMs);
    QCOMPARE(StatusColour(window), qualified                                           ? kYellow
                                   : status.startsWith(QStringLiteral("一致しました")) ? kGreen
                                                                                       : kRed);
    QCOMPARE(window.hashTask().hashName, method);
    QCOMPARE(SelectedMethod(window), method);
    QVERIFY(!CompareField(window).isEmpty());
    QCOMPARE(CompareHint(window).contains(QStringLiteral("の署名は検証されていません")),
             unverified);
}

void OneStepTest::eachWayOfNamingTheFile_data() {
    QTest::addColumn<QString>("way");

    QTest::newRow("command line") << "argument";
    QTest::newRow("file box and Enter") << "box";
    QTest::newRow("drop") << "drop";
    QTest::newRow("open dialog") << "dialog";
    QTest::newRow("explorer") << "explorer";
    QTest::newRow("history") << "history";
}

// Each way of naming a file goes on by itself to the verdict on the list beside it.
void OneStepTest::eachWayOfNamingTheFile() {
    QFETCH(QString, way);

    // Enough neighbours sorted before it that the file is out of sight until the list scrolls.
    Files files{{"SHA256SUMS", kSha256 + "  x.iso\n"}};
    for (int neighbour = 0; neighbour < 200; ++neighbour) {
        files.push_back({QStringLiteral("n%1.bin").arg(neighbour, 3, 10, QLatin1Char('0')), {}});
    }
    const QString file = FolderWith(files);
    const QStringList arguments =
        way == QStringLiteral("argument") ? QStringList{file} : QStringList{};
    MainWindow window(StartArguments::parse(arguments));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kPatienceMs));
    if (way == QStringLiteral("argument")) {
        window.startCommandLineFile();
    } else if (way == QStringLiteral("box")) {
        auto* box = Child<QComboBox>(window, "FileNameBoxEX");
        box->setEditText(file);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    } else if (way == QStringLiteral("drop")) {
        Drop(window, file);
    } else if (way == QStringLiteral("dialog")) {
        window.checkFile(file);  // what the dialogs do with the accepted file
    } else if (way == QStringLiteral("history")) {
        auto* box = Child<QComboBox>(window, "FileNameBoxEX");
        box->addItem(file);
        box->setEditText(QStringLiteral("another.iso"));
        // What picking it from the list does: the box shows it, then tells it was chosen.
        box->setCurrentIndex(0);
        emit box->activated(0);
    } else {
        ClickInExplorer(window, file);
    }
    QVERIFY(window.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(CompareField(window), kSha256, kPatienceMs);
    QCOMPARE(SelectedMethod(window), QStringLiteral("SHA-256"));
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(window), QStringLiteral("一致しました（SHA256SUMS）"),
                              kPatienceMs);
    // The explorer shows the file among its neighbours, whichever way it was named.
    const auto* shell = Child<ExplorerPanel>(window, "PL_Shell");
    QTRY_COMPARE_WITH_TIMEOUT(shell->selectedFilePath(), file, kPatienceMs);
    const QTableView* list = shell->fileList();
    const QPersistentModelIndex shown = list->selectionModel()->selectedRows().value(0);
    QTRY_VERIFY_WITH_TIMEOUT(list->viewport()->rect().contains(list->visualRect(shown)),
                             kPatienceMs);
}

// A checksum file named to the window is verified, whichever way it is opened, dropped or named
// at start; clicked in the explorer it is hashed, as a file of its own.
void OneStepTest::checksumFileNamed_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("verified");

    QTest::newRow("command line") << "argument" << true;
    QTest::newRow("drop") << "drop" << true;
    QTest::newRow("open dialog") << "dialog" << true;
    QTest::newRow("explorer") << "explorer" << false;
}

void OneStepTest::checksumFileNamed() {
    QFETCH(QString, way);
    QFETCH(bool, verified);

    const QString list =
        QFileInfo(FolderWith({{"SHA256SUMS", kSha256 + "  x.iso\n"}})).dir().filePath("SHA256SUMS");
    const QStringList arguments =
        way == QStringLiteral("argument") ? QStringList{list} : QStringList{};
    MainWindow window(StartArguments::parse(arguments));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kPatienceMs));
    if (way == QStringLiteral("argument")) {
        window.startCommandLineFile();
    } else if (way == QStringLiteral("drop")) {
        Drop(window, list);
    } else if (way == QStringLiteral("dialog")) {
        // What 開く does with the file the dialog accepted.
        window.openPaths({list}, CheckRoute::Arrival::OpenDialog);
    } else {
        ClickInExplorer(window, list);
    }
    if (verified) {
        QTRY_VERIFY_WITH_TIMEOUT(
            window.verifyWindow() != nullptr && window.verifyWindow()->isVisible(), kPatienceMs);
        QCOMPARE(window.hashTask().fileName, QString());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(window.hashTask().fileName, list, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), kPatienceMs);
        QCOMPARE(window.verifyWindow(), nullptr);
    }
}

void OneStepTest::resultCopiedAsChecksumLine() {
    const QString file = FolderWith({});
    auto window = ShownWindow();
    window->checkFile(file);
    QTRY_VERIFY_WITH_TIMEOUT(
        !window->isRunning() &&
            !Child<QPlainTextEdit>(*window, "HashResult")->toPlainText().isEmpty(),
        kPatienceMs);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Ctrl+Shift+C: the line sumwise-cli prints, with the file's name alone.
    Child<QAction>(*window, "CopyResultLine")->trigger();
    QCOMPARE(clipboard->text(), kMd5 + QStringLiteral("  x.iso"));
    window->copyResultLine(ResultLine::Form::Bsd);
    QCOMPARE(clipboard->text(), QStringLiteral("MD5 (x.iso) = ") + kMd5);

    // The method chosen since is not the result's: the line keeps the run's method.
    auto* methods = Child<QListWidget>(*window, "HashSelect");
    methods->setCurrentItem(
        methods->findItems(QStringLiteral("SHA-256"), Qt::MatchExactly).first());
    Child<QAction>(*window, "CopyResultLine")->trigger();
    QCOMPARE(clipboard->text(), kMd5 + QStringLiteral("  x.iso"));

    // A pasted result belongs to no file: no line, the clipboard keeps what it had.
    clipboard->setText(kSha256);
    QTest::mouseClick(Child<QWidget>(*window, "Btn_ResultFromClip"), Qt::LeftButton);
    clipboard->setText(QStringLiteral("kept"));
    Child<QAction>(*window, "CopyResultLine")->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));
}

void OneStepTest::leftAlone_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("config");  // settings file; empty: none; "panel": turned off there
    QTest::addColumn<QString>("typed");   // in the comparison field before the file is named
    QTest::addColumn<QString>("status");  // after the run

    const Files listing = {{"SHA256SUMS", kSha256 + "  x.iso\n"}};
    QTest::newRow("no checksum file lists the file")
        << Files{{"SHA256SUMS", kSha256 + "  sub/x.iso\n"}, {"notes.txt", kSha256 + "  x.iso\n"}}
        << QString() << QString()
        << QStringLiteral("ハッシュ計算完了（チェックサムファイルが見つかりません）");
    QTest::newRow("setting off")
        << listing << "<Config><CompareWithChecksumFiles>False</CompareWithChecksumFiles></Config>"
        << QString() << QStringLiteral("ハッシュ計算完了");
    QTest::newRow("setting turned off in the panel")
        << listing << "panel" << QString() << QStringLiteral("ハッシュ計算完了");
    QTest::newRow("a typed value is kept, setting off")
        << listing << "<Config><CompareWithChecksumFiles>False</CompareWithChecksumFiles></Config>"
        << QStringLiteral("0123abcd") << QStringLiteral("一致しませんでした");
}

// The window behaves as it did before checksum files were read: the field keeps what it held,
// the method stays the default one, and the run ends without a verdict (the status line says so
// when no checksum file lists the file).
void OneStepTest::leftAlone() {
    QFETCH(Files, files);
    QFETCH(QString, config);
    QFETCH(QString, typed);
    QFETCH(QString, status);

    const QString file = FolderWith(files);
    if (!config.isEmpty() && config != QStringLiteral("panel")) {
        QVERIFY(QDir().mkpath(QStringLiteral("xdg/sumwise")));
        write(QStringLiteral("xdg/sumwise/Sumwise.config"), config.toUtf8());
    }
    auto window = ShownWindow();
    if (config == QStringLiteral("panel")) {
        QTest::mouseClick(Child<QWidget>(*window, "RunConfig"), Qt::LeftButton);
        Child<QAbstractButton>(*window, "Cfg_CompareChecksumFiles")->click();
        Child<QAbstractButton>(*window, "BT_OK")->click();
    }
    Child<QPlainTextEdit>(*window, "HashCompare")->setPlainText(typed);
    Drop(*window, file);
    QCOMPARE(CompareField(*window), typed);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), status, kPatienceMs);
    // A typed value is compared with the file named after it, as the value's method.
    QCOMPARE(SelectedMethod(*window), typed.isEmpty() ? QStringLiteral("MD5") : "CRC32");
    QCOMPARE(CompareField(*window), typed);
    QVERIFY(window->listedValue() == nullptr);
}

// An edit of the listed value makes it the user's; naming another file takes away a listed
// value nobody touched, so that it is never compared with a file it was not listed for.
void OneStepTest::listedValueGivesWayToTheUser() {
    const QString file =
        FolderWith({{"CHECKSUM", kSignedHead + "SHA256 (x.iso) = " + kSha256 + "\n" + kSignature}});
    const QString unlisted = FolderWith({});
    auto window = ShownWindow();
    auto* field = Child<QPlainTextEdit>(*window, "HashCompare");
    const QString plainHint = CompareHint(*window);

    window->setFileName(file);
    QTRY_COMPARE_WITH_TIMEOUT(field->toPlainText(), kSha256, kPatienceMs);
    QCOMPARE(CompareHint(*window), QStringLiteral("CHECKSUM に記載された値です。\n"
                                                  "CHECKSUM の署名は検証されていません"));
    window->setFileName(unlisted);
    QCOMPARE(field->toPlainText(), QString());
    QCOMPARE(CompareHint(*window), plainHint);
    QCOMPARE(SelectedMethod(*window), QStringLiteral("SHA-256"));

    window->setFileName(file);
    QTRY_COMPARE_WITH_TIMEOUT(field->toPlainText(), kSha256, kPatienceMs);
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_0);
    const QString edited = field->toPlainText();
    QVERIFY(window->listedValue() == nullptr);
    QCOMPARE(CompareHint(*window), plainHint);
    window->setFileName(unlisted);
    window->setFileName(file);
    QCOMPARE(field->toPlainText(), edited);

    // A run compares the user's value, and the list beside the file along with it: the
    // mismatch comes first and is red, the list's verdict keeps its signature's qualifier.
    window->startOrCancelRun();
    const QString verdict = QStringLiteral(
        "一致しませんでした（入力した値）、一致しました（CHECKSUM） — 署名を確認できません: ");
    QTRY_VERIFY2_WITH_TIMEOUT(StatusText(*window).startsWith(verdict),
                              qPrintable(StatusText(*window)), kPatienceMs);
    QCOMPARE(StatusColour(*window), kRed);
    QTest::mouseClick(Child<QWidget>(*window, "RunCompare"), Qt::LeftButton);
    QVERIFY(StatusText(*window).startsWith(verdict));
    QCOMPARE(CompareField(*window), edited);
}

void OneStepTest::typedValueAndListInOneRun_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("method");

    QTest::newRow("both match") << kMd5 << "一致しました（入力した値・SHA256SUMS）" << kGreen
                                << "MD5";
    QTest::newRow("the typed value does not match")
        << "0123abcd"
        << "一致しませんでした（入力した値）、一致しました（SHA256SUMS）" << kRed << "CRC32";
    QTest::newRow("a pasted line naming the file")
        << kSha256 + "  x.iso"
        << "一致しました（入力した値・SHA256SUMS）" << kGreen << "SHA-256";
    QTest::newRow("text that is no hash")
        << "hello world"
        << "一致しました（SHA256SUMS） — 比較用の値がハッシュではありません（16進数の値か"
           "チェックサムファイルの行を入力してください）"
        << kYellow << "MD5";
}

// A value typed before the file is dropped is compared with it, and so is the list beside it,
// in the same run: the status line names both.
void OneStepTest::typedValueAndListInOneRun() {
    QFETCH(QString, typed);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    QFETCH(QString, method);

    const QString file = FolderWith({{"SHA256SUMS", kSha256 + "  x.iso\n"}});
    auto window = ShownWindow();
    Child<QPlainTextEdit>(*window, "HashCompare")->setPlainText(typed);
    Drop(*window, file);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), status, kPatienceMs);
    QCOMPARE(StatusColour(*window), colour);
    QCOMPARE(CompareField(*window), typed);
    QCOMPARE(SelectedMethod(*window), method);
    QVERIFY(window->listedValue() == nullptr);
}

// A value pasted for one file and compared is dropped when the next file is named: the list
// beside that file is read and gives its verdict, red when it says the file was altered.
void OneStepTest::valueComparedForAnotherFileGivesWay() {
    const QString first = FolderWith({});
    const QString altered = FolderWith(
        {{"SHA256SUMS", Hex(QCryptographicHash::Sha256, "x") + QStringLiteral("  x.iso\n")}});
    auto window = ShownWindow();
    window->setFileName(first);
    Child<QPlainTextEdit>(*window, "HashCompare")->setPlainText(kMd5);
    QTest::mouseClick(Child<QWidget>(*window, "RunCompare"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), QStringLiteral("一致しました（MD5）"),
                              kPatienceMs);

    Drop(*window, altered);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window),
                              QStringLiteral("一致しませんでした（SHA256SUMS）"), kPatienceMs);
    QCOMPARE(StatusColour(*window), kRed);
    QCOMPARE(CompareField(*window), Hex(QCryptographicHash::Sha256, "x"));
    QCOMPARE(SelectedMethod(*window), QStringLiteral("SHA-256"));
}

// A pasted 128-digit value may be SHA-512's, SHA3-512's or BLAKE2b-512's: one press of 比較
// hashes the file with all three in one run, and the verdict names the method it matched as,
// or all three; the run's own method stays SHA-512.
void OneStepTest::valueOfTwoMethodsIsTriedAsEach_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("method");  // selected at the end

    QTest::newRow("SHA-512") << kSha512 << "一致しました（SHA-512）"
                             << "SHA-512";
    QTest::newRow("SHA3-512") << Hex(QCryptographicHash::Sha3_512) << "一致しました（SHA3-512）"
                              << "SHA-512";
    QTest::newRow("BLAKE2b-512") << kBlake2b.toUpper() << "一致しました（BLAKE2b-512）"
                                 << "SHA-512";
    QTest::newRow("none") << Hex(QCryptographicHash::Blake2b_512, "other")
                          << "一致しませんでした（SHA-512・SHA3-512・BLAKE2b-512 のいずれでも）"
                          << "SHA-512";
}

void OneStepTest::valueOfTwoMethodsIsTriedAsEach() {
    QFETCH(QString, value);
    QFETCH(QString, status);
    QFETCH(QString, method);

    const QString file = FolderWith({});
    auto window = ShownWindow();
    window->setFileName(file);
    Child<QPlainTextEdit>(*window, "HashCompare")->setPlainText(value);
    QTest::mouseClick(Child<QWidget>(*window, "RunCompare"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), status, kPatienceMs);
    QCOMPARE(StatusColour(*window),
             status.startsWith(QStringLiteral("一致しました")) ? kGreen : kRed);
    QCOMPARE(SelectedMethod(*window), method);
    QCOMPARE(window->hashTask().hashName, method);
}

void OneStepTest::readingForAFileNoLongerNamedIsDropped_data() {
    QTest::addColumn<QString>("change");  // made while the checksum files are read
    QTest::newRow("another file named") << QStringLiteral("file");
    QTest::newRow("file box edited") << QStringLiteral("box");
    QTest::newRow("value typed") << QStringLiteral("typed");
}

// A file is named and, while the checksum files beside it are read, the window moves on: what
// was found for it never reaches the comparison field.
void OneStepTest::readingForAFileNoLongerNamedIsDropped() {
    QFETCH(QString, change);
    const QString listed = FolderWith({{"SHA256SUMS", kSha256 + "  x.iso\n"}});
    const QString unlisted = FolderWith({});
    auto window = ShownWindow();
    auto* field = Child<QPlainTextEdit>(*window, "HashCompare");
    const QString plainHint = CompareHint(*window);
    const QString typed =
        change == QStringLiteral("typed") ? QStringLiteral("0123abcd") : QString();
    {
        LookUpHold hold;
        window->setFileName(listed);
        if (change == QStringLiteral("file")) {
            window->setFileName(unlisted);  // read after the first file's folder
        } else if (change == QStringLiteral("box")) {
            Child<QComboBox>(*window, "FileNameBoxEX")->setEditText(listed + QStringLiteral("~"));
        } else {
            field->setPlainText(typed);
        }
        hold.releaseAndDeliver();
    }
    QCOMPARE(field->toPlainText(), typed);
    QVERIFY(window->listedValue() == nullptr);
    QCOMPARE(SelectedMethod(*window), QStringLiteral("MD5"));
    // The file named last has no list: the hint says where one could be put.
    QCOMPARE(CompareHint(*window),
             change == QStringLiteral("file") ? UiText::noListHint() : plainHint);

    // Named again with the field empty, the file gets its listed value.
    field->clear();
    window->setFileName(listed);
    QTRY_COMPARE_WITH_TIMEOUT(field->toPlainText(), kSha256, kPatienceMs);
    QCOMPARE(SelectedMethod(*window), QStringLiteral("SHA-256"));
}

void OneStepTest::startWaitsForTheReading_data() {
    QTest::addColumn<bool>("cancel");  // pressed while the start waits
    QTest::newRow("runs and compares") << false;
    QTest::newRow("cancelled while waiting") << true;
}

// Dropped, the file is named and the run started in one go, before the checksum files beside it
// have been read: the run waits for them, so that it uses the listed method and compares.
void OneStepTest::startWaitsForTheReading() {
    QFETCH(bool, cancel);
    const QString file = FolderWith({{"SHA256SUMS", kSha256 + "  x.iso\n"}});
    auto window = ShownWindow();
    LookUpHold hold;
    Drop(*window, file);
    QVERIFY(window->isRunning());
    QCOMPARE(Child<QLabel>(*window, "HashCalcTitle")->text(), QStringLiteral("中断"));
    QCOMPARE(StatusText(*window), QStringLiteral("ハッシュ計算中..."));
    QVERIFY(!window->calcRun()->isRunning());
    QCOMPARE(SelectedMethod(*window), QStringLiteral("MD5"));
    if (cancel) {
        // Nothing reached the engine: the cancel is done at once.
        window->startOrCancelRun();
        QVERIFY(!window->isRunning());
        QCOMPARE(StatusText(*window), QStringLiteral("中断しました"));
        hold.releaseAndDeliver();
        QCOMPARE(CompareField(*window), kSha256);  // still the named file's value
        QVERIFY(!window->isRunning());
        QCOMPARE(window->calcRun()->request(), quint64(0));
        QCOMPARE(StatusText(*window), QStringLiteral("中断しました"));
        return;
    }
    hold.release();
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), QStringLiteral("一致しました（SHA256SUMS）"),
                              kPatienceMs);
    QCOMPARE(window->hashTask().hashName, QStringLiteral("SHA-256"));
    QCOMPARE(CompareField(*window), kSha256);
}

#ifdef SUMWISE_SIGNATURE_TESTS

void OneStepTest::signedListColoursTheVerdict_data() {
    QTest::addColumn<QString>("signature");  // the material's signature, as SHA256SUMS.gpg
    QTest::addColumn<QString>("status");     // the start of the status line
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("tip");  // a part of the status line's tooltip

    const auto& material = testmaterial::Material::Get();
    QTest::newRow("good signature")
        << "trusted-list.bin"
        << QStringLiteral("一致しました（SHA256SUMS、署名: Sumwise Test Signer）") << kGreen
        << QString::fromStdString(material.Fingerprint("trusted"));
    QTest::newRow("signature over other data")
        << "trusted-other.bin" << QStringLiteral("チェックサムファイルの署名が正しくありません")
        << kRed << QStringLiteral("一致しました（SHA256SUMS）");
    QTest::newRow("key in no keyring")
        << "stranger-list.bin"
        << QStringLiteral("一致しました（SHA256SUMS） — 署名を確認できません: 鍵 ID ") << kYellow
        << QStringLiteral("gpg --import");
}

// The window's colours for a list whose signature is checked with the user's keyring.
void OneStepTest::signedListColoursTheVerdict() {
    QFETCH(QString, signature);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    QFETCH(QString, tip);

    const auto& material = testmaterial::Material::Get();
    write(QStringLiteral("gnupg/pubring.gpg"),
          QByteArray::fromStdString(material.Bytes("package.gpg")));
    const QString file = FolderWith({});
    const QString folder = QFileInfo(file).path();
    write(folder + QStringLiteral("/disk.iso"),
          QByteArray::fromStdString(material.Bytes("disk.iso")));
    write(folder + QStringLiteral("/SHA256SUMS"),
          QByteArray::fromStdString(material.Bytes("list.txt")));
    write(folder + QStringLiteral("/SHA256SUMS.gpg"),
          QByteArray::fromStdString(material.Bytes(signature.toStdString())));

    MainWindow window(StartArguments::parse({folder + QStringLiteral("/disk.iso")}));
    window.startCommandLineFile();
    window.show();
    QTRY_VERIFY2_WITH_TIMEOUT(StatusText(window).startsWith(status), qPrintable(StatusText(window)),
                              kPatienceMs);
    QCOMPARE(StatusColour(window), colour);
    const QString statusTip = Child<QLabel>(window, "ResultText")->toolTip();
    QVERIFY2(statusTip.contains(tip), qPrintable(statusTip));
    QFile::remove(QStringLiteral("gnupg/pubring.gpg"));
}

#endif

QTEST_MAIN(OneStepTest)
#include "onestep_test.moc"
