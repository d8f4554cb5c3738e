#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWindow>
#include <cstring>
#include <exception>

#include "aboutbox.h"
#include "appearance.h"
#include "artwork.h"
#include "bigbutton.h"
#include "config_file.h"
#include "store_settings.h"
#include "explorerpanel.h"
#include "filenamebox.h"
#include "hashmemo.h"
#include "imagebutton.h"
#include "noticerelay.h"
#include "progresstext.h"
#include "settings.h"
#include "settings_panel.h"
#include "sumworks.h"
#include "uifont.h"

namespace {

// Status line colours.
const QColor kNormalColour(0xFF, 0xFF, 0xFF);
const QColor kWarningColour(0xEE, 0xEE, 0x33);
const QColor kMatchColour(0x33, 0xDD, 0x33);
const QColor kMismatchColour(0xDC, 0x33, 0x33);

const QString kTitleIdle = QStringLiteral("実行");
const QString kTitleRunning = QStringLiteral("中断");
const QString kHintIdle = QStringLiteral("ハッシュを計算します");
const QString kHintRunning = QStringLiteral("ハッシュ計算を中断します");
const QString kCalculating = QStringLiteral("ハッシュ計算中...");
const QString kCalculatingPrefix = QStringLiteral("ハッシュ計算中... ");
const QString kTypeLabel = QStringLiteral("タイプ：");
const QString kFileLabel = QStringLiteral("ファイル：");
const QString kDone = QStringLiteral("ハッシュ計算完了");
const QString kCancelled = QStringLiteral("キャンセルしました");
const QString kNoFileName = QStringLiteral("ファイル名が指定されていません");
const QString kReadFailed = QStringLiteral("ファイルの読み込みに失敗しました");
const QString kNoMethod = QStringLiteral("ハッシュの計算方法が選択されていません");
const QString kPathTooLong = QStringLiteral("ファイル名が長すぎます（1023バイトまで）");
const QString kEngineBusy =
    QStringLiteral("前の計算を終了しています。少し待ってから実行してください");
const QString kMatch = QStringLiteral("一致しました");
const QString kMismatch = QStringLiteral("一致しませんでした");

const QStringList kMethodNames = {QStringLiteral("CRC16"),   QStringLiteral("CRC32"),
                                  QStringLiteral("MD5"),     QStringLiteral("SHA-1"),
                                  QStringLiteral("SHA-256"), QStringLiteral("SHA-512")};

// Written by an engine thread while a run goes, read on the window's thread after the done
// notice; static, so that a run still ending after its window closed writes into live memory.
char hashOutput[TForm1::kHashOutputSize];

// Serial numbers of runs, never reused within the process, so that a late notice of an
// earlier run (of this window or a closed one) is never taken for the current run's.
int32_t lastRunSerial = 0;

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* MakePicture(const QString& name, const QPixmap& pixmap, const QRect& place,
                    QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setScaledContents(true);
    label->setPixmap(pixmap);
    return label;
}

QLabel* MakeFieldLabel(const QString& name, const QString& text, const QString& hint,
                       const QPoint& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(UiFont::Make(13, true));
    SetColour(label, QPalette::WindowText, QColor(0xFF, 0xFB, 0xF0));
    label->setToolTip(hint);
    label->move(place);
    label->adjustSize();
    return label;
}

HashMemo* MakeHashField(const QString& name, const QColor& text, const QRect& place,
                        QWidget* parent) {
    auto* field = new HashMemo(parent);
    field->setObjectName(name);
    field->setGeometry(place);
    // Slightly tightened, so that a 128-digit value in capitals still fits in two lines.
    QFont font = UiFont::Make(12, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(0x2C, 0x2C, 0x31));
    palette.setColor(QPalette::Text, text);
    field->setPalette(palette);
    field->document()->setDocumentMargin(2);
    return field;
}

}  // namespace

