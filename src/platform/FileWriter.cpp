#include "platform/FileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Never follows a link in the last step of the name, never waits for a reader of a pipe,
// never takes a terminal.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

QString failure(const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 に書き込めません (%2)").arg(QFileInfo(fileName).absoluteFilePath(), reason);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool sameNode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file examined is no longer the one its name leads to.
QString replacedMeanwhile(const QString &fileName)
{
    return failure(fileName, QStringLiteral("保存の間に別のファイルに置き換えられました"));
}

// A file descriptor, closed with the object.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// Opens path for writing with flags and makes sure that what it opened is a regular file;
// -1, with the message in problem, when it cannot be opened or is another kind of node.
int openRegularFile(const QByteArray &path, int flags, const QString &fileName, struct stat &st, QString &problem)
{
    const int fd = ::open(path.constData(), flags | kOpenFlags, 0666);
    if (fd < 0) {
        problem = failure(fileName, ErrorText(errno));
        return -1;
    }
    if (::fstat(fd, &st) != 0)
        problem = failure(fileName, ErrorText(errno));
    else if (!S_ISREG(st.st_mode))
        problem = NodeRefusal(NodeKind::Other, fileName);
    else
        return fd;
    ::close(fd);
    return -1;
}

// Writes bytes at the descriptor's position (its end when opened for appending) and puts
// them onto the disk.
bool writeAndFlush(int fd, const QByteArray &bytes, const FileWriter &writer, QString &reason)
{
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        reason = file.errorString();
        return false;
    }
    return writer.Write(file, bytes, reason) && writer.Flush(file, reason);
}

// Reads the first count bytes of the file; the reason when not all of them can be read.
QString preadAll(int fd, QByteArray &bytes, qint64 count)
{
    bytes.resize(count);
    for (qint64 done = 0; done < count;) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(count - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ErrorText(errno);
        if (n == 0)
            return QStringLiteral("%1 バイトのうち %2 バイトしか読み込めません").arg(count).arg(done);
        done += n;
    }
    return {};
}

// Writes bytes at the start of the file; the reason when not all of them can be written.
QString pwriteAll(int fd, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ErrorText(errno);
        if (n == 0)
            return QStringLiteral("%1 バイトのうち %2 バイトしか書き込めません").arg(bytes.size()).arg(done);
        done += n;
    }
    return {};
}

void syncFolderOf(const QString &path)
{
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A file that was not there: made, written, and removed again when the bytes do not fit.
QString createFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer)
{
    const QByteArray name = encoded(fileName);
    struct stat st {};
    QString problem;
    const Descriptor fd(openRegularFile(name, O_WRONLY | O_CREAT | O_EXCL, fileName, st, problem));
    if (!fd.IsOpen())
        return problem;
    QString reason;
    if (writeAndFlush(fd.Fd(), bytes, writer, reason))
        return {};
    ::unlink(name.constData());
    return failure(fileName, reason);
}

// Why path may not be renamed over now: it no longer names the regular file old describes,
// because another node or file has taken its name or it is gone. Empty when it does.
QString takenMeanwhile(const QString &path, const struct stat &old, const QString &fileName)
{
    struct stat now {};
    if (::lstat(encoded(path).constData(), &now) != 0)
        return failure(fileName, QStringLiteral("保存の間になくなりました"));
    if (!S_ISREG(now.st_mode))
        return NodeRefusal(NodeKind::Other, fileName);
    if (!sameNode(now, old))
        return replacedMeanwhile(fileName);
    return {};
}

// Writes a twin of path (same owner, group and permission bits) beside it and renames it
// over path. Nothing when that cannot be done there: no twin can be made, or the rename is
// refused because the file is mounted over its name; the caller then writes in place.
// Else an empty text or the failure. old describes path's file, held open by the caller so
// that no other file can take its inode number meanwhile.
std::optional<QString> replaceBeside(const QString &path, const struct stat &old, const QByteArray &bytes,
                                     const FileWriter &writer, const QString &fileName)
{
    if (old.st_nlink > 1)
        return std::nullopt; // its other names would keep the old bytes
    // A short name of its own: one made from the file's could be longer than a name may be.
    QByteArray twin = encoded(QFileInfo(path).absolutePath()) + "/.save-XXXXXX";
    const Descriptor fd(::mkostemp(twin.data(), O_CLOEXEC));
    if (!fd.IsOpen())
        return std::nullopt;
    struct stat made {};
    const bool same = ::fstat(fd.Fd(), &made) == 0
                      && ((made.st_uid == old.st_uid && made.st_gid == old.st_gid)
                          || ::fchown(fd.Fd(), old.st_uid, old.st_gid) == 0)
                      && ::fchmod(fd.Fd(), old.st_mode & 07777) == 0;
    if (!same) {
        ::unlink(twin.constData());
        return std::nullopt;
    }
    QString reason;
    if (!writeAndFlush(fd.Fd(), bytes, writer, reason)) {
        ::unlink(twin.constData());
        return failure(fileName, reason);
    }
    if (const QString taken = takenMeanwhile(path, old, fileName); !taken.isEmpty()) {
        ::unlink(twin.constData());
        return taken;
    }
    if (::rename(twin.constData(), encoded(path).constData()) != 0) {
        const int error = errno;
        ::unlink(twin.constData());
        if (error == EBUSY || error == EXDEV)
            return std::nullopt;
        return failure(fileName, ErrorText(error));
    }
    syncFolderOf(path);
    return QString();
}

