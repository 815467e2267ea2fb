// The custom commands of the tag ICs and the Tag-it protocol.
#include "Tag.h"

#include "Table.h"

namespace qv5sim {

namespace {

using tagreply::error;
using tagreply::ok;

// TI Tag-it HF-I Light: block 10 holds the AFI, block 11 the password; once block 11
// is locked the user blocks before block 10 take writes with the password only.
constexpr int LightAfiBlock = 10;
// The password is the first PasswordSize bytes at the start of block LightPasswordBlock.
constexpr int LightPasswordBlock = 11;
constexpr int PasswordSize = 4;
// A wrong password is answered with ErrUnknown.
constexpr quint8 ErrPassword = iso::ErrUnknown;

// What the inventory-read custom commands answer after the UID.
enum class InventoryData { Block, Blocks, SystemInfo, Security };

struct CustomInventory {
    quint8 code;
    TagIc ic;
    InventoryData data;
};

// The same IC may have several codes with the same answer, as 0xC0 and 0xC1 do here.
constexpr CustomInventory kCustomInventories[] = {
    {0xA4, TagIc::Ti, InventoryData::Block},
    {0xA5, TagIc::Ti, InventoryData::Blocks},
    {0xA6, TagIc::Ti, InventoryData::SystemInfo},
    {0xA7, TagIc::Ti, InventoryData::Security},
    {0xC0, TagIc::Sli, InventoryData::Blocks},
    {0xC1, TagIc::Sli, InventoryData::Blocks},
};

bool failed(const QByteArray &reply)
{
    // An empty reply does not count as failed; only a set error bit in the response flags byte
    // does.
    return !reply.isEmpty() && (quint8(reply[0]) & iso::ResponseError);
}

} // namespace

void appendTagItId(QByteArray &out, quint32 id)
{
    // Low byte first, like appendUid.
    for (int i = 0; i < tagit::IdSize; ++i)
        out.append(char(id >> (8 * i)));
}

quint32 readTagItId(QByteArrayView fourBytes)
{
    quint32 id = 0;
    for (int i = 0; i < tagit::IdSize && i < fourBytes.size(); ++i)
        id |= quint32(quint8(fourBytes[i])) << (8 * i);
    return id;
}

// Codes may appear for several ICs with the same handler, so lookups match both the code and this
// tag's IC.
const Tag::CustomCommand Tag::kCustomCommands[] = {
    {0xA2, TagIc::Ti, &Tag::writeTwoBlocks},
    {0xA3, TagIc::Ti, &Tag::lockTwoBlocks},
    {0xA8, TagIc::TiLight, &Tag::kill},
    {0xA9, TagIc::TiLight, &Tag::writeWithPassword},
    {0xB0, TagIc::Myd, &Tag::mydRead},
    {0xB1, TagIc::Myd, &Tag::mydWrite},
    {0xB2, TagIc::Myd, &Tag::mydWriteByte},
    {0xB3, TagIc::Myd, &Tag::mydWriteReread},
    {0xB8, TagIc::Lri, &Tag::easOn},
    {0xB9, TagIc::Lri, &Tag::easOff},
    {0xBA, TagIc::Lri, &Tag::easAlarm},
    {0xC2, TagIc::Sli, &Tag::easOn},
    {0xC3, TagIc::Sli, &Tag::easOff},
    {0xC4, TagIc::Sli, &Tag::easLock},
    {0xC5, TagIc::Sli, &Tag::easAlarm},
    {0xC8, TagIc::Mb89, &Tag::easAlarm},
    {0xC9, TagIc::Mb89, &Tag::easWrite},
    {0xCA, TagIc::Mb89, &Tag::refresh},
    {0xCB, TagIc::Mb89, &Tag::readBlocksPlain},
};

// A command of another IC (or none at all) is not supported.
std::optional<TagReply> Tag::custom(quint8 command, QByteArrayView params, quint8 flags)
{
    for (const CustomCommand &c : kCustomCommands) {
        if (c.code == command && c.ic == m_cfg.ic) {
            const Reply reply = (this->*c.run)(params, flags);
            return reply ? std::optional(TagReply{*reply, 0}) : std::nullopt;
        }
    }
    // A custom code this IC lacks gets an error answer rather than silence.
    return TagReply{error(iso::ErrNotSupported), 0};
}

// The UID and the data asked for; silence for another IC or a bad request.
std::optional<QByteArray> Tag::customInventory(quint8 command, QByteArrayView params, quint8 flags)
{
    const CustomInventory *entry = nullptr;
    // No code and IC pair repeats in the table, so at most one entry matches.
    for (const CustomInventory &c : kCustomInventories) {
        if (c.code == command && c.ic == m_cfg.ic)
            entry = &c;
    }
    if (!entry)
        return std::nullopt;
    // The option flag puts a security status byte before each block's data.
    const bool withSecurity = flags & iso::FlagOption;
    Reply reply;
    switch (entry->data) {
    case InventoryData::Block: {
        // A single block number is turned into the {block, 0} form eachBlock expects, where count
        // byte 0 means one block; any other length is a format error.
        const char range[] = {params.isEmpty() ? char(0) : params[0], 0};
        reply = params.size() == 1 ? eachBlock(QByteArrayView(range, 2), [&](int b) { return blockBytes(b, withSecurity); })
                                   : error(iso::ErrFormat);
        break;
    }
    case InventoryData::Blocks:
        reply = eachBlock(params, [&](int b) { return blockBytes(b, withSecurity); });
        break;
    case InventoryData::Security:
        reply = eachBlock(params, [this](int b) { return QByteArray(1, char(isLocked(b) ? 1 : 0)); });
        break;
    case InventoryData::SystemInfo: { // its answer carries the UID itself
        // systemInfo's data already starts with the info flags and the UID, so only the response
        // flags byte is dropped and no UID is added.
        const Reply info = systemInfo(params, flags);
        return info && !failed(*info) ? std::optional(info->mid(1)) : std::nullopt;
    }
    }
    // Any error, such as a block out of range, turns into silence in an inventory.
    if (!reply || failed(*reply))
        return std::nullopt;
    QByteArray data;
    appendUid(data, m_cfg.uid);
    // The UID followed by the data without its response flags byte; inventory() wraps it with ok()
    // and the slot.
    return data + reply->mid(1);
}

bool Tag::writeBarred(int block) const
{
    const bool passwordProtected = m_cfg.ic == TagIc::TiLight && isLocked(LightPasswordBlock);
    // On a Light IC with the password block locked, blocks 0 to 9 refuse plain writes even when
    // not locked themselves.
    return isLocked(block) || (passwordProtected && block < LightAfiBlock);
}

bool Tag::passwordMatches(QByteArrayView password) const
{
    // A tag of 12 blocks or fewer never matches; with 2-byte blocks the password spans blocks 11
    // and 12.
    return m_cfg.blockCount > LightPasswordBlock
        && m_cfg.memory.mid(LightPasswordBlock * m_cfg.blockSize, PasswordSize) == password;
}

// block, two blocks of data
Tag::Reply Tag::writeTwoBlocks(QByteArrayView params, quint8)
{
    if (params.size() != 1 + 2 * m_cfg.blockSize)
        return error(iso::ErrFormat);
    const int block = quint8(params[0]);
    // The pair must fit, so block can be at most blockCount - 2.
    if (auto err = checkRange(block, 2))
        return error(*err);
    if (isLocked(block) || isLocked(block + 1))
        return error(iso::ErrLocked);
    m_cfg.memory.replace(block * m_cfg.blockSize, 2 * m_cfg.blockSize, params.sliced(1).toByteArray());
    return ok();
}

Tag::Reply Tag::lockTwoBlocks(QByteArrayView params, quint8)
{
    if (params.size() != 1)
        return error(iso::ErrFormat);
    const int block = quint8(params[0]);
    if (auto err = checkRange(block, 2))
        return error(*err);
    if (isLocked(block) || isLocked(block + 1))
        return error(iso::ErrAlreadyLocked);
    m_cfg.locked[block] = m_cfg.locked[block + 1] = true;
    return ok();
}

// password; the tag answers and is silent from then on
Tag::Reply Tag::kill(QByteArrayView params, quint8)
{
    if (params.size() != PasswordSize)
        return error(iso::ErrFormat);
    if (!passwordMatches(params))
        return error(ErrPassword);
    // The OK answer still goes out; from the next request on handle() and handleTagIt() stay
    // silent.
    m_killed = true;
    return ok();
}

// password, block, data of one block
Tag::Reply Tag::writeWithPassword(QByteArrayView params, quint8)
{
    if (params.size() != PasswordSize + 1 + m_cfg.blockSize)
        return error(iso::ErrFormat);
    // The password comes first, then the block number, then one block of data.
    if (!passwordMatches(params.first(PasswordSize)))
        return error(ErrPassword);
    const int block = quint8(params[PasswordSize]);
    if (auto err = checkRange(block, 1))
        return error(*err);
    // A matching password passes the block-10 barrier of writeBarred, but never a block's own
    // lock.
    if (isLocked(block))
        return error(iso::ErrLocked);
    m_cfg.memory.replace(block * m_cfg.blockSize, m_cfg.blockSize, params.sliced(PasswordSize + 1).toByteArray());
    return ok();
}

// my-d block numbers: two bytes, low first.
Tag::Reply Tag::mydRead(QByteArrayView params, quint8)
{
    if (params.size() != 2)
        return error(iso::ErrFormat);
    // E.g. 0x05 0x01 gives block 261, beyond the 256-block limit, so checkRange refuses it.
    const int block = quint8(params[0]) | quint8(params[1]) << 8;
    if (auto err = checkRange(block, 1))
        return error(*err);
    return ok(blockBytes(block, false));
}

// block (2 bytes), data of one block
Tag::Reply Tag::mydWrite(QByteArrayView params, quint8 flags)
{
    if (params.size() != 2 + m_cfg.blockSize)
        return error(iso::ErrFormat);
    // A nonzero high byte means block 256 or above, always out of range, so it is refused before
    // the one-byte rewrite below.
    if (params[1] != 0)
        return error(iso::ErrNoBlock);
    // Rebuilding writeSingle's format reuses its length, range and writeBarred checks.
    QByteArray blockAndData(1, params[0]);
    blockAndData.append(params.sliced(2));
    return writeSingle(blockAndData, flags);
}

// block (2 bytes), byte address in the block, value
Tag::Reply Tag::mydWriteByte(QByteArrayView params, quint8)
{
    if (params.size() != 4)
        return error(iso::ErrFormat);
    const int block = quint8(params[0]) | quint8(params[1]) << 8;
    const int address = quint8(params[2]);
    // A byte address outside the block is reported as a missing block too.
    if (auto err = checkRange(block, 1); err || address >= m_cfg.blockSize)
        return error(iso::ErrNoBlock);
    if (isLocked(block))
        return error(iso::ErrLocked);
    // Both indices were checked, so the byte lies inside memory.
    m_cfg.memory[block * m_cfg.blockSize + address] = params[3];
    return ok();
}

Tag::Reply Tag::mydWriteReread(QByteArrayView params, quint8 flags)
{
    Reply written = mydWrite(params, flags);
    if (!written || failed(*written))
        return written;
    // The read answer, with the block's new contents, replaces the write's OK.
    return mydRead(params.first(2), flags);
}

Tag::Reply Tag::setEas(QByteArrayView params, bool on, bool checkLock)
{
    if (!params.isEmpty())
        return error(iso::ErrFormat);
    // MB89's write passes checkLock false, so its EAS lock is never consulted.
    if (checkLock && m_cfg.easLocked)
        return error(iso::ErrLocked);
    m_cfg.eas = on;
    return ok();
}

Tag::Reply Tag::easOn(QByteArrayView params, quint8)
{
    return setEas(params, true, true);
}

Tag::Reply Tag::easOff(QByteArrayView params, quint8)
{
    return setEas(params, false, true);
}

Tag::Reply Tag::easLock(QByteArrayView params, quint8)
{
    return lockField(params, m_cfg.easLocked);
}

// Only a tag whose EAS bit is set answers.
Tag::Reply Tag::easAlarm(QByteArrayView params, quint8)
{
    if (!params.isEmpty())
        return error(iso::ErrFormat);
    // A tag whose EAS bit is clear stays silent instead of answering an error.
    return m_cfg.eas ? Reply(ok()) : std::nullopt;
}

// MB89: one byte, 0 = off, 1 = on
Tag::Reply Tag::easWrite(QByteArrayView params, quint8)
{
    if (params.size() != 1 || quint8(params[0]) > 1)
        return error(iso::ErrFormat);
    // An empty view is passed so setEas's own format check succeeds.
    return setEas({}, params[0] != 0, false);
}

Tag::Reply Tag::refresh(QByteArrayView params, quint8)
{
    // Nothing is refreshed; only the request format is checked.
    return params.isEmpty() ? ok() : error(iso::ErrFormat);
}

Tag::Reply Tag::readBlocksPlain(QByteArrayView params, quint8)
{
    // Never adds security bytes, whatever the option flag says.
    return eachBlock(params, [this](int b) { return blockBytes(b, false); });
}

// These entries reuse the ISO handlers, which handleTagIt always calls with flags 0.
const Tag::Command Tag::kTagItCommands[] = {
    {tagit::GetBlock, &Tag::readSingle},
    {tagit::GetVersion, &Tag::tagItVersion},
    {tagit::PutBlock, &Tag::writeSingle},
    {tagit::PutBlockLock, &Tag::writeAndLock},
    {tagit::LockBlock, &Tag::lockBlock},
};

std::optional<TagReply> Tag::handleTagIt(quint8 op, QByteArrayView params, std::optional<quint32> id)
{
    if (m_cfg.ic != TagIc::TagIt || m_killed)
        return std::nullopt;
    // Given an ID, only the tag with that ID answers, even when quiet; without one, quiet tags
    // stay silent.
    if (id ? *id != m_cfg.tagItId() : m_state == TagState::Quiet)
        return std::nullopt;
    if (op == tagit::Quiet) {
        m_state = TagState::Quiet;
        return std::nullopt; // never answered
    }
    if (op == tagit::SidPoll) {
        // mask length, mask (low byte first): the ID's low bits must match
        if (params.size() != 1 + tagit::IdSize)
            return std::nullopt;
        // The length is capped at 32: a length of 8 gives bits 0xFF, so only the low ID byte is
        // compared.
        const int maskLength = qMin(int(quint8(params[0])), 32);
        const quint32 bits = maskLength >= 32 ? ~quint32(0) : (quint32(1) << maskLength) - 1;
        if ((readTagItId(params.sliced(1)) & bits) != (m_cfg.tagItId() & bits))
            return std::nullopt;
        QByteArray data;
        appendTagItId(data, m_cfg.tagItId());
        return TagReply{ok(data), 0};
    }
    const Command *c = findEntry(kTagItCommands, op);
    if (!c)
        return TagReply{error(iso::ErrNotSupported), 0};
    // With flags 0, readSingle never adds the security status byte.
    const Reply reply = (this->*c->run)(params, 0);
    return reply ? std::optional(TagReply{*reply, 0}) : std::nullopt;
}

// The ID, then the IC reference as the version.
Tag::Reply Tag::tagItVersion(QByteArrayView params, quint8)
{
    if (!params.isEmpty())
        return error(iso::ErrFormat);
    QByteArray data;
    appendTagItId(data, m_cfg.tagItId());
    data.append(char(m_cfg.icReference));
    return ok(data);
}

Tag::Reply Tag::writeAndLock(QByteArrayView params, quint8 flags)
{
    Reply written = writeSingle(params, flags);
    if (!written || failed(*written))
        return written;
    // The write succeeded, so params[0] is a block number inside the tag.
    m_cfg.locked[quint8(params[0])] = true;
    return written;
}

} // namespace qv5sim
