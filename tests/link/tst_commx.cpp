// The serial port component on a pseudo-terminal: this test holds the far (master) end.
#include "PostedEvents.h"
#include "link/CommX.h"
#include "link/SerialTransport.h"
#include "platform/SerialPorts.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <future>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose slave the component opens; the master is read here.
struct Pty {
    // Both descriptors stay -1 and path stays empty when openpty fails.
    int master = -1;
    int slave = -1;
    QString path;

    // The master is made non-blocking so readAll returns once nothing waits. The slave is put in
    // raw mode so bytes pass unchanged, without echo or line-ending translation.
    Pty()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        path = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        hangUp();
        ::close(slave);
    }
    // The far end goes away, as an unplugged adapter does.
    void hangUp()
    {
        // Setting master to -1 makes a second call, such as the destructor's after a test's own
        // hangUp, close nothing.
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // Bytes the far end has not read yet.
    int unread() const
    {
        int n = 0;
        return ::ioctl(master, FIONREAD, &n) == 0 ? n : -1;
    }
    // Stops at the first read returning 0 or -1, which on the non-blocking master happens as soon
    // as the buffer is empty. Callers therefore poll it inside qWaitFor and may receive data in
    // pieces.
    QByteArray readAll() const
    {
        QByteArray all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            all.append(buf, n);
        return all;
    }
    // Writes on the component's side until the line takes no more, as towards a far end that
    // stopped reading; the bytes written.
    int fillLine() const
    {
        // The slave is non-blocking only for this loop, so write stops with EAGAIN once the pty
        // buffer is full instead of hanging. The old flags are restored before the component
        // writes again.
        const int flags = ::fcntl(slave, F_GETFL);
        ::fcntl(slave, F_SETFL, flags | O_NONBLOCK);
        const QByteArray filler(4096, 'f');
        int total = 0;
        ssize_t n;
        while ((n = ::write(slave, filler.constData(), size_t(filler.size()))) > 0)
            total += int(n);
        ::fcntl(slave, F_SETFL, flags);
        return total;
    }
    bool send(const QByteArray &bytes) const
    {
        // True only when the whole block went out in a single write.
        return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    int slaveSpeed() const
    {
        // Returns the speed_t code such as B9600, not a bit rate, so callers compare it with those
        // constants.
        termios tio{};
        ::tcgetattr(slave, &tio);
        return int(::cfgetospeed(&tio));
    }
};

// An INI file that maps COM5 to the pseudo-terminal.
struct MappedPort {
    QTemporaryDir dir;
    // Declared after dir, so dir is already constructed when filePath runs here.
    QString ini = dir.filePath("qv5.ini");

    // If the file cannot be written, no mapping exists and a later open of the port fails.
    explicit MappedPort(const QString &device, int portNo = 5)
    {
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("[SerialPorts]\nCOM%1=%2\n").arg(portNo).arg(device).toUtf8());
    }
    void onto(TCommX &port, int portNo = 5) const
    {
        // The lambda keeps its own copy of the path string, so the port resolves COMn through this
        // INI file rather than the user's.
        port.DeviceOf = [ini = ini](int n) { return platform::ComPortDevice(n, ini); };
        port.PortNo = portNo;
    }
};

QString openError(TCommX &port, QString *cause = nullptr)
{
    try {
        // An empty result means the open succeeded. Only ECommError is caught, and cause is
        // written only on failure.
        port.PortOpen();
    } catch (const ECommError &e) {
        if (cause)
            *cause = e.Cause();
        return e.Message();
    }
    return {};
}

} // namespace

class CommXTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portNamesMapToDevices();
    void listsMappedDevicesThatExist();
    void opensTheMappedDevice();
    void openErrors_data();
    void openErrors();
    void settingErrorsCloseThePort_data();
    void settingErrorsCloseThePort();
    void bigBlockGoesInChunks();
    void receiveArrivesOnTheOwnersThread();
    void unreadBytesWaitForTheNextRead();
    void modemLinesOfAPseudoTerminal();
    void bitRateWhileClosedWaitsForOpen();
    void closeAndReopen();
    void rtsDelay_data();
    void rtsDelay();
    void lostLineIsReportedOnceAndReopens();
    void purgeWakesAWriteTheLineRefuses();
    void anotherProgramsPortIsRefused_data();
    void anotherProgramsPortIsRefused();
    void fullRingKeepsReceiving_data();
    void fullRingKeepsReceiving();
};

