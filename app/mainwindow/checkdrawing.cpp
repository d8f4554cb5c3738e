/*
 * Puts the state of a check on the main window's widgets and, while balloons are switched on,
 * tells results and verdicts through the tray. New status texts pass through setStatus, which also
 * drops the old tooltip and verdict mark. showResult and showVerdict build on it, so the later
 * call owns the status line. The mark lets clearVerdict remove an outdated verdict without
 * touching other messages.
 */
#include "checkdrawing.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <exception>

#include "bigbutton.h"
#include "explorerpanel.h"
#include "filenamebox.h"
#include "hashmemo.h"
#include "mainwindowui.h"
#include "methodnames.h"
#include "statuscolours.h"
#include "statusline.h"
#include "trayannouncer.h"
#include "uitext.h"

namespace {

QColor toneColour(CheckView::Tone tone) {
    switch (tone) {
        case CheckView::Tone::Warning:
            return StatusColours::warning();
        case CheckView::Tone::Match:
            return StatusColours::match();
        case CheckView::Tone::Mismatch:
            return StatusColours::mismatch();
        case CheckView::Tone::Normal:
            break;
    }
    // Reached for Normal and for a value outside the enum; without a default case, compilers can
    // warn about a tone not handled above.
    return StatusColours::normal();
}

// Changes one role in a copy of the widget's palette and sets the copy, so its other colours stay
// as they are.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

CheckDrawing::CheckDrawing(MainWindowUi& ui, TrayAnnouncer& announcer)
    : ui_(ui), announcer_(announcer) {}

void CheckDrawing::setTextColours(const TextColours& colours) {
    setColour(ui_.hashResult, QPalette::Text, colours.result);
    setColour(ui_.hashCompare, QPalette::Text, colours.compare);
    setColour(ui_.hashSelect, QPalette::Text, colours.select);
}

void CheckDrawing::clearVerdict() {
    if (verdictShown_) {
        setStatus(QString(), Tone::Normal);
    }
}

// The name is made canonical first, since indexOf wants an exact match. The index serves as the
// row, so the list must hold the methods in the order of hashMethodNames().
void CheckDrawing::selectMethod(const QString& name) {
    const qsizetype row = hashMethodNames().indexOf(canonicalHashName(name));
    if (row >= 0) {
        ui_.hashSelect->setCurrentRow(static_cast<int>(row), QItemSelectionModel::ClearAndSelect);
    } else {
        // An unknown name gives -1; selection and current row are both taken away, so no earlier
        // method still looks chosen.
        ui_.hashSelect->clearSelection();
        ui_.hashSelect->setCurrentRow(-1);
    }
}

void CheckDrawing::setCompareText(const QString& text) {
    ui_.hashCompare->setPlainText(text);
}

void CheckDrawing::setCompareHint(const QString& hint) {
    ui_.compareLabel->setToolTip(hint);
}

void CheckDrawing::addToHistory(const QString& path) {
    ui_.fileNameBox->addToHistory(path);
    // Whichever way the file was named, the explorer shows it among its neighbours.
    ui_.explorer->showFile(path);
}

void CheckDrawing::setRunning(bool running) {
    ui_.runButton->setTitle(running ? UiText::stopTitle() : UiText::runTitle());
    ui_.runButton->setToolTip(running ? UiText::stopHint() : UiText::runHint());
    // Both icons share one place on the button, so one hides as the other appears.
    ui_.runIcon->setVisible(!running);
    ui_.stopIcon->setVisible(running);
}

void CheckDrawing::setProgress(int percent) {
    ui_.progressBar->setValue(percent);
}

void CheckDrawing::setStatus(const QString& text, Tone tone) {
    verdictShown_ = false;
    setColour(ui_.resultText, QPalette::WindowText, toneColour(tone));
    ui_.resultText->setText(text);
    ui_.resultText->setToolTip(QString());
}

void CheckDrawing::setTrayTip(const QString& text) {
    announcer_.setToolTip(text);
}

void CheckDrawing::showResult(const QString& result, const QString& description) {
    try {
        ui_.hashResult->setPlainText(result);
        ui_.resultLabel->setToolTip(description);
        setStatus(UiText::done(), Tone::Normal);
        if (showBalloons_) {
            announcer_.showBalloon(
                UiText::done(), description + UiText::lineBreak() + UiText::wrapString(result, 40));
        }
    } catch (const std::exception&) {
        // An exception on the way empties the status text, while a result already put into its
        // field stays there.
        ui_.resultText->clear();
    }
}

void CheckDrawing::clearResult() {
    ui_.hashResult->clear();
    ui_.resultLabel->setToolTip(QString());
}

void CheckDrawing::showVerdict(const QString& text, Tone tone, const QString& tip,
                               const QString& filePath) {
    // Must come first: setStatus clears the tooltip and the verdict mark, which are set below.
    setStatus(text, tone);
    // The status line shows the verdict whole; its tooltip holds only the detail.
    ui_.resultText->setToolTip(tip);
    verdictShown_ = true;
    // The verdict is also told where another window may cover this one, in the words of the
    // status line and with the file named; a mismatch or bad signature as a critical notice.
    if (showBalloons_) {
        announcer_.showBalloon(
            UiText::verdictTitle(),
            text + UiText::lineBreak() + UiText::fileLabel() + QFileInfo(filePath).fileName(),
            tone == Tone::Mismatch ? TrayAnnouncer::Urgency::Critical
                                   : TrayAnnouncer::Urgency::Normal);
    }
}
