#include "platform/FileWriter.h"

#include "platform/FileAccess.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {
namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString failure(const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 に書き込めません (%2)").arg(QFileInfo(fileName).absoluteFilePath(), reason);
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
    // The rename would replace a read-only file as well as any other.
    if (QFileInfo::exists(fileName) && !MayWrite(fileName))
        return failure(fileName, QStringLiteral("書き込みが許可されていません"));
    // QSaveFile follows a symbolic link and gives the new file the old one's permissions.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failure(fileName, file.errorString());
    QString reason;
    if (!writer.Write(file, bytes, reason) || !writer.Flush(file, reason))
        return failure(fileName, reason); // the new file is removed with file
    if (!file.commit())
        return failure(fileName, file.errorString());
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
