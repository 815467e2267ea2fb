// The reader's read loops ('x' F1, F2, F4 with F5) and the byte-range lock (F3). A loop
// is acknowledged at once and then runs on its own at the polling unit; what it reads
// arrives later as 'I' and 'L' frames, until a quit, a mode set, a restart or another
// loop ends it.
#include "ReaderDevice.h"

#include "Table.h"

#include <utility>

namespace qv5sim {

namespace {

constexpr quint8 UidStatus = 'I';
constexpr quint8 LoopStatus = 'L';

// Reader flags used here.
constexpr quint8 UidSelection = 0x03;
constexpr quint8 UidInRequest = 0x01;
constexpr quint8 AfiFlag = 0x20;
constexpr quint8 OneSlotFlag = 0x40;

// Mode bits (memSw) of the inventory and read loops.
namespace loopsw {
constexpr quint8 StopAfterData = 0x01;  // else continuous
constexpr quint8 AnswerNoData = 0x02;   // NACK 0x04 after a cycle that read nothing
constexpr quint8 QuietOnCollision = 0x04; // inventory loop: no NACK 0x03 for collisions only
constexpr quint8 StayQuiet = 0x08;      // inventory loop: each tag found is sent to quiet
constexpr quint8 Buzzer = 0x80;
} // namespace loopsw

// Parameter bits of the polling read loop.
namespace pollsw {
constexpr quint8 AntennaId = 0x01;      // the antenna number between UID and data
constexpr quint8 SilentTimeOver = 0x02; // nothing sent when the polling time is over
constexpr quint8 EachRead = 0x04;       // every read sent at once
} // namespace pollsw

constexpr int SlotCount = 16;
constexpr int PollUnitMs = 10;           // polling time of F4
constexpr int MaxReadLength = MaxFrameData - iso::UidSize - 1; // room for UID and antenna

// Data after the code: F1 memSw, flags, AFI, mask length, mask[8];
// F2 memSw, flags, block, length, AFI, UID[8]; F4 flags, memSw, time low, time high,
// block, length, AFI [, UID].
constexpr int InventoryLoopParams = 12;
constexpr int ReadLoopParams = 13;
constexpr int PollingLoopParams = 7;

bool lengthFits(int length)
{
    return length >= 1 && length <= MaxReadLength;
}

} // namespace

bool ReaderDevice::isLooping() const
{
    return m_loopTimer.isActive();
}

// Acknowledged at once; the first cycle follows one polling unit later.
void ReaderDevice::startLoop(const ReadLoop &loop)
{
    stopLoop();
    sendAck(QByteArray(1, char(loop.code)));
    m_loop = loop;
    m_loopTimer.start(m_options.pollUnitMs);
}

void ReaderDevice::stopLoop()
{
    m_loopTimer.stop();
    m_pollDeadline.stop();
}

std::optional<quint8> ReaderDevice::loopAfi(quint8 flags, quint8 afi)
{
    return flags & AfiFlag ? std::optional(afi) : std::nullopt;
}

// data: F1, memSw, flags, AFI, mask length, mask (8 bytes, low first)
void ReaderDevice::inventoryLoop(const TagRequest &req)
{
    const QByteArrayView p = req.params;
    if (p.size() != InventoryLoopParams)
        return sendNack(nack::DataCount);
    ReadLoop loop;
    loop.code = req.code;
    loop.memSw = quint8(p[0]);
    loop.flags = quint8(p[1]);
    loop.afi = loopAfi(loop.flags, quint8(p[2]));
    loop.maskLength = quint8(p[3]);
    loop.mask = readUid(p.sliced(4));
    const bool uidAnnounced = (loop.flags & UidSelection) == UidInRequest; // never addressed
    if (uidAnnounced || loop.maskLength > (loop.flags & OneSlotFlag ? 64 : 60))
        return sendNack(nack::DataCount);
    startLoop(loop);
}

// data: F2, memSw, flags, block, length, AFI, UID (used when flags bits 0-1 are 1)
void ReaderDevice::readLoop(const TagRequest &req)
{
    const QByteArrayView p = req.params;
    if (p.size() != ReadLoopParams)
        return sendNack(nack::DataCount);
    ReadLoop loop;
    loop.code = req.code;
    loop.memSw = quint8(p[0]);
    loop.flags = quint8(p[1]);
    loop.block = quint8(p[2]);
    loop.length = quint8(p[3]);
    loop.afi = loopAfi(loop.flags, quint8(p[4]));
    if ((loop.flags & UidSelection) == UidInRequest)
        loop.uid = readUid(p.sliced(5));
    if (!lengthFits(loop.length))
        return sendNack(nack::DataCount);
    startLoop(loop);
}

// data: F4, flags, parameter bits, polling time (10 ms units, low byte first), block,
// length, AFI [, UID]
void ReaderDevice::pollingLoop(const TagRequest &req)
{
    const QByteArrayView p = req.params;
    if (p.isEmpty())
        return sendNack(nack::DataCount);
    ReadLoop loop;
    loop.code = req.code;
    loop.flags = quint8(p[0]);
    const bool addressed = (loop.flags & UidSelection) == UidInRequest;
    if (p.size() != PollingLoopParams + (addressed ? iso::UidSize : 0))
        return sendNack(nack::DataCount);
    loop.memSw = quint8(p[1]);
    const int pollTime = quint8(p[2]) | quint8(p[3]) << 8;
    loop.block = quint8(p[4]);
    loop.length = quint8(p[5]);
    loop.afi = loopAfi(loop.flags, quint8(p[6]));
    if (addressed)
        loop.uid = readUid(p.sliced(PollingLoopParams));
    if (pollTime == 0 || !lengthFits(loop.length))
        return sendNack(nack::DataCount);
    m_polled.clear();
    startLoop(loop);
    m_pollDeadline.start(pollTime * PollUnitMs);
}

// data: F5. The reads the polling loop kept: the count, then one 'L' frame each.
void ReaderDevice::pollingData(const TagRequest &req)
{
    if (!req.params.isEmpty())
        return sendNack(nack::DataCount);
    const QList<QByteArray> reads = std::exchange(m_polled, {});
    sendAck(QByteArray(1, char(req.code)).append(char(reads.size())));
    for (const QByteArray &r : reads)
        sendFrame(LoopStatus, r);
}

void ReaderDevice::loopCycle()
{
    const bool found = m_loop.code == 0xF1 ? inventoryLoopCycle() : readLoopCycle();
    countOutcome(found);
    if (found && (m_loop.memSw & loopsw::Buzzer) && m_loop.code != 0xF4)
        beep();
    if (found && (m_loop.memSw & loopsw::StopAfterData) && m_loop.code != 0xF4)
        stopLoop();
}

// One round of sixteen slots (or one slot) with the loop's mask: an 'I' frame (DSFID,
// UID) per tag alone in its slot.
bool ReaderDevice::inventoryLoopCycle()
{
    const bool oneSlot = m_loop.flags & OneSlotFlag;
    const QList<TagReply> replies = onAir(inventoryFrame(m_loop.afi, m_loop.maskLength, m_loop.mask, oneSlot));
    QList<InventoryHit> hits;
    bool collided = false;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const QList<TagReply> inSlot = ReaderDevice::inSlot(replies, slot);
        collided |= inSlot.size() > 1;
        const TagResult r = inSlot.size() == 1 ? judge(inSlot) : TagResult{nack::NoTag, 0, {}};
        if (const auto hit = inventoryHit(r.data); r.ok() && hit)
            hits.append(*hit);
    }
    for (const InventoryHit &h : std::as_const(hits)) {
        QByteArray data(1, char(h.dsfid));
        appendUid(data, h.uid);
        sendFrame(UidStatus, data);
        if (m_loop.memSw & loopsw::StayQuiet)
            exchange(Target{iso::FlagHighRate, h.uid}, iso::StayQuiet, {});
    }
    if (hits.isEmpty() && collided && !(m_loop.memSw & loopsw::QuietOnCollision))
        sendNack(nack::TagData);
    else if (hits.isEmpty() && !collided && (m_loop.memSw & loopsw::AnswerNoData))
        sendNack(nack::NoTag);
    return !hits.isEmpty();
}

