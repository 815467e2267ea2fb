// Finding the reader's USB interface, its IDs from the INI file, and the machine's bus
// as it is here (no reader attached).
#include "platform/DeviceAccess.h"
#include "platform/UsbBus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

// Registering the vector type with Qt's metatype system is what lets the data tables below carry
// whole interface lists as a column.
Q_DECLARE_METATYPE(std::vector<platform::UsbInterfaceDesc>)

namespace {

// Endpoint transfer types as the USB descriptor encodes them: 2 is bulk and 3 is interrupt.
constexpr std::uint8_t kBulk = 2, kInterrupt = 3;

// The arguments fill the descriptor in field order: interface number, alternate setting, class,
// endpoints. The alternate setting defaults to 0.
UsbInterfaceDesc itf(int number, std::uint8_t cls, std::vector<UsbEndpointDesc> eps, int alt = 0)
{
    return {number, alt, cls, std::move(eps)};
}

// This is one bulk IN endpoint and one bulk OUT endpoint. The set high bit of 0x81 marks the IN
// direction.
const std::vector<UsbEndpointDesc> kPair{{0x81, kBulk}, {0x02, kBulk}};

} // namespace

class UsbBusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows show the rule for picking. Exactly one interface may carry exactly one bulk IN and
    // one bulk OUT. Without IDs, that interface must have the vendor-specific class 0xFF. Any
    // ambiguity yields no pick.
    void pickReaderInterface_data()
    {
        QTest::addColumn<std::vector<UsbInterfaceDesc>>("interfaces");
        QTest::addColumn<bool>("idsGiven");
        QTest::addColumn<int>("number"); // -1: none
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");

        QTest::newRow("vendor pair") << std::vector{itf(0, 0xFF, kPair)} << false << 0 << 0x81 << 0x02;
        // The HID interface (class 0x03) has only an interrupt endpoint and is passed over.
        // Interface 1 lists OUT before IN, yet IN is still 0x86, so descriptor order does not
        // matter.
        QTest::newRow("beside a HID interface")
            << std::vector{itf(0, 0x03, {{0x83, kInterrupt}}), itf(1, 0xFF, {{0x02, kBulk}, {0x86, kBulk}})} << false
            << 1 << 0x86 << 0x02;
        // Class 0x0A is not vendor-specific, so it is accepted only when the INI file names the
        // device.
        QTest::newRow("class not vendor") << std::vector{itf(0, 0x0A, kPair)} << false << -1 << 0 << 0;
        QTest::newRow("class not vendor, IDs given") << std::vector{itf(0, 0x0A, kPair)} << true << 0 << 0x81 << 0x02;
        // The same pair on two interfaces is ambiguous, so nothing is picked.
        QTest::newRow("two vendor interfaces")
            << std::vector{itf(0, 0xFF, kPair), itf(1, 0xFF, kPair)} << false << -1 << 0 << 0;
        QTest::newRow("two bulk IN") << std::vector{itf(0, 0xFF, {{0x81, kBulk}, {0x82, kBulk}, {0x02, kBulk}})}
                                     << false << -1 << 0 << 0;
        QTest::newRow("interrupt is no bulk")
            << std::vector{itf(0, 0xFF, {{0x81, kInterrupt}, {0x02, kBulk}})} << false << -1 << 0 << 0;
        // Interface 0's alternate setting 1 holds the pair while setting 0 has no endpoints. The
        // pick reports interface number 0.
        QTest::newRow("pair in the alternate setting")
            << std::vector{itf(0, 0xFF, {}), itf(0, 0xFF, kPair, 1)} << false << 0 << 0x81 << 0x02;
        QTest::newRow("no interfaces") << std::vector<UsbInterfaceDesc>{} << false << -1 << 0 << 0;
    }
    void pickReaderInterface()
    {
        QFETCH(std::vector<UsbInterfaceDesc>, interfaces);
        QFETCH(bool, idsGiven);
        QFETCH(int, number);
        const auto pipes = PickReaderInterface(interfaces, idsGiven);
        // Rows expecting no pick stop here, so their in and out columns of 0 are never compared.
        QCOMPARE(pipes.has_value(), number >= 0);
        if (!pipes)
            return;
        QCOMPARE(pipes->interfaceNumber, number);
        QTEST(int(pipes->in), "in");
        QTEST(int(pipes->out), "out");
    }

    // The IDs are read as hex, with or without 0x and in either case. A product without a valid
    // vendor is dropped, and -1 means not given.
    void idsFromTheIni_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::newRow("none") << QByteArray() << -1 << -1;
        QTest::newRow("both") << QByteArray("VendorID=04b8\nProductID=0x0A1F\n") << 0x04B8 << 0x0A1F;
        QTest::newRow("vendor only") << QByteArray("VendorID=04B8\n") << 0x04B8 << -1;
        QTest::newRow("product without vendor") << QByteArray("ProductID=0a1f\n") << -1 << -1;
        QTest::newRow("no number") << QByteArray("VendorID=reader\nProductID=1\n") << -1 << -1;
        // Read as hex, 10000 is 65536, one above the 16-bit maximum 0xFFFF, so the vendor stays
        // -1.
        QTest::newRow("too large") << QByteArray("VendorID=10000\n") << -1 << -1;
    }
    void idsFromTheIni()
    {
        QFETCH(QByteArray, section);
        QTemporaryDir dir;
        QFile f(dir.filePath("qv5.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file holds only the [USB] section. In the "none" row that section is empty.
        f.write("[USB]\n" + section);
        f.close();
        const UsbIds ids = ReadUsbIds(f.fileName());
        QTEST(ids.vendor, "vendor");
        QTEST(ids.product, "product");
    }

    // Reads of whole packets, at least the minimum.
    void readSize_data()
    {
        // The expected size is the smallest whole number of packets that reaches the minimum. For
        // example, 8-byte packets against a minimum of 64 give 64, eight packets.
        QTest::addColumn<int>("packet");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("size");
        QTest::newRow("full speed") << 64 << 64 << 64;
        QTest::newRow("small packets") << 8 << 64 << 64;
        QTest::newRow("high speed") << 512 << 64 << 512;
        QTest::newRow("super speed") << 1024 << 64 << 1024;
        // One 512-byte packet is below 600, so two are needed: 2 × 512 = 1024.
        QTest::newRow("two packets") << 512 << 600 << 1024;
        // With no known packet size, the minimum itself is used.
        QTest::newRow("packet size not known") << 0 << 64 << 64;
    }
    void readSize()
    {
        QFETCH(int, packet);
        QFETCH(int, minimum);
        QTEST(UsbReadSize(packet, minimum), "size");
    }

    // Without IDs, devices no kernel driver serves come first; with IDs the bus order stays.
    void candidateOrder_data()
    {
        QTest::addColumn<bool>("idsGiven");
        QTest::addColumn<QStringList>("order");
        // The second field of each candidate is whether a kernel driver is bound. Unbound b and c
        // move ahead of a and d, and each group keeps its bus order.
        QTest::newRow("guess") << false << QStringList{"b", "c", "a", "d"};
        QTest::newRow("named device") << true << QStringList{"a", "b", "c", "d"};
    }
    void candidateOrder()
    {
        QFETCH(bool, idsGiven);
        std::vector<UsbCandidate> candidates{{"a", true}, {"b", false}, {"c", false}, {"d", true}};
        // A vendor ID alone, with product -1, already counts as IDs given and keeps the bus order.
        OrderUsbCandidates(candidates, idsGiven ? UsbIds{0x1234, -1} : UsbIds{});
        QStringList order;
        for (const UsbCandidate &c : candidates)
            order.append(c.path);
        QTEST(order, "order");
    }

    // A kernel driver is detached only from a device the user named.
    void driverAction_data()
    {
        // Only a named device with a bound driver gets Detach. A guessed device with a bound
        // driver is refused.
        QTest::addColumn<bool>("idsGiven");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<int>("action");
        QTest::newRow("guess, no driver") << false << false << int(UsbDriverAction::Claim);
        QTest::newRow("guess, driver bound") << false << true << int(UsbDriverAction::Refuse);
        QTest::newRow("named, no driver") << true << false << int(UsbDriverAction::Claim);
        QTest::newRow("named, driver bound") << true << true << int(UsbDriverAction::Detach);
    }
    void driverAction()
    {
        QFETCH(bool, idsGiven);
        QFETCH(bool, bound);
        QTEST(int(DriverActionFor(idsGiven ? UsbIds{0x1234, 0x0001} : UsbIds{}, bound)), "action");
    }

    // A device that refused access: its group is named only when joining it would help.
    void permissionHint_data()
    {
        // Joining is suggested only when the group bits grant both read and write, the user is not
        // a member, and the group is not root. Every other case gets the udev rule built from the
        // match text.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("hint");
        const QString join = QStringLiteral("add yourself to group plugdev, then log in again");
        const QString rule = QStringLiteral("a udev rule must give you read and write access: "
                                            "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"abcd\", ATTR{idProduct}==\"1234\"");
        QTest::newRow("group reads and writes") << 0660 << "plugdev" << false << join;
        QTest::newRow("group reads and writes, others too little") << 0664 << "plugdev" << false << join;
        QTest::newRow("group reads and writes, already in it") << 0660 << "plugdev" << true << rule;
        QTest::newRow("group only reads") << 0640 << "plugdev" << false << rule;
        // Even though root's group can read and write, joining root is not offered, so the rule is
        // given.
        QTest::newRow("root's group") << 0664 << "root" << false << rule;
        QTest::newRow("root's group only reads") << 0644 << "root" << false << rule;
        QTest::newRow("owner only") << 0600 << "root" << false << rule;
    }
    void permissionHint()
    {
        QFETCH(int, mode);
        QFETCH(QString, group);
        QFETCH(bool, member);
        const QString match = QStringLiteral("SUBSYSTEM==\"usb\", ATTR{idVendor}==\"abcd\", ATTR{idProduct}==\"1234\"");
        // DeviceAccess is filled with the mode, the owning group and membership. The match text
        // ends up at the end of the rule hint.
        QTEST(PermissionHint(DeviceAccess{unsigned(mode), group, member}, match), "hint");
    }

    // This machine has no reader: the bus is read and finds none, with libusb's text.
    void noReaderOnThisMachine()
    {
        // This uses the machine's real libusb bus. IDs 0xFFFE are used for both vendor and
        // product, so the search finds nothing.
        auto bus = MakeLibUsbBus();
        const UsbIds ids{0xFFFE, 0xFFFE};
        UsbError err;
        QVERIFY(bus->FindDevices(ids, err).isEmpty());
        QVERIFY(err.code < 0);
        QVERIFY(!err.text.isEmpty());
        // Opening a bus path that names no device fails and fills the error in the same way as the
        // search.
        QVERIFY(!bus->OpenDevice(QStringLiteral("/dev/bus/usb/999/999"), ids, err));
        QVERIFY(err.code < 0);
        QVERIFY(!err.text.isEmpty());
    }
};

// The tests run under a core application, without a GUI.
QTEST_GUILESS_MAIN(UsbBusTest)
#include "tst_usbbus.moc"
