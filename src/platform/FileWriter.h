#pragma once
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace platform {

// The two steps that put bytes into a file. Tests derive from it to fail like a full disk.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // Writes all of bytes; false with the reason when any of them could not be written.
    virtual bool Write(QFileDevice &file, const QByteArray &bytes, QString &reason) const;
    // Puts everything written onto the disk; false with the reason on failure.
    virtual bool Flush(QFileDevice &file, QString &reason) const;
};

const FileWriter &DefaultFileWriter();

// What a save or append finds at a name: the node (a symbolic link followed to its file),
// and why it may not be written: a node that is no regular file and is there (a device, a
// pipe, a folder, a link to nothing or a loop of links), or a file whose permission bits
// forbid writing. The refusal is empty for a file that may be written and a missing name.
struct WriteTarget {
    FileNode node;
    QString refusal;
};
WriteTarget ExamineWriteTarget(const QString &fileName);

// Every save and append of the program goes through the two functions below. What they
// may write is decided by ExamineWriteTarget: what it refuses is neither opened nor written,
// and no open waits; a file whose permission bits forbid writing is left alone, also for
// root. Both return an empty text, or the message naming the file and the reason of the
// failure.

// Replaces the file's content with bytes, or makes the file. Where a twin of the file (same
// owner, group and permissions) can be made beside it, the bytes go there and it is renamed
// over the old one once all of them are on the disk, unless something else has taken the
// file's name meanwhile (the save then fails and leaves it). Otherwise (a folder that may not
// be written, a file with other hard links, a file mounted over its name) the file is written
// in place: its room is reserved first and a failure puts its old bytes back. Either way a
// failure leaves the old file whole.
QString ReplaceFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer = DefaultFileWriter());

// Appends bytes to the end of the file (made when missing) with one write, then puts them
// onto the disk. A failed write is cut off again, so the file never ends in a part of bytes.
QString AppendToFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer = DefaultFileWriter());

// Makes an empty file where nothing is (not through a symbolic link); false when there is
// something or it cannot be made.
bool CreateEmptyFile(const QString &fileName);

} // namespace platform
