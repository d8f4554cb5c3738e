// Sumwise: computes a file's checksum or digest and compares it with a published value.
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "aboutbox.h"
#include "buildinfo.h"
#include "configfile.h"
#include "mainwindow.h"
#include "startarguments.h"
#include "storesettings.h"
#include "uilanguage.h"
#include "uitext.h"
#include "verifyalone.h"
#include "verifywindow.h"
#include "writeinflight.h"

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

// Once the window is up: a settings file that could not be read is told at once, with
// where the next OK will copy it, in a box that blocks nothing.
void announceSettingsOnceUp(const ConfigFile& file, QWidget* window) {
    QTimer::singleShot(0, window, [&file, window] { announceLoadedSettings(file, window); });
}

// The end, once the last window has closed (`status` from the event loop). What still goes is
// of no use by now and is not waited for: engine runs and their cancel pauses, gpg checks on
// the thread pool, lists still being read. What matters is done: settings are written at OK and
// reports as they are saved; only a hash list still being written is waited for. The windows
// are not taken down, since that waits for the engine lanes, nor is the application object,
// whose end waits for the thread pool. Returns only when the ordinary end is needed: the program
// holds the clipboard, which Qt's own end hands to the desktop's clipboard keeper.
int endOnceClosed(int status) {
    if (QGuiApplication::clipboard()->ownsClipboard()) {
        return status;
    }
    WriteInFlight::waitForAll();
    std::fflush(nullptr);
    std::_Exit(status);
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
        ConfigFile settingsFile;
        const Settings settings = settingsFile.load();
        const VerifyAlone alone(start.file, settings.showBalloonHint, settings.checkSignatures);
        announceSettingsOnceUp(settingsFile, alone.window());
        return endOnceClosed(QApplication::exec());
    }
    MainWindow window(start);
    AboutBox aboutBox(&window);
    window.setAboutBox(&aboutBox);
    // A file named on the command line starts before the window first shows.
    window.startCommandLineFile();
    window.show();
    announceSettingsOnceUp(window.settingsFile(), &window);
    return endOnceClosed(QApplication::exec());
}
