// A reader in automatic scan flooding the program: a peer process pushes 'd' tag frames
// at a set rate into the main window's server port, with the log page or the grid page
// shown (RX logging as by default). Prints the program's CPU use against its goal, frames
// handled against frames sent, and the latency from the peer's write to the tag-table
// update; and the CPU use of the program connected while no frames come.
#include "TagFlood.h"
#include "controls/PageControl.h"
#include "link/ComXDlg.h"

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using bench::FloodWindow;
constexpr int kSeconds = bench::kFloodSeconds;
constexpr int kGridPage = 0;
constexpr int kLogPage = 1;

struct Rate {
    int framesPerSecond;
    double goalPercent; // CPU of the program, either page shown
};
constexpr Rate kRates[] = {{100, 1.0}, {1000, 3.0}, {10000, 12.0}};
constexpr double kIdleGoalPercent = 0.3;

const char *pageName(int page)
{
    return page == kLogPage ? "log page" : "grid page";
}

const char *verdict(double percent, double goal)
{
    return percent <= goal ? "met" : "MISSED";
}

void measure(FloodWindow &window, QProcess &peer, int page, const Rate &goal)
{
    const int rate = goal.framesPerSecond;
    window.floodAt(peer, rate);
    const double cpuEnd = window.cpuAtLast > 0 ? window.cpuAtLast : bench::cpuSeconds();

    QList<QByteArray> lines;
    while (lines.size() < window.expected && QTest::qWaitFor([&] { return peer.canReadLine(); }, 5000))
        while (peer.canReadLine())
            lines.append(peer.readLine().trimmed());
    std::vector<double> latencyUs;
    for (size_t k = 0; k < window.handledNs.size() && static_cast<qsizetype>(k) < lines.size(); ++k)
        latencyUs.push_back(double(window.handledNs[k] - lines[static_cast<qsizetype>(k)].toLongLong()) / 1000.0);
    const size_t handled = window.handledNs.size();
    const double seconds = handled > 1 ? double(window.handledNs.back() - window.handledNs.front()) / 1e9 : 0;
    const double cpu = seconds > 0 ? 100.0 * (cpuEnd - window.cpuAtFirst) / seconds : 0.0;
    std::printf("%-9s %6d frames/s: program CPU %6.2f %% of one core, goal %5.1f %s, handled %zu of %lld sent, "
                "latency p50 %8.1f us  p99 %8.1f us\n",
                pageName(page), rate, cpu, goal.goalPercent, verdict(cpu, goal.goalPercent), handled,
                static_cast<long long>(lines.size()), bench::percentile(latencyUs, 50),
                bench::percentile(latencyUs, 99));
}

// CPU use of the program while connected and no frames come, the page shown, once what
// the page switch started has settled.
void measureIdle(int page)
{
    QTest::qWait(1000);
    QEventLoop loop;
    QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
    const double cpuStart = bench::cpuSeconds();
    const long long start = bench::monotonicNs();
    loop.exec();
    const double seconds = double(bench::monotonicNs() - start) / 1e9;
    const double cpu = 100.0 * (bench::cpuSeconds() - cpuStart) / seconds;
    std::printf("%-9s idle connected: program CPU %6.2f %% of one core, goal %5.1f %s\n", pageName(page), cpu,
                kIdleGoalPercent, verdict(cpu, kIdleGoalPercent));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--peer")
        return bench::runTagPeer(static_cast<quint16>(QByteArray(argv[2]).toUInt()));

    QApplication app(argc, argv);
    QTemporaryDir dir;
    const quint16 port = bench::freePort();
    bench::writeServerIni(dir.path(), port);
    QProcess peer;
    if (!bench::startPeer(peer, "--peer", port)) {
        std::fprintf(stderr, "the peer did not start: %s\n", qPrintable(peer.errorString()));
        return 1;
    }
    bench::SettingsConfirmer confirm;
    FloodWindow window(dir.filePath(QStringLiteral("qv5monitor")));
    window.show();
    if (!bench::waitUntilReady(window, peer, [&] {
            return window.Link() && window.Link()->fConnected && window.Timer1->isActive();
        })) {
        std::printf("the window did not start\n");
        return 1;
    }
    std::printf("%d tags in turn, %d s per rate, RX logging %s\n", bench::kFloodTags, kSeconds,
                window.Link()->fDispRecInfo ? "on" : "off");
    // "log" or "grid" and rates as arguments measure only those (for profiling one of them).
    const QStringList only = app.arguments().mid(1);
    for (int page : {kLogPage, kGridPage}) {
        if (!only.isEmpty() && only.first() != (page == kLogPage ? "log" : "grid"))
            continue;
        window.PageControl1->setCurrentIndex(page);
        if (only.size() < 2)
            measureIdle(page);
        for (const Rate &rate : kRates)
            if (only.size() < 2 || only.contains(QString::number(rate.framesPerSecond)))
                measure(window, peer, page, rate);
    }
    peer.write("0\n");
    peer.waitForFinished(3000);
    window.close();
    return 0;
}
