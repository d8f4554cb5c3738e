/*
 * Every announcement is first recorded in texts_, then handed either to the tray icon or to the
 * notifier, a choice made anew for each balloon.
 */
#include "trayannouncer.h"

#include <QSystemTrayIcon>

#include "desktopnotifier.h"

namespace {

constexpr int kBalloonMs = 3000;

}  // namespace

TrayAnnouncer::TrayAnnouncer(QSystemTrayIcon* trayIcon, QObject* parent)
    : QObject(parent), trayIcon_(trayIcon), notifier_(new DesktopNotifier(this)) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon_->show();
    }
}

void TrayAnnouncer::setToolTip(const QString& text) {
    texts_.toolTip = text;
    trayIcon_->setToolTip(text);
}

void TrayAnnouncer::showBalloon(const QString& title, const QString& text, Urgency urgency) {
    texts_.balloonTitle = title;
    texts_.balloonText = text;
    // Counted before the outlet is chosen, so notices sent through notifier_ count too.
    ++texts_.balloonsShown;
    if (trayShowsBalloons()) {
        const bool critical = urgency == Urgency::Critical;
        trayIcon_->showMessage(title, text,
                               critical ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
                               kBalloonMs);
    } else {
        notifier_->notify(title, text, urgency);
    }
}

// The icon is visible only after the constructor's show(), which is skipped where no tray exists.
bool TrayAnnouncer::trayShowsBalloons() const {
    return trayIcon_->isVisible() && QSystemTrayIcon::supportsMessages();
}
