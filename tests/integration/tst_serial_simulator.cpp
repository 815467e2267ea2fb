// The link over a serial port against the reader simulator on a pseudo-terminal, the
// port mapped as COM5 through the INI file.
#include "FakeLinkHost.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "link/LinkTransport.h"
#include "platform/LogMemo.h"

#include "PtyTransport.h"
#include "ReaderDevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Rig that maps COM5 to a pseudo-terminal (or to a given path) in the INI file, then opens the
// link on COM5 against a reader simulator. Members start in declaration order: ini uses dir, host
// uses ini, reader uses options(), and pty uses reader.
struct SerialRig {
    QTemporaryDir dir;
    QString ini = dir.filePath("qv5.ini");
    FakeLinkHost host{ini};
    PlainLogMemo memo;
    qv5sim::ReaderDevice reader{options()};
    qv5sim::PtyTransport pty{&reader};
    std::unique_ptr<TTComXDlg> link;
    std::unique_ptr<ReceiveTick> tick;

    static qv5sim::ReaderOptions options()
    {
        qv5sim::ReaderOptions o;
        o.startMode = 0x00; // command mode: the reader speaks only when asked
        o.romVersion = QStringLiteral("125");
        return o;
    }

    // baudSel as the main window passes ComSpeed: 0 19200, 1 9600, 2 38400. COM5 is
    // device, or else the pty under the link name linkName, or else the pty's device.
    explicit SerialRig(int baudSel = 0, const QString &device = QString(), const QString &linkName = QString())
    {
        // The pty is opened, and its alias added, before the INI is written, so the path written
        // there already exists.
        pty.open();
        if (!linkName.isEmpty())
            pty.addLink(linkName);
        // The order of choice is: an explicit device, else the alias path, else the pty's own
        // device path.
        const QString port = !device.isEmpty() ? device : !linkName.isEmpty() ? linkName : pty.devicePath();
        QFile f(ini);
        // The INI is written before the link is made and opened, so the COM5 mapping is in place
        // when the port opens.
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("[SerialPorts]\nCOM5=%1\n").arg(port).toUtf8());
        f.close();
        link = std::make_unique<TTComXDlg>(host, &memo, baudSel, 5, lmCOM, QString(), 0, 0, 0);
        host.attach(*link);
        link->fDispRecInfo = 0;
        link->fDispTxInfo = 0;
        link->OpenLink();
        tick = std::make_unique<ReceiveTick>(*link);
    }

    // RomVersion is cleared first, so a version left by an earlier answer cannot make this true.
    // The && chain stops at the first failure: the send, then the ack, then a non-empty version.
    bool askRomVersion()
    {
        link->RomVersion.clear();
        return link->GetRomVerCmd() && link->WaitAck() && !link->RomVersion.isEmpty();
    }
};

} // namespace

class SerialSimulatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestAndAnswer();
    void closeAndReopen();
    void wrongSpeedGetsNoAnswer();
    void readerRestartsAtTheNewSpeed();
    void missingDeviceShowsTheMessage();
    void inventoryOverTheSerialLink();
    void unpluggedLineClosesThePortAndReopens();
    void portNumberAbove255();
};

void SerialSimulatorTest::requestAndAnswer()
{
    SerialRig rig;
    QVERIFY(rig.link->IsPortOpen());
    QCOMPARE(rig.link->fConnected, 1);
    QVERIFY(rig.askRomVersion());
    QVERIFY(rig.link->RomVersion.contains(QLatin1String("125")));
    // Speed selection 0 must drive the line at 19200.
    QCOMPARE(rig.pty.hostSpeed(), 19200);
}

void SerialSimulatorTest::closeAndReopen()
{
    SerialRig rig;
    rig.link->ClosePort();
    QVERIFY(!rig.link->IsPortOpen());
    QCOMPARE(rig.link->fConnected, 0);
    // ReOpenPort(5) opens COM5 again through the same INI mapping.
    rig.link->ReOpenPort(5);
    QVERIFY(rig.link->IsPortOpen());
    QVERIFY(rig.askRomVersion());
}

void SerialSimulatorTest::wrongSpeedGetsNoAnswer()
{
    // At 9600 the reader at 19200 gives no usable answer, so the wait ends with the timeout line
    // in the log.
    SerialRig rig(1); // 9600 against a reader at 19200
    QVERIFY(rig.link->IsPortOpen());
    QVERIFY(!rig.askRomVersion());
    QVERIFY(rig.memo.Lines().contains(QStringLiteral("レスポンス待ち　タイムオーバー")));
}

