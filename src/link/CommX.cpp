// The serial port component: termios settings, the transmit and receive threads, and the
// events they hand to the owner's thread.
#include "link/CommX.h"

#include "link/EventPump.h"
#include "platform/SerialPorts.h"
#include "platform/SerialPortUse.h"

#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const char *const kAlreadyOpen = "ポートは、すでにオープンされています";
const char *const kCannotOpen = "ポートをオープンできませんでした";
const char *const kNoTransThread = "送信用スレッドを生成できませんでした";
const char *const kNoReceiveThread = "受信用スレッドを生成できませんでした";
const char *const kBadBitRate = "通信速度の設定でエラーが発生しました";
const char *const kBadCharSize = "通信ビット数の設定でエラーが発生しました";
const char *const kBadParity = "通信パリティチェックの設定でエラーが発生しました";
const char *const kBadStopBit = "通信ストップビット数の設定でエラーが発生しました";
const char *const kBadFlow = "通信フロー制御の設定で失敗しました";
const char *const kBadTimeOut = "通信タイムアウト時間の設定で失敗しました";
const char *const kBadXon = "Ｘｏｎ文字の設定でエラーが発生しました";
const char *const kBadXoff = "Ｘｏｆｆ文字の設定でエラーが発生しました";
const char *const kBadBuffers = "通信用ポートのバッファを準備できませんでした";

const struct {
    int rate;
    speed_t code;
} kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool speedCode(int rate, speed_t &code)
{
    for (const auto &s : kSpeeds)
        if (s.rate == rate) {
            code = s.code;
            return true;
        }
    return false;
}

const tcflag_t kCharSizes[] = {CS5, CS6, CS7, CS8};

// Modem lines raised while the port is idle, per flow control: (DTR, RTS).
struct IdleLines {
    bool dtr;
    bool rts;
};

IdleLines idleLines(TCommFlowCtrls flow)
{
    switch (flow) {
    case cfcHalfHigh: return {true, false};
    default: return {true, true};
    }
}

bool isHalfDuplex(TCommFlowCtrls flow)
{
    return flow == cfcHalfHigh || flow == cfcHalfLow;
}

void setLine(int fd, int line, bool on)
{
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line); // a pseudo-terminal refuses: nothing to set
}

