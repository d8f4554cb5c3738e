// The verify window as a tool for finding problems: sorting by each column, showing only the
// problems, copying rows, the saved report against sumwise-cli -c's own, the notice after a long
// check, the window alone as --verify opens it, entries that are no regular file, a list whose
// names are not UTF-8, and the line about the list's signature.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <memory>

#include "uitext.h"
#include "verify_probe.h"
#include "verifyalone.h"
#include "verifywindow.h"
#include "window_probe.h"

#ifdef SUMWISE_SIGNATURE_MATERIAL
#include "test_material.h"
#endif
#ifdef SUMWISE_ED25519_MATERIAL
#include "ed25519_material.h"
#endif

namespace {

using verifyprobe::kGreen;
using verifyprobe::kRed;
using verifyprobe::kYellow;
using verifyprobe::LabelColour;
using verifyprobe::List;
using verifyprobe::Sha256;

QByteArray Md5(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// The names of the rows shown, top to bottom.
QStringList ShownNames(const VerifyWindow& window) {
    const QAbstractItemModel* model = List(window)->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        names << model->index(row, VerifyWindow::NameColumn).data().toString();
    }
    return names;
}

std::unique_ptr<VerifyWindow> Shown() {
    auto window = std::make_unique<VerifyWindow>();
    window->show();
    return window;
}

bool WaitForEnd(const VerifyWindow& window) {
    return QTest::qWaitFor([&] { return !window.isBusy(); }, kPatienceMs);
}

std::unique_ptr<VerifyWindow> Verified(const QString& checksumFile) {
    auto window = Shown();
    window->open(checksumFile);
    if (!WaitForEnd(*window)) {
        qWarning("the list did not end");
    }
    return window;
}

#ifdef SUMWISE_SIGNATURE_MATERIAL
// A download folder with the files the material's list names, and the keyring that holds the
// trusted signer's key.
struct SignedDownload {
    QTemporaryDir tree;
    QString folder;
    QString list;  // SHA256SUMS in `folder`, not written yet
    signatures::Settings settings;

    SignedDownload() {
        const testmaterial::Material& material = testmaterial::Material::Get();
        const QString keyrings = tree.filePath(QStringLiteral("keyrings"));
        WriteFile(keyrings + QStringLiteral("/sumwise-test.gpg"),
                  QByteArray::fromStdString(material.Bytes("package.gpg")));
        folder = tree.filePath(QStringLiteral("download"));
        WriteFile(folder + QStringLiteral("/disk.iso"),
                  QByteArray::fromStdString(material.Bytes("disk.iso")));
        WriteFile(folder + QStringLiteral("/readme.txt"),
                  QByteArray::fromStdString(material.Bytes("readme.txt")));
        list = folder + QStringLiteral("/SHA256SUMS");
        settings.keyringFolder = keyrings.toStdString();
        settings.userGnupgHome = std::string();
        settings.packageQueryProgram.clear();  // no keyring package is named
    }
    // The list signed as `signature` says: a detached signature of the material beside it, or
    // "clear" for the clear-signed list.
    void writeList(const QString& signature) const {
        const testmaterial::Material& material = testmaterial::Material::Get();
        if (signature == QLatin1String("clear")) {
            WriteFile(list, QByteArray::fromStdString(material.Bytes("trusted-list.clear")));
            return;
        }
        WriteFile(list, QByteArray::fromStdString(material.Bytes("list.txt")));
        WriteFile(list + QStringLiteral(".gpg"),
                  QByteArray::fromStdString(material.Bytes(signature.toStdString())));
    }
};
#endif

}  // namespace

class VerifyFindingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void sortByColumn_data();
    void sortByColumn();
    void problemsOnly_data();
    void problemsOnly();
    void copySelectedRows();
    void savedReportEqualsTheCommandLine();
    void savingReplacesAWholeFile();
    void noticeAfterALongCheck_data();
    void noticeAfterALongCheck();
    void verifyAloneEndsTheProgramWhenClosed();
    void entriesThatAreNoRegularFile_data();
    void entriesThatAreNoRegularFile();
    void blockDeviceIsNeverOpened();
    void namesInAnotherEncoding();
    void signatureLine_data();
    void signatureLine();
    void signedListIsReadOnce_data();
    void signedListIsReadOnce();
    void keyFileSignatureLine_data();
    void keyFileSignatureLine();

