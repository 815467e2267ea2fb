/*
 * Presents the simulated device to a host program as a pseudo-terminal in raw mode. open creates
 * the pair, sets the slave's initial speed from the device, and watches the non-blocking master
 * with socket notifiers; bytes read from the master go to the device and device output is queued
 * and written back. Both directions are dropped while the rate the host set differs from the
 * device's line speed. hangUp and plugIn close and reopen the pair, keeping the optional symbolic
 * link name across them.
 */
#include "PtyTransport.h"

#include "Device.h"

#include <QFile>
#include <QSocketNotifier>
#include <array>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace qv5sim {

namespace {

// Bytes kept for a program that does not read; older ones are dropped beyond this.
constexpr qsizetype MaxPending = 64 * 1024;

// Only these rates are recognised; a host rate outside the table makes hostSpeed return -1.
constexpr std::array<std::pair<speed_t, int>, 6> Speeds{{
    {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
}};

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PtyTransport::PtyTransport(Device *device, QObject *parent)
    : Transport(device, parent)
{
}

PtyTransport::~PtyTransport()
{
    close();
}

// Closing first means a second open gets a new pair, and a new device path, instead of leaking the
// old one.
bool PtyTransport::open(QString *error)
{
    close();
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = systemError("openpty");
        m_master = m_slave = -1;
        return false;
    }
    // If the device's speed is not in the table, the slave keeps whatever speed raw mode leaves
    // it.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    // The line starts at the device's rate; from then on the program sets it.
    for (const auto &[code, rate] : Speeds)
        if (device() && rate == device()->lineSpeed())
            ::cfsetspeed(&tio, code);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_path = QString::fromLocal8Bit(name);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyTransport::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // The write notifier stays off until a write leaves bytes pending, so it does not fire on an
    // always-writable master.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyTransport::flushPending);
    attach();
    return true;
}

void PtyTransport::close()
{
    // A closed transport does nothing, so disconnected is emitted once per open.
    if (m_master < 0)
        return;
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    ::close(m_master);
    ::close(m_slave);
    m_master = m_slave = -1;
    m_pending.clear();
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    m_link.clear();
    m_path.clear();
    Q_EMIT disconnected();
}

bool PtyTransport::addLink(const QString &linkPath, QString *error)
{
    // Any file already at linkPath is removed first, even if the link then cannot be made.
    QFile::remove(linkPath);
    if (m_path.isEmpty() || !QFile::link(m_path, linkPath)) {
        if (error)
            *error = QStringLiteral("cannot link %1 to %2").arg(linkPath, m_path);
        return false;
    }
    m_link = linkPath;
    return true;
}

void PtyTransport::hangUp()
{
    // close clears m_link, so the name is saved before it and kept for plugIn.
    const QString link = m_link;
    close();
    m_unpluggedLink = link;
}

bool PtyTransport::plugIn(QString *error)
{
    const QString link = m_unpluggedLink;
    m_unpluggedLink.clear();
    // open can give a new slave path; the saved link is recreated to point at it.
    return open(error) && (link.isEmpty() || addLink(link, error));
}

void PtyTransport::readMaster()
{
    char buf[1024];
    for (;;) {
        // Reads until the non-blocking master is drained; a chunk read while the rates differ is
        // discarded.
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            if (speedsMatch())
                deliver(QByteArray(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: drained. EIO: no one holds the slave open, which cannot last
        // while we keep it open ourselves.
        return;
    }
}

int PtyTransport::hostSpeed() const
{
    termios tio{};
    // 0 when closed or when the slave's settings cannot be read.
    if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0)
        return 0;
    for (const auto &[code, rate] : Speeds)
        if (::cfgetospeed(&tio) == code)
            return rate;
    return -1;
}

bool PtyTransport::speedsMatch() const
{
    // With no device, or a device speed of 0, any host rate matches.
    const int wanted = device() ? device()->lineSpeed() : 0;
    return wanted == 0 || hostSpeed() == wanted;
}

void PtyTransport::write(const QByteArray &bytes)
{
    if (!speedsMatch())
        return;
    m_pending.append(bytes);
    // Keeps only the newest 64 KiB: 61440 pending plus 8192 new drops the oldest 4096.
    if (m_pending.size() > MaxPending)
        m_pending.remove(0, m_pending.size() - MaxPending);
    flushPending();
}

void PtyTransport::flushPending()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Any other result, as when the master would block, stops here and leaves the rest for the
        // write notifier.
        break;
    }
    m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

} // namespace qv5sim
