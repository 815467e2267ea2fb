#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>

class TTComXDlg;

// The reader's EEPROM parameter image: area 1 (20 words from word address 1) and area 2
// (10 words from word address 1). Word n is bytes 2n-2 and 2n-1, in the reader's order.
namespace eeprom {

inline constexpr std::uint8_t Area1Words = 20;
inline constexpr std::uint8_t Area2Words = 10;
using Area1Image = std::array<std::uint8_t, 44>; // words 1-20 in bytes 0-39
using Area2Image = std::array<std::uint8_t, 24>; // words 1-10 in bytes 0-19

inline constexpr int S6700Byte = 4; // finished by AddModeParity when packed
inline constexpr int FlagsByte = 8; // bits 0-1 from the main window's SysMode when packed
inline constexpr int AfiByte = 5;   // also the main window's AFIValue

// A run of words of one area.
struct WordBlock {
    bool area2;
    std::uint8_t address; // first word, from 1
    std::uint8_t count;
    int Offset() const { return (address - 1) * 2; }
    int Bytes() const { return count * 2; }
};

inline constexpr Area1Image FactoryArea1{
    0x00, 0x00, 0x00, 0x00, 0xD5, 0x00, 0x00, 0x30, 0x18, 0x00, 0x17, 0x11, 0x00, 0x00, 0x1A, 0x06, 0x00, 0x00, 0x1A, 0x06,
    0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x05, 0x0A, 0x00, 0x0A, 0x30, 0x1E, 0x00, 0xFF, 0x1E, 0x18, 0x04, 0x08, 0x01, 0x00};
inline constexpr Area2Image FactoryArea2{0, 0, 0, 0, 0, 0, 0x01, 0x04};

// Reads block into its place in image (area 1 or area 2 by block); image is untouched on failure.
bool ReadBlock(TTComXDlg &link, const WordBlock &block, std::span<std::uint8_t> image);
// Writes block from its place in image and waits for the ACK.
bool WriteBlock(TTComXDlg &link, const WordBlock &block, std::span<const std::uint8_t> image);

// The S6700 control-mode byte of a tag-type preset: ISO 15693 1/4, high baud rate,
// 10 % AM for "富士通" (fujitsu), else 100 % FSK, with its parity.
std::uint8_t TagPresetMode(std::uint8_t mode, bool fujitsu);

// The Ctrl-click dump of the R/W parameter dialog: reads area 1 and, for a reader with
// area 2 when ver121 is set, area 2, and saves what was read to the dump file in
// programFolder. A failed read adds a line to notes; the area-1 keys of a failed read stay as
// the file had them, while area-2 keys not read from this reader (none, not asked for, or a
// failed read) are removed, with a line in notes. With nothing read the file is left alone.
// False, with the reason in error, when the file could not be written.
bool DumpReaderImage(TTComXDlg &link, bool readerHasArea2, bool ver121, const QString &programFolder,
                     QStringList &notes, QString *error = nullptr);

} // namespace eeprom