TForm1::TForm1(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), configFile_(std::make_unique<ConfigFile>()) {
    Q_INIT_RESOURCE(sumwise);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Sumwise"));
    setWindowIcon(Artwork::ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(UiFont::Make(12));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    setFixedSize(kClientWidth, kClientHeightWithShell);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client_);

    BuildMenu();
    BuildMainPanel();
    configPanel_ = new SettingsPanel(client_);
    configPanel_->setGeometry(0, 26, kClientWidth, 208);
    connect(configPanel_, &SettingsPanel::okClicked, this, &TForm1::BT_OKClick);
    connect(configPanel_, &SettingsPanel::cancelClicked, this, &TForm1::BT_CanselClick);
    BuildTogglePanel();
    shell_ = new ExplorerPanel(client_);
    connect(shell_, &ExplorerPanel::fileClicked, this, &TForm1::ShellListView1Click);
    connect(shell_, &ExplorerPanel::fileDoubleClicked, this, &TForm1::ShellListView1DblClick);
    connect(shell_, &ExplorerPanel::fileMenuRequested, this, [this](const QPoint& globalPos) {
        ShellListView1Click();
        ShellListPopUp(globalPos);
    });
    PlaceShell();
    BuildPopupMenu();

    trayIcon_ = new QSystemTrayIcon(Artwork::ProgramIcon(), this);
    trayIcon_->setObjectName(QStringLiteral("TrayIcon"));
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon_->show();
    }

    NoticeRelay::Attach(this);

    ConfigLoad();
    state_.CalcRunning = false;
    setAcceptDrops(true);
    if (!arguments.isEmpty()) {
        fileNameBox_->setEditText(arguments.first());
        state_.StartWithFile = true;
    }
    mainPanel_->show();
    configPanel_->hide();
    state_.ShellVisible = true;
    if (!configPanel_->Values().initialShowShell) {
        BTN_UPDOWNClick();
    }
}

TForm1::~TForm1() {
    // No notice may reach this window once it is gone: stop the relay first, then end a
    // run that is still going so that the engine is idle for the next window.
    NoticeRelay::Detach(this);
    if (state_.CalcRunning) {
        IO_Cansel(kJobKey, 1);
    }
}

void TForm1::SetAboutBox(TForm2* aboutBox) {
    aboutBox_ = aboutBox;
}

const char* TForm1::HashOutput() {
    return hashOutput;
}

// ---------------------------------------------------------------------------------------
// Building the window

void TForm1::BuildMenu() {
    menuBar_ = new QMenuBar(client_);
    menuBar_->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    menuBar_->setNativeMenuBar(false);
    menuBar_->setFont(UiFont::Make(11));
    QFile styleFile(QStringLiteral(":/sumwise/menus.qss"));
    if (styleFile.open(QIODevice::ReadOnly)) {
        menuBar_->setStyleSheet(QString::fromUtf8(styleFile.readAll()));
    }

    QMenu* fileMenu = menuBar_->addMenu(QStringLiteral("ファイル(&Z)"));
    fileMenu->setObjectName(QStringLiteral("FileMenu"));
    fileMenu->setFont(UiFont::Make(11));
    fileOpen1_ = fileMenu->addAction(QStringLiteral("開く(&Z)..."));
    fileOpen1_->setObjectName(QStringLiteral("FileOpen1"));
    fileOpen1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    fileOpen1_->setToolTip(QStringLiteral("開く"));
    fileOpen1_->setStatusTip(QStringLiteral("既存のファイルを開く"));
    connect(fileOpen1_, &QAction::triggered, this, &TForm1::FileOpen1Execute);
    // The shortcut works wherever the focus is in the window.
    addAction(fileOpen1_);

    QAction* fileExit1 = fileMenu->addAction(QStringLiteral("終了(&X)"));
    fileExit1->setObjectName(QStringLiteral("FileExit1"));
    fileExit1->setToolTip(QStringLiteral("終了"));
    fileExit1->setStatusTip(QStringLiteral("アプリケーションを終了する"));
    connect(fileExit1, &QAction::triggered, this, &QWidget::close);

    QAction* config = menuBar_->addAction(QStringLiteral("コンフィグ"));
    config->setObjectName(QStringLiteral("Config"));
    connect(config, &QAction::triggered, this, &TForm1::ConfigExecute);

    QAction* version = menuBar_->addAction(QStringLiteral("バージョン情報"));
    version->setObjectName(QStringLiteral("Version"));
    connect(version, &QAction::triggered, this, &TForm1::VerDlgClick);

    // Placed last and fixed: a menu bar outside a main window's layout resizes itself to its
    // contents whenever an entry is added.
    menuBar_->setFixedSize(kClientWidth, 22);
    menuBar_->move(0, 0);
}

