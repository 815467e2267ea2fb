#pragma once
// The people counts a gate reports, in groups of 12 bytes (little-endian): people at
// gate 1 / in, people at gate 2 / out (32-bit each), then their alarm counts (16-bit each).
// The two-gate record is one group, the three-passage record three, passage 1 first.
#include "controls/BitFieldBinder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace gatecount {

constexpr int kGroupSize = 12;
constexpr int kValuesPerGroup = 4;
constexpr int kTwoGateSize = 12;      // GateCountRecord
constexpr int kThreePassageSize = 36; // GateCount2Record

// Where a value of a record is shown: sensor 1.. (gate, or 2p-1 = passage p in, 2p = out)
// and kind 1 = people, 2 = alarms.
struct CountSlot {
    int sensor;
    int kind;
};

// The field of the value at index (record order) within a record.
BitField CountField(int index);
std::uint32_t CountValue(std::span<const std::uint8_t> record, int index);
CountSlot SlotOf(int index);
// A two-gate record of its four values.
std::vector<std::uint8_t> TwoGateRecord(std::uint32_t people1, std::uint32_t people2, std::uint16_t alarms1,
                                        std::uint16_t alarms2);
// "STG<sensor>Count<kind>", the label that shows a value.
QString LabelName(CountSlot slot);

// A pushed record no count window shows, as the log shows it: at most 255 bytes, up to
// its first zero byte.
QString PassThroughText(const QByteArray &payload);

// A line of a count log: date "yyyy/mm/dd", time "hh:nn:ss" and the fields, joined by ",",
// ending in CR LF.
QString LogLine(const QDateTime &now, const QStringList &fields);

} // namespace gatecount
