/*
 * Opens the windows and dialogs that accompany the main window. The verify and hash list windows
 * are made at the first call that needs them, as children of the main window, and reused with new
 * content afterwards. A file picked in chooseChecksumFile goes on to showVerifyWindow, and the end
 * of a check comes back as a signal that may raise a balloon. askFilesToList only returns paths.
 */
#include "companionwindows.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "hashlistwindow.h"
#include "trayannouncer.h"
#include "verifytext.h"
#include "verifywindow.h"

namespace {

void bringUp(QWidget& companion) {
    companion.show();
    companion.raise();
    companion.activateWindow();
}

}  // namespace

CompanionWindows::CompanionWindows(QWidget& window, TrayAnnouncer& announcer)
    : window_(window), announcer_(announcer) {}

void CompanionWindows::showVerifyWindow(const QString& checksumFile) {
    if (verifyWindow_ == nullptr) {
        verifyWindow_ = new VerifyWindow(&window_);
        // Centres the new window once, so later calls leave it where the user moved it. With the
        // main window's centre at (500, 400) and a companion of 600 x 300, whose own centre is
        // (299, 149), the corner lands at (201, 251).
        verifyWindow_->move(window_.frameGeometry().center() - verifyWindow_->rect().center());
        QObject::connect(verifyWindow_, &VerifyWindow::checkEnded, &window_,
                         [this](const QString& title, const QString& text, bool failed) {
                             // Read when a check ends, so a changed setting needs no new
                             // connection.
                             if (showBalloons_) {
                                 announcer_.showBalloon(title, text,
                                                        failed ? TrayAnnouncer::Urgency::Critical
                                                               : TrayAnnouncer::Urgency::Normal);
                             }
                         });
    }
    // Handed over on each call and before open, because the kept window may still hold an older
    // setting.
    verifyWindow_->setCheckSignatures(checkSignatures_);
    verifyWindow_->open(checksumFile);
    bringUp(*verifyWindow_);
}

void CompanionWindows::showHashList(const QStringList& paths, int method) {
    if (hashListWindow_ == nullptr) {
        hashListWindow_ = new HashListWindow(&window_);
        hashListWindow_->move(window_.frameGeometry().center() - hashListWindow_->rect().center());
    }
    hashListWindow_->open(paths, method);
    bringUp(*hashListWindow_);
}

QStringList CompanionWindows::askFilesToList() {
    QMessageBox question(QMessageBox::Question, VerifyText::createTitle(),
                         VerifyText::createQuestion(), QMessageBox::Cancel, &window_);
    QPushButton* files =
        question.addButton(VerifyText::chooseFilesButton(), QMessageBox::AcceptRole);
    QPushButton* folder =
        question.addButton(VerifyText::chooseFolderButton(), QMessageBox::AcceptRole);
    question.exec();
    QStringList paths;
    // Both buttons have the accept role, so the clicked button itself is compared. Cancelling here
    // or in the file dialogs leaves the list empty; a folder is returned as one path, not
    // expanded.
    if (question.clickedButton() == files) {
        paths = QFileDialog::getOpenFileNames(&window_, VerifyText::chooseFilesTitle());
    } else if (question.clickedButton() == folder) {
        const QString path =
            QFileDialog::getExistingDirectory(&window_, VerifyText::chooseFolderTitle());
        if (!path.isEmpty()) {
            paths << path;
        }
    }
    return paths;
}

void CompanionWindows::chooseChecksumFile() {
    // Not modal: the main window stays usable while the dialog is open.
    auto* dialog = new QFileDialog(&window_, VerifyText::dialogTitle());
    dialog->setObjectName(QStringLiteral("VerifyDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QObject::connect(dialog, &QFileDialog::fileSelected, &window_,
                     [this](const QString& path) { showVerifyWindow(path); });
    // Returns at once; the path arrives later through fileSelected, and a cancelled dialog sends
    // none.
    dialog->open();
}