private:
    QString Scratch(const QString& name) const { return directory_.filePath(name); }

    QTemporaryDir directory_;
    QString five_;  // a list of five entries, one of every verdict
};

void VerifyFindingTest::initTestCase() {
    // No disk counts as rotating, whatever this machine's are: files are read side by side.
    qputenv("SUMWISE_TEST_SYSFS_ROOT", "/nonexistent/sysfs");
    QVERIFY(WorkIn(directory_));
    WriteFile(Scratch(QStringLiteral("five/delta.txt")), "delta");  // 5 bytes
    WriteFile(Scratch(QStringLiteral("five/alpha.txt")), QByteArray(20, 'a'));
    WriteFile(Scratch(QStringLiteral("five/bravo.txt")), "b");
    QVERIFY(QDir().mkpath(Scratch(QStringLiteral("five/charlie"))));
    // In the list's order: OK, mismatch, missing, a folder, OK by MD5 in a tagged line.
    five_ = WriteFile(Scratch(QStringLiteral("five/CHECKSUMS")),
                      Sha256("delta") + "  delta.txt\n" +           // 0
                          Sha256("other") + "  alpha.txt\n" +       // 1
                          "not a checksum line\n" +                 //
                          Sha256("gone") + "  echo\n" +             // 2
                          Sha256("none") + "  charlie\n" +          // 3
                          "MD5 (bravo.txt) = " + Md5("b") + "\n");  // 4
}

void VerifyFindingTest::sortByColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<bool>("beforeOpening");  // sorted while the results arrive
    QTest::addColumn<QStringList>("names");

    const auto row = [](const char* tag, int column, Qt::SortOrder order, bool before,
                        const char* names) {
        QTest::newRow(tag) << column << order << before
                           << QString::fromLatin1(names).split(QLatin1Char(' '));
    };
    row("name", VerifyWindow::NameColumn, Qt::AscendingOrder, false,
        "alpha.txt bravo.txt charlie delta.txt echo");
    row("name descending", VerifyWindow::NameColumn, Qt::DescendingOrder, false,
        "echo delta.txt charlie bravo.txt alpha.txt");
    // Ties keep the list's order.
    row("method", VerifyWindow::MethodColumn, Qt::AscendingOrder, false,
        "bravo.txt delta.txt alpha.txt echo charlie");
    // By bytes, not by the text "20 bytes"; no size (missing, a folder) first.
    row("size", VerifyWindow::SizeColumn, Qt::AscendingOrder, false,
        "echo charlie bravo.txt delta.txt alpha.txt");
    row("progress", VerifyWindow::ProgressColumn, Qt::AscendingOrder, false,
        "echo charlie delta.txt alpha.txt bravo.txt");
    row("result", VerifyWindow::ResultColumn, Qt::AscendingOrder, false,
        "alpha.txt echo charlie delta.txt bravo.txt");
    row("result descending", VerifyWindow::ResultColumn, Qt::DescendingOrder, false,
        "bravo.txt delta.txt charlie echo alpha.txt");
    row("result, sorted as results arrive", VerifyWindow::ResultColumn, Qt::AscendingOrder, true,
        "alpha.txt echo charlie delta.txt bravo.txt");
    row("size, sorted as sizes arrive", VerifyWindow::SizeColumn, Qt::DescendingOrder, true,
        "alpha.txt delta.txt bravo.txt charlie echo");
}

