// The hash list window through the real engine: the entries a walk of files and folders gives
// (names below the common folder, links and special files skipped, unreadable folders with
// their reason), the saved list byte for byte as sumwise-cli -r prints it, the other forms read
// back by the verify window, saving that never replaces a file unasked and fails cleanly, and
// the ways the main window opens it.
#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "enginelane.h"
#include "file_trees.h"
#include "hashlistwindow.h"
#include "methodnames.h"
#include "verifywindow.h"
#include "window_probe.h"

namespace {

using testsupport::TreeNode;

// A named pipe has no content, so the third member stays empty. Opening one for reading would
// block until a writer came, which makes it a good trial for the walk.
TreeNode Fifo(std::string path) {
    return {TreeNode::Type::Fifo, std::move(path), {}};
}

// Gives the digest as 64 lowercase hex digits, the form the result column shows.
QByteArray Sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A tree of two folders, a/ and b/, with what a walk has to take care of.
std::vector<TreeNode> MixedTree() {
    using testsupport::File;
    using testsupport::Folder;
    using testsupport::Link;
    // Several tests count on this tree: a/ has 4 files to hash and 2 entries to skip (out, pipe),
    // b/ has 3 and 1 (up), and a/empty gives no row. A change here changes the expected 4, 5, 6
    // and "3 件" further down. Following b/up would lead back to the folder that holds b/, without
    // end. The bytes of y.bin need their length given, as a plain literal would end at the first
    // zero.
    return {
        File("a/x.txt", "x\n"),
        File("a/.hidden", "hidden\n"),
        File("a/sub/deep/y.bin", std::string("\0\1\2", 3)),
        File("a/sub.txt", "sorted before sub/\n"),
        Link("a/out", "/etc/hostname"),
        Fifo("a/pipe"),
        Folder("a/empty"),
        Link("b/up", ".."),
        File("b/back\\slash", "b\n"),
        File("b/new\nline", "n\n"),
        File("b/\xff\xfe.bin", "not UTF-8\n"),
    };
}

// The cell texts of every row: name, then result.
QStringList Rows(const HashListWindow& window) {
    // Reads through the view's own model, so the rows come in the order the user sees them, for
    // example "x.txt|" and then the digest or the reason.
    const QAbstractItemModel* model = Child<QTreeView>(window, "HashList")->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        rows << model->index(row, VerifyModel::NameColumn).data().toString() + u'|' +
                    model->index(row, VerifyModel::ResultColumn).data().toString();
    }
    return rows;
}

// Keeps the event loop running while it waits, and gives false if the time runs out. An idle
// window gives true at once, so the work has to be started before the call.
bool Finished(const HashListWindow& window) {
    return QTest::qWaitFor([&] { return !window.isBusy(); }, kPatienceMs);
}

// What sumwise-cli -r prints for `arguments` when run in `folder`.
QByteArray CliList(const QString& folder, const QStringList& arguments, const QString& method) {
    // The tool prints names as they are given, so running it in `folder` with relative arguments
    // yields names below that folder, as the window lists them.
    QProcess cli;
    cli.setWorkingDirectory(folder);
    cli.start(QStringLiteral(SUMWISE_CLI),
              QStringList{QStringLiteral("-r"), QStringLiteral("-a"), method} + arguments);
    // A timeout only warns here; the caller notices it by the output, which is then empty or cut
    // short.
    if (!cli.waitForFinished(kPatienceMs)) {
        qWarning("sumwise-cli did not end");
    }
    return cli.readAllStandardOutput();
}

}  // namespace

class HashListWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void walkGivesEntries_data();
    void walkGivesEntries();
    void stopKeepsTheHashOfARunTheEngineEnded();
    void unreadableFolderIsListed();
    void savedListIsTheToolsList_data();
    void savedListIsTheToolsList();
    void savedListChecksClean_data();
    void savedListChecksClean();
    void copyGivesTheSavedLines();
    void neverReplacesUnasked_data();
    void neverReplacesUnasked();
    void failedSaveKeepsResults();
    void changedFileIsLeftOut();
    void methodChangeStartsAgain();
    void mainWindowOpensIt_data();
    void mainWindowOpensIt();

