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
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <exception>
#include <utility>

#include "aboutbox.h"
#include "appearance.h"
#include "bigbutton.h"
#include "calcrun.h"
#include "checksum_file.h"
#include "configfile.h"
#include "explorerpanel.h"
#include "explorerslide.h"
#include "filenamebox.h"
#include "hashcompare.h"
#include "hashmemo.h"
#include "imagebutton.h"
#include "listedvaluelookup.h"
#include "methodnames.h"
#include "progresstext.h"
#include "settings.h"
#include "settingspanel.h"
#include "statuscolours.h"
#include "storesettings.h"
#include "trayannouncer.h"
#include "uitext.h"
#include "verifytext.h"
#include "verifywindow.h"

namespace {

// Status line colours.
const QColor kNormalColour = StatusColours::normal();
const QColor kWarningColour = StatusColours::warning();
const QColor kMatchColour = StatusColours::match();
const QColor kMismatchColour = StatusColours::mismatch();

bool isChecksumFile(const QString& path) {
    return checksums::IsChecksumFileName(QFileInfo(path).fileName().toStdString());
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

MainWindow::MainWindow(const StartArguments& start, QWidget* parent)
    : QMainWindow(parent), configFile_(std::make_unique<ConfigFile>()) {
    Q_INIT_RESOURCE(sumwise);
    ui_.setupUi(this);
    calcRun_ = new CalcRun(this);
    explorerSlide_ = new ExplorerSlide(this, ui_.explorer, ui_.explorerToggle);
    announcer_ = new TrayAnnouncer(ui_.trayIcon, this);
    lookUp_ = new ListedValueLookUp(this);
    connectControls();

    loadSettings();
    setAcceptDrops(true);
    if (start.verify || (!start.file.isEmpty() && isChecksumFile(start.file))) {
        verifyAtStart_ = start.file;
        startWithVerify_ = true;
    } else if (!start.file.isEmpty()) {
        ui_.fileNameBox->setEditText(start.file);
        startWithFile_ = true;
    }
    ui_.mainPanel->show();
    ui_.configPanel->hide();
    // Typing a path is the first thing to do.
    ui_.fileNameBox->setFocus();
    if (!ui_.configPanel->values().initialShowShell) {
        toggleExplorer();
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::connectControls() {
    connect(ui_.fileOpen, &QAction::triggered, this, &MainWindow::chooseFileName);
    connect(ui_.fileVerify, &QAction::triggered, this, &MainWindow::chooseChecksumFile);
    connect(ui_.fileExit, &QAction::triggered, this, &QWidget::close);
    connect(ui_.config, &QAction::triggered, this, &MainWindow::showSettings);
    connect(ui_.version, &QAction::triggered, this, &MainWindow::showAboutBox);

    connect(ui_.runButton, &BigButton::clicked, this, &MainWindow::startOrCancelRun);
    connect(ui_.openButton, &BigButton::clicked, this, &MainWindow::chooseExistingFile);
    connect(ui_.compareButton, &BigButton::clicked, this, &MainWindow::compareWithResult);
    connect(ui_.configButton, &BigButton::clicked, this, &MainWindow::showSettings);

    connect(ui_.copyToCompare, &ImageButton::clicked, this, &MainWindow::copyResultToCompare);
    connect(ui_.resultToClipboard, &ImageButton::clicked, this, &MainWindow::copyResultToClipboard);
    connect(ui_.resultFromClipboard, &ImageButton::clicked, this,
            &MainWindow::pasteResultFromClipboard);
    connect(ui_.compareToClipboard, &ImageButton::clicked, this,
            &MainWindow::copyCompareToClipboard);
    connect(ui_.compareFromClipboard, &ImageButton::clicked, this,
            &MainWindow::pasteCompareFromClipboard);
    connect(ui_.explorerToggle, &ImageButton::clicked, this, &MainWindow::toggleExplorer);

    // Enter in the file box starts the run (it never cancels one: that is the button's).
    connect(ui_.fileNameBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!isRunning()) {
            startRun();
        }
    });

    connect(ui_.configPanel, &SettingsPanel::okClicked, this, &MainWindow::acceptSettings);
    connect(ui_.configPanel, &SettingsPanel::cancelClicked, this, &MainWindow::closeSettings);

    connect(ui_.explorer, &ExplorerPanel::fileClicked, this, &MainWindow::takeExplorerFile);
    connect(ui_.explorer, &ExplorerPanel::fileDoubleClicked, this, &MainWindow::takeExplorerFile);
    connect(ui_.explorer, &ExplorerPanel::fileMenuRequested, this, [this](const QPoint& globalPos) {
        takeExplorerFile();
        showExplorerMenu(globalPos);
    });
    connect(ui_.popupRun, &QAction::triggered, this, &MainWindow::startOrCancelRun);
    for (QAction* method : std::as_const(ui_.popupMethods)) {
        const QString name = method->text();
        connect(method, &QAction::triggered, this, [this, name] { selectMethod(name); });
    }

    // A verdict holds only for what stood in the window when it was given.
    connect(ui_.hashResult, &QPlainTextEdit::textChanged, this, &MainWindow::clearVerdict);
    connect(ui_.hashCompare, &QPlainTextEdit::textChanged, this, &MainWindow::clearVerdict);
    // A value the user gives always wins over a checksum file's.
    connect(ui_.hashCompare, &QPlainTextEdit::textChanged, this, [this] {
        if (listed_ && ui_.hashCompare->toPlainText() != listed_->expected) {
            forgetListedValue();
        }
    });
    connect(ui_.fileNameBox, &QComboBox::editTextChanged, this, &MainWindow::clearVerdict);
    connect(ui_.hashSelect, &QListWidget::itemSelectionChanged, this, &MainWindow::clearVerdict);

    connect(calcRun_, &CalcRun::begun, this, [this] { ui_.progressBar->setValue(0); });
    connect(calcRun_, &CalcRun::progressed, this, &MainWindow::showProgress);
    connect(calcRun_, &CalcRun::finished, this, &MainWindow::showResult);
    connect(calcRun_, &CalcRun::failed, this, &MainWindow::showReadFailure);
    connect(calcRun_, &CalcRun::cancelled, this, &MainWindow::showCancelled);

    // Only for the file still named, into a field still empty: a file named since, or a value
    // the user gave meanwhile, wins over what was found.
    connect(lookUp_, &ListedValueLookUp::found, this, [this](const ListedValue& value) {
        if (ui_.fileNameBox->currentText() == value.filePath && compareWithChecksumFiles_ &&
            HashCompare::trimmed(ui_.hashCompare->toPlainText()).isEmpty()) {
            showListedValue(value);
        }
    });
    connect(lookUp_, &ListedValueLookUp::readEnded, this,
            [this](const QString& path) { beginRun(path, true); });
}

void MainWindow::setAboutBox(AboutBox* aboutBox) {
    aboutBox_ = aboutBox;
}

bool MainWindow::isRunning() const {
    return calcRun_->isRunning() || lookUp_->holdsStart();
}

// ---------------------------------------------------------------------------------------
// Runs

void MainWindow::startCommandLineFile() {
    if (startWithVerify_) {
        startWithVerify_ = false;
        // Once the main window has shown, so that the verify window stands in front of it.
        QTimer::singleShot(0, this, [this] { showVerifyWindow(verifyAtStart_); });
    }
    if (startWithFile_) {
        startOrCancelRun();
    }
}

void MainWindow::startOrCancelRun() {
    if (isRunning()) {
        cancelRun();
    } else {
        startRun();
    }
}

void MainWindow::startRun() {
    // Whether or not the run starts, the result on display no longer answers for the file
    // and method now chosen.
    clearResult();
    const QString path = ui_.fileNameBox->currentText();
    if (path.isEmpty()) {
        setStatus(UiText::noFileName(), kWarningColour);
        return;
    }
    lookUpListedValue(path);
    if (lookUp_->holdStart(path)) {
        // The checksum files beside the file may name the method to run: the run begins when
        // they have been read. The window looks busy meanwhile, and the button cancels.
        setRunningLook(true);
        announcer_->setToolTip(UiText::calculating());
        setStatus(UiText::calculating(), kNormalColour);
        return;
    }
    beginRun(path, false);
}

void MainWindow::beginRun(const QString& path, bool waited) {
    // A start refused here leaves the tray as it was, unless a waiting start has set it.
    auto refuse = [this, waited](const QString& text) {
        setRunningLook(false);
        setStatus(text, kWarningColour);
        if (waited) {
            announcer_->setToolTip(text);
        }
    };
    const QString method = selectedMethod();
    if (method.isEmpty()) {
        refuse(UiText::noMethod());
        return;
    }
    const CalcRun::Start started = calcRun_->start(path, hashMethodNumber(method));
    if (started == CalcRun::Start::PathTooLong) {
        refuse(UiText::pathTooLong());
        return;
    }
    // A file that cannot be opened is told later, through showReadFailure; it was named for a
    // run all the same.
    ui_.fileNameBox->addToHistory(path);
    hashTask_ = {path, method};
    // A checksum file's value for this file is compared as soon as the run is done.
    if (listed_ && listed_->filePath == path && listed_->method == method) {
        compareWhenDone_ = true;
    }
    setRunningLook(true);
    announcer_->setToolTip(UiText::calculating());
    setStatus(UiText::calculating(), kNormalColour);
    update();
}

void MainWindow::cancelRun() {
    compareWhenDone_ = false;
    setRunningLook(false);
    if (lookUp_->holdsStart()) {
        // Nothing has reached the engine yet: there is nothing to wait for.
        lookUp_->releaseStart();
        showCancelled();
        return;
    }
    // The window is ready at once; the status says so when the engine has stopped the run.
    calcRun_->cancel();
}

void MainWindow::showCancelled() {
    setStatus(UiText::cancelled(), kNormalColour);
    announcer_->setToolTip(UiText::cancelled());
}

void MainWindow::showProgress(qint64 bytesDone, qint64 totalBytes, qint64 elapsedMs) {
    const std::optional<ProgressText::Line> line =
        ProgressText::statusLine(bytesDone, totalBytes, elapsedMs, QLocale());
    if (!line) {
        return;
    }
    ui_.progressBar->setValue(line->percent);
    setStatus(line->text, kNormalColour);
    announcer_->setToolTip(UiText::typeLabel() + hashTask_.hashName + UiText::lineBreak() +
                           line->text);
}

void MainWindow::showResult(const QString& result) {
    try {
        setRunningLook(false);
        ui_.hashResult->setPlainText(result);
        resultSource_ = {hashTask_.fileName, hashTask_.hashName, false};
        const QString fileName = QFileInfo(hashTask_.fileName).fileName();
        const QString description = UiText::fileLabel() + fileName + UiText::lineBreak() +
                                    UiText::typeLabel() + hashTask_.hashName;
        ui_.resultLabel->setToolTip(description);
        setStatus(UiText::done(), kNormalColour);
        if (showBalloon_) {
            announcer_->showBalloon(
                UiText::done(), description + UiText::lineBreak() + UiText::wrapString(result, 40));
        }
    } catch (const std::exception&) {
        ui_.resultText->clear();
    }
    announcer_->setToolTip(UiText::done());
    if (compareWhenDone_) {
        compareWhenDone_ = false;
        compareWithResult();
    }
}

void MainWindow::showReadFailure(ReadFailure reason) {
    // The file could not be read to its end: no result, and the window is ready again.
    setRunningLook(false);
    compareWhenDone_ = false;
    clearResult();
    setStatus(UiText::readFailed(reason), kWarningColour);
    announcer_->setToolTip(UiText::readFailed(reason));
}

void MainWindow::clearResult() {
    ui_.hashResult->clear();
    ui_.resultLabel->setToolTip(QString());
    resultSource_ = {};
}

void MainWindow::setStatus(const QString& text, const QColor& colour) {
    verdictShown_ = false;
    setColour(ui_.resultText, QPalette::WindowText, colour);
    ui_.resultText->setText(text);
}

void MainWindow::setRunningLook(bool running) {
    ui_.runButton->setTitle(running ? UiText::stopTitle() : UiText::runTitle());
    ui_.runButton->setToolTip(running ? UiText::stopHint() : UiText::runHint());
    ui_.runIcon->setVisible(!running);
    ui_.stopIcon->setVisible(running);
}

void MainWindow::selectMethod(const QString& name) {
    const qsizetype row = hashMethodNames().indexOf(canonicalHashName(name));
    if (row >= 0) {
        ui_.hashSelect->setCurrentRow(static_cast<int>(row), QItemSelectionModel::ClearAndSelect);
    } else {
        ui_.hashSelect->clearSelection();
        ui_.hashSelect->setCurrentRow(-1);
    }
}

QString MainWindow::selectedMethod() const {
    const QList<QListWidgetItem*> selected = ui_.hashSelect->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// ---------------------------------------------------------------------------------------
// Compare and clipboard

void MainWindow::compareWithResult() {
    HashCompare::Situation situation;
    situation.result = ui_.hashResult->toPlainText();
    situation.source = resultSource_;
    situation.compare = ui_.hashCompare->toPlainText();
    situation.filePath = ui_.fileNameBox->currentText();
    situation.selectedMethod = selectedMethod();
    situation.running = isRunning();
    const QString compare = HashCompare::trimmed(situation.compare);
    if (listed_ && compare == listed_->expected && situation.filePath == listed_->filePath) {
        situation.knownMethod = listed_->method;
    }
    if (tried_.filePath == situation.filePath && tried_.value == compare) {
        situation.triedMethods = tried_.methods;
    }
    const HashCompare::Decision decision = HashCompare::decide(situation);
    ui_.hashCompare->setPlainText(decision.compare);
    switch (decision.kind) {
        case HashCompare::Decision::AfterRun:
            compareWhenDone_ = true;
            break;
        case HashCompare::Decision::RunFirst:
            // The published value says which method it is: hash the named file with it.
            tried_ = {situation.filePath, decision.compare, decision.triedMethods};
            selectMethod(decision.runMethod);
            startRun();
            compareWhenDone_ = isRunning();
            break;
        case HashCompare::Decision::Verdict:
            tried_ = {};
            showVerdict(decision);
            break;
    }
}

void MainWindow::showVerdict(const HashCompare::Decision& decision) {
    const QString verdict = decision.match ? UiText::match() : UiText::mismatch();
    QString comparedOn = decision.comparedOn;
    // A verdict on the named file against a checksum file's value names that checksum file.
    if (comparedOn.isEmpty() && listed_ && decision.compare == listed_->expected &&
        ui_.fileNameBox->currentText() == listed_->filePath) {
        comparedOn = listed_->checksumFile;
    }
    setStatus(comparedOn.isEmpty() ? verdict : UiText::verdictOn(verdict, comparedOn),
              decision.match ? kMatchColour : kMismatchColour);
    verdictShown_ = true;
    // Without a tray the verdict is also told where another window may cover this one, as the
    // balloon would be, in the words of the status line.
    if (showBalloon_) {
        announcer_->notifyWithoutTray(UiText::verdictTitle(), ui_.resultText->text());
    }
}

void MainWindow::clearVerdict() {
    if (verdictShown_) {
        setStatus(QString(), kNormalColour);
    }
}

void MainWindow::copyResultToCompare() {
    if (!ui_.hashResult->toPlainText().isEmpty()) {
        ui_.hashCompare->setPlainText(ui_.hashResult->toPlainText());
    }
}

void MainWindow::copyResultToClipboard() {
    QGuiApplication::clipboard()->setText(ui_.hashResult->toPlainText());
}

void MainWindow::pasteResultFromClipboard() {
    ui_.hashResult->setPlainText(QGuiApplication::clipboard()->text());
    ui_.resultLabel->setToolTip(QString());
    resultSource_ = {};
}

void MainWindow::copyCompareToClipboard() {
    QGuiApplication::clipboard()->setText(ui_.hashCompare->toPlainText());
}

void MainWindow::pasteCompareFromClipboard() {
    ui_.hashCompare->setPlainText(QGuiApplication::clipboard()->text());
}

// ---------------------------------------------------------------------------------------
// File selection and the explorer panel

void MainWindow::chooseExistingFile() {
    const QString path = QFileDialog::getOpenFileName(this);
    if (!path.isEmpty()) {
        setFileName(path);
    }
}

void MainWindow::chooseFileName() {
    // This dialog also takes a name that does not exist yet; the run reports it.
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        setFileName(dialog.selectedFiles().first());
    }
}

void MainWindow::setFileName(const QString& path) {
    ui_.fileNameBox->setEditText(path);
    lookUpListedValue(path);
}

void MainWindow::lookUpListedValue(const QString& path) {
    if (listed_) {
        if (listed_->filePath == path) {
            return;
        }
        // Found for another file, the value would only be compared with this one by mistake.
        const bool untouched = ui_.hashCompare->toPlainText() == listed_->expected;
        forgetListedValue();
        if (untouched) {
            ui_.hashCompare->clear();
        }
    }
    if (!compareWithChecksumFiles_ || path.isEmpty() ||
        !HashCompare::trimmed(ui_.hashCompare->toPlainText()).isEmpty()) {
        lookUp_->drop();  // nothing it finds could be shown
        return;
    }
    lookUp_->start(path);
}

void MainWindow::showListedValue(const ListedValue& value) {
    listed_ = value;
    ui_.hashCompare->setPlainText(listed_->expected);
    selectMethod(listed_->method);
    QString hint = UiText::listedValueHint(listed_->checksumFile);
    if (listed_->unverifiedSignature) {
        hint += UiText::lineBreak() + UiText::unverifiedSignature(listed_->checksumFile);
    }
    ui_.compareLabel->setToolTip(hint);
}

void MainWindow::forgetListedValue() {
    listed_.reset();
    ui_.compareLabel->setToolTip(UiText::compareHint());
}

void MainWindow::dropFiles(const QList<QUrl>& urls) {
    // Only the first item counts, and only a local file names something to hash.
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return;
    }
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty()) {
        return;
    }
    if (isChecksumFile(path)) {
        showVerifyWindow(path);
        return;
    }
    setFileName(path);
    startOrCancelRun();
}

