#include "platform/FileWriter.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A symbolic link keeps pointing at the file that is replaced.
QString resolvedTarget(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.isSymLink() ? info.symLinkTarget() : fileName;
}

// The new file gets the old one's permissions; a file made anew those of an ordinary file.
QFileDevice::Permissions permissionsFor(const QString &target)
{
    if (QFileInfo::exists(target))
        return QFile::permissions(target);
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
           | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

QString failure(const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 に書き込めません (%2)").arg(QFileInfo(fileName).absoluteFilePath(), reason);
}

} // namespace

bool FileWriter::Write(QFile &file, const QByteArray &bytes, QString &reason) const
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

bool FileWriter::Flush(QFile &file, QString &reason) const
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
    const QString target = resolvedTarget(fileName);
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return failure(fileName, temp.errorString());
    QString reason;
    if (!writer.Write(temp, bytes, reason) || !writer.Flush(temp, reason))
        return failure(fileName, reason);
    temp.setPermissions(permissionsFor(target));
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec)
        return failure(fileName, QString::fromLocal8Bit(ec.message()));
    temp.setAutoRemove(false); // it is the file now
    return {};
}

QString AppendToFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer)
{
    QFile file(fileName);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return failure(fileName, file.errorString());
    const qint64 before = file.size();
    QString reason;
    if (writer.Write(file, bytes, reason) && writer.Flush(file, reason))
        return {};
    file.resize(before); // no part of bytes stays behind
    return failure(fileName, reason);
}

} // namespace platform