void TForm1::BuildMainPanel() {
    mainPanel_ = new QFrame(client_);
    mainPanel_->setObjectName(QStringLiteral("PL_Main"));
    mainPanel_->setGeometry(0, 26, kClientWidth, 205);
    mainPanel_->setAutoFillBackground(true);
    SetColour(mainPanel_, QPalette::Window, QColor(0x3C, 0x3C, 0x41));

    MakePicture(QStringLiteral("Image1"), Artwork::WorkBackground(), QRect(120, 0, 600, 175),
                mainPanel_);
    BuildButtonColumn(mainPanel_);

    MakeFieldLabel(QStringLiteral("LBFileName"), QStringLiteral("ファイル名"),
                   QStringLiteral("ハッシュを計算したいファイル名を指定します。"), {128, 5},
                   mainPanel_);
    fileNameBox_ = new FileNameBox(mainPanel_);
    fileNameBox_->setObjectName(QStringLiteral("FileNameBoxEX"));
    fileNameBox_->setGeometry(128, 20, 475, 21);
    fileNameBox_->setFont(UiFont::Make(12, true));
    {
        QPalette palette = fileNameBox_->palette();
        for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window}) {
            palette.setColor(role, QColor(0x3C, 0x3C, 0x41));
        }
        for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
            palette.setColor(role, Qt::white);
        }
        fileNameBox_->setPalette(palette);
    }

    hashResultLabel_ =
        MakeFieldLabel(QStringLiteral("LBHashResult"), QStringLiteral("ハッシュ"),
                       QStringLiteral("計算されたハッシュが表示されます。"), {128, 50}, mainPanel_);
    hashResultLabel_->setAutoFillBackground(true);
    SetColour(hashResultLabel_, QPalette::Window, Qt::black);
    hashResult_ = MakeHashField(QStringLiteral("HashResult"), QColor(0xFD, 0x51, 0x36),
                                QRect(128, 68, 475, 36), mainPanel_);
    hashResult_->setReadOnly(true);

    MakeFieldLabel(QStringLiteral("Label4"), QStringLiteral("ハッシュ（比較用）"),
                   QStringLiteral("ハッシュの比較用です。"), {128, 112}, mainPanel_);
    hashCompare_ = MakeHashField(QStringLiteral("HashCompare"), QColor(0x3D, 0xF6, 0x81),
                                 QRect(128, 130, 475, 36), mainPanel_);
    // Hashes are typed as plain ASCII; an input method would only get in the way.
    hashCompare_->setAttribute(Qt::WA_InputMethodEnabled, false);

    const QList<QPixmap> small = Artwork::SmallButtons();
    struct SmallButtonPlace {
        const char* name;
        QPoint place;
        int normalImage;
        const char* hint;
        void (TForm1::*handler)();
    };
    const SmallButtonPlace smallButtons[] = {
        {"Btn_ResultToClip",
         {340, 45},
         4,
         "クリップボードにハッシュを貼り付けます",
         &TForm1::HR_ToClipClick},
        {"Btn_ResultFromClip",
         {420, 45},
         2,
         "クリップボードからハッシュを貼り付けます",
         &TForm1::HR_FromClipClick},
        {"Btn_Copy", {260, 107}, 0, "ハッシュを比較用にコピーします", &TForm1::Btn_CopyClick},
        {"Btn_CompareToClip",
         {340, 107},
         4,
         "クリップボードにハッシュを貼り付けます",
         &TForm1::HC_ToClipClick},
        {"Btn_CompareFromClip",
         {420, 107},
         2,
         "クリップボードからハッシュを貼り付けます",
         &TForm1::HC_FromClipClick},
    };
    for (const SmallButtonPlace& button : smallButtons) {
        auto* imageButton = new ImageButton(mainPanel_);
        imageButton->setObjectName(QString::fromLatin1(button.name));
        imageButton->SetImages(small.at(button.normalImage), small.at(button.normalImage + 1));
        imageButton->move(button.place);
        imageButton->setToolTip(QString::fromUtf8(button.hint));
        connect(imageButton, &ImageButton::clicked, this, button.handler);
    }

    hashSelect_ = new QListWidget(mainPanel_);
    hashSelect_->setObjectName(QStringLiteral("HashSelect"));
    hashSelect_->setGeometry(616, 20, 94, 145);
    hashSelect_->setFont(UiFont::Make(13, true));
    hashSelect_->setSelectionMode(QAbstractItemView::SingleSelection);
    hashSelect_->setSelectionBehavior(QAbstractItemView::SelectRows);
    hashSelect_->setUniformItemSizes(true);
    hashSelect_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hashSelect_->viewport()->setCursor(Qt::PointingHandCursor);
    hashSelect_->setToolTip(QStringLiteral("ハッシュの計算方法を指定します。"));
    {
        QPalette palette = hashSelect_->palette();
        palette.setColor(QPalette::Base, QColor(0x2C, 0x2C, 0x31));
        palette.setColor(QPalette::Text, QColor(0x3D, 0x51, 0xF6));
        hashSelect_->setPalette(palette);
    }
    for (const QString& name : kMethodNames) {
        auto* item = new QListWidgetItem(name, hashSelect_);
        item->setSizeHint(QSize(90, 16));
    }

    BuildStatusBar(mainPanel_);
}

