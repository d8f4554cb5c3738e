/*
 * Clicks on Return or keypad Enter and leaves other keys to QAbstractButton.
 */
#include "enterbutton.h"

#include <QKeyEvent>

EnterButton::EnterButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void EnterButton::keyPressEvent(QKeyEvent* event) {
    // A held key repeats its press events; only the first clicks here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