private:
    QString top() const { return tree_->path(); }
    QString at(const QString& name) const { return tree_->filePath(name); }
    // The default method, 5, is SHA-256. The data rows below show the other numbers: 1 CRC16, 2
    // CRC32, 3 MD5, 4 SHA-1, 6 SHA-512.
    std::unique_ptr<HashListWindow> hashed(const QStringList& names, int method = 5);

    QTemporaryDir work_;
    // Held by pointer so that init() can put a new folder in place of the last one.
    std::unique_ptr<QTemporaryDir> tree_;
};

void HashListWindowTest::initTestCase() {
    // No disk counts as rotating, whatever this machine's are: files are read side by side.
    qputenv("SUMWISE_TEST_SYSFS_ROOT", "/nonexistent/sysfs");
    QVERIFY(WorkIn(work_));
}

void HashListWindowTest::init() {
    tree_ = std::make_unique<QTemporaryDir>();
    QVERIFY(testsupport::MakeTree(QFile::encodeName(top()).toStdString(), MixedTree()));
}

void HashListWindowTest::cleanup() {
    // QDir cannot name the file whose name is not UTF-8.
    std::error_code ignored;
    // Links are removed as links, so neither /etc/hostname nor the folder above b/ is touched
    // through them. With an error code passed in, a failed removal does not throw. This has to
    // come before the reset, while tree_ still knows the path.
    std::filesystem::remove_all(QFile::encodeName(top()).toStdString(), ignored);
    tree_.reset();
}

// The names are taken below the tree's top. QVERIFY cannot be used in a function that returns a
// value, so a timeout only warns and the caller's own checks fail on the unfinished list.
std::unique_ptr<HashListWindow> HashListWindowTest::hashed(const QStringList& names, int method) {
    auto window = std::make_unique<HashListWindow>();
    QStringList paths;
    for (const QString& name : names) {
        paths << at(name);
    }
    window->show();
    window->open(paths, method);
    if (!Finished(*window)) {
        qWarning("the list did not end");
    }
    return window;
}

void HashListWindowTest::walkGivesEntries_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("common");  // below the tree's top
    QTest::addColumn<QStringList>("rows");
    const QString x = QString::fromLatin1(Sha256("x\n"));
    const QString hidden = QString::fromLatin1(Sha256("hidden\n"));
    const QString y = QString::fromLatin1(Sha256(QByteArray("\0\1\2", 3)));
    const QString sub = QString::fromLatin1(Sha256("sorted before sub/\n"));
    QTest::newRow("a folder") << QStringList{QStringLiteral("a")} << "a"
                              << QStringList{QStringLiteral(".hidden|") + hidden,
                                             u"out|対象外（シンボリックリンク）"_qs,
                                             u"pipe|対象外（名前付きパイプ）"_qs,
                                             QStringLiteral("sub.txt|") + sub,
                                             QStringLiteral("sub/deep/y.bin|") + y,
                                             QStringLiteral("x.txt|") + x};
    QTest::newRow("files of two folders")
        << QStringList{QStringLiteral("a/x.txt"), QStringLiteral("a/sub/deep/y.bin")} << "a"
        << QStringList{QStringLiteral("x.txt|") + x, QStringLiteral("sub/deep/y.bin|") + y};
    QTest::newRow("a file and a folder")
        << QStringList{QStringLiteral("a/sub"), QStringLiteral("b/back\\slash")} << ""
        << QStringList{QStringLiteral("a/sub/deep/y.bin|") + y,
                       QStringLiteral("b/back\\slash|") + QString::fromLatin1(Sha256("b\n"))};
    // Names as they are, but a line feed written as \n so that the name stays on its row, and
    // the bytes of one that is not UTF-8 escaped.
    QTest::newRow("names that need care")
        << QStringList{QStringLiteral("b")} << "b"
        << QStringList{
               QStringLiteral("back\\slash|") + QString::fromLatin1(Sha256("b\n")),
               QStringLiteral("new\\nline|") + QString::fromLatin1(Sha256("n\n")),
               QStringLiteral("up|対象外（シンボリックリンク）"),
               QStringLiteral("\\xff\\xfe.bin|") + QString::fromLatin1(Sha256("not UTF-8\n"))};
    QTest::newRow("a missing file")
        << QStringList{QStringLiteral("a/gone")} << "a" << QStringList{u"gone|見つかりません"_qs};
}