void TForm1::BuildButtonColumn(QFrame* mainPanel) {
    auto* column = new QFrame(mainPanel);
    column->setObjectName(QStringLiteral("PL_BTN"));
    column->setGeometry(0, 0, 120, 176);
    MakePicture(QStringLiteral("BtnBack"), Artwork::ButtonColumnBackground(), QRect(0, 0, 120, 176),
                column);

    const QList<QPixmap> faces = Artwork::ButtonBackgrounds();
    runButton_ = new BigButton(QStringLiteral("RunHashCalc"), QStringLiteral("HashCalcBack"),
                               QStringLiteral("HashCalcTitle"), kTitleIdle, faces, 2, column);
    runButton_->move(0, 0);
    runButton_->setToolTip(kHintIdle);
    runIcon_ = runButton_->AddIcon(QStringLiteral("HashCalcIcon"), Artwork::RunIcon());
    stopIcon_ = runButton_->AddIcon(QStringLiteral("HashCalcIcon_Stop"), Artwork::StopIcon());
    stopIcon_->hide();
    connect(runButton_, &BigButton::clicked, this, &TForm1::RunHashCalcClick);

    auto* open =
        new BigButton(QStringLiteral("OpenFile"), QStringLiteral("OpenFileBack"),
                      QStringLiteral("OpenFileTitle"), QStringLiteral("開く"), faces, 3, column);
    open->move(0, 42);
    open->setToolTip(QStringLiteral("ファイルを開きます"));
    open->AddIcon(QStringLiteral("OpenFileIcon"), Artwork::OpenIcon());
    connect(open, &BigButton::clicked, this, &TForm1::OpenFileClick);

    auto* compare =
        new BigButton(QStringLiteral("RunCompare"), QStringLiteral("CompareBack"),
                      QStringLiteral("CompareTitle"), QStringLiteral("比較"), faces, 4, column);
    compare->move(0, 84);
    compare->setToolTip(QStringLiteral("ハッシュを比較します"));
    compare->AddIcon(QStringLiteral("RunCompareIcon"), Artwork::CompareIcon());
    connect(compare, &BigButton::clicked, this, &TForm1::RunCompareClick);

    auto* config = new BigButton(QStringLiteral("RunConfig"), QStringLiteral("RunConfigBack"),
                                 QStringLiteral("RunConfigTitle"), QStringLiteral("コンフィグ"),
                                 faces, 5, column);
    config->move(0, 126);
    config->setToolTip(QStringLiteral("設定を変更します"));
    config->AddIcon(QStringLiteral("RUnConfigIcon"), Artwork::ConfigIcon());
    connect(config, &BigButton::clicked, this, &TForm1::RunConfigClick);
}

void TForm1::BuildStatusBar(QFrame* mainPanel) {
    auto* status = new QFrame(mainPanel);
    status->setObjectName(QStringLiteral("Status"));
    status->setGeometry(0, 175, kClientWidth, 30);
    MakePicture(QStringLiteral("Status_Bar"), Artwork::StatusBarStrip(), QRect(0, 0, 714, 9),
                status);
    MakePicture(QStringLiteral("Status_Back"), Artwork::StatusBackground(), QRect(0, 9, 714, 21),
                status);

    resultText_ = new QLabel(status);
    resultText_->setObjectName(QStringLiteral("ResultText"));
    resultText_->setFont(UiFont::Make(13, true));
    resultText_->setGeometry(8, 12, 418, 17);
    SetColour(resultText_, QPalette::WindowText, kNormalColour);

    progressBar_ = new QProgressBar(status);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar_->setGeometry(430, 11, 280, 18);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    QPalette palette = progressBar_->palette();
    palette.setColor(QPalette::Base, QColor(0x1A, 0x1B, 0x1F));
    palette.setColor(QPalette::Window, QColor(0x1A, 0x1B, 0x1F));
    palette.setColor(QPalette::Highlight, QColor(0x3F, 0xCF, 0x7A));
    progressBar_->setPalette(palette);
}

