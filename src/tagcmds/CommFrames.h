#pragma once
#include <array>
#include <cstdint>
#include <vector>

// The byte arrays of the transparent ISO/IEC 15693 items: three bytes for the reader
// (the third is the length of the tag's answer), then the whole request frame for the
// tag with its CRC-16, low byte first.
namespace commframe {

constexpr std::uint8_t kSubcarriers = 0x01;
constexpr std::uint8_t kHighRate = 0x02;
constexpr std::uint8_t kAddress = 0x20;
constexpr std::uint8_t kOption = 0x40;

// Read Single Block of block.
std::vector<std::uint8_t> Read(std::uint8_t block);
// Write Single Block of block with four data bytes; option sets the option flag.
std::vector<std::uint8_t> Write(std::uint8_t block, const std::array<std::uint8_t, 4> &data, bool option);
// Stay Quiet addressed to uid (stored order, sent as stored).
std::vector<std::uint8_t> Transmit(const std::array<std::uint8_t, 8> &uid);

} // namespace commframe
