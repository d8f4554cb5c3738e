// The main window of Sumwise: names a file, runs the engine on it with the chosen method,
// shows progress and the result, compares it with a published value, and holds the
// explorer and settings panels.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "hashtask.h"

class BigButton;
class ConfigFile;
class ExplorerPanel;
class FileNameBox;
class HashMemo;
class ImageButton;
class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSystemTrayIcon;
class QUrl;
class SettingsPanel;
class TForm2;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // What the window keeps between runs.
    struct ModuleState {
        THashTask HashTask;        // file and method of the current or last run
        qint64 TotalSize = 0;      // size from the engine's start notice
        bool CalcRunning = false;  // the Run button cancels while this is set
        bool StartWithFile = false;
        bool ShellVisible = true;
        bool ShowBalloon = true;  // confirmed balloon setting
    };

    // The tray icon's texts, kept also where the desktop has no tray to show them.
    struct TrayTexts {
        QString toolTip;
        QString balloonTitle;
        QString balloonText;
        int balloonsShown = 0;
    };

    static constexpr int32_t kJobKey = 1;
    static constexpr int kHashOutputSize = 257;
    static constexpr int kMaxPathBytes = 1023;
    static constexpr int kClientWidth = 714;
    static constexpr int kClientHeightWithShell = 560;
    static constexpr int kClientHeightWithoutShell = 250;
    static constexpr int kShellHeight = 310;

    // `arguments` are the command line's arguments after the program name; the first one,
    // if any, is the file to hash at once.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    void SetAboutBox(TForm2* aboutBox);
    const ModuleState& State() const { return state_; }
    const TrayTexts& Tray() const { return tray_; }
    // The buffer the engine writes the result text into. It outlives every window, since an
    // engine thread may still be ending a run when a window goes away.
    static const char* HashOutput();
    // The number that the current run's notices carry; notices of other runs are dropped.
    int32_t RunSerial() const { return runSerial_; }

    // Line break of the texts the program composes (balloon, hints, wrapped results).
    static QString LineBreak() { return QStringLiteral("\n"); }

    // Runs.
    void InitializeCalc();
    void RunHashCalcClick();
    void M_RunClick();
    // The engine's progress callback; called on engine threads.
    static int32_t CalcCallBack(int32_t kind, int64_t value, int32_t reserved, int32_t user1,
                                int32_t user2);
    // Carries out one notice on the window's thread.
    void HandleNotice(int32_t kind, int64_t value, int32_t runSerial);
    static QString WrapString(const QString& text, int width);

    // Compare and clipboard.
    void RunCompareClick();
    void Btn_CopyClick();
    void HR_ToClipClick();
    void HR_FromClipClick();
    void HC_ToClipClick();
    void HC_FromClipClick();

    // File selection and explorer.
    void OpenFileClick();
    void FileOpen1Execute();
    void FileOpen1Accept(const QString& path);
    void DropFiles(const QList<QUrl>& urls);
    void ShellListView1Click();
    void ShellListView1DblClick();
    void ShellListPopUp(const QPoint& globalPos);
    void BTN_UPDOWNClick();

    // Settings.
    void ConfigLoad();
    bool ConfigWrite(QString* error);
    void ConfigExecute();
    void RunConfigClick();
    void BT_OKClick();
    void BT_CanselClick();
    void DisplayChange();
    void FormResize();

    void VerDlgClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenu();
    void BuildMainPanel();
    void BuildButtonColumn(QFrame* mainPanel);
    void BuildStatusBar(QFrame* mainPanel);
    void BuildTogglePanel();
    void BuildPopupMenu();

    void StartRun();
    void CancelRun();
    void OnProgress(qint64 bytesDone);
    void OnDone();
    void OnReadFailed();

    void SetStatus(const QString& text, const QColor& colour);
    void SetRunningLook(bool running);
    void SetTrayToolTip(const QString& text);
    void ShowBalloonMessage(const QString& title, const QString& text);
    void SelectHashRow(const QString& name);
    int SelectedHashRow() const;
    void SetClientHeight(int height);
    void PlaceShell();
    void ApplyStayOnTop(bool stayOnTop);

    ModuleState state_;
    TrayTexts tray_;
    int32_t runSerial_ = 0;
    bool runCancelled_ = false;  // the current run was cancelled by the user
    int clientHeight_ = kClientHeightWithShell;
    int shellHeight_ = kShellHeight;
    bool sliding_ = false;
    bool centred_ = false;

    std::unique_ptr<ConfigFile> configFile_;
    QPointer<TForm2> aboutBox_;

    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QAction* fileOpen1_ = nullptr;
    QFrame* mainPanel_ = nullptr;
    SettingsPanel* configPanel_ = nullptr;
    QFrame* togglePanel_ = nullptr;
    ImageButton* toggle_ = nullptr;
    ExplorerPanel* shell_ = nullptr;
    BigButton* runButton_ = nullptr;
    QLabel* runIcon_ = nullptr;
    QLabel* stopIcon_ = nullptr;
    FileNameBox* fileNameBox_ = nullptr;
    QLabel* hashResultLabel_ = nullptr;
    HashMemo* hashResult_ = nullptr;
    HashMemo* hashCompare_ = nullptr;
    QListWidget* hashSelect_ = nullptr;
    QLabel* resultText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
};