void VerifyFindingTest::sortByColumn() {
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(bool, beforeOpening);
    QFETCH(QStringList, names);

    auto window = Shown();
    // Until a header is clicked, the rows keep the list's order.
    QCOMPARE(List(*window)->header()->sortIndicatorSection(), -1);
    if (beforeOpening) {
        List(*window)->sortByColumn(column, order);
    }
    window->open(five_);
    QVERIFY(WaitForEnd(*window));
    if (!beforeOpening) {
        QCOMPARE(ShownNames(*window),
                 QString::fromLatin1("delta.txt alpha.txt echo charlie bravo.txt")
                     .split(QLatin1Char(' ')));
        // As a click on the header does.
        List(*window)->header()->setSortIndicator(column, order);
    }
    QCOMPARE(ShownNames(*window), names);
}

void VerifyFindingTest::problemsOnly_data() {
    QTest::addColumn<bool>("problems");
    QTest::addColumn<bool>("hideMissing");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("everything") << false << false
                                << QStringList{"delta.txt", "alpha.txt", "echo", "charlie",
                                               "bravo.txt"};
    QTest::newRow("problems, worst first")
        << true << false << QStringList{"alpha.txt", "echo", "charlie"};
    QTest::newRow("problems but missing") << true << true << QStringList{"alpha.txt", "charlie"};
    QTest::newRow("all but missing")
        << false << true << QStringList{"delta.txt", "alpha.txt", "charlie", "bravo.txt"};
}

void VerifyFindingTest::problemsOnly() {
    QFETCH(bool, problems);
    QFETCH(bool, hideMissing);
    QFETCH(QStringList, names);

    auto window = Verified(five_);
    // The user's own sort is back once the problems-only switch is off again.
    List(*window)->sortByColumn(VerifyWindow::NameColumn, Qt::DescendingOrder);
    Child<QCheckBox>(*window, "ProblemsOnly")->setChecked(true);
    Child<QCheckBox>(*window, "ProblemsOnly")->setChecked(problems);
    Child<QCheckBox>(*window, "HideMissing")->setChecked(hideMissing);
    if (!problems) {
        QCOMPARE(List(*window)->header()->sortIndicatorSection(),
                 static_cast<int>(VerifyWindow::NameColumn));
        List(*window)->sortByColumn(-1, Qt::AscendingOrder);  // the list's order
    }
    QCOMPARE(ShownNames(*window), names);
}

