// The windows the main window opens beside itself: the verify window checking a checksum file
// and the hash list window hashing files into one, each made on first use as the main window's
// child and brought to the front, and the dialogs that choose what they open.
#pragma once

#include <QString>
#include <QStringList>

class HashListWindow;
class QWidget;
class TrayAnnouncer;
class VerifyWindow;

class CompanionWindows {
public:
    // `window` and `announcer` must outlive this.
    CompanionWindows(QWidget& window, TrayAnnouncer& announcer);

    // The confirmed settings: the end of a verify check told as a balloon, signatures checked.
    void setShowBalloons(bool show) { showBalloons_ = show; }
    void setCheckSignatures(bool check) { checkSignatures_ = check; }

    // Shows the verify window checking `checksumFile`.
    void showVerifyWindow(const QString& checksumFile);
    // Shows the hash list window hashing `paths` (files and folders) with `method`.
    void showHashList(const QStringList& paths, int method);
    // Asks for a checksum file to verify, in a dialog that leaves the main window usable.
    void chooseChecksumFile();
    // Asks for files or a folder to hash into a checksum file; empty when none was chosen.
    QStringList askFilesToList();

    // Null until first shown.
    VerifyWindow* verifyWindow() const { return verifyWindow_; }
    HashListWindow* hashListWindow() const { return hashListWindow_; }

private:
    QWidget& window_;
    TrayAnnouncer& announcer_;
    VerifyWindow* verifyWindow_ = nullptr;      // a child of `window_`, made on first use
    HashListWindow* hashListWindow_ = nullptr;  // the same
    bool showBalloons_ = true;
    bool checkSignatures_ = true;
};
