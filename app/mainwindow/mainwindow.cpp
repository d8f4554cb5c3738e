/*
 * Turns what the user does in the main window into calls on a check flow, which holds the state of
 * the current check. Files from the open dialogs, a drop, an explorer click or the command line
 * are classified by a CheckRoute, and openRoute then checks one here or opens the verify or hash
 * list window. Edits in the fields are forwarded to the flow, and the copy actions read the flow's
 * state rather than the widgets. Settings are kept in one stored copy, which is pushed to the
 * flow, the drawing, the companion windows and the window itself at the start and after each OK.
 */
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <utility>

#include "aboutbox.h"
#include "appearance.h"
#include "bigbutton.h"
#include "checkflow.h"
#include "configfile.h"
#include "explorerpanel.h"
#include "explorerslide.h"
#include "filenamebox.h"
#include "hashmemo.h"
#include "imagebutton.h"
#include "methodnames.h"
#include "settings.h"
#include "settingspanel.h"
#include "storesettings.h"
#include "trayannouncer.h"
#include "uitext.h"
#include "verifywindow.h"

// The parts are built in the order they need each other: the drawing takes the finished controls
// and the announcer, the flow takes the drawing, and connectControls uses the flow as a receiver.
MainWindow::MainWindow(const StartArguments& start, QWidget* parent)
    : QMainWindow(parent), configFile_(std::make_unique<ConfigFile>()) {
    // Registers the compiled-in resources explicitly, since a linker may drop their registration
    // when they come from a static library. It stands before setupUi so that anything loaded from
    // them there is found.
    Q_INIT_RESOURCE(sumwise);
    ui_.setupUi(this);
    explorerSlide_ = new ExplorerSlide(this, ui_.explorer, ui_.explorerToggle);
    announcer_ = new TrayAnnouncer(ui_.trayIcon, this);
    drawing_ = std::make_unique<CheckDrawing>(ui_, *announcer_);
    flow_ = std::make_unique<CheckFlow>(*drawing_);
    companions_ = std::make_unique<CompanionWindows>(*this, *announcer_);
    connectControls();

    // Runs after connectControls, so that selecting the default method reaches the flow through
    // the list's selection signal.
    loadSettings();
    setAcceptDrops(true);
    startRoute_ = CheckRoute::of(start.verify ? QStringList{start.file} : start.files,
                                 CheckRoute::Arrival::CommandLine, start.verify);
    // Only names the file. The check begins when startCommandLineFile is called, which takes the
    // route kept in startRoute_.
    if (startRoute_.kind == CheckRoute::Kind::CheckFile) {
        ui_.fileNameBox->setEditText(startRoute_.paths.first());
        startWithFile_ = true;
    }
    ui_.mainPanel->show();
    ui_.configPanel->hide();
    // Typing a path is the first thing to do.
    ui_.fileNameBox->setFocus();
    // The slide starts out as shown, so one toggle hides the panel. The window is not visible yet,
    // so it takes the smaller size at once, without an animation.
    if (!stored_.initialShowShell) {
        toggleExplorer();
    }
}

// Defined here, where the types held by the unique_ptr members are complete; unique_ptr cannot
// delete an incomplete type.
MainWindow::~MainWindow() = default;

