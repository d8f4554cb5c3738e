// The main window of Sumwise: names a file, runs the engine on it with the chosen method,
// shows progress and the result, compares it with a published value, and holds the explorer
// and settings panels. The sequence from a named file to a verdict is CheckFlow's, which holds
// the check: the window tells it each edit of its fields and draws, through CheckView, what it
// is told. Where a named path goes is CheckRoute's; the controls are built by MainWindowUi. It
// never waits for the engine or for checksum files: runs go through an engine lane, and checksum
// files are read on a pool thread.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

#include "checkdrawing.h"
#include "checkflow.h"
#include "checkroute.h"
#include "companionwindows.h"
#include "mainwindowui.h"
#include "resultline.h"
#include "settings.h"
#include "startarguments.h"
#include "trayannouncer.h"

class AboutBox;
class CalcRun;
class ConfigFile;
class QUrl;
class ExplorerSlide;
class VerifyWindow;
class HashListWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The file and method of the current or last run.
    using HashTask = CheckFlow::HashTask;

    // `start.file`, if any, is the file to hash at once; with --verify, or named like a
    // checksum file, it opens in the verify window instead.
    explicit MainWindow(const StartArguments& start = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setAboutBox(AboutBox* aboutBox);

    CalcRun* calcRun() const;
    // A run goes, or a start waits for the checksum files beside its file to be read.
    bool isRunning() const;
    const HashTask& hashTask() const;
    const TrayAnnouncer::Texts& tray() const { return announcer_->texts(); }
    bool startsWithFile() const { return startWithFile_; }
    // Null until a checksum file is first verified.
    VerifyWindow* verifyWindow() const { return companions_->verifyWindow(); }
    // Null until files are first hashed into a list.
    HashListWindow* hashListWindow() const { return companions_->hashListWindow(); }
    bool isExplorerShown() const;
    bool isExplorerSliding() const;
    // The confirmed balloon setting.
    bool showsBalloons() const { return stored_.showBalloonHint; }
    // The settings file the window loaded at its start and writes at OK.
    const ConfigFile& settingsFile() const { return *configFile_; }
    // The value of a checksum file that the comparison field holds, untouched since it was put
    // there for the named file; null when it holds anything else.
    const ListedValue* listedValue() const;

public slots:
    // Starts the run of a file named on the command line, or opens the verify window for it.
    void startCommandLineFile();
    // Shows the verify window checking `checksumFile`.
    void showVerifyWindow(const QString& checksumFile);
    // Asks for a checksum file to verify.
    void chooseChecksumFile();
    // Shows the hash list window hashing `paths` (files and folders) with the selected method.
    void showHashList(const QStringList& paths);
    // Asks for files or a folder to hash into a checksum file.
    void chooseFilesToList();
    // Starts a run, or cancels the one that is going.
    void startOrCancelRun();

    void compareWithResult();
    void copyResultToCompare();
    void copyResultToClipboard();
    // The result as a checksum file's line for the file and method of the run that gave it.
    void copyResultLine(ResultLine::Form form);
    void pasteResultFromClipboard();
    void copyCompareToClipboard();
    void pasteCompareFromClipboard();

    void chooseExistingFile();
    void chooseFileName();
    // Names a file without hashing it.
    void setFileName(const QString& path);
    // Names a file and goes on to its verdict, as every way of naming one does.
    void checkFile(const QString& path);
    // Paths named to the window: checked, verified, hashed into a list, as CheckRoute says.
    void openPaths(const QStringList& paths, CheckRoute::Arrival arrival);
    void takeExplorerFile();
    void checkExplorerFile();
    void showExplorerMenu(const QPoint& globalPos);
    void toggleExplorer();

    void showSettings();
    void acceptSettings();
    void closeSettings();

    void showAboutBox();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectControls();
    // The result as a line; empty when the result was not computed here.
    QString resultLine(ResultLine::Form form) const;
    void showResultMenu(const QPoint& pos);
    void dropFiles(const QList<QUrl>& urls);
    void openRoute(const CheckRoute& route);
    void loadSettings();
    // Puts the stored settings to work: balloons, the checksum-file look-up, the appearance.
    void applySettings();
    void applyStayOnTop(bool stayOnTop);
    // Tells the flow each edit of the fields it keeps, and what they hold now.
    void forwardEdits();
    QString chosenMethod() const;  // the method list's choice; empty when none

    MainWindowUi ui_;
    std::unique_ptr<ConfigFile> configFile_;
    QPointer<AboutBox> aboutBox_;
    ExplorerSlide* explorerSlide_ = nullptr;
    TrayAnnouncer* announcer_ = nullptr;
    std::unique_ptr<CompanionWindows> companions_;
    std::unique_ptr<CheckDrawing> drawing_;
    // Declared after what it draws in, so that it goes first: no late notice of a run of its
    // reaches a drawing already gone.
    std::unique_ptr<CheckFlow> flow_;
    bool startWithFile_ = false;
    // Where the paths named on the command line go, until startCommandLineFile().
    CheckRoute startRoute_;
    Settings stored_;  // the settings as last loaded or stored; the panel may differ until OK
    bool centred_ = false;
};
