#pragma once
#include <QByteArray>
#include <QString>
#include <sys/stat.h>

// Reading the program's small settings files, what a path names, and what the permission
// bits allow.
namespace platform {

// What a path names, after following symbolic links.
enum class NodeKind { Missing, File, Folder, Other, BrokenLink, LinkLoop };
struct FileNode {
    NodeKind kind = NodeKind::Missing;
    QString path; // the file itself: a symbolic link's final target, else the name given
    struct stat status {}; // of the node path names, for a file, a folder and another node
};
FileNode ExamineNode(const QString &fileName);
// Why a node that is no regular file (missing, a folder, a device or pipe, a link to
// nothing or a loop of links) cannot be read or written, naming fileName; empty for a file.
QString NodeRefusal(NodeKind kind, const QString &fileName);

// The system's text for an error number.
QString ErrorText(int error);

// Largest settings file read (INI, reader configuration); real ones are a few kB.
inline constexpr qint64 MaxSettingsFileBytes = 64 * 1024;

enum class FileReadStatus { Read, Missing, Folder, NotAFile, Unreadable, TooLarge };
struct FileRead {
    FileReadStatus status = FileReadStatus::Missing;
    QByteArray bytes;
    QString message; // why it was not read, naming the file; empty when it was
};
// Reads a whole settings file; one larger than maxBytes is refused before it is read, a
// node that is no regular file (a FIFO, a device) before it is opened.
FileRead ReadSettingsFile(const QString &fileName, qint64 maxBytes = MaxSettingsFileBytes);

// Whether the permission bits let this process write an examined file: the owner's bit
// when it owns the file, the group's when it is in the file's group, else the others'.
// They decide for root too, so a file the user made read-only stays so for the program.
bool MayWrite(const FileNode &file);
// The same for reading.
bool MayRead(const FileNode &file);

} // namespace platform