void MainWindow::connectControls() {
    connect(ui_.fileOpen, &QAction::triggered, this, &MainWindow::chooseFileName);
    connect(ui_.fileVerify, &QAction::triggered, this, &MainWindow::chooseChecksumFile);
    connect(ui_.fileCreateList, &QAction::triggered, this, &MainWindow::chooseFilesToList);
    connect(ui_.fileExit, &QAction::triggered, this, &QWidget::close);
    connect(ui_.config, &QAction::triggered, this, &MainWindow::showSettings);
    connect(ui_.version, &QAction::triggered, this, &MainWindow::showAboutBox);

    connect(ui_.runButton, &BigButton::clicked, flow_.get(), &CheckFlow::startOrCancelRun);
    connect(ui_.openButton, &BigButton::clicked, this, &MainWindow::chooseExistingFile);
    connect(ui_.compareButton, &BigButton::clicked, flow_.get(), &CheckFlow::compare);
    connect(ui_.configButton, &BigButton::clicked, this, &MainWindow::showSettings);

    connect(ui_.copyToCompare, &ImageButton::clicked, this, &MainWindow::copyResultToCompare);
    connect(ui_.resultToClipboard, &ImageButton::clicked, this, &MainWindow::copyResultToClipboard);
    connect(ui_.hashResult, &QWidget::customContextMenuRequested, this,
            &MainWindow::showResultMenu);
    connect(ui_.copyResultLine, &QAction::triggered, this,
            [this] { copyResultLine(ResultLine::Form::Gnu); });
    connect(ui_.resultFromClipboard, &ImageButton::clicked, this,
            &MainWindow::pasteResultFromClipboard);
    connect(ui_.compareToClipboard, &ImageButton::clicked, this,
            &MainWindow::copyCompareToClipboard);
    connect(ui_.compareFromClipboard, &ImageButton::clicked, this,
            &MainWindow::pasteCompareFromClipboard);
    connect(ui_.explorerToggle, &ImageButton::clicked, this, &MainWindow::toggleExplorer);

    // Every way of naming a file goes on to its verdict. Enter in the file box, or a name
    // picked from its history, never cancels the run of the file named: that is the button's.
    connect(ui_.fileNameBox->lineEdit(), &QLineEdit::returnPressed, flow_.get(),
            &CheckFlow::checkNamedFile);
    // QComboBox sends activated only for a pick by the user, so setting the box's text from code
    // starts no check this way.
    connect(ui_.fileNameBox, &QComboBox::activated, flow_.get(), &CheckFlow::checkNamedFile);
    connect(ui_.hashCompare, &HashMemo::returnPressed, flow_.get(), &CheckFlow::compare);

    connect(ui_.configPanel, &SettingsPanel::okClicked, this, &MainWindow::acceptSettings);
    connect(ui_.configPanel, &SettingsPanel::cancelClicked, this, &MainWindow::closeSettings);

    connect(ui_.explorer, &ExplorerPanel::fileClicked, this, &MainWindow::checkExplorerFile);
    connect(ui_.explorer, &ExplorerPanel::fileDoubleClicked, this, &MainWindow::checkExplorerFile);
    // A right click names the file through setFileName and not openPaths, so that a checksum file,
    // for instance, is not routed elsewhere before the menu opens.
    connect(ui_.explorer, &ExplorerPanel::fileMenuRequested, this, [this](const QPoint& globalPos) {
        takeExplorerFile();
        showExplorerMenu(globalPos);
    });
    connect(ui_.popupRun, &QAction::triggered, flow_.get(), &CheckFlow::startOrCancelRun);
    // The entry's text is itself the method name given to selectMethod, so the menu's texts must
    // stay the same as the names used there.
    for (QAction* method : std::as_const(ui_.popupMethods)) {
        const QString name = method->text();
        connect(method, &QAction::triggered, this, [this, name] { drawing_->selectMethod(name); });
    }
    // Connected before the clearVerdict slots below. Qt runs slots in the order they were
    // connected, so the flow hears of an edit first and the verdict is cleared after that.
    forwardEdits();

    // A verdict holds only for what stood in the window when it was given.
    const auto clearVerdict = [this] { drawing_->clearVerdict(); };
    // These signals also fire when the program itself fills a field. A verdict must therefore be
    // drawn after the fields it was reached on, or filling them would clear it again.
    connect(ui_.hashResult, &QPlainTextEdit::textChanged, this, clearVerdict);
    connect(ui_.hashCompare, &QPlainTextEdit::textChanged, this, clearVerdict);
    connect(ui_.fileNameBox, &QComboBox::editTextChanged, this, clearVerdict);
    connect(ui_.hashSelect, &QListWidget::itemSelectionChanged, this, clearVerdict);
}

