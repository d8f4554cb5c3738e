/*
 * Drives the verify window: opens a checksum file, shows its entries as they are read and hashed,
 * and ends with a summary, an optional announcement and a report that can be saved. open() resets
 * everything and starts the load; signals from the load and the run then mark rows in the model,
 * which the list sees through the filter. Row numbers in the run and the model are the same, while
 * those in the list are the filter's and must be mapped back. Summary updates share a single-shot
 * timer so that a fast run does not rewrite the label for every entry. Cancelling, closing and
 * opening another file all stop the load before they touch the run.
 */
#include "verifywindow.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "check_report.h"
#include "listreport.h"
#include "listwindowlook.h"
#include "readfailure.h"
#include "signature_finding.h"
#include "signaturetext.h"
#include "statuscolours.h"
#include "uifont.h"
#include "uitext.h"
#include "verifyfilter.h"
#include "verifytext.h"

namespace {

// The main window's look: dark panels, white text, and its status colours for verdicts.
const QColor kBackColour(0x35, 0x35, 0x35);
const QColor kTextColour = StatusColours::normal();
const QColor kWarningColour = StatusColours::warning();
const QColor kMatchColour = StatusColours::match();
const QColor kMismatchColour = StatusColours::mismatch();

// Changes one role in a copy of the widget's palette, so the other colours stay as they were.
// WindowText is the role a label draws its text with.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

// The order matters: the load, the model and the filter each take an object made before them,
// buildUi() hands the filter to the list, and the connections below need the buttons that
// buildUi() makes.
VerifyWindow::VerifyWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("VerifyWindow"));
    run_ = new ListRun(this);
    load_ = new VerifyListLoad(run_, this);
    model_ = new VerifyModel(run_, this);
    filter_ = new VerifyFilter(model_, this);
    summaryTimer_ = new QTimer(this);
    summaryTimer_->setSingleShot(true);
    summaryTimer_->setInterval(kSummaryMs);
    buildUi();
    // A timer already going is left alone. Restarting it on each signal would push the timeout
    // back for as long as entries end less than kSummaryMs apart, and the summary would stand
    // still until a pause. As it is, a signal at 0 ms and others at 10 and 20 ms give one update
    // at about 250 ms.
    const auto showLater = [this] {
        if (!summaryTimer_->isActive()) {
            summaryTimer_->start();
        }
    };
    connect(summaryTimer_, &QTimer::timeout, this, &VerifyWindow::showSummary);
    connect(load_, &VerifyListLoad::batchTaken, this, showLater);
    connect(load_, &VerifyListLoad::warned, this, &VerifyWindow::showMessage);
    // open() turns Cancel on before it is known whether the list holds anything to check, so this
    // case has to turn it off again.
    connect(load_, &VerifyListLoad::nothingToCheck, cancelButton_,
            [this] { cancelButton_->setEnabled(false); });
    // The result is kept as well as shown, because the summary's colour and the closing
    // announcement depend on it too.
    connect(load_, &VerifyListLoad::signatureRead, this, [this](const auto& signature) {
        signature_ = signature;
        showSignature();
    });
    // May come more than once for a list: the lines of each call are added to those waiting, while
    // the total replaces the number on the button.
    connect(load_, &VerifyListLoad::improperLinesRead, this,
            [this](const QStringList& lines, int total) {
                improperButton_->setText(VerifyText::improperButton(total));
                improperButton_->show();
                // A text field grows slowly by many lines: they go in when it is shown.
                improperWaiting_.append(lines);
                if (improperLines_->isVisible()) {
                    showImproperLines();
                }
            });
    connect(load_, &VerifyListLoad::rowsComing, model_,
            [this](const QList<int>& nameStarts) { model_->appendList(nameStarts); });
    connect(load_, &VerifyListLoad::rowsTaken, model_,
            [this](int first, int last) { model_->touch(first, last); });
    connect(run_, &ListRun::entryStarted, model_, [this](int index) { model_->touch(index); });
    connect(run_, &ListRun::entryProgress, model_, [this](int index) { model_->touch(index); });
    connect(run_, &ListRun::entriesLooked, model_,
            [this](int first, int last) { model_->touch(first, last); });
    // Only a finished entry asks for a new summary; a start or a progress step marks just its row.
    connect(run_, &ListRun::entryDone, this, [this, showLater](int index) {
        model_->touch(index);
        showLater();
    });
    // The model may still hold back changes for up to its refresh interval, so it is flushed to
    // let the last results show together with the final summary. Saving is possible from here
    // until the next clear().
    connect(run_, &ListRun::allDone, this, [this] {
        cancelButton_->setEnabled(false);
        saveButton_->setEnabled(true);
        model_->flush();
        showSummary();
        announceEnd();
    });
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        // Nothing more to cancel: the runs going end when the engine hears of it.
        cancelButton_->setEnabled(false);
        load_->stop();
        run_->cancel();
        showSummary();
    });
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(hideMissing_, &QCheckBox::toggled, this, &VerifyWindow::applyFilters);
    connect(problemsOnly_, &QCheckBox::toggled, this, &VerifyWindow::applyFilters);
    connect(saveButton_, &QPushButton::clicked, this, &VerifyWindow::askToSave);
    connect(copyAction_, &QAction::triggered, this, &VerifyWindow::copySelectedRows);
    // Opening the field is what moves the waiting lines into it; closing it only hides it, and
    // later lines wait again.
    connect(improperButton_, &QPushButton::toggled, this, [this](bool shown) {
        improperLines_->setVisible(shown);
        if (shown) {
            showImproperLines();
        }
    });
}

