#pragma once
#include <QString>

#include <cstdint>

// The most data bytes one WriteMultiBlock request carries with these flags: the 256-byte data
// area, and what a frame holds beside the command code, block number, count, flags and the
// UID that addressed flags add.
int MultiBlockWriteLimit(std::uint8_t flags);

// The line that refuses a WriteMultiBlock of size bytes, naming the limit; empty when they fit.
QString MultiBlockWriteRefusal(int size, std::uint8_t flags);
