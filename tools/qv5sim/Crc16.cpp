/*
 * Computes the CRC bit by bit, least significant bit first, as the header describes.
 */
#include "Crc16.h"

namespace qv5sim {

quint16 crc16(QByteArrayView bytes)
{
    quint16 reg = 0xFFFF;
    for (char c : bytes) {
        reg ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? quint16((reg >> 1) ^ 0x8408) : quint16(reg >> 1);
    }
    return quint16(~reg);
}

} // namespace qv5sim
