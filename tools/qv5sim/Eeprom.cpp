#include "Eeprom.h"

#include <iterator>

namespace qv5sim::eeprom {

QByteArray factoryArea1()
{
    return QByteArray::fromHex("00 00 00 00 D5 00 00 30 18 00 17 11 00 00 1A 06 00 00 1A 06 "
                               "00 00 01 00 05 00 05 0A 00 0A 30 1E 00 FF 1E 18 04 08 01 00");
}

QByteArray factoryArea2()
{
    QByteArray area(Area2Words * 2, '\0');
    area[LoopStartBlock] = 0x01;
    area[LoopLength] = 0x04;
    return area;
}

int parameterByte(int number)
{
    static const int kBytes[] = {
        0,  // 160 tag ID
        1,  // 161 product code
        5,  // 162 AFI
        28, // 163 R/W ID
        6,  // 164 memory switch 1
        7,  // 165 memory switch 2
        22, // 166 retry count
        24, // 167 number of data checked (low byte)
        26, // 168 LED time
        27, // 169 trigger-input detection time
        29, // 170 double-read inhibit time
        31, // 171 memory switch 3
        36, // 172 tag block size
        37, // 173 my-d block size
        35, // 174 timing register
        23, // 175 scan mode
        38, // 176 memory switch 5
        39, // 177 memory switch 6
    };
    constexpr int First = 160;
    const int i = number - First;
    return i >= 0 && i < int(std::size(kBytes)) ? kBytes[i] : -1;
}

} // namespace qv5sim::eeprom
