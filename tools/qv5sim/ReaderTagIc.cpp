// The reader's codes for the custom commands of the tag ICs ('x' A2-CB) and the
// Tag-it protocol ('u').
#include "ReaderDevice.h"

#include "Table.h"

namespace qv5sim {

namespace {

// Bits of the reader's flags byte used here.
constexpr quint8 OptionFlag = 0x10;
constexpr quint8 AfiFlag = 0x20;
constexpr quint8 OneSlotFlag = 0x40;
constexpr int SlotCount = 16;

// The IC maker code that goes with a range of custom command codes.
struct MakerRange {
    quint8 first;
    quint8 last;
    quint8 maker;
};
constexpr MakerRange kMakers[] = {
    {0xA0, 0xAF, 0x07}, // Texas Instruments
    {0xB0, 0xB7, 0x05}, // Infineon
    {0xB8, 0xBF, 0x02}, // STMicroelectronics
    {0xC0, 0xC7, 0x04}, // NXP (Philips)
    {0xC8, 0xCF, 0x08}, // Fujitsu
};

quint8 makerOf(quint8 code)
{
    for (const MakerRange &r : kMakers) {
        if (code >= r.first && code <= r.last)
            return r.maker;
    }
    return 0;
}

// A Tag-it request: op, parameters, flags and an optional ID; SID_Poll has its flags first.
struct TagItOp {
    quint8 code;
    int params;
    bool flagsFirst = false;
};
constexpr TagItOp kTagItOps[] = {
    {tagit::GetBlock, 1},
    {tagit::GetVersion, 0},
    {tagit::PutBlock, 1 + 4},
    {tagit::PutBlockLock, 1 + 4},
    {tagit::LockBlock, 1},
    {tagit::SidPoll, 1 + tagit::IdSize, true},
    {tagit::Quiet, 0},
};

constexpr quint8 UidSelection = 0x03;
constexpr quint8 UidInRequest = 0x01;
constexpr quint8 MaxSidMaskLength = 32;

// Whether the flags announce the 4-byte ID after them: bits 0-1 = 1 does, except for
// GetVersion, which carries the ID with any other value. A SID poll never carries one,
// so flags announcing an ID are a malformed request (no value).
std::optional<bool> tagItIdFollows(const TagItOp &op, quint8 flags)
{
    const bool announced = (flags & UidSelection) == UidInRequest;
    if (op.flagsFirst)
        return announced ? std::nullopt : std::optional(false);
    return op.code == tagit::GetVersion ? !announced : announced;
}

} // namespace

void ReaderDevice::customCommand(const TagRequest &req)
{
    sendResult(req.code, exchange(target(req), req.code, req.params, makerOf(req.code)));
}

// An inventory carrying the command: one slot takes the single answer; sixteen slots
// answer one ACK per tag that had its slot alone.
void ReaderDevice::customInventory(const TagRequest &req)
{
    const bool oneSlot = req.flags & OneSlotFlag;
    QByteArray frame;
    frame.append(char(iso::FlagHighRate | iso::FlagInventory | (req.flags & AfiFlag ? iso::FlagAfi : 0)
                      | (oneSlot ? iso::FlagOneSlot : 0) | (req.flags & OptionFlag ? iso::FlagOption : 0)));
    frame.append(char(req.code)).append(char(makerOf(req.code)));
    if (req.flags & AfiFlag)
        frame.append(char(req.afi));
    frame.append('\0'); // mask length
    frame.append(req.params);
    const QList<TagReply> replies = onAir(frame);
    if (oneSlot)
        return sendResult(req.code, judge(replies));

    int answered = 0;
    bool collided = false;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const QList<TagReply> inSlot = ReaderDevice::inSlot(replies, slot);
        collided |= inSlot.size() > 1;
        if (inSlot.size() != 1)
            continue;
        const TagResult r = judge(inSlot);
        if (r.ok()) {
            sendAck(QByteArray(1, char(req.code)) + r.data);
            ++answered;
        }
    }
    countOutcome(answered > 0);
    if (answered == 0)
        sendNack(collided ? nack::TagData : nack::NoTag);
}

// 'u': op, parameters, flags [, ID]; SID_Poll: op, flags, mask length, mask.
void ReaderDevice::tagItCommand(const Frame &frame)
{
    const QByteArrayView d = frame.data;
    if (d.isEmpty())
        return sendNack(nack::DataCount);
    const TagItOp *op = findEntry(kTagItOps, quint8(d[0]));
    if (!op)
        return sendNack(nack::Iso, iso::ErrNotSupported);
    const int bare = 2 + op->params;
    if (d.size() < bare)
        return sendNack(nack::DataCount);
    const auto flags = quint8(d[op->flagsFirst ? 1 : bare - 1]);
    const std::optional<bool> withId = tagItIdFollows(*op, flags);
    if (!withId || d.size() != bare + (*withId ? tagit::IdSize : 0))
        return sendNack(nack::DataCount);
    if (op->code == tagit::SidPoll && quint8(d[2]) > MaxSidMaskLength)
        return sendNack(nack::DataCount);
    const QByteArrayView params = d.sliced(op->flagsFirst ? 2 : 1, op->params);
    const std::optional<quint32> id = *withId ? std::optional(readTagItId(d.last(tagit::IdSize))) : std::nullopt;
    const QList<TagReply> replies = rfOn() ? m_field.transactTagIt(op->code, params, id) : QList<TagReply>{};

    if (op->code == tagit::Quiet) // the tag never answers; the reader confirms the request
        return sendAck(QByteArray(1, char(op->code)));
    if (op->code != tagit::SidPoll)
        return sendResult(op->code, judge(replies));
    countOutcome(!replies.isEmpty());
    if (replies.isEmpty())
        return sendNack(nack::NoTag);
    for (const TagReply &r : replies)
        sendAck(QByteArray(1, char(op->code)) + r.bytes.mid(1));
}

} // namespace qv5sim
