// A button that takes the keyboard focus and is pressed with Enter as well as with Space, as
// a dialog's buttons are; the base of the window's picture buttons.
#pragma once

#include <QAbstractButton>

class EnterButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit EnterButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
