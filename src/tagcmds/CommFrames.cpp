/*
 * Builds the transparent ISO/IEC 15693 requests as byte arrays. Each public builder names its
 * three reader bytes and its tag frame (flags, command code, parameters), and Assemble joins them
 * and appends the CRC-16 of the tag frame alone.
 */
#include "tagcmds/CommFrames.h"

#include "protocol/FrameCodec.h"

#include <initializer_list>

namespace commframe {
namespace {

constexpr int kReaderBytes = 3;

// The reader's three bytes, the tag frame and its CRC over the tag frame.
std::vector<std::uint8_t> Assemble(std::initializer_list<std::uint8_t> reader, std::vector<std::uint8_t> tagFrame)
{
    std::vector<std::uint8_t> out(reader);
    out.insert(out.end(), tagFrame.begin(), tagFrame.end());
    // The CRC starts after the reader bytes. For Read the tag frame is 3 bytes, so the result is 3
    // + 3 + 2 = 8 bytes.
    const std::uint16_t crc =
        CalcCRC16(out.data() + kReaderBytes, static_cast<std::uint8_t>(out.size() - kReaderBytes));
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

} // namespace

std::vector<std::uint8_t> Read(std::uint8_t block)
{
    return Assemble({0x00, 0x01, 0x07}, {kSubcarriers | kHighRate, 0x20, block});
}

std::vector<std::uint8_t> Write(std::uint8_t block, const std::array<std::uint8_t, 4> &data, bool option)
{
    // This gives 0x03, or 0x43 with option set.
    const auto flags = static_cast<std::uint8_t>(kSubcarriers | kHighRate | (option ? kOption : 0));
    return Assemble({0x00, 0x02, 0x03}, {flags, 0x21, block, data[0], data[1], data[2], data[3]});
}

std::vector<std::uint8_t> Transmit(const std::array<std::uint8_t, 8> &uid)
{
    std::vector<std::uint8_t> tag{kSubcarriers | kHighRate | kAddress, 0x02};
    tag.insert(tag.end(), uid.begin(), uid.end());
    return Assemble({0x00, 0x00, 0x00}, tag);
}

} // namespace commframe
