/*
 * Computes the frame sum and the ISO/IEC 13239 CRC-16, and renders bytes as hex pairs or reader
 * text for logs. The CRC reads a table built at compile time from the reflected polynomial 0x8408.
 */
#include "protocol/FrameCodec.h"
#include "platform/CodePage.h"

#include <array>
#include <cstring>
#include <iterator>

std::uint8_t CalcFrameSum(const std::uint8_t *frame)
{
    const int len = frame[3];
    std::uint8_t sum = 0;
    // Runs through index LEN+4: the header, LEN data bytes and ETX. For example, LEN 2 sums bytes
    // 0..6 and leaves the SUM byte at 7 out.
    for (int i = 0; i <= len + 4; ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    return sum;
}

namespace {
constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t v = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? static_cast<std::uint16_t>((v >> 1) ^ 0x8408) : static_cast<std::uint16_t>(v >> 1);
        table[i] = v;
    }
    return table;
}
constexpr auto crcTable = makeCrcTable();
static_assert(crcTable[1] == 0x1189 && crcTable[128] == 0x8408);
} // namespace

std::uint16_t CalcCRC16(const std::uint8_t *data, std::uint8_t count)
{
    // Starts at 0xFFFF and inverts the result; count is one byte, so at most 255 bytes are
    // covered.
    std::uint16_t reg = 0xFFFF;
    for (int i = 0; i < count; ++i)
        reg = static_cast<std::uint16_t>(crcTable[(reg ^ data[i]) & 0xFF] ^ (reg >> 8));
    return static_cast<std::uint16_t>(~reg);
}

QChar *PutHexPairs(QChar *out, std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t b : bytes)
        out = PutHexPair(out, b);
    return out;
}

QString HexByte(std::uint8_t b)
{
    // The third slot takes the blank that PutHexPair always writes; only the two digits go into
    // the string.
    QChar pair[3];
    PutHexPair(pair, b);
    return QString(pair, 2);
}

namespace {
template <typename It>
QString hexPairsOf(It first, It last)
{
    // Three characters per byte, blank included; the loop writes every one.
    QString text(static_cast<qsizetype>(std::distance(first, last) * 3), Qt::Uninitialized);
    QChar *out = text.data();
    for (; first != last; ++first)
        out = PutHexPair(out, *first);
    return text;
}
} // namespace

QString HexPairs(std::span<const std::uint8_t> bytes)
{
    return hexPairsOf(bytes.begin(), bytes.end());
}

QString HexPairsReversed(std::span<const std::uint8_t> bytes)
{
    // Reverse iterators put the last byte first, so {0x12, 0x34} gives "34 12 ".
    return hexPairsOf(bytes.rbegin(), bytes.rend());
}

QString BytesAsText(std::span<const std::uint8_t> bytes)
{
    return platform::ReaderTextLine(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}
