/*
 * Builds the controls of the main window at fixed pixel coordinates, without layouts, and leaves
 * them in members for other code to connect and drive. setupUi runs the whole build: it prepares
 * the window and one client widget, then calls a builder for each area, and these use small
 * helpers for pictures, labels, hash fields and buttons. The order matters: the popup menu copies
 * the style sheet of the menu bar, siblings made later lie above earlier ones, and the tab order
 * needs its widgets to exist. No signal is connected here, and setupUi is meant to run once per
 * object.
 */
#include "mainwindowui.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSystemTrayIcon>

#include "artwork.h"
#include "bigbutton.h"
#include "explorerpanel.h"
#include "filenamebox.h"
#include "hashmemo.h"
#include "imagebutton.h"
#include "methodnames.h"
#include "methods.h"
#include "settingspanel.h"
#include "statusline.h"
#include "uifont.h"
#include "uitext.h"
#include "verifytext.h"

namespace {

const QColor kStatusColour(0xFF, 0xFF, 0xFF);
// Shared by the hash fields and the method list. The list's style sheet spells the same colour as
// #2C2C31 for its unfocused frame, so a change here has to be made there too, or the frame becomes
// visible.
const QColor kFieldBackground(0x2C, 0x2C, 0x31);

// Copies the widget's palette, changes one role in all its colour groups (active, inactive and
// disabled) and sets it back; the other roles stay as they were.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// The pixmap is stretched to fill `place`, whatever its own size. The label belongs to `parent`,
// so callers that need no later access may drop the returned pointer. Call it before making the
// controls that should lie on top of the picture.
QLabel* makePicture(const QString& name, const QPixmap& pixmap, const QRect& place,
                    QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setScaledContents(true);
    label->setPixmap(pixmap);
    return label;
}

// Takes only a position: the size comes from adjustSize(), which has to run after the font is set,
// or the label would be measured in the wrong font and could cut off its text.
QLabel* makeFieldLabel(const QString& name, const QString& text, const QString& hint,
                       const QPoint& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(UiFont::make(13, true));
    setColour(label, QPalette::WindowText, QColor(0xFF, 0xFB, 0xF0));
    label->setToolTip(hint);
    label->move(place);
    label->adjustSize();
    return label;
}

// Gives the result and the comparison value the same look, so that their digits stand in the same
// columns and can be compared by eye; only the text colour and the place differ.
HashMemo* makeHashField(const QString& name, const QColor& text, const QRect& place,
                        QWidget* parent) {
    auto* field = new HashMemo(parent);
    field->setObjectName(name);
    field->setGeometry(place);
    // Fixed width and slightly tightened, so that a 128-digit value fits in two lines.
    QFont font = UiFont::fixedWidth(12, true);
    // Two lines of 64 digits in a field 475 pixels wide leave about 7.4 pixels for each digit,
    // before margins. A wider font or spacing would push a 128-digit value onto a third line.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, kFieldBackground);
    palette.setColor(QPalette::Text, text);
    field->setPalette(palette);
    // Of a field 36 pixels high this leaves at most 32 for text, or 16 for each of the two lines.
    field->document()->setDocumentMargin(2);
    return field;
}

// The images lie in pairs, and `normalImage` is the index of a pair's first: 4 takes images 4 and
// 5. The callers pass 0, 2 and 4, so the list must hold at least six.
ImageButton* makeSmallButton(const char* name, const QPoint& place, int normalImage,
                             const QString& hint, QWidget* parent) {
    // Loaded at the first call and then shared by the later ones. A static at file scope would be
    // built before the application object exists, which is too early for a QPixmap.
    static const QList<QPixmap> images = Artwork::smallButtons();
    auto* button = new ImageButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setImages(images.at(normalImage), images.at(normalImage + 1));
    button->move(place);
    button->setToolTip(hint);
    // The button shows only a picture, so the hint also serves as the name a screen reader speaks.
    button->setAccessibleName(hint);
    return button;
}

}  // namespace

