#include "verifywindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "checksum_file.h"
#include "listwindowlook.h"
#include "statuscolours.h"
#include "uifont.h"
#include "uitext.h"
#include "verifyfilter.h"
#include "verifytext.h"

// A checksum file as the window shows it, made on a pool thread.
struct VerifyWindow::Loaded {
    checksums::LoadError error = checksums::LoadError::None;
    bool clearSigned = false;
    int improperCount = 0;
    QString improperLines;
    QList<VerifyRun::Entry> entries;
    QList<int> nameStarts;  // where the name as written begins in each entry's path
};

namespace {

// The main window's look: dark panels, white text, and its status colours for verdicts.
const QColor kBackColour(0x35, 0x35, 0x35);
const QColor kTextColour = StatusColours::normal();
const QColor kWarningColour = StatusColours::warning();
const QColor kMatchColour = StatusColours::match();
const QColor kMismatchColour = StatusColours::mismatch();

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QString whyRefused(checksums::LoadError error) {
    switch (error) {
        case checksums::LoadError::NotFound:
            return UiText::readFailureReason(ReadFailure::NotFound);
        case checksums::LoadError::NoPermission:
            return UiText::readFailureReason(ReadFailure::NoPermission);
        case checksums::LoadError::NotRegular:
            return UiText::readFailureReason(ReadFailure::NotAFile);
        case checksums::LoadError::TooLarge:
            return VerifyText::tooLarge(static_cast<int>(checksums::kMaxChecksumFileBytes >> 20));
        case checksums::LoadError::Binary:
            return VerifyText::binary();
        case checksums::LoadError::NotUtf8:
            return VerifyText::notUtf8();
        case checksums::LoadError::ReadError:
        case checksums::LoadError::None:
            break;
    }
    return UiText::readFailureReason(ReadFailure::ReadError);
}

}  // namespace

VerifyWindow::Loaded VerifyWindow::load(const QByteArray& checksumFile, const QByteArray& folder) {
    checksums::LoadResult result = checksums::LoadChecksumFile(checksumFile.toStdString());
    Loaded loaded;
    loaded.error = result.error;
    if (result.error != checksums::LoadError::None) {
        return loaded;
    }
    checksums::ChecksumFile& file = result.file;
    loaded.clearSigned = file.clearSigned;
    loaded.improperCount = static_cast<int>(file.improper.size());
    QStringList lines;
    for (const checksums::NumberedLine& line : file.improper) {
        lines << VerifyText::improperLine(line.number, QString::fromStdString(line.text));
    }
    loaded.improperLines = lines.join(QLatin1Char('\n'));

    // The path `sha256sum -c` would open when run in `folder`: an absolute name as it stands,
    // any other joined to the folder without resolving "..", which the file system does.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    loaded.entries.reserve(static_cast<qsizetype>(file.entries.size()));
    loaded.nameStarts.reserve(static_cast<qsizetype>(file.entries.size()));
    for (checksums::ChecksumEntry& entry : file.entries) {
        VerifyRun::Entry run;
        const bool absolute = !entry.name.empty() && entry.name.front() == '/';
        run.path = absolute ? QByteArray::fromStdString(entry.name)
                            : prefix + QByteArray::fromStdString(entry.name);
        run.method = entry.method == nullptr ? 0 : entry.method->engineNumber;
        run.expected = QByteArray::fromStdString(entry.expected);
        loaded.entries << std::move(run);
        loaded.nameStarts << (absolute ? 0 : static_cast<int>(prefix.size()));
        std::string().swap(entry.name);  // the largest list is held once, not twice
        std::string().swap(entry.expected);
    }
    return loaded;
}

VerifyWindow::VerifyWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("VerifyWindow"));
    run_ = new VerifyRun(this);
    model_ = new VerifyModel(run_, this);
    filter_ = new VerifyFilter(model_, this);
    summaryTimer_ = new QTimer(this);
    summaryTimer_->setSingleShot(true);
    summaryTimer_->setInterval(kSummaryMs);
    buildUi();
    const auto showLater = [this] {
        if (!summaryTimer_->isActive()) {
            summaryTimer_->start();
        }
    };
    connect(summaryTimer_, &QTimer::timeout, this, &VerifyWindow::showSummary);
    connect(run_, &VerifyRun::entryStarted, model_, [this](int index) { model_->touch(index); });
    connect(run_, &VerifyRun::entryProgress, model_, [this](int index) { model_->touch(index); });
    connect(run_, &VerifyRun::entriesLooked, model_,
            [this](int first, int last) { model_->touch(first, last); });
    connect(run_, &VerifyRun::entryDone, this, [this, showLater](int index) {
        model_->touch(index);
        showLater();
    });
    connect(run_, &VerifyRun::allDone, this, [this] {
        cancelButton_->setEnabled(false);
        model_->flush();
        showSummary();
    });
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        // Nothing more to cancel: the runs going end when the engine hears of it.
        cancelButton_->setEnabled(false);
        run_->cancel();
    });
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(hideMissing_, &QCheckBox::toggled, this, &VerifyWindow::applyHideMissing);
    connect(improperButton_, &QPushButton::toggled, improperLines_, &QWidget::setVisible);
}

