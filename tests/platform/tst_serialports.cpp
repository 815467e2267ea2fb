// The COM ports of the machine from a /dev tree of the test's own: standard ports with a
// UART, USB serial adapters (ttyUSB, ttyACM) with their /dev/serial/by-id names, and the
// ports of the INI file's section.
#include "platform/IniFile.h"
#include "platform/SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

using namespace platform;

namespace {

// A /dev and a /sys/class/tty of the test. Each device is a link to one of the machine's
// character devices, every adapter to a device of its own.
struct FakeDev {
    QTemporaryDir root;
    SerialRoots roots{root.filePath("dev"), root.filePath("sys")};
    QString ini = root.filePath("qv5.ini");
    QStringList freeDevices{"/dev/zero", "/dev/full", "/dev/random", "/dev/urandom", "/dev/tty", "/dev/ptmx"};

    FakeDev()
    {
        QDir().mkpath(roots.dev + "/serial/by-id");
        QDir().mkpath(roots.sysTty);
    }

    // ttyS(n-1), with a UART (type 4) or without (type 0).
    void standardPort(int n, bool uart)
    {
        const QString name = QStringLiteral("ttyS%1").arg(n - 1);
        QFile::link(QStringLiteral("/dev/null"), roots.dev + "/" + name);
        QDir().mkpath(roots.sysTty + "/" + name);
        QFile type(roots.sysTty + "/" + name + "/type");
        if (type.open(QIODevice::WriteOnly))
            type.write(uart ? "4\n" : "0\n");
    }

    // An adapter plugged in as device (ttyUSB0, ttyACM1 ...), with its by-id name if given.
    QString plug(const QString &device, const QString &byId = QString())
    {
        QFile::link(freeDevices.takeFirst(), roots.dev + "/" + device);
        if (byId.isEmpty())
            return roots.dev + "/" + device;
        QFile::link("../../" + device, byIdPath(byId));
        return byIdPath(byId);
    }

    // The by-id link of a device that had none when it was plugged in.
    QString addById(const QString &device, const QString &byId)
    {
        QFile::link("../../" + device, byIdPath(byId));
        return byIdPath(byId);
    }

    void unplug(const QString &device, const QString &byId = QString())
    {
        const QString target = QFile::symLinkTarget(roots.dev + "/" + device);
        QFile::remove(roots.dev + "/" + device);
        if (!byId.isEmpty())
            QFile::remove(byIdPath(byId));
        freeDevices.append(target);
    }

    QString byIdPath(const QString &byId) const { return roots.dev + "/serial/by-id/" + byId; }

    void writeIni(const QByteArray &text)
    {
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }

    QString iniPort(int n) const
    {
        return IniFile(ini).ReadString(QLatin1String(SerialPortSection), QStringLiteral("COM%1").arg(n), QString());
    }
};

const QString kFtdi = QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
const QString kCdc = QStringLiteral("usb-QV5_Reader_0001-if00");
const QString kCh340 = QStringLiteral("usb-1a86_USB_Serial-if00-port0");

} // namespace

class SerialPortsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every kind of port in one list, by number; a new adapter takes the lowest number
    // that no UART and no entry of the INI file holds, and is remembered there.
    void listsEveryKindOfPort()
    {
        FakeDev dev;
        dev.standardPort(1, true);
        dev.standardPort(2, false);
        dev.standardPort(4, true);
        const QString mapped = dev.plug("ttyUSB1", kCh340);
        dev.writeIni("[SerialPorts]\nCOM7=" + mapped.toUtf8() + "\nCOM3=/dev/no-such-tty\n");
        const QString ftdi = dev.plug("ttyUSB0", kFtdi);
        const QString cdc = dev.plug("ttyACM0", kCdc);
        const QString bare = dev.plug("ttyUSB2");

        QCOMPARE(ComPortNames(dev.ini, dev.roots), (QStringList{"COM1", "COM2", "COM4", "COM5", "COM6", "COM7"}));
        QCOMPARE(dev.iniPort(2), cdc); // ttyACM before ttyUSB
        QCOMPARE(dev.iniPort(5), ftdi);
        QCOMPARE(dev.iniPort(6), bare); // no by-id name: the device itself
        QCOMPARE(dev.iniPort(7), mapped);
        QCOMPARE(ComPortDevice(5, dev.ini, dev.roots), ftdi);
        QCOMPARE(ComPortDevice(1, dev.ini, dev.roots), dev.roots.dev + "/ttyS0");
        QCOMPARE(ComPortNames(dev.ini, dev.roots).size(), 6); // nothing new the second time
    }

    // An adapter keeps its number when it comes back at another ttyUSB; another adapter
    // does not take the number of one that is unplugged.
    void numberStaysWithTheAdapter()
    {
        FakeDev dev;
        dev.standardPort(1, true);
        const QString ftdi = dev.plug("ttyUSB0", kFtdi);
        QCOMPARE(ComPortNames(dev.ini, dev.roots), (QStringList{"COM1", "COM2"}));
        dev.unplug("ttyUSB0", kFtdi);
        QCOMPARE(ComPortNames(dev.ini, dev.roots), QStringList{"COM1"});

        const QString ch340 = dev.plug("ttyUSB0", kCh340);
        QCOMPARE(ComPortNames(dev.ini, dev.roots), (QStringList{"COM1", "COM3"}));
        QCOMPARE(ComPortDevice(3, dev.ini, dev.roots), ch340);

        dev.plug("ttyUSB1", kFtdi);
        QCOMPARE(ComPortNames(dev.ini, dev.roots), (QStringList{"COM1", "COM2", "COM3"}));
        QCOMPARE(ComPortDevice(2, dev.ini, dev.roots), ftdi);
    }

    // A port the user mapped to a by-id name (or to the device) is that adapter's port.
    void mappedNamesTakeTheAdapter_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("by-id name") << true;
        QTest::newRow("device") << false;
    }
    void mappedNamesTakeTheAdapter()
    {
        QFETCH(bool, byName);
        FakeDev dev;
        const QString ftdi = dev.plug("ttyUSB0", kFtdi);
        const QString mapped = byName ? ftdi : dev.roots.dev + "/ttyUSB0";
        dev.writeIni("[SerialPorts]\nCOM12=" + mapped.toUtf8() + "\n");
        QCOMPARE(ComPortNames(dev.ini, dev.roots), QStringList{"COM12"});
        QCOMPARE(ComPortDevice(12, dev.ini, dev.roots), mapped);
        QCOMPARE(IniFile(dev.ini).SectionKeys(QLatin1String(SerialPortSection)), QStringList{"COM12"});
    }

    // With a read-only INI file the run keeps the numbers: an unplugged adapter's number
    // stays its own, the other adapter keeps its number, and the log hears it once.
    void readOnlyIniKeepsNumbersForTheRun()
    {
        FakeDev dev;
        dev.writeIni("[SerialPorts]\n");
        QVERIFY(QFile::setPermissions(dev.ini, QFile::ReadOwner));
        SerialPortMap ports;
        ports.IniPath = dev.ini;
        ports.Roots = dev.roots;
        QStringList log;
        ports.Log = [&log](const QString &line) { log.append(line); };
        const QString a = dev.plug("ttyUSB0", kFtdi);
        const QString b = dev.plug("ttyUSB1", kCh340);
        QCOMPARE(ports.Names(), (QStringList{"COM1", "COM2"}));
        QCOMPARE(ports.Device(1), a);
        QCOMPARE(ports.Device(2), b);

        dev.unplug("ttyUSB0", kFtdi);
        QCOMPARE(ports.Names(), QStringList{"COM2"});
        QCOMPARE(ports.Device(1), a); // no device: opening COM1 fails
        QCOMPARE(ports.Device(2), b);

        dev.plug("ttyUSB2", kFtdi);
        QCOMPARE(ports.Names(), (QStringList{"COM1", "COM2"}));
        QCOMPARE(ports.Device(1), a);
        QCOMPARE(ports.Device(2), b);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(dev.ini + ": COM port numbers cannot be stored"), qPrintable(log[0]));
        QVERIFY(dev.iniPort(1).isEmpty());
    }

    // An adapter numbered before its by-id link existed moves to that name (also in a later
    // run), so the number does not pass to the adapter that comes next at its device.
    void storedDeviceNameMovesToTheByIdName()
    {
        FakeDev dev;
        const QString bare = dev.plug("ttyUSB0");
        QCOMPARE(ComPortNames(dev.ini, dev.roots), QStringList{"COM1"});
        QCOMPARE(dev.iniPort(1), bare);

        const QString a = dev.addById("ttyUSB0", kFtdi);
        QCOMPARE(ComPortNames(dev.ini, dev.roots), QStringList{"COM1"}); // a later run
        QCOMPARE(dev.iniPort(1), a);

        dev.unplug("ttyUSB0", kFtdi);
        const QString b = dev.plug("ttyUSB0", kCh340);
        QCOMPARE(ComPortNames(dev.ini, dev.roots), QStringList{"COM2"});
        QCOMPARE(ComPortDevice(2, dev.ini, dev.roots), b);
        QCOMPARE(ComPortDevice(1, dev.ini, dev.roots), a);
    }

    // Why a device did not open: the device, the system's reason and what to look at.
    void openFailureSaysWhy_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("expected"); // DEV: the device
        // The test's own file: its group is this process's, so membership is no help.
        QTest::newRow("no permission")
            << int(EACCES) << "DEV: Permission denied (a udev rule must give you read and write access: KERNEL==\"ttyUSB0\")";
        QTest::newRow("missing") << int(ENOENT) << "DEV: No such file or directory";
        QTest::newRow("locked") << int(EWOULDBLOCK) << "DEV: Device or resource busy (in use by another program)";
        QTest::newRow("busy") << int(EBUSY) << "DEV: Device or resource busy (in use by another program)";
        QTest::newRow("no tty") << int(ENOTTY) << "DEV: Inappropriate ioctl for device (not a serial port)";
    }
    void openFailureSaysWhy()
    {
        QFETCH(int, error);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString device = dir.filePath("ttyUSB0");
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        expected.replace("DEV", device);
        QCOMPARE(SerialOpenFailure(device, error), expected);
    }

    // Without a writable INI file the numbers still come, the same for the same adapters.
    void readOnlyIniStillNumbers()
    {
        FakeDev dev;
        dev.writeIni("[SerialPorts]\n");
        QVERIFY(QFile::setPermissions(dev.ini, QFile::ReadOwner));
        const QString ftdi = dev.plug("ttyUSB0", kFtdi);
        QCOMPARE(ComPortNames(dev.ini, dev.roots), QStringList{"COM1"});
        QCOMPARE(ComPortDevice(1, dev.ini, dev.roots), ftdi);
        QVERIFY(dev.iniPort(1).isEmpty());
        QCOMPARE(ComPortNames(QString(), dev.roots), QStringList{"COM1"});
    }
};

QTEST_GUILESS_MAIN(SerialPortsTest)
#include "tst_serialports.moc"
