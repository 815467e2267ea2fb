// A serial line that goes away under an open port: how long until the link notices, and
// what the program costs afterwards (CPU and events over 2 s).
#include "BenchSupport.h"
#include "FakeLinkHost.h"
#include "PostedEvents.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "platform/LogMemo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <pty.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int master = -1, slave = -1;
    char name[256] = {};
    // A pseudo-terminal pair stands in for the serial line: the link opens the slave side by its
    // name, and closing the master side later is the hang-up.
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return 1;
    QTemporaryDir dir;
    const QString ini = dir.filePath("qv5.ini");
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    // Maps COM5 to the slave's device name, so the link opens the pseudo-terminal.
    f.write(QByteArray("[SerialPorts]\nCOM5=") + name + "\n");
    f.close();
    FakeLinkHost host(ini);
    PlainLogMemo memo;
    TTComXDlg link(host, &memo, 0, 5, lmCOM, QString(), 0, 0, 0);
    link.OpenLink();
    if (!link.IsPortOpen())
        return 1;
    // Counts the events posted to CommX1; only the difference taken after the hang-up is printed.
    PostedEvents events(link.CommX1);

    QElapsedTimer noticed;
    noticed.start();
    ::close(master);
    // Waits at most 5 s for the link to close its port; the time noted includes the close of the
    // master.
    const bool gone = PumpEventsUntil([&] { return !link.IsPortOpen(); }, 5000);
    const double noticeMs = noticed.nsecsElapsed() / 1e6;

    const double cpuBefore = bench::cpuSeconds();
    const int eventsBefore = events.count;
    QElapsedTimer window;
    window.start();
    // The condition never holds, so this pumps events for the full 2 s.
    PumpEventsUntil([] { return false; }, 2000);
    const double wallS = window.nsecsElapsed() / 1e9;
    const double cpuS = bench::cpuSeconds() - cpuBefore;

    std::printf("hang-up noticed: %s after %.1f ms\n", gone ? "yes" : "no", noticeMs);
    std::printf("after the hang-up: %.3f s CPU in %.2f s, %d events, port open %d, fConnected %d\n", cpuS, wallS,
                events.count - eventsBefore, link.IsPortOpen() ? 1 : 0, link.fConnected);
    ::close(slave);
    // Exit code 1 when the hang-up went unnoticed within 5 s.
    return gone ? 0 : 1;
}