void VerifyFindingTest::copySelectedRows() {
    auto window = Verified(five_);
    QTreeView* list = List(*window);
    list->sortByColumn(VerifyWindow::NameColumn, Qt::AscendingOrder);
    // alpha.txt, charlie and delta.txt, picked out of order.
    for (int row : {3, 0, 2}) {
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    const QString expected =
        QStringLiteral("alpha.txt: FAILED\ncharlie: FAILED open or read\ndelta.txt: OK\n");
    QCOMPARE(window->selectedRowsText(), expected);

    QApplication::clipboard()->clear();
    list->setFocus();
    QTest::keySequence(list, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void VerifyFindingTest::savedReportEqualsTheCommandLine() {
#ifndef SUMWISE_CLI
    QSKIP("sumwise-cli is not built");
#else
    // A list with an entry of every kind: OK, FAILED, missing (also with a name the reason line
    // quotes), a folder and a FIFO (unreadable even for root), improper lines, and the closing
    // warnings of each.
    const QString folder = Scratch(QStringLiteral("every"));
    WriteFile(folder + QStringLiteral("/ok.bin"), "ok");
    WriteFile(folder + QStringLiteral("/bad.bin"), "bad");
    WriteFile(folder + QStringLiteral("/with space.bin"), "space");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
    QByteArray lines = Sha256("ok") + "  ok.bin\n" + Sha256("other") + "  bad.bin\n" +
                       Sha256("gone") + "  missing.deb\n" + "not a checksum line\n" + Sha256("x") +
                       "  folder\n" + Sha256("x") + "  pipe\n" +
                       "SHA256 (with space.bin) = " + Sha256("space") + "\n" + Sha256("gone") +
                       "  gone it's.deb\n" + "also no checksum line\n";
    if (::geteuid() != 0) {
        // Root reads it anyway: then the folder and the FIFO stand for the unreadable alone.
        const QString locked = WriteFile(folder + QStringLiteral("/locked.bin"), "locked");
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        lines += Sha256("locked") + "  locked.bin\n";
    }
    const QString list = WriteFile(folder + QStringLiteral("/SHA256SUMS"), lines);
    auto window = Verified(list);
    // The report follows the list's order, whatever the window shows.
    List(*window)->sortByColumn(VerifyWindow::ResultColumn, Qt::AscendingOrder);
    const QString saved = Scratch(QStringLiteral("report.txt"));
    QString error;
    QVERIFY2(window->saveReport(saved, &error), qPrintable(error));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray report = file.readAll();

    // The window takes names from the list's folder: the command line is run there, with its
    // standard error and output in one stream as a terminal shows them.
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.setWorkingDirectory(folder);
    cli.start(QStringLiteral(SUMWISE_CLI), {QStringLiteral("-c"), QStringLiteral("SHA256SUMS")});
    QVERIFY(cli.waitForFinished(kPatienceMs));
    QCOMPARE(cli.exitCode(), 1);
    const QByteArray printed = cli.readAll();
    QCOMPARE(report, printed);
    QVERIFY(
        report.contains("sumwise-cli: missing.deb: No such file or directory\n"
                        "missing.deb: FAILED open or read\n"));
    QVERIFY(report.contains("sumwise-cli: \"gone it's.deb\": No such file or directory\n"));
    QVERIFY(report.contains("sumwise-cli: pipe: not a regular file\npipe: FAILED open or read\n"));
    QVERIFY(report.endsWith("sumwise-cli: WARNING: 1 computed checksum did NOT match\n"));
#endif
}

void VerifyFindingTest::savingReplacesAWholeFile() {
    auto window = Verified(five_);
    const QString saved =
        WriteFile(Scratch(QStringLiteral("old-report.txt")), QByteArray(100000, 'x'));
    QString error;
    QVERIFY2(window->saveReport(saved, &error), qPrintable(error));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), window->report());
    // Written beside it and renamed: nothing of the writing is left in the folder.
    QCOMPARE(QDir(Scratch(QString())).entryList({QStringLiteral("old-report.txt*")}, QDir::Files),
             QStringList{QStringLiteral("old-report.txt")});
    // A folder that cannot be written keeps the report from being saved, with a reason.
    QVERIFY(!window->saveReport(Scratch(QStringLiteral("no/such/folder/r.txt")), &error));
    QVERIFY(!error.isEmpty());
}

void VerifyFindingTest::noticeAfterALongCheck_data() {
    QTest::addColumn<bool>("failing");
    QTest::addColumn<qint64>("longMs");
    QTest::addColumn<int>("notices");
    QTest::addColumn<bool>("critical");
    QTest::newRow("long, failed") << true << qint64(0) << 1 << true;
    QTest::newRow("long, all OK") << false << qint64(0) << 1 << false;
    QTest::newRow("short") << true << qint64(3'600'000) << 0 << false;
}

void VerifyFindingTest::noticeAfterALongCheck() {
    QFETCH(bool, failing);
    QFETCH(qint64, longMs);
    QFETCH(int, notices);
    QFETCH(bool, critical);

    const QString good =
        WriteFile(Scratch(QStringLiteral("five/good.sha256")), Sha256("delta") + "  delta.txt\n");
    auto window = Shown();
    window->setLongCheckMs(longMs);
    QSignalSpy ended(window.get(), &VerifyWindow::checkEnded);
    QSignalSpy done(window->run(), &ListRun::allDone);
    window->open(failing ? five_ : good);
    QVERIFY(done.wait(kPatienceMs));
    // The notice goes out as the list ends, or never.
    QCOMPARE(ended.count(), notices);
    if (notices > 0) {
        const QList<QVariant> notice = ended.takeFirst();
        QVERIFY2(notice.at(0).toString().contains(QFileInfo(window->checksumFile()).fileName()),
                 qPrintable(notice.at(0).toString()));
        QCOMPARE(notice.at(1).toString(),
                 failing ? QStringLiteral("5 件中 OK 2、不一致 1、見つかりません 1、"
                                          "読めません 1")
                         : QStringLiteral("1 件中 OK 1"));
        QCOMPARE(notice.at(2).toBool(), critical);
    }
}

void VerifyFindingTest::verifyAloneEndsTheProgramWhenClosed() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QVERIFY2(!widget->isVisible(), "another window is open");
    }
    VerifyAlone alone(five_, false);
    VerifyWindow* window = alone.window();
    QVERIFY(QTest::qWaitForWindowExposed(window, kPatienceMs));
    QWidgetList shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            shown << widget;
        }
    }
    QCOMPARE(shown, QWidgetList{window});
    QCOMPARE(window->checksumFile(), five_);
    QVERIFY(WaitForEnd(*window));
    // The program's event loop ends when the window closes, as main() runs it; a loop that
    // went on would be ended by the bound with another status.
    QTimer::singleShot(0, window, &QWidget::close);
    QTimer::singleShot(kPatienceMs, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window->isVisible());
}

