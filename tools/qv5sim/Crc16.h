#pragma once
#include <QByteArrayView>

namespace qv5sim {

// CRC-16 of ISO/IEC 13239 as ISO/IEC 15693 uses it: reflected polynomial
// 0x8408, register preset 0xFFFF, ones' complement of the result.
quint16 crc16(QByteArrayView bytes);

} // namespace qv5sim
