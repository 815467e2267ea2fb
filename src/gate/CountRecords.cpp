/*
 * Maps a record's value index to its byte field and to its display slot, builds two-gate records,
 * and formats log lines and pass-through text. Index i lies in group i/4. Within a group, k = i%4
 * picks a 32-bit people count (k < 2) or a 16-bit alarm count.
 */
#include "gate/CountRecords.h"

#include "platform/CodePage.h"

namespace gatecount {

namespace {
constexpr int kPeopleBits = 32;
constexpr int kAlarmBits = 16;
// Byte offsets of the four values within a group.
constexpr int kOffsets[kValuesPerGroup] = {0, 4, 8, 10};
} // namespace

// Example: index 6 is group 1, k 2, giving offset 12+8 = 20 with 16 bits, the alarms of sensor 3.
BitField CountField(int index)
{
    const int k = index % kValuesPerGroup;
    return {nullptr, (index / kValuesPerGroup) * kGroupSize + kOffsets[k], 0, k < 2 ? kPeopleBits : kAlarmBits};
}

std::uint32_t CountValue(std::span<const std::uint8_t> record, int index)
{
    return FieldValue(record, CountField(index));
}

// k%2 picks gate 1/in or gate 2/out, and k/2 picks people or alarms. For example, index 6 gives
// sensor 2*1+1+0 = 3 and kind 2.
CountSlot SlotOf(int index)
{
    const int k = index % kValuesPerGroup;
    return {2 * (index / kValuesPerGroup) + 1 + k % 2, 1 + k / 2};
}

std::vector<std::uint8_t> TwoGateRecord(std::uint32_t people1, std::uint32_t people2, std::uint16_t alarms1,
                                        std::uint16_t alarms2)
{
    // Starts as 12 zero bytes, then each value is written in record order.
    std::vector<std::uint8_t> record(kTwoGateSize);
    const std::uint32_t values[] = {people1, people2, alarms1, alarms2};
    for (int i = 0; i < kValuesPerGroup; ++i)
        SetFieldValue(record, CountField(i), values[i]);
    return record;
}

QString LabelName(CountSlot slot)
{
    return QStringLiteral("STG%1Count%2").arg(slot.sensor).arg(slot.kind);
}

QString PassThroughText(const QByteArray &payload)
{
    // Reader text: at most 255 bytes, up to the first zero byte, control bytes shown visibly.
    constexpr qsizetype kMaxText = 255;
    return platform::ReaderTextLine(payload.left(kMaxText));
}

QString LogLine(const QDateTime &now, const QStringList &fields)
{
    // Date and time are both taken from the single now value, so they cannot disagree around
    // midnight.
    const QStringList line = QStringList{now.toString(QStringLiteral("yyyy/MM/dd")), now.toString(QStringLiteral("HH:mm:ss"))}
                             + fields;
    return line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace gatecount
