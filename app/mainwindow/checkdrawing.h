// What the check flow draws in the main window: the method list's choice, the comparison field
// and its hint, the history, the run button, progress, the status line and its colours, the
// result, and the tray's tip and balloons. It reads nothing back: the window tells the flow
// each edit of its fields.
#pragma once

#include <QString>

#include "appearance.h"
#include "checkview.h"

class MainWindowUi;
class TrayAnnouncer;

class CheckDrawing : public CheckView {
public:
    // `ui` and `announcer` must outlive this.
    CheckDrawing(MainWindowUi& ui, TrayAnnouncer& announcer);

    // The confirmed balloon setting: results and verdicts told where another window may cover
    // the main window.
    void setShowBalloons(bool show) { showBalloons_ = show; }
    void setTextColours(const TextColours& colours);
    // A verdict holds only for what stood in the window when it was given: an edit clears it.
    void clearVerdict();

    void selectMethod(const QString& name) override;
    void setCompareText(const QString& text) override;
    void setCompareHint(const QString& hint) override;
    void addToHistory(const QString& path) override;
    void setRunning(bool running) override;
    void setProgress(int percent) override;
    void setStatus(const QString& text, Tone tone) override;
    void setTrayTip(const QString& text) override;
    void showResult(const QString& result, const QString& description) override;
    void clearResult() override;
    void showVerdict(const QString& text, Tone tone, const QString& tip,
                     const QString& filePath) override;

private:
    MainWindowUi& ui_;
    TrayAnnouncer& announcer_;
    bool showBalloons_ = true;
    bool verdictShown_ = false;  // the status line holds a verdict
};
