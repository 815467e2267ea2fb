#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "LinkPorts.h"
#include "TcpLinkRig.h"
#include "LinkTraffic.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"
#include "platform/TickCount.h"
#include "protocol/FrameMerger.h"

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

// A tag list frame whose UID ends in n: each frame leaves its own entry in the tag table.
QByteArray tagFrame(int n)
{
    return Frame(0, 'L', Hex("E0 04 01 02 03 04 05") + QByteArray(1, char(n)));
}

// The last UID byte of each tag table entry, in order.
QList<int> tagsSeen(const TTComXDlg &link)
{
    QList<int> tags;
    for (int i = 0; i < link.TagRecCnt; ++i)
        tags.append(QByteArray::fromHex(link.TagData[size_t(i)].UidStr.left(2).toLatin1()).at(0));
    return tags;
}

// What one peer does: sends bytes, or closes when bytes is empty.
struct PeerStep {
    int peer;
    QByteArray bytes;
};

} // namespace

Q_DECLARE_METATYPE(QList<PeerStep>)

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

        second->disconnectFromHost();
        QTRY_COMPARE(rig.connections(), 1);
        QCOMPARE(rig.link->QUIT_command(0), 8); // to the newest connection left
        QCOMPARE(readExactly(*first, 8), Hex("02 00 51 01 00 03 57 0D"));

        first->disconnectFromHost();
        QTRY_COMPARE(rig.link->fConnected, 0);
        rig.memo.Clear();
        QCOMPARE(rig.link->GetRomVerCmd(), 0); // the link counts as disconnected and says why
        QCOMPARE(rig.memo.Lines().filter(QStringLiteral("送信できません")),
                 QStringList{QStringLiteral("送信できません: 接続しているクライアントがありません")});
        QVERIFY(!rig.link->WaitAck()); // nothing went out: no wait, no time-out line
        QVERIFY(rig.memo.Lines().filter(QStringLiteral("タイムオーバー")).isEmpty());
    }

    // Peers connect in turn, some close: while one is left the link stays connected and
    // requests go to the newest one left.
    void aClosingPeerLeavesTheOthersConnected_data()
    {
        QTest::addColumn<int>("peers");
        QTest::addColumn<QList<int>>("closing");
        QTest::addColumn<int>("target");
        QTest::newRow("stray before the reader") << 2 << QList<int>{0} << 1;
        QTest::newRow("stray after the reader") << 2 << QList<int>{1} << 0;
        QTest::newRow("middle of three") << 3 << QList<int>{1} << 2;
        QTest::newRow("newest and oldest of three") << 3 << QList<int>{2, 0} << 1;
    }
    void aClosingPeerLeavesTheOthersConnected()
    {
        QFETCH(int, peers);
        QFETCH(QList<int>, closing);
        QFETCH(int, target);
        TcpRig rig(true);
        rig.link->OpenLink();
        std::vector<std::unique_ptr<QTcpSocket>> peer;
        for (int i = 0; i < peers; ++i) {
            peer.push_back(rig.connectPeer());
            QVERIFY(peer.back());
        }
        for (int i : closing) {
            const int before = rig.connections();
            peer[size_t(i)]->disconnectFromHost();
            QTRY_COMPARE(rig.connections(), before - 1);
        }
        QCOMPARE(rig.link->fConnected, 1);
        QVERIFY(rig.link->IsPortOpen());
        QCOMPARE(rig.link->QUIT_command(0), 8);
        QCOMPARE(readExactly(*peer[size_t(target)], 8), Hex("02 00 51 01 00 03 57 0D"));
        for (int i = 0; i < peers; ++i)
            if (i != target && !closing.contains(i))
                QCOMPARE(peer[size_t(i)]->bytesAvailable(), 0);
    }

    // The reader's connection drops while a wait runs and a stray peer stays connected:
    // the wait ends at once, the link stays up, and the next request (to the peer left)
    // takes that peer's answer, not one meant for the dropped connection.
    void aDroppedConnectionEndsItsOwnRequests()
    {
        TcpRig rig(true);
        rig.link->OpenLink();
        ReceiveTick tick(*rig.link);
        auto stray = rig.connectPeer();
        auto reader = rig.connectPeer();
        QVERIFY(stray && reader);
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        QCOMPARE(readExactly(*reader, 9), Frame(0, 'O', Hex("90 00")));
        QTimer::singleShot(0, reader.get(), [&] { reader->disconnectFromHost(); });
        QVERIFY(!rig.link->WaitAck());
        QCOMPARE(rig.memo.Lines().last(), QStringLiteral("回線が閉じられたため、応答を待ちません"));
        QVERIFY(rig.memo.Lines().filter(QStringLiteral("タイムオーバー")).isEmpty());
        QCOMPARE(rig.link->fConnected, 1);
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        QCOMPARE(readExactly(*stray, 9), Frame(0, 'O', Hex("90 00")));
        stray->write(Frame(0, '0', Hex("90 31 32 36")));
        QVERIFY(rig.link->WaitAck());
        QCOMPARE(rig.link->RomVersion, QStringLiteral("126"));
        QVERIFY(rig.memo.Lines().filter(QStringLiteral("前のコマンドの応答")).isEmpty());
    }

    // A frame answers only a request sent on its own connection: the reader's old
    // connection, still open, brings the very late answer to a request sent on it while the
    // same request, sent on the new connection, waits for its own.
    void anAnswerFromAnotherConnectionIsNotThisOnes()
    {
        TcpRig rig(true);
        rig.link->OpenLink();
        auto old = rig.connectPeer();
        QVERIFY(old);
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        QCOMPARE(readExactly(*old, 9), Frame(0, 'O', Hex("90 00")));
        auto renewed = rig.connectPeer();
        QVERIFY(renewed);
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(4100); }); // past both wait times
        QVERIFY(!rig.link->WaitAck());
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        QCOMPARE(readExactly(*renewed, 9), Frame(0, 'O', Hex("90 00")));
        const qsizetype reads = rig.memo.Lines().count(QStringLiteral("ServerSocket1ClientRead"));
        old->write(Frame(0, '0', Hex("90") + "123"));
        QTRY_VERIFY(rig.memo.Lines().count(QStringLiteral("ServerSocket1ClientRead")) > reads);
        renewed->write(Frame(0, '0', Hex("90") + "126"));
        QVERIFY(rig.link->WaitAck());
        QCOMPARE(rig.link->RomVersion, QStringLiteral("126"));
    }

    // The reader sends one answer twice; the copy's start is read before the next request
    // goes out, its end only after: the next request takes its own answer, not the copy,
    // also where a peer's frame is put together before the receiver sees it.
    void aRepeatedAnswerCutByTheLineIsNotTheNextOnes()
    {
        TcpRig rig(true);
        rig.link->OpenLink();
        auto reader = rig.connectPeer();
        QVERIFY(reader);
        QVERIFY(rig.link->ISO15693_ReadSingleBlock(0, 0x00) > 0);
        QCOMPARE(readExactly(*reader, 10), Frame(0, 'x', Hex("20 00 00")));
        const QByteArray answer = Frame(0, '0', Hex("20") + "ABCD");
        reader->write(answer);
        QVERIFY(rig.link->WaitAck());
        const qsizetype reads = rig.memo.Lines().count(QStringLiteral("ServerSocket1ClientRead"));
        reader->write(answer.left(5));
        QTRY_VERIFY(rig.memo.Lines().count(QStringLiteral("ServerSocket1ClientRead")) > reads);
        QVERIFY(rig.link->ISO15693_ReadSingleBlock(1, 0x00) > 0);
        QCOMPARE(readExactly(*reader, 10), Frame(0, 'x', Hex("20 01 00")));
        reader->write(answer.mid(5) + Frame(0, '0', Hex("20") + "WXYZ"));
        QVERIFY(rig.link->WaitAck());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&rig.link->LastReadData[1]), 4), QByteArray("WXYZ"));
    }

    // Pieces of frames from several peers, each piece read by the link before the next is
    // sent: every peer's whole frames arrive intact; a frame cut off by its peer's close is
    // dropped alone.
    void eachPeerFramesItsOwnBytes_data()
    {
        QTest::addColumn<int>("peers");
        QTest::addColumn<QList<PeerStep>>("steps");
        QTest::addColumn<QList<int>>("tags"); // of the frames that arrive
        QTest::addColumn<int>("errors");     // frames of a peer that fail their own checks
        const QByteArray a = tagFrame(1), b = tagFrame(2), c = tagFrame(3);
        QTest::newRow("A's start, B whole, A's rest")
            << 2 << QList<PeerStep>{{0, a.left(5)}, {1, b}, {0, a.mid(5)}} << QList<int>{1, 2} << 0;
        QTest::newRow("A's start, B whole, A closes")
            << 2 << QList<PeerStep>{{0, a.left(5)}, {1, b}, {0, {}}} << QList<int>{2} << 0;
        QTest::newRow("A's start only, then B whole")
            << 2 << QList<PeerStep>{{0, a.left(2)}, {1, b}} << QList<int>{2} << 0;
        QTest::newRow("B's start and end around A's whole and A's start")
            << 2 << QList<PeerStep>{{1, b.left(3)}, {0, a + c.left(6)}, {1, b.mid(3)}, {0, c.mid(6)}}
            << QList<int>{1, 3, 2} << 0;
        QTest::newRow("three peers, starts and ends crossed")
            << 3 << QList<PeerStep>{{0, a.left(4)}, {1, b.left(9)}, {2, c}, {1, b.mid(9)}, {0, a.mid(4)}}
            << QList<int>{1, 2, 3} << 0;
        QTest::newRow("noise and a frame without its CR among whole frames")
            << 2 << QList<PeerStep>{{0, Hex("FF 00") + a.left(a.size() - 1) + Hex("00")}, {1, b.left(7)}, {0, Hex("00") + c}, {1, b.mid(7)}}
            << QList<int>{3, 2} << 1;
    }
    void eachPeerFramesItsOwnBytes()
    {
        QFETCH(int, peers);
        QFETCH(QList<PeerStep>, steps);
        QFETCH(QList<int>, tags);
        QFETCH(int, errors);
        TcpRig rig(true);
        rig.link->OpenLink();
        std::vector<std::unique_ptr<QTcpSocket>> peer;
        for (int i = 0; i < peers; ++i) {
            peer.push_back(rig.connectPeer());
            QVERIFY(peer.back());
        }
        for (const PeerStep &step : steps) {
            QTcpSocket &p = *peer[size_t(step.peer)];
            if (step.bytes.isEmpty()) {
                const int before = rig.connections();
                p.disconnectFromHost();
                QTRY_COMPARE(rig.connections(), before - 1);
                continue;
            }
            const int reads = int(rig.memo.Lines().count("ServerSocket1ClientRead"));
            p.write(step.bytes);
            QTRY_VERIFY(rig.memo.Lines().count("ServerSocket1ClientRead") > reads);
        }
        QList<int> expected = tags;
        std::sort(expected.begin(), expected.end());
        QTRY_COMPARE(rig.link->TagRecCnt, int(tags.size()));
        QList<int> seen = tagsSeen(*rig.link);
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, expected);
        const QStringList failed = rig.memo.Lines().filter(QStringLiteral("SUM EEROR"))
                                   + rig.memo.Lines().filter(QStringLiteral("NO CR_CODE"));
        QCOMPARE(failed.size(), errors);
    }

    // A frame begun and left alone for more than the receiver's idle passes is dropped; the
    // peer's next frame arrives whole.
    void aFrameLeftUnfinishedIsDroppedAfterIdlePasses()
    {
        TcpRig rig(true);
        rig.link->OpenLink();
        auto reader = rig.connectPeer();
        QVERIFY(reader);
        reader->write(tagFrame(1).left(6));
        QTRY_VERIFY(rig.memo.Lines().contains("ServerSocket1ClientRead"));
        for (int i = 0; i <= FrameReceiver::IdleCalls + 1; ++i)
            rig.link->ReceiveFrame();
        reader->write(tagFrame(2));
        QTRY_COMPARE(rig.link->TagRecCnt, 1);
        QCOMPARE(tagsSeen(*rig.link), QList<int>{2});
    }

    // A peer's frame in two pieces, another peer sending frame after frame in between, more
    // of them than the idle passes: the pause is not the first peer's silence, so its frame
    // arrives whole.
    void aChattyPeerLeavesAnotherPeersFrameWhole()
    {
        TcpRig rig(true);
        rig.tick.reset(); // the passes are those the chatty peer's frames bring, none idle
        rig.link->OpenLink();
        auto reader = rig.connectPeer();
        auto chatty = rig.connectPeer();
        QVERIFY(reader && chatty);
        chatty->setSocketOption(QAbstractSocket::LowDelayOption, 1); // each frame a segment of its own, at once
        reader->write(tagFrame(1).left(6));
        QTRY_COMPARE(rig.memo.Lines().count("ServerSocket1ClientRead"), 1);
        for (int i = 0; i < FrameMerger::IdlePasses + 10; ++i) {
            chatty->write(tagFrame(2));
            // read, then taken by a receive pass
            QVERIFY(QTest::qWaitFor([&] { return rig.link->TagData[0].ReadCnt == i + 1; }, 5000));
        }
        reader->write(tagFrame(1).mid(6));
        QTRY_COMPARE(rig.link->TagRecCnt, 2);
        QCOMPARE(tagsSeen(*rig.link), (QList<int>{2, 1}));
    }

    // Peers close while the link holds bytes of theirs, then the link closes: no socket is
    // read once it is closed.
    void nothingIsReadFromAClosedSocket()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        TcpRig rig(true);
        rig.link->OpenLink();
        auto first = rig.connectPeer();
        auto second = rig.connectPeer();
        auto third = rig.connectPeer();
        QVERIFY(first && second && third);
        first->write(tagFrame(1));
        first->disconnectFromHost();
        QTRY_COMPARE(rig.connections(), 2);
        third->write(tagFrame(3));
        QTRY_COMPARE(rig.link->TagRecCnt, 2);
        second->write(tagFrame(2).left(5));
        QTRY_COMPARE(rig.memo.Lines().count("ServerSocket1ClientRead"), 3);
        rig.link->FormCloseQuery();
        QCOMPARE(rig.link->fConnected, 0);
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
        const QStringList lines = rig.memo.Lines();
        QCOMPARE(lines.mid(lines.indexOf("ClientSocket1Disconnect"), 2),
                 (QStringList{"ClientSocket1Disconnect", "リーダーとの接続が切れました。接続し直します"}));
        QVERIFY(!rig.memo.Lines().contains("ClientSocket1Error"));

        // The reader listens still (it rebooted): the link connects again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(reader.hasPendingConnections(), 5000);
        std::unique_ptr<QTcpSocket> again(reader.nextPendingConnection());
        QTRY_COMPARE(rig.link->fConnected, 1);
        rig.link->BuzzerCommand(1, 0);
        QCOMPARE(readExactly(*again, 9), Frame(0, 'B', Hex("00 01")));
    }

    // The reader closes its connection (a reboot) after half an answer, or after an answer
    // that came too late: the link connects again, and the first request on the new
    // connection takes the answer the reader sends on it, not bytes of the old one.
    void clientReconnectTakesOnlyTheNewConnectionsAnswer_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("half an answer") << Frame(0, '0', Hex("90") + "123").left(6);
        QTest::newRow("a late answer") << Frame(0, '0', Hex("90") + "123");
    }
    void clientReconnectTakesOnlyTheNewConnectionsAnswer()
    {
        QFETCH(QByteArray, left);
        QTcpServer reader;
        QVERIFY(reader.listen(QHostAddress::LocalHost, 0));
        TcpRig rig(false, reader.serverPort());
        rig.link->OpenLink();
        QTRY_VERIFY(reader.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(reader.nextPendingConnection());
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        QCOMPARE(readExactly(*peer, 9), Frame(0, 'O', Hex("90 00")));
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(2100); }); // the wait runs out
        QVERIFY(!rig.link->WaitAck());
        peer->write(left);
        peer->flush();
        peer->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(reader.hasPendingConnections(), 5000);
        std::unique_ptr<QTcpSocket> again(reader.nextPendingConnection());
        QTRY_COMPARE(rig.link->fConnected, 1);
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        QCOMPARE(readExactly(*again, 9), Frame(0, 'O', Hex("90 00")));
        again->write(Frame(0, '0', Hex("90") + "126"));
        QVERIFY2(rig.link->WaitAck(), qPrintable(rig.memo.Lines().join('|')));
        QCOMPARE(rig.link->RomVersion, QStringLiteral("126"));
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
        rig.link->OpenLink();
        const auto silentPeer = rig.connectPeer(); // takes the request, never answers
        QVERIFY(silentPeer);
        platform::SetTickOffsetForTest(0);
        const std::uint32_t base = 0xFFFFFFFFu - 1000u - platform::GetTickCount();
        std::uint32_t extra = 0;
        platform::SetTickOffsetForTest(base);
        const std::uint32_t start = platform::GetTickCount();
        QTimer fastForward; // tick time runs 50 times faster than real time
        QObject::connect(&fastForward, &QTimer::timeout, [&] { platform::SetTickOffsetForTest(base + (extra += 250)); });
        fastForward.start(5);
        QVERIFY(rig.link->SimpleReadCommand() > 0);
        QVERIFY(!rig.link->WaitResponse());
        const std::uint32_t waited = platform::GetTickCount() - start;
        QVERIFY2(waited >= 2000 && waited < 2600, qPrintable(QString::number(waited)));
        QCOMPARE(rig.memo.Lines().last(), QString("レスポンス待ち　タイムオーバー"));
    }
};

QTEST_GUILESS_MAIN(TcpLinkTest)
#include "tst_tcplink.moc"