void MainWindow::forwardEdits() {
    // Whoever changed a field, the user or the flow drawing in it, the flow is told: what it
    // drew comes back as the text it holds already, which is no edit.
    connect(ui_.fileNameBox, &QComboBox::editTextChanged, flow_.get(), &CheckFlow::fileEdited);
    // With the flow as context object, the lambda is disconnected when the flow is destroyed,
    // which happens before the base class deletes the window's child widgets.
    connect(ui_.hashSelect, &QListWidget::itemSelectionChanged, flow_.get(),
            [this] { flow_->methodChosen(chosenMethod()); });
    connect(ui_.hashCompare, &QPlainTextEdit::textChanged, flow_.get(),
            [this] { flow_->valueEdited(ui_.hashCompare->toPlainText()); });
    connect(ui_.hashResult, &QPlainTextEdit::textChanged, flow_.get(),
            [this] { flow_->resultEdited(ui_.hashResult->toPlainText()); });
    // The signals report only changes from here on, so these four calls hand over what the fields
    // hold already. Without them the flow would not know of any starting content until the first
    // edit.
    flow_->fileEdited(ui_.fileNameBox->currentText());
    flow_->methodChosen(chosenMethod());
    flow_->valueEdited(ui_.hashCompare->toPlainText());
    flow_->resultEdited(ui_.hashResult->toPlainText());
}

QString MainWindow::chosenMethod() const {
    const QList<QListWidgetItem*> selected = ui_.hashSelect->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// The box is made with this window as its parent, so it can only be handed over afterwards. Until
// then showAboutBox does nothing.
void MainWindow::setAboutBox(AboutBox* aboutBox) {
    aboutBox_ = aboutBox;
}

bool MainWindow::isRunning() const {
    return flow_->isRunning();
}

CalcRun* MainWindow::calcRun() const {
    return flow_->calcRun();
}

const MainWindow::HashTask& MainWindow::hashTask() const {
    return flow_->hashTask();
}

const ListedValue* MainWindow::listedValue() const {
    return flow_->listedValue();
}

// ---------------------------------------------------------------------------------------
// Runs

void MainWindow::startCommandLineFile() {
    // Takes the route out and leaves a default one behind, so that the start files are handed on
    // once.
    const CheckRoute route = std::exchange(startRoute_, {});
    if (route.kind == CheckRoute::Kind::CheckFile) {
        // No path is passed, because the constructor has already put it into the file box.
        flow_->checkNamedFile();
    } else if (route.kind != CheckRoute::Kind::Nothing) {
        // Once the main window has shown, so that the other window stands in front of it.
        QTimer::singleShot(0, this, [this, route] { openRoute(route); });
    }
}

void MainWindow::startOrCancelRun() {
    flow_->startOrCancelRun();
}

// ---------------------------------------------------------------------------------------
// What the flow draws

// ---------------------------------------------------------------------------------------
// Compare and clipboard

void MainWindow::compareWithResult() {
    flow_->compare();
}

void MainWindow::copyResultToCompare() {
    // Without a result nothing is handed over, so a comparison value already entered is kept.
    if (const QString& result = flow_->state().result; !result.isEmpty()) {
        flow_->valuePasted(result);
    }
}

void MainWindow::copyResultToClipboard() {
    QGuiApplication::clipboard()->setText(flow_->state().result);
}

// Names the file and method of the run that computed the result, not those now chosen: after
// hashing a.iso with SHA-256 and then typing b.iso, the line still says a.iso. A pasted result
// belongs to no known file, so it gives an empty line.
QString MainWindow::resultLine(ResultLine::Form form) const {
    const HashCompare::Source& source = flow_->resultSource();
    if (source.pasted) {
        return {};
    }
    return ResultLine::of(flow_->state().result, source.filePath, source.method, form);
}

void MainWindow::copyResultLine(ResultLine::Form form) {
    const QString line = resultLine(form);
    // An empty line leaves the clipboard as it was.
    if (!line.isEmpty()) {
        QGuiApplication::clipboard()->setText(line);
    }
}

void MainWindow::showResultMenu(const QPoint& pos) {
    QMenu* menu = ui_.hashResult->createStandardContextMenu(pos);
    // The caller owns the menu made by createStandardContextMenu, and popup returns at once, so
    // the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    const auto addLineEntry = [this, menu](const QString& text, ResultLine::Form form) {
        QAction* action = menu->addAction(text, this, [this, form] { copyResultLine(form); });
        // The entry is enabled by the result as it stands when the menu opens; copyResultLine
        // builds the line afresh when the entry is chosen.
        action->setEnabled(!resultLine(form).isEmpty());
        return action;
    };
    addLineEntry(UiText::copyGnuLine(), ResultLine::Form::Gnu)
        ->setShortcut(ui_.copyResultLine->shortcut());
    addLineEntry(UiText::copyBsdLine(), ResultLine::Form::Bsd);
    // For a scroll area such as this text field, the requested position is in the viewport's
    // coordinates, so the viewport has to map it.
    menu->popup(ui_.hashResult->viewport()->mapToGlobal(pos));
}

