/*
 * Starts the application with its Qt translation, builds the main form from the program's path,
 * sets its start link from the command line, adds the about box and runs the event loop.
 */
#include "main/AboutBox.h"
#include "main/MainWindow.h"
#include "platform/SystemLocale.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::InstallQtTranslation(app);
    TQV5AppForm mainForm(QCoreApplication::applicationFilePath());
    // "--link com" or "--link usb" starts on that link instead of TCP/IP.
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--link"));
    if (at >= 0 && at + 1 < args.size()) {
        const QStringList modes{QStringLiteral("com"), QStringLiteral("usb"), QStringLiteral("tcpip")};
        // The list index becomes StartLinkMode: com 0, usb 1, tcpip 2; any other word changes
        // nothing.
        if (const qsizetype mode = modes.indexOf(args[at + 1]); mode >= 0)
            mainForm.StartLinkMode = int(mode);
    }
    mainForm.AboutBox = new TAboutBox(&mainForm);
    mainForm.show();
    return app.exec();
}
