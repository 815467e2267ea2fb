/*
 * Reads small settings files and tells what a path names. ExamineNode uses lstat first so that
 * symbolic links can be told apart, then follows them with stat. For a link, its path becomes the
 * canonical target. NodeRefusal turns each kind of node into a message naming the absolute path.
 * MayRead and MayWrite require both the permission bit of the class this process falls in and the
 * answer of QFileInfo. ReadSettingsFile refuses any node that is not a regular file before opening
 * it. It then re-checks what it opened and refuses files over the size cap both before and after
 * reading.
 */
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
    // A count of zero or less means no supplementary groups, so only the effective group counted.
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
bool bitAllows(const struct stat &status, mode_t ownerBit)
{
    // Shift 0, 3 or 6 moves the owner bit to the owner, group or other class. For example, S_IWUSR
    // (0200) shifted by 3 tests 0020.
    const mode_t shift = status.st_uid == ::geteuid() ? 0 : inGroup(status.st_gid) ? 3 : 6;
    return (status.st_mode & (ownerBit >> shift)) != 0;
}

QString fileText(const QString &fileName)
{
    // Relative names are resolved against the current directory, so messages show the full path.
    return QFileInfo(fileName).absoluteFilePath();
}

FileRead refused(FileReadStatus status, const QString &message)
{
    return {status, {}, message};
}

} // namespace

FileNode ExamineNode(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    FileNode node{NodeKind::Missing, fileName, {}};
    // An empty name is taken as missing without calling lstat.
    if (fileName.isEmpty() || ::lstat(name.constData(), &node.status) != 0)
        return {NodeKind::Missing, fileName, {}};
    if (S_ISLNK(node.status.st_mode)) {
        if (::stat(name.constData(), &node.status) != 0)
            return {errno == ELOOP ? NodeKind::LinkLoop : NodeKind::BrokenLink, fileName, {}};
        // status now describes the final target, since stat follows every link.
        node.path = QFileInfo(fileName).canonicalFilePath();
    }
    const mode_t mode = node.status.st_mode;
    node.kind = S_ISREG(mode) ? NodeKind::File : S_ISDIR(mode) ? NodeKind::Folder : NodeKind::Other;
    return node;
}

QString NodeRefusal(NodeKind kind, const QString &fileName)
{
    switch (kind) {
    case NodeKind::File:
        return {};
    case NodeKind::Folder:
        return QStringLiteral("フォルダです（ファイルではありません）: %1").arg(fileText(fileName));
    case NodeKind::BrokenLink:
        return QStringLiteral("リンク先のファイルがありません: %1").arg(fileText(fileName));
    case NodeKind::LinkLoop:
        return QStringLiteral("シンボリックリンクが循環しています: %1").arg(fileText(fileName));
    case NodeKind::Missing:
        return QStringLiteral("ファイルがありません: %1").arg(fileText(fileName));
    case NodeKind::Other:
        break;
    }
    // Other breaks out of the switch, so any other value also gets this message.
    return QStringLiteral("通常のファイルではありません（デバイスやパイプなど）: %1").arg(fileText(fileName));
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool MayWrite(const FileNode &file)
{
    // The path checked is the link's target; both tests must allow writing.
    return bitAllows(file.status, S_IWUSR) && QFileInfo(file.path).isWritable();
}

bool MayRead(const FileNode &file)
{
    return bitAllows(file.status, S_IRUSR) && QFileInfo(file.path).isReadable();
}

FileRead ReadSettingsFile(const QString &fileName, qint64 maxBytes)
{
    const FileNode node = ExamineNode(fileName);
    switch (node.kind) {
    case NodeKind::Missing:
    case NodeKind::BrokenLink:
        // A broken link gets the missing-file message, since there is nothing to read.
        return refused(FileReadStatus::Missing, NodeRefusal(NodeKind::Missing, fileName));
    case NodeKind::Folder:
        return refused(FileReadStatus::Folder, NodeRefusal(node.kind, fileName));
    case NodeKind::Other: // a FIFO or a device: not even opened
        return refused(FileReadStatus::NotAFile, NodeRefusal(node.kind, fileName));
    case NodeKind::LinkLoop:
        return refused(FileReadStatus::Unreadable, NodeRefusal(node.kind, fileName));
    case NodeKind::File:
        break;
    }
    if (!MayRead(node))
        return refused(FileReadStatus::Unreadable,
                       QStringLiteral("読み込みが許可されていないファイルです: %1").arg(fileText(fileName)));
    // A FIFO or a device put in place since it was examined would block the open or never
    // end: what was opened is checked too.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(FileReadStatus::Unreadable,
                       QStringLiteral("ファイルを読み込めません（%1）: %2").arg(ErrorText(errno), fileText(fileName)));
    struct stat st {};
    // fstat judges the opened descriptor, so a node swapped in after ExamineNode is still caught.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(FileReadStatus::NotAFile, NodeRefusal(NodeKind::Other, fileName));
    }
    // With the default cap of 65536, a file of 70000 bytes is refused here without being read.
    if (st.st_size > maxBytes) {
        ::close(fd);
        return refused(FileReadStatus::TooLarge, QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 %2 バイト）: %3")
                                                     .arg(qint64(st.st_size))
                                                     .arg(maxBytes)
                                                     .arg(fileText(fileName)));
    }
    QFile file;
    // With AutoCloseHandle, QFile closes fd once it owns it. If the open fails, fd is closed here
    // instead.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(FileReadStatus::Unreadable,
                       QStringLiteral("ファイルを読み込めません（%1）: %2").arg(file.errorString(), fileText(fileName)));
    }
    // Read no more than the cap: a file that grew meanwhile is still refused.
    QByteArray bytes = file.read(maxBytes + 1);
    // On a read error, any bytes already read are dropped.
    if (file.error() != QFileDevice::NoError)
        return refused(FileReadStatus::Unreadable,
                       QStringLiteral("ファイルを読み込めません（%1）: %2").arg(file.errorString(), fileText(fileName)));
    // With a cap of 65536, getting 65537 bytes back means the file grew past the cap after fstat.
    if (bytes.size() > maxBytes)
        return refused(FileReadStatus::TooLarge, QStringLiteral("ファイルが大きすぎます（上限 %1 バイト）: %2")
                                                     .arg(maxBytes)
                                                     .arg(fileText(fileName)));
    // A successful read carries an empty message.
    return {FileReadStatus::Read, std::move(bytes), {}};
}

} // namespace platform
