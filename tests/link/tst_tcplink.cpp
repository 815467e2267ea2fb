#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "LinkPorts.h"
#include "TcpLinkRig.h"
#include "LinkTraffic.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"
#include "platform/TickCount.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/socket.h>

namespace {

// A link as server on an ephemeral port, or as client of the given port.
struct TcpRig : TcpLinkRig {
    using TcpLinkRig::TcpLinkRig;
    quint16 serverPort() const { return ListeningPort(*link); }
    int connections() const { return int(ServerTransport(*link)->ServerConnections.size()); }

    std::unique_ptr<QTcpSocket> connectPeer()
    {
        auto peer = std::make_unique<QTcpSocket>();
        const int before = connections();
        peer->connectToHost(QHostAddress::LocalHost, serverPort());
        if (!QTest::qWaitFor([&] { return connections() == before + 1; }, 5000))
            return nullptr;
        return peer;
    }
};

// Opens the link; its peer: connected to the link as server, or accepted from it by reader.
std::unique_ptr<QTcpSocket> openWithPeer(TcpRig &rig, QTcpServer &reader)
{
    rig.link->OpenLink();
    if (rig.link->fServer)
        return rig.connectPeer();
    if (!QTest::qWaitFor([&] { return reader.hasPendingConnections(); }, 5000))
        return nullptr;
    return std::unique_ptr<QTcpSocket>(reader.nextPendingConnection());
}

// The rows of a test run as server and as client.
void serverAndClientRows()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("server") << true;
    QTest::newRow("client") << false;
}

// An open link with its peer, as server or as client.
struct PeeredRig {
    QTcpServer reader;
    std::unique_ptr<TcpRig> rig;
    std::unique_ptr<QTcpSocket> peer;

    explicit PeeredRig(bool server)
    {
        if (!reader.listen(QHostAddress::LocalHost, 0))
            return;
        rig = std::make_unique<TcpRig>(server, reader.serverPort());
        peer = openWithPeer(*rig, reader);
    }
};

QByteArray readExactly(QTcpSocket &peer, int n)
{
    QByteArray got;
    if (!QTest::qWaitFor([&] {
            got += peer.readAll();
            return got.size() >= n;
        }, 5000))
        QTest::qFail("the peer got too few bytes", __FILE__, __LINE__);
    return got;
}

} // namespace

class TcpLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { platform::SetTickOffsetForTest(0); }

    void serverConnectAndDisconnect()
    {
        TcpRig rig(true);
        rig.link->OpenLink();
        QCOMPARE(rig.memo.Lines(), QStringList{"ServerSocket1Listen"});
        QVERIFY(!rig.link->IsPortOpen()); // listening is not connected
        auto peer = rig.connectPeer();
        QVERIFY(peer);
        QCOMPARE(rig.link->fConnected, 1);
        QVERIFY(rig.link->IsPortOpen());
        peer->disconnectFromHost();
        QTRY_COMPARE(rig.link->fConnected, 0);
        QCOMPARE(rig.memo.Lines(), (QStringList{"ServerSocket1Listen", "ServerSocket1ClientConnect", "ActiveConnections: 1",
                                                "ServerSocket1ClientDisconnect"}));
    }

    void requestsGoToTheLatestClient()
    {
        TcpRig rig(true);
        rig.link->OpenLink();
        auto first = rig.connectPeer();
        auto second = rig.connectPeer();
        QVERIFY(first && second);
        QVERIFY(rig.memo.Lines().contains("ActiveConnections: 2"));
        LinkTraffic traffic(*rig.link);
        QCOMPARE(rig.link->QUIT_command(0), 8);
        QCOMPARE(readExactly(*second, 8), Hex("02 00 51 01 00 03 57 0D"));
        QCOMPARE(traffic.Sent(), qint64(8)); // all of it went to the second client
        QCOMPARE(first->bytesAvailable(), 0);

        first->disconnectFromHost();
        QTRY_COMPARE(rig.link->fConnected, 0);
        QCOMPARE(rig.link->QUIT_command(0), 0); // the link counts as disconnected
    }

    void serverReadsAtMost256BytesPerEvent()
    {
        TcpRig rig(true);
        rig.link->OpenLink();
        auto peer = rig.connectPeer();
        QVERIFY(peer);
        QByteArray burst;
        int frames = 0;
        while (burst.size() < 3000) {
            burst += Frame(0, 'L', Hex("E0 04 01 02 03 04 05") + QByteArray(1, char(frames++)));
        }
        peer->write(burst);
        QTRY_COMPARE(rig.link->TagRecCnt, frames);
        QVERIFY2(rig.memo.Lines().count("ServerSocket1ClientRead") >= int(burst.size() + 255) / 256, qPrintable(rig.memo.Lines().join("|")));
    }

    // Read events of a burst are followed by receive passes that, together, show each byte
    // of the burst once in their "RX:" lines, in order.
    void aBurstShowsEachByteOnceInItsRxLines()
    {
        TcpRig rig(true);
        rig.link->fDispRecInfo = 1;
        rig.link->OpenLink();
        auto peer = rig.connectPeer();
        QVERIFY(peer);
        QByteArray burst;
        int frames = 0;
        while (burst.size() < 700)
            burst += Frame(0, 'L', Hex("E0 04 01 02 03 04 05") + QByteArray(1, char(frames++)));
        peer->write(burst);
        QTRY_COMPARE(rig.link->TagRecCnt, frames);
        QString shown;
        bool readBeforeRx = false;
        for (const QString &line : rig.memo.Lines()) {
            readBeforeRx = readBeforeRx || line == QStringLiteral("ServerSocket1ClientRead");
            if (line.startsWith(QStringLiteral("RX:"))) {
                QVERIFY(readBeforeRx);
                shown += line.mid(3);
            }
        }
        QCOMPARE(shown, HexPairs(std::span(reinterpret_cast<const std::uint8_t *>(burst.constData()), size_t(burst.size()))));
    }

    // Frames sent one segment each, back to back, are taken in moderated reads: every
    // frame arrives, whole and once.
    void framesOfABurstOfSegmentsAllArrive_data()
    {
        serverAndClientRows();
    }
    void framesOfABurstOfSegmentsAllArrive()
    {
        QFETCH(bool, server);
        PeeredRig peered(server);
        QVERIFY(peered.peer);
        TcpRig &rig = *peered.rig;
        QTcpSocket *peer = peered.peer.get();
        peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const int frames = 200;
        for (int i = 0; i < frames; ++i) {
            const QByteArray frame = Frame(0, 'L', Hex("E0 04 01 02 03 04 05") + QByteArray(1, char(i)));
            QCOMPARE(::send(int(peer->socketDescriptor()), frame.constData(), size_t(frame.size()), 0), ssize_t(frame.size()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.link->TagRecCnt, frames, 10000);
    }

    void bytesLeftByAFullRingArriveLater_data()
    {
        serverAndClientRows();
    }
    void bytesLeftByAFullRingArriveLater()
    {
        QFETCH(bool, server);
        PeeredRig peered(server);
        QVERIFY(peered.peer);
        TcpRig &rig = *peered.rig;
        QTcpSocket *peer = peered.peer.get();
        // Noise fills the ring up to 50 bytes of room before the frames come.
        const QByteArray noise(FrameReceiver::RingSize - 1 - 50, '\xFF');
        QCOMPARE(rig.link->AppendToRing(reinterpret_cast<const std::uint8_t *>(noise.constData()), int(noise.size())),
                 int(noise.size()));
        QByteArray frames;
        int count = 0;
        while (count < 150)
            frames += Frame(0, 'L', Hex("E0 04 01 02 03 04 05") + QByteArray(1, char(count++)));
        peer->write(frames);
        QTRY_COMPARE_WITH_TIMEOUT(rig.link->TagRecCnt, count, 10000);
    }

    // A peer that sends more than the ring holds and closes at once: every frame the
    // socket still held is taken before the close is handled.
    void bytesHeldAtACloseAllArrive_data()
    {
        serverAndClientRows();
    }
    void bytesHeldAtACloseAllArrive()
    {
        QFETCH(bool, server);
        PeeredRig peered(server);
        QVERIFY(peered.peer);
        TcpRig &rig = *peered.rig;
        QTcpSocket *peer = peered.peer.get();
        const QByteArray frame = Frame(0, 'L', Hex("E0 04 01 02 03 04 05 06 41 42 43 44"));
        QCOMPARE(frame.size(), 19);
        const int frames = 3000;
        peer->write(frame.repeated(frames));
        peer->disconnectFromHost(); // after the bytes are written
        QTRY_COMPARE_WITH_TIMEOUT(rig.link->fConnected, 0, 10000);
        QTRY_COMPARE(rig.link->TagRecCnt, 1);
        QTRY_COMPARE(rig.link->TagData[0].ReadCnt, frames);
    }

    void clientConnectsAndTimesOutWhenNobodyListens()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close(); // nobody listens there now

        TcpRig rig(false, port);
        // Jump the tick past the 5000 ms connect wait instead of waiting it out.
        QTimer::singleShot(300, [] { platform::SetTickOffsetForTest(6000); });
        rig.link->OpenLink();
        QVERIFY(rig.memo.Lines().contains("ClientSocket1Error"));
        QCOMPARE(rig.memo.Lines().last(), QString("コネクト待ち　タイムオーバー"));
        QCOMPARE(rig.link->fConnected, 0);

        // The link keeps trying and connects once the reader listens.
        QTcpServer reader;
        QVERIFY(reader.listen(QHostAddress::LocalHost, port));
        QTRY_COMPARE_WITH_TIMEOUT(rig.link->fConnected, 1, 5000);
        QVERIFY(rig.memo.Lines().contains("ClientSocket1Connect"));
        QVERIFY(reader.waitForNewConnection(1000) || reader.hasPendingConnections());
    }

    void clientSendsAndHearsPeerClose()
    {
        QTcpServer reader;
        QVERIFY(reader.listen(QHostAddress::LocalHost, 0));
        TcpRig rig(false, reader.serverPort());
        rig.link->OpenLink();
        QCOMPARE(rig.link->fConnected, 1);
        QCOMPARE(rig.memo.Lines(), QStringList{"ClientSocket1Connect"});
        QTRY_VERIFY(reader.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(reader.nextPendingConnection());
        rig.link->BuzzerCommand(1, 0);
        QCOMPARE(readExactly(*peer, 9), Frame(0, 'B', Hex("00 01")));
        peer->disconnectFromHost();
        QTRY_COMPARE(rig.link->fConnected, 0);
        QCOMPARE(rig.memo.Lines().last(), QString("ClientSocket1Disconnect"));
        QVERIFY(!rig.memo.Lines().contains("ClientSocket1Error"));
    }

    void closePortDropsTheConnection()
    {
        QTcpServer reader;
        QVERIFY(reader.listen(QHostAddress::LocalHost, 0));
        TcpRig rig(false, reader.serverPort());
        rig.link->OpenLink();
        QCOMPARE(rig.link->fConnected, 1);
        rig.link->ClosePort();
        QCOMPARE(rig.link->fConnected, 0);
        QCOMPARE(rig.link->SimpleReadCommand(), 0);
        rig.link->OpenPort(); // connects again
        QCOMPARE(rig.link->fConnected, 1);
    }

    void closePortAsServerWithClients()
    {
        TcpRig rig(true);
        rig.link->OpenLink();
        auto first = rig.connectPeer();
        auto second = rig.connectPeer();
        QVERIFY(first && second);
        rig.link->ClosePort();
        QCOMPARE(rig.link->fConnected, 0);
        QCOMPARE(rig.connections(), 0);
        QCOMPARE(rig.memo.Lines().count("ServerSocket1ClientDisconnect"), 2);
        QTRY_COMPARE(second->state(), QAbstractSocket::UnconnectedState);
        rig.link->OpenPort(); // listens again
        auto third = rig.connectPeer();
        QVERIFY(third);
        QCOMPARE(rig.link->fConnected, 1);
    }

    void tickWrapAround()
    {
        TcpRig rig(true);
        platform::SetTickOffsetForTest(0);
        const std::uint32_t now = platform::GetTickCount();
        platform::SetTickOffsetForTest(0xFFFFFFFFu - 1000u - now);
        QCOMPARE(rig.link->TimeOverCheck(0, 2000), 1);
        platform::SetTickOffsetForTest(0xFFFFFFFFu - 1000u - now + 1990u); // past the wrap, 1990 ms on
        QCOMPARE(rig.link->TimeOverCheck(1, 2000), 0);
        platform::SetTickOffsetForTest(0xFFFFFFFFu - 1000u - now + 2010u);
        QCOMPARE(rig.link->TimeOverCheck(1, 2000), 1);
        QCOMPARE(rig.link->TimeOverCheck(7, 0), 0);
    }

    // A response wait started 1000 ms before the wrap ends 2000 ms (of tick time) after its start.
    void waitAcrossTheWrapLastsItsTime()
    {
        TcpRig rig(true);
        platform::SetTickOffsetForTest(0);
        const std::uint32_t base = 0xFFFFFFFFu - 1000u - platform::GetTickCount();
        std::uint32_t extra = 0;
        platform::SetTickOffsetForTest(base);
        const std::uint32_t start = platform::GetTickCount();
        QTimer fastForward; // tick time runs 50 times faster than real time
        QObject::connect(&fastForward, &QTimer::timeout, [&] { platform::SetTickOffsetForTest(base + (extra += 250)); });
        fastForward.start(5);
        rig.link->SimpleReadCommand(); // no peer: nothing answers
        QVERIFY(!rig.link->WaitResponse());
        const std::uint32_t waited = platform::GetTickCount() - start;
        QVERIFY2(waited >= 2000 && waited < 2600, qPrintable(QString::number(waited)));
        QCOMPARE(rig.memo.Lines().last(), QString("レスポンス待ち　タイムオーバー"));
    }
};

QTEST_GUILESS_MAIN(TcpLinkTest)
#include "tst_tcplink.moc"
