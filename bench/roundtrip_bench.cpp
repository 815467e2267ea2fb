// Request/answer round trips between the link (as TCP server) and the reader
// simulator running as its own process, beside a bare TCP echo on loopback, and the
// CPU time that a response wait running into its time-out consumes.
#include "FakeLinkHost.h"
#include "LinkPorts.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 1000;

void printLatencies(const char *what, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    double total = 0;
    for (double v : us)
        total += v;
    std::printf("%-34s p50 %8.1f us   p99 %8.1f us   %8.0f requests/s\n", what, us[us.size() / 2],
                us[us.size() * 99 / 100], 1e6 * double(us.size()) / total);
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A blocking echo server on a thread and a blocking client: the floor of a loopback round trip.
std::vector<double> bareEcho()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    listen(listener, 1);
    std::thread server([listener] {
        const int c = accept(listener, nullptr, nullptr);
        char buf[64];
        for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;)
            if (write(c, buf, static_cast<size_t>(n)) != n)
                break;
        close(c);
    });
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    std::vector<double> us;
    const char request[9] = "\x02\x00\x4F\x02\x90\x00\x03\xE6";
    char answer[9];
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        if (write(client, request, 8) != 8 || read(client, answer, 8) <= 0)
            break;
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    close(client);
    server.join();
    close(listener);
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    FakeLinkHost host(dir.filePath("bench.ini"));
    PlainLogMemo memo;
    TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
    link.OpenLink();
    link.fDispRecInfo = 0;
    link.fDispTxInfo = 0;
    ReceiveTick tick(link);

    QProcess sim;
    sim.start(QStringLiteral(QV5SIM_PATH), {"--transport", "client", "--port",
                                            QString::number(ListeningPort(link)), "--retry-ms", "50"});
    if (!QTest::qWaitFor([&] { return link.fConnected != 0; }, 10000)) {
        std::printf("the simulator did not connect\n");
        return 1;
    }

    std::vector<double> us;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        link.GetRomVerCmd();
        if (!link.WaitAck()) {
            std::printf("round trip %d failed\n", i);
            return 1;
        }
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::printf("%d round trips each, loopback TCP, simulator in its own process\n", kRounds);
    printLatencies("GetRomVerCmd + WaitAck:", us);
    printLatencies("bare TCP echo (8 bytes):", bareEcho());

    link.IDNo = 0x55; // the reader ignores other IDs: the wait runs into its time-out
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuSeconds();
    link.GetRomVerCmd();
    link.WaitAck();
    const double cpu = cpuSeconds() - cpuBefore;
    const double seconds = double(wall.elapsed()) / 1000.0;
    std::printf("time-out wait: %.3f s wall, %.4f s CPU (%.2f %% of one core)\n", seconds, cpu, 100.0 * cpu / seconds);

    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