VerifyWindow::~VerifyWindow() = default;

void VerifyWindow::buildUi() {
    resize(820, 520);
    ListWindowLook::apply(this);

    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName(QStringLiteral("VerifyFile"));
    fileLabel_->setFont(UiFont::make(13, true));
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("VerifyMessage"));
    message_->setFont(UiFont::make(13, true));
    message_->setWordWrap(true);
    setTextColour(message_, kWarningColour);
    message_->hide();
    signatureLine_ = new QLabel(this);
    signatureLine_->setObjectName(QStringLiteral("SignatureLine"));
    signatureLine_->setFont(UiFont::make(12, true));
    signatureLine_->setWordWrap(true);
    signatureLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    signatureLine_->hide();

    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("VerifyList"));
    list_->setModel(filter_);
    ListWindowLook::setUpList(list_, 120);
    // Rows stay in the list's order until a header is clicked.
    list_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the header's indicator, so the indicator has to be at
    // -1, no column, before this call.
    list_->setSortingEnabled(true);
    copyAction_ = new QAction(VerifyText::copyRows(), list_);
    copyAction_->setObjectName(QStringLiteral("CopyRows"));
    copyAction_->setShortcut(QKeySequence::Copy);
    // Limits the copy key to the list, so that the same key still copies selected text in the
    // improper lines field when that has the focus.
    copyAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    list_->addAction(copyAction_);
    // The right-click menu is built from the list's own actions, so an action added to list_ also
    // appears there.
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("VerifySummary"));
    summary_->setFont(UiFont::make(13, true));

    improperButton_ = new QPushButton(this);
    improperButton_->setObjectName(QStringLiteral("ImproperButton"));
    improperButton_->setCheckable(true);
    improperButton_->hide();
    improperLines_ = new QPlainTextEdit(this);
    improperLines_->setObjectName(QStringLiteral("ImproperLines"));
    improperLines_->setReadOnly(true);
    improperLines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    improperLines_->setMaximumHeight(110);
    improperLines_->hide();

    hideMissing_ = new QCheckBox(VerifyText::hideMissing(), this);
    hideMissing_->setObjectName(QStringLiteral("HideMissing"));
    // A box as dark as the window would hardly show.
    QPalette boxPalette = hideMissing_->palette();
    // 160 means 1.6 times as bright: the grey level 0x35, which is 53, becomes about 84.
    boxPalette.setColor(QPalette::Base, kBackColour.lighter(160));
    hideMissing_->setPalette(boxPalette);
    problemsOnly_ = new QCheckBox(VerifyText::problemsOnly(), this);
    problemsOnly_->setObjectName(QStringLiteral("ProblemsOnly"));
    problemsOnly_->setToolTip(VerifyText::problemsOnlyHint());
    problemsOnly_->setPalette(boxPalette);
    saveButton_ = new QPushButton(VerifyText::saveButton(), this);
    saveButton_->setObjectName(QStringLiteral("VerifySave"));
    saveButton_->setEnabled(false);
    cancelButton_ = new QPushButton(VerifyText::cancelButton(), this);
    cancelButton_->setObjectName(QStringLiteral("VerifyCancel"));
    cancelButton_->setEnabled(false);
    closeButton_ = new QPushButton(VerifyText::closeButton(), this);
    closeButton_->setObjectName(QStringLiteral("VerifyClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(problemsOnly_);
    buttons->addWidget(hideMissing_);
    buttons->addWidget(improperButton_);
    buttons->addStretch(1);
    buttons->addWidget(saveButton_);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel_);
    layout->addWidget(message_);
    layout->addWidget(signatureLine_);
    // The stretch of 1 gives the list the spare height when the window grows; the other rows have
    // none.
    layout->addWidget(list_, 1);
    layout->addWidget(summary_);
    layout->addWidget(improperLines_);
    layout->addLayout(buttons);
    ListWindowLook::setTabChain({list_, improperLines_, problemsOnly_, hideMissing_,
                                 improperButton_, saveButton_, cancelButton_, closeButton_});
}

