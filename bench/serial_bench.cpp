// Receive throughput of the serial link: a stream of tag frames written to the far end of
// a pseudo-terminal, through the serial component into the receiver, until every frame
// is in the tag table. Beside it the same stream over the TCP server link.
#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "LinkPorts.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Both runs wait until TagRecordChanged has fired this many times.
constexpr int kFrames = 20000;

QByteArray stream()
{
    QByteArray s;
    // The payload cycles through 16 variants by i % 16.
    for (int i = 0; i < kFrames; ++i)
        s += Frame(0, 'D', QByteArray("TAGDATA-") + QByteArray::number(i % 16));
    return s;
}

// Members initialise in declaration order: ini needs dir and host needs ini. link is held by
// pointer so that it is created after the ini is written and destroyed before the pty descriptors
// close.
struct Run {
    QTemporaryDir dir;
    QString ini = dir.filePath("qv5.ini");
    FakeLinkHost host{ini};
    PlainLogMemo memo;
    std::unique_ptr<TTComXDlg> link;
    int frames = 0;

    void make(TLinkMode mode)
    {
        link = std::make_unique<TTComXDlg>(host, &memo, 2, 5, mode, QString(), 0, 1, 0);
        link->fDispRecInfo = 0;
        // The lambda captures this. It stays valid because link, declared after frames, is
        // destroyed before Run's other members.
        QObject::connect(link.get(), &TTComXDlg::TagRecordChanged, [this] { ++frames; });
        link->OpenLink();
    }

    void report(const char *name, qint64 bytes, qint64 ns)
    {
        // For example, 400000 bytes in 200 ms give 400000 / 0.2 = 2e6 bytes/s. The count is
        // printed even after a time-out, showing how many frames arrived.
        std::printf("%-6s %8lld bytes %6d frames in %8.1f ms: %10.0f bytes/s\n", name, static_cast<long long>(bytes),
                    frames, ns / 1e6, bytes / (ns / 1e9));
    }
};

void overPty(const QByteArray &bytes)
{
    int master = -1, slave = -1;
    char name[256] = {};
    // If openpty fails, nothing is reported for the pty.
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    Run run;
    QFile f(run.ini);
    f.open(QIODevice::WriteOnly);
    // The slave's path goes into the ini before make, so it is in place when the link is created
    // and opened.
    f.write(QByteArray("[SerialPorts]\nCOM5=") + name + "\n");
    f.close();
    run.make(lmCOM);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    QElapsedTimer t;
    t.start();
    qsizetype sent = 0;
    QTest::qWaitFor(
        [&] {
            // The master is non-blocking, so a full pty buffer returns -1 and breaks the loop.
            // Events then run, the link drains the buffer, and writing resumes at the next poll.
            while (sent < bytes.size()) {
                const ssize_t n = ::write(master, bytes.constData() + sent, size_t(bytes.size() - sent));
                if (n <= 0)
                    break;
                sent += n;
            }
            return run.frames >= kFrames;
        },
        60000);
    run.report("pty", bytes.size(), t.nsecsElapsed());
    // The link is released before the pty descriptors are closed under it.
    run.link.reset();
    ::close(master);
    ::close(slave);
}

void overTcp(const QByteArray &bytes)
{
    Run run;
    run.make(lmTCPIP);
    QTcpSocket peer;
    peer.connectToHost(QStringLiteral("127.0.0.1"), ListeningPort(*run.link));
    // The clock starts only after the connection is up, so setup stays out of the timing.
    QTest::qWaitFor([&] { return run.link->fConnected != 0; }, 5000);
    QElapsedTimer t;
    t.start();
    // write only queues the bytes; they go out while qWaitFor processes events.
    peer.write(bytes);
    QTest::qWaitFor([&] { return run.frames >= kFrames; }, 60000);
    run.report("tcp", bytes.size(), t.nsecsElapsed());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray bytes = stream();
    overPty(bytes);
    overTcp(bytes);
    return 0;
}