void VerifyFindingTest::entriesThatAreNoRegularFile_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("reason");
    const QString notAFile = UiText::readFailed(ReadFailure::NotAFile);
    QTest::newRow("character device") << QByteArray("/dev/null") << notAFile;
    QTest::newRow("link to a character device") << QByteArray("zero-link") << notAFile;
    QTest::newRow("fifo") << QByteArray("pipe") << notAFile;
    QTest::newRow("folder") << QByteArray("folder") << UiText::readFailed(ReadFailure::Folder);
}

void VerifyFindingTest::entriesThatAreNoRegularFile() {
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);
    const QString folder = Scratch(QStringLiteral("special"));
    if (!QFileInfo::exists(folder)) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/folder")));
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600),
                 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero-link")));
    }
    const QString list =
        WriteFile(folder + QStringLiteral("/SHA256SUMS"), Sha256("") + "  " + name + "\n");
    auto window = Shown();
    QSignalSpy started(window->run(), &ListRun::entryStarted);
    window->open(list);
    QVERIFY(WaitForEnd(*window));
    const QAbstractItemModel* model = List(*window)->model();
    QCOMPARE(model->index(0, VerifyWindow::ResultColumn).data().toString(),
             QStringLiteral("読めません"));
    QCOMPARE(model->index(0, VerifyWindow::ResultColumn).data(Qt::ToolTipRole).toString(), reason);
    // Decided by a look alone: nothing was opened to be read.
    QCOMPARE(started.count(), 0);
}

void VerifyFindingTest::blockDeviceIsNeverOpened() {
    // A node of a device number nobody has: were it opened, the engine would be asked to read it,
    // as it reads a disk.
    const QString folder = Scratch(QStringLiteral("device"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray node = QFile::encodeName(folder + QStringLiteral("/disk"));
    if (::mknod(node.constData(), S_IFBLK | 0600, makedev(240, 7)) != 0) {
        QSKIP("cannot make a block device node here");
    }
    const QString list = WriteFile(folder + QStringLiteral("/SHA256SUMS"),
                                   Sha256("") + "  disk\n" + Sha256("") + "  /dev/loop0\n");
    auto window = Shown();
    QSignalSpy started(window->run(), &ListRun::entryStarted);
    window->open(list);
    QVERIFY(WaitForEnd(*window));
    QCOMPARE(started.count(), 0);
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(window->run()->state(row), ListRun::State::Unreadable);
        QCOMPARE(window->run()->failure(row), ReadFailure::NotAFile);
    }
}

void VerifyFindingTest::namesInAnotherEncoding() {
    // "café.txt" in Latin-1: the list is no UTF-8 text, the file's name is these bytes.
    const QString folder = Scratch(QStringLiteral("latin1"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray name = "caf\xE9.txt";
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    // A name Qt cannot spell is removed here, not by the scratch folder's own removal.
    const auto removeIt = qScopeGuard([&path] { ::unlink(path.constData()); });
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "cafe\n", 5), ssize_t(5));
        ::close(fd);
    }
    const QString list =
        WriteFile(folder + QStringLiteral("/SHA256SUMS"),
                  Sha256("cafe\n") + "  " + name + "\n" + Sha256("x") + "  caf\xE9\n");
    auto window = Verified(list);
    QVERIFY(!Child<QLabel>(*window, "VerifyMessage")->isVisible());
    const QAbstractItemModel* model = List(*window)->model();
    QCOMPARE(model->rowCount(), 2);
    // Shown with the byte that is no UTF-8 written out; opened by its own bytes.
    QCOMPARE(model->index(0, VerifyWindow::NameColumn).data().toString(),
             QStringLiteral("caf\\xe9.txt"));
    // Also where the name ends in the middle of what would be a character.
    QCOMPARE(model->index(1, VerifyWindow::NameColumn).data().toString(),
             QStringLiteral("caf\\xe9"));
    QCOMPARE(window->run()->state(0), ListRun::State::Ok);
    QCOMPARE(window->run()->state(1), ListRun::State::Missing);
    // The report keeps the names' bytes, as the tools print them.
    QCOMPARE(window->report(),
             QByteArray("caf\xE9.txt: OK\nsumwise-cli: 'caf'$'\\351': No such file or directory\n"
                        "caf\xE9: FAILED open or read\n"
                        "sumwise-cli: WARNING: 1 listed file could not be read\n"));
}

