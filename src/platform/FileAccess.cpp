#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

bool inGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int n = ::getgroups(count, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<size_t>(i)] == group)
            return true;
    return false;
}

// The permission bit of the class this process falls in; ownerBit is S_IRUSR or S_IWUSR.
bool bitAllows(const QString &fileName, mode_t ownerBit)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return false;
    const mode_t shift = st.st_uid == ::geteuid() ? 0 : inGroup(st.st_gid) ? 3 : 6;
    return (st.st_mode & (ownerBit >> shift)) != 0;
}

QString fileText(const QString &fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

FileRead refused(FileReadStatus status, const QString &message)
{
    return {status, {}, message};
}

} // namespace

FileNode ExamineNode(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st {};
    if (fileName.isEmpty() || ::lstat(name.constData(), &st) != 0)
        return {NodeKind::Missing, fileName};
    QString path = fileName;
    if (S_ISLNK(st.st_mode)) {
        if (::stat(name.constData(), &st) != 0)
            return {NodeKind::BrokenLink, fileName};
        path = QFileInfo(fileName).canonicalFilePath();
    }
    const NodeKind kind = S_ISREG(st.st_mode) ? NodeKind::File : S_ISDIR(st.st_mode) ? NodeKind::Folder : NodeKind::Other;
    return {kind, path};
}

QString NodeRefusal(NodeKind kind, const QString &fileName)
{
    switch (kind) {
    case NodeKind::Folder:
        return QStringLiteral("フォルダです（ファイルではありません）: %1").arg(fileText(fileName));
    case NodeKind::BrokenLink:
        return QStringLiteral("リンク先のファイルがありません: %1").arg(fileText(fileName));
    case NodeKind::Missing:
        return QStringLiteral("ファイルがありません: %1").arg(fileText(fileName));
    case NodeKind::Other:
    case NodeKind::File:
        break;
    }
    return QStringLiteral("通常のファイルではありません（デバイスやパイプなど）: %1").arg(fileText(fileName));
}

bool MayWrite(const QString &fileName)
{
    return bitAllows(fileName, S_IWUSR) && QFileInfo(fileName).isWritable();
}

bool MayRead(const QString &fileName)
{
    return bitAllows(fileName, S_IRUSR) && QFileInfo(fileName).isReadable();
}

FileRead ReadSettingsFile(const QString &fileName, qint64 maxBytes)
{
    const NodeKind kind = ExamineNode(fileName).kind;
    if (kind == NodeKind::Missing || kind == NodeKind::BrokenLink)
        return refused(FileReadStatus::Missing, NodeRefusal(NodeKind::Missing, fileName));
    if (kind == NodeKind::Folder)
        return refused(FileReadStatus::Folder, NodeRefusal(kind, fileName));
    if (!MayRead(fileName))
        return refused(FileReadStatus::Unreadable,
                       QStringLiteral("読み込みが許可されていないファイルです: %1").arg(fileText(fileName)));
    // A FIFO or a device would block the open or never end; the node is checked once open,
    // so one put in place meanwhile is refused too.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(FileReadStatus::Unreadable,
                       QStringLiteral("ファイルを読み込めません（%1）: %2").arg(errnoText(), fileText(fileName)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(FileReadStatus::NotAFile, NodeRefusal(NodeKind::Other, fileName));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return refused(FileReadStatus::TooLarge, QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 %2 バイト）: %3")
                                                     .arg(qint64(st.st_size))
                                                     .arg(maxBytes)
                                                     .arg(fileText(fileName)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(FileReadStatus::Unreadable,
                       QStringLiteral("ファイルを読み込めません（%1）: %2").arg(file.errorString(), fileText(fileName)));
    }
    // Read no more than the cap: a file that grew meanwhile is still refused.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(FileReadStatus::Unreadable,
                       QStringLiteral("ファイルを読み込めません（%1）: %2").arg(file.errorString(), fileText(fileName)));
    if (bytes.size() > maxBytes)
        return refused(FileReadStatus::TooLarge, QStringLiteral("ファイルが大きすぎます（上限 %1 バイト）: %2")
                                                     .arg(maxBytes)
                                                     .arg(fileText(fileName)));
    return {FileReadStatus::Read, std::move(bytes), {}};
}

} // namespace platform
