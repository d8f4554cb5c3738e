/*
 * Draws a button as a picture at its top left corner, repaints it when the pictures or the hover
 * state change, and lets Enter press it as well as Space.
 */
#include "imagebutton.h"

#include <QKeyEvent>
#include <QPainter>

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ImageButton::setImages(const QPixmap& normal, const QPixmap& hover) {
    normal_ = normal;
    hover_ = hover;
    resize(normal.size());
    update();
}

void ImageButton::setImage(const QPixmap& image) {
    setImages(image, image);
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, shownImage());
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // so without the shrink they would fall outside the widget and be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ImageButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ImageButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