bool lineIsSet(int fd, int line)
{
    int bits = 0;
    return fd >= 0 && ::ioctl(fd, TIOCMGET, &bits) == 0 && (bits & line) != 0;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

// Errors of a device that went away (a hung-up terminal, an unplugged adapter).
bool isLineGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// One setting as termios holds it, with the message for a device that refuses it.
struct SettingBits {
    const char *refused;
    bool speed;
    tcflag_t cflag;
    tcflag_t iflag;
    int cc; // an index of c_cc, or -1
};

const SettingBits kSettingBits[] = {
    {kBadBitRate, true, 0, 0, -1},
    {kBadCharSize, false, CSIZE, 0, -1},
    {kBadParity, false, PARENB | PARODD, INPCK, -1},
    {kBadStopBit, false, CSTOPB, 0, -1},
    {kBadFlow, false, CRTSCTS, IXON | IXOFF | IXANY, -1},
    {kBadXon, false, 0, 0, VSTART},
    {kBadXoff, false, 0, 0, VSTOP},
};

void copySetting(const SettingBits &s, const termios &from, termios &to)
{
    if (s.speed) {
        ::cfsetispeed(&to, ::cfgetispeed(&from));
        ::cfsetospeed(&to, ::cfgetospeed(&from));
    }
    to.c_cflag = (to.c_cflag & ~s.cflag) | (from.c_cflag & s.cflag);
    to.c_iflag = (to.c_iflag & ~s.iflag) | (from.c_iflag & s.iflag);
    if (s.cc >= 0)
        to.c_cc[s.cc] = from.c_cc[s.cc];
}

bool sameSetting(const SettingBits &s, const termios &a, const termios &b)
{
    if (s.speed && (::cfgetispeed(&a) != ::cfgetispeed(&b) || ::cfgetospeed(&a) != ::cfgetospeed(&b)))
        return false;
    return (a.c_cflag & s.cflag) == (b.c_cflag & s.cflag) && (a.c_iflag & s.iflag) == (b.c_iflag & s.iflag)
        && (s.cc < 0 || a.c_cc[s.cc] == b.c_cc[s.cc]);
}

// Applies want to the device one setting after the other, from base (the raw line), and
// reads each back: a device may refuse a setting or leave it as it was without an error
// (a pseudo-terminal keeps no parity and eight data bits). The message of the first
// setting the device did not take, or null.
const char *settingRefused(int fd, const termios &base, const termios &want)
{
    termios tio = base;
    for (const SettingBits &s : kSettingBits) {
        copySetting(s, want, tio);
        termios got{};
        if (::tcsetattr(fd, TCSANOW, &tio) != 0 || ::tcgetattr(fd, &got) != 0 || !sameSetting(s, want, got))
            return s.refused;
    }
    return nullptr;
}

void signalEvent(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void drainEvent(int fd)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

} // namespace

// What the component shares with its threads while the port is open.
struct TCommX::Port {
    int fd = -1;
    int wakeFd = -1;  // signalled once at close, never read: every wait of the threads ends
    int purgeFd = -1; // signalled while a purge runs: the transmit thread's wait ends
    TCommX *owner = nullptr;
    unsigned generation = 0;
    std::atomic<TCommFlowCtrls> flow = cfcNone;
    std::atomic<int> timeOutTrans = 3000;
    std::atomic<int> rtsDelayMs = 2;
    std::atomic<bool> clearing = false; // a purge runs: no chunk is written meanwhile
    std::atomic<bool> lost = false;     // the line went away

    std::mutex writeLock; // writes and purges of the port
    std::mutex lock;      // everything below
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> chunks;
    int pendingBytes = 0;
    int pendingChunks = 0;
    bool stop = false;
    bool receiveArmed = true;

    std::mutex counterLock; // the line-error counters, read by all three threads
    bool countersWork = true;
    serial_icounter_struct counters{};

    std::thread transmitter;
    std::thread receiver;

    ~Port()
    {
        for (int efd : {wakeFd, purgeFd})
            if (efd >= 0)
                ::close(efd);
        if (fd >= 0) {
            ::ioctl(fd, TIOCNXCL); // the device may outlive this use (a pseudo-terminal)
            ::close(fd);
        }
    }

    void post(void (TCommX::*method)(unsigned))
    {
        TCommX *o = owner;
        const unsigned g = generation;
        QMetaObject::invokeMethod(o, [o, g, method] { (o->*method)(g); }, Qt::QueuedConnection);
    }

    void postError(int bits)
    {
        TCommX *o = owner;
        const unsigned g = generation;
        QMetaObject::invokeMethod(o, [o, g, bits] { o->deliverError(g, bits); }, Qt::QueuedConnection);
    }

    // Waits for the port (events) or the close, and with purgeWakes also for a purge;
    // false when one of those ended the wait.
    bool waitPort(short events, int timeoutMs, short &revents, bool purgeWakes = false)
    {
        pollfd fds[3] = {{fd, events, 0}, {wakeFd, POLLIN, 0}, {purgeFd, POLLIN, 0}};
        int r;
        do
            r = ::poll(fds, purgeWakes ? 3 : 2, timeoutMs);
        while (r < 0 && errno == EINTR);
        revents = r > 0 ? fds[0].revents : 0;
        return !(fds[1].revents & POLLIN) && !(purgeWakes && (fds[2].revents & POLLIN));
    }

    // The line went away: the owner hears it once.
    void lineLost()
    {
        if (!lost.exchange(true))
            post(&TCommX::deliverLost);
    }

    // New line errors and breaks since the last look, from the driver's counters.
    void checkCounters()
    {
        std::lock_guard g(counterLock);
        if (!countersWork)
            return;
        serial_icounter_struct now{};
        if (::ioctl(fd, TIOCGICOUNT, &now) != 0) {
            countersWork = false; // a pseudo-terminal or a driver without counters
            return;
        }
        int bits = 0;
        if (now.overrun != counters.overrun || now.buf_overrun != counters.buf_overrun)
            bits |= ErrOverrun;
        if (now.parity != counters.parity)
            bits |= ErrParity;
        if (now.frame != counters.frame)
            bits |= ErrFraming;
        const bool brk = now.brk != counters.brk;
        counters = now;
        if (bits)
            postError(bits);
        if (brk)
            post(&TCommX::deliverBreak);
    }

    void halfDuplex(bool start)
    {
        if (!isHalfDuplex(flow))
            return;
        const bool rtsWhileSending = flow == cfcHalfHigh;
        if (start) {
            sleepMs(50);
            setLine(fd, TIOCM_RTS, rtsWhileSending);
            sleepMs(rtsDelayMs);
        } else {
            ::tcdrain(fd);
            sleepMs(rtsDelayMs);
            setLine(fd, TIOCM_RTS, !rtsWhileSending);
        }
    }

    bool clearingOrStopping()
    {
        std::lock_guard g(lock);
        return clearing || stop || lost;
    }

    // Writes one chunk; a partial write goes on with the rest. A line that takes nothing
    // for the transmit time-out, a purge, the close or the loss of the line gives the
    // chunk up.
    void writeChunk(const std::vector<std::uint8_t> &chunk)
    {
        size_t done = 0;
        while (done < chunk.size() && !clearingOrStopping()) {
            short revents = 0;
            if (!waitPort(POLLOUT, timeOutTrans, revents, true))
                return;
            if (revents & kHangUp) {
                lineLost();
                return;
            }
            if (!(revents & POLLOUT))
                return;
            ssize_t n;
            {
                std::lock_guard g(writeLock);
                if (clearing) // purged while this thread waited
                    return;
                n = ::write(fd, chunk.data() + done, chunk.size() - done);
            }
            if (n > 0)
                done += size_t(n);
            else if (n < 0 && isLineGone(errno)) {
                lineLost();
                return;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                checkCounters();
                return;
            }
        }
    }

    void transmitLoop()
    {
        std::unique_lock lk(lock);
        for (;;) {
            changed.wait(lk, [this] { return stop || !chunks.empty(); });
            if (stop)
                return;
            bool burst = false;
            while (!chunks.empty() && !stop) {
                const std::vector<std::uint8_t> chunk = std::move(chunks.front());
                chunks.pop_front();
                const bool skip = clearing;
                lk.unlock();
                if (!skip) {
                    if (!burst)
                        halfDuplex(true);
                    burst = true;
                    writeChunk(chunk);
                }
                lk.lock();
                const bool wasFull = pendingChunks >= MaxQueuedChunks;
                pendingBytes = std::max(0, pendingBytes - int(chunk.size()));
                pendingChunks = std::max(0, pendingChunks - 1);
                changed.notify_all();
                if (wasFull) // wakes a TransBlock waiting for room
                    QMetaObject::invokeMethod(owner, [] {}, Qt::QueuedConnection);
            }
            if (burst) {
                lk.unlock();
                halfDuplex(false);
                lk.lock();
            }
        }
    }

    void receiveLoop()
    {
        for (;;) {
            {
                std::unique_lock lk(lock);
                changed.wait(lk, [this] { return stop || receiveArmed; });
                if (stop)
                    return;
            }
            short revents = 0;
            if (!waitPort(POLLIN | POLLPRI, -1, revents))
                return;
            // A hung-up terminal also reports POLLIN, with nothing to read: watching it
            // further would only spin.
            if ((revents & kHangUp) || lost) {
                lineLost();
                std::unique_lock lk(lock);
                changed.wait(lk, [this] { return stop; });
                return;
            }
            checkCounters();
            if (revents & POLLIN) {
                {
                    std::lock_guard g(lock);
                    receiveArmed = false; // until the owner has read
                }
                post(&TCommX::deliverReceive);
            }
        }
    }
};

TCommX::TCommX(QObject *parent) : QObject(parent) {}

TCommX::~TCommX()
{
    PortClose();
}

QString TCommX::DeviceName() const
{
    return DeviceOf ? DeviceOf(PortNo) : platform::ComPortDevice(PortNo, QString());
}

bool TCommX::IsOpen() const
{
    return port_ != nullptr;
}

int TCommX::RtsDelayMs() const
{
    return BitRate >= 10 ? 1000 / (BitRate / 10) + 1 : 1;
}

bool TCommX::LineLost() const
{
    return port_ && port_->lost;
}

void TCommX::checkSettings() const
{
    if (BufLenTrans <= 0 || BufLenReceive <= 0)
        throw ECommError(text(kBadBuffers));
}

void TCommX::ApplySettings()
{
    if (!port_)
        return;
    const int fd = port_->fd;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        throw ECommError(text(kBadBitRate));
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const termios raw = tio;

    speed_t speed{};
    if (BitRate < 10 || !speedCode(BitRate, speed) || ::cfsetispeed(&tio, speed) != 0
        || ::cfsetospeed(&tio, speed) != 0)
        throw ECommError(text(kBadBitRate));
    if (CharSize < 5 || CharSize > 8)
        throw ECommError(text(kBadCharSize));
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | kCharSizes[CharSize - 5];
    switch (ParityBit) {
    case cpbNone: tio.c_cflag &= ~(PARENB | PARODD); break;
    case cpbOdd: tio.c_cflag |= PARENB | PARODD; tio.c_iflag |= INPCK; break;
    case cpbEven: tio.c_cflag = (tio.c_cflag | PARENB) & ~PARODD; tio.c_iflag |= INPCK; break;
    default: throw ECommError(text(kBadParity));
    }
    // One and a half stop bits exist only with five data bits, where the UART sends them
    // for "two".
    if (StopBit == csb1)
        tio.c_cflag &= ~CSTOPB;
    else if (StopBit == csb2 || (StopBit == csb1p5 && CharSize == 5))
        tio.c_cflag |= CSTOPB;
    else
        throw ECommError(text(kBadStopBit));
    if (FlowCtrl < cfcRtsCts || FlowCtrl > cfcNone)
        throw ECommError(text(kBadFlow));
    // Hardware flow of DSR/DTR has no termios flag: that choice keeps both lines raised.
    if (FlowCtrl == cfcRtsCts)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~CRTSCTS;
    if (FlowCtrl == cfcXonXoff)
        tio.c_iflag |= IXON | IXOFF;
    else
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (TimeOutTrans < 0 || TimeOutReceive < 0)
        throw ECommError(text(kBadTimeOut));
    if (XonChar == XoffChar)
        throw ECommError(text(kBadXon));
    tio.c_cc[VSTART] = cc_t(XonChar);
    tio.c_cc[VSTOP] = cc_t(XoffChar);
    if (const char *refused = settingRefused(fd, raw, tio))
        throw ECommError(text(refused));

    const IdleLines lines = idleLines(FlowCtrl);
    setLine(fd, TIOCM_DTR, lines.dtr);
    if (FlowCtrl != cfcRtsCts)
        setLine(fd, TIOCM_RTS, lines.rts);
    port_->flow = FlowCtrl;
    port_->timeOutTrans = TimeOutTrans;
    port_->rtsDelayMs = RtsDelayMs();
}

void TCommX::PortOpen()
{
    if (port_)
        throw ECommError(text(kAlreadyOpen));
    const QString device = DeviceName();
    if (device.isEmpty())
        throw ECommError(text(kCannotOpen), QStringLiteral("COM%1: no such port").arg(PortNo));
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const std::optional<platform::PortUser> user =
            error == EBUSY ? platform::OtherUserOf(device, UseRoots) : std::nullopt; // its exclusive open
        throw ECommError(text(kCannotOpen),
                         user ? platform::PortInUse(device, *user) : platform::SerialOpenFailure(device, error));
    }
    // No sharing: other instances of this one (the lock), later openers (TIOCEXCL), and a
    // program that holds the terminal open already or has locked it the UUCP way.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno;
        ::close(fd);
        throw ECommError(text(kCannotOpen), platform::SerialOpenFailure(device, error));
    }
    if (const std::optional<platform::PortUser> user = platform::OtherUserOf(device, UseRoots)) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        throw ECommError(text(kCannotOpen), platform::PortInUse(device, *user));
    }
    port_ = std::make_unique<Port>();
    port_->fd = fd;
    port_->owner = this;
    port_->generation = ++generation_;
    try {
        checkSettings();
        ::tcflush(fd, TCIOFLUSH);
        ApplySettings();
        if (::ioctl(fd, TIOCGICOUNT, &port_->counters) != 0)
            port_->countersWork = false;
        startThreads();
    } catch (const ECommError &) {
        PortClose();
        throw;
    }
}

