#include "explorerslide.h"

#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>

#include "artwork.h"
#include "explorerpanel.h"
#include "imagebutton.h"
#include "mainwindowui.h"

namespace {

constexpr int kSlideMs = 250;

}  // namespace

ExplorerSlide::ExplorerSlide(QWidget* window, ExplorerPanel* explorer, ImageButton* toggle)
    : QObject(window),
      window_(window),
      explorer_(explorer),
      toggle_(toggle),
      animation_(new QVariantAnimation(this)) {
    animation_->setDuration(kSlideMs);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& height) { setHeight(height.toInt()); });
    connect(animation_, &QVariantAnimation::finished, this, &ExplorerSlide::showEnd);
}

void ExplorerSlide::toggle() {
    if (isSliding()) {
        return;
    }
    const int from = shown_ ? MainWindowUi::kExplorerHeight : 0;
    const int to = shown_ ? 0 : MainWindowUi::kExplorerHeight;
    shown_ = !shown_;
    if (shown_) {
        explorer_->show();
    }
    if (!window_->isVisible()) {
        // Nothing to watch: the window takes its new size at once.
        setHeight(to);
        showEnd();
        return;
    }
    if (shown_) {
        keepOnScreenWhenGrown(MainWindowUi::kExplorerHeight);
    }
    animation_->setStartValue(from);
    animation_->setEndValue(to);
    animation_->start();
}

bool ExplorerSlide::isSliding() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void ExplorerSlide::showEnd() {
    explorer_->setVisible(shown_);
    toggle_->setImage(Artwork::toggleImages().at(shown_ ? 1 : 0));
}

void ExplorerSlide::keepOnScreenWhenGrown(int extraHeight) {
    const QScreen* screen = window_->screen();
    if (screen == nullptr) {
        return;
    }
    // Moves the window up just enough for its grown frame to end at the screen's bottom,
    // never above the screen's top.
    const QRect available = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    const int overflow = frame.bottom() + extraHeight - available.bottom();
    if (overflow <= 0) {
        return;
    }
    const int top = std::max(available.top(), frame.top() - overflow);
    window_->move(window_->x(), window_->y() + (top - frame.top()));
}

void ExplorerSlide::setHeight(int height) {
    // Steps of 5 pixels, as the panel's rows are drawn.
    height = height / 5 * 5;
    const int clientHeight = MainWindowUi::kClientHeightWithoutExplorer + height;
    window_->setFixedSize(MainWindowUi::kClientWidth, clientHeight);
    // Docked at the bottom of the client area.
    explorer_->setGeometry(0, clientHeight - height, MainWindowUi::kClientWidth, height);
}