void HashListWindowTest::walkGivesEntries() {
    QFETCH(QStringList, given);
    QFETCH(QString, common);
    QFETCH(QStringList, rows);
    const auto window = hashed(given);
    QCOMPARE(window->commonFolder(), QDir::cleanPath(at(common)));
    QCOMPARE(Rows(*window), rows);
}

void HashListWindowTest::stopKeepsTheHashOfARunTheEngineEnded() {
    // A file for each slot that the engine hashes for far longer than the test lasts (sparse,
    // 64 GiB, no disk space), and a small one that waits for a slot.
    HashListWindow window;
    window.show();
    const int slotTotal = window.run()->slotCount();
    QStringList paths;
    QStringList names{QStringLiteral("first.bin")};
    for (int slot = 1; slot < slotTotal; ++slot) {
        names << QStringLiteral("second%1.bin").arg(slot, 3, 10, QLatin1Char('0'));
    }
    for (const QString& name : names) {
        paths << WriteFile(at(QStringLiteral("held/") + name), QByteArray());
        QVERIFY(QFile::resize(paths.last(), 64LL << 30));
    }
    paths << WriteFile(at(QStringLiteral("held/small.txt")), "small\n");
    auto* lane = window.run()->findChild<EngineLane*>();
    QVERIFY(lane != nullptr);
    // The first file goes to the first slot; its run's number comes with its start notice.
    std::optional<quint64> firstRequest;
    connect(lane, &EngineLane::outcome, &window, [&](int slot, const RunOutcome& told) {
        if (slot == 0 && told.kind == RunOutcome::Begun && !firstRequest) {
            firstRequest = told.request;
        }
    });
    QSignalSpy done(window.run(), &ListRun::allDone);
    window.open(paths, 5);
    QTRY_VERIFY_WITH_TIMEOUT(firstRequest.has_value(), kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(window.run()->count(), slotTotal + 1, kPatienceMs);

    // The engine has finished the first file, and its closing notice waits in the event queue,
    // when 中止 is pressed: the notice is handled after the click.
    Child<QPushButton>(window, "HashListCancel")->click();
    const QString value(64, u'c');
    lane->take(0, *firstRequest, EngineLane::Done, 64LL << 30, value);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
    QStringList rows{QStringLiteral("first.bin|") + value};
    QStringList cancelled = names.mid(1);
    cancelled << QStringLiteral("small.txt");
    for (const QString& name : cancelled) {
        rows << name + u"|中止"_qs;
    }
    QCOMPARE(Rows(window), rows);
}

void HashListWindowTest::unreadableFolderIsListed() {
    if (::geteuid() == 0) {
        QSKIP("root reads every folder");
    }
    QVERIFY(QDir(top()).mkpath(QStringLiteral("a/locked")));
    QVERIFY(::chmod(QFile::encodeName(at(QStringLiteral("a/locked"))).constData(), 0) == 0);
    const auto window = hashed({QStringLiteral("a")});
    ::chmod(QFile::encodeName(at(QStringLiteral("a/locked"))).constData(), 0755);
    QVERIFY(Rows(*window).contains(u"locked|読めません"_qs));
    const ListRun::Summary summary = window->run()->summary();
    QCOMPARE(summary.unreadable, 1);
    QCOMPARE(summary.hashed, 4);  // the rest goes on
}

void HashListWindowTest::savedListIsTheToolsList_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("cliMethod");
    QTest::addColumn<QString>("name");
    // The number selects the method in the window and the word after it selects it for the tool's
    // -a. Both must mean the same method, or the lists cannot be equal.
    QTest::newRow("MD5") << 3 << "md5"
                         << "MD5SUMS";
    QTest::newRow("SHA-256") << 5 << "sha256"
                             << "SHA256SUMS";
    QTest::newRow("SHA-512") << 6 << "sha512"
                             << "SHA512SUMS";
    QTest::newRow("CRC16") << 1 << "crc16"
                           << "CRC16SUMS";
}