void MainWindow::showVerifyWindow(const QString& checksumFile) {
    if (verifyWindow_ == nullptr) {
        verifyWindow_ = new VerifyWindow(this);
        verifyWindow_->move(frameGeometry().center() - verifyWindow_->rect().center());
    }
    verifyWindow_->open(checksumFile);
    verifyWindow_->show();
    verifyWindow_->raise();
    verifyWindow_->activateWindow();
}

void MainWindow::chooseChecksumFile() {
    // Not modal: the main window stays usable while the dialog is open.
    auto* dialog = new QFileDialog(this, VerifyText::dialogTitle());
    dialog->setObjectName(QStringLiteral("VerifyDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    connect(dialog, &QFileDialog::fileSelected, this, &MainWindow::showVerifyWindow);
    dialog->open();
}

void MainWindow::takeExplorerFile() {
    const QString path = ui_.explorer->selectedFilePath();
    if (!path.isEmpty()) {
        setFileName(path);
    }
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
    const Settings settings = configFile_->load();
    ui_.configPanel->setValues(settings);
    selectMethod(settings.defaultHash);
    showBalloon_ = settings.showBalloonHint;
    compareWithChecksumFiles_ = settings.compareWithChecksumFiles;
    applyAppearance();
}

void MainWindow::showSettings() {
    ui_.mainPanel->hide();
    ui_.configPanel->show();
    ui_.configPanel->raise();
}

void MainWindow::acceptSettings() {
    // On failure the user is told why, and the panel stays open with the user's values.
    if (!storeSettings(*configFile_, ui_.configPanel->values(), this)) {
        return;
    }
    showBalloon_ = ui_.configPanel->values().showBalloonHint;
    compareWithChecksumFiles_ = ui_.configPanel->values().compareWithChecksumFiles;
    applyAppearance();
    closeSettings();
}

void MainWindow::closeSettings() {
    ui_.mainPanel->show();
    ui_.configPanel->hide();
}

void MainWindow::applyAppearance() {
    const Settings values = ui_.configPanel->values();
    setWindowOpacity(values.alphaBlend ? opacityForPosition(values.alphaBlendValue) / 255.0 : 1.0);
    applyStayOnTop(values.stayOnTop);
    const TextColours colours = textColoursFor(values.fontColor);
    setColour(ui_.hashResult, QPalette::Text, colours.result);
    setColour(ui_.hashCompare, QPalette::Text, colours.compare);
    setColour(ui_.hashSelect, QPalette::Text, colours.select);
}

void MainWindow::applyStayOnTop(bool stayOnTop) {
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
        cancelRun();
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Reads the check box, not the stored setting: a cancelled change applies here too.
    if (ui_.configPanel != nullptr) {
        applyStayOnTop(ui_.configPanel->values().stayOnTop);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    }
    QMainWindow::showEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    dropFiles(urls);
}