// Returns the window to its state before any list. The two filter boxes and the sort order are
// left as they are, so they carry over to the next list.
void VerifyWindow::clear() {
    // The load feeds the run, so it is stopped first; otherwise entries of the old list could
    // still be on their way to a run just emptied.
    load_->stop();
    run_->reset();
    model_->clear();
    // An update still pending from the old list would otherwise fill the summary label again after
    // it is cleared below.
    summaryTimer_->stop();
    message_->clear();
    message_->hide();
    summary_->clear();
    // If the button was down, this emits toggled(), whose handler hides the lines field.
    improperButton_->setChecked(false);
    improperButton_->hide();
    improperLines_->clear();
    improperWaiting_.clear();
    // Must not outlast its list: a bad signature left here would colour the next list's summary as
    // a mismatch.
    signature_.reset();
    signatureLine_->clear();
    signatureLine_->setToolTip(QString());
    signatureLine_->hide();
    cancelButton_->setEnabled(false);
    saveButton_->setEnabled(false);
}

void VerifyWindow::showMessage(const QString& text) {
    message_->setText(text);
    message_->show();
}

void VerifyWindow::open(const QString& checksumFile) {
    clear();
    checksumFile_ = checksumFile;
    const QFileInfo info(checksumFile);
    setWindowTitle(VerifyText::windowTitle(info.fileName()));
    fileLabel_->setText(checksumFile);
    // The old list is already gone at this point and Cancel is still off, so an empty name leaves
    // just the warning.
    if (checksumFile.isEmpty()) {
        showMessage(VerifyText::noFileName());
        return;
    }
    cancelButton_->setEnabled(true);
    // Started before the load, so the time spent reading the checksum file counts towards a long
    // check.
    checkClock_.start();
    load_->start(checksumFile, {checkSignatures_, signatureSettings_, afterFirstRead_});
}

// Adds the waiting lines in one call, joined by line feeds, and then empties the store so that
// none is added twice. Does nothing when none wait.
void VerifyWindow::showImproperLines() {
    if (!improperWaiting_.isEmpty()) {
        improperLines_->appendPlainText(improperWaiting_.join(QLatin1Char('\n')));
        improperWaiting_.clear();
    }
}

// Also stops the timer, since an update shown now makes the pending one needless.
void VerifyWindow::showSummary() {
    summaryTimer_->stop();
    const ListRun::Summary summary = run_->summary();
    summary_->setText(VerifyText::summary(summary, run_->isRunning(), hideMissing_->isChecked()));
    QColor colour = kTextColour;
    // Without a signature the tone counts as Good, so it never worsens the colour.
    const signatures::FindingTone signatureTone =
        signature_ ? signatures::FindingOf(*signature_).tone : signatures::FindingTone::Good;
    // A verdict colour is given only to a check that has ended with nothing cancelled; until then
    // the text stays in the normal colour. The worst finding wins: with 5 ok and 1 missing the
    // colour is the warning one, with missing files hidden it is the match one, and a single
    // mismatch makes it the mismatch one either way. With no ok entry and no trouble it stays
    // normal.
    if (!run_->isRunning() && summary.cancelled == 0) {
        const bool missingCounts = summary.missing > 0 && !hideMissing_->isChecked();
        if (summary.mismatch > 0 || signatureTone == signatures::FindingTone::Bad) {
            colour = kMismatchColour;
        } else if (summary.unreadable > 0 || missingCounts ||
                   signatureTone == signatures::FindingTone::Warning) {
            colour = kWarningColour;
        } else if (summary.ok > 0) {
            colour = kMatchColour;
        }
    }
    setTextColour(summary_, colour);
}

// Runs for either box. Ends with the summary because hiding missing files changes both its words
// and its colour.
void VerifyWindow::applyFilters() {
    const bool problemsOnly = problemsOnly_->isChecked();
    // Touches the sort only when the problems switch itself changed. Without this test, ticking
    // the other box while problems are shown would store the result sort as the user's own and
    // lose the real one.
    if (problemsOnly != filter_->showsProblemsOnly()) {
        QHeaderView* header = list_->header();
        // The problems come in order of weight; the user's own sort returns afterwards.
        if (problemsOnly) {
            sortBeforeProblems_ = header->sortIndicatorSection();
            orderBeforeProblems_ = header->sortIndicatorOrder();
            list_->sortByColumn(ResultColumn, Qt::AscendingOrder);
        } else {
            // Section -1 stands for no sort, which brings back the list's order. A header clicked
            // while only problems were shown is not remembered.
            list_->sortByColumn(sortBeforeProblems_, orderBeforeProblems_);
        }
    }
    filter_->setProblemsOnly(problemsOnly);
    filter_->setHideMissing(hideMissing_->isChecked());
    showSummary();
}

