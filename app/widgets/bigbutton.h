// One of the four big buttons: a 120 x 40 button with a background picture, a title and a
// 24 x 24 icon. The pictures are child labels that let the mouse through, so a click anywhere
// on it is a click on the button; while the pointer is over it, the background shows the
// button's own lit picture. A dotted frame marks the keyboard focus; Space or Enter presses it.
#pragma once

#include <QList>
#include <QPixmap>
#include "enterbutton.h"

class QLabel;

class BigButton : public EnterButton {
    Q_OBJECT
public:
    // `backgrounds` is the shared list of faces: index 1 at rest, `hoverIndex` under the pointer.
    BigButton(const QString& name, const QString& backgroundName, const QString& titleName,
              const QString& title, const QList<QPixmap>& backgrounds, int hoverIndex,
              QWidget* parent);

    // Adds an icon at the icon place; several icons share it and are shown one at a time.
    QLabel* addIcon(const QString& name, const QPixmap& icon);
    // The title shown, also the name that assistive technology reads.
    void setTitle(const QString& title);
    QLabel* background() const { return background_; }
    // The index in the list of faces that the background shows now.
    int backgroundIndex() const { return backgroundIndex_; }

    QSize sizeHint() const override { return {120, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showBackground(int index);

    QList<QPixmap> backgrounds_;
    int hoverIndex_;
    int backgroundIndex_ = 1;
    QLabel* background_;
    QLabel* title_;
    QWidget* focusFrame_;
};
