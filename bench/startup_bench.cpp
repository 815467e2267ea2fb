// Start-up of the main window against the simulator (as a process, in automatic scan):
// time to the window shown and to the link connected, resident memory after start-up,
// and CPU use while idle and connected.
#include "BenchWindow.h"
#include "link/ComXDlg.h"
#include "main/MainWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const quint16 port = bench::freePort();
    bench::writeServerIni(dir.path(), port);

    QProcess sim;
    sim.start(QStringLiteral(QV5SIM_PATH), {"--transport", "client", "--port", QString::number(port), "--retry-ms", "20",
                                            "--mode", "01"});
    bench::SettingsConfirmer confirm;

    TQV5AppForm window(dir.filePath(QStringLiteral("qv5monitor")));
    window.show();
    QTest::qWaitForWindowExposed(&window);
    const double shownMs = double(sinceStart.nsecsElapsed()) / 1e6;
    if (!QTest::qWaitFor([&] { return window.Link() && window.Link()->fConnected && window.Timer1->isActive(); }, 10000)) {
        std::printf("the simulator did not connect\n");
        return 1;
    }
    const double connectedMs = double(sinceStart.nsecsElapsed()) / 1e6;
    QTest::qWaitFor([&] { return window.Link()->TagRecCnt > 0; }, 5000);

    // Idle and connected: the reader scans on its own, the 100 ms tick runs.
    QEventLoop idle;
    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(5000, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = bench::cpuSeconds() - cpuBefore;
    const double seconds = double(wall.elapsed()) / 1000.0;

    std::printf("window shown after %.0f ms, connected after %.0f ms (simulator retrying every 20 ms)\n", shownMs,
                connectedMs);
    std::printf("resident memory after start-up: %ld KiB\n", residentKiB());
    std::printf("idle and connected, %d rows in the grid: %.3f s CPU in %.1f s (%.2f %% of one core)\n",
                window.Link()->TagRecCnt, cpu, seconds, 100.0 * cpu / seconds);
    window.close();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