void TForm1::BuildTogglePanel() {
    togglePanel_ = new QFrame(client_);
    togglePanel_->setObjectName(QStringLiteral("PL_UPDOWN"));
    togglePanel_->setGeometry(0, 231, 715, 18);
    MakePicture(QStringLiteral("UPDOWN_Back"), Artwork::ToggleStripBackground(),
                QRect(0, 0, 715, 18), togglePanel_);
    toggle_ = new ImageButton(togglePanel_);
    toggle_->setObjectName(QStringLiteral("BTN_UPDOWN"));
    toggle_->SetImage(Artwork::ToggleImages().at(1));
    toggle_->move(346, 0);
    toggle_->setToolTip(QStringLiteral("エクスプローラーの表示・非表示"));
    connect(toggle_, &ImageButton::clicked, this, &TForm1::BTN_UPDOWNClick);
}

void TForm1::BuildPopupMenu() {
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    popupMenu_->setStyleSheet(menuBar_->styleSheet());
    popupMenu_->setFont(UiFont::Make(11));
    QAction* run = popupMenu_->addAction(kTitleIdle);
    run->setObjectName(QStringLiteral("M_Run"));
    connect(run, &QAction::triggered, this, &TForm1::M_RunClick);
    popupMenu_->addSeparator();
    const QStringList actionNames = {QStringLiteral("M_CRC16"),  QStringLiteral("M_CRC32"),
                                     QStringLiteral("M_MD5"),    QStringLiteral("M_SHA1"),
                                     QStringLiteral("M_SHA256"), QStringLiteral("M_SHA512")};
    for (int row = 0; row < kMethodNames.size(); ++row) {
        QAction* method = popupMenu_->addAction(kMethodNames.at(row));
        method->setObjectName(actionNames.at(row));
        const QString name = kMethodNames.at(row);
        connect(method, &QAction::triggered, this, [this, name] { SelectHashRow(name); });
    }
}

// ---------------------------------------------------------------------------------------
// Runs

void TForm1::InitializeCalc() {
    if (state_.StartWithFile) {
        RunHashCalcClick();
    }
}

void TForm1::M_RunClick() {
    RunHashCalcClick();
}

void TForm1::RunHashCalcClick() {
    if (state_.CalcRunning) {
        CancelRun();
    } else {
        StartRun();
    }
}

void TForm1::StartRun() {
    const QString path = fileNameBox_->currentText();
    if (path.isEmpty()) {
        SetStatus(kNoFileName, kWarningColour);
        return;
    }
    const int row = SelectedHashRow();
    if (row < 0) {
        SetStatus(kNoMethod, kWarningColour);
        return;
    }
    // The engine takes at most 1,023 bytes of path; a longer one is refused, never cut.
    const QByteArray nativePath = QFile::encodeName(path);
    if (nativePath.size() > kMaxPathBytes) {
        SetStatus(kPathTooLong, kWarningColour);
        return;
    }
    fileNameBox_->AddToHistory(path);

    // The engine refuses a job whose previous run has not ended yet (a cancel that is still
    // winding down): that is reported, and the window stays idle.
    if (IO_Initialize(kJobKey) == 0) {
        SetStatus(kEngineBusy, kWarningColour);
        return;
    }
    if (nativePath.contains('\0') || IO_Input_Set(kJobKey, nativePath.constData(), 1, 0) == 0) {
        SetStatus(kReadFailed, kWarningColour);
        return;
    }
    hashOutput[0] = '\0';  // no earlier result can pass for this run's
    const int32_t serial = ++lastRunSerial;
    if (IO_Output_Set(kJobKey, hashOutput, 0, 0) == 0 ||
        IO_CallBack(kJobKey, &TForm1::CalcCallBack, serial, 0) == 0 ||
        HashCalc(kJobKey, row + 1, 1, 0) == 0) {
        SetStatus(kEngineBusy, kWarningColour);
        return;
    }
    runSerial_ = serial;
    runCancelled_ = false;

    state_.HashTask.FileName = path;
    state_.HashTask.HashName = hashSelect_->item(row)->text();
    SetRunningLook(true);
    SetTrayToolTip(kCalculating);
    hashResult_->clear();
    hashResultLabel_->setToolTip(QString());
    SetStatus(kCalculating, kNormalColour);
    repaint();
    state_.CalcRunning = true;
}