void VerifyFindingTest::signatureLine_data() {
    QTest::addColumn<QString>("signature");  // material file beside the list, or "clear"
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("says");  // words of the main window's verdict, after the key ID
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("summary");
    QTest::newRow("good") << "trusted-list.bin"
                          << "署名: Sumwise Test Signer <signer@example.org>"
                          << "" << kGreen << kGreen;
    QTest::newRow("good, clear-signed") << "clear"
                                        << "署名: Sumwise Test Signer <signer@example.org>"
                                        << "" << kGreen << kGreen;
    QTest::newRow("bad") << "trusted-other.bin"
                         << "チェックサムファイルの署名が正しくありません（SHA256SUMS.gpg）"
                         << "" << kRed << kRed;
    QTest::newRow("unknown key") << "stranger-list.bin"
                                 << "署名を確認できません: 鍵 ID "
                                 << " は信頼する鍵束にありません\n"
                                 << kYellow << kYellow;
    QTest::newRow("expired key") << "expired-list.bin"
                                 << "署名を確認できません: 鍵 ID "
                                 << " または署名の期限が切れています\n"
                                 << kYellow << kYellow;
}

void VerifyFindingTest::signatureLine() {
#ifndef SUMWISE_SIGNATURE_MATERIAL
    QSKIP("no OpenPGP support in this build");
#else
    QFETCH(QString, signature);
    QFETCH(QString, starts);
    QFETCH(QString, says);
    QFETCH(QColor, colour);
    QFETCH(QColor, summary);
    const SignedDownload download;
    download.writeList(signature);
    const QString& list = download.list;
    const QString keyrings = QString::fromStdString(download.settings.keyringFolder);
    const signatures::Settings& settings = download.settings;
    const testmaterial::Material& material = testmaterial::Material::Get();

    auto window = Shown();
    window->setSignatureSettings(settings);
    window->open(list);
    QVERIFY(WaitForEnd(*window));
    auto* line = Child<QLabel>(*window, "SignatureLine");
    QVERIFY(line->isVisible());
    QVERIFY2(line->text().startsWith(starts), qPrintable(line->text()));
    QVERIFY2(line->text().contains(says), qPrintable(line->text()));
    QCOMPARE(LabelColour(*window, "SignatureLine"), colour);
    // Every file the list names matches, yet a bad signature never gives a green verdict.
    QCOMPARE(ShownNames(*window), (QStringList{"disk.iso", "readme.txt"}));
    QCOMPARE(LabelColour(*window, "VerifySummary"), summary);
    if (colour == kGreen) {
        QVERIFY(line->toolTip().contains(QString::fromStdString(material.Fingerprint("trusted"))));
        // The signed text alone gave the entries: no hint about an unchecked signature.
        QVERIFY(!Child<QLabel>(*window, "VerifyMessage")->isVisible());
    } else if (colour == kYellow) {
        QVERIFY2(line->text().contains(QStringLiteral("gpg --import")), qPrintable(line->text()));
        QVERIFY(line->text().contains(keyrings));
    }

    // With checking switched off, nothing is said of a signature.
    auto unchecked = Shown();
    unchecked->setCheckSignatures(false);
    unchecked->open(list);
    QVERIFY(WaitForEnd(*unchecked));
    QVERIFY(!Child<QLabel>(*unchecked, "SignatureLine")->isVisible());
    QVERIFY(!unchecked->signature().has_value());
#endif
}

