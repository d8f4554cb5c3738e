#pragma once

#include <QFrame>

#include "settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QSlider;

// The settings panel PL_Config: edits the settings in place of the main panel. It holds
// the values only in its controls; storing and applying them is up to the owner, on okClicked.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);

    // Puts the values into the controls; an empty or unknown method name checks no button.
    void setValues(const Settings& settings);
    // The values the controls show now; defaultHash is empty while no button is checked.
    Settings values() const;

signals:
    void okClicked();
    void cancelClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The panel opens with the focus on the checked method, the first of its controls.
    void showEvent(QShowEvent* event) override;

private:
    void showTransRateTip();

    // Children of the panel or of its group boxes, owned by Qt.
    QButtonGroup* hashGroup_;
    QCheckBox* showShell_;
    QCheckBox* showBalloon_;
    QCheckBox* stayOnTop_;
    QComboBox* fontColor_;
    QCheckBox* trans_;
    QSlider* transRate_;
    QCheckBox* compareWithChecksumFiles_;
    QCheckBox* checkSignatures_;
};