VerifyWindow::~VerifyWindow() {
    dropLoad();
}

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

    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("VerifyList"));
    list_->setModel(filter_);
    ListWindowLook::setUpList(list_, 120);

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
    boxPalette.setColor(QPalette::Base, kBackColour.lighter(160));
    hideMissing_->setPalette(boxPalette);
    cancelButton_ = new QPushButton(VerifyText::cancelButton(), this);
    cancelButton_->setObjectName(QStringLiteral("VerifyCancel"));
    cancelButton_->setEnabled(false);
    closeButton_ = new QPushButton(VerifyText::closeButton(), this);
    closeButton_->setObjectName(QStringLiteral("VerifyClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hideMissing_);
    buttons->addWidget(improperButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel_);
    layout->addWidget(message_);
    layout->addWidget(list_, 1);
    layout->addWidget(summary_);
    layout->addWidget(improperLines_);
    layout->addLayout(buttons);
}

void VerifyWindow::dropLoad() {
    // The pool thread reads on; what it finds goes nowhere.
    if (loader_ != nullptr) {
        loader_->disconnect(this);
        delete loader_;
        loader_ = nullptr;
    }
}

void VerifyWindow::clear() {
    dropLoad();
    run_->reset();
    model_->clear();
    summaryTimer_->stop();
    message_->clear();
    message_->hide();
    summary_->clear();
    improperButton_->setChecked(false);
    improperButton_->hide();
    improperLines_->clear();
    cancelButton_->setEnabled(false);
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
    if (checksumFile.isEmpty()) {
        showMessage(VerifyText::noFileName());
        return;
    }
    // Names are the checksum file's own: they are read from its folder, not the current one,
    // which is taken now, not when the pool thread gets to it.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    loader_ = new QFutureWatcher<Loaded>(this);
    QFutureWatcher<Loaded>* loader = loader_;
    connect(loader_, &QFutureWatcherBase::finished, this, [this, loader] {
        if (loader != loader_) {
            return;  // a list opened later replaced it
        }
        loader_ = nullptr;
        loader->deleteLater();
        showLoaded(loader->result());
    });
    loader_->setFuture(
        QtConcurrent::run(&VerifyWindow::load, QFile::encodeName(checksumFile), folder));
}

void VerifyWindow::showLoaded(const Loaded& loaded) {
    if (loaded.error != checksums::LoadError::None) {
        showMessage(VerifyText::refused(whyRefused(loaded.error)));
        return;
    }
    if (loaded.clearSigned) {
        showMessage(VerifyText::signatureNotVerified());
    }
    if (loaded.improperCount > 0) {
        improperButton_->setText(VerifyText::improperButton(loaded.improperCount));
        improperButton_->show();
        improperLines_->setPlainText(loaded.improperLines);
    }
    if (loaded.entries.isEmpty()) {
        showMessage(VerifyText::noEntries());
        return;
    }
    // The rows first: the run reports on them as soon as it starts.
    model_->setList(loaded.nameStarts);
    cancelButton_->setEnabled(true);
    run_->start(loaded.entries);
    showSummary();
}

void VerifyWindow::showSummary() {
    summaryTimer_->stop();
    const VerifyRun::Summary summary = run_->summary();
    summary_->setText(VerifyText::summary(summary, run_->isRunning(), hideMissing_->isChecked()));
    QColor colour = kTextColour;
    if (!run_->isRunning() && summary.cancelled == 0) {
        const bool missingCounts = summary.missing > 0 && !hideMissing_->isChecked();
        if (summary.mismatch > 0) {
            colour = kMismatchColour;
        } else if (summary.unreadable > 0 || missingCounts) {
            colour = kWarningColour;
        } else if (summary.ok > 0) {
            colour = kMatchColour;
        }
    }
    setTextColour(summary_, colour);
}

void VerifyWindow::applyHideMissing() {
    filter_->setHideMissing(hideMissing_->isChecked());
    showSummary();
}

void VerifyWindow::closeEvent(QCloseEvent* event) {
    // A list still being read is never shown; one going is cancelled.
    if (loader_ != nullptr) {
        dropLoad();
    } else {
        run_->cancel();
    }
    cancelButton_->setEnabled(false);
    event->accept();
}
