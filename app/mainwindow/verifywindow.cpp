/*
 * Turns one checksum file into a table of rows and keeps it current while a VerifyRun hashes the
 * listed files. open() clears the previous list, loads and parses the file, builds one row and one
 * run entry per listed name, and then starts the run. From there the run's signals drive
 * showEntry(), showProgress() and showSummary(), which write into the rows. A row's position in
 * the tree is the entry's index in the run, so both lists must be filled in the same order and
 * emptied together. The hide-missing box changes row visibility and the summary, never the run
 * itself.
 */
#include "verifywindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "checksum_file.h"
#include "statuscolours.h"
#include "uifont.h"
#include "uitext.h"
#include "verifytext.h"

namespace {

// The main window's look: dark panels, white text, and its status colours for verdicts.
const QColor kBackColour(0x35, 0x35, 0x35);
const QColor kFieldColour(0x2C, 0x2C, 0x31);
const QColor kQuietColour(0xB0, 0xB0, 0xB0);  // entries not checked
const QColor kTextColour = StatusColours::normal();
const QColor kWarningColour = StatusColours::warning();
const QColor kMatchColour = StatusColours::match();
const QColor kMismatchColour = StatusColours::mismatch();

// There is no default label, so a compiler that checks enum switches can point out a state added
// later. Running leaves the switch and gets the plain text colour, since it has no verdict yet.
QColor colourOf(VerifyRun::State state) {
    switch (state) {
        case VerifyRun::State::Ok:
            return kMatchColour;
        case VerifyRun::State::Mismatch:
            return kMismatchColour;
        case VerifyRun::State::Missing:
        case VerifyRun::State::Unreadable:
            return kWarningColour;
        case VerifyRun::State::Waiting:
        case VerifyRun::State::Cancelled:
            return kQuietColour;
        case VerifyRun::State::Running:
            break;
    }
    return kTextColour;
}

// Changes a copy of the widget's current palette and sets it back, so the other roles keep their
// colours. WindowText is the role a QLabel draws its text with.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The method names of the main window's list, by the checksum library's order of methods.
QString methodName(const checksums::MethodInfo* method) {
    // Indexed by the zero-based method id, so the order must match the library's enum and the id
    // must lie between 0 and 5. The run counts the same methods from 1.
    static const char* const kNames[] = {"CRC16", "CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512"};
    return method == nullptr ? QString()
                             : QString::fromLatin1(kNames[static_cast<int>(method->id)]);
}

// Gives only the reason; open() wraps it in the full refusal sentence. It is called only after a
// failed load, so None merely shares the general read-error text to complete the switch.
QString whyRefused(checksums::LoadError error) {
    switch (error) {
        case checksums::LoadError::NotFound:
            return VerifyText::notFound();
        case checksums::LoadError::NoPermission:
            return VerifyText::noPermission();
        case checksums::LoadError::NotRegular:
            return VerifyText::notRegular();
        case checksums::LoadError::TooLarge:
            // Shifting right by 20 bits turns bytes into whole units of 1024 * 1024; a limit of
            // 3145728 bytes would be shown as 3.
            return VerifyText::tooLarge(static_cast<int>(checksums::kMaxChecksumFileBytes >> 20));
        case checksums::LoadError::Binary:
            return VerifyText::binary();
        case checksums::LoadError::NotUtf8:
            return VerifyText::notUtf8();
        case checksums::LoadError::ReadError:
        case checksums::LoadError::None:
            break;
    }
    return VerifyText::readError();
}

// The path `sha256sum -c` would open when run in `folder`: an absolute name as it stands,
// any other joined to the folder without resolving "..", which the file system does.
QByteArray entryPath(const QByteArray& folder, const std::string& name) {
    // The name stays a byte string and is not converted through QString, so a name that is not
    // valid text in the file system's encoding still reaches the run unchanged.
    const QByteArray bytes = QByteArray::fromStdString(name);
    if (bytes.startsWith('/')) {
        return bytes;
    }
    // With folder "/srv/data", the name "../a.bin" becomes "/srv/data/../a.bin". The root folder
    // already ends with a slash, so there "a.bin" becomes "/a.bin" and not "//a.bin".
    return folder.endsWith('/') ? folder + bytes : folder + '/' + bytes;
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent. buildUi() must come before
// the connections, because they use the widgets it creates.
VerifyWindow::VerifyWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("VerifyWindow"));
    run_ = new VerifyRun(this);
    buildUi();
    connect(run_, &VerifyRun::entryStarted, this,
            [this](int index) { showEntry(index, VerifyRun::State::Running); });
    connect(run_, &VerifyRun::entryProgress, this, &VerifyWindow::showProgress);
    connect(run_, &VerifyRun::entryDone, this, [this](int index, VerifyRun::State state) {
        showEntry(index, state);
        showSummary();
    });
    // Reached both when the list runs out and after a cancel, so the Cancel button is switched off
    // here and not in a click handler.
    connect(run_, &VerifyRun::allDone, this, [this] {
        cancelButton_->setEnabled(false);
        showSummary();
    });
    connect(cancelButton_, &QPushButton::clicked, run_, &VerifyRun::cancel);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(hideMissing_, &QCheckBox::toggled, this, &VerifyWindow::applyHideMissing);
    // The button's checked state alone decides whether the improper lines are visible, which is
    // why clear() only has to uncheck it.
    connect(improperButton_, &QPushButton::toggled, improperLines_, &QWidget::setVisible);
}