void TForm1::CancelRun() {
    IO_Cansel(kJobKey, 1);
    runCancelled_ = true;
    SetRunningLook(false);
    SetStatus(kCancelled, kNormalColour);
    SetTrayToolTip(kCancelled);
    state_.CalcRunning = false;
}

int32_t TForm1::CalcCallBack(int32_t kind, int64_t value, int32_t, int32_t user1, int32_t) {
    NoticeRelay::Post(kind, value, user1);
    return 0;
}

void TForm1::HandleNotice(int32_t kind, int64_t value, int32_t runSerial) {
    if (runSerial == 0 || runSerial != runSerial_) {
        return;
    }
    // Progress of a cancelled run that the engine sent before it stopped would overwrite
    // "cancelled" and move the bar of an idle window; a late done notice still shows its
    // result, since that run did complete.
    if (runCancelled_ && (kind == SW_PROGRESS_START || kind == SW_PROGRESS_UPDATE)) {
        return;
    }
    switch (kind) {
        case SW_PROGRESS_START:
            state_.TotalSize = value;
            progressBar_->setValue(0);
            break;
        case SW_PROGRESS_UPDATE:
            OnProgress(value);
            break;
        case SW_PROGRESS_DONE:
            OnDone();
            break;
        case SW_PROGRESS_FAILED:
            OnReadFailed();
            break;
        default:  // a cancelled run, or a notice this window does not know
            break;
    }
}

void TForm1::OnProgress(qint64 bytesDone) {
    const std::optional<int> percent = ProgressText::Percentage(bytesDone, state_.TotalSize);
    if (!percent) {
        return;
    }
    progressBar_->setValue(*percent);
    const QString progress = kCalculatingPrefix + ProgressText::SizeText(bytesDone, QLocale()) +
                             QStringLiteral(" (") + QString::number(*percent) +
                             QStringLiteral("%) ");
    SetStatus(progress, kNormalColour);
    SetTrayToolTip(kTypeLabel + state_.HashTask.HashName + LineBreak() + progress);
}

void TForm1::OnDone() {
    try {
        SetRunningLook(false);
        const QString result = QString::fromLatin1(
            hashOutput, static_cast<qsizetype>(strnlen(hashOutput, kHashOutputSize)));
        hashResult_->setPlainText(result);
        const QString fileName = QFileInfo(state_.HashTask.FileName).fileName();
        const QString description =
            kFileLabel + fileName + LineBreak() + kTypeLabel + state_.HashTask.HashName;
        hashResultLabel_->setToolTip(description);
        SetStatus(kDone, kNormalColour);
        if (state_.ShowBalloon) {
            ShowBalloonMessage(kDone, description + LineBreak() + WrapString(result, 40));
        }
    } catch (const std::exception&) {
        resultText_->clear();
    }
    SetTrayToolTip(kDone);
    state_.CalcRunning = false;
}

void TForm1::OnReadFailed() {
    // The file could not be read to its end: no result, and the window is ready again.
    SetRunningLook(false);
    hashResult_->clear();
    hashResultLabel_->setToolTip(QString());
    SetStatus(kReadFailed, kWarningColour);
    SetTrayToolTip(kReadFailed);
    state_.CalcRunning = false;
}

QString TForm1::WrapString(const QString& text, int width) {
    if (width < 1 || text.size() <= width) {
        return text;
    }
    QStringList pieces;
    for (qsizetype start = 0; start < text.size(); start += width) {
        pieces << text.mid(start, width);
    }
    return pieces.join(LineBreak());
}

void TForm1::SetStatus(const QString& text, const QColor& colour) {
    SetColour(resultText_, QPalette::WindowText, colour);
    resultText_->setText(text);
}

