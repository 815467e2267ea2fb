// Request/answer round trips between the link (as TCP server) and the reader
// simulator running as its own process, beside a two-process TCP echo of the same sizes on
// loopback, and the CPU time that a response wait running into its time-out consumes.
#include "BenchSupport.h"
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
#include <unistd.h>
#include <vector>

namespace {

// Both the link and the echo run this many timed round trips, so their percentiles come from
// samples of the same size.
constexpr int kRounds = 1000;

// All three figures are in microseconds except perSecond, which is requests per second if the
// round trips ran back to back.
struct Latencies {
    double p50 = 0, p99 = 0, perSecond = 0;
};

// The rate is the sample count over the summed time. For example, 1000 samples totalling 50000 us
// give 1e6 * 1000 / 50000 = 20000 requests/s. A zero total gives a rate of 0 instead of a division
// by zero.
Latencies summary(const std::vector<double> &us)
{
    double total = 0;
    for (double v : us)
        total += v;
    return {bench::percentile(us, 50), bench::percentile(us, 99), total > 0 ? 1e6 * double(us.size()) / total : 0};
}

void printLatencies(const char *what, const Latencies &l)
{
    std::printf("%-34s p50 %8.1f us   p99 %8.1f us   %8.0f requests/s\n", what, l.p50, l.p99, l.perSecond);
}

// A stream socket may move fewer bytes than asked, so this loops until size bytes are done. A
// return of 0 (peer closed) or -1 (error) stops it with false. Taking the call as a pointer lets
// one loop serve both read and writeSome.
bool transfer(ssize_t (*io)(int, void *, size_t), int fd, char *buf, int size)
{
    for (int done = 0; done < size;) {
        const ssize_t n = io(fd, buf + done, static_cast<size_t>(size - done));
        if (n <= 0)
            return false;
        done += static_cast<int>(n);
    }
    return true;
}

// write takes a const buffer, so it does not match the read-shaped pointer that transfer expects;
// this wrapper gives it that shape.
ssize_t writeSome(int fd, void *buf, size_t n)
{
    return write(fd, buf, n);
}

// TCP_NODELAY sends each small request at once instead of holding it for the previous
// acknowledgement, which would inflate loopback round trips. A failed connect yields -1.
int connectedSocket(quint16 port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 ? s : -1;
}

// The echo process: reads requests of requestSize bytes, answers each with answerSize bytes.
int runEcho(quint16 port, int requestSize, int answerSize)
{
    // If the connect failed, s is -1 and the loop never runs.
    const int s = connectedSocket(port);
    // One buffer sized to the larger count serves both directions.
    std::vector<char> buf(static_cast<size_t>(std::max(requestSize, answerSize)));
    // The loop ends when the parent closes its socket and read returns 0; the process then exits
    // with 0.
    while (s >= 0 && transfer(read, s, buf.data(), requestSize) && transfer(writeSome, s, buf.data(), answerSize)) {
    }
    return 0;
}

// Blocking client against the echo process: the floor of a loopback round trip between two processes.
std::vector<double> twoProcessEcho(const char *self, int requestSize, int answerSize)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address has port 0, so the kernel picks a free port, which getsockname then reads
    // back to pass to the child.
    bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    listen(listener, 1);
    QProcess echo;
    // The child is this same executable. Its --echo arguments make main return through runEcho
    // before any QCoreApplication exists.
    echo.start(QString::fromLocal8Bit(self), {"--echo", QString::number(ntohs(addr.sin_port)),
                                              QString::number(requestSize), QString::number(answerSize)});
    // This blocks until the child connects.
    const int c = accept(listener, nullptr, nullptr);
    const int one = 1;
    // This sets no-delay on this end as well, so neither direction waits on Nagle.
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> buf(static_cast<size_t>(std::max(requestSize, answerSize)));
    std::vector<double> us;
    for (int i = 0; i < kRounds; ++i) {
        const long long t = bench::monotonicNs();
        // A failed transfer ends the run early, leaving fewer than kRounds samples.
        if (!transfer(writeSome, c, buf.data(), requestSize) || !transfer(read, c, buf.data(), answerSize))
            break;
        us.push_back(double(bench::monotonicNs() - t) / 1000.0);
    }
    // Closing makes the child's read return 0, so it exits and waitForFinished can return.
    close(c);
    close(listener);
    echo.waitForFinished(3000);
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--echo")
        return runEcho(static_cast<quint16>(QByteArray(argv[2]).toUInt()), QByteArray(argv[3]).toInt(),
                       QByteArray(argv[4]).toInt());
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
    // qWaitFor keeps processing events while it polls, which lets the link accept the connection;
    // it gives up after 10 s.
    if (!QTest::qWaitFor([&] { return link.fConnected != 0; }, 10000)) {
        std::printf("the simulator did not connect\n");
        return 1;
    }

    std::vector<double> us;
    int requestSize = 0, answerSize = 0;
    for (int i = 0; i < kRounds; ++i) {
        const long long t = bench::monotonicNs();
        // The ring write position is taken before the request so the answer's length can be
        // derived afterwards.
        const int ringBefore = link.Receiver.RecWrPtr;
        requestSize = link.GetRomVerCmd();
        if (!link.WaitAck()) {
            std::printf("round trip %d failed\n", i);
            return 1;
        }
        us.push_back(double(bench::monotonicNs() - t) / 1000.0);
        // Adding RingSize before the modulo keeps the result non-negative when the pointer wraps.
        // For example, from RingSize - 10 to 20 gives (20 - RingSize + 10 + RingSize) % RingSize =
        // 30. Only the last round's sizes are kept for the echo.
        answerSize = (link.Receiver.RecWrPtr - ringBefore + FrameReceiver::RingSize) % FrameReceiver::RingSize;
    }
    const Latencies program = summary(us);
    // The echo moves the request and answer sizes measured in the last link round, so both rows
    // move the same byte counts.
    const Latencies echo = summary(twoProcessEcho(argv[0], requestSize, answerSize));
    std::printf("%d round trips each, loopback TCP, %d-byte request, %d-byte answer\n", kRounds, requestSize,
                answerSize);
    printLatencies("GetRomVerCmd + WaitAck, simulator:", program);
    printLatencies("two-process echo, same sizes:", echo);
    // The ratio is 0 when the echo's p50 is 0, which avoids a division by zero.
    std::printf("ratio p50: %.2f x the echo\n", echo.p50 > 0 ? program.p50 / echo.p50 : 0.0);

    link.IDNo = 0x55; // the reader ignores other IDs: the wait runs into its time-out
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = bench::cpuSeconds();
    link.GetRomVerCmd();
    link.WaitAck();
    const double cpu = bench::cpuSeconds() - cpuBefore;
    const double seconds = double(wall.elapsed()) / 1000.0;
    // CPU time over wall time shows how much of one core the waiting itself burned; a figure near
    // 100 % means it kept a core busy.
    std::printf("time-out wait: %.3f s wall, %.4f s CPU (%.2f %% of one core)\n", seconds, cpu, 100.0 * cpu / seconds);

    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
