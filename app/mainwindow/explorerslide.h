// Shows and hides the explorer panel docked under the work area by sliding it: the window grows
// or shrinks with it in steps, moving up where the grown window would leave the screen.
#pragma once

#include <QObject>

class ExplorerPanel;
class ImageButton;
class QVariantAnimation;
class QWidget;

class ExplorerSlide : public QObject {
    Q_OBJECT
public:
    // `window` is sized to fit the panel; `toggle` shows which way the next slide goes.
    ExplorerSlide(QWidget* window, ExplorerPanel* explorer, ImageButton* toggle);

    // Starts sliding the panel in or out; a slide already going is left to end.
    void toggle();
    bool isSliding() const;
    bool isShown() const { return shown_; }

private:
    void setHeight(int height);
    void keepOnScreenWhenGrown(int extraHeight);
    void showEnd();

    QWidget* window_;
    ExplorerPanel* explorer_;
    ImageButton* toggle_;
    QVariantAnimation* animation_;
    bool shown_ = true;
};
