// The reader behind a pseudo-terminal, opened the way the program opens a
// serial device.
#include "PtyTransport.h"
#include "SimRig.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace simtest;

namespace {

// The program's end: the slave device, read through a notifier.
class SerialEnd {
public:
    // Opens the path read-write and non-blocking, with O_NOCTTY so the terminal does not become
    // this process's controlling terminal. On failure m_fd stays negative, no notifier is made,
    // and isOpen() reports false.
    explicit SerialEnd(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (m_fd < 0)
            return;
        // The notifier fires when the slave has bytes to read. The handler feeds everything it
        // reads into one decoder, so a frame split across reads still comes out whole, and each
        // event the decoder emits is appended to frames.
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char buf[512];
            ssize_t n;
            // The loop drains the device. With O_NONBLOCK, read returns -1 once nothing is left
            // instead of blocking the event loop.
            while ((n = ::read(m_fd, buf, sizeof buf)) > 0) {
                m_decoder.feed(QByteArrayView(buf, n), [this](const FrameDecoder::Event &e) {
                    frames.append(e.frame);
                });
            }
        });
    }
    // The notifier goes first so that it never watches a descriptor that has already been closed.
    ~SerialEnd()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Clears frames before writing, so the first frame seen afterwards is the answer to this
    // request. The request is encoded for reader ID 0. A short write gives "write failed".
    // Otherwise the result is the text of the first frame, or an empty string if waitUntil gives
    // up.
    QString ask(char code, const char *data)
    {
        frames.clear();
        const QByteArray bytes = encodeFrame(0, quint8(code), hex(data));
        if (::write(m_fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            return QStringLiteral("write failed");
        return waitUntil([this] { return !frames.isEmpty(); }) ? text(frames.first()) : QString();
    }

    // Filled only by the notifier handler, and public so tests can inspect the frames directly.
    QList<Frame> frames;

private:
    // Negative when the open failed. Every other member checks or uses it as is.
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    FrameDecoder m_decoder;
};

} // namespace

class SimPtyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersOnTheSlaveDevice();
    void deviceOutlivesTheProgramClosingIt();
    void linkNamesTheDeviceUntilClosed();
    void lineHangsUpAndComesBack();
};

// Checks that the transport hands out a real terminal under /dev/, and that the terminal is raw
// with ECHO and ICANON cleared. Otherwise the program's own request would come back as the first
// frame, or bytes would be held until a newline.
void SimPtyTest::answersOnTheSlaveDevice()
{
    ReaderDevice reader;
    PtyTransport pty(&reader);
    QString problem;
    QVERIFY2(pty.open(&problem), qPrintable(problem));
    QVERIFY(pty.devicePath().startsWith(QLatin1String("/dev/")));
    SerialEnd serial(pty.devicePath());
    QVERIFY(serial.isOpen());
    QVERIFY(::isatty(serial.fd()));
    termios tio{};
    QCOMPARE(::tcgetattr(serial.fd(), &tio), 0);
    QCOMPARE(tio.c_lflag & (ECHO | ICANON), tcflag_t(0)); // raw: nothing echoed or held back
    // The first frame back is the answer, not an echo of the request.
    QCOMPARE(serial.ask('O', "90 00"), QStringLiteral("0 90 31 32 35"));
    // A second exchange on the same descriptor shows the decoder and the line stay usable after
    // the first answer.
    QCOMPARE(serial.ask('x', "F0 00 00"), QStringLiteral("0 F0 03"));
}

// The first SerialEnd closes its descriptor at the end of its scope. Opening the same path again
// must still reach a reader that answers, so closing the slave must not tear the transport down.
void SimPtyTest::deviceOutlivesTheProgramClosingIt()
{
    ReaderDevice reader;
    PtyTransport pty(&reader);
    QVERIFY(pty.open());
    {
        SerialEnd first(pty.devicePath());
        QCOMPARE(first.ask('O', "09"), QStringLiteral("0 09 D5"));
    }
    SerialEnd again(pty.devicePath());
    QVERIFY(again.isOpen());
    QCOMPARE(again.ask('O', "09"), QStringLiteral("0 09 D5"));
}

// addLink makes a symlink whose target is exactly devicePath(). Opening the link reaches the same
// reader, and close() removes the link.
void SimPtyTest::linkNamesTheDeviceUntilClosed()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("COM1"));
    ReaderDevice reader;
    PtyTransport pty(&reader);
    QVERIFY(pty.open());
    QVERIFY(pty.addLink(link));
    QCOMPARE(QFileInfo(link).symLinkTarget(), pty.devicePath());
    {
        SerialEnd serial(link);
        QCOMPARE(serial.ask('O', "93"), QStringLiteral("0 93 51 56 35 2D 53 49 4D"));
    }
    pty.close();
    // exists() follows the link, so a dangling link would also give false. The isSymLink() check
    // below proves the link itself is gone.
    QVERIFY(!QFileInfo::exists(link));
    QVERIFY(!QFileInfo(link).isSymLink());
}

// An unplugged adapter: the program's end hangs up and the link goes; plugged in again,
// the same link names a new device that answers.
void SimPtyTest::lineHangsUpAndComesBack()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("usb-adapter"));
    ReaderDevice reader;
    PtyTransport pty(&reader);
    QVERIFY(pty.open());
    QVERIFY(pty.addLink(link));
    SerialEnd before(link);
    QCOMPARE(before.ask('O', "93"), QStringLiteral("0 93 51 56 35 2D 53 49 4D"));

    // hangUp drops the connection and removes the link while "before" still holds its descriptor
    // open.
    pty.hangUp();
    QVERIFY(!pty.isConnected());
    QVERIFY(!QFileInfo(link).isSymLink());
    // A zero timeout makes poll return at once. A result of 1 means the descriptor is ready, and
    // POLLHUP says the other side hung up.
    pollfd p{before.fd(), POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 0), 1);
    QVERIFY(p.revents & POLLHUP);

    // plugIn reconnects, and the same link path now points at the current devicePath(). A fresh
    // SerialEnd opened through the link gets the usual answer.
    QVERIFY(pty.plugIn());
    QVERIFY(pty.isConnected());
    QCOMPARE(QFileInfo(link).symLinkTarget(), pty.devicePath());
    SerialEnd after(link);
    QCOMPARE(after.ask('O', "93"), QStringLiteral("0 93 51 56 35 2D 53 49 4D"));
}

QTEST_GUILESS_MAIN(SimPtyTest)
#include "tst_simpty.moc"
