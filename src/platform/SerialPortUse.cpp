/*
 * Finds another process that uses a serial device, in two passes. The first pass goes through the
 * process table and looks in each process's fd folder for a descriptor of the same character
 * device. The second pass looks for UUCP lock files that name the device and whose process still
 * exists. This process is passed over, and so is a process that also holds the pseudo-terminal
 * master serving that same slave. All paths come from PortUseRoots.
 */
#include "platform/SerialPortUse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

// Unix98 pseudo-terminal slaves and their multiplexer (the master side).
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;
constexpr qint64 kLockFileCap = 64; // "%10d\n" and a little more

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

std::optional<dev_t> charDevice(const QString &path)
{
    struct stat st{};
    if (::stat(local(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    return st.st_rdev;
}

// The index of a pseudo-terminal slave, or nothing for another device.
std::optional<unsigned> ptyIndex(dev_t device)
{
    const unsigned maj = major(device);
    if (maj < kPtySlaveMajorFirst || maj > kPtySlaveMajorLast)
        return std::nullopt;
    // Eight majors of 256 minors each form one index range: major 137, minor 3 gives
    // (137-136)*256+3 = 259.
    return (maj - kPtySlaveMajorFirst) * 256 + minor(device);
}

// The pseudo-terminal index a master descriptor of a process serves ("tty-index:" of its fdinfo).
std::optional<unsigned> masterIndex(const QString &processDir, const char *fd)
{
    // Only the first 4096 bytes are searched, and the text after the 10-character "tty-index:"
    // prefix must parse as an unsigned number.
    QFile info(processDir + QStringLiteral("/fdinfo/") + QString::fromLatin1(fd));
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : info.read(4096).split('\n')) {
        if (line.startsWith("tty-index:")) {
            bool ok = false;
            const unsigned index = line.mid(10).trimmed().toUInt(&ok);
            return ok ? std::optional(index) : std::nullopt;
        }
    }
    return std::nullopt;
}

struct Holding {
    bool device = false;
    bool master = false;
};

// What the process behind processDir holds of device (and, for a pseudo-terminal, of its master).
Holding holdingOf(const QString &processDir, dev_t device)
{
    Holding h;
    const QString fdDir = processDir + QStringLiteral("/fd");
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(local(fdDir).constData()), &::closedir);
    if (!dir)
        return h; // gone, or another user's
    const std::optional<unsigned> slave = ptyIndex(device);
    while (const dirent *e = ::readdir(dir.get())) {
        if (e->d_name[0] == '.')
            continue;
        // stat follows the fd link to what it opens, so only character devices count; sockets,
        // pipes and regular files are skipped.
        const std::optional<dev_t> target = charDevice(fdDir + u'/' + QString::fromLatin1(e->d_name));
        if (!target)
            continue;
        if (*target == device)
            h.device = true;
        else if (slave && major(*target) == kPtmxMajor && minor(*target) == kPtmxMinor)
            h.master = h.master || masterIndex(processDir, e->d_name) == slave;
    }
    return h;
}

QString programOf(const QString &processDir)
{
    // At most 256 bytes of comm are read and trimmed of the line end; an unreadable comm gives
    // "?".
    QFile comm(processDir + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLocal8Bit(comm.read(256).trimmed());
}

bool isNumber(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); });
}

std::optional<PortUser> processHolding(dev_t device, const PortUseRoots &roots)
{
    const QString self = QString::number(::getpid());
    const QStringList pids = QDir(roots.proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        // Only folder names made wholly of digits are processes, and this process's own id is
        // skipped.
        if (!isNumber(pid) || pid == self)
            continue;
        const QString processDir = roots.proc + u'/' + pid;
        const Holding h = holdingOf(processDir, device);
        // The first matching process in entryList's order wins.
        if (h.device && !h.master)
            return PortUser{programOf(processDir), pid.toLongLong(), QString()};
    }
    return std::nullopt;
}

// The names a lock file of path may have: the device's name below /dev with "/" as "_",
// and its bare file name.
QStringList lockNames(const QString &path)
{
    QStringList names;
    for (const QString &p : {path, QFileInfo(path).canonicalFilePath()}) {
        if (p.isEmpty())
            continue;
        // Example: "/dev/pts/3" gives "LCK..pts_3" and "LCK..3"; a by-id link also adds the names
        // of the device it resolves to, such as "LCK..ttyUSB0".
        QString below = p.startsWith(QLatin1String("/dev/")) ? p.mid(5) : QFileInfo(p).fileName();
        names << QStringLiteral("LCK..") + below.replace(u'/', u'_') << QStringLiteral("LCK..") + QFileInfo(p).fileName();
    }
    // A plain /dev/ttyUSB0 yields "LCK..ttyUSB0" from both rules and from its canonical path.
    names.removeDuplicates();
    return names;
}

// The process id a lock file holds: decimal text, or (older programs) a binary int.
std::optional<qint64> lockPid(const QString &file)
{
    const int fd = ::open(local(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    char buf[kLockFileCap] = {};
    ssize_t n = -1;
    // Only a regular file of at most kLockFileCap bytes is read, so a larger file, a FIFO or an
    // unreadable one gives no pid; O_NONBLOCK keeps open from waiting on a FIFO.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLockFileCap)
        n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    const QByteArray text = QByteArray(buf, n).trimmed();
    bool ok = false;
    // Text such as "  812\n" trims to "812" and reads as 812; zero or a negative number is
    // rejected.
    const qint64 pid = text.toLongLong(&ok);
    if (ok && pid > 0)
        return pid;
    // Otherwise exactly sizeof(int) bytes are taken as an int in this machine's byte order.
    if (n == sizeof(int)) {
        int binary = 0;
        std::memcpy(&binary, buf, sizeof binary);
        if (binary > 0)
            return binary;
    }
    return std::nullopt;
}

std::optional<PortUser> lockHolding(const QString &device, const PortUseRoots &roots)
{
    for (const QString &dir : roots.lockDirs) {
        for (const QString &name : lockNames(device)) {
            const QString file = dir + u'/' + name;
            const std::optional<qint64> pid = lockPid(file);
            // A lock that names this process is skipped, so the program's own lock never marks the
            // port as busy.
            if (!pid || *pid == ::getpid())
                continue;
            const QString processDir = roots.proc + u'/' + QString::number(*pid);
            if (!QFileInfo(processDir).isDir())
                continue; // stale: its program is gone
            return PortUser{programOf(processDir), *pid, file};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<PortUser> OtherUserOf(const QString &device, const PortUseRoots &roots)
{
    const std::optional<dev_t> rdev = charDevice(device);
    // A path that is not a character device has no user, and its lock files are not checked.
    if (!rdev)
        return std::nullopt;
    if (std::optional<PortUser> user = processHolding(*rdev, roots))
        return user;
    return lockHolding(device, roots);
}

QString PortInUse(const QString &device, const PortUser &user)
{
    QString how = QStringLiteral("%1, pid %2").arg(user.program).arg(user.pid);
    if (!user.lockFile.isEmpty())
        how += QStringLiteral("; lock file ") + user.lockFile;
    return QStringLiteral("%1: in use by another program (%2)").arg(device, how);
}

} // namespace platform