// A signed list is read once: its signature and its entries come from the bytes of that read,
// even when the file is replaced right after it, as a mount that reads differently a second
// time would give other bytes.
void VerifyFindingTest::signedListIsReadOnce_data() {
    QTest::addColumn<QString>("signature");  // material file beside the list, or "clear"
    QTest::newRow("detached") << "trusted-list.bin";
    QTest::newRow("clear-signed") << "clear";
}

void VerifyFindingTest::signedListIsReadOnce() {
#ifndef SUMWISE_SIGNATURE_MATERIAL
    QSKIP("no OpenPGP support in this build");
#else
    QFETCH(QString, signature);
    const SignedDownload download;
    download.writeList(signature);
    const QString forged = download.folder + QStringLiteral("/forged");
    WriteFile(forged, Sha256("forged\n") + "  forged.iso\n");
    WriteFile(download.folder + QStringLiteral("/forged.iso"), "forged\n");

    auto window = Shown();
    window->setSignatureSettings(download.settings);
    std::atomic<int> swaps = 0;
    window->setAfterFirstRead(
        [&swaps, from = QFile::encodeName(forged), to = QFile::encodeName(download.list)] {
            if (std::rename(from.constData(), to.constData()) == 0) {
                ++swaps;
            }
        });
    window->open(download.list);
    QVERIFY(WaitForEnd(*window));
    QCOMPARE(swaps.load(), 1);
    QVERIFY(window->signature().has_value());
    QCOMPARE(window->signature()->state, signatures::SignatureState::Good);
    QCOMPARE(ShownNames(*window), (QStringList{"disk.iso", "readme.txt"}));
    QCOMPARE(window->run()->summary().ok, 2);
    QCOMPARE(LabelColour(*window, "VerifySummary"), kGreen);
#endif
}

// signify and minisign signatures of the list opened, with the keys of the material's trusted
// folder: the line, its colour and the summary's, and the entries shown.
void VerifyFindingTest::keyFileSignatureLine_data() {
    QTest::addColumn<QString>("opened");     // the list opened, in the download folder
    QTest::addColumn<QString>("signature");  // signify, embedded, minisign, tampered, stranger
    QTest::addColumn<bool>("swap");          // the list is replaced by a forged one once read
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("signify") << "SHA256"
                             << "signify" << false << "署名: release.pub" << kGreen;
    QTest::newRow("signify holding the list, beside a forged one")
        << "SHA256"
        << "embedded" << false << "署名: release.pub" << kGreen;
    QTest::newRow("signify holding the list, opened itself")
        << "SHA256.sig"
        << "embedded" << false << "署名: release.pub" << kGreen;
    QTest::newRow("minisign") << "SHA256"
                              << "minisign" << false << "署名: mini.pub（minisign " << kGreen;
    QTest::newRow("tampered") << "SHA256"
                              << "tampered" << false
                              << "チェックサムファイルの署名が正しくありません（SHA256.minisig）"
                              << kRed;
    QTest::newRow("key in no key folder")
        << "SHA256"
        << "stranger" << false << "署名を確認できません: 鍵番号 " << kYellow;
    QTest::newRow("read once") << "SHA256"
                               << "signify" << true << "署名: release.pub" << kGreen;
}