void MainWindow::pasteResultFromClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    ui_.hashResult->setPlainText(text);
    ui_.resultLabel->setToolTip(QString());
    // Comes after setPlainText, whose textChanged has by then reported the text as a plain edit.
    // The text is read back from the field because the editor may change line breaks, and the flow
    // should hold exactly what the field shows.
    flow_->resultPasted(ui_.hashResult->toPlainText());
}

void MainWindow::copyCompareToClipboard() {
    QGuiApplication::clipboard()->setText(flow_->state().value());
}

void MainWindow::pasteCompareFromClipboard() {
    flow_->valuePasted(QGuiApplication::clipboard()->text());
}

// ---------------------------------------------------------------------------------------
// File selection and the explorer panel

void MainWindow::chooseExistingFile() {
    openPaths(QFileDialog::getOpenFileNames(this), CheckRoute::Arrival::OpenDialog);
}

void MainWindow::chooseFileName() {
    // This dialog also takes a name that does not exist yet; the run reports it.
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        openPaths({dialog.selectedFiles().first()}, CheckRoute::Arrival::OpenDialog);
    }
}

// Names a file without calling checkNamedFile; checkFile is the counterpart that goes on to the
// check. A changed text also reaches the flow as fileEdited, before fileNamed is called.
void MainWindow::setFileName(const QString& path) {
    ui_.fileNameBox->setEditText(path);
    flow_->fileNamed(path);
}

void MainWindow::checkFile(const QString& path) {
    // The text has to be set first: checkNamedFile takes no path, and the flow learns the new name
    // from the box's change signal.
    ui_.fileNameBox->setEditText(path);
    flow_->checkNamedFile();
}

void MainWindow::dropFiles(const QList<QUrl>& urls) {
    // Only local files name something to hash.
    QStringList paths;
    // dragEnterEvent looks only at the first URL, so later ones may still be remote; they are left
    // out here.
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    openPaths(paths, CheckRoute::Arrival::Drop);
}

// The list can be empty, after a cancelled dialog, or hold a single empty path, when no explorer
// file is selected, so CheckRoute::of has to cope with both.
void MainWindow::openPaths(const QStringList& paths, CheckRoute::Arrival arrival) {
    openRoute(CheckRoute::of(paths, arrival));
}

// A route to check or verify must carry at least one path, since first() on an empty list is
// undefined.
void MainWindow::openRoute(const CheckRoute& route) {
    switch (route.kind) {
        case CheckRoute::Kind::Nothing:
            break;
        case CheckRoute::Kind::CheckFile:
            checkFile(route.paths.first());
            break;
        case CheckRoute::Kind::Verify:
            showVerifyWindow(route.paths.first());
            break;
        case CheckRoute::Kind::HashList:
            showHashList(route.paths);
            break;
    }
}

void MainWindow::showVerifyWindow(const QString& checksumFile) {
    companions_->showVerifyWindow(checksumFile);
}

void MainWindow::showHashList(const QStringList& paths) {
    companions_->showHashList(paths, hashMethodNumber(flow_->state().method));
}

void MainWindow::chooseFilesToList() {
    // Skips CheckRoute, so even a single file chosen here goes into the hash list window instead
    // of being checked in this one.
    if (const QStringList paths = companions_->askFilesToList(); !paths.isEmpty()) {
        showHashList(paths);
    }
}

void MainWindow::chooseChecksumFile() {
    companions_->chooseChecksumFile();
}

void MainWindow::takeExplorerFile() {
    const QString path = ui_.explorer->selectedFilePath();
    // With no file selected, the name already in the file box stays.
    if (!path.isEmpty()) {
        setFileName(path);
    }
}