void HashListWindowTest::savedListIsTheToolsList() {
    QFETCH(int, method);
    QFETCH(QString, cliMethod);
    QFETCH(QString, name);
    const auto window = hashed({QStringLiteral("a"), QStringLiteral("b")}, method);
    // The window shows the method it was opened with: its rows go by name, not by number.
    QCOMPARE(Child<QComboBox>(*window, "HashListMethod")->currentText(), hashMethodName(method));
    QCOMPARE(window->method(), method);
    const checksums::ListForm form = window->formFor(false);
    QCOMPARE(window->defaultListName(form), name);
    QSignalSpy saved(window.get(), &HashListWindow::saveFinished);
    window->saveAs(name, form);
    QVERIFY(saved.wait(kPatienceMs));
    QCOMPARE(saved.first().first().toBool(), true);
    QFile list(at(name));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QByteArray tools = CliList(top(), {QStringLiteral("a"), QStringLiteral("b")}, cliMethod);
    QVERIFY(!tools.isEmpty());
    QCOMPARE(list.readAll(), tools);
    // Links and the pipe are left out, and the user is told.
    QVERIFY2(window->message().contains(u"計算していない 3 件"_qs), qPrintable(window->message()));
}

void HashListWindowTest::savedListChecksClean_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("bsd");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("listed");
    // SFV knows no escapes: the name with a line feed cannot be listed.
    QTest::newRow("CRC32 SFV") << 2 << false << "tree.sfv" << 5;
    // Of the tree's 7 files the test removes one before hashing, which leaves 6; SFV loses one
    // more and lists 5.
    QTest::newRow("SHA-1 BSD") << 4 << true << "SHA1SUMS" << 6;
    QTest::newRow("SHA-256 GNU") << 5 << false << "SHA256SUMS" << 6;
}

void HashListWindowTest::savedListChecksClean() {
    QFETCH(int, method);
    QFETCH(bool, bsd);
    QFETCH(QString, name);
    QFETCH(int, listed);
    // The verify window reads UTF-8 checksum files only.
    const QByteArray notUtf8 = QFile::encodeName(at(QStringLiteral("b/"))) + "\xff\xfe.bin";
    QVERIFY(::unlink(notUtf8.constData()) == 0);
    const auto window = hashed({QStringLiteral("a"), QStringLiteral("b")}, method);
    const checksums::ListForm form = window->formFor(bsd);
    const QString fileName = name;
    QSignalSpy saved(window.get(), &HashListWindow::saveFinished);
    window->saveAs(fileName, form);
    QVERIFY(saved.wait(kPatienceMs));
    QVERIFY2(saved.first().first().toBool(), qPrintable(window->message()));

    VerifyWindow verify;
    verify.open(at(fileName));
    QVERIFY(QTest::qWaitFor([&] { return !verify.isBusy(); }, kPatienceMs));
    const ListRun::Summary summary = verify.run()->summary();
    QFile list(at(fileName));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QVERIFY2(summary.total == listed, list.readAll().constData());
    QCOMPARE(summary.ok, listed);
}