// The read of every tag the loop addresses ('L' payloads); the read loop sends them at
// once, the polling loop keeps them (and sends them as well with its "each read" bit).
bool ReaderDevice::readLoopCycle()
{
    QList<quint64> uids;
    if (m_loop.uid) {
        uids.append(*m_loop.uid);
    } else {
        for (const InventoryHit &h : anticollide(m_loop.afi))
            uids.append(h.uid);
    }
    const bool polling = m_loop.code == 0xF4;
    bool found = false;
    for (quint64 uid : std::as_const(uids)) {
        const TagResult r = readTagBytes(Target{iso::FlagHighRate, uid}, m_loop.block, m_loop.length);
        if (!r.ok())
            continue;
        found = true;
        QByteArray payload;
        appendUid(payload, uid);
        if (polling && (m_loop.memSw & pollsw::AntennaId))
            payload.append(char(m_antenna));
        payload.append(r.data);
        if (polling)
            keepPolledRead(uid, payload);
        if (!polling || (m_loop.memSw & pollsw::EachRead))
            sendFrame(LoopStatus, payload);
    }
    if (!found && !polling && (m_loop.memSw & loopsw::AnswerNoData))
        sendNack(nack::NoTag);
    return found;
}

// One entry a tag, the latest read.
void ReaderDevice::keepPolledRead(quint64 uid, const QByteArray &payload)
{
    for (QByteArray &kept : m_polled) {
        if (readUid(kept) == uid) {
            kept = payload;
            return;
        }
    }
    m_polled.append(payload);
}

// The polling time is over: the loop ends and sends what it read (a NACK 0x04 when it
// read nothing) unless its parameter says nothing.
void ReaderDevice::pollingTimeOver()
{
    stopLoop();
    if (m_loop.memSw & pollsw::SilentTimeOver)
        return;
    if (m_polled.isEmpty())
        return sendNack(nack::NoTag);
    for (const QByteArray &r : std::as_const(m_polled))
        sendFrame(LoopStatus, r);
}

// data: F3, first block, number of blocks, flags [, UID]: locks the blocks, none when
// one of them is past the end or already locked.
void ReaderDevice::lockBytes(const TagRequest &req)
{
    const int first = quint8(req.params[0]);
    const int count = quint8(req.params[1]);
    if (count == 0)
        return sendNack(nack::DataCount);
    const Target to = target(req);
    const Target plain{quint8(to.isoFlags & ~iso::FlagOption), to.uid};
    const char range[] = {char(first), char(count - 1)};
    TagResult r = exchange(plain, iso::GetBlockSecurity, QByteArrayView(range, 2));
    if (r.ok() && r.data.contains('\x01'))
        r = {nack::Iso, iso::ErrAlreadyLocked, {}};
    for (int b = first; r.ok() && b < first + count; ++b)
        r = exchange(to, iso::LockBlock, QByteArray(1, char(b)));
    sendResult(req.code, r);
}

} // namespace qv5sim
