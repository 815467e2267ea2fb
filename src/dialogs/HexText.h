#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

// Hex text of the command prompts: two hexadecimal digits a byte, bytes optionally
// separated by blanks ("02 00 78 02 01 40 03 C0 0D", "00010A").

// The text as one hexadecimal number; characters other than 0-9, a-f and A-F count as digit 0.
// Wraps at 32 bits.
std::uint32_t HexToInt(QStringView text);

// Whether text is hex text: blanks (spaces, tabs) around, and at least one pair of hex digits,
// pairs optionally separated by blanks. A lone digit or any other character fails.
bool IsHexText(QStringView text);

// Reads byte after byte, two characters each, skipping blanks before every pair; a single
// last character is ignored. Stops when buffer is full. Returns the number of bytes written.
int HexTextToBytes(QStringView text, std::span<std::uint8_t> buffer);
QByteArray HexTextToBytes(QStringView text);

// Copies text into the fixed field buffer: the first buffer.size() bytes, zero-padded when
// the text is shorter. The QString form writes the text in code page 932.
void StrToFixedBuf(const QByteArray &text, std::span<std::uint8_t> buffer);
void StrToFixedBuf(const QString &text, std::span<std::uint8_t> buffer);