namespace {

// Lets the owner's event queue turn over rounds times: whatever the threads keep posting
// meanwhile is run.
void turnEventQueue(int rounds)
{
    // Each round posts a queued call and processes events until that call has run. Queued events
    // run in order, so everything posted before it has been delivered. WaitForMoreEvents blocks
    // instead of spinning while the queue is empty.
    for (int i = 0; i < rounds; ++i) {
        bool ran = false;
        QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        while (!ran)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

void CommXTest::portNamesMapToDevices()
{
    const MappedPort map(QStringLiteral("/dev/ttyUSB0"));
    platform::SerialRoots roots; // no adapters of this machine
    roots.dev = map.dir.filePath("dev");
    // Unmapped ports fall back to roots.dev/ttyS with the number one lower, so COM1 gives ttyS0
    // and COM10 gives ttyS9. COM5 takes the INI mapping, and COM0 maps to nothing.
    QCOMPARE(platform::ComPortDevice(1, map.ini, roots), roots.dev + "/ttyS0");
    QCOMPARE(platform::ComPortDevice(10, map.ini, roots), roots.dev + "/ttyS9");
    QCOMPARE(platform::ComPortDevice(5, map.ini, roots), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(platform::ComPortDevice(0, map.ini, roots), QString());
    QCOMPARE(platform::ComPortNumber(QStringLiteral("COM12")), 12);
    // A name without a number after COM gives 0.
    QCOMPARE(platform::ComPortNumber(QStringLiteral("COMx")), 0);
}

void CommXTest::listsMappedDevicesThatExist()
{
    QTemporaryDir dir;
    QFile f(dir.filePath("qv5.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[SerialPorts]\nCOM7=/dev/null\nCOM8=/dev/no-such-tty\nCOM3=/dev/null\n");
    f.close();
    platform::SerialRoots roots;
    roots.dev = dir.filePath("dev"); // no standard port and no adapter here
    roots.sysTty = dir.filePath("sys");
    // COM8 is dropped because its device does not exist. The rest come sorted by number, COM3
    // before COM7, although the file lists them the other way round.
    QCOMPARE(platform::ComPortNames(f.fileName(), roots), (QStringList{"COM3", "COM7"}));
}

void CommXTest::opensTheMappedDevice()
{
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    QCOMPARE(port.DeviceName(), pty.path);
    QCOMPARE(openError(port), QString());
    QVERIFY(port.IsOpen());
    QVERIFY(port.TransString("ABC"));
    // TransString hands the bytes on and returns before they reach the master, hence the wait.
    QVERIFY(QTest::qWaitFor([&] { return pty.readAll() == "ABC"; }, 5000));
}

void CommXTest::openErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause"); // PTY: the pseudo-terminal's device
    QTest::newRow("missing device") << "missing" << "/dev/no-such-tty: No such file or directory";
    QTest::newRow("no serial device") << "null" << "/dev/null: Inappropriate ioctl for device (not a serial port)";
    // Refusing a port this same object already opened gives no cause, so why stays empty.
    QTest::newRow("already open here") << "open" << "";
    QTest::newRow("open elsewhere") << "elsewhere" << "PTY: Device or resource busy (in use by another program)";
}

void CommXTest::openErrors()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    Pty pty;
    const MappedPort map(kind == "missing" ? QStringLiteral("/dev/no-such-tty")
                         : kind == "null" ? QStringLiteral("/dev/null")
                                          : pty.path);
    TCommX port;
    map.onto(port);
    TCommX other;
    map.onto(other);
    QString why;
    if (kind == "open") {
        QCOMPARE(openError(port), QString());
        // A second open of the same object throws but leaves the port open.
        QCOMPARE(openError(port, &why), QStringLiteral("ポートは、すでにオープンされています"));
        QVERIFY(port.IsOpen());
    } else if (kind == "elsewhere") {
        QCOMPARE(openError(other), QString());
        QCOMPARE(openError(port, &why), QStringLiteral("ポートをオープンできませんでした"));
        other.PortClose();
        QCOMPARE(openError(port), QString()); // free again
    } else {
        QCOMPARE(openError(port, &why), QStringLiteral("ポートをオープンできませんでした"));
        QVERIFY(!port.IsOpen());
    }
    // The expected cause contains the word PTY where the pseudo-terminal's path belongs; the path
    // is known only at run time, so it is put in here.
    QCOMPARE(why, cause.replace(QStringLiteral("PTY"), pty.path));
}

void CommXTest::settingErrorsCloseThePort_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("message");
    QTest::newRow("bit rate") << "BitRate" << "通信速度の設定でエラーが発生しました";
    QTest::newRow("bit rate below 10") << "BitRate5" << "通信速度の設定でエラーが発生しました";
    QTest::newRow("char size") << "CharSize" << "通信ビット数の設定でエラーが発生しました";
    QTest::newRow("1.5 stop bits with 8 bits") << "StopBit" << "通信ストップビット数の設定でエラーが発生しました";
    QTest::newRow("time-out") << "TimeOut" << "通信タイムアウト時間の設定で失敗しました";
    QTest::newRow("xon equals xoff") << "Xon" << "Ｘｏｎ文字の設定でエラーが発生しました";
    QTest::newRow("queue size") << "Buffers" << "通信用ポートのバッファを準備できませんでした";
    // A pseudo-terminal keeps no parity and only eight data bits, without an error.
    QTest::newRow("parity the line does not take") << "Parity" << "通信パリティチェックの設定でエラーが発生しました";
    QTest::newRow("char size the line does not take") << "CharSize7" << "通信ビット数の設定でエラーが発生しました";
}

void CommXTest::settingErrorsCloseThePort()
{
    QFETCH(QString, setting);
    QFETCH(QString, message);
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    // Each entry spoils one property before the open; the keys match the setting column of the
    // data rows.
    const QHash<QString, std::function<void()>> spoil{
        {"BitRate", [&] { port.BitRate = 12345; }},   {"BitRate5", [&] { port.BitRate = 5; }},
        {"CharSize", [&] { port.CharSize = 9; }},     {"StopBit", [&] { port.StopBit = csb1p5; }},
        {"TimeOut", [&] { port.TimeOutTrans = -1; }}, {"Xon", [&] { port.XonChar = port.XoffChar; }},
        {"Buffers", [&] { port.BufLenTrans = 0; }},   {"Parity", [&] { port.ParityBit = cpbEven; }},
        {"CharSize7", [&] { port.CharSize = 7; }},
    };
    spoil[setting]();
    QCOMPARE(openError(port), message);
    QVERIFY(!port.IsOpen());
    // A fresh object opening the same device shows that the failed open released it.
    TCommX again; // the device was let go
    map.onto(again);
    QCOMPARE(openError(again), QString());
}

void CommXTest::bigBlockGoesInChunks()
{
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    QCOMPARE(openError(port), QString());
    QByteArray block(5000, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    QList<int> chunks;
    connect(&port, &TCommX::ChunkQueued, this, [&](int size) { chunks.append(size); });
    QVERIFY(port.TransString(block));
    // ChunkQueued fires inside TransString, so all sizes are recorded when it returns. 5000 bytes
    // give two chunks of 2048 and a rest of 904.
    QCOMPARE(chunks, (QList<int>{2048, 2048, 904}));
    QByteArray seen;
    QVERIFY(QTest::qWaitFor([&] { return (seen += pty.readAll()).size() >= block.size(); }, 5000));
    QCOMPARE(seen, block); // each byte once, in order
    // The transmit length drops to 0 only after every chunk has reached the line.
    QVERIFY(QTest::qWaitFor([&] { return port.GetTransLength() == 0; }, 5000));
}

void CommXTest::receiveArrivesOnTheOwnersThread()
{
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    QByteArray got;
    bool otherThread = false;
    connect(&port, &TCommX::OnReceive, this, [&](int size) {
        // Set if any call of the handler runs off the test object's thread.
        otherThread |= QThread::currentThread() != thread();
        QByteArray buf(size, '\0');
        // A failed read returns a negative count, and QByteArray::left with a negative length
        // yields the whole zero-filled buffer. qMax therefore keeps zeros out of got.
        const int n = port.ReceiveBlock(reinterpret_cast<std::uint8_t *>(buf.data()), size);
        got += buf.left(qMax(n, 0));
    });
    QCOMPARE(openError(port), QString());
    QVERIFY(pty.send("\x02hello\r"));
    QVERIFY(QTest::qWaitFor([&] { return got == "\x02hello\r"; }, 5000));
    QVERIFY(pty.send("more"));
    QVERIFY(QTest::qWaitFor([&] { return got.endsWith("more"); }, 5000));
    QVERIFY(!otherThread);
}

void CommXTest::unreadBytesWaitForTheNextRead()
{
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    int events = 0;
    // The handler reads nothing, so all three bytes stay in the component's buffer.
    connect(&port, &TCommX::OnReceive, this, [&] { ++events; }); // reads nothing
    QCOMPARE(openError(port), QString());
    QVERIFY(pty.send("abc"));
    QVERIFY(QTest::qWaitFor([&] { return events == 1; }, 5000));
    QCOMPARE(port.GetReceiveLength(), 3);
    std::uint8_t buf[8];
    QCOMPARE(port.ReceiveBlock(buf, 2), 2);
    // After two of the three bytes are read, a second OnReceive follows for the remaining byte
    // without new data from the far end.
    QVERIFY(QTest::qWaitFor([&] { return events == 2; }, 5000)); // one byte still waits
    QCOMPARE(port.ReceiveChar(), int('c'));
    // ReceiveChar reports -1 once the buffer is empty.
    QCOMPARE(port.ReceiveChar(), -1); // nothing left
}

void CommXTest::modemLinesOfAPseudoTerminal()
{
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    // Modem lines read false while the port is closed.
    QVERIFY(!port.IsCtsSignal()); // closed
    QCOMPARE(openError(port), QString());
    // A pseudo-terminal has no modem lines or break; these calls must not throw or leave the port
    // unable to write.
    port.SetRtsSignal(true);
    port.SetDtrSignal(true);
    port.SendBreak();
    QVERIFY(!port.IsRingSignal());
    port.ClearTransBuf();
    port.ClearReceiveBuf();
    QVERIFY(port.TransString("ok")); // the refused requests did not hurt
    QVERIFY(QTest::qWaitFor([&] { return pty.readAll() == "ok"; }, 5000));
}

void CommXTest::bitRateWhileClosedWaitsForOpen()
{
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    // Set before opening, the rate is applied by PortOpen.
    port.BitRate = 9600;
    QCOMPARE(openError(port), QString());
    QCOMPARE(pty.slaveSpeed(), int(B9600));
    port.PortClose();
    port.BitRate = 38400;
    // Changing BitRate on a closed port leaves the device's speed alone until the next open.
    QCOMPARE(pty.slaveSpeed(), int(B9600));
    QCOMPARE(openError(port), QString());
    QCOMPARE(pty.slaveSpeed(), int(B38400));
}

void CommXTest::closeAndReopen()
{
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    // Three rounds show that one object can be opened again after PortClose. While closed,
    // TransChar refuses and ReceiveChar gives nothing.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(openError(port), QString());
        QVERIFY(port.TransString(QByteArray::number(round)));
        QVERIFY(QTest::qWaitFor([&] { return pty.readAll() == QByteArray::number(round); }, 5000));
        port.PortClose();
        QVERIFY(!port.IsOpen());
        QVERIFY(!port.TransChar('x'));
        QCOMPARE(port.ReceiveChar(), -1);
    }
}

void CommXTest::rtsDelay_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("ms");
    QTest::newRow("9600") << 9600 << 2;
    QTest::newRow("19200") << 19200 << 1;
    QTest::newRow("38400") << 38400 << 1;
}

void CommXTest::rtsDelay()
{
    QFETCH(int, rate);
    QFETCH(int, ms);
    // No device is mapped or opened, so the delay is worked out from BitRate alone: 9600 gives 2
    // ms, while 19200 and 38400 give 1 ms.
    TCommX port;
    port.BitRate = rate;
    QCOMPARE(port.RtsDelayMs(), ms);
}

// The far end hangs up under the open port: one report, no further events, writes
// refused; once a device is back under the same name the port opens again.
void CommXTest::lostLineIsReportedOnceAndReopens()
{
    QTemporaryDir dir;
    // The INI maps this symlink rather than the pty itself. After the hang-up the link can be
    // pointed at a new pty under the same name.
    const QString name = dir.filePath("ttyUSB-by-id");
    auto pty = std::make_unique<Pty>();
    QVERIFY(QFile::link(pty->path, name));
    const MappedPort map(name);
    TCommX port;
    map.onto(port);
    int lost = 0, received = 0;
    connect(&port, &TCommX::OnLineLost, this, [&] { ++lost; });
    connect(&port, &TCommX::OnReceive, this, [&] { ++received; });
    QCOMPARE(openError(port), QString());
    // Counts the events posted to port from here on.
    PostedEvents posted(&port);

    pty->hangUp();
    QVERIFY(QTest::qWaitFor([&] { return lost == 1; }, 5000));
    QVERIFY(port.LineLost());
    const int postedAtLoss = posted.count;
    // 200 turns of the event queue with no new posted event show that the component stopped
    // working on the lost line instead of reporting it again.
    turnEventQueue(200);
    QCOMPARE(posted.count, postedAtLoss);
    QCOMPARE(lost, 1);
    QCOMPARE(received, 0);
    QVERIFY(!port.TransString("x"));

    // The port is closed before the link is replaced. The assignment creates the new Pty before it
    // destroys the old one.
    port.PortClose();
    pty = std::make_unique<Pty>(); // plugged in again
    QVERIFY(QFile::remove(name) && QFile::link(pty->path, name));
    QCOMPARE(openError(port), QString());
    // A successful open clears the lost state.
    QVERIFY(!port.LineLost());
    QVERIFY(port.TransString("back"));
    QVERIFY(QTest::qWaitFor([&] { return pty->readAll() == "back"; }, 5000));
}

// The far end stops reading: a purge ends the write that waits for room at once (not
// after TimeOutTrans) and nothing of the purged bytes goes out afterwards.
void CommXTest::purgeWakesAWriteTheLineRefuses()
{
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    // The time-out is far beyond the 5-second wait below, so a write that ends in time was ended
    // by the purge.
    port.TimeOutTrans = 600000;
    port.BufLenTrans = 65536;
    QCOMPARE(openError(port), QString());
    const int before = pty.fillLine(); // the writer finds no room and waits
    QVERIFY(before > 0);
    // 16 × 65536 bytes of 'p' are queued behind a line that takes no more, so the writer blocks.
    QVERIFY(port.TransString(QByteArray(16 * 65536, 'p')));

    // ClearTransBuf runs on another thread so that the test can keep waiting with a time limit
    // even if the purge blocks.
    auto purge = std::async(std::launch::async, [&port] { port.ClearTransBuf(); });
    const bool woke = QTest::qWaitFor(
        [&] { return purge.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
    if (!woke)
        pty.hangUp(); // frees the waiting writer so that the test can end
    // The future from std::async blocks in its destructor until the task ends, so without the
    // hang-up a stuck purge would hang the test here.
    purge.wait();
    QVERIFY(woke);
    QCOMPARE(port.GetTransLength(), 0);

    QVERIFY(port.TransString("END"));
    QByteArray seen;
    QVERIFY(QTest::qWaitFor([&] { return (seen += pty.readAll()).endsWith("END"); }, 5000));
    // Everything read is at most the filler that fillLine put in the line plus END. Finding no 'p'
    // means no purged byte went out after the purge.
    QVERIFY2(seen.size() - 3 <= before, qPrintable(QString::number(seen.size())));
    QVERIFY(!seen.contains('p'));
}

void CommXTest::anotherProgramsPortIsRefused_data()
{
    QTest::addColumn<QString>("use"); // how another program uses the pseudo-terminal
    QTest::addColumn<bool>("refused");
    QTest::newRow("held open") << "open" << true;
    QTest::newRow("lock file") << "lock" << true;
    QTest::newRow("lock file of a program that is gone") << "stale lock" << false;
    QTest::newRow("lock file of this program") << "own lock" << false;
    QTest::newRow("its far end, held by the simulator") << "simulator" << false;
}

// A port that another program holds open, or has locked in the UUCP way, is refused with
// the message of a port that does not open; the log line names the program and its id.
void CommXTest::anotherProgramsPortIsRefused()
{
    QFETCH(QString, use);
    QFETCH(bool, refused);
    Pty pty;
    for (int fd : {pty.master, pty.slave}) // the programs started here inherit neither
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    QTemporaryDir lockDir;
    QProcess other;
    QString device = pty.path;
    QString lockFile;
    if (use == "simulator") {
        QTemporaryDir linkDir;
        // The simulator prints a line "pty <device> link". The device captured from it is the pty
        // whose other end the simulator holds.
        other.start(QStringLiteral(QV5SIM_EXE), {"-t", "pty", "--pty-link", linkDir.filePath("tty")});
        QString out;
        const QRegularExpression line(QStringLiteral("pty (\\S+) link"));
        QVERIFY(QTest::qWaitFor([&] { return line.match(out += QString::fromUtf8(other.readAllStandardOutput())).hasMatch(); },
                                10000));
        device = line.match(out).captured(1);
    } else {
        if (use == "open")
            other.setStandardInputFile(pty.path);
        // sleep 600 keeps the other program alive through the check. In the "open" row its
        // standard input is the pty, so it holds the device open.
        other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(other.waitForStarted());
    }
    const QString program = use == "simulator" ? QStringLiteral("qv5sim") : QStringLiteral("sleep");
    qint64 pid = other.processId();
    if (use == "stale lock") {
        QFile max(QStringLiteral("/proc/sys/kernel/pid_max"));
        QVERIFY(max.open(QIODevice::ReadOnly));
        // pid_max lies above every process id, so the lock names no living process.
        pid = max.readAll().trimmed().toLongLong(); // above every process id
    }
    if (use == "own lock")
        pid = QCoreApplication::applicationPid();
    if (use.contains("lock")) {
        // The lock name is LCK.. plus the device path without /dev/ and with slashes turned into
        // underscores; for example, /dev/pts/3 gives LCK..pts_3.
        lockFile = lockDir.filePath(QStringLiteral("LCK..") + QString(device).remove(QStringLiteral("/dev/")).replace(u'/', u'_'));
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The pid is written right-aligned in ten characters and ends with a newline.
        f.write(QStringLiteral("%1\n").arg(pid, 10).toLatin1());
    }

    const MappedPort map(device);
    TCommX port;
    map.onto(port);
    // The first directory is never created, so the lock can only be found in the second.
    port.UseRoots.lockDirs = {lockDir.filePath("none"), lockDir.path()};
    QString cause;
    const QString message = openError(port, &cause);
    // The other program is stopped only after the open was tried, so it still held or locked the
    // port at that moment.
    other.kill();
    other.waitForFinished();
    if (!refused) {
        QCOMPARE(message, QString());
        return;
    }
    QCOMPARE(message, QStringLiteral("ポートをオープンできませんでした"));
    QString how = QStringLiteral("%1, pid %2").arg(program).arg(pid);
    if (!lockFile.isEmpty())
        how += QStringLiteral("; lock file ") + lockFile;
    // For example: "/dev/pts/3: in use by another program (sleep, pid 1234; lock file
    // …/LCK..pts_3)".
    QCOMPARE(cause, QStringLiteral("%1: in use by another program (%2)").arg(device, how));
}

void CommXTest::fullRingKeepsReceiving_data()
{
    QTest::addColumn<QByteArray>("first");  // sent before the ring is full
    QTest::addColumn<QByteArray>("second"); // sent after
    QTest::newRow("a read fills the ring exactly, bytes left") << QByteArray("0123456789ABCDE") << QByteArray();
    // (the bytes left wake the receive thread again, which finds the ring full)
    QTest::newRow("the ring is full when bytes come") << QByteArray("0123456789") << QByteArray("ABCDE");
}

// The serial transport as the link uses it, with a receive ring of 10 bytes: what a full
// ring leaves in the driver comes with the read events that follow the receive pass.
void CommXTest::fullRingKeepsReceiving()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    constexpr int kRing = 10;
    Pty pty;
    const MappedPort map(pty.path);
    TCommX port;
    map.onto(port);
    SerialTransport transport(port);
    QByteArray ring;
    QByteArray taken;
    int fullEvents = 0;
    connect(&transport, &LinkTransport::BytesReady, this, [&] {
        std::uint8_t buf[kRing];
        // room is what the ring can still take. At 0 the event is counted and Read is asked for no
        // bytes.
        const int room = kRing - int(ring.size());
        fullEvents += room == 0 ? 1 : 0;
        const int n = transport.Read(buf, room);
        ring.append(reinterpret_cast<const char *>(buf), n);
    });
    transport.Open();
    QVERIFY(transport.IsOpen());
    QVERIFY(pty.send(first));
    // Both rows fill the ring. Fifteen bytes leave five in the driver; ten bytes fill it exactly,
    // and five more are sent after that.
    QVERIFY(QTest::qWaitFor([&] { return ring.size() == kRing; }, 5000));
    if (!second.isEmpty())
        QVERIFY(pty.send(second));
    QVERIFY(QTest::qWaitFor([&] { return fullEvents > 0; }, 5000)); // a read event found no room
    // Emptying the ring and calling ResumeReads act as the link's receive pass. The held-back
    // bytes must then come in the read events that follow.
    taken = std::exchange(ring, {}); // the receive pass empties the ring
    transport.ResumeReads();
    QVERIFY2(QTest::qWaitFor([&] { return taken.size() + ring.size() == first.size() + second.size(); }, 5000),
             qPrintable(QString::number(ring.size())));
    // Every byte arrives once and in order across the two passes.
    QCOMPARE(taken + ring, first + second);
}

QTEST_GUILESS_MAIN(CommXTest)
#include "tst_commx.moc"