void MainWindowUi::setupUi(QMainWindow* window) {
    window->setObjectName(QStringLiteral("Form1"));
    window->setWindowTitle(UiText::programName());
    window->setWindowIcon(Artwork::programIcon());
    // With CustomizeWindowHint only the hints listed here apply. The maximize button is left out
    // because the window has a fixed size.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFont(UiFont::make(12));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(palette);
    // Sets the minimum and maximum size together, so a plain resize() cannot change the height
    // later: whoever hides the explorer has to set the fixed size again. The window starts at its
    // full height.
    window->setFixedSize(kClientWidth, kClientHeightWithExplorer);

    // The coordinates of the menu bar and of the panels count from the top left corner of this
    // widget. The menu bar is its child too, and not the one QMainWindow manages, so it needs its
    // own place at the top.
    client = new QWidget(window);
    client->setObjectName(QStringLiteral("ClientArea"));
    window->setCentralWidget(client);

    buildMenu(window);
    buildMainPanel();
    configPanel = new SettingsPanel(client);
    // Lies over the main panel, from the same top edge at 26. It ends at 234 + kStatusLineStep,
    // three pixels below the start of the toggle strip, which is made afterwards and so covers
    // that overlap.
    configPanel->setGeometry(0, 26, kClientWidth, 208 + kStatusLineStep);
    buildTogglePanel();
    explorer = new ExplorerPanel(client);
    explorer->setGeometry(0, kClientHeightWithExplorer - kExplorerHeight, kClientWidth,
                          kExplorerHeight);
    buildPopupMenu(window);

    // Only made here: a QSystemTrayIcon stays invisible until it is shown.
    trayIcon = new QSystemTrayIcon(Artwork::programIcon(), window);
    trayIcon->setObjectName(QStringLiteral("TrayIcon"));
    setTabOrder();
}

void MainWindowUi::buildMenu(QMainWindow* window) {
    menuBar = new QMenuBar(client);
    menuBar->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    // Keeps the bar inside the window on platforms with a global menu bar, such as macOS, where it
    // would otherwise leave an empty strip above the panels.
    menuBar->setNativeMenuBar(false);
    menuBar->setFont(UiFont::make(11));
    QFile styleFile(QStringLiteral(":/sumwise/menus.qss"));
    // If the style sheet cannot be opened, the menus keep the platform's look and the build goes
    // on; the popup menu then copies an empty sheet.
    if (styleFile.open(QIODevice::ReadOnly)) {
        menuBar->setStyleSheet(QString::fromUtf8(styleFile.readAll()));
    }

    QMenu* fileMenu = menuBar->addMenu(UiText::fileMenu());
    fileMenu->setObjectName(QStringLiteral("FileMenu"));
    fileMenu->setFont(UiFont::make(11));
    fileOpen = fileMenu->addAction(UiText::openMenuEntry());
    fileOpen->setObjectName(QStringLiteral("FileOpen1"));
    fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    fileOpen->setToolTip(UiText::openHint());
    fileOpen->setStatusTip(UiText::openLongHint());
    // The shortcut works wherever the focus is in the window.
    window->addAction(fileOpen);

    fileVerify = fileMenu->addAction(VerifyText::menuEntry());
    fileVerify->setObjectName(QStringLiteral("FileVerify"));
    fileVerify->setStatusTip(VerifyText::menuHint());
    fileCreateList = fileMenu->addAction(VerifyText::createMenuEntry());
    fileCreateList->setObjectName(QStringLiteral("FileCreateList"));
    fileCreateList->setStatusTip(VerifyText::createMenuHint());

    fileExit = fileMenu->addAction(UiText::exitMenuEntry());
    fileExit->setObjectName(QStringLiteral("FileExit1"));
    fileExit->setToolTip(UiText::exitHint());
    fileExit->setStatusTip(UiText::exitLongHint());

    // An action placed directly on the bar, with no menu below it: a click triggers it at once.
    config = menuBar->addAction(UiText::configMenu());
    config->setObjectName(QStringLiteral("Config"));
    QMenu* helpMenu = menuBar->addMenu(UiText::helpMenu());
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    helpMenu->setFont(UiFont::make(11));
    version = helpMenu->addAction(UiText::versionMenu());
    version->setObjectName(QStringLiteral("Version"));

    // Placed last and fixed: a menu bar outside a main window's layout resizes itself to its
    // contents whenever an entry is added.
    menuBar->setFixedSize(kClientWidth, 22);
    menuBar->move(0, 0);
}

