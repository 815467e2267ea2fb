// The link against the reader simulator over real loopback TCP, in both roles.
#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "LinkPorts.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"
#include "platform/TickCount.h"

#include "ReaderDevice.h"
#include "Transports.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The link with its protected request layout opened up, to send what no builder sends.
class ExposedLink : public TTComXDlg {
public:
    using TTComXDlg::TTComXDlg;
    using TTComXDlg::SendRequest;
};

// Rig that joins a reader simulator and the link over loopback TCP, with the link as server or as
// client. Members start in declaration order, so dir exists before host takes a path inside it,
// and reader exists before either transport is given its pointer.
struct SimRig {
    QTemporaryDir dir;
    FakeLinkHost host{dir.filePath("qv5.ini")};
    PlainLogMemo memo;
    std::unique_ptr<qv5sim::ReaderDevice> reader;
    std::unique_ptr<qv5sim::TcpServerTransport> simServer;
    std::unique_ptr<qv5sim::TcpClientTransport> simClient;
    std::unique_ptr<ExposedLink> link;
    std::unique_ptr<ReceiveTick> tick;

    explicit SimRig(bool linkIsServer, const QString &romVersion = QStringLiteral("125"))
    {
        qv5sim::ReaderOptions options;
        options.romVersion = romVersion;
        reader = std::make_unique<qv5sim::ReaderDevice>(options);
        // In the server role the link opens first and the simulator connects as a client to the
        // port the link listens on. In the client role the simulator listens first and the link
        // connects to it.
        if (linkIsServer) {
            link = std::make_unique<ExposedLink>(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
            host.attach(*link);
            link->OpenLink();
            simClient = std::make_unique<qv5sim::TcpClientTransport>(reader.get());
            simClient->start(QStringLiteral("127.0.0.1"), ListeningPort(*link));
            // qWaitFor runs the event loop for up to 5 s until the link counts the connection.
            // qFail records the failure, but the constructor still goes on.
            if (!QTest::qWaitFor([this] { return link->fConnected != 0; }, 5000))
                QTest::qFail("the simulator did not connect", __FILE__, __LINE__);
        } else {
            simServer = std::make_unique<qv5sim::TcpServerTransport>(reader.get());
            // Port 0 lets the system choose a free port, which is read back through port() for the
            // link.
            simServer->listen(QHostAddress::LocalHost, 0);
            link = std::make_unique<ExposedLink>(host, &memo, 0, 1, lmTCPIP, "127.0.0.1", simServer->port(), 0, 0);
            host.attach(*link);
            link->OpenLink();
        }
        link->fDispRecInfo = 0;
        // The tick is made last because it takes the link, which must already exist and be open.
        tick = std::make_unique<ReceiveTick>(*link);
    }

    // The log without the server's read-event lines.
    QStringList takeLog()
    {
        // The log is copied, every exact read-event line is dropped, and the memo is cleared, so
        // the next call returns only lines logged after this one.
        QStringList lines = memo.Lines();
        lines.removeAll(QStringLiteral("ServerSocket1ClientRead"));
        memo.Clear();
        return lines;
    }
};

// Makes the next wait time out at once by moving the tick on from inside the event loop.
void expireNextWait()
{
    // The offset is static and grows by 10000 on each call (10000, then 20000, …), so every call
    // moves the tick past the one before. singleShot(0) fires only once an event loop runs, which
    // is inside the next wait.
    static std::uint32_t offset = 0;
    QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(offset += 10000); });
}

} // namespace

class LinkSimulatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tick offset is reset after each test function, so an offset set by one test never
    // shortens the waits of the next.
    void cleanup() { platform::SetTickOffsetForTest(0); }

    void romVersionInBothRoles_data()
    {
        QTest::addColumn<bool>("linkIsServer");
        QTest::newRow("link as server") << true;
        QTest::newRow("link as client") << false;
    }
    void romVersionInBothRoles()
    {
        QFETCH(bool, linkIsServer);
        SimRig rig(linkIsServer, "121A");
        QCOMPARE(rig.link->fConnected, 1);
        // Discards the connection lines, so the compared log holds only this request's lines: a
        // title, the frame bytes, a second title and the version.
        rig.takeLog();
        rig.link->GetRomVerCmd();
        QVERIFY(rig.link->WaitAck());
        QCOMPARE(rig.link->RomVersion, QString("121A"));
        QCOMPARE(rig.takeLog(), (QStringList{"ＲＯＭのバージョン情報", "02 00 4F 02 90 00 03 E6 0D ", "ROMバージョン取得", "121A"}));
    }

    void checkRomVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("resultForZero");
        QTest::newRow("older") << "120" << -1 << 1;
        QTest::newRow("same") << "121" << 0 << 1;
        QTest::newRow("newer") << "130" << 1 << 1;
        QTest::newRow("with text after the digits") << "125 2009/04/01" << 1 << 1;
        QTest::newRow("no digits counts as 0") << "V1.25" << -1 << 0;
        QTest::newRow("two digits counts as 0") << "12" << -1 << 0;
    }
    // Each row gives the reader a version, then compares it with 121 and with 0. For example "120"
    // gives -1 against 121 and 1 against 0. The rows named as counting as 0 give 0 against 0,
    // because the two are equal.
    void checkRomVersion()
    {
        QFETCH(QString, version);
        QFETCH(int, result);
        QFETCH(int, resultForZero);
        SimRig rig(true, version);
        QCOMPARE(rig.link->CheckRomVersion(121), result);
        QCOMPARE(rig.link->CheckRomVersion(0), resultForZero);
    }

    void checkRomVersionWithoutAnswer()
    {
        SimRig rig(true);
        // With an ID the reader does not answer, no reply comes, and expireNextWait makes the wait
        // time out at once instead of lasting its full time.
        rig.link->IDNo = 7; // the reader answers only its own ID
        expireNextWait();
        QCOMPARE(rig.link->CheckRomVersion(121), -1);
        QCOMPARE(rig.takeLog().last(), QString("レスポンス待ち　タイムオーバー"));
    }

    void modelNameAndPort()
    {
        SimRig rig(false);
        rig.link->GetModelNameCmd();
        QVERIFY(rig.link->WaitAck());
        QVERIFY(rig.takeLog().contains("機種名の取得"));
        // A port write is followed by a port read. The byte read must match the simulator's port
        // byte, and the log shows it as two upper-case hex digits, e.g. 10 as "PORTDATA: 0x0A".
        rig.link->PortWriteCommand(0x5A, 0x00);
        QVERIFY(rig.link->WaitAck());
        std::uint8_t port = 0;
        QVERIFY(rig.link->PortReadCommand(port));
        QCOMPARE(int(port), int(rig.reader->portByte()));
        QVERIFY(rig.takeLog().contains(QStringLiteral("PORTDATA: 0x") + QString::number(port, 16).toUpper().rightJustified(2, '0')));
    }

    void nackFromTheReader()
    {
        SimRig rig(true);
        rig.takeLog();
        const std::uint8_t none[] = {0x00};
        // SendRequest sends a 'Z' request, which the reader rejects. mid(2) skips the first two
        // log lines, and the frame kept in LastFrame has '1' at index 2.
        rig.link->SendRequest(QStringLiteral("Z: "), 'Z', none);
        QVERIFY(!rig.link->WaitAck());
        QCOMPARE(rig.takeLog().mid(2), (QStringList{"不正なコマンド", "NACK 受信"}));
        QCOMPARE(char(rig.link->LastFrame[2]), '1');
    }

    // A tag list pushed before the answer is dispatched but does not end the wait; the
    // request's own answer is judged, never the NACK of the request before it.
    void waitSkipsATagListPushedBeforeTheAnswer()
    {
        SimRig rig(true);
        const std::uint8_t none[] = {0x00};
        rig.link->SendRequest(QStringLiteral("Z: "), 'Z', none);
        QVERIFY(!rig.link->WaitAck());
        // After a NACK, the reader is told to push a tag list before its next answer. The wait
        // must still end on the ROM answer and succeed, and that tag list counts as one record.
        rig.reader->setPushBeforeAnswer("AB");
        rig.link->GetRomVerCmd();
        QVERIFY(rig.link->WaitAck());
        QCOMPARE(rig.link->RomVersion, QString("125"));
        QCOMPARE(rig.link->TagRecCnt, 1);
    }

    // An answer after its wait is still its request's and decoded; one after the second
    // wait time answers nothing and is only shown.
    void lateAnswerIsStillDecoded_data()
    {
        QTest::addColumn<int>("late");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("kept");
        QTest::newRow("within the second wait time") << 2100 << "前のコマンドの応答" << "133";
        QTest::newRow("beyond it") << 10000 << "要求していない応答（表示のみ）" << "";
    }
    void lateAnswerIsStillDecoded()
    {
        QFETCH(int, late);
        QFETCH(QString, mark);
        QFETCH(QString, kept);
        SimRig rig(true, "133");
        rig.link->GetRomVerCmd();
        // The tick jumps by late milliseconds from inside WaitAck's event loop, so the wait fails
        // before the answer is dispatched.
        QTimer::singleShot(0, [late] { platform::SetTickOffsetForTest(std::uint32_t(late)); });
        QVERIFY(!rig.link->WaitAck());
        QVERIFY(rig.link->RomVersion.isEmpty());
        QStringList log;
        // takeLog clears the memo on each poll, so the lines are gathered across polls until the
        // version line shows up.
        QTRY_VERIFY((log += rig.takeLog()).contains(QStringLiteral("133")));
        // The row's mark must come right before the two decode lines. RomVersion keeps "133" only
        // when the answer comes within the second wait time.
        QCOMPARE(log.mid(log.indexOf(mark), 3), (QStringList{mark, "ROMバージョン取得", "133"}));
        QCOMPARE(rig.link->RomVersion, kept);
    }

    void readerRestartsItsConnectionAsClient()
    {
        SimRig rig(true);
        const quint16 port = ListeningPort(*rig.link);
        // The simulator drops its connection and then reconnects to the same listening port;
        // afterwards the link must count the new connection and answer again.
        rig.simClient->stop();
        QTRY_COMPARE(rig.link->fConnected, 0);
        rig.simClient->start(QStringLiteral("127.0.0.1"), port);
        QTRY_COMPARE(rig.link->fConnected, 1);
        rig.link->GetRomVerCmd();
        QVERIFY(rig.link->WaitAck());
    }
};

QTEST_GUILESS_MAIN(LinkSimulatorTest)
#include "tst_link_simulator.moc"