void MainWindow::checkExplorerFile() {
    const QString path = ui_.explorer->selectedFilePath();
    openPaths({path}, CheckRoute::Arrival::Explorer);
}

void MainWindow::showExplorerMenu(const QPoint& globalPos) {
    ui_.popupMenu->popup(globalPos);
}

void MainWindow::toggleExplorer() {
    explorerSlide_->toggle();
}

bool MainWindow::isExplorerSliding() const {
    return explorerSlide_->isSliding();
}

bool MainWindow::isExplorerShown() const {
    return explorerSlide_->isShown();
}

// ---------------------------------------------------------------------------------------
// Settings

void MainWindow::loadSettings() {
    stored_ = configFile_->load();
    // The default method is selected only at the start and not in applySettings, so pressing OK in
    // the settings leaves the user's current choice of method alone.
    drawing_->selectMethod(stored_.defaultHash);
    applySettings();
}

void MainWindow::showSettings() {
    // The panel always opens on the stored settings: a cancelled change is gone.
    ui_.configPanel->setValues(stored_);
    ui_.mainPanel->hide();
    ui_.configPanel->show();
    ui_.configPanel->raise();
}

void MainWindow::acceptSettings() {
    // On failure the user is told why, and the panel stays open with the user's values.
    const Settings values = ui_.configPanel->values();
    if (!storeSettings(*configFile_, values, this)) {
        return;
    }
    // Replaced only once the values have been stored, so that a failed save changes neither the
    // running program nor what Cancel goes back to.
    stored_ = values;
    applySettings();
    closeSettings();
}

void MainWindow::closeSettings() {
    // After OK stored_ already holds the new values, so this resets the panel only when a change
    // was cancelled.
    ui_.configPanel->setValues(stored_);
    ui_.mainPanel->show();
    ui_.configPanel->hide();
}

void MainWindow::applySettings() {
    const Settings& values = stored_;
    flow_->setCompareWithChecksumFiles(values.compareWithChecksumFiles);
    flow_->setCheckSignatures(values.checkSignatures);
    companions_->setShowBalloons(values.showBalloonHint);
    companions_->setCheckSignatures(values.checkSignatures);
    // The floating-point divisor keeps the fraction: an opacity of 204 gives 0.8. With blending
    // off, 1.0 brings back a window that was translucent before.
    setWindowOpacity(values.alphaBlend ? opacityForPosition(values.alphaBlendValue) / 255.0 : 1.0);
    applyStayOnTop(values.stayOnTop);
    drawing_->setTextColours(textColoursFor(values.fontColor));
    drawing_->setShowBalloons(values.showBalloonHint);
}

// Called on every resize, and so on the steps of the explorer's slide; the early return keeps
// those calls from touching the window's flags when nothing has changed.
void MainWindow::applyStayOnTop(bool stayOnTop) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == stayOnTop) {
        return;
    }
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    if (QWindow* window = windowHandle()) {
        // Tell the existing window directly; setWindowFlags would hide and re-create it.
        overrideWindowFlags(flags);
        // overrideWindowFlags changes only the widget's own record, which the test at the top
        // reads next time. This call is what reaches the native window.
        window->setFlags(flags);
    } else {
        // There is no native window yet, as when the constructor loads the settings, so the flags
        // simply apply once it is created.
        setWindowFlags(flags);
    }
}

void MainWindow::showAboutBox() {
    if (aboutBox_) {
        aboutBox_->exec();
    }
}

// ---------------------------------------------------------------------------------------
// Window events

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing during a run ends the run without waiting for the engine; its late notices are
    // dropped.
    if (isRunning()) {
        flow_->cancelRun();
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    applyStayOnTop(stored_.stayOnTop);
}

void MainWindow::showEvent(QShowEvent* event) {
    // Centres only on the first show, so a window hidden and shown again stays where the user put
    // it.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Lines up the two centres: on a free area of 1920 by 1040 at the origin, a window of
            // 710 by 500 moves to 959 - 354 = 605 and 519 - 249 = 270.
            move(screen->availableGeometry().center() - rect().center());
        }
    }
    QMainWindow::showEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // A drag not accepted here never reaches dropEvent, so text or a remote first URL is turned
    // away while it is still being dragged.
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    dropFiles(urls);
}
