/*
 * Hashes the files found under the given paths, shows them in a list as they finish, and saves or
 * copies the results as a checksum list. open() and a change of method lead to restart(), which
 * starts feed_; its batches go through takeBatch() into model_ and run_, whose signals then
 * refresh the rows and the summary. The feed has to stop before the run and the model are emptied,
 * because its batches append to both. Saving works on a copy of the text on a pool thread, and a
 * non-null saver_ marks a save under way. An empty commonFolder_ means that there is nothing to
 * save or copy yet.
 */
#include "hashlistwindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "listwindowlook.h"
#include "methodnames.h"
#include "methods.h"
#include "progresstext.h"
#include "statuscolours.h"
#include "uifont.h"
#include "verifytext.h"
#include "writeinflight.h"

// What a save on the pool thread came to.
struct HashListWindow::Saving {
    QByteArray path;
    // Travels with the outcome, so that a write repeated after the overwrite question uses the
    // same text and the message can count its lines.
    HashListText text;
    SaveOutcome outcome = SaveOutcome::Failed;
    QString reason;
};

namespace {

using ListWindowLook::setTextColour;

// Null when no method has this number; formFor() and defaultListName() both check for it.
const checksums::MethodInfo* methodInfo(int method) {
    return checksums::MethodByEngineNumber(method);
}

}  // namespace

HashListWindow::HashListWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HashListWindow"));
    run_ = new ListRun(this);
    // The model is built on the run, so the run has to exist first.
    model_ = new VerifyModel(run_, this);
    feed_ = new HashListFeed(this);
    summaryTimer_ = new QTimer(this);
    summaryTimer_->setSingleShot(true);
    summaryTimer_->setInterval(kSummaryMs);
    // Kept as a replaceable function; writeList() takes an empty one as a No.
    askOverwrite_ = [this](const QString& path) {
        return QMessageBox::question(this, VerifyText::saveListTitle(),
                                     VerifyText::overwriteQuestion(path)) == QMessageBox::Yes;
    };
    // The connections below need the widgets that this creates.
    buildUi();
    // A running timer is left alone rather than restarted. Otherwise a steady stream of reports
    // would push the summary back again and again; this way it is refreshed once per interval.
    const auto showLater = [this] {
        if (!summaryTimer_->isActive()) {
            summaryTimer_->start();
        }
    };
    connect(summaryTimer_, &QTimer::timeout, this, &HashListWindow::showSummary);
    connect(feed_, &HashListFeed::batchReady, this, &HashListWindow::takeBatch);
    connect(feed_, &HashListFeed::finished, this, [this] {
        run_->finishAdding();
        updateButtons();
    });
    connect(run_, &ListRun::entryStarted, model_, [this](int index) { model_->touch(index); });
    connect(run_, &ListRun::entryProgress, this, [this, showLater](int index) {
        model_->touch(index);
        showLater();
    });
    connect(run_, &ListRun::entryDone, this, [this, showLater](int index) {
        model_->touch(index);
        showLater();
    });
    connect(run_, &ListRun::allDone, this, [this] {
        // Freezes the time before the summary is drawn, so that the final speed covers the whole
        // list and no longer sinks as the clock runs on.
        tookMs_ = clock_.elapsed();
        model_->flush();
        showSummary();
        updateButtons();
    });
    connect(methods_, &QComboBox::currentIndexChanged, this, [this] {
        // Before the first open() there is nothing to hash, so a change of method just stays
        // selected.
        if (!paths_.isEmpty()) {
            restart();
        }
    });
    connect(cancelButton_, &QPushButton::clicked, this, &HashListWindow::stop);
    connect(saveButton_, &QPushButton::clicked, this, &HashListWindow::chooseSave);
    connect(copyButton_, &QPushButton::clicked, this, &HashListWindow::copyLines);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

HashListWindow::~HashListWindow() {
    if (saver_ != nullptr) {
        // The write holds its own copies and ends on its own; its outcome goes nowhere.
        saver_->disconnect(this);
    }
}