// Overwrites path where it is. Its room is reserved before the first byte is written; the old
// bytes the new ones cover are kept and put back when a write fails, and the end of a longer
// old file is cut only once the new bytes are on the disk.
QString writeInPlace(const QString &path, const QByteArray &bytes, const FileWriter &writer, const QString &fileName)
{
    struct stat st {};
    QString problem;
    const Descriptor fd(openRegularFile(encoded(path), O_RDWR, fileName, st, problem));
    if (!fd.IsOpen())
        return problem;
    const qint64 oldSize = st.st_size;
    const qint64 newSize = bytes.size();
    QByteArray covered;
    if (const QString reason = preadAll(fd.Fd(), covered, std::min(oldSize, newSize)); !reason.isEmpty())
        return failure(fileName, reason);
    if (newSize > 0) {
        if (const int error = ::posix_fallocate(fd.Fd(), 0, off_t(newSize)); error != 0) {
            ::ftruncate(fd.Fd(), off_t(oldSize)); // the reservation may have made it longer
            return failure(fileName, ErrorText(error));
        }
    }
    QString reason;
    if (writeAndFlush(fd.Fd(), bytes, writer, reason)) {
        if (newSize >= oldSize)
            return {};
        if (::ftruncate(fd.Fd(), off_t(newSize)) == 0)
            return ::fsync(fd.Fd()) == 0 ? QString() : failure(fileName, ErrorText(errno));
        reason = ErrorText(errno);
    }
    QString restore = pwriteAll(fd.Fd(), covered);
    if (restore.isEmpty() && (::ftruncate(fd.Fd(), off_t(oldSize)) != 0 || ::fsync(fd.Fd()) != 0))
        restore = ErrorText(errno);
    if (!restore.isEmpty())
        reason += QStringLiteral("、元の内容に戻せませんでした（%1）").arg(restore);
    return failure(fileName, reason);
}

} // namespace

bool FileWriter::Write(QFileDevice &file, const QByteArray &bytes, QString &reason) const
{
    // A short write (the disk filled up) sets no error; the write of the rest names the cause.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            reason = file.errorString();
            return false;
        }
        done += n;
    }
    return true;
}

bool FileWriter::Flush(QFileDevice &file, QString &reason) const
{
    // The file is written unbuffered: every byte written is with the system already.
    if (::fsync(file.handle()) != 0) {
        reason = ErrorText(errno);
        return false;
    }
    return true;
}

const FileWriter &DefaultFileWriter()
{
    static const FileWriter writer;
    return writer;
}

WriteTarget ExamineWriteTarget(const QString &fileName)
{
    WriteTarget target{ExamineNode(fileName), {}};
    if (target.node.kind == NodeKind::File) {
        if (!MayWrite(target.node))
            target.refusal = failure(fileName, QStringLiteral("書き込みが許可されていません"));
    } else if (target.node.kind != NodeKind::Missing) {
        target.refusal = NodeRefusal(target.node.kind, fileName);
    }
    return target;
}

QString ReplaceFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer)
{
    const WriteTarget target = ExamineWriteTarget(fileName);
    if (!target.refusal.isEmpty())
        return target.refusal;
    if (target.node.kind == NodeKind::Missing)
        return createFile(fileName, bytes, writer);
    // Held until the save ends, so that the node examined keeps its inode number to itself.
    const Descriptor held(::open(encoded(target.node.path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!held.IsOpen() || ::fstat(held.Fd(), &st) != 0)
        return failure(fileName, ErrorText(errno));
    if (!S_ISREG(st.st_mode) || !sameNode(st, target.node.status))
        return replacedMeanwhile(fileName);
    if (const std::optional<QString> replaced = replaceBeside(target.node.path, st, bytes, writer, fileName))
        return *replaced;
    return writeInPlace(target.node.path, bytes, writer, fileName);
}

QString AppendToFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer)
{
    const WriteTarget target = ExamineWriteTarget(fileName);
    if (!target.refusal.isEmpty())
        return target.refusal;
    const bool missing = target.node.kind == NodeKind::Missing;
    const QByteArray path = encoded(target.node.path);
    struct stat st {};
    QString problem;
    const Descriptor fd(openRegularFile(path, O_WRONLY | O_APPEND | (missing ? O_CREAT | O_EXCL : 0), fileName, st, problem));
    if (!fd.IsOpen())
        return problem;
    QString reason;
    if (writeAndFlush(fd.Fd(), bytes, writer, reason))
        return {};
    if (missing)
        ::unlink(path.constData());
    else
        ::ftruncate(fd.Fd(), st.st_size); // no part of bytes stays behind
    return failure(fileName, reason);
}

bool CreateEmptyFile(const QString &fileName)
{
    const Descriptor fd(::open(encoded(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
    return fd.IsOpen();
}

} // namespace platform
