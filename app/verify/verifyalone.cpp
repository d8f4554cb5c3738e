/*
 * Runs a verify window as the whole program and, if wanted, links the end of its check to a tray
 * balloon. That link is made before open(), so that even a check that ends at once is announced.
 */
#include "verifyalone.h"

#include <QSystemTrayIcon>

#include "artwork.h"
#include "trayannouncer.h"
#include "verifywindow.h"

VerifyAlone::VerifyAlone(const QString& checksumFile, bool showBalloons, bool checkSignatures)
    : window_(std::make_unique<VerifyWindow>()) {
    window_->setCheckSignatures(checkSignatures);
    window_->setWindowIcon(Artwork::programIcon());
    // A window without a parent ends the program when it closes, as the last one.
    window_->setAttribute(Qt::WA_QuitOnClose, true);
    if (showBalloons) {
        trayIcon_ = std::make_unique<QSystemTrayIcon>(Artwork::programIcon());
        // Gets a plain pointer to the icon; as the member declared later, the announcer is
        // destroyed before it.
        announcer_ = std::make_unique<TrayAnnouncer>(trayIcon_.get(), nullptr);
        QObject::connect(
            window_.get(), &VerifyWindow::checkEnded, announcer_.get(),
            [announcer = announcer_.get()](const QString& title, const QString& text, bool failed) {
                announcer->showBalloon(
                    title, text,
                    failed ? TrayAnnouncer::Urgency::Critical : TrayAnnouncer::Urgency::Normal);
            });
    }
    window_->open(checksumFile);
    window_->show();
}

VerifyAlone::~VerifyAlone() = default;