void TForm1::SetRunningLook(bool running) {
    runButton_->Title()->setText(running ? kTitleRunning : kTitleIdle);
    runButton_->setToolTip(running ? kHintRunning : kHintIdle);
    runIcon_->setVisible(!running);
    stopIcon_->setVisible(running);
}

void TForm1::SetTrayToolTip(const QString& text) {
    tray_.toolTip = text;
    trayIcon_->setToolTip(text);
}

void TForm1::ShowBalloonMessage(const QString& title, const QString& text) {
    tray_.balloonTitle = title;
    tray_.balloonText = text;
    ++tray_.balloonsShown;
    if (trayIcon_->isVisible() && QSystemTrayIcon::supportsMessages()) {
        trayIcon_->showMessage(title, text, QSystemTrayIcon::Information, 3000);
    }
}

void TForm1::SelectHashRow(const QString& name) {
    for (int row = 0; row < hashSelect_->count(); ++row) {
        if (hashSelect_->item(row)->text().compare(name, Qt::CaseInsensitive) == 0) {
            hashSelect_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    hashSelect_->clearSelection();
    hashSelect_->setCurrentRow(-1);
}

int TForm1::SelectedHashRow() const {
    const QList<QListWidgetItem*> selected = hashSelect_->selectedItems();
    return selected.isEmpty() ? -1 : hashSelect_->row(selected.first());
}

// ---------------------------------------------------------------------------------------
// Compare and clipboard

void TForm1::RunCompareClick() {
    // Blanks and line breaks around a pasted value are dropped (codes 0 to 32 at both ends);
    // letter case is ignored for A to Z only.
    QString compare = hashCompare_->toPlainText();
    qsizetype first = 0;
    qsizetype last = compare.size();
    while (first < last && compare.at(first).unicode() <= 32) {
        ++first;
    }
    while (last > first && compare.at(last - 1).unicode() <= 32) {
        --last;
    }
    compare = compare.mid(first, last - first);
    hashCompare_->setPlainText(compare);

    auto asciiLower = [](QString text) {
        for (QChar& c : text) {
            if (c >= u'A' && c <= u'Z') {
                c = QChar(c.unicode() + (u'a' - u'A'));
            }
        }
        return text;
    };
    const QString result = asciiLower(hashResult_->toPlainText());
    if (!result.isEmpty() && result == asciiLower(compare)) {
        SetStatus(kMatch, kMatchColour);
    } else {
        SetStatus(kMismatch, kMismatchColour);
    }
}

void TForm1::Btn_CopyClick() {
    if (!hashResult_->toPlainText().isEmpty()) {
        hashCompare_->setPlainText(hashResult_->toPlainText());
    }
}

void TForm1::HR_ToClipClick() {
    QGuiApplication::clipboard()->setText(hashResult_->toPlainText());
}

void TForm1::HR_FromClipClick() {
    hashResult_->setPlainText(QGuiApplication::clipboard()->text());
    hashResultLabel_->setToolTip(QString());
}

void TForm1::HC_ToClipClick() {
    QGuiApplication::clipboard()->setText(hashCompare_->toPlainText());
}

void TForm1::HC_FromClipClick() {
    hashCompare_->setPlainText(QGuiApplication::clipboard()->text());
}

// ---------------------------------------------------------------------------------------
// File selection and the explorer panel

void TForm1::OpenFileClick() {
    const QString path = QFileDialog::getOpenFileName(this);
    if (!path.isEmpty()) {
        fileNameBox_->setEditText(path);
    }
}

void TForm1::FileOpen1Execute() {
    // This dialog also takes a name that does not exist yet; the run reports it.
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        FileOpen1Accept(dialog.selectedFiles().first());
    }
}

void TForm1::FileOpen1Accept(const QString& path) {
    fileNameBox_->setEditText(path);
}

void TForm1::DropFiles(const QList<QUrl>& urls) {
    // Only the first item counts, and only a local file names something to hash.
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return;
    }
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty()) {
        return;
    }
    fileNameBox_->setEditText(path);
    RunHashCalcClick();
}

void TForm1::ShellListView1Click() {
    const QString path = shell_->SelectedFilePath();
    if (!path.isEmpty()) {
        fileNameBox_->setEditText(path);
    }
}

void TForm1::ShellListView1DblClick() {
    ShellListView1Click();
}