void MainWindowUi::buildMainPanel() {
    mainPanel = new QFrame(client);
    mainPanel->setObjectName(QStringLiteral("PL_Main"));
    // The height is the sum of its parts: the status area starts at 175 and is 30 +
    // kStatusLineStep high. The bottom edge is then 26 + 205 + kStatusLineStep, which is where the
    // toggle strip begins.
    mainPanel->setGeometry(0, 26, kClientWidth, 205 + kStatusLineStep);
    // Without this a plain child frame does not paint its own background, and the colour set next
    // would not show.
    mainPanel->setAutoFillBackground(true);
    setColour(mainPanel, QPalette::Window, QColor(0x3C, 0x3C, 0x41));

    // Made first, so that the labels, fields and buttons that follow lie above it.
    makePicture(QStringLiteral("Image1"), Artwork::workBackground(), QRect(120, 0, 600, 175),
                mainPanel);
    buildButtonColumn();

    makeFieldLabel(QStringLiteral("LBFileName"), UiText::fileNameLabel(), UiText::fileNameHint(),
                   {128, 5}, mainPanel);
    fileNameBox = new FileNameBox(mainPanel);
    fileNameBox->setObjectName(QStringLiteral("FileNameBoxEX"));
    fileNameBox->setGeometry(128, 20, 475, 21);
    fileNameBox->setFont(UiFont::make(12, true));
    fileNameBox->setAccessibleName(UiText::fileNameLabel());
    {
        QPalette boxPalette = fileNameBox->palette();
        // Styles differ in which role they paint a box with, so the three background roles all get
        // the panel's colour, and the three text roles below all get white.
        for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window}) {
            boxPalette.setColor(role, QColor(0x3C, 0x3C, 0x41));
        }
        for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
            boxPalette.setColor(role, Qt::white);
        }
        fileNameBox->setPalette(boxPalette);
    }

    resultLabel = makeFieldLabel(QStringLiteral("LBHashResult"), UiText::resultLabel(),
                                 UiText::resultHint(), {128, 50}, mainPanel);
    hashResult = makeHashField(QStringLiteral("HashResult"), QColor(0xFD, 0x51, 0x36),
                               QRect(128, 68, 475, 36), mainPanel);
    hashResult->setReadOnly(true);
    // Read-only, but reachable and selectable from the keyboard, so the result can be copied.
    hashResult->setFocusPolicy(Qt::StrongFocus);
    // Has to come after setReadOnly(), which sets interaction flags of its own and would drop the
    // keyboard selection.
    hashResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    hashResult->setAccessibleName(UiText::resultLabel());
    // A right click now emits customContextMenuRequested instead of opening the standard text
    // menu, so a menu appears only if a slot shows one.
    hashResult->setContextMenuPolicy(Qt::CustomContextMenu);
    // Ctrl+Shift+C anywhere in the window copies the result as a checksum file's line.
    copyResultLine = new QAction(UiText::copyGnuLine(), hashResult);
    copyResultLine->setObjectName(QStringLiteral("CopyResultLine"));
    copyResultLine->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyResultLine->setShortcutContext(Qt::WindowShortcut);
    // Being the action's parent is not enough: a shortcut works only once its action has been
    // added to a widget.
    hashResult->addAction(copyResultLine);

    compareLabel = makeFieldLabel(QStringLiteral("Label4"), UiText::compareLabel(),
                                  UiText::compareHint(), {128, 112}, mainPanel);
    hashCompare = makeHashField(QStringLiteral("HashCompare"), QColor(0x3D, 0xF6, 0x81),
                                QRect(128, 130, 475, 36), mainPanel);
    // Hashes are typed as plain ASCII; an input method would only get in the way.
    hashCompare->setAttribute(Qt::WA_InputMethodEnabled, false);
    hashCompare->setAccessibleName(UiText::compareLabel());

    resultToClipboard =
        makeSmallButton("Btn_ResultToClip", {340, 45}, 4, UiText::toClipboardHint(), mainPanel);
    resultFromClipboard =
        makeSmallButton("Btn_ResultFromClip", {420, 45}, 2, UiText::fromClipboardHint(), mainPanel);
    copyToCompare =
        makeSmallButton("Btn_Copy", {260, 107}, 0, UiText::copyToCompareHint(), mainPanel);
    compareToClipboard =
        makeSmallButton("Btn_CompareToClip", {340, 107}, 4, UiText::toClipboardHint(), mainPanel);
    compareFromClipboard = makeSmallButton("Btn_CompareFromClip", {420, 107}, 2,
                                           UiText::fromClipboardHint(), mainPanel);

    hashSelect = new QListWidget(mainPanel);
    hashSelect->setObjectName(QStringLiteral("HashSelect"));
    // Two columns of eight rows: every method in view at once, read down and then across.
    hashSelect->setGeometry(610, 20, 198, 145);
    hashSelect->setFlow(QListView::TopToBottom);
    hashSelect->setWrapping(true);
    hashSelect->setFont(UiFont::make(13, true));
    hashSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    hashSelect->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets the view measure one item and use that size for the rest. It holds because the loop
    // below gives each item the same size hint.
    hashSelect->setUniformItemSizes(true);
    hashSelect->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hashSelect->viewport()->setCursor(Qt::PointingHandCursor);
    hashSelect->setToolTip(UiText::methodListHint());
    hashSelect->setAccessibleName(UiText::methodListHint());
    {
        QPalette listPalette = hashSelect->palette();
        listPalette.setColor(QPalette::Base, kFieldBackground);
        hashSelect->setPalette(listPalette);
    }
    // The style draws no focus on this dark list: a frame in the file box's focus colour shows
    // where Tab has gone, and a frame as dark as the list keeps its place when it has none.
    hashSelect->setStyleSheet(
        QStringLiteral("QListWidget { border: 1px solid #2C2C31; }"
                       "QListWidget:focus { border: 1px solid #4DA3FF; }"));
    for (const QString& name : hashMethodNames()) {
        auto* item = new QListWidgetItem(name, hashSelect);
        // The size makes the columns come out. Inside its one-pixel border the list is 196 by 143:
        // eight rows take 128 and a ninth would need 144, so the ninth name wraps; two columns
        // take 194. A seventeenth name would start a third column out of view, with the horizontal
        // scroll bar off.
        item->setSizeHint(QSize(97, 16));
    }

    buildStatusBar();
}

