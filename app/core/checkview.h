// What CheckFlow draws in a window: the changes it makes to its fields and what it tells. The
// flow reads nothing back: the window tells it each edit as an event. The window implements
// it; a test can stand in for the window.
#pragma once

#include <QString>

class CheckView {
public:
    // How a status line reads: plain, a warning, a match or a mismatch.
    enum class Tone { Normal, Warning, Match, Mismatch };

    virtual ~CheckView() = default;

    // Selects `name`, one of hashMethodNames(); selects nothing when it is empty.
    virtual void selectMethod(const QString& name) = 0;
    virtual void setCompareText(const QString& text) = 0;
    virtual void setCompareHint(const QString& hint) = 0;
    virtual void addToHistory(const QString& path) = 0;

    virtual void setRunning(bool running) = 0;
    virtual void setProgress(int percent) = 0;
    virtual void setStatus(const QString& text, Tone tone) = 0;
    virtual void setTrayTip(const QString& text) = 0;
    // A run's result with what it describes ("ファイル：…", "タイプ：…").
    virtual void showResult(const QString& result, const QString& description) = 0;
    virtual void clearResult() = 0;
    // A verdict, which may also be told outside the window: Match (green) only for a match with
    // nothing to qualify it, Mismatch (red) for a mismatch or a bad signature, Warning for a
    // match whose signature could not be confirmed. `tip` says more (the signer's key) or is
    // empty. `filePath` is the file the verdict is on.
    virtual void showVerdict(const QString& text, Tone tone, const QString& tip,
                             const QString& filePath) = 0;
};
