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

void TrayAnnouncer::showBalloon(const QString& title, const QString& text) {
    texts_.balloonTitle = title;
    texts_.balloonText = text;
    ++texts_.balloonsShown;
    if (trayShowsBalloons()) {
        trayIcon_->showMessage(title, text, QSystemTrayIcon::Information, kBalloonMs);
    } else {
        notifier_->notify(title, text);
    }
}

void TrayAnnouncer::notifyWithoutTray(const QString& title, const QString& text) {
    if (!trayShowsBalloons()) {
        notifier_->notify(title, text);
    }
}

bool TrayAnnouncer::trayShowsBalloons() const {
    return trayIcon_->isVisible() && QSystemTrayIcon::supportsMessages();
}