// The buttons stand 42 pixels apart, from 0 to 126, in a column 120 wide that ends where the work
// background begins. All four get the same list of faces and differ in the number passed after it.
void MainWindowUi::buildButtonColumn() {
    auto* column = new QFrame(mainPanel);
    column->setObjectName(QStringLiteral("PL_BTN"));
    column->setGeometry(0, 0, 120, 176);
    makePicture(QStringLiteral("BtnBack"), Artwork::buttonColumnBackground(), QRect(0, 0, 120, 176),
                column);

    const QList<QPixmap> faces = Artwork::buttonBackgrounds();
    runButton =
        new BigButton(QStringLiteral("RunHashCalc"), QStringLiteral("HashCalcBack"),
                      QStringLiteral("HashCalcTitle"), UiText::runTitle(), faces, 2, column);
    runButton->move(0, 0);
    runButton->setToolTip(UiText::runHint());
    runIcon = runButton->addIcon(QStringLiteral("HashCalcIcon"), Artwork::runIcon());
    // The run button carries both icons from the start, with the stop icon hidden, so switching
    // between them means showing one and hiding the other, without loading a picture again.
    stopIcon = runButton->addIcon(QStringLiteral("HashCalcIcon_Stop"), Artwork::stopIcon());
    stopIcon->hide();

    openButton =
        new BigButton(QStringLiteral("OpenFile"), QStringLiteral("OpenFileBack"),
                      QStringLiteral("OpenFileTitle"), UiText::openTitle(), faces, 3, column);
    openButton->move(0, 42);
    openButton->setToolTip(UiText::openButtonHint());
    openButton->addIcon(QStringLiteral("OpenFileIcon"), Artwork::openIcon());

    compareButton =
        new BigButton(QStringLiteral("RunCompare"), QStringLiteral("CompareBack"),
                      QStringLiteral("CompareTitle"), UiText::compareTitle(), faces, 4, column);
    compareButton->move(0, 84);
    compareButton->setToolTip(UiText::compareButtonHint());
    compareButton->addIcon(QStringLiteral("RunCompareIcon"), Artwork::compareIcon());

    configButton =
        new BigButton(QStringLiteral("RunConfig"), QStringLiteral("RunConfigBack"),
                      QStringLiteral("RunConfigTitle"), UiText::configTitle(), faces, 5, column);
    configButton->move(0, 126);
    configButton->setToolTip(UiText::configButtonHint());
    configButton->addIcon(QStringLiteral("RUnConfigIcon"), Artwork::configIcon());
}