void TCommX::startThreads()
{
    port_->wakeFd = ::eventfd(0, EFD_CLOEXEC);
    port_->purgeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (port_->wakeFd < 0 || port_->purgeFd < 0)
        throw ECommError(text(kNoTransThread));
    Port *p = port_.get();
    try {
        p->transmitter = std::thread([p] { p->transmitLoop(); });
    } catch (const std::system_error &) {
        throw ECommError(text(kNoTransThread));
    }
    try {
        p->receiver = std::thread([p] { p->receiveLoop(); });
    } catch (const std::system_error &) {
        throw ECommError(text(kNoReceiveThread));
    }
}

void TCommX::PortClose()
{
    if (!port_)
        return;
    SetDtrSignal(false);
    SetRtsSignal(false);
    ClearTransBuf();
    ClearReceiveBuf();
    {
        std::lock_guard g(port_->lock);
        port_->stop = true;
    }
    port_->changed.notify_all();
    if (port_->wakeFd >= 0)
        signalEvent(port_->wakeFd);
    for (std::thread *t : {&port_->transmitter, &port_->receiver})
        if (t->joinable())
            t->join();
    port_.reset(); // closes the device; events still queued carry an old generation
    ++generation_;
}

bool TCommX::TransBlock(const std::uint8_t *buf, int len)
{
    int done = 0;
    while (done < len) {
        if (!port_ || !port_->transmitter.joinable() || port_->lost)
            return false;
        Port &p = *port_;
        std::unique_lock lk(p.lock);
        if (p.pendingChunks >= MaxQueuedChunks) {
            lk.unlock();
            // The transmit thread posts when it frees a place; the user interface runs meanwhile.
            PumpEventsUntil([this] {
                if (!port_)
                    return true;
                std::lock_guard g(port_->lock);
                return port_->pendingChunks < MaxQueuedChunks;
            });
            continue;
        }
        const int size = std::min(len - done, BufLenTrans);
        p.chunks.emplace_back(buf + done, buf + done + size);
        p.pendingBytes += size;
        p.pendingChunks += 1;
        p.changed.notify_all();
        lk.unlock();
        Q_EMIT ChunkQueued(size);
        done += size;
    }
    return true;
}

