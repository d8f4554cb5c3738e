// Where the program tells the user something while its window may be covered: the tray icon's
// tooltip and balloons, or, where the desktop has no tray that shows balloons (GNOME, most
// Wayland sessions), its notifications instead.
#pragma once

#include <QObject>
#include <QString>

#include "desktopnotifier.h"

class QSystemTrayIcon;

class TrayAnnouncer : public QObject {
    Q_OBJECT
public:
    // The tray icon's texts, kept also where the desktop has no tray to show them.
    struct Texts {
        QString toolTip;
        QString balloonTitle;
        QString balloonText;
        int balloonsShown = 0;
    };

    // Shows `trayIcon` where the desktop has a tray.
    TrayAnnouncer(QSystemTrayIcon* trayIcon, QObject* parent);

    void setToolTip(const QString& text);
    using Urgency = DesktopNotifier::Urgency;
    // A balloon from the tray icon, or a notification where the tray shows none; a critical
    // one carries the tray's warning icon.
    void showBalloon(const QString& title, const QString& text, Urgency urgency = Urgency::Normal);
    const Texts& texts() const { return texts_; }

private:
    bool trayShowsBalloons() const;

    QSystemTrayIcon* trayIcon_;
    DesktopNotifier* notifier_;
    Texts texts_;
};
