// A small picture button: one picture at rest and, optionally, another under the pointer.
// It takes the keyboard focus (a dotted frame marks it) and is pressed with Space or Enter.
#pragma once

#include <QPixmap>
#include "enterbutton.h"

class ImageButton : public EnterButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    // The picture at rest and the one under the pointer; the button takes the picture's size.
    void setImages(const QPixmap& normal, const QPixmap& hover);
    // One picture whatever the pointer does (the explorer toggle).
    void setImage(const QPixmap& image);
    // The picture drawn now.
    QPixmap shownImage() const { return hovered_ ? hover_ : normal_; }

    QSize sizeHint() const override { return normal_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap normal_;
    QPixmap hover_;
    bool hovered_ = false;
};