void VerifyWindow::showSignature() {
    if (!signature_ || signature_->state == signatures::SignatureState::None) {
        signatureLine_->hide();
        return;
    }
    const signatures::SignatureFinding finding = signatures::FindingOf(*signature_);
    const SignatureText::Worded line =
        SignatureText::line(finding, QString::fromStdString(signatureSettings_.keyringFolder));
    signatureLine_->setText(line.text);
    signatureLine_->setToolTip(line.tip);
    // Tones other than Good and Bad share the warning colour.
    setTextColour(signatureLine_, finding.tone == signatures::FindingTone::Good  ? kMatchColour
                                  : finding.tone == signatures::FindingTone::Bad ? kMismatchColour
                                                                                 : kWarningColour);
    signatureLine_->show();
}

// Ends silently for a check shorter than longCheckMs_. Missing files count as a failure here, and
// are given in the text, even when the box hides them in the window, because the announcement may
// be read without the window in view.
void VerifyWindow::announceEnd() {
    if (!checkClock_.isValid() || checkClock_.elapsed() < longCheckMs_) {
        return;
    }
    const ListRun::Summary summary = run_->summary();
    const bool failed =
        summary.mismatch > 0 || summary.missing > 0 || summary.unreadable > 0 ||
        (signature_ && signatures::FindingOf(*signature_).tone == signatures::FindingTone::Bad);
    emit checkEnded(VerifyText::checkEndedTitle(QFileInfo(checksumFile_).fileName()),
                    VerifyText::summary(summary, false, false), failed);
}

// Covers only rows that both the model and the run have, since a name start is needed for each
// entry: with 400 rows and 500 entries it reports the first 400.
QByteArray VerifyWindow::report() const {
    return listReport(*run_, model_->nameStarts(), std::min(model_->rowCount(), run_->count()),
                      load_->improperCount());
}

// `error` must not be null; it is written only on failure.
bool VerifyWindow::saveReport(const QString& file, QString* error) const {
    // The old file, if any, stays whole until the new one is complete.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    const QByteArray text = report();
    // A short write skips commit(), and QSaveFile then discards its temporary file when it goes
    // out of scope, leaving the old file untouched.
    if (out.write(text) != text.size() || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

void VerifyWindow::askToSave() {
    // The dialog asks before a file is replaced.
    const QFileInfo list(checksumFile_);
    // Only the last suffix is dropped: a list named files.tar.sha256 suggests files.tar-report.txt
    // in the same folder.
    const QString suggested =
        list.absoluteDir().filePath(list.completeBaseName() + QStringLiteral("-report.txt"));
    const QString file = QFileDialog::getSaveFileName(this, VerifyText::saveReportTitle(),
                                                      suggested, VerifyText::saveFilter());
    if (file.isEmpty()) {
        return;
    }
    QString error;
    if (!saveReport(file, &error)) {
        QMessageBox::warning(this, VerifyText::saveReportTitle(),
                             VerifyText::saveFailed(file, error));
    }
}

QString VerifyWindow::selectedRowsText() const {
    // Gives one index per selected row, in no promised order, hence the sort by the filter's row,
    // which is the order on screen.
    QModelIndexList rows = list_->selectionModel()->selectedRows(NameColumn);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : rows) {
        // From here on the row is the entry's index in the run, whatever the sort or filter.
        const int row = filter_->mapToSource(index).row();
        if (row < 0 || row >= run_->count()) {
            continue;
        }
        const ListRun::State state = run_->state(row);
        const QString name = model_->name(row);
        // An entry with a verdict gets the report's line; one without, such as an entry still
        // waiting, gets its name and, if there is one, the state's wording.
        if (const auto verdict = EntryStates::of(state).verdict) {
            lines << QString::fromStdString(
                checksums::CheckResultLine(name.toStdString(), *verdict));
        } else {
            // One line per row: a line feed in the name is written as \n, as the list shows it.
            const QString shownName = model_->shownName(row);
            const QString shown = VerifyText::state(state);
            lines << (shown.isEmpty() ? shownName : shownName + QStringLiteral(": ") + shown);
        }
    }
    // Each line ends in a line feed, the last one too. With no rows the text is empty, which
    // copySelectedRows() takes as a sign to leave the clipboard as it is.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void VerifyWindow::copySelectedRows() const {
    const QString text = selectedRowsText();
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

// Accepts the close at once and does not wait for the runs to end.
void VerifyWindow::closeEvent(QCloseEvent* event) {
    // What is still to be read is not shown; what is going is cancelled.
    load_->stop();
    run_->cancel();
    cancelButton_->setEnabled(false);
    event->accept();
}
