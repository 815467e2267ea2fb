#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using BuilderCall = std::function<void(TTComXDlg &)>;
Q_DECLARE_METATYPE(BuilderCall)

namespace {
const QByteArray kData3 = Hex("41 42 43");
}

// Requests as they leave the link: a peer on the other side of a real socket reads them.
class BuilderTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<FakeLinkHost> host;
    PlainLogMemo memo;
    std::unique_ptr<TTComXDlg> link;
    std::unique_ptr<QTcpSocket> peer;

    QByteArray received(int atLeast)
    {
        QByteArray got;
        QTest::qWaitFor([&] {
            got += peer->readAll();
            return got.size() >= atLeast;
        }, 3000);
        QTest::qWait(20);
        return got + peer->readAll();
    }

private Q_SLOTS:
    void init()
    {
        host = std::make_unique<FakeLinkHost>(dir.filePath("qv5.ini"));
        link = std::make_unique<TTComXDlg>(*host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        link->OpenLink();
        peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, link->ServerSocket1->serverPort());
        QTRY_COMPARE(link->fConnected, 1);
        memo.Clear();
    }
    void cleanup()
    {
        peer.reset();
        link.reset();
    }

    void frames_data()
    {
        QTest::addColumn<BuilderCall>("call");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<char>("lastCode");
        QTest::newRow("quit") << BuilderCall([](TTComXDlg &l) { l.QUIT_command(0); }) << 0 << "QUIT_command: "
                              << Hex("02 00 51 01 00 03 57 0D") << 'x';
        QTest::newRow("quit, reader 5") << BuilderCall([](TTComXDlg &l) { l.QUIT_command(2); }) << 5 << "QUIT_command: "
                                        << Frame(5, 'Q', Hex("02")) << 'x';
        QTest::newRow("buzzer") << BuilderCall([](TTComXDlg &l) { l.BuzzerCommand(1, 0); }) << 0 << "Buzzer Command: "
                                << Frame(0, 'B', Hex("00 01")) << 'x';
        QTest::newRow("simple read") << BuilderCall([](TTComXDlg &l) { l.SimpleReadCommand(); }) << 0
                                     << "Simple Read Command: " << Hex("02 00 52 00 03 57 0D") << 'R';
        QTest::newRow("rom version") << BuilderCall([](TTComXDlg &l) { l.GetRomVerCmd(); }) << 0 << "ＲＯＭのバージョン情報"
                                     << Frame(0, 'O', Hex("90 00")) << 'O';
        QTest::newRow("model name") << BuilderCall([](TTComXDlg &l) { l.GetModelNameCmd(); }) << 0
                                    << "機種名（ModelName）の取得" << Frame(0, 'O', Hex("93")) << 'O';
        QTest::newRow("ram read") << BuilderCall([](TTComXDlg &l) { l.RAMReadCommand(0x1234, 4); }) << 0
                                  << "RAM Read Command: " << Frame(0, 'O', Hex("91 12 34 04 00 00 00 00 00 00")) << 'O';
        QTest::newRow("ram write 2 bytes") << BuilderCall([](TTComXDlg &l) { l.RAMWriteCommand(0x0010, 2, 0xAABBCCDD); })
                                           << 0 << "RAM Write Command: "
                                           << Frame(0, 'N', Hex("92 00 10 02 AA BB 00 00 00 00")) << 'x';
        QTest::newRow("ram write 4 bytes") << BuilderCall([](TTComXDlg &l) { l.RAMWriteCommand(0xFFFF, 4, 0x01020304); })
                                           << 0 << "RAM Write Command: "
                                           << Frame(0, 'N', Hex("92 FF FF 04 01 02 03 04 00 00")) << 'x';
        QTest::newRow("ram write 0 bytes") << BuilderCall([](TTComXDlg &l) { l.RAMWriteCommand(0x0001, 0, 0xFFFFFFFF); })
                                           << 0 << "RAM Write Command: "
                                           << Frame(0, 'N', Hex("92 00 01 00 00 00 00 00 00 00")) << 'x';
        QTest::newRow("port write") << BuilderCall([](TTComXDlg &l) { l.PortWriteCommand(0x12, 0x34); }) << 0
                                    << "Port Write Command: " << Frame(0, 'N', Hex("9F 12 34")) << 'N';
        QTest::newRow("data write") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(3, Bytes(kData3)); }) << 0
                                    << "DousaModeSet: " << Frame(0, 'J', Hex("00 00 00 00 41 42 43")) << 'J';
        static const QByteArray many(300, 'z');
        QTest::newRow("data write 255 cut to 250") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(255, Bytes(many)); })
                                                   << 0 << "DousaModeSet: " << Frame(0, 'J', Hex("00 00 00 00") + many.left(250))
                                                   << 'J';
        QTest::newRow("data write 251, LEN 255") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(251, Bytes(many)); })
                                                 << 0 << "DousaModeSet: " << Frame(0, 'J', Hex("00 00 00 00") + many.left(251))
                                                 << 'J';
        QTest::newRow("data write count's low byte") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(0x0102, Bytes(many)); })
                                                     << 0 << "DousaModeSet: "
                                                     << Frame(0, 'J', Hex("00 00 00 00") + many.left(2)) << 'J';
    }
    void frames()
    {
        QFETCH(BuilderCall, call);
        QFETCH(int, id);
        QFETCH(QString, label);
        QFETCH(QByteArray, frame);
        QFETCH(char, lastCode);
        link->IDNo = static_cast<std::uint8_t>(id);
        link->LastCmdCode = 'x';
        link->RespKind = rkAck;
        call(*link);
        QCOMPARE(received(int(frame.size())), frame);
        QCOMPARE(memo.Lines(), (QStringList{label, QString(frame.toHex(' ').toUpper()) + " "}));
        QCOMPARE(int(link->RespKind), int(rkNone));
        QCOMPARE(char(link->LastCmdCode), lastCode);

        // The same request without the transmit log.
        memo.Clear();
        link->fDispTxInfo = 0;
        link->LastCmdCode = 'x';
        call(*link);
        QCOMPARE(received(int(frame.size())), frame);
        QVERIFY(memo.Lines().isEmpty());
        QCOMPARE(char(link->LastCmdCode), lastCode);
    }

    void refusedRequestsSendNothing_data()
    {
        QTest::addColumn<BuilderCall>("call");
        QTest::addColumn<QString>("labelStart");
        static const QByteArray many(300, 'z');
        QTest::newRow("data write 252") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(252, Bytes(many)); }) << "DousaModeSet: ";
        QTest::newRow("data write 254") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(254, Bytes(many)); }) << "DousaModeSet: ";
        QTest::newRow("data write, data short") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(5, Bytes(kData3)); })
                                                << "DousaModeSet: ";
        QTest::newRow("ram write 5 bytes") << BuilderCall([](TTComXDlg &l) { l.RAMWriteCommand(0, 5, 0); })
                                           << "RAM Write Command: ";
    }
    void refusedRequestsSendNothing()
    {
        QFETCH(BuilderCall, call);
        QFETCH(QString, labelStart);
        link->LastCmdCode = 'x';
        link->RespKind = rkAck;
        call(*link);
        QCOMPARE(memo.LineCount(), 1);
        QVERIFY(memo.Lines().first().startsWith(labelStart));
        QTest::qWait(100);
        QCOMPARE(peer->readAll(), QByteArray());
        QCOMPARE(char(link->LastCmdCode), 'x');
        QCOMPARE(int(link->RespKind), int(rkAck));
    }
};

QTEST_GUILESS_MAIN(BuilderTest)
#include "tst_builders.moc"