void HashListWindow::buildUi() {
    resize(900, 560);
    ListWindowLook::apply(this);

    folderLabel_ = new QLabel(this);
    folderLabel_->setObjectName(QStringLiteral("HashListFolder"));
    folderLabel_->setFont(UiFont::make(13, true));
    folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* methodLabel = new QLabel(VerifyText::methodLabel(), this);
    methods_ = new QComboBox(this);
    methods_->setObjectName(QStringLiteral("HashListMethod"));
    methods_->addItems(hashMethodNames());

    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("HashList"));
    list_->setModel(model_);
    // Wide enough for a SHA-256 result.
    ListWindowLook::setUpList(list_, 330);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("HashListSummary"));
    summary_->setFont(UiFont::make(13, true));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("HashListMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->hide();

    cancelButton_ = new QPushButton(VerifyText::cancelButton(), this);
    cancelButton_->setObjectName(QStringLiteral("HashListCancel"));
    saveButton_ = new QPushButton(VerifyText::saveButton(), this);
    saveButton_->setObjectName(QStringLiteral("HashListSave"));
    copyButton_ = new QPushButton(VerifyText::copyButton(), this);
    copyButton_->setObjectName(QStringLiteral("HashListCopy"));
    closeButton_ = new QPushButton(VerifyText::closeButton(), this);
    closeButton_->setObjectName(QStringLiteral("HashListClose"));

    auto* top = new QHBoxLayout;
    top->addWidget(folderLabel_, 1);
    top->addWidget(methodLabel);
    top->addWidget(methods_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(copyButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(summary_);
    layout->addWidget(message_);
    layout->addLayout(buttons);
    ListWindowLook::setTabChain(
        {methods_, list_, cancelButton_, saveButton_, copyButton_, closeButton_});
    // No common folder is known yet, so Save and Copy start out disabled.
    updateButtons();
}

int HashListWindow::method() const {
    return hashMethodNumber(methods_->currentText());
}

void HashListWindow::open(const QStringList& paths, int method) {
    paths_ = paths;
    {
        // The list starts once, not also for the change of the method shown.
        const QSignalBlocker blocker(methods_);
        // The rows are not in the order of the engine's numbers: the method is found by name.
        methods_->setCurrentIndex(std::max(0, methods_->findText(hashMethodName(method))));
    }
    restart();
}

// Starts over from paths_ with the method now shown. A save still being written is left alone, as
// it holds its own copies.
void HashListWindow::restart() {
    feed_->stop();
    run_->reset();
    model_->clear();
    // Stays empty until a batch brings a folder, which keeps saving and copying shut off until
    // then.
    commonFolder_.clear();
    message_->clear();
    message_->hide();
    folderLabel_->setText(VerifyText::walking());
    setWindowTitle(VerifyText::hashWindowTitle(paths_.value(0)));
    clock_.start();
    // Negative means not finished: showSummary() then reads the running clock instead.
    tookMs_ = -1;
    // Opened before the feed starts, so that entries can arrive while earlier ones are being
    // hashed; the feed's finished signal closes it through finishAdding().
    run_->startOpen();
    feed_->start(paths_, method());
    showSummary();
    updateButtons();
}

// The source of new entries is stopped before the run itself. The rows and finished results stay,
// and can still be saved.
void HashListWindow::stop() {
    feed_->stop();
    run_->cancel();
    updateButtons();
}

void HashListWindow::takeBatch(const HashListFeed::Batch& batch) {
    // A batch without a folder leaves the one known so far in place.
    if (!batch.commonFolder.isEmpty()) {
        commonFolder_ = QFile::decodeName(batch.commonFolder);
        folderLabel_->setText(commonFolder_);
        // A root folder has no last part: "/home/music" gives the title "music", but "/" gives an
        // empty name, so the path itself is shown.
        const QString name = QFileInfo(commonFolder_).fileName();
        setWindowTitle(VerifyText::hashWindowTitle(name.isEmpty() ? commonFolder_ : name));
    }
    // The rows first: the run reports on them as soon as it takes them.
    model_->appendList(batch.nameStarts);
    run_->append(batch.entries);
    // With 100 rows before and 20 in the batch the count is 120, and rows 100 to 119 are touched.
    // An empty batch would give a range that ends before it starts.
    if (batch.entries.size() > 0) {
        model_->touch(run_->count() - static_cast<int>(batch.entries.size()), run_->count() - 1);
    }
    if (!summaryTimer_->isActive()) {
        summaryTimer_->start();
    }
}

void HashListWindow::showSummary() {
    // A direct call makes a pending refresh needless.
    summaryTimer_->stop();
    const ListRun::Summary summary = run_->summary();
    // The speed of the whole list once it is done, else so far.
    const qint64 elapsed = tookMs_ >= 0 ? tookMs_ : clock_.isValid() ? clock_.elapsed() : 0;
    QString speed;
    // Speeds from the first half second are left out, as so short a time says little. Later,
    // 50,000,000 bytes in 2000 ms give 50,000,000 * 1000 / 2000 = 25,000,000 bytes per second.
    if (elapsed > 500 && summary.hashedBytes > 0) {
        speed =
            ProgressText::speedText(static_cast<double>(summary.hashedBytes) * 1000.0 / elapsed);
    }
    summary_->setText(VerifyText::hashSummary(summary, run_->isRunning(),
                                              ProgressText::sizeText(summary.hashedBytes), speed));
    QColor colour = StatusColours::normal();
    // The warning colour waits until the run has ended, even if a file has already failed.
    if (!run_->isRunning() && (summary.unreadable > 0 || summary.missing > 0)) {
        colour = StatusColours::warning();
    }
    setTextColour(summary_, colour);
}

void HashListWindow::showMessage(const QString& text, bool warning) {
    message_->setText(text);
    setTextColour(message_, warning ? StatusColours::warning() : StatusColours::normal());
    message_->show();
}

// isVisible() is also false while the window itself is hidden, so the answer is then empty even if
// a message is set.
QString HashListWindow::message() const {
    return message_->isVisible() ? message_->text() : QString();
}

// Has to be called after each change to the run, the feed or saver_, since the buttons do not
// follow them on their own.
void HashListWindow::updateButtons() {
    const bool busy = isBusy();
    cancelButton_->setEnabled(busy);
    // One hashed file is enough, so a cancelled list can be saved too. Copying does not wait for a
    // save under way, as it does not use saver_.
    const bool results = !busy && run_->summary().hashed > 0 && !commonFolder_.isEmpty();
    saveButton_->setEnabled(results && saver_ == nullptr);
    copyButton_->setEnabled(results);
}

// The BSD form wins when asked for; otherwise the method decides, with the GNU form for an unknown
// method.
checksums::ListForm HashListWindow::formFor(bool bsd) const {
    if (bsd) {
        return checksums::ListForm::Bsd;
    }
    const checksums::MethodInfo* info = methodInfo(method());
    return info != nullptr ? checksums::DefaultListForm(*info) : checksums::ListForm::Gnu;
}

QString HashListWindow::defaultListName(checksums::ListForm form) const {
    const checksums::MethodInfo* info = methodInfo(method());
    if (info == nullptr) {
        return {};
    }
    // The name passes through the file system's byte encoding on the way in and out, as the list
    // name is put together from bytes.
    const QByteArray folderName = QFile::encodeName(QFileInfo(commonFolder_).fileName());
    return QFile::decodeName(QByteArray::fromStdString(
        checksums::DefaultListName(*info, form, folderName.toStdString())));
}

HashListText HashListWindow::listText(checksums::ListForm form, const QString& fileName) const {
    const QByteArray path = QFile::encodeName(QDir(commonFolder_).filePath(fileName));
    return hashListText(*run_, model_->nameStarts(), form, path);
}

void HashListWindow::chooseSave() {
    if (isBusy() || saver_ != nullptr || commonFolder_.isEmpty()) {
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("HashListSaveDialog"));
    dialog.setWindowTitle(VerifyText::saveListTitle());
    dialog.setMinimumWidth(480);
    auto* folder = new QLabel(VerifyText::saveFolder(commonFolder_), &dialog);
    auto* name = new QLineEdit(defaultListName(formFor(false)), &dialog);
    name->setObjectName(QStringLiteral("SaveName"));
    auto* bsd = new QCheckBox(VerifyText::bsdForm(), &dialog);
    bsd->setObjectName(QStringLiteral("SaveBsd"));
    // The name follows the form until the user writes one of their own.
    connect(bsd, &QCheckBox::toggled, &dialog, [this, name](bool checked) {
        // The text is compared with the default name of the form just left. If it still matches,
        // it is swapped for the new form's default; a name typed by the user differs and stays.
        if (name->text() == defaultListName(formFor(!checked))) {
            name->setText(defaultListName(formFor(checked)));
        }
    });
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(folder);
    form->addRow(VerifyText::saveName(), name);
    form->addRow(bsd);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString fileName = name->text().trimmed();
    // A blank name, or one with a slash, which would point to another folder, ends the dialog
    // without a save.
    if (!fileName.isEmpty() && !fileName.contains(QLatin1Char('/'))) {
        saveAs(fileName, formFor(bsd->isChecked()));
    }
}

void HashListWindow::saveAs(const QString& fileName, checksums::ListForm form) {
    if (saver_ != nullptr || commonFolder_.isEmpty()) {
        return;
    }
    // The text is built here, on the window's thread, so that the write never reads the run or the
    // model while they change.
    HashListText text = listText(form, fileName);
    if (text.written == 0) {
        showMessage(VerifyText::nothingToSave(), true);
        emit saveFinished(false);
        return;
    }
    // The first attempt does not replace an existing file; it comes back as Exists and leads to
    // the question.
    writeList(QFile::encodeName(QDir(commonFolder_).filePath(fileName)), text, false);
}

void HashListWindow::writeList(const QByteArray& path, const HashListText& text, bool replace) {
    saver_ = new QFutureWatcher<Saving>(this);
    updateButtons();
    // Connected before the future is set, so that even a write that ends at once is noticed.
    connect(saver_, &QFutureWatcherBase::finished, this, [this] {
        const Saving saving = saver_->result();
        // Deleted later because this code runs inside the watcher's own signal.
        saver_->deleteLater();
        // Cleared before the outcome is handled, since the Exists case may call writeList() again,
        // which sets a new watcher.
        saver_ = nullptr;
        updateButtons();
        const QString shown = QFile::decodeName(saving.path);
        switch (saving.outcome) {
            case SaveOutcome::Saved:
                showMessage(VerifyText::saved(shown, saving.text.written) +
                                VerifyText::leftOut(saving.text.notHashed, saving.text.unwritable),
                            false);
                emit saveFinished(true);
                return;
            case SaveOutcome::Exists:
                // A Yes starts a second write with replace set, and saveFinished is left to that
                // one; a No ends the save as not done.
                if (askOverwrite_ && askOverwrite_(shown)) {
                    writeList(saving.path, saving.text, true);
                    return;
                }
                emit saveFinished(false);
                return;
            case SaveOutcome::Failed:
                showMessage(VerifyText::saveFailed(saving.reason), true);
                emit saveFinished(false);
                return;
        }
    });
    // The program's end waits for the write, not for checks.
    saver_->setFuture(QtConcurrent::run([path, text, replace, hold = WriteInFlight()] {
        // Runs on a pool thread with captured copies and touches no member of the window, which
        // may be gone before the write ends.
        Saving saving;
        saving.path = path;
        saving.text = text;
        saving.outcome = saveHashList(path, text.bytes, replace, &saving.reason);
        return saving;
    }));
}

void HashListWindow::copyLines() {
    if (isBusy() || commonFolder_.isEmpty()) {
        return;
    }
    // Copying uses the method's own form, never the BSD choice of the save dialog.
    const checksums::ListForm form = formFor(false);
    const HashListText text = listText(form, defaultListName(form));
    // The clipboard takes text, so bytes that are not valid UTF-8 turn into replacement characters
    // here, while a save hands the bytes on unchanged.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.bytes));
    showMessage(
        VerifyText::copied(text.written) + VerifyText::leftOut(text.notHashed, text.unwritable),
        false);
}

// Closing ends the walk and the hashing, but not a save already being written.
void HashListWindow::closeEvent(QCloseEvent* event) {
    stop();
    event->accept();
}
