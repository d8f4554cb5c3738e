/*
 * Writes the settings to the config file and tells the user in a message box why that failed or
 * what else they should know.
 */
#include "store_settings.h"

#include <QMessageBox>

#include "config_file.h"

namespace {

void ShowMessage(QWidget* window, QMessageBox::Icon icon, const QString& text) {
    auto* box = new QMessageBox(icon, QStringLiteral("Sumwise"), text, QMessageBox::Ok, window);
    // open() returns at once, so the box deletes itself when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace

bool StoreSettings(ConfigFile& file, const Settings& settings, QWidget* window) {
    QString error;
    QString notice;
    if (!file.Write(settings, &error, &notice)) {
        ShowMessage(window, QMessageBox::Warning, error);
        return false;
    }
    if (!notice.isEmpty()) {
        ShowMessage(window, QMessageBox::Information, notice);
    }
    return true;
}