// The frame is filled by two pictures: a strip of 9 pixels and below it a background of 21 +
// kStatusLineStep, together the frame's 30 + kStatusLineStep. Extra height for the second text
// line goes to the background.
void MainWindowUi::buildStatusBar() {
    auto* status = new QFrame(mainPanel);
    status->setObjectName(QStringLiteral("Status"));
    status->setGeometry(0, 175, kClientWidth, 30 + kStatusLineStep);
    makePicture(QStringLiteral("Status_Bar"), Artwork::statusBarStrip(), QRect(0, 0, 810, 9),
                status);
    makePicture(QStringLiteral("Status_Back"), Artwork::statusBackground(),
                QRect(0, 9, 810, 21 + kStatusLineStep), status);

    resultText = new StatusLine(status);
    resultText->setObjectName(QStringLiteral("ResultText"));
    resultText->setFont(UiFont::make(13, true));
    // Two lines: the first beside the progress bar, the second under both.
    const QRect progressPlace(430, 11, 280, 17);
    resultText->setGeometry(8, 12, kClientWidth - 16, 17 + kStatusLineStep);
    // QRect::right() is one less than the true edge, hence the + 1. The text ends at kClientWidth
    // - 8, so the reserve is kClientWidth - 434; taken from a width of kClientWidth - 16, it
    // leaves 418 pixels. The first line thus ends at 426, four short of the bar, whatever the
    // client width.
    resultText->setFirstLineReserve(resultText->geometry().right() + 1 - progressPlace.left() + 4);
    setColour(resultText, QPalette::WindowText, kStatusColour);

    progressBar = new QProgressBar(status);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setGeometry(progressPlace);
    // The value is a percentage, so whoever reports progress has to scale byte counts to 0 to 100
    // first.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    QPalette palette = progressBar->palette();
    palette.setColor(QPalette::Base, QColor(0x1A, 0x1B, 0x1F));
    palette.setColor(QPalette::Window, QColor(0x1A, 0x1B, 0x1F));
    palette.setColor(QPalette::Highlight, QColor(0x3F, 0xCF, 0x7A));
    progressBar->setPalette(palette);
}

void MainWindowUi::buildTogglePanel() {
    togglePanel = new QFrame(client);
    togglePanel->setObjectName(QStringLiteral("PL_UPDOWN"));
    // Starts exactly at the bottom edge of the main panel, so a change in that panel's height has
    // to be repeated here.
    togglePanel->setGeometry(0, 231 + kStatusLineStep, 811, 18);
    makePicture(QStringLiteral("UPDOWN_Back"), Artwork::toggleStripBackground(),
                QRect(0, 0, 811, 18), togglePanel);
    explorerToggle = new ImageButton(togglePanel);
    explorerToggle->setObjectName(QStringLiteral("BTN_UPDOWN"));
    explorerToggle->setImage(Artwork::toggleImages().at(1));
    explorerToggle->move(346, 0);
    explorerToggle->setToolTip(UiText::explorerToggleHint());
    explorerToggle->setAccessibleName(UiText::explorerToggleHint());
}

void MainWindowUi::buildPopupMenu(QMainWindow* window) {
    popupMenu = new QMenu(window);
    popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // The menu's parent is the window, so it does not inherit the bar's sheet and takes a copy.
    // buildMenu() must therefore have run, and a later change to the bar's sheet does not reach
    // this menu.
    popupMenu->setStyleSheet(menuBar->styleSheet());
    popupMenu->setFont(UiFont::make(11));
    popupRun = popupMenu->addAction(UiText::runMenuEntry());
    popupRun->setObjectName(QStringLiteral("M_Run"));
    popupMenu->addSeparator();
    const QStringList& methods = hashMethodNames();
    for (const QString& name : methods) {
        QAction* method = popupMenu->addAction(name);
        // Named after the method's tag: M_SHA256, M_SHA3_256, M_BLAKE2B, ...
        const checksums::MethodInfo* info = checksums::MethodByEngineNumber(hashMethodNumber(name));
        // Each listed name must lead to a method entry, because its tag is read at once. The tag's
        // length is passed along, so it need not end in a zero. Upper case and underscores apply
        // to the tag only, not to the prefix: sha3-256 gives M_SHA3_256.
        method->setObjectName(
            QStringLiteral("M_") +
            QString::fromLatin1(info->tag.data(), static_cast<qsizetype>(info->tag.size()))
                .toUpper()
                .replace(QLatin1Char('-'), QLatin1Char('_')));
        // Filled in the order of hashMethodNames(), as the method list is, so an index here and a
        // row there mean the same method.
        popupMethods << method;
    }
}

void MainWindowUi::setTabOrder() {
    // As on the screen, left to right and top to bottom: the button column, the fields with the
    // small buttons on the line above each, the method list, then the explorer below.
    const QList<QWidget*> order = {runButton,           openButton,           compareButton,
                                   configButton,        fileNameBox,          resultToClipboard,
                                   resultFromClipboard, hashResult,           copyToCompare,
                                   compareToClipboard,  compareFromClipboard, hashCompare,
                                   hashSelect,          explorerToggle,       explorer};
    // Each call puts one widget directly after another, so the chain is built forwards, pair by
    // pair: 15 widgets take 14 calls, starting at index 1. The QWidget:: prefix is needed because
    // this class's own setTabOrder() hides the static one.
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    }
}
