/*
 * Draws one of two pictures by a flag that enter and leave events flip, each asking for a repaint.
 */
#include "imagebutton.h"

#include <QPainter>

ImageButton::ImageButton(QWidget* parent) : EnterButton(parent) {}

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
        // The pen reaches one pixel past the rectangle: at 16 x 16, a 15 x 15 rectangle covers
        // pixels 0 to 15.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ImageButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    EnterButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    EnterButton::leaveEvent(event);
}
