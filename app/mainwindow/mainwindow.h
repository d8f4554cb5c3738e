// The main window of Sumwise: names a file, runs the engine on it with the chosen method,
// shows progress and the result, compares it with a published value, and holds the explorer
// and settings panels. The engine conversation is CalcRun's; the controls are built by
// MainWindowUi; this class connects them and renders what a run reports. It never waits for
// the engine or for checksum files: runs go through CalcRun's engine lane, and the checksum
// files beside a named file are read on a worker thread.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "hashcompare.h"
#include "listedvalue.h"
#include "mainwindowui.h"
#include "readfailure.h"
#include "startarguments.h"
#include "trayannouncer.h"

class AboutBox;
class CalcRun;
class ConfigFile;
class QUrl;
class ExplorerSlide;
class ListedValueLookUp;
class VerifyWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The file and method of the current or last run.
    struct HashTask {
        QString fileName;  // the file box text as it stood at the start, not normalised
        QString hashName;  // "CRC16" ... "SHA-512"
    };

    // `start.file`, if any, is the file to hash at once; with --verify, or named like a
    // checksum file, it opens in the verify window instead.
    explicit MainWindow(const StartArguments& start = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setAboutBox(AboutBox* aboutBox);

    CalcRun* calcRun() const { return calcRun_; }
    // A run goes, or a start waits for the checksum files beside its file to be read.
    bool isRunning() const;
    const HashTask& hashTask() const { return hashTask_; }
    const TrayAnnouncer::Texts& tray() const { return announcer_->texts(); }
    bool startsWithFile() const { return startWithFile_; }
    // Null until a checksum file is first verified.
    VerifyWindow* verifyWindow() const { return verifyWindow_; }
    bool isExplorerShown() const;
    bool isExplorerSliding() const;
    // The confirmed balloon setting.
    bool showsBalloons() const { return showBalloon_; }
    // The value of a checksum file that the comparison field holds, untouched since it was put
    // there for the named file; null when it holds anything else.
    const ListedValue* listedValue() const { return listed_ ? &*listed_ : nullptr; }

public slots:
    // Starts the run of a file named on the command line, or opens the verify window for it.
    void startCommandLineFile();
    // Shows the verify window checking `checksumFile`.
    void showVerifyWindow(const QString& checksumFile);
    // Asks for a checksum file to verify.
    void chooseChecksumFile();
    // Starts a run, or cancels the one that is going.
    void startOrCancelRun();

    void compareWithResult();
    void copyResultToCompare();
    void copyResultToClipboard();
    void pasteResultFromClipboard();
    void copyCompareToClipboard();
    void pasteCompareFromClipboard();

    void chooseExistingFile();
    void chooseFileName();
    void setFileName(const QString& path);
    void takeExplorerFile();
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
    void startRun();
    // Starts the run of `path` with the method chosen now; startRun's second half, once the
    // checksum files beside the file have been read (`waited`: read on a worker meanwhile).
    void beginRun(const QString& path, bool waited);
    void cancelRun();
    void showCancelled();
    void showProgress(qint64 bytesDone, qint64 totalBytes, qint64 elapsedMs);
    void showResult(const QString& result);
    void showReadFailure(ReadFailure reason);
    void dropFiles(const QList<QUrl>& urls);
    // Reads the checksum files beside `path` on a worker thread, when the comparison field is
    // empty; the value they list for it fills the field when they have been read.
    void lookUpListedValue(const QString& path);
    void showListedValue(const ListedValue& value);
    void forgetListedValue();

    void loadSettings();
    void applyAppearance();
    void applyStayOnTop(bool stayOnTop);

    void showVerdict(const HashCompare::Decision& decision);
    void clearVerdict();
    void clearResult();
    void setStatus(const QString& text, const QColor& colour);
    void setRunningLook(bool running);
    void selectMethod(const QString& name);
    QString selectedMethod() const;

    MainWindowUi ui_;
    CalcRun* calcRun_ = nullptr;
    std::unique_ptr<ConfigFile> configFile_;
    QPointer<AboutBox> aboutBox_;
    VerifyWindow* verifyWindow_ = nullptr;  // a child, made on first use
    ExplorerSlide* explorerSlide_ = nullptr;

    HashTask hashTask_;
    // Where the text in the result field came from; a verdict names it when it is not the
    // file and method now chosen.
    HashCompare::Source resultSource_;
    bool verdictShown_ = false;
    // 比較 was pressed for the run that is going: compare again when it is done.
    bool compareWhenDone_ = false;
    // Of a value as long as the results of several methods: the methods the file was hashed
    // with for it without a match, kept while the file and the value stay the same.
    struct TriedMethods {
        QString filePath;
        QString value;
        QStringList methods;
    };
    TriedMethods tried_;
    // Balloons and verdicts go to the desktop's notifications where there is no tray.
    TrayAnnouncer* announcer_ = nullptr;
    bool startWithFile_ = false;
    QString verifyAtStart_;  // the checksum file named on the command line
    bool startWithVerify_ = false;
    bool showBalloon_ = true;
    // The confirmed setting: look for checksum files that list a named file.
    bool compareWithChecksumFiles_ = true;
    std::optional<ListedValue> listed_;
    // A start waits in it for the method a checksum file names, so that it is the one run.
    ListedValueLookUp* lookUp_ = nullptr;
    bool centred_ = false;
};
