// Sumwise: computes a file's checksum or digest and compares it with a published value.
#include <QApplication>

#include "aboutbox.h"
#include "mainwindow.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sumwise"));
    // Ties the windows to the installed desktop entry (its name and icon), notably on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral(SUMWISE_APP_ID));

    TForm1 form1(QApplication::arguments().mid(1));
    TForm2 form2(&form1);
    form1.SetAboutBox(&form2);
    // A file named on the command line starts before the window first shows.
    form1.InitializeCalc();
    form1.show();
    return QApplication::exec();
}
