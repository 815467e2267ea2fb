// The TCP transports under a peer that floods them and under many connections.
#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "LinkPorts.h"
#include "TcpLinkRig.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "link/TcpServerTransport.h"
#include "platform/LogMemo.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Resident memory of this process in bytes.
long long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A peer on its own thread that sends total bytes of noise as fast as the link's socket
// takes them, then closes. It connects to the link's server, or accepts the link as client.
class FloodPeer {
public:
    static constexpr long long Total = 200LL * 1024 * 1024;

    // A listening socket for the link to connect to; its port.
    quint16 listen()
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(listenFd_, 1) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return 0;
        return ntohs(addr.sin_port);
    }
    void startAccepting()
    {
        thread_ = std::thread([this] { flood(::accept(listenFd_, nullptr, nullptr)); });
    }
    void startConnecting(quint16 port)
    {
        thread_ = std::thread([this, port] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(port);
            flood(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 ? fd : -1);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~FloodPeer()
    {
        if (thread_.joinable())
            thread_.join();
        if (listenFd_ >= 0)
            ::close(listenFd_);
    }
    bool done() const { return done_; }
    long long sent() const { return sent_; }

private:
    void flood(int fd)
    {
        std::vector<char> noise(64 * 1024);
        std::mt19937 random(13);
        for (char &c : noise)
            c = char(random());
        while (fd >= 0 && sent_ < Total) {
            const ssize_t n = ::send(fd, noise.data(), noise.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent_ += n;
        }
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        if (fd >= 0 && listenFd_ >= 0)
            ::close(fd);
        done_ = true;
        QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection); // wakes the waiting test
    }

    int listenFd_ = -1;
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<long long> sent_{0};
};

using Rig = TcpLinkRig;

constexpr long long kGrowthBound = 64LL * 1024 * 1024;

} // namespace

class TcpBoundsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A peer that sends faster than the link decodes is held back by flow control: the
    // program's memory stays bounded, and is released when the peer closes.
    void floodKeepsMemoryBounded_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("server") << true;
        QTest::newRow("client") << false;
    }
    void floodKeepsMemoryBounded()
    {
        QFETCH(bool, server);
        FloodPeer peer;
        const quint16 peerPort = server ? 0 : peer.listen();
        QVERIFY(server || peerPort != 0);
        if (!server)
            peer.startAccepting();
        Rig rig(server, peerPort);
        rig.link->OpenLink();
        const long long before = residentBytes();
        if (server)
            peer.startConnecting(ListeningPort(*rig.link));
        // The event loop runs as in the program (QTest::qWaitFor would sleep between passes).
        QVERIFY(PumpEventsUntil([&] { return peer.done(); }, 100000));
        QCOMPARE(peer.sent(), FloodPeer::Total);
        const long long growth = residentBytes() - before;
        QVERIFY2(growth < kGrowthBound, qPrintable(QString("grew by %1 MB").arg(growth >> 20)));
        QVERIFY(PumpEventsUntil([&] { return rig.link->fConnected == 0; }, 20000));
        QVERIFY(residentBytes() - before < kGrowthBound);
    }

    // Beyond the bound the oldest connection is closed with a log line; requests go to the newest.
    void oldestConnectionsGiveWay()
    {
        Rig rig(true);
        rig.link->OpenLink();
        const int extra = 2;
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < TcpServerTransport::MaxConnections + extra; ++i) {
            peers.push_back(std::make_unique<QTcpSocket>());
            peers.back()->connectToHost(QHostAddress::LocalHost, ListeningPort(*rig.link));
            const int wanted = std::min(i + 1, TcpServerTransport::MaxConnections);
            QVERIFY(QTest::qWaitFor([&] {
                return rig.memo.Lines().count("ServerSocket1ClientConnect") == i + 1 &&
                       int(ServerTransport(*rig.link)->ServerConnections.size()) == wanted;
            }, 5000));
        }
        const QString closeLine = QStringLiteral("ServerSocket1ClientClose: %1 connections at most")
                                      .arg(TcpServerTransport::MaxConnections);
        QCOMPARE(rig.memo.Lines().count(closeLine), extra);
        QVERIFY(!rig.memo.Lines().contains(QStringLiteral("ActiveConnections: %1").arg(TcpServerTransport::MaxConnections + 1)));
        for (int i = 0; i < extra; ++i)
            QTRY_COMPARE(peers[size_t(i)]->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(rig.link->fConnected, 1); // closing the oldest does not end the link
        QVERIFY(!rig.memo.Lines().contains("ServerSocket1ClientDisconnect"));

        QCOMPARE(rig.link->QUIT_command(0), 8);
        QTcpSocket &newest = *peers.back();
        QTRY_COMPARE(newest.bytesAvailable(), 8);
        QCOMPARE(newest.readAll(), Hex("02 00 51 01 00 03 57 0D"));
        for (size_t i = extra; i + 1 < peers.size(); ++i)
            QCOMPARE(peers[i]->bytesAvailable(), 0);
    }
};

QTEST_GUILESS_MAIN(TcpBoundsTest)
#include "tst_tcpbounds.moc"
