#pragma once
// The one application object a fuzz target needs for dialogs: made on first use, with no
// display, and never destroyed (its caches stay reachable, so the leak check at exit keeps
// to real leaks).
#include <QApplication>

// Qt's warnings (about the offscreen platform, unopened sockets) would flood the output.
inline void dropQtMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

inline void EnsureOffscreenApp()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(dropQtMessage);
        new QApplication(argc, argv);
    }
}