void VerifyWindow::buildUi() {
    setFont(UiFont::make(12));
    resize(820, 520);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackColour);
    palette.setColor(QPalette::Base, kFieldColour);
    palette.setColor(QPalette::AlternateBase, kFieldColour.lighter(112));
    palette.setColor(QPalette::Button, kBackColour.lighter(115));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, kTextColour);
    }
    // Must follow the loop: setColor() without a colour group writes the role for the disabled
    // group too and would overwrite this dimmer text.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, kQuietColour.darker(140));
    setPalette(palette);
    setAutoFillBackground(true);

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

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("VerifyList"));
    list_->setRootIsDecorated(false);
    // Lets the view take one row's height for the whole list instead of measuring each row, which
    // matters for long lists. It holds only while rows have equal height.
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHeaderLabels({VerifyText::nameColumn(), VerifyText::methodColumn(),
                            VerifyText::sizeColumn(), VerifyText::progressColumn(),
                            VerifyText::resultColumn()});
    QHeaderView* header = list_->header();
    // Otherwise the Result column would also grow with the window; this way the Name column takes
    // the spare width and the others keep their set sizes.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->resizeSection(MethodColumn, 80);
    header->resizeSection(SizeColumn, 90);
    header->resizeSection(ProgressColumn, 60);
    header->resizeSection(ResultColumn, 120);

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

// The run is reset first, so it has dropped its entries before their rows are deleted. The
// hide-missing box is left alone, so the user's choice carries over to the next file.
void VerifyWindow::clear() {
    run_->reset();
    list_->clear();
    message_->clear();
    message_->hide();
    summary_->clear();
    // Emits toggled if the button was checked, and that hides the improper lines through the
    // connection made in the constructor.
    improperButton_->setChecked(false);
    improperButton_->hide();
    improperLines_->clear();
    cancelButton_->setEnabled(false);
}

void VerifyWindow::showMessage(const QString& text) {
    message_->setText(text);
    message_->show();
}

// Three cases end early with a message and an empty list: no file name, a file that was refused,
// and a file without usable entries. A clear-signed file only gets a notice and is still checked.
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
    const checksums::LoadResult loaded =
        checksums::LoadChecksumFile(QFile::encodeName(checksumFile).toStdString());
    if (loaded.error != checksums::LoadError::None) {
        showMessage(VerifyText::refused(whyRefused(loaded.error)));
        return;
    }
    const checksums::ChecksumFile& file = loaded.file;
    if (file.clearSigned) {
        showMessage(VerifyText::signatureNotVerified());
    }
    if (!file.improper.empty()) {
        improperButton_->setText(
            VerifyText::improperButton(static_cast<int>(file.improper.size())));
        improperButton_->show();
        QStringList lines;
        for (const checksums::NumberedLine& line : file.improper) {
            lines << VerifyText::improperLine(line.number, QString::fromStdString(line.text));
        }
        improperLines_->setPlainText(lines.join(QLatin1Char('\n')));
    }
    // Comes after the improper lines are set up, so a file made up only of such lines still offers
    // them for reading. This message replaces the signature notice if both apply.
    if (file.entries.empty()) {
        showMessage(VerifyText::noEntries());
        return;
    }

    // Names are the checksum file's own: they are read from its folder, not the current one.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QLocale locale;
    QList<VerifyRun::Entry> entries;
    QList<QTreeWidgetItem*> items;
    entries.reserve(static_cast<qsizetype>(file.entries.size()));
    items.reserve(static_cast<qsizetype>(file.entries.size()));
    for (const checksums::ChecksumEntry& entry : file.entries) {
        VerifyRun::Entry run;
        run.path = entryPath(folder, entry.name);
        // The run numbers methods from 1, so an id of 0 (CRC16) becomes 1 and an id of 5 (SHA-512)
        // becomes 6; 0 stands for an entry without a method.
        run.method = entry.method == nullptr ? 0 : static_cast<int>(entry.method->id) + 1;
        run.expected = QString::fromStdString(entry.expected);
        const QFileInfo target(QFile::decodeName(run.path));
        auto* item = new QTreeWidgetItem;
        item->setText(NameColumn, QString::fromStdString(entry.name));
        item->setToolTip(NameColumn, QFile::decodeName(run.path));
        item->setText(MethodColumn, methodName(entry.method));
        // isFile() follows symbolic links, so a link to a regular file shows its target's size,
        // while folders and missing names get the placeholder. Units step by 1024: 1536 bytes
        // reads 1.5 kB where the locale uses a decimal point.
        item->setText(SizeColumn, target.isFile()
                                      ? locale.formattedDataSize(target.size(), 1,
                                                                 QLocale::DataSizeTraditionalFormat)
                                      : VerifyText::noSize());
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(ProgressColumn, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
        entries << run;
    }
    // The tree takes ownership of the items. They must be in place before start(), because entries
    // that cannot be opened are decided at once and their signals look up rows by index.
    list_->addTopLevelItems(items);
    // Enabled before start(), so that an allDone arriving during that call has the last word and
    // leaves the button disabled.
    cancelButton_->setEnabled(true);
    run_->start(std::move(entries));
    showSummary();
}

