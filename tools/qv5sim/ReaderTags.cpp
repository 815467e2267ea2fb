// Tag requests: 'x' (ISO/IEC 15693 through the reader), 'R' simple read and
// 'J' data write, and the inventory that the automatic modes share.
#include "ReaderDevice.h"

#include "Crc16.h"
#include "Eeprom.h"
#include "Table.h"

namespace qv5sim {

namespace {

// The reader's flags byte of 'x' requests.
namespace rf {
// Bits 0-1 of the reader's flags: the value 1 means a UID follows in the request, while any higher
// value (or the Address bit) makes target() address the UID remembered from the last inventory.
constexpr quint8 UidMask = 0x03;
constexpr quint8 UidInRequest = 0x01;
// Used by target() only when the request carries no UID of its own; it then sets the ISO select
// flag instead of addressing a tag.
constexpr quint8 Select = 0x04;
constexpr quint8 Address = 0x08;
// Adds the ISO option flag to the tag request and makes blockData expect one more byte per block;
// readTagBytes and writeTagBytes clear it so that their answers hold only block data.
constexpr quint8 Option = 0x10;
// When set, requestedAfi takes the AFI from EEPROM area 1; requests of the FlagsThenAfi layout
// carry their own AFI byte instead.
constexpr quint8 Afi = 0x20;
constexpr quint8 OneSlot = 0x40;
} // namespace rf

// Where the flags byte and a UID stand in an 'x' request after its code.
enum class Layout {
    ByFlags,         // parameters, flags, UID when flags bits 0-1 are 1
    NoUid,           // parameters, flags
    FlagsThenUid,    // flags, UID
    FlagsThenParams, // flags, parameters
    Raw,             // everything is the parameter (transparent)
    FlagsThenAfi,    // parameters, flags, AFI (inventory reads of the tag ICs)
    FlagsUidParams,  // flags, UID, parameters (TI password commands)
};

constexpr quint8 ListStatus = 'i';
constexpr quint8 DataStatus = 'D';
constexpr quint8 UidDataStatus = 'd';
// Caps user data so that it still fits a frame when sendTagData puts a UID in front of it.
constexpr int MaxUserData = MaxFrameData - iso::UidSize;
// Three header bytes (count and two reserved) come before the UIDs; the integer division rounds
// down so that a full 'i' frame never exceeds MaxFrameData.
constexpr int UidsPerList = (MaxFrameData - 3) / iso::UidSize;
// Each slot number is the next 4 mask bits, so a round has 16 slots.
constexpr int SlotCount = 16;
// collectSlots splits a collided slot only while the mask stays within 60 bits; a slot still
// colliding at that depth adds no hit.
constexpr int MaxSlotMask = 60;

// The signature matches TagCommand::paramLength, so a fixed count can sit in the table as a plain
// function pointer.
template <int N>
int fixedParams(QByteArrayView, int)
{
    return N;
}

// tagCommand has already refused an empty request, so this is never negative.
int allParams(QByteArrayView d, int)
{
    return int(d.size()) - 1;
}

// Low byte first, the same order in which transparent() reads the CRC of the request.
void appendCrc(QByteArray &out)
{
    const quint16 crc = crc16(out);
    out.append(char(crc & 0xFF)).append(char(crc >> 8));
}

} // namespace

// Builds an ISO inventory request: flags, command, optional AFI, the mask length in bits, then the
// mask.
QByteArray ReaderDevice::inventoryFrame(std::optional<quint8> afi, int maskLength, quint64 mask, bool oneSlot)
{
    QByteArray f;
    f.append(char(iso::FlagHighRate | iso::FlagInventory | (afi ? iso::FlagAfi : 0)
                  | (oneSlot ? iso::FlagOneSlot : 0)));
    f.append(char(iso::Inventory));
    if (afi)
        f.append(char(*afi));
    f.append(char(maskLength));
    // Only the bytes the mask length needs, least significant first: 4 bits give (4+7)/8 = 1 byte,
    // 12 bits give 2.
    for (int i = 0; i < (maskLength + 7) / 8; ++i)
        f.append(char(mask >> (8 * i)));
    return f;
}

// An inventory answer after its flags byte: DSFID, UID.
std::optional<InventoryHit> ReaderDevice::inventoryHit(const QByteArray &data)
{
    // Anything but exactly a DSFID and a UID gives no hit, including the empty data of a failed
    // result.
    if (data.size() != 1 + iso::UidSize)
        return std::nullopt;
    return InventoryHit{readUid(QByteArrayView(data).sliced(1)), quint8(data[0])};
}

// Keeps the replies of one slot, in their original order; callers treat a size of 1 as a clean
// answer and more as a collision.
QList<TagReply> ReaderDevice::inSlot(const QList<TagReply> &replies, int slot)
{
    QList<TagReply> out;
    for (const TagReply &r : replies) {
        if (r.slot == slot)
            out.append(r);
    }
    return out;
}

// One row of the 'x' command table: how long the parameters are, where flags, UID and AFI stand,
// and the handler that runs the request.
struct ReaderDevice::TagCommand {
    quint8 code;
    // Takes the whole request after the framing and the block size from EEPROM area 1, so lengths
    // that depend on a count byte or the block size can be worked out.
    int (*paramLength)(QByteArrayView data, int blockSize); // -1: too short to tell
    Layout layout;
    // Called through this->* once tagCommand has split the request into a TagRequest.
    void (ReaderDevice::*run)(const TagRequest &);
    // Data length the reader expects from a block read; null for other commands.
    int (*readLength)(const TagRequest &req, int blockSize) = nullptr;
};

const ReaderDevice::TagCommand *ReaderDevice::findTagCommand(quint8 code)
{
    // One extra byte per block with the Option flag; for example, block size 4 with Option set
    // gives 5.
    static constexpr auto blockData = [](const TagRequest &req, int blockSize) {
        return blockSize + (req.flags & rf::Option ? 1 : 0);
    };
    // Built once on first use. Only the two read rows set readLength; for ReadMultipleBlocks with
    // params[1] = 2, block size 4 and Option set, it expects 3 * 5 = 15 bytes. WriteMultipleBlocks
    // with d[2] = 1 and block size 4 needs 2 + 2 * 4 = 10 parameter bytes.
    static const TagCommand kCommands[] = {
        {0x00, allParams, Layout::Raw, &ReaderDevice::transparent},
        {iso::Inventory, fixedParams<0>, Layout::NoUid, &ReaderDevice::inventory},
        {iso::StayQuiet, fixedParams<0>, Layout::FlagsThenUid, &ReaderDevice::stayQuiet},
        {iso::ReadSingleBlock, fixedParams<1>, Layout::ByFlags, &ReaderDevice::forward,
         [](const TagRequest &req, int bs) { return blockData(req, bs); }},
        {iso::WriteSingleBlock, [](QByteArrayView, int bs) { return 1 + bs; }, Layout::ByFlags,
         &ReaderDevice::forward},
        {iso::LockBlock, fixedParams<1>, Layout::ByFlags, &ReaderDevice::forward},
        {iso::ReadMultipleBlocks, fixedParams<2>, Layout::ByFlags, &ReaderDevice::forward,
         [](const TagRequest &req, int bs) { return (quint8(req.params[1]) + 1) * blockData(req, bs); }},
        {iso::WriteMultipleBlocks,
         [](QByteArrayView d, int bs) { return d.size() > 2 ? 2 + (quint8(d[2]) + 1) * bs : -1; },
         Layout::ByFlags, &ReaderDevice::forward},
        {iso::Select, fixedParams<0>, Layout::FlagsThenUid, &ReaderDevice::forward},
        {iso::ResetToReady, fixedParams<0>, Layout::ByFlags, &ReaderDevice::forward},
        {iso::WriteAfi, fixedParams<1>, Layout::ByFlags, &ReaderDevice::forward},
        {iso::LockAfi, fixedParams<0>, Layout::ByFlags, &ReaderDevice::forward},
        {iso::WriteDsfid, fixedParams<1>, Layout::ByFlags, &ReaderDevice::forward},
        {iso::LockDsfid, fixedParams<0>, Layout::ByFlags, &ReaderDevice::forward},
        {iso::GetSystemInfo, fixedParams<0>, Layout::ByFlags, &ReaderDevice::forward},
        {iso::GetBlockSecurity, fixedParams<2>, Layout::ByFlags, &ReaderDevice::forward},
        {0xA0, fixedParams<2>, Layout::ByFlags, &ReaderDevice::readBytes},
        {0xA1, [](QByteArrayView d, int) { return d.size() > 2 ? 2 + quint8(d[2]) : -1; },
         Layout::ByFlags, &ReaderDevice::writeBytes},
        {0xF0, fixedParams<1>, Layout::FlagsThenParams, &ReaderDevice::inventory2},
        // Read loops and the byte-range lock (ReaderLoops.cpp)
        {0xF1, allParams, Layout::Raw, &ReaderDevice::inventoryLoop},
        {0xF2, allParams, Layout::Raw, &ReaderDevice::readLoop},
        {0xF3, fixedParams<2>, Layout::ByFlags, &ReaderDevice::lockBytes},
        {0xF4, allParams, Layout::Raw, &ReaderDevice::pollingLoop},
        {0xF5, allParams, Layout::Raw, &ReaderDevice::pollingData},
        // Custom commands of the tag ICs (ReaderTagIc.cpp)
        {0xA2, [](QByteArrayView, int bs) { return 1 + 2 * bs; }, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xA3, fixedParams<1>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xA4, fixedParams<1>, Layout::FlagsThenAfi, &ReaderDevice::customInventory},
        {0xA5, fixedParams<2>, Layout::FlagsThenAfi, &ReaderDevice::customInventory},
        {0xA6, fixedParams<0>, Layout::FlagsThenAfi, &ReaderDevice::customInventory},
        {0xA7, fixedParams<2>, Layout::FlagsThenAfi, &ReaderDevice::customInventory},
        {0xA8, fixedParams<4>, Layout::FlagsUidParams, &ReaderDevice::customCommand},
        {0xA9, fixedParams<9>, Layout::FlagsUidParams, &ReaderDevice::customCommand}, // password, block, 4 bytes
        {0xB0, fixedParams<2>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xB1, fixedParams<10>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xB2, fixedParams<4>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xB3, fixedParams<10>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xB8, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xB9, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xBA, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xC0, fixedParams<2>, Layout::FlagsThenAfi, &ReaderDevice::customInventory},
        {0xC1, fixedParams<2>, Layout::FlagsThenAfi, &ReaderDevice::customInventory},
        {0xC2, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xC3, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xC4, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xC5, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xC8, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xC9, fixedParams<1>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xCA, fixedParams<0>, Layout::ByFlags, &ReaderDevice::customCommand},
        {0xCB, fixedParams<2>, Layout::ByFlags, &ReaderDevice::customCommand},
    };
    return findEntry(kCommands, code);
}

// Splits an 'x' request by the layout of its table row, checks that its length is exact, fills a
// TagRequest and runs the handler. Read rows are exchanged here so that the answer length can be
// checked.
void ReaderDevice::tagCommand(const Frame &frame)
{
    const QByteArrayView d = frame.data;
    if (d.isEmpty())
        return sendNack(nack::DataCount);
    const TagCommand *cmd = findTagCommand(quint8(d[0]));
    if (!cmd)
        return sendNack(nack::Iso, iso::ErrNotSupported);
    // A return of -1 means the count byte that fixes the length has not arrived.
    const int paramLength = cmd->paramLength(d, quint8(m_area1[eeprom::BlockSize]));
    if (paramLength < 0)
        return sendNack(nack::DataCount);
    TagRequest req;
    req.code = cmd->code;
    // Raw handlers get everything after the code and parse it themselves; no flags are read.
    if (cmd->layout == Layout::Raw) {
        req.params = d.sliced(1);
        return (this->*cmd->run)(req);
    }
    const bool flagsFirst = cmd->layout == Layout::FlagsThenUid || cmd->layout == Layout::FlagsThenParams
        || cmd->layout == Layout::FlagsUidParams;
    // For parameters first, the flags follow them: ReadSingleBlock (1 parameter) has code, block,
    // flags, so the flags are at 2.
    const int flagsAt = flagsFirst ? 1 : 1 + paramLength;
    // Guards the read of the flags byte, because a fixed parameter length says nothing about how
    // long the request really is.
    if (d.size() <= flagsAt)
        return sendNack(nack::DataCount);
    req.flags = quint8(d[flagsAt]);
    const bool uidFollows = cmd->layout == Layout::FlagsThenUid || cmd->layout == Layout::FlagsUidParams
        || (cmd->layout == Layout::ByFlags && (req.flags & rf::UidMask) == rf::UidInRequest);
    const int afiBytes = cmd->layout == Layout::FlagsThenAfi ? 1 : 0;
    // The request must be exactly this long: ReadSingleBlock with flags bits 0-1 = 1 is code,
    // block, flags and UID, that is 3 + UidSize bytes; one byte more or less is refused.
    if (d.size() != 2 + paramLength + afiBytes + (uidFollows ? iso::UidSize : 0))
        return sendNack(nack::DataCount);
    // An inventory is never addressed: flags that announce a UID do not fit it.
    const bool inventoryKind = cmd->layout == Layout::NoUid || cmd->layout == Layout::FlagsThenParams
        || cmd->layout == Layout::FlagsThenAfi;
    if (inventoryKind && (req.flags & rf::UidMask) == rf::UidInRequest)
        return sendNack(nack::DataCount);
    // Here the parameters run to the end after the UID; the length check above has already pinned
    // them to paramLength.
    if (cmd->layout == Layout::FlagsUidParams) {
        req.uid = readUid(d.sliced(2, iso::UidSize));
        req.params = d.sliced(2 + iso::UidSize);
        return (this->*cmd->run)(req);
    }
    req.params = d.sliced(flagsFirst ? 2 : 1, paramLength);
    // The AFI is the byte after the flags, which is the last byte of the request.
    if (afiBytes)
        req.afi = quint8(d.back());
    // In both layouts that carry a UID after the flags, the UID is the last UidSize bytes.
    if (uidFollows)
        req.uid = readUid(d.last(iso::UidSize));

    if (!cmd->readLength)
        return (this->*cmd->run)(req);
    // The reader takes in as many bytes as its block size setting says.
    TagResult r = exchange(target(req), req.code, req.params);
    // A read that the tag accepted but whose length disagrees with the block size setting becomes
    // a TagData nack. For example, with setting 4 and no Option, an 8-byte answer to a single
    // block read is refused.
    if (r.ok() && r.data.size() != cmd->readLength(req, quint8(m_area1[eeprom::BlockSize])))
        r = {nack::TagData, 0, {}};
    sendResult(req.code, r);
}

// The tags answer only while the carrier is on and an ISO/IEC 15693 data rate is set.
bool ReaderDevice::tagsHear() const
{
    // Bits 1-3 of m_s6700 hold the selection; only the values 2 and 6 let the tags answer.
    const int tagSelection = (m_s6700 >> 1) & 0x07;
    return rfOn() && (tagSelection == 2 || tagSelection == 6);
}

QList<TagReply> ReaderDevice::onAir(QByteArrayView frame)
{
    // With nothing on air the list is empty, which judge turns into NoTag.
    return tagsHear() ? m_field.transact(frame) : QList<TagReply>{};
}

// Turns the replies into one result: none gives NoTag; several, or one empty reply, give TagData;
// an error flag gives an Iso nack with the tag's code (ErrUnknown if there is none); otherwise the
// data after the flags byte.
ReaderDevice::TagResult ReaderDevice::judge(const QList<TagReply> &replies)
{
    if (replies.isEmpty())
        return {nack::NoTag, 0, {}};
    const QByteArray &r = replies.first().bytes;
    if (replies.size() > 1 || r.isEmpty())
        return {nack::TagData, 0, {}}; // answers collided
    if (quint8(r[0]) & iso::ResponseError)
        return {nack::Iso, r.size() > 1 ? quint8(r[1]) : iso::ErrUnknown, {}};
    return {0, 0, r.mid(1)};
}

// Chooses the addressing in this order: a UID from the request, then the Select flag, then the
// remembered m_currentUid when flags bits 0-1 exceed 1 or Address is set; otherwise the request
// goes unaddressed.
ReaderDevice::Target ReaderDevice::target(const TagRequest &req) const
{
    Target t;
    t.isoFlags = iso::FlagHighRate | (req.flags & rf::Option ? iso::FlagOption : 0);
    if (req.uid)
        t.uid = req.uid;
    else if (req.flags & rf::Select)
        t.isoFlags |= iso::FlagSelect;
    else if ((req.flags & rf::UidMask) > rf::UidInRequest || (req.flags & rf::Address))
        t.uid = m_currentUid;
    return t;
}

ReaderDevice::TagResult ReaderDevice::exchange(const Target &to, quint8 command, QByteArrayView params,
                                               std::optional<quint8> maker)
{
    QByteArray frame;
    // The address flag comes from whether a UID is present, not from the caller's flags.
    frame.append(char(to.isoFlags | (to.uid ? iso::FlagAddress : 0))).append(char(command));
    // The IC maker code of the custom commands stands between the command and the UID.
    if (maker)
        frame.append(char(*maker));
    if (to.uid)
        appendUid(frame, *to.uid);
    frame.append(params);
    return judge(onAir(frame));
}

// Reads block count and block size from GetSystemInfo; the two output parameters are written only
// on success.
ReaderDevice::TagResult ReaderDevice::tagGeometry(const Target &to, int &blockCount, int &blockSize)
{
    TagResult info = exchange(to, iso::GetSystemInfo, {});
    if (!info.ok())
        return info;
    // info flags, UID, then the fields the flags announce
    const auto flags = info.data.isEmpty() ? quint8(0) : quint8(info.data[0]);
    // After the info flags and the UID, bit 0 adds a DSFID byte and bit 1 an AFI byte before the
    // memory size, so with flags 0x07 the memory size starts at 1 + UidSize + 2.
    const int memoryAt = 1 + iso::UidSize + (flags & 0x01 ? 1 : 0) + (flags & 0x02 ? 1 : 0);
    if (!(flags & 0x04) || info.data.size() < memoryAt + 2)
        return {nack::TagData, 0, {}};
    blockCount = quint8(info.data[memoryAt]) + 1;
    // Both values are stored minus one and the size keeps only its low 5 bits: bytes 0x1B, 0x03
    // give 28 blocks of 4 bytes.
    blockSize = (quint8(info.data[memoryAt + 1]) & 0x1F) + 1;
    return {};
}

ReaderDevice::TagResult ReaderDevice::readBlocks(const Target &to, int firstBlock, int blocks)
{
    // The tag takes the block count minus one, so blocks must be between 1 and 256 to fit the
    // byte.
    const char range[] = {char(firstBlock), char(blocks - 1)};
    return exchange(to, iso::ReadMultipleBlocks, QByteArrayView(range, 2));
}

// count bytes from the start of firstBlock, whatever the tag's block size
ReaderDevice::TagResult ReaderDevice::readTagBytes(const Target &to, int firstBlock, int count)
{
    // Without the Option flag the answer is bare block data, so truncating it to count bytes is
    // exact.
    const Target plain{quint8(to.isoFlags & ~iso::FlagOption), to.uid};
    int blockCount = 0, blockSize = 0;
    TagResult r = tagGeometry(plain, blockCount, blockSize);
    if (r.ok() && count > 0) {
        // Rounds up to whole blocks: 10 bytes with 4-byte blocks reads 3 blocks (12 bytes) and
        // keeps 10.
        r = readBlocks(plain, firstBlock, (count + blockSize - 1) / blockSize);
        r.data.truncate(count);
    }
    return r;
}

// The bytes from the start of firstBlock; the rest of the last block is kept.
ReaderDevice::TagResult ReaderDevice::writeTagBytes(const Target &to, int firstBlock, QByteArrayView bytes)
{
    const Target plain{quint8(to.isoFlags & ~iso::FlagOption), to.uid};
    int blockCount = 0, blockSize = 0;
    TagResult r = tagGeometry(plain, blockCount, blockSize);
    if (!r.ok() || bytes.isEmpty())
        return r;
    // The blocks are read first so that their tail survives: 6 bytes with 4-byte blocks reads 2
    // blocks, overwrites the first 6 bytes and writes back the last 2 unchanged.
    const int blocks = (int(bytes.size()) + blockSize - 1) / blockSize;
    r = readBlocks(plain, firstBlock, blocks);
    if (!r.ok())
        return r;
    QByteArray params;
    params.append(char(firstBlock)).append(char(blocks - 1));
    params.append(r.data.replace(0, bytes.size(), bytes.toByteArray()));
    // The write itself goes out with the caller's flags, Option included.
    r = exchange(to, iso::WriteMultipleBlocks, params);
    // A write reports only its status, so the data of the read is dropped.
    r.data.clear();
    return r;
}

std::optional<quint8> ReaderDevice::requestedAfi(quint8 readerFlags) const
{
    if (readerFlags & rf::Afi)
        return quint8(m_area1[eeprom::Afi]);
    return std::nullopt;
}

// Sixteen-slot rounds, each collided slot again with a longer mask, until
// every tag has answered alone.
QList<InventoryHit> ReaderDevice::anticollide(std::optional<quint8> afi)
{
    // Starts with an empty mask; collectSlots recurses into each collided slot.
    QList<InventoryHit> hits;
    collectSlots(afi, 0, 0, hits);
    return hits;
}

void ReaderDevice::collectSlots(std::optional<quint8> afi, int maskLength, quint64 mask,
                                QList<InventoryHit> &hits)
{
    const QList<TagReply> replies = onAir(inventoryFrame(afi, maskLength, mask, false));
    for (int slot = 0; slot < SlotCount; ++slot) {
        const QList<TagReply> inSlot = ReaderDevice::inSlot(replies, slot);
        if (inSlot.size() == 1) {
            const TagResult r = judge(inSlot);
            if (const auto hit = inventoryHit(r.data); r.ok() && hit)
                hits.append(*hit);
        } else if (inSlot.size() > 1 && maskLength + 4 <= MaxSlotMask) {
            // Appends the slot number above the bits already fixed: slot 5 at level 0 gives mask
            // 0x5 (4 bits), and slot 3 inside it gives 0x35 (8 bits).
            collectSlots(afi, maskLength + 4, mask | (quint64(slot) << maskLength), hits);
        }
    }
}

void ReaderDevice::rememberInventory(const QList<InventoryHit> &hits)
{
    // The whole store is replaced; m_currentUid changes only when there are hits, so an empty
    // round keeps the previous one.
    m_uidStore = hits;
    if (!hits.isEmpty())
        m_currentUid = hits.last().uid;
}

// 'i': count, two reserved bytes, the UIDs; as many frames as needed
void ReaderDevice::sendInventoryList(const QList<InventoryHit> &hits)
{
    // Splits long lists over several frames; an empty list sends none.
    for (qsizetype from = 0; from < hits.size(); from += UidsPerList) {
        const auto part = hits.mid(from, UidsPerList);
        QByteArray data;
        data.append(char(part.size())).append(2, '\0');
        for (const InventoryHit &h : part)
            appendUid(data, h.uid);
        sendFrame(ListStatus, data);
    }
}

// data: 01, flags
void ReaderDevice::inventory(const TagRequest &req)
{
    const auto afi = requestedAfi(req.flags);
    QList<InventoryHit> hits;
    // Stays NoTag when the sixteen-slot path finds nothing.
    quint8 failure = nack::NoTag;
    if (req.flags & rf::OneSlot) {
        const TagResult r = judge(onAir(inventoryFrame(afi, 0, 0, true)));
        if (const auto hit = inventoryHit(r.data); r.ok() && hit)
            hits.append(*hit);
        else
            failure = r.ok() ? nack::TagData : r.nackClass;
    } else {
        hits = anticollide(afi);
    }
    countOutcome(!hits.isEmpty());
    if (hits.isEmpty())
        return sendNack(failure);
    // Only a successful inventory changes the remembered UIDs.
    rememberInventory(hits);
    for (const InventoryHit &h : std::as_const(hits)) {
        QByteArray data;
        data.append(char(iso::Inventory)).append(char(h.dsfid));
        appendUid(data, h.uid);
        // One ACK per tag: command code, DSFID, UID.
        sendTagAck(data);
    }
}

// data: F0, flags, mode (bit 0: send the UIDs in 'i' frames after the count)
void ReaderDevice::inventory2(const TagRequest &req)
{
    // Unlike inventory(), this always answers with an ACK carrying the count, even 0, and an empty
    // round clears the UID store.
    const QList<InventoryHit> hits = anticollide(requestedAfi(req.flags));
    countOutcome(!hits.isEmpty());
    rememberInventory(hits);
    sendAck(QByteArray(1, char(req.code)).append(char(hits.size())));
    // params[0] exists because the row fixes one parameter.
    if (quint8(req.params[0]) & 0x01)
        sendInventoryList(hits);
}

// The tag never answers; the reader confirms that it sent the request.
void ReaderDevice::stayQuiet(const TagRequest &req)
{
    // The answer is not judged, since the tag does not reply.
    exchange(target(req), iso::StayQuiet, {});
    sendAck(QByteArray(1, char(req.code)));
}

void ReaderDevice::forward(const TagRequest &req)
{
    sendResult(req.code, exchange(target(req), req.code, req.params));
}

// data: A0, first block, byte count, flags [, UID]
void ReaderDevice::readBytes(const TagRequest &req)
{
    // The row fixes two parameters: first block and byte count.
    if (req.params[1] == 0)
        return sendNack(nack::DataCount); // no byte to read
    sendResult(req.code, readTagBytes(target(req), quint8(req.params[0]), quint8(req.params[1])));
}

// data: A1, first block, n, n bytes, flags [, UID]
void ReaderDevice::writeBytes(const TagRequest &req)
{
    // paramLength was 2 + n, so the slice from 2 holds exactly the n bytes.
    if (req.params[1] == 0)
        return sendNack(nack::DataCount); // no byte to write
    sendResult(req.code, writeTagBytes(target(req), quint8(req.params[0]), req.params.sliced(2)));
}

// data: 00, timing, answer length (flags, data, CRC), ISO/IEC 15693 frame with CRC
void ReaderDevice::transparent(const TagRequest &req)
{
    constexpr int ShortestFrame = 4; // flags, command, CRC
    const QByteArrayView p = req.params;
    // Two leading bytes plus at least flags, command and a 2-byte CRC.
    if (p.size() < 2 + ShortestFrame)
        return sendNack(nack::DataCount);
    const int answerLength = quint8(p[1]);
    // The frame without the two leading bytes and without its CRC; it goes on air in this form.
    const QByteArrayView body = p.sliced(2, p.size() - 4);
    // The CRC is read low byte first.
    const quint16 crc = quint8(p[p.size() - 2]) | quint8(p[p.size() - 1]) << 8;
    if (crc16(body) != crc)
        return sendNack(nack::Crc);
    const QList<TagReply> replies = onAir(body);
    // With no answer expected, the frame is still sent but only the request is confirmed.
    if (answerLength == 0)
        return sendAck(QByteArray(1, char(req.code)));
    TagResult r = judge(replies);
    if (r.ok()) {
        // Rebuilds the answer with a zero flags byte in place of the one judge removed, followed
        // by its CRC, so that the length covers flags, data and CRC: 4 data bytes give 7, which
        // must equal answerLength.
        r.data.prepend('\0');
        appendCrc(r.data);
        if (r.data.size() != answerLength)
            r = {nack::TagData, 0, {}};
    }
    sendResult(req.code, r);
}

// The tags the reader's own reads and writes work on.
QList<quint64> ReaderDevice::userDataTargets()
{
    // A full anticollision always runs; without the AntiCollision mode only the first tag found is
    // used.
    QList<quint64> uids;
    for (const InventoryHit &h : anticollide(std::nullopt))
        uids.append(h.uid);
    if (!(m_sysMode & sysmode::AntiCollision))
        uids = uids.mid(0, 1);
    return uids;
}

// The tag's bytes from block 0 up to the first zero byte.
ReaderDevice::TagResult ReaderDevice::readUserData(quint64 uid)
{
    const Target to{iso::FlagHighRate, uid};
    int blockCount = 0, blockSize = 0;
    TagResult r = tagGeometry(to, blockCount, blockSize);
    if (r.ok())
        r = readTagBytes(to, 0, qMin(blockCount * blockSize, MaxUserData));
    if (r.ok())
        r.data.truncate(qsizetype(qstrnlen(r.data.constData(), size_t(r.data.size()))));
    return r;
}

void ReaderDevice::sendTagData(quint64 uid, const QByteArray &data)
{
    QByteArray payload;
    // The UID is put in front, and the frame changes from 'D' to 'd', only in the WithUid mode.
    if (m_sysMode & sysmode::WithUid)
        appendUid(payload, uid);
    payload.append(data);
    sendFrame(m_sysMode & sysmode::WithUid ? UidDataStatus : DataStatus, payload);
    if (m_sysMode & sysmode::Buzzer)
        beep();
}

// 'R', no data: 'D' or 'd' frames of the tags' user data
void ReaderDevice::simpleRead(const Frame &frame)
{
    // 'R' takes no data.
    if (!frame.data.isEmpty())
        return sendNack(nack::DataCount);
    const QList<quint64> uids = userDataTargets();
    if (uids.isEmpty()) {
        countOutcome(false);
        return sendNack(nack::NoTag);
    }
    for (quint64 uid : uids) {
        const TagResult r = readUserData(uid);
        // Stops at the first failing tag; frames already sent for earlier tags stand, and the nack
        // carries code 0.
        if (!r.ok())
            return sendResult(0, r);
        sendTagData(uid, r.data);
    }
    countOutcome(true);
}

// 'J': four bytes 00 (others are refused), then the user data, written from block 0 with a zero after it
void ReaderDevice::dataWrite(const Frame &frame)
{
    constexpr int Leading = 4;
    // Anything but four leading zero bytes is refused as a count error.
    if (frame.data.size() < Leading || frame.data.left(Leading) != QByteArray(Leading, '\0'))
        return sendNack(nack::DataCount);
    const QByteArray text = frame.data.mid(Leading);
    const QList<quint64> uids = userDataTargets();
    // Starts as NoTag so that an empty target list ends in that nack.
    TagResult r{nack::NoTag, 0, {}};
    for (quint64 uid : uids) {
        const Target to{iso::FlagHighRate, uid};
        int blockCount = 0, blockSize = 0;
        r = tagGeometry(to, blockCount, blockSize);
        if (r.ok()) {
            // The terminating zero is added only if the text is shorter than the memory: with 112
            // bytes of memory, 111 bytes of text are written with a zero after them and 112
            // without.
            const bool roomForEnd = text.size() < blockCount * blockSize;
            r = writeTagBytes(to, 0, roomForEnd ? text + '\0' : text);
        }
        // The first failure stops the loop; tags written before it keep their new data.
        if (!r.ok())
            break;
    }
    // A write reports no data, so only the status decides the answer.
    r.data.clear();
    countOutcome(r.ok());
    if (!r.ok())
        return sendNack(r.nackClass, r.isoError);
    sendAck();
}

} // namespace qv5sim
