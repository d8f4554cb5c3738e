// Sumwise: computes a file's checksum or digest and compares it with a published value.
#include <QApplication>
#include <cstdio>

#include "aboutbox.h"
#include "buildinfo.h"
#include "configfile.h"
#include "mainwindow.h"
#include "startarguments.h"
#include "uilanguage.h"
#include "uitext.h"
#include "verifyalone.h"

namespace {

void nameTheProgram() {
    QCoreApplication::setApplicationName(UiText::programName());
    QCoreApplication::setApplicationVersion(QLatin1String(BuildInfo::kVersion));
}

// Prints what the arguments ask for when it is a text or an error; the status to end with, or
// -1 to go on and open the window.
int answerInText(const StartArguments& start, const char* program) {
    switch (start.action) {
        case StartArguments::Action::Start:
            return -1;
        case StartArguments::Action::Help:
        case StartArguments::Action::Version:
            std::fputs(qPrintable(start.text), stdout);
            return 0;
        case StartArguments::Action::Error:
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(start.text));
            return 2;
    }
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    UiLanguage::prepareSystemLocale();
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // --help and --version answer without a display.
    if (StartArguments::asksForText(arguments)) {
        QCoreApplication core(argc, argv);
        nameTheProgram();
        const StartArguments start = StartArguments::parse(QCoreApplication::arguments().mid(1));
        if (const int status = answerInText(start, argv[0]); status >= 0) {
            return status;
        }
    }

    QApplication application(argc, argv);
    nameTheProgram();
    UiLanguage::install(application);
    // Ties the windows to the installed desktop entry (its name and icon), notably on Wayland.
    QGuiApplication::setDesktopFileName(QLatin1String(BuildInfo::kAppId));

    // Qt's own options (-platform and the like) are gone from arguments() by now.
    const StartArguments start = StartArguments::parse(QApplication::arguments().mid(1));
    if (const int status = answerInText(start, argv[0]); status >= 0) {
        return status;
    }
    if (start.verify) {
        // A file manager's action: the verify window alone, and the program ends with it.
        const Settings settings = ConfigFile().load();
        const VerifyAlone alone(start.file, settings.showBalloonHint, settings.checkSignatures);
        return QApplication::exec();
    }
    MainWindow window(start);
    AboutBox aboutBox(&window);
    window.setAboutBox(&aboutBox);
    // A file named on the command line starts before the window first shows.
    window.startCommandLineFile();
    window.show();
    return QApplication::exec();
}
