/*
 * Emulates one ISO/IEC 15693 vicinity tag. handle() splits a request frame into flags, command and
 * (for custom commands) the maker byte, then sends inventory requests to inventory(). Otherwise it
 * checks addressing against the Ready, Quiet or Selected state, finds the command in kCommands and
 * calls its member function. Each handler parses its own parameters and returns a tagreply::ok or
 * error answer, or no value for silence. Memory, lock and unreadable flags, AFI and DSFID all live
 * in m_cfg, which the constructor sizes so that handlers can index it once checkRange has passed.
 */
#include "Tag.h"

#include "Table.h"

namespace qv5sim {

namespace {

using tagreply::error;
using tagreply::ok;

quint64 lowBits(int n)
{
    // Shifting a 64-bit value by 64 is undefined, so the full mask is returned directly;
    // lowBits(4) is 0xF and lowBits(0) is 0.
    return n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
}

} // namespace

void appendUid(QByteArray &out, quint64 uid)
{
    // The low byte goes first, so the 0xE0 top byte of a UID is appended last.
    for (int i = 0; i < iso::UidSize; ++i)
        out.append(char(uid >> (8 * i)));
}

quint64 readUid(QByteArrayView eightBytes)
{
    quint64 uid = 0;
    // A shorter view fills only the low bytes; inventory() relies on this when it passes just the
    // mask bytes, e.g. one byte fills bits 0..7.
    for (int i = 0; i < iso::UidSize && i < eightBytes.size(); ++i)
        uid |= quint64(quint8(eightBytes[i])) << (8 * i);
    return uid;
}

// The option flag means something to the reads (security status) and to the writes and
// locks (answer after the next EOF); the other commands refuse it.
const Tag::Command Tag::kCommands[] = {
    {iso::StayQuiet, &Tag::stayQuiet, true}, // never answers, so never refuses
    {iso::ReadSingleBlock, &Tag::readSingle, true},
    {iso::WriteSingleBlock, &Tag::writeSingle, true},
    {iso::LockBlock, &Tag::lockBlock, true},
    {iso::ReadMultipleBlocks, &Tag::readMultiple, true},
    {iso::WriteMultipleBlocks, &Tag::writeMultiple, true},
    {iso::Select, &Tag::select, false},
    {iso::ResetToReady, &Tag::resetToReady, false},
    {iso::WriteAfi, &Tag::writeAfi, true},
    {iso::LockAfi, &Tag::lockAfi, true},
    {iso::WriteDsfid, &Tag::writeDsfid, true},
    {iso::LockDsfid, &Tag::lockDsfid, true},
    {iso::GetSystemInfo, &Tag::systemInfo, false},
    {iso::GetBlockSecurity, &Tag::blockSecurity, false},
};

Tag::Tag(TagConfig config)
    : m_cfg(std::move(config))
{
    // The clamps keep block numbers within what the one-byte block fields can address (0..255) and
    // memory between 1 and 8192 bytes.
    m_cfg.blockCount = qBound(1, m_cfg.blockCount, 256);
    m_cfg.blockSize = qBound(1, m_cfg.blockSize, 32);
    // Cutting and then padding leaves memory exactly memorySize() bytes, so handlers index it
    // without further size checks.
    m_cfg.memory = m_cfg.memory.left(m_cfg.memorySize());
    m_cfg.memory.append(QByteArray(m_cfg.memorySize() - m_cfg.memory.size(), '\0'));
    // Existing flags are kept and new ones start false, so any block that passed checkRange can be
    // looked up.
    m_cfg.locked.resize(m_cfg.blockCount, false);
    m_cfg.unreadable.resize(m_cfg.blockCount, false);
}

bool Tag::isLocked(int block) const
{
    // A block outside the memory counts as unlocked instead of failing.
    return block >= 0 && block < m_cfg.blockCount && m_cfg.locked[block];
}

bool Tag::isUnreadable(int block) const
{
    return block >= 0 && block < m_cfg.blockCount && m_cfg.unreadable[block];
}

std::optional<TagReply> Tag::handle(QByteArrayView frame)
{
    // A frame shorter than flags plus command, a killed tag, or a Tag-it tag (which answers only
    // handleTagIt) stays silent.
    if (frame.size() < 2 || m_killed || m_cfg.ic == TagIc::TagIt)
        return std::nullopt;
    const auto flags = quint8(frame[0]);
    const auto command = quint8(frame[1]);
    QByteArrayView rest = frame.sliced(2);
    if (iso::isCustom(command)) { // the IC maker code is carried, not checked
        if (rest.isEmpty())
            return std::nullopt;
        rest = rest.sliced(1);
    }
    // Inventory is tested before addressing because, with the inventory flag, bits 0x10 and 0x20
    // mean AFI and one slot rather than select and address.
    if (flags & iso::FlagInventory)
        return inventory(command, rest, flags);

    // The 8 UID bytes follow the command (and maker byte), low byte first.
    if (flags & iso::FlagAddress) {
        if (rest.size() < iso::UidSize)
            return std::nullopt;
        const quint64 addressed = readUid(rest);
        rest = rest.sliced(iso::UidSize);
        if (addressed != m_cfg.uid) {
            // Selecting another tag takes this one out of the selected state.
            if (command == iso::Select && m_state == TagState::Selected)
                m_state = TagState::Ready;
            return std::nullopt;
        }
    } else if (flags & iso::FlagSelect) {
        if (m_state != TagState::Selected)
            return std::nullopt;
    } else if (m_state == TagState::Quiet) {
        return std::nullopt;
    }

    // Codes missing from the table, including every custom code, go to custom(), which answers
    // ErrNotSupported unless this IC has the command.
    const Command *c = findEntry(kCommands, command);
    if (!c)
        return custom(command, rest, flags);
    // The option flag is refused before the handler runs, so the handler never sees it.
    if ((flags & iso::FlagOption) && !c->takesOption)
        return TagReply{error(iso::ErrOptionNotSupported), 0};
    const Reply reply = (this->*c->run)(rest, flags);
    // A handler returning no value, such as stayQuiet, means silence; replies outside inventory
    // always use slot 0.
    if (!reply)
        return std::nullopt;
    return TagReply{*reply, 0};
}

std::optional<TagReply> Tag::inventory(quint8 command, QByteArrayView rest, quint8 flags)
{
    // Only quiet tags sit out an inventory; selected ones take part.
    if (m_state == TagState::Quiet)
        return std::nullopt;
    if (flags & iso::FlagAfi) {
        if (rest.isEmpty() || !afiMatches(quint8(rest[0])))
            return std::nullopt;
        rest = rest.sliced(1);
    }
    if (rest.isEmpty())
        return std::nullopt;
    const bool oneSlot = flags & iso::FlagOneSlot;
    const int maskLength = quint8(rest[0]);
    const int maskBytes = (maskLength + 7) / 8;
    // With sixteen slots the 4 UID bits after the mask choose the slot, so the mask may cover at
    // most 60 bits; a 12-bit mask needs (12 + 7) / 8 = 2 bytes.
    if (maskLength > (oneSlot ? 64 : 60) || rest.size() < 1 + maskBytes)
        return std::nullopt;
    // Bits past the mask length are dropped: a 12-bit mask sent as 0x34 0xF2 becomes 0x234.
    const quint64 mask = readUid(rest.sliced(1, maskBytes)) & lowBits(maskLength);
    if ((m_cfg.uid & lowBits(maskLength)) != mask)
        return std::nullopt;
    const QByteArrayView params = rest.sliced(1 + maskBytes);
    // E.g. with an 8-bit mask and UID low bytes 0x3C then 0x5A, (uid >> 8) & 0x0F is 0xA, so the
    // tag answers in slot 10.
    const int slot = oneSlot ? 0 : int((m_cfg.uid >> maskLength) & 0x0F);
    // Custom inventory codes hand the bytes after the mask to customInventory, which answers for
    // this IC or stays silent.
    if (command != iso::Inventory) {
        const auto data = customInventory(command, params, flags);
        return data ? std::optional(TagReply{ok(*data), slot}) : std::nullopt;
    }
    // A plain inventory carries nothing after the mask.
    if (!params.isEmpty())
        return std::nullopt;

    // The answer is the DSFID, then the UID low byte first.
    QByteArray data(1, char(m_cfg.dsfid));
    appendUid(data, m_cfg.uid);
    return TagReply{ok(data), slot};
}

// A zero nibble in the request stands for every family / sub-family.
bool Tag::afiMatches(quint8 requested) const
{
    // E.g. a request of 0x30 matches an AFI of 0x35 (any sub-family), and 0x00 matches every AFI.
    const int family = requested >> 4, sub = requested & 0x0F;
    return (family == 0 || family == m_cfg.afi >> 4) && (sub == 0 || sub == (m_cfg.afi & 0x0F));
}

std::optional<quint8> Tag::checkRange(int first, int count) const
{
    // first + count cannot overflow since both come from bytes; e.g. 28 blocks, first 27, count 2
    // gives 29 > 28, so ErrNoBlock.
    if (first + count > m_cfg.blockCount)
        return iso::ErrNoBlock;
    return std::nullopt;
}

QByteArray Tag::blockBytes(int block, bool withSecurity) const
{
    QByteArray out;
    // The security status byte, 1 for a locked block, goes before that block's data.
    if (withSecurity)
        out.append(char(isLocked(block) ? 1 : 0));
    out.append(m_cfg.memory.mid(block * m_cfg.blockSize, m_cfg.blockSize));
    return out;
}

Tag::Reply Tag::stayQuiet(QByteArrayView params, quint8 flags)
{
    // Only an addressed StayQuiet with no extra bytes makes the tag quiet; either way nothing is
    // answered.
    if ((flags & iso::FlagAddress) && params.isEmpty())
        m_state = TagState::Quiet;
    return std::nullopt; // never answered
}

Tag::Reply Tag::readSingle(QByteArrayView params, quint8 flags)
{
    if (params.size() != 1)
        return error(iso::ErrFormat);
    const int block = quint8(params[0]);
    if (auto err = checkRange(block, 1))
        return error(*err);
    if (isUnreadable(block))
        return error(iso::ErrUnknown);
    return ok(blockBytes(block, flags & iso::FlagOption));
}

Tag::Reply Tag::writeSingle(QByteArrayView params, quint8)
{
    // Exactly one block number followed by one whole block of data.
    if (params.size() != 1 + m_cfg.blockSize)
        return error(iso::ErrFormat);
    const int block = quint8(params[0]);
    if (auto err = checkRange(block, 1))
        return error(*err);
    // writeBarred adds the Tag-it HF-I Light password protection to the per-block lock.
    if (writeBarred(block))
        return error(iso::ErrLocked);
    m_cfg.memory.replace(block * m_cfg.blockSize, m_cfg.blockSize, params.sliced(1).toByteArray());
    return ok();
}

Tag::Reply Tag::lockBlock(QByteArrayView params, quint8)
{
    if (params.size() != 1)
        return error(iso::ErrFormat);
    const int block = quint8(params[0]);
    if (auto err = checkRange(block, 1))
        return error(*err);
    if (isLocked(block))
        return error(iso::ErrAlreadyLocked);
    // No command in these files clears a lock once it is set.
    m_cfg.locked[block] = true;
    return ok();
}

// params: first block, number of blocks - 1
Tag::Reply Tag::eachBlock(QByteArrayView params, const std::function<QByteArray(int)> &bytesOf) const
{
    if (params.size() != 2)
        return error(iso::ErrFormat);
    // The count byte is the number of blocks minus one: first 3 with count byte 1 covers blocks 3
    // and 4, and 0xFF means 256 blocks.
    const int first = quint8(params[0]), count = quint8(params[1]) + 1;
    if (auto err = checkRange(first, count))
        return error(*err);
    QByteArray data;
    for (int b = first; b < first + count; ++b)
        data.append(bytesOf(b));
    return ok(data);
}

Tag::Reply Tag::readMultiple(QByteArrayView params, quint8 flags)
{
    return eachBlock(params, [&](int b) { return blockBytes(b, flags & iso::FlagOption); });
}

Tag::Reply Tag::writeMultiple(QByteArrayView params, quint8)
{
    if (params.size() < 2)
        return error(iso::ErrFormat);
    const int first = quint8(params[0]), count = quint8(params[1]) + 1;
    // The length must match the count before the range is checked: first 0, count byte 1, 4-byte
    // blocks need 2 + 2 * 4 = 10 bytes.
    if (params.size() != 2 + count * m_cfg.blockSize)
        return error(iso::ErrFormat);
    if (auto err = checkRange(first, count))
        return error(*err);
    // Every block is checked before anything is written, so one locked block leaves memory
    // untouched.
    for (int b = first; b < first + count; ++b) {
        if (isLocked(b))
            return error(iso::ErrLocked);
    }
    m_cfg.memory.replace(first * m_cfg.blockSize, count * m_cfg.blockSize,
                         params.sliced(2).toByteArray());
    return ok();
}

Tag::Reply Tag::select(QByteArrayView params, quint8 flags)
{
    // Select in non-addressed mode stays silent; handle() lets it through here only when the UID
    // matched.
    if (!(flags & iso::FlagAddress))
        return std::nullopt; // addressed mode only
    if (!params.isEmpty())
        return error(iso::ErrFormat);
    m_state = TagState::Selected;
    return ok();
}

Tag::Reply Tag::resetToReady(QByteArrayView params, quint8)
{
    if (!params.isEmpty())
        return error(iso::ErrFormat);
    // Both quiet and selected tags return to ready.
    m_state = TagState::Ready;
    return ok();
}

Tag::Reply Tag::writeByteField(QByteArrayView params, quint8 &field, bool locked)
{
    if (params.size() != 1)
        return error(iso::ErrFormat);
    if (locked)
        return error(iso::ErrLocked);
    field = quint8(params[0]);
    return ok();
}

Tag::Reply Tag::lockField(QByteArrayView params, bool &locked)
{
    if (!params.isEmpty())
        return error(iso::ErrFormat);
    if (locked)
        return error(iso::ErrAlreadyLocked);
    locked = true;
    return ok();
}

Tag::Reply Tag::writeAfi(QByteArrayView params, quint8)
{
    return writeByteField(params, m_cfg.afi, m_cfg.afiLocked);
}

Tag::Reply Tag::lockAfi(QByteArrayView params, quint8)
{
    return lockField(params, m_cfg.afiLocked);
}

Tag::Reply Tag::writeDsfid(QByteArrayView params, quint8)
{
    return writeByteField(params, m_cfg.dsfid, m_cfg.dsfidLocked);
}

Tag::Reply Tag::lockDsfid(QByteArrayView params, quint8)
{
    return lockField(params, m_cfg.dsfidLocked);
}

Tag::Reply Tag::systemInfo(QByteArrayView params, quint8)
{
    if (!params.isEmpty())
        return error(iso::ErrFormat);
    constexpr quint8 AllInfo = 0x0F; // DSFID, AFI, memory size, IC reference
    QByteArray data(1, char(AllInfo));
    appendUid(data, m_cfg.uid);
    data.append(char(m_cfg.dsfid)).append(char(m_cfg.afi));
    // Sizes are sent minus one: 28 blocks of 4 bytes give 0x1B and 0x03.
    data.append(char(m_cfg.blockCount - 1)).append(char((m_cfg.blockSize - 1) & 0x1F));
    data.append(char(m_cfg.icReference));
    return ok(data);
}

Tag::Reply Tag::blockSecurity(QByteArrayView params, quint8)
{
    // One security status byte per block, in the same block range format as the multiple-block
    // read.
    return eachBlock(params, [this](int b) { return QByteArray(1, char(isLocked(b) ? 1 : 0)); });
}

} // namespace qv5sim
