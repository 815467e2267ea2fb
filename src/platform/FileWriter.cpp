#include "platform/FileWriter.h"

#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Never follows a link in the last step of the name, never waits for a reader of a pipe,
// never takes a terminal.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

QString errnoText(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString failure(const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 に書き込めません (%2)").arg(QFileInfo(fileName).absoluteFilePath(), reason);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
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
        problem = failure(fileName, errnoText());
        return -1;
    }
    if (::fstat(fd, &st) != 0)
        problem = failure(fileName, errnoText());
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

bool preadAll(int fd, QByteArray &bytes, qint64 count)
{
    bytes.resize(count);
    for (qint64 done = 0; done < count;) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(count - done), off_t(done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool pwriteAll(int fd, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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

// Writes a twin of path beside it and renames it over path. Nothing when no twin can be
// made there (the caller then writes in place), else an empty text or the failure.
std::optional<QString> replaceBeside(const QString &path, const struct stat &old, const QByteArray &bytes,
                                     const FileWriter &writer, const QString &fileName)
{
    if (old.st_nlink > 1)
        return std::nullopt; // its other names would keep the old bytes
    QByteArray temporary = encoded(path) + ".XXXXXX";
    const Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.IsOpen())
        return std::nullopt;
    struct stat made {};
    const bool twin = ::fstat(fd.Fd(), &made) == 0
                      && ((made.st_uid == old.st_uid && made.st_gid == old.st_gid)
                          || ::fchown(fd.Fd(), old.st_uid, old.st_gid) == 0)
                      && ::fchmod(fd.Fd(), old.st_mode & 07777) == 0;
    if (!twin) {
        ::unlink(temporary.constData());
        return std::nullopt;
    }
    QString reason;
    if (!writeAndFlush(fd.Fd(), bytes, writer, reason)) {
        ::unlink(temporary.constData());
        return failure(fileName, reason);
    }
    if (::rename(temporary.constData(), encoded(path).constData()) != 0) {
        reason = errnoText();
        ::unlink(temporary.constData());
        return failure(fileName, reason);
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
    if (!preadAll(fd.Fd(), covered, std::min(oldSize, newSize)))
        return failure(fileName, errnoText());
    if (newSize > 0) {
        if (const int error = ::posix_fallocate(fd.Fd(), 0, off_t(newSize)); error != 0) {
            ::ftruncate(fd.Fd(), off_t(oldSize)); // the reservation may have made it longer
            return failure(fileName, errnoText(error));
        }
    }
    QString reason;
    if (writeAndFlush(fd.Fd(), bytes, writer, reason)) {
        if (newSize >= oldSize)
            return {};
        if (::ftruncate(fd.Fd(), off_t(newSize)) == 0)
            return ::fsync(fd.Fd()) == 0 ? QString() : failure(fileName, errnoText());
        reason = errnoText();
    }
    if (!pwriteAll(fd.Fd(), covered) || ::ftruncate(fd.Fd(), off_t(oldSize)) != 0 || ::fsync(fd.Fd()) != 0)
        reason += QStringLiteral("、元の内容に戻せませんでした");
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
    // Each attempt writes what it can; the one that writes nothing names the cause.
    for (qint64 left = file.bytesToWrite(); !file.flush();) {
        if (file.bytesToWrite() == left || file.bytesToWrite() == 0) {
            reason = file.errorString();
            return false;
        }
        left = file.bytesToWrite();
    }
    if (::fsync(file.handle()) != 0) {
        reason = errnoText();
        return false;
    }
    return true;
}

const FileWriter &DefaultFileWriter()
{
    static const FileWriter writer;
    return writer;
}

QString ReplaceFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer)
{
    const FileNode node = ExamineNode(fileName);
    if (node.kind == NodeKind::Missing)
        return createFile(fileName, bytes, writer);
    if (node.kind != NodeKind::File)
        return NodeRefusal(node.kind, fileName);
    if (!MayWrite(node.path))
        return failure(fileName, QStringLiteral("書き込みが許可されていません"));
    struct stat st {};
    if (::stat(encoded(node.path).constData(), &st) != 0)
        return failure(fileName, errnoText());
    if (const std::optional<QString> replaced = replaceBeside(node.path, st, bytes, writer, fileName))
        return *replaced;
    return writeInPlace(node.path, bytes, writer, fileName);
}

QString AppendToFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer)
{
    const FileNode node = ExamineNode(fileName);
    int flags = O_WRONLY | O_APPEND;
    if (node.kind == NodeKind::Missing)
        flags |= O_CREAT | O_EXCL;
    else if (node.kind != NodeKind::File)
        return NodeRefusal(node.kind, fileName);
    else if (!MayWrite(node.path))
        return failure(fileName, QStringLiteral("書き込みが許可されていません"));
    const QByteArray path = encoded(node.path);
    struct stat st {};
    QString problem;
    const Descriptor fd(openRegularFile(path, flags, fileName, st, problem));
    if (!fd.IsOpen())
        return problem;
    QString reason;
    if (writeAndFlush(fd.Fd(), bytes, writer, reason))
        return {};
    if (node.kind == NodeKind::Missing)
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