bool TCommX::TransChar(std::uint8_t c)
{
    return TransBlock(&c, 1);
}

bool TCommX::TransString(const QByteArray &s)
{
    return TransBlock(reinterpret_cast<const std::uint8_t *>(s.constData()), int(s.size()));
}

int TCommX::ReceiveBlock(std::uint8_t *buf, int len)
{
    if (!port_ || !port_->receiver.joinable() || !buf || len < 0)
        return -1;
    ssize_t n;
    do
        n = ::read(port_->fd, buf, size_t(len));
    while (n < 0 && errno == EINTR);
    if (n < 0 && isLineGone(errno)) {
        port_->lineLost();
        return -1;
    }
    if (n < 0 && errno != EAGAIN) {
        port_->checkCounters();
        return -1;
    }
    int waiting = 0;
    if (n == 0 && len > 0 && !bytesWaiting(waiting)) { // a hung-up terminal reads as empty
        port_->lineLost();
        return -1;
    }
    if (n > 0)
        rearmReceive();
    return n < 0 ? 0 : int(n);
}

int TCommX::ReceiveChar()
{
    std::uint8_t c = 0;
    return ReceiveBlock(&c, 1) == 1 ? c : -1;
}

void TCommX::ClearTransBuf()
{
    if (!port_)
        return;
    Port &p = *port_;
    p.clearing = true;
    if (p.purgeFd >= 0)
        signalEvent(p.purgeFd); // a write waiting for room gives its chunk up
    {
        std::lock_guard g(p.writeLock);
        ::tcflush(p.fd, TCOFLUSH);
    }
    std::unique_lock lk(p.lock);
    // Chunks still queued are given up by the thread; wait until it has passed them all.
    p.changed.wait(lk, [&p] { return p.pendingBytes == 0 || !p.transmitter.joinable() || p.stop; });
    if (!p.transmitter.joinable()) {
        p.chunks.clear();
        p.pendingBytes = p.pendingChunks = 0;
    }
    if (p.purgeFd >= 0)
        drainEvent(p.purgeFd);
    p.clearing = false;
}

