#pragma once
#include "platform/FileWriter.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// Reader configuration files (".QVX"): one EEPROM parameter image as INI text, section
// "QV5SET", one key per image byte.
namespace configfile {

constexpr int Area1Bytes = 40;
constexpr int Area2Bytes = 20;

// What LoadSetFile found in a file.
struct LoadResult {
    bool isSetFile = false;  // the file has the section "QV5SET"; nothing was loaded otherwise
    QStringList missingKeys; // image keys it lacks or that hold no integer: their bytes are kept
};
// Fills area1 (40 bytes) and, when withArea2, area2 (20 bytes) from the keys of the file;
// a byte whose key is missing or holds no integer keeps its value, larger values keep their
// low 8 bits. A file without the section (none, or no configuration file) changes nothing.
LoadResult LoadSetFile(const QString &fileName, std::span<std::uint8_t> area1, std::span<std::uint8_t> area2,
                       bool withArea2);

// Writes the image keys, keeping every other section and key of an existing file. False,
// with a message naming the file and the reason in error, when the file could not be
// written; the old file then stays.
bool SaveSetFile(const QString &fileName, std::span<const std::uint8_t> area1, std::span<const std::uint8_t> area2,
                 bool withArea2, QString *error = nullptr,
                 const platform::FileWriter &writer = platform::DefaultFileWriter());

// The chosen name with the extension ".QVX" (replacing the one it has).
QString WithQvxExtension(const QString &fileName);

// The dump file of the R/W parameter dialog, in the program's folder.
QString DumpFileName(const QString &programFolder);

} // namespace configfile
