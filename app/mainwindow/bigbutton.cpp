/*
 * Builds a button from a frame and child labels and turns raw mouse events into one clicked()
 * signal. Enter and leave events swap the face through ShowBackground(), while press and release
 * share pressed_ to decide whether a click took place.
 */
#include "bigbutton.h"

#include <QLabel>
#include <QMouseEvent>

#include "uifont.h"

namespace {
constexpr int kNormalFace = 1;
}

BigButton::BigButton(const QString& panelName, const QString& backgroundName,
                     const QString& titleName, const QString& title,
                     const QList<QPixmap>& backgrounds, int hoverIndex, QWidget* parent)
    : QFrame(parent), backgrounds_(backgrounds), hoverIndex_(hoverIndex) {
    setObjectName(panelName);
    resize(120, 40);
    setCursor(Qt::PointingHandCursor);

    // The parts let the mouse through, so the panel sees every click and the pointer's
    // moves between background, title and icon never flicker the lit face.
    background_ = new QLabel(this);
    background_->setObjectName(backgroundName);
    background_->setGeometry(0, 0, 120, 40);
    background_->setScaledContents(true);
    background_->setAttribute(Qt::WA_TransparentForMouseEvents);

    title_ = new QLabel(title, this);
    title_->setObjectName(titleName);
    title_->setFont(UiFont::Make(13, true));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(palette);
    title_->move(42, 13);
    title_->resize(74, 16);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);

    ShowBackground(kNormalFace);
}

// The label belongs to the panel, and the caller decides which of the icons at this place is
// visible. By Qt's rule, one added after the panel is on screen stays hidden until show() is
// called.
QLabel* BigButton::AddIcon(const QString& name, const QPixmap& icon) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setGeometry(12, 8, 24, 24);
    label->setPixmap(icon);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_->raise();
    return label;
}

// An index outside the list leaves both the picture and backgroundIndex_ as they were, so the two
// always agree.
void BigButton::ShowBackground(int index) {
    if (index < 0 || index >= backgrounds_.size()) {
        return;
    }
    backgroundIndex_ = index;
    background_->setPixmap(backgrounds_.at(index));
    background_->repaint();
}

void BigButton::enterEvent(QEnterEvent* event) {
    ShowBackground(hoverIndex_);
    QFrame::enterEvent(event);
}

void BigButton::leaveEvent(QEvent* event) {
    ShowBackground(kNormalFace);
    pressed_ = false;
    QFrame::leaveEvent(event);
}

void BigButton::mousePressEvent(QMouseEvent* event) {
    // Pressing another button while the left one is held clears the flag, so the left release that
    // follows is no click.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void BigButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) {
        // Emitted last, after pressed_ is reset, so no member is touched once the slots have run.
        emit clicked();
    }
}