void VerifyWindow::showEntry(int index, VerifyRun::State state) {
    QTreeWidgetItem* item = list_->topLevelItem(index);
    if (item == nullptr) {
        return;
    }
    item->setText(ResultColumn, VerifyText::state(state));
    item->setForeground(ResultColumn, colourOf(state));
    // A verdict sets the full figure itself, since showProgress() never gets past 0% for an empty
    // file. Other states keep the last percentage shown.
    if (state == VerifyRun::State::Ok || state == VerifyRun::State::Mismatch) {
        item->setText(ProgressColumn, QStringLiteral("100%"));
    }
    if (state == VerifyRun::State::Unreadable) {
        item->setToolTip(ResultColumn, UiText::readFailed(run_->failure(index)));
    }
    // Applies the box to a row that turns out missing while the run is going; applyHideMissing()
    // covers rows already decided when the box changes.
    if (state == VerifyRun::State::Missing) {
        item->setHidden(hideMissing_->isChecked());
    }
}

void VerifyWindow::showProgress(int index, qint64 bytesDone, qint64 totalBytes) {
    QTreeWidgetItem* item = list_->topLevelItem(index);
    if (item == nullptr) {
        return;
    }
    // Integer division rounds down, so 999 of 1000 bytes shows 99% and 100% needs the full count.
    // A total of zero is kept out of the division and shows 0%.
    const qint64 percent = totalBytes > 0 ? bytesDone * 100 / totalBytes : 0;
    item->setText(ProgressColumn, QStringLiteral("%1%").arg(percent));
}

void VerifyWindow::showSummary() {
    const VerifyRun::Summary summary = run_->summary();
    summary_->setText(VerifyText::summary(summary, run_->isRunning(), hideMissing_->isChecked()));
    QColor colour = kTextColour;
    // A verdict colour is given only to a finished list with nothing cancelled; until then the
    // line stays in the plain colour. The worst result wins: mismatch, then unreadable or missing,
    // then a match.
    if (!run_->isRunning() && summary.cancelled == 0) {
        // Hidden missing files do not count against the result: with 10 matches and 2 missing, the
        // line has the match colour while they are hidden and the warning colour while they are
        // shown.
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

// Reads states from the run by row index, which relies on the tree and the run holding the same
// entries.
void VerifyWindow::applyHideMissing() {
    const bool hide = hideMissing_->isChecked();
    for (int index = 0; index < list_->topLevelItemCount(); ++index) {
        if (run_->state(index) == VerifyRun::State::Missing) {
            list_->topLevelItem(index)->setHidden(hide);
        }
    }
    // Both the wording and the colour of the summary depend on the box, so it is rebuilt even when
    // no row changed.
    showSummary();
}

// The Close button and Escape both go through close() and so end up here as well. The rows stay in
// the tree until the next open() clears them.
void VerifyWindow::closeEvent(QCloseEvent* event) {
    run_->cancel();
    event->accept();
}