void VerifyFindingTest::keyFileSignatureLine() {
#ifndef SUMWISE_ED25519_MATERIAL
    QSKIP("no signify or minisign support in this build");
#else
    QFETCH(QString, opened);
    QFETCH(QString, signature);
    QFETCH(bool, swap);
    QFETCH(QString, starts);
    QFETCH(QColor, colour);
    const edmaterial::Ed25519Material& material = edmaterial::Ed25519Material::Get();
    const QTemporaryDir tree;
    const QString folder = tree.path();
    WriteFile(folder + QStringLiteral("/disk.iso"), "disk\n");
    WriteFile(folder + QStringLiteral("/readme.txt"), "readme\n");
    const QByteArray genuine = "SHA256 (disk.iso) = " + Sha256("disk\n") +
                               "\nSHA256 (readme.txt) = " + Sha256("readme\n") + "\n";
    const QByteArray forged = "SHA256 (forged.iso) = " + Sha256("forged\n") + "\n";
    WriteFile(folder + QStringLiteral("/forged.iso"), "forged\n");
    const std::string list = genuine.toStdString();
    std::string signatureText;
    QString signatureName = QStringLiteral("/SHA256.sig");
    if (signature == QLatin1String("signify")) {
        signatureText = material.Signify("release", list, false);
    } else if (signature == QLatin1String("embedded")) {
        signatureText = material.Signify("release", list, true);
    } else if (signature == QLatin1String("stranger")) {
        signatureText = material.Signify("stranger", list, false);
    } else {
        signatureName = QStringLiteral("/SHA256.minisig");
        signatureText = material.Minisign(
            "mini", signature == QLatin1String("tampered") ? list + "SHA256 (x) = 00\n" : list,
            false, "release 7.6");
    }
    WriteFile(folder + QStringLiteral("/SHA256"),
              signature == QLatin1String("embedded") ? forged : genuine);
    WriteFile(folder + signatureName, QByteArray::fromStdString(signatureText));
    const QString forgedList = folder + QStringLiteral("/forged");
    WriteFile(forgedList, forged);
    signatures::Settings settings;
    settings.keyFolders = {material.trustedFolder()};
    settings.gpgProgram = "/nonexistent/gpg";  // nothing here may need gpg

    auto window = Shown();
    window->setSignatureSettings(settings);
    std::atomic<int> swaps = 0;
    if (swap) {
        window->setAfterFirstRead([&swaps, from = QFile::encodeName(forgedList),
                                   to = QFile::encodeName(folder + QStringLiteral("/SHA256"))] {
            if (std::rename(from.constData(), to.constData()) == 0) {
                ++swaps;
            }
        });
    }
    window->open(folder + QLatin1Char('/') + opened);
    QVERIFY(WaitForEnd(*window));
    QCOMPARE(swaps.load(), swap ? 1 : 0);
    auto* line = Child<QLabel>(*window, "SignatureLine");
    QVERIFY(line->isVisible());
    QVERIFY2(line->text().startsWith(starts), qPrintable(line->text()));
    QCOMPARE(LabelColour(*window, "SignatureLine"), colour);
    // The entries come from the signed bytes of the one read, whatever the file says now.
    QCOMPARE(ShownNames(*window), (QStringList{"disk.iso", "readme.txt"}));
    QCOMPARE(LabelColour(*window, "VerifySummary"), colour);
    if (colour == kGreen) {
        QVERIFY2(line->toolTip().contains(QStringLiteral(".pub")), qPrintable(line->toolTip()));
        QVERIFY(!Child<QLabel>(*window, "VerifyMessage")->isVisible());
    }
    if (signature == QLatin1String("minisign")) {
        QVERIFY2(line->toolTip().contains(QStringLiteral("release 7.6")),
                 qPrintable(line->toolTip()));
    }
    if (colour == kYellow) {
        QVERIFY2(line->text().contains(QString::fromStdString(material.trustedFolder())),
                 qPrintable(line->text()));
    }
#endif
}

QTEST_MAIN(VerifyFindingTest)
#include "verifyfinding_test.moc"
