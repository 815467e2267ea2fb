#pragma once
#include "platform/FileWriter.h"

#include <QString>
#include <QStringList>
#include <bitset>
#include <cstdint>
#include <span>

// Reader configuration files (".QVX"): one EEPROM parameter image as INI text, section
// "QV5SET", one key per image byte.
namespace configfile {

constexpr int Area1Bytes = 40;
constexpr int Area2Bytes = 20;

// Image bytes that hold a value read or entered, one bit per key: area-1 byte k is bit k,
// area-2 byte i bit 40 + i. Only these bytes are written to a file.
using ImageBytes = std::bitset<Area1Bytes + Area2Bytes>;
ImageBytes Area1();
ImageBytes Area2();
// Area 1, with area 2 when withArea2.
ImageBytes AllBytes(bool withArea2);

// What LoadSetFile found in a file.
struct LoadResult {
    QString error;            // why nothing was loaded (no file, a folder, unreadable, too large, no "QV5SET")
    QStringList missingKeys;  // image keys the file lacks: their bytes are kept
    QStringList refusedKeys;  // "key=value" of values that are no integer 0-255: their bytes are kept
    ImageBytes loaded;        // the bytes taken from the file
    bool isSetFile() const { return error.isEmpty(); }
};
// Fills area1 (40 bytes) and, when withArea2, area2 (20 bytes) from the keys of the file;
// a byte whose key is missing or holds no integer 0-255 keeps its value. A file that cannot
// be used changes nothing.
LoadResult LoadSetFile(const QString &fileName, std::span<std::uint8_t> area1, std::span<std::uint8_t> area2,
                       bool withArea2);
// The log lines naming what a load of fileName left as it was.
QStringList LoadNotes(const QString &fileName, const LoadResult &result);

// Writes the keys of the bytes in written, keeping every other section and key of an existing
// file as it is; the keys of the bytes in *removed are taken out, and *removed is left with
// those the file had. False, with a message naming the file and the reason in error, when
// the file could not be written (also a file the user may not write); the old file then stays.
bool SaveSetFile(const QString &fileName, std::span<const std::uint8_t> area1, std::span<const std::uint8_t> area2,
                 const ImageBytes &written, QString *error = nullptr,
                 const platform::FileWriter &writer = platform::DefaultFileWriter(), ImageBytes *removed = nullptr);

// The extension of the files, and the chosen name with it (replacing another one; ".qvx" in
// any case stays).
inline const QString QvxExtension = QStringLiteral(".QVX");
QString WithQvxExtension(const QString &fileName);

// The dump file of the R/W parameter dialog, in the program's folder.
QString DumpFileName(const QString &programFolder);

} // namespace configfile
