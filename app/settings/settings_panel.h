#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <array>

#include "settings.h"

// The settings panel PL_Config: edits the seven settings in place of the main panel. It holds
// the values only in its controls; storing and applying them is up to the owner, on okClicked.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);

    // Puts the values into the controls; an empty or unknown method name checks no button.
    void SetValues(const Settings& settings);
    // The values the controls show now; defaultHash is empty while no button is checked.
    Settings Values() const;

signals:
    void okClicked();
    void cancelClicked();

private:
    void ShowTransRateTip();

    // Members are children of the panel or of a group box; each group box is declared before
    // its children, so that the children are destroyed first.
    QGroupBox defaultHash_;
    std::array<QRadioButton, 6> hashButtons_;
    QButtonGroup hashGroup_;
    QGroupBox environment_;
    QCheckBox showShell_;
    QCheckBox showBalloon_;
    QGroupBox display_;
    QCheckBox stayOnTop_;
    QLabel fontColorLabel_;
    QComboBox fontColor_;
    QCheckBox trans_;
    QSlider transRate_;
    QPushButton ok_;
    QPushButton cancel_;
};