void TForm1::ShellListPopUp(const QPoint& globalPos) {
    popupMenu_->popup(globalPos);
}

void TForm1::BTN_UPDOWNClick() {
    if (sliding_) {
        return;
    }
    sliding_ = true;
    constexpr int kSteps = 63;
    constexpr int kStep = 5;
    // While the window is on screen, each step is drawn before the next one is taken.
    auto drawStep = [this] {
        if (isVisible()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    const QList<QPixmap> toggleImages = Artwork::ToggleImages();
    if (state_.ShellVisible) {
        for (int i = 0; i < kSteps; ++i) {
            shellHeight_ = kShellHeight - kStep * i;
            SetClientHeight(kClientHeightWithShell - kStep * i);
            drawStep();
        }
        shell_->hide();
        toggle_->SetImage(toggleImages.at(0));
        state_.ShellVisible = false;
    } else {
        shell_->show();
        for (int i = 0; i < kSteps; ++i) {
            SetClientHeight(kClientHeightWithoutShell + kStep * i);
            shellHeight_ = kStep * i;
            PlaceShell();
            drawStep();
        }
        SetClientHeight(kClientHeightWithShell);
        shellHeight_ = kShellHeight;
        PlaceShell();
        toggle_->SetImage(toggleImages.at(1));
        state_.ShellVisible = true;
    }
    sliding_ = false;
}

void TForm1::SetClientHeight(int height) {
    clientHeight_ = height;
    setFixedSize(kClientWidth, height);
    PlaceShell();
}

void TForm1::PlaceShell() {
    if (shell_ != nullptr) {
        // Docked at the bottom of the client area.
        shell_->setGeometry(0, clientHeight_ - shellHeight_, kClientWidth, shellHeight_);
    }
}

// ---------------------------------------------------------------------------------------
// Settings

void TForm1::ConfigLoad() {
    const Settings settings = configFile_->Load();
    configPanel_->SetValues(settings);
    SelectHashRow(settings.defaultHash);
    state_.ShowBalloon = settings.showBalloonHint;
    DisplayChange();
}

bool TForm1::ConfigWrite(QString* error) {
    return configFile_->Write(configPanel_->Values(), error);
}

void TForm1::ConfigExecute() {
    mainPanel_->hide();
    configPanel_->show();
    configPanel_->raise();
}

void TForm1::RunConfigClick() {
    ConfigExecute();
}

void TForm1::BT_OKClick() {
    // On failure the user is told why, and the panel stays open with the user's values.
    if (!StoreSettings(*configFile_, configPanel_->Values(), this)) {
        return;
    }
    state_.ShowBalloon = configPanel_->Values().showBalloonHint;
    DisplayChange();
    mainPanel_->show();
    configPanel_->hide();
}

void TForm1::BT_CanselClick() {
    mainPanel_->show();
    configPanel_->hide();
}

void TForm1::DisplayChange() {
    const Settings values = configPanel_->Values();
    setWindowOpacity(values.alphaBlend ? OpacityForPosition(values.alphaBlendValue) / 255.0 : 1.0);
    ApplyStayOnTop(values.stayOnTop);
    const TextColours colours = TextColoursFor(values.fontColor);
    SetColour(hashResult_, QPalette::Text, colours.result);
    SetColour(hashCompare_, QPalette::Text, colours.compare);
    SetColour(hashSelect_, QPalette::Text, colours.select);
}

void TForm1::FormResize() {
    // Reads the check box, not the stored setting: a cancelled change applies here too.
    if (configPanel_ != nullptr) {
        ApplyStayOnTop(configPanel_->Values().stayOnTop);
    }
}

void TForm1::ApplyStayOnTop(bool stayOnTop) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == stayOnTop) {
        return;
    }
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    if (QWindow* window = windowHandle()) {
        // Tell the existing window directly; setWindowFlags would hide and re-create it.
        overrideWindowFlags(flags);
        window->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

void TForm1::VerDlgClick() {
    if (aboutBox_) {
        aboutBox_->exec();
    }
}

// ---------------------------------------------------------------------------------------
// Window events

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing during a run ends the run; its late notices are dropped.
    if (state_.CalcRunning) {
        CancelRun();
    }
    runSerial_ = 0;
    QMainWindow::closeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    PlaceShell();
    FormResize();
}

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    }
    QMainWindow::showEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    DropFiles(urls);
}
