#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

// Reader frame: STX, reader ID, code, LEN, LEN data bytes, ETX, SUM, CR.
namespace frame {
constexpr std::uint8_t STX = 0x02;
constexpr std::uint8_t ETX = 0x03;
constexpr std::uint8_t CR = 0x0D;
constexpr int HeaderSize = 4;   // STX, ID, code, LEN
constexpr int Overhead = 7;     // header plus ETX, SUM, CR
constexpr int MaxDataLen = 255;
constexpr int MaxSize = MaxDataLen + Overhead;

constexpr int SizeForLen(int len) { return len + Overhead; }
} // namespace frame

// 8-bit sum of bytes 0 .. LEN+4 of a laid-out frame (LEN read from byte 3).
std::uint8_t CalcFrameSum(const std::uint8_t *frame);

// CRC-16 of ISO/IEC 13239 over the first count bytes.
std::uint16_t CalcCRC16(const std::uint8_t *data, std::uint8_t count);

// Each byte as two upper-case hex digits and a blank, in order or last byte first.
QString HexPairs(std::span<const std::uint8_t> bytes);
QString HexPairsReversed(std::span<const std::uint8_t> bytes);
QString HexByte(std::uint8_t b);
namespace hexdetail {
using HexPair = std::array<char16_t, 3>;
constexpr std::array<HexPair, 256> makeHexPairs()
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<HexPair, 256> pairs{};
    for (unsigned b = 0; b < 256; ++b)
        pairs[b] = {char16_t(digits[b >> 4]), char16_t(digits[b & 0x0F]), u' '};
    return pairs;
}
inline constexpr auto hexPairs = makeHexPairs();
} // namespace hexdetail

// Writes b as two upper-case hex digits and a blank at out; returns the end.
inline QChar *PutHexPair(QChar *out, std::uint8_t b)
{
    std::memcpy(static_cast<void *>(out), hexdetail::hexPairs[b].data(), sizeof(hexdetail::HexPair));
    return out + 3;
}
QChar *PutHexPairs(QChar *out, std::span<const std::uint8_t> bytes);

// Text from the reader as one log line: up to its first zero byte, code page 932, stray bytes
// as U+FFFD, control bytes as "<0D>".
QString BytesAsText(std::span<const std::uint8_t> bytes);
