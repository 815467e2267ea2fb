#pragma once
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

// Replaces the file with bytes: they go to a new file beside it, which is renamed over the
// old one only once all of them are on the disk, so a failure leaves the old file as it was.
// A file whose permission bits forbid writing is refused and left alone.
// Returns an empty text, or the message naming the file and the reason of the failure.
QString ReplaceFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer = DefaultFileWriter());

// Appends bytes to the end of the file (made when missing) with one write, then puts them
// onto the disk. A failed write is cut off again, so the file never ends in a part of bytes.
// Returns an empty text, or the message naming the file and the reason of the failure.
QString AppendToFile(const QString &fileName, const QByteArray &bytes, const FileWriter &writer = DefaultFileWriter());

} // namespace platform