void TCommX::ClearReceiveBuf()
{
    if (!port_)
        return;
    std::lock_guard g(port_->writeLock);
    ::tcflush(port_->fd, TCIFLUSH);
    rearmReceive();
}

int TCommX::GetTransLength() const
{
    if (!port_)
        return 0;
    std::lock_guard g(port_->lock);
    return port_->pendingBytes;
}

int TCommX::GetReceiveLength() const
{
    int n = 0;
    return bytesWaiting(n) ? n : 0;
}

bool TCommX::bytesWaiting(int &n) const
{
    n = 0;
    return port_ && ::ioctl(port_->fd, FIONREAD, &n) == 0;
}

void TCommX::SetRtsSignal(bool on)
{
    if (port_)
        setLine(port_->fd, TIOCM_RTS, on);
}

void TCommX::SetDtrSignal(bool on)
{
    if (port_)
        setLine(port_->fd, TIOCM_DTR, on);
}

bool TCommX::IsCtsSignal() const
{
    return port_ && lineIsSet(port_->fd, TIOCM_CTS);
}

bool TCommX::IsDsrSignal() const
{
    return port_ && lineIsSet(port_->fd, TIOCM_DSR);
}

bool TCommX::IsRingSignal() const
{
    return port_ && lineIsSet(port_->fd, TIOCM_RI);
}

