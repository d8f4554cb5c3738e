// The verify window as the program's only window, as `sumwise --verify FILE` (a file manager's
// action) opens it: no main window behind it, and closing it ends the program. The end of a long
// check is announced through a tray icon of its own when balloons are wanted.
#pragma once

#include <QString>
#include <memory>

class QSystemTrayIcon;
class TrayAnnouncer;
class VerifyWindow;

class VerifyAlone {
public:
    // Shows the window checking `checksumFile`, with its signature checked when `checkSignatures`.
    VerifyAlone(const QString& checksumFile, bool showBalloons, bool checkSignatures = true);
    ~VerifyAlone();
    VerifyAlone(const VerifyAlone&) = delete;
    VerifyAlone& operator=(const VerifyAlone&) = delete;

    VerifyWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<VerifyWindow> window_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::unique_ptr<TrayAnnouncer> announcer_;
};
