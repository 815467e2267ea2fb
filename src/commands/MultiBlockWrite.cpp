/*
 * Works out how many data bytes one WriteMultiBlock request can carry for given request flags, and
 * builds the refusal text for a size beyond that.
 */
#include "commands/MultiBlockWrite.h"

#include "protocol/FrameCodec.h"

#include <algorithm>

namespace {

constexpr int kDataArea = 256;
constexpr int kHeadBytes = 4; // command code, first block, count, flags
constexpr int kUidBytes = 8;

} // namespace

int MultiBlockWriteLimit(std::uint8_t flags)
{
    // Only the low two bits decide this, so 0x01 and 0x21 get UID room and 0x03 gets none.
    const bool addressed = (flags & 0x03) == 0x01;
    return std::min(kDataArea, int(frame::MaxDataLen) - kHeadBytes - (addressed ? kUidBytes : 0));
}

QString MultiBlockWriteRefusal(int size, std::uint8_t flags)
{
    const int limit = MultiBlockWriteLimit(flags);
    // Negative sizes are refused as well as oversized ones, and a size of zero fits.
    if (size >= 0 && size <= limit)
        return {};
    return QStringLiteral("ISO15693_WriteMultiBlock: %1 バイトのデータは１回で書き込めません（最大 %2 バイト）").arg(size).arg(limit);
}
