/*
 * Puts the outcome of writing or loading the settings file before the user in message boxes that
 * do not hold up the caller. After a failed write the error is shown and any notice is passed
 * over.
 */
#include "storesettings.h"

#include <QMessageBox>

#include "configfile.h"

namespace {

void showMessage(QWidget* window, QMessageBox::Icon icon, const QString& text) {
    auto* box = new QMessageBox(icon, QStringLiteral("Sumwise"), text, QMessageBox::Ok, window);
    // The box deletes itself once closed, since open() returns at once and nobody keeps the
    // pointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace

bool storeSettings(ConfigFile& file, const Settings& settings, QWidget* window) {
    QString error;
    QString notice;
    if (!file.write(settings, &error, &notice)) {
        showMessage(window, QMessageBox::Warning, error);
        return false;
    }
    if (!notice.isEmpty()) {
        showMessage(window, QMessageBox::Information, notice);
    }
    return true;
}

QWidget* announceLoadedSettings(const ConfigFile& file, QWidget* window) {
    const QString notice = file.loadNotice();
    if (notice.isEmpty()) {
        return nullptr;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Sumwise"), notice,
                                QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("SettingsLoadNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // show() keeps the box non-modal, where open() would make it window-modal.
    box->show();
    return box;
}
