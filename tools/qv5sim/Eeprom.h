#pragma once
#include <QByteArray>

namespace qv5sim::eeprom {

// Area 1: 20 words, area 2: 10 words; word n (from 1) is bytes 2n-2 and 2n-1.
inline constexpr int Area1Words = 20;
inline constexpr int Area2Words = 10;

// Byte positions in area 1.
inline constexpr int S6700Mode = 4;
inline constexpr int Afi = 5;
inline constexpr int SysMode = 8;
inline constexpr int OperatingMode = 9;
inline constexpr int PortDefault = 33;
inline constexpr int BlockSize = 36;
inline constexpr int ReaderId = 28;
inline constexpr int MemorySwitch6 = 39;
// Byte positions in area 2.
inline constexpr int LoopStartBlock = 6;
inline constexpr int LoopLength = 7;

QByteArray factoryArea1();
QByteArray factoryArea2();

// Area-1 byte behind reader parameter number 160..177; -1 for other numbers.
int parameterByte(int number);

} // namespace qv5sim::eeprom
