/*
 * Builds the button from child widgets stacked in the order they are made, background, title and
 * focus frame, and paints nothing of its own. Pointer and focus events only swap the background's
 * picture or show and hide the frame, then go on to EnterButton. The constructor sets its size
 * before making the children, since the frame copies that size once.
 */
#include "bigbutton.h"

#include <QLabel>
#include <QPainter>

#include "uifont.h"

namespace {

constexpr int kNormalFace = 1;

// A dotted frame over the button's pictures while the button has the keyboard focus.
class FocusFrame : public QWidget {
public:
    explicit FocusFrame(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        // Drawn with a one-pixel pen, a rectangle covers one pixel more than its width and height.
        // On 120 x 40 this one is 115 x 35 at (2, 2) and reaches pixels 117 and 37, which leaves
        // two free on every side.
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
};

}  // namespace

BigButton::BigButton(const QString& name, const QString& backgroundName, const QString& titleName,
                     const QString& title, const QList<QPixmap>& backgrounds, int hoverIndex,
                     QWidget* parent)
    : EnterButton(parent), backgrounds_(backgrounds), hoverIndex_(hoverIndex) {
    setObjectName(name);
    resize(120, 40);

    // The parts let the mouse through, so the button sees every click and the pointer's
    // moves between background, title and icon never flicker the lit face.
    background_ = new QLabel(this);
    background_->setObjectName(backgroundName);
    background_->setGeometry(0, 0, 120, 40);
    background_->setScaledContents(true);
    background_->setAttribute(Qt::WA_TransparentForMouseEvents);

    title_ = new QLabel(this);
    title_->setObjectName(titleName);
    title_->setFont(UiFont::make(13, true));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(palette);
    title_->move(42, 13);
    title_->resize(74, 16);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTitle(title);

    focusFrame_ = new FocusFrame(this);
    showBackground(kNormalFace);
}

QLabel* BigButton::addIcon(const QString& name, const QPixmap& icon) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setGeometry(12, 8, 24, 24);
    label->setPixmap(icon);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A new child lies above its older siblings, so the icon would cover the title and the frame;
    // raising the title first and the frame last keeps the frame on top.
    title_->raise();
    focusFrame_->raise();
    return label;
}

void BigButton::setTitle(const QString& title) {
    setText(title);
    title_->setText(title);
    setAccessibleName(title);
}

void BigButton::paintEvent(QPaintEvent*) {
    // The child labels draw the button.
}

void BigButton::showBackground(int index) {
    // An index outside the list changes neither the picture nor backgroundIndex_: with five faces,
    // 4 is shown and 5 is ignored.
    if (index < 0 || index >= backgrounds_.size()) {
        return;
    }
    backgroundIndex_ = index;
    background_->setPixmap(backgrounds_.at(index));
}

void BigButton::enterEvent(QEnterEvent* event) {
    showBackground(hoverIndex_);
    EnterButton::enterEvent(event);
}

void BigButton::leaveEvent(QEvent* event) {
    showBackground(kNormalFace);
    EnterButton::leaveEvent(event);
}

void BigButton::focusInEvent(QFocusEvent* event) {
    focusFrame_->show();
    EnterButton::focusInEvent(event);
}

void BigButton::focusOutEvent(QFocusEvent* event) {
    focusFrame_->hide();
    EnterButton::focusOutEvent(event);
}
