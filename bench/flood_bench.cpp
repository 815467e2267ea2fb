// A reader in automatic scan flooding the program: a peer process pushes 'd' tag frames
// at a set rate into the main window's server port, with the log page or the grid page
// shown (RX logging as by default). Prints the program's CPU use against its goal, frames
// handled against frames sent, and the latency from the peer's write to the tag-table
// update; and the CPU use of the program connected while no frames come.
#include "BenchWindow.h"
#include "FrameBytes.h"
#include "link/ComXDlg.h"
#include "main/MainWindow.h"

#include <QEventLoop>
#include <QProcess>
#include "controls/PageControl.h"
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kTags = 8;
constexpr int kSeconds = 3;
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

// Frame k of the flood: the tags of the field in turn.
QByteArray tagFrame(int k)
{
    const int tag = k % kTags;
    const QByteArray uid = Hex("07 06 05 04 03 02 01 E0").replace(0, 1, QByteArray(1, char(tag)));
    return Frame(0, 'd', uid + QByteArray("TAG-DATA-") + QByteArray::number(tag));
}

// Writes frame k at k / rate seconds after the start (late frames go out together), then
// prints the write time of every frame.
bool flood(int s, int rate)
{
    const int total = rate * kSeconds;
    std::vector<QByteArray> frames;
    for (int k = 0; k < kTags; ++k)
        frames.push_back(tagFrame(k));
    std::vector<long long> sentNs(static_cast<size_t>(total));
    const long long start = bench::monotonicNs();
    for (int k = 0; k < total;) {
        const long long now = bench::monotonicNs();
        const int due = static_cast<int>(std::min<long long>(total, (now - start) * rate / 1000000000LL + 1));
        QByteArray batch;
        for (int i = k; i < due; ++i)
            batch += frames[static_cast<size_t>(i % kTags)];
        if (write(s, batch.constData(), static_cast<size_t>(batch.size())) != batch.size())
            return false;
        for (; k < due; ++k)
            sentNs[static_cast<size_t>(k)] = now;
        const long long next = start + static_cast<long long>(k) * 1000000000LL / rate;
        const timespec at{static_cast<time_t>(next / 1000000000LL), static_cast<long>(next % 1000000000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
    for (long long ns : sentNs)
        std::printf("%lld\n", ns);
    std::fflush(stdout);
    return true;
}

// The peer: connects to the program as the network board does, then floods at each rate
// read from its standard input.
int runPeer(quint16 port)
{
    prctl(PR_SET_TIMERSLACK, 1UL);
    const int s = bench::connectWhenListening(port);
    for (int rate; std::scanf("%d", &rate) == 1 && rate > 0;)
        if (!flood(s, rate))
            return 1;
    close(s);
    return 0;
}

// The main window, noting when each tag frame reached the tag table.
class FloodWindow : public TQV5AppForm {
public:
    using TQV5AppForm::TQV5AppForm;

    void Repaint() override
    {
        TQV5AppForm::Repaint();
        handledNs.push_back(bench::monotonicNs());
        if (handledNs.size() == 1)
            cpuAtFirst = bench::cpuSeconds();
        if (static_cast<int>(handledNs.size()) == expected) {
            cpuAtLast = bench::cpuSeconds();
            if (done)
                done->quit();
        }
    }

    std::vector<long long> handledNs;
    int expected = -1;
    double cpuAtFirst = 0, cpuAtLast = 0;
    QEventLoop *done = nullptr;
};

void measure(FloodWindow &window, QProcess &peer, int page, const Rate &goal)
{
    const int rate = goal.framesPerSecond;
    window.handledNs.clear();
    window.handledNs.reserve(static_cast<size_t>(rate * kSeconds));
    window.expected = rate * kSeconds;
    window.cpuAtLast = 0;
    QEventLoop loop;
    window.done = &loop;
    peer.write(QByteArray::number(rate) + '\n');
    QTimer::singleShot((kSeconds + 10) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuEnd = window.cpuAtLast > 0 ? window.cpuAtLast : bench::cpuSeconds();
    window.done = nullptr;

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
        return runPeer(static_cast<quint16>(QByteArray(argv[2]).toUInt()));

    QApplication app(argc, argv);
    QTemporaryDir dir;
    const quint16 port = bench::freePort();
    bench::writeServerIni(dir.path(), port);
    QProcess peer;
    peer.start(QString::fromLocal8Bit(argv[0]), {"--peer", QString::number(port)});
    bench::SettingsConfirmer confirm;
    FloodWindow window(dir.filePath(QStringLiteral("qv5monitor")));
    window.show();
    if (!QTest::qWaitFor([&] { return window.Link() && window.Link()->fConnected && window.Timer1->isActive(); },
                         10000)) {
        std::printf("the window did not start\n");
        return 1;
    }
    std::printf("%d tags in turn, %d s per rate, RX logging %s\n", kTags, kSeconds,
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
