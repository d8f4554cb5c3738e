// The main window's controls: builds them at the places and in the looks of the design and
// keeps pointers to those the window works with. It connects nothing; the window does.
// Every control's objectName is its name in the design, so that the code and the tests find
// a control by the name the design gives it.
#pragma once

#include <QList>

class BigButton;
class ExplorerPanel;
class FileNameBox;
class HashMemo;
class ImageButton;
class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSystemTrayIcon;
class QWidget;
class SettingsPanel;
class StatusLine;

class MainWindowUi {
public:
    static constexpr int kClientWidth = 810;
    static constexpr int kClientHeightWithExplorer = 560;
    // The status strip holds two lines of text, so that a verdict and what qualifies it are
    // read whole; the explorer gives up the height of the second line.
    static constexpr int kStatusLineStep = 15;
    static constexpr int kClientHeightWithoutExplorer = 250 + kStatusLineStep;
    static constexpr int kExplorerHeight = kClientHeightWithExplorer - kClientHeightWithoutExplorer;

    void setupUi(QMainWindow* window);

    QWidget* client = nullptr;
    QMenuBar* menuBar = nullptr;
    QAction* fileOpen = nullptr;        // "開く(&O)...", Ctrl+O
    QAction* fileVerify = nullptr;      // "チェックサムファイルを検証(&V)..."
    QAction* fileCreateList = nullptr;  // "チェックサムファイルを作成(&C)..."
    QAction* fileExit = nullptr;
    QAction* config = nullptr;
    QAction* version = nullptr;  // in the ヘルプ menu

    QFrame* mainPanel = nullptr;
    FileNameBox* fileNameBox = nullptr;
    QLabel* resultLabel = nullptr;
    HashMemo* hashResult = nullptr;
    QLabel* compareLabel = nullptr;
    HashMemo* hashCompare = nullptr;
    QListWidget* hashSelect = nullptr;
    ImageButton* copyToCompare = nullptr;
    ImageButton* resultToClipboard = nullptr;
    ImageButton* resultFromClipboard = nullptr;
    ImageButton* compareToClipboard = nullptr;
    ImageButton* compareFromClipboard = nullptr;

    BigButton* runButton = nullptr;
    QLabel* runIcon = nullptr;
    QLabel* stopIcon = nullptr;
    BigButton* openButton = nullptr;
    BigButton* compareButton = nullptr;
    BigButton* configButton = nullptr;

    StatusLine* resultText = nullptr;  // the status line
    QProgressBar* progressBar = nullptr;

    SettingsPanel* configPanel = nullptr;
    QFrame* togglePanel = nullptr;
    ImageButton* explorerToggle = nullptr;
    ExplorerPanel* explorer = nullptr;

    QMenu* popupMenu = nullptr;
    QAction* copyResultLine = nullptr;  // the result as a GNU line, Ctrl+Shift+C
    QAction* popupRun = nullptr;
    QList<QAction*> popupMethods;  // in the order of the method list

    QSystemTrayIcon* trayIcon = nullptr;

private:
    void buildMenu(QMainWindow* window);
    void buildMainPanel();
    void buildButtonColumn();
    void buildStatusBar();
    void buildTogglePanel();
    void buildPopupMenu(QMainWindow* window);
    void setTabOrder();
};
