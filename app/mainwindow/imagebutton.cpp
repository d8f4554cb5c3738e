#include "imagebutton.h"

#include <QPainter>

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ImageButton::SetImages(const QPixmap& normal, const QPixmap& hover) {
    normal_ = normal;
    hover_ = hover;
    resize(normal.size());
    repaint();
}

void ImageButton::SetImage(const QPixmap& image) {
    SetImages(image, image);
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, ShownImage());
}

void ImageButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    repaint();
    QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    repaint();
    QAbstractButton::leaveEvent(event);
}