bool TCommX::IsRlsdSignal() const
{
    return port_ && lineIsSet(port_->fd, TIOCM_CD);
}

void TCommX::SendBreak()
{
    if (!port_)
        return;
    std::lock_guard g(port_->writeLock);
    ::ioctl(port_->fd, TCSBRKP, BreakMs / 100); // in tenths of a second
}

void TCommX::rearmReceive()
{
    {
        std::lock_guard g(port_->lock);
        port_->receiveArmed = true;
    }
    port_->changed.notify_all();
}

void TCommX::deliverReceive(unsigned generation)
{
    if (!port_ || generation != port_->generation)
        return;
    int waiting = 0;
    if (!bytesWaiting(waiting)) {
        port_->lineLost();
        return;
    }
    if (waiting > 0)
        Q_EMIT OnReceive(waiting);
    // Bytes left unread wait for the next ReceiveBlock, which wakes the thread again.
    if (port_ && generation == port_->generation && GetReceiveLength() == 0)
        rearmReceive();
}

void TCommX::deliverBreak(unsigned generation)
{
    if (port_ && generation == port_->generation)
        Q_EMIT OnBreak();
}

void TCommX::deliverError(unsigned generation, int bits)
{
    if (port_ && generation == port_->generation)
        Q_EMIT OnError(bits);
}

void TCommX::deliverLost(unsigned generation)
{
    if (port_ && generation == port_->generation)
        Q_EMIT OnLineLost();
}
