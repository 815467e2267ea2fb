// The network-board demo as the README walks through it: the program starts as TCP server
// and the board connects the reader to it; "ネットワークボードの設定値..." then asks for the
// LAN settings in client mode, connects to the reader's port of the board, reads the
// board's settings over telnet at the same address and reopens the link to that port.
// The board listens on ports of the system's choice here; the demo uses 23 and 10777.
#include "MainWindowRig.h"

#include "BoardConsole.h"
#include "nettools/NetToolsCommands.h"


class BoardDemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsThroughTheBoardsReaderPort()
    {
        MainWindowRig rig;
        rig.wire = StartedWindow::Wire::Tcp;
        QVERIFY(rig.StartedWindow::start(QByteArray(), kOneTag));
        TTComXDlg *link = rig.window->Link();
        QVERIFY(link->fServer != 0);

        // The board: its console and the reader's port at one address, one reader behind both.
        qv5sim::BoardConsole console;
        qv5sim::TcpServerTransport consolePort(&console);
        qv5sim::TcpServerTransport readerPort(rig.reader.get());
        QVERIFY(consolePort.listen(QHostAddress::LocalHost, 0));
        QVERIFY(readerPort.listen(QHostAddress::LocalHost, 0));
        rig.window->NetTools().TelnetPort = consolePort.port();

        int readerConnections = 0;
        QObject::connect(&readerPort, &qv5sim::Transport::connected, [&] { ++readerConnections; });
        // As the README says: command mode first (F5), then the item of the menu "設定".
        QVERIFY(rig.run("MnSetCmd1"));
        QVERIFY(rig.window->Menus().Action(QStringLiteral("MnTelnet1"))->isEnabled());

        bool clientForced = false;
        int connectionsDuringTelnet = -1;
        bool linkClosedDuringTelnet = false;
        int shownPort = 0;
        QVERIFY(rig.run("MnTelnet1", {
            [&](qv5test::ModalDialog &d) { // "LAN接続の設定"
                clientForced = !d.Find<QWidget>("RadioGroup1")->isEnabled();
                for (const auto &[field, octet] : {std::pair{"EdTCPIP1_1", "127"}, {"EdTCPIP1_2", "0"},
                                                   {"EdTCPIP1_3", "0"}, {"EdTCPIP1_4", "1"}})
                    QVERIFY(d.SetText(QString::fromLatin1(field), QString::fromLatin1(octet)));
                QVERIFY(d.SetValue("EdTCPServPort", readerPort.port()));
                d.PressOk();
            },
            [&](qv5test::ModalDialog &d) { // "ネットワークボードの設定"
                connectionsDuringTelnet = readerConnections;
                linkClosedDuringTelnet = !link->IsPortOpen();
                shownPort = int(d.Find<QObject>("EdPort1")->property("Value").toLongLong());
                d.PressCancel();
            },
        }));
        QVERIFY(clientForced);
        QCOMPARE(connectionsDuringTelnet, 1); // the LAN settings connected to the reader's port
        QVERIFY(linkClosedDuringTelnet);
        QCOMPARE(shownPort, 10777);
        QVERIFY(console.loggedIn());
        QCOMPARE(console.lines().mid(0, 2), (QStringList{"", "madr"}));

        // The link is a client of the board's reader port again, and the reader answers on it.
        QCOMPARE(link->fServer, 0);
        QTRY_VERIFY(readerConnections == 2 && readerPort.isConnected() && link->IsPortOpen());
        link->GetRomVerCmd();
        QVERIFY(link->WaitAck());
        QCOMPARE(link->RomVersion, QStringLiteral("125"));
    }
};

QTEST_MAIN(BoardDemoTest)
#include "tst_boarddemo.moc"
