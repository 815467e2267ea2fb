// The link over USB: the open with its log lines and the user's choice when no device
// opens, and the bytes through an in-memory endpoint pair.
#include "FakeLinkHost.h"
#include "FakeUsbBus.h"
#include "FrameBytes.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "link/UsbTransport.h"
#include "platform/LogMemo.h"
#include "platform/TickCount.h"

#include "PtyTransport.h"
#include "ReaderDevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <array>
#include <memory>

namespace {

const QString kPath = FakeUsbBus::Path;

struct UsbRig {
    QTemporaryDir dir;
    QString ini = dir.filePath("qv5.ini");
    FakeLinkHost host{ini};
    PlainLogMemo memo;
    std::unique_ptr<TTComXDlg> link;
    FakeUsbBus *bus = nullptr; // owned by the transport

    // The INI file names a device no machine has, so the real bus finds nothing.
    explicit UsbRig(const QByteArray &iniText = "[USB]\nVendorID=fffe\nProductID=fffe\n")
    {
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write(iniText);
        f.close();
        link = std::make_unique<TTComXDlg>(host, &memo, 0, 5, lmUSB, QString(), 0, 0, 0);
        link->fDispRecInfo = 0;
        link->fDispTxInfo = 0;
    }

    // The link on the in-memory bus instead of the machine's.
    void useFakeBus()
    {
        auto fake = std::make_unique<FakeUsbBus>();
        bus = fake.get();
        link->SetTransport(std::make_unique<UsbTransport>(std::move(fake), platform::UsbIds{}));
    }

    UsbTransport &transport() const { return *static_cast<UsbTransport *>(link->Transport()); }
};

// No device on the in-memory bus, which looks for the reader without IDs.
// The link open on the in-memory bus with the simulated reader (ROM 125) plugged in and
// the receive tick running; after a loss the user's choice is choose() (counted in asked).
struct ReaderOnUsb : UsbRig {
    qv5sim::ReaderDevice reader{readerOptions()};
    std::shared_ptr<FakeUsbEndpoints> ends;
    std::function<int()> choose = [] { return int(ILinkHost::PortCheckCancel); };
    int asked = 0;
    std::unique_ptr<ReceiveTick> tick;

    ReaderOnUsb()
    {
        useFakeBus();
        ends = bus->plug(&reader);
        host.portCheck = [this] {
            ++asked;
            return choose();
        };
        link->OpenLink();
        tick = std::make_unique<ReceiveTick>(*link);
    }

    static qv5sim::ReaderOptions readerOptions()
    {
        qv5sim::ReaderOptions options;
        options.startMode = 0x00;
        options.romVersion = QStringLiteral("125");
        return options;
    }
};

QStringList noDeviceLines()
{
    const QString pipeLine = QStringLiteral("Failed to GetUsbDeviceFileName[-4] No such device");
    return {platform::UsbNotFoundText({}), pipeLine, pipeLine};
}

const QString kRetryFailed = QStringLiteral("USBのリーダーを開けません。プログラムを終了します。\n\n");
const QString kRetryFailedAtRunTime = QStringLiteral("USBのリーダーを開けません。「再接続」で開き直せます。\n\n");

} // namespace

class UsbLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The machine's own bus, without a reader.
    void noDeviceOnThisMachine()
    {
        UsbRig rig;
        rig.link->OpenLink();
        const QStringList lines = rig.memo.Lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("No matching USB device found (VendorID fffe, ProductID fffe from the INI file)"));
        QVERIFY2(lines[1].startsWith(QLatin1String("Failed to GetUsbDeviceFileName[-")), qPrintable(lines[1]));
        QVERIFY(lines[1].size() > QStringLiteral("Failed to GetUsbDeviceFileName[-4] ").size()); // the library's text
        QCOMPARE(lines[2], lines[1]);
        QCOMPARE(rig.host.messages, QStringList{QStringLiteral("NG : TSPTUsbC1")});
        QVERIFY(!rig.link->IsPortOpen());
        QCOMPARE(rig.host.endPrograms, 1); // cancelled
        QCOMPARE(rig.link->SendData(reinterpret_cast<const std::uint8_t *>("x"), 1), 0);
    }

    void retryOpensOnceMore_data()
    {
        QTest::addColumn<bool>("plugged");
        QTest::newRow("device plugged in meanwhile") << true;
        QTest::newRow("still no device") << false;
    }
    void retryOpensOnceMore()
    {
        QFETCH(bool, plugged);
        UsbRig rig;
        rig.useFakeBus();
        int asked = 0;
        rig.host.portCheck = [&] {
            ++asked;
            if (plugged)
                rig.bus->plug();
            return int(ILinkHost::PortCheckRetry);
        };
        rig.link->OpenLink();
        QCOMPARE(asked, 1);
        QCOMPARE(rig.link->IsPortOpen(), plugged);
        QCOMPARE(rig.host.endPrograms, plugged ? 0 : 1);
        QStringList expected = noDeviceLines();
        if (plugged)
            expected << "DeviceName = (" + kPath + ")" << "DeviceName = (" + kPath + "/PIPE01)"
                     << "Opened successfully." << "DeviceName = (" + kPath + "/PIPE00)" << "Opened successfully.";
        else
            expected += noDeviceLines();
        QCOMPARE(rig.memo.Lines(), expected);
        if (!plugged) // why, before the program ends
            QCOMPARE(rig.host.messagesAtEnd,
                     (QStringList{"NG : TSPTUsbC1", kRetryFailed + platform::UsbNotFoundText({})}));
    }

    // "ＣＯＭポート": the link goes on over the serial port, here the simulator on a pty.
    void comPortChoiceOpensTheSerialPort()
    {
        qv5sim::ReaderOptions options;
        options.startMode = 0x00;
        qv5sim::ReaderDevice reader(options);
        qv5sim::PtyTransport pty(&reader);
        QVERIFY(pty.open());
        UsbRig rig("[USB]\nVendorID=fffe\n[SerialPorts]\nCOM5=" + pty.devicePath().toUtf8() + "\n");
        rig.host.portCheck = [] { return int(ILinkHost::PortCheckCom); };
        rig.link->OpenLink();
        QCOMPARE(rig.link->LinkMode, lmCOM);
        QVERIFY(rig.link->IsPortOpen());
        QVERIFY2(rig.memo.Lines().contains(QStringLiteral("COM5 (%1) をオープンしました").arg(pty.devicePath())),
                 qPrintable(rig.memo.Lines().join('\n')));
        QCOMPARE(rig.host.endPrograms, 0);
        ReceiveTick tick(*rig.link);
        rig.link->GetRomVerCmd();
        QVERIFY(rig.link->WaitAck());
    }

    void readPipeOpensWritePipeFails()
    {
        UsbRig rig;
        rig.useFakeBus();
        rig.bus->plug()->hasOut = false;
        rig.link->OpenLink();
        QVERIFY(!rig.link->IsPortOpen());
        const platform::UsbError missing = platform::UsbPipeMissing();
        QCOMPARE(rig.memo.Lines().mid(3), (QStringList{"DeviceName = (" + kPath + "/PIPE00)",
                                                        QStringLiteral("Failed to open (%1/PIPE00) = %2 %3")
                                                            .arg(kPath).arg(missing.code).arg(missing.text)}));
        QCOMPARE(rig.host.messages, QStringList{QStringLiteral("NG : TSPTUsbC1")});
    }

    void deviceThatDoesNotOpenSaysWhy()
    {
        UsbRig rig;
        rig.useFakeBus();
        rig.bus->plug()->openError = {-3, QStringLiteral("Access denied (insufficient permissions)")};
        rig.link->OpenLink();
        const QStringList lines = rig.memo.Lines();
        QCOMPARE(lines.value(0), "Failed to open (" + kPath + ") = -3 Access denied (insufficient permissions)");
        QCOMPARE(lines.value(2),
                 "Failed to open (" + kPath + "/PIPE01) = -3 Access denied (insufficient permissions)");
    }

    // Closing or reopening the port leaves the USB device open until the link closes.
    void portCallsLeaveTheDeviceOpen()
    {
        UsbRig rig;
        rig.useFakeBus();
        rig.bus->plug();
        rig.link->OpenLink();
        QVERIFY(rig.link->IsPortOpen());
        rig.link->ClosePort();
        rig.link->ReOpenPort(3);
        rig.link->OpenPort();
        QVERIFY(rig.link->IsPortOpen());
        rig.link->FormCloseQuery();
        QVERIFY(!rig.link->IsPortOpen());
    }

    // Polls take 64 bytes at a time into the 4096-byte stage; a full stage reads nothing
    // more, and the stage gives its bytes in order.
    void stagingKeepsEveryByte()
    {
        auto fake = std::make_unique<FakeUsbBus>();
        auto ends = fake->plug();
        UsbTransport t(std::move(fake), {});
        t.Open();
        QVERIFY(t.IsOpen());
        QByteArray stream(5000, '\0');
        for (int i = 0; i < stream.size(); ++i)
            stream[i] = char(i * 7);
        ends->toHost = stream;
        QCOMPARE(t.PollUsb(), 64);
        QCOMPARE(t.StagedBytes(), 64);
        for (int i = 1; i < 64; ++i)
            t.PollUsb();
        QCOMPARE(t.StagedBytes(), 4096);
        QCOMPARE(t.PollUsb(), 0);
        QCOMPARE(ends->toHost.size(), 5000 - 4096);
        QByteArray taken;
        std::uint8_t buf[64];
        while (int n = t.ReadData(buf, 50)) {
            QVERIFY(n <= 50);
            taken.append(reinterpret_cast<const char *>(buf), n);
            t.PollUsb();
        }
        QCOMPARE(taken, stream);
        QCOMPARE(t.ReadData(buf, 64), 0);
    }

    // The ring takes what it has room for; the rest stays staged for the next passes.
    void fullRingLeavesBytesStaged()
    {
        UsbRig rig;
        rig.useFakeBus();
        auto ends = rig.bus->plug();
        rig.link->OpenLink();
        const int room = rig.link->Receiver.FreeRoom();
        ends->toHost = QByteArray(room + 100, 'A');
        while (!ends->toHost.isEmpty())
            QVERIFY(rig.transport().PollUsb() > 0);
        QCOMPARE(rig.link->Receiver.FreeRoom(), 0);
        QCOMPARE(rig.link->Receiver.Unread(), room);
        QCOMPARE(rig.transport().StagedBytes(), 100);
    }

    // A request to the simulated reader and its answer through the endpoint pair.
    void exchangeWithTheReader()
    {
        ReaderOnUsb rig;
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        QVERIFY(!rig.ends->fromHost.isEmpty());
        QVERIFY(rig.link->WaitAck());
        QVERIFY(rig.link->RomVersion.contains(QLatin1String("125")));
    }

    // A high-speed endpoint sends packets of 512 bytes: each read asks for whole packets,
    // so a packet longer than 64 bytes arrives whole instead of overflowing.
    void readsWholePackets()
    {
        auto fake = std::make_unique<FakeUsbBus>();
        auto ends = fake->plug();
        ends->packetSize = 512;
        UsbTransport t(std::move(fake), {});
        t.Open();
        QByteArray stream(700, '\0');
        for (int i = 0; i < stream.size(); ++i)
            stream[i] = char(i * 3);
        ends->toHost = stream;
        QCOMPARE(t.ReadCap(), 512);
        QCOMPARE(t.PollUsb(), 512);
        QCOMPARE(t.PollUsb(), 188);
        QByteArray taken(700, '\0');
        QCOMPARE(t.ReadData(reinterpret_cast<std::uint8_t *>(taken.data()), 700), 700);
        QCOMPARE(taken, stream);
        for (int size : ends->readSizes)
            QCOMPARE(size % 512, 0);
    }

    // The reader is unplugged: the loss is logged once, the device closed, polling ends,
    // and the user gets the choice of the start; "再試行" with the reader back opens it
    // again; otherwise (still gone, "キャンセル", or the box closed) the program goes on
    // with the link closed.
    void unpluggedReaderOffersTheChoice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("back");
        QTest::newRow("再試行, reader back") << int(ILinkHost::PortCheckRetry) << true;
        QTest::newRow("再試行, still gone") << int(ILinkHost::PortCheckRetry) << false;
        QTest::newRow("キャンセル") << int(ILinkHost::PortCheckCancel) << false;
        QTest::newRow("closed without a choice") << 0 << false;
    }
    void unpluggedReaderOffersTheChoice()
    {
        QFETCH(int, choice);
        QFETCH(bool, back);
        ReaderOnUsb rig;
        const auto &ends = rig.ends;
        const int &asked = rig.asked;
        rig.choose = [&] {
            ends->unplugged = !back;
            return choice;
        };
        QVERIFY(rig.link->GetRomVerCmd() > 0 && rig.link->WaitAck());

        ends->unplugged = true;
        QVERIFY(QTest::qWaitFor([&] { return asked == 1; }, 5000));
        const QString lost = QStringLiteral("USBデバイス (%1) が切断されました").arg(kPath);
        QCOMPARE(rig.memo.Lines().count(lost), 1);
        QCOMPARE(rig.link->fConnected, 0);
        QCOMPARE(rig.host.endPrograms, 0);
        const bool retryFailed = choice == ILinkHost::PortCheckRetry && !back;
        QCOMPARE(rig.host.messages, retryFailed ? QStringList{kRetryFailedAtRunTime + platform::UsbNotFoundText({})}
                                                : QStringList{});
        if (back) {
            QVERIFY(rig.link->IsPortOpen());
            QVERIFY(rig.link->GetRomVerCmd() > 0 && rig.link->WaitAck());
            return;
        }
        QVERIFY(!rig.link->IsPortOpen());
        const int receives = ends->receives;
        rig.link->ReceiveFrame();
        rig.link->ReceiveFrame();
        QCOMPARE(ends->receives, receives); // a closed device is not polled
        QCOMPARE(rig.link->SendData(reinterpret_cast<const std::uint8_t *>("x"), 1), 0);
        QCOMPARE(asked, 1);
        QCOMPARE(rig.host.endPrograms, 0);
    }

    // Unplugged, then no way back at the choice: with the reader plugged in again,
    // reopening the port (as "再接続" does) opens the device.
    void reopenAfterTheChoiceLeftItClosed_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("再試行 while still gone") << int(ILinkHost::PortCheckRetry);
        QTest::newRow("キャンセル") << int(ILinkHost::PortCheckCancel);
    }
    void reopenAfterTheChoiceLeftItClosed()
    {
        QFETCH(int, choice);
        ReaderOnUsb rig;
        rig.choose = [choice] { return choice; };
        rig.ends->unplugged = true;
        QVERIFY(QTest::qWaitFor([&] { return rig.asked == 1; }, 5000));
        QVERIFY(!rig.link->IsPortOpen());
        rig.ends->unplugged = false;
        rig.link->ReOpenPort(5);
        QVERIFY(rig.link->IsPortOpen());
        QVERIFY(rig.link->GetRomVerCmd() > 0 && rig.link->WaitAck());
    }

    // A stalled pipe is cleared and the transfer tried once more, with a line in the log;
    // a stall that comes back is the loss of the link.
    void stalledPipeIsClearedOnce_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("stalls");
        QTest::newRow("read pipe, once") << true << 1;
        QTest::newRow("read pipe, again") << true << 2;
        QTest::newRow("write pipe, once") << false << 1;
        QTest::newRow("write pipe, again") << false << 2;
    }
    void stalledPipeIsClearedOnce()
    {
        QFETCH(bool, in);
        QFETCH(int, stalls);
        ReaderOnUsb rig;
        const auto &ends = rig.ends;
        const int &asked = rig.asked;
        rig.memo.Clear();
        (in ? ends->stallsIn : ends->stallsOut) = stalls;
        const QString pipe = in ? QStringLiteral("PIPE01") : QStringLiteral("PIPE00");
        const QString stalled = pipe + QStringLiteral(" stalled (-9 Pipe error): halt cleared, trying once more");
        if (stalls == 1) {
            QVERIFY(rig.link->GetRomVerCmd() > 0);
            QVERIFY(rig.link->WaitAck());
            QCOMPARE(rig.memo.Lines().count(stalled), 1);
            QCOMPARE(ends->clearedHalts, 1);
            QVERIFY(rig.link->IsPortOpen());
            QCOMPARE(asked, 0);
            return;
        }
        rig.link->GetRomVerCmd();
        QVERIFY(QTest::qWaitFor([&] { return asked == 1; }, 5000));
        QVERIFY(!rig.link->IsPortOpen());
        QCOMPARE(rig.memo.Lines().mid(0, 3),
                 (QStringList{stalled, pipe + QStringLiteral(" stalled again (-9 Pipe error): the link is lost"),
                              QStringLiteral("USBデバイス (%1) が切断されました").arg(kPath)}));
    }

    // Unplugged while a wait runs: the choice comes once the wait is over, not inside it.
    void lossDuringAnExchangeAsksAfterIt()
    {
        ReaderOnUsb rig;
        bool askedInsideAWait = false;
        const int &asked = rig.asked;
        rig.choose = [&] {
            askedInsideAWait |= rig.link->ExchangeRunning();
            return int(ILinkHost::PortCheckCancel);
        };
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        rig.ends->unplugged = true; // before the answer is read
        QTimer expire; // the wait ends once the loss was seen, without waiting its 2000 ms
        std::uint32_t offset = 0;
        connect(&expire, &QTimer::timeout, [&] {
            if (!rig.link->IsPortOpen())
                platform::SetTickOffsetForTest(offset += 2500);
        });
        expire.start(1);
        QVERIFY(!rig.link->WaitAck());
        expire.stop();
        platform::SetTickOffsetForTest(0);
        QVERIFY(QTest::qWaitFor([&] { return asked == 1; }, 5000));
        QVERIFY(!askedInsideAWait);
        QCOMPARE(rig.host.endPrograms, 0);
        QVERIFY(!rig.link->IsPortOpen());
    }

    // Unplugged while a wait runs: the wait ends with the line. Plugged in again and
    // reopened (as "再接続" does) before the choice comes up: the reader is back, so no
    // choice is offered.
    void reopenedBeforeTheChoiceOffersNone()
    {
        ReaderOnUsb rig;
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        rig.ends->unplugged = true; // before the answer is read
        QVERIFY(!rig.link->WaitAck());
        QCOMPARE(rig.memo.Lines().last(), QStringLiteral("回線が閉じられたため、応答を待ちません"));
        QVERIFY(!rig.link->IsPortOpen());
        rig.ends->unplugged = false;
        rig.link->ReOpenPort(5);
        QVERIFY(rig.link->IsPortOpen());
        bool after = false;
        QTimer::singleShot(0, [&] { after = true; }); // after whatever the wait's end queued
        QTRY_VERIFY(after);
        QCOMPARE(rig.asked, 0);
        QVERIFY(rig.link->GetRomVerCmd() > 0 && rig.link->WaitAck());
        QCOMPARE(rig.asked, 0);
    }

    // Unplugged in the middle of a frame, back at "再試行": the first frame the reader
    // sends after it arrives whole, not glued to the start left from before.
    void retryStartsWithoutTheFrameCutByTheLoss()
    {
        UsbRig rig;
        rig.useFakeBus();
        const auto ends = rig.bus->plug();
        rig.link->OpenLink();
        QVERIFY(rig.link->IsPortOpen());
        ReceiveTick tick(*rig.link);
        const QByteArray tag = Frame(0, 'L', Hex("E0 04 01 02 03 04 05 06"));
        int asked = 0;
        rig.host.portCheck = [&] {
            ++asked;
            ends->unplugged = false;
            ends->toHost = tag;
            return int(ILinkHost::PortCheckRetry);
        };
        ends->toHost = tag.left(6);
        QTRY_VERIFY(ends->toHost.isEmpty() && rig.link->Receiver.Unread() == 0);
        ends->unplugged = true;
        QTRY_COMPARE(asked, 1);
        QVERIFY(rig.link->IsPortOpen());
        QTRY_COMPARE(rig.link->TagRecCnt, 1);
        QVERIFY(rig.memo.Lines().filter(QStringLiteral("SUM EEROR")).isEmpty());
    }

    // Unplugged between a request and its answer, back at "再試行": what was sent before
    // the loss is answered no more, so the first request after it takes its own answer.
    void retryEndsTheRequestsSentBeforeTheLoss()
    {
        ReaderOnUsb rig;
        rig.choose = [&rig] {
            rig.ends->unplugged = false;
            rig.ends->toHost.clear(); // the reader starts afresh: its answer from before is gone
            return int(ILinkHost::PortCheckRetry);
        };
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        rig.ends->unplugged = true; // before its answer is read
        QTRY_COMPARE(rig.asked, 1);
        QVERIFY(rig.link->IsPortOpen());
        rig.link->RomVersion.clear();
        QVERIFY(rig.link->GetRomVerCmd() > 0);
        QVERIFY(rig.link->WaitAck());
        QCOMPARE(rig.link->RomVersion, QStringLiteral("125"));
        QVERIFY(rig.memo.Lines().filter(QStringLiteral("前のコマンドの応答")).isEmpty());
    }

    // The reader sends one answer twice; the copy waits on the IN endpoint when the next
    // request, of the same sub-code, goes out: it came before that request, so it is not
    // that request's answer.
    void anAnswerWaitingBeforeARequestIsNotItsOwn()
    {
        ReaderOnUsb rig;
        std::array<std::uint8_t, 2> word{};
        QVERIFY(rig.link->EEPROM_RDWR_CMD_RX(1, 1, word));
        rig.ends->toHost += QByteArray(reinterpret_cast<const char *>(rig.link->Answer().data()),
                                       qsizetype(rig.link->Answer().size()));
        QVERIFY(rig.link->EEPROM_RDWR_CMD_RX(3, 1, word));
        QCOMPARE(word, (std::array<std::uint8_t, 2>{0xD5, 0x00}));
    }

    // The device says which it is and why it was taken, right after its name.
    void deviceChoiceIsLogged()
    {
        UsbRig rig;
        rig.useFakeBus();
        rig.bus->plug()->choice = QStringLiteral("/dev/bus/usb/001/002 abcd:1234 taken: VendorID of the INI file");
        rig.link->OpenLink();
        const QStringList lines = rig.memo.Lines();
        QCOMPARE(lines.value(0), "DeviceName = (" + kPath + ")");
        QCOMPARE(lines.value(1), QStringLiteral("/dev/bus/usb/001/002 abcd:1234 taken: VendorID of the INI file"));
    }

    void writeGivesTheBytesWritten()
    {
        UsbRig rig;
        rig.useFakeBus();
        auto ends = rig.bus->plug();
        rig.link->OpenLink();
        const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
        QCOMPARE(rig.link->SendData(bytes, 5), 5);
        QCOMPARE(ends->fromHost, QByteArray("\x01\x02\x03\x04\x05", 5));
        rig.link->FormCloseQuery();
        QCOMPARE(rig.link->SendData(bytes, 5), 0);
    }
};

QTEST_MAIN(UsbLinkTest)
#include "tst_usblink.moc"