void SerialSimulatorTest::readerRestartsAtTheNewSpeed()
{
    SerialRig rig;
    std::uint8_t mode = 0, param = 0, sysMode = 0;
    QVERIFY(rig.link->DousaModeSet_RX(mode, param, sysMode));
    // The low six bits are kept and the top two bits are set to 10. For example 0x45 becomes 0x85.
    sysMode = std::uint8_t((sysMode & 0x3F) | 0x80); // 38400
    QVERIFY(rig.link->DousaModeSet(mode, param, sysMode, 5, true));
    QVERIFY(rig.link->WaitAck());
    QVERIFY(rig.link->RESTART_CMD());
    QVERIFY(rig.link->WaitAck());
    QCOMPARE(rig.reader.lineSpeed(), 38400);
    // The reader now runs at 38400 while the link is still at 19200, so no answer comes until
    // BitRate is changed and the port is opened again.
    QVERIFY(!rig.askRomVersion()); // still at 19200
    rig.link->CommX1->BitRate = 38400;
    rig.link->OpenPort();
    QVERIFY(rig.askRomVersion());
}

void SerialSimulatorTest::missingDeviceShowsTheMessage()
{
    SerialRig rig(0, QStringLiteral("/dev/no-such-tty"));
    QVERIFY(!rig.link->IsPortOpen());
    QCOMPARE(rig.link->fConnected, 0);
    QCOMPARE(rig.host.messages,
             QStringList{QStringLiteral("COM5がオープン出来ません!!\n\n  ポートを及びパラメータ設定を再確認してください。")});
    // With the port not open, SendData sends nothing and returns 0.
    QCOMPARE(rig.link->SendData(reinterpret_cast<const std::uint8_t *>("x"), 1), 0);
}

void SerialSimulatorTest::inventoryOverTheSerialLink()
{
    SerialRig rig;
    rig.link->ISO15693_Inventory(0x26);
    QVERIFY(rig.link->WaitResponse());
}

// The reader's adapter is unplugged: the link says so once, closes the port and sends
// nothing; plugged in again under the same name, the same port reopens and answers.
void SerialSimulatorTest::unpluggedLineClosesThePortAndReopens()
{
    QTemporaryDir dir;
    // The alias is created inside a temporary directory, standing for a stable device name that
    // survives a replug.
    SerialRig rig(0, QString(), dir.filePath(QStringLiteral("usb-QV5_reader-if00-port0")));
    QVERIFY(rig.askRomVersion());
    const QString lostLine = QStringLiteral("COM5 が切断されました");

    rig.pty.hangUp();
    QVERIFY(QTest::qWaitFor([&] { return !rig.link->IsPortOpen(); }, 5000));
    QCOMPARE(rig.link->fConnected, 0);
    QCOMPARE(rig.link->SendData(reinterpret_cast<const std::uint8_t *>("x"), 1), 0);
    QVERIFY(!rig.askRomVersion());
    // The lost-line message is logged exactly once, even after the failed send and the failed
    // request.
    QCOMPARE(rig.memo.Lines().count(lostLine), 1);

    // plugIn must report success before the same COM5 mapping is opened again.
    QVERIFY(rig.pty.plugIn());
    rig.link->ReOpenPort(5);
    QVERIFY(rig.link->IsPortOpen());
    QCOMPARE(rig.link->fConnected, 1);
    QVERIFY(rig.askRomVersion());
    QCOMPARE(rig.memo.Lines().count(lostLine), 1);
}

void SerialSimulatorTest::portNumberAbove255()
{
    SerialRig rig;
    QFile f(rig.ini);
    QVERIFY(f.open(QIODevice::Append));
    // COM300 is appended to the INI, and the port number must come back as 300 unchanged.
    f.write(QStringLiteral("COM300=%1\n").arg(rig.pty.devicePath()).toUtf8());
    f.close();
    rig.link->ReOpenPort(300);
    QCOMPARE(rig.link->CommX1->PortNo, 300);
    QVERIFY(rig.link->IsPortOpen());
    QVERIFY(rig.askRomVersion());
}

QTEST_GUILESS_MAIN(SerialSimulatorTest)
#include "tst_serial_simulator.moc"