void HashListWindowTest::copyGivesTheSavedLines() {
    const auto window = hashed({QStringLiteral("a")});
    // Text left from earlier must not be able to pass for the copied lines.
    QGuiApplication::clipboard()->clear();
    window->copyLines();
    QSignalSpy saved(window.get(), &HashListWindow::saveFinished);
    window->saveAs(QStringLiteral("SHA256SUMS"), checksums::ListForm::Gnu);
    QVERIFY(saved.wait(kPatienceMs));
    QFile list(at(QStringLiteral("a/SHA256SUMS")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The names in a/ are all valid UTF-8, so the way through the clipboard's QString loses no
    // bytes.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), list.readAll());
}

void HashListWindowTest::neverReplacesUnasked_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("refused") << false;
    QTest::newRow("agreed") << true;
}

void HashListWindowTest::neverReplacesUnasked() {
    QFETCH(bool, replace);
    // The list already in the tree is hashed too, and never lists itself.
    const QString path = WriteFile(at(QStringLiteral("a/SHA256SUMS")), "kept\n");
    const auto window = hashed({QStringLiteral("a")});
    // The 4 files of a/ and the old SHA256SUMS itself.
    QCOMPARE(window->run()->summary().hashed, 5);
    QStringList asked;
    // The test's answer stands in for the dialog, and the names asked about are kept for the check
    // below.
    window->setOverwriteQuestion([&](const QString& name) {
        asked << name;
        return replace;
    });
    QSignalSpy saved(window.get(), &HashListWindow::saveFinished);
    window->saveAs(QStringLiteral("SHA256SUMS"), checksums::ListForm::Gnu);
    QVERIFY(saved.wait(kPatienceMs));
    // One question for one save, and it names the full path of the file at stake.
    QCOMPARE(asked, QStringList{path});
    // A refusal also ends in saveFinished, with false, so a caller waiting for the signal is not
    // left hanging.
    QCOMPARE(saved.first().first().toBool(), replace);
    QFile list(path);
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QByteArray written = list.readAll();
    if (!replace) {
        QCOMPARE(written, QByteArray("kept\n"));
    } else {
        // Of the 5 files hashed, the list's own entry is dropped, which leaves 4 lines; the link
        // and the pipe add none.
        QCOMPARE(written.count('\n'), 4);
        QVERIFY(!written.contains("SHA256SUMS"));
    }
    // No temporary file is left either way.
    QCOMPARE(QDir(at(QStringLiteral("a")))
                 .entryList({QStringLiteral("*.tmp")}, QDir::Hidden | QDir::Files),
             QStringList());
}

void HashListWindowTest::failedSaveKeepsResults() {
    const auto window = hashed({QStringLiteral("a")});
    // Taken before the folder goes, to be compared after the failed save.
    const QStringList rows = Rows(*window);
    // The folder goes away under the window: the write fails, the results stay.
    QVERIFY(QDir(at(QStringLiteral("a"))).removeRecursively());
    QSignalSpy saved(window.get(), &HashListWindow::saveFinished);
    window->saveAs(QStringLiteral("SHA256SUMS"), checksums::ListForm::Gnu);
    QVERIFY(saved.wait(kPatienceMs));
    QCOMPARE(saved.first().first().toBool(), false);
    QCOMPARE(
        window->message(),
        u"保存できませんでした（フォルダーがありません）。結果はこのウィンドウに残っています"_qs);
    QCOMPARE(Rows(*window), rows);
    // The button has to stay usable, so that the results can still be saved somewhere else.
    QVERIFY(Child<QPushButton>(*window, "HashListSave")->isEnabled());
}

void HashListWindowTest::changedFileIsLeftOut() {
    // Too big to be hashed before it is cut short; sparse, so it takes no disk space.
    QFile held(at(QStringLiteral("a/held")));
    QVERIFY(held.open(QIODevice::ReadWrite));
    QVERIFY(held.resize(64LL << 30));
    auto window = std::make_unique<HashListWindow>();
    window->show();
    window->open({at(QStringLiteral("a"))}, 5);
    // Its run has begun once the engine's start notice has given it a percentage.
    const ListRun* run = window->run();
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int index = 0; index < run->count(); ++index) {
                if (run->entry(index).path.endsWith("/held") && run->percent(index) >= 0) {
                    return true;
                }
            }
            return false;
        },
        kPatienceMs));
    QVERIFY(held.resize(1024));
    QVERIFY(Finished(*window));
    QVERIFY2(Rows(*window).contains(u"held|読み込み中に変更されました"_qs),
             qPrintable(Rows(*window).join(u'\n')));

    QSignalSpy saved(window.get(), &HashListWindow::saveFinished);
    window->saveAs(QStringLiteral("SHA256SUMS"), checksums::ListForm::Gnu);
    QVERIFY(saved.wait(kPatienceMs));
    QFile list(at(QStringLiteral("a/SHA256SUMS")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QByteArray written = list.readAll();
    QVERIFY(!written.contains("held"));
    QCOMPARE(written.count('\n'), 4);
    // The link, the pipe and the changed file.
    QVERIFY2(window->message().contains(u"計算していない 3 件"_qs), qPrintable(window->message()));
}

void HashListWindowTest::methodChangeStartsAgain() {
    const auto window = hashed({QStringLiteral("a/x.txt")});
    Child<QComboBox>(*window, "HashListMethod")->setCurrentText(QStringLiteral("MD5"));
    QVERIFY(Finished(*window));
    QCOMPARE(window->method(), 3);
    QCOMPARE(Rows(*window),
             QStringList{QStringLiteral("x.txt|") +
                         QString::fromLatin1(
                             QCryptographicHash::hash("x\n", QCryptographicHash::Md5).toHex())});
}

void HashListWindowTest::mainWindowOpensIt_data() {
    QTest::addColumn<QStringList>("arguments");  // below the tree's top
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("rows");  // of the list; -1: no list, the one-file way
    // The row counts include skipped entries: 4 files and 2 skipped for a/, 3 files and 1 skipped
    // for b/ below.
    QTest::newRow("folder argument") << QStringList{QStringLiteral("a")} << false << 6;
    QTest::newRow("two file arguments")
        << QStringList{QStringLiteral("a/x.txt"), QStringLiteral("a/sub.txt")} << false << 2;
    QTest::newRow("one file argument") << QStringList{QStringLiteral("a/x.txt")} << false << -1;
    QTest::newRow("two files dropped")
        << QStringList{QStringLiteral("a/x.txt"), QStringLiteral("a/sub.txt")} << true << 2;
    QTest::newRow("a folder dropped") << QStringList{QStringLiteral("b")} << true << 4;
    QTest::newRow("one file dropped") << QStringList{QStringLiteral("a/x.txt")} << true << -1;
}

void HashListWindowTest::mainWindowOpensIt() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, drop);
    QFETCH(int, rows);
    QStringList paths;
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        paths << at(argument);
        urls << QUrl::fromLocalFile(at(argument));
    }
    // For a drop the window starts without arguments, so a list can only come from the drop.
    MainWindow window(StartArguments::parse(drop ? QStringList() : paths));
    window.startCommandLineFile();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kPatienceMs));
    if (drop) {
        // The events keep just a pointer to the data, so it has to live until both have been sent.
        QMimeData data;
        data.setUrls(urls);
        // A drop follows a drag that entered the window, so the enter event goes first. Sending
        // both directly needs no real pointer or other program.
        QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent dropped(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
    }
    if (rows < 0) {
        // The file is hashed in the main window; its result comes after anything the window
        // queued for itself, such as opening a list.
        QTRY_VERIFY_WITH_TIMEOUT(
            !Child<QPlainTextEdit>(window, "HashResult")->toPlainText().isEmpty(), kPatienceMs);
        QCOMPARE(window.hashListWindow(), nullptr);
        return;
    }
    // The list may open only once the event loop runs, so its window is waited for before the
    // pointer is used.
    QTRY_VERIFY_WITH_TIMEOUT(
        window.hashListWindow() != nullptr && window.hashListWindow()->isVisible(), kPatienceMs);
    HashListWindow* list = window.hashListWindow();
    QVERIFY(Finished(*list));
    QCOMPARE(static_cast<int>(Rows(*list).size()), rows);
    // The main window must not hash anything itself when the list takes over.
    QVERIFY(!window.isRunning());
}

// Supplies main() with an application object, which the windows and the clipboard need. The moc
// file is included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(HashListWindowTest)
#include "hashlistwindow_test.moc"
