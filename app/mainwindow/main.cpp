// Sumwise: computes a file's checksum or digest and compares it with a published value.
#include <QApplication>

#include "aboutbox.h"
#include "buildinfo.h"
#include "mainwindow.h"
#include "uilanguage.h"
#include "uitext.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(UiText::programName());
    QApplication::setApplicationVersion(QLatin1String(BuildInfo::kVersion));
    UiLanguage::install(application);
    // Ties the windows to the installed desktop entry (its name and icon), notably on Wayland.
    QGuiApplication::setDesktopFileName(QLatin1String(BuildInfo::kAppId));

    MainWindow window(QApplication::arguments().mid(1));
    AboutBox aboutBox(&window);
    window.setAboutBox(&aboutBox);
    // A file named on the command line starts before the window first shows.
    window.startCommandLineFile();
    window.show();
    return QApplication::exec();
}
