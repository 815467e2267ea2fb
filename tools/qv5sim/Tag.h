#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>
#include <vector>

namespace qv5sim {

// The tag IC: which custom commands a tag knows besides ISO/IEC 15693. A Tag-it HF-I
// tag speaks only the Tag-it protocol (the reader's 'u' requests) with its 4-byte ID.
enum class TagIc { Iso, Myd, TagIt, Ti, TiLight, Sli, Mb89, Lri };

// What a tag is made of. The UID is held as a number: its most significant
// byte is 0xE0, the next one the IC maker code; on the air (and in reader
// frames) the least significant byte goes first.
struct TagConfig {
    quint64 uid = 0;
    quint8 dsfid = 0;
    quint8 afi = 0;
    quint8 icReference = 0;
    int blockCount = 28;  // 1..256
    int blockSize = 4;    // 1..32 bytes
    QByteArray memory;    // from block 0; padded with zeros / cut to the memory size
    std::vector<bool> locked; // per block; missing entries are unlocked
    std::vector<bool> unreadable; // per block: reads refused (a password block); missing entries read
    bool afiLocked = false;
    bool dsfidLocked = false;
    TagIc ic = TagIc::Iso;
    std::optional<quint32> id4; // Tag-it ID; the UID's low 32 bits when absent
    bool eas = false;           // EAS bit (I-code SLI, MB89, LRI)
    bool easLocked = false;

    quint8 maker() const { return quint8(uid >> 48); }
    quint32 tagItId() const { return id4.value_or(quint32(uid)); }
    int memorySize() const { return blockCount * blockSize; }
};

enum class TagState { Ready, Quiet, Selected };

// One answer of a tag: the ISO/IEC 15693 response without its CRC, and the
// inventory slot it was sent in (0 outside sixteen-slot inventories).
struct TagReply {
    QByteArray bytes;
    int slot = 0;
};

// ISO/IEC 15693 request and response flag bits.
namespace iso {
inline constexpr quint8 FlagSubcarriers = 0x01;
inline constexpr quint8 FlagHighRate = 0x02;
inline constexpr quint8 FlagInventory = 0x04;
inline constexpr quint8 FlagSelect = 0x10;    // without FlagInventory
inline constexpr quint8 FlagAddress = 0x20;   // without FlagInventory
inline constexpr quint8 FlagAfi = 0x10;       // with FlagInventory
inline constexpr quint8 FlagOneSlot = 0x20;   // with FlagInventory
inline constexpr quint8 FlagOption = 0x40;
inline constexpr quint8 ResponseError = 0x01;

inline constexpr quint8 Inventory = 0x01;
inline constexpr quint8 StayQuiet = 0x02;
inline constexpr quint8 ReadSingleBlock = 0x20;
inline constexpr quint8 WriteSingleBlock = 0x21;
inline constexpr quint8 LockBlock = 0x22;
inline constexpr quint8 ReadMultipleBlocks = 0x23;
inline constexpr quint8 WriteMultipleBlocks = 0x24;
inline constexpr quint8 Select = 0x25;
inline constexpr quint8 ResetToReady = 0x26;
inline constexpr quint8 WriteAfi = 0x27;
inline constexpr quint8 LockAfi = 0x28;
inline constexpr quint8 WriteDsfid = 0x29;
inline constexpr quint8 LockDsfid = 0x2A;
inline constexpr quint8 GetSystemInfo = 0x2B;
inline constexpr quint8 GetBlockSecurity = 0x2C;

inline constexpr quint8 ErrNotSupported = 0x01;
inline constexpr quint8 ErrFormat = 0x02;
inline constexpr quint8 ErrOptionNotSupported = 0x03;
inline constexpr quint8 ErrUnknown = 0x0F;
inline constexpr quint8 ErrNoBlock = 0x10;
inline constexpr quint8 ErrAlreadyLocked = 0x11;
inline constexpr quint8 ErrLocked = 0x12;

inline constexpr int UidSize = 8;

// Custom commands: the IC maker code follows the command code.
inline constexpr bool isCustom(quint8 command) { return command >= 0xA0 && command <= 0xDF; }
} // namespace iso

// The Tag-it operations of the reader's 'u' requests.
namespace tagit {
inline constexpr quint8 GetBlock = 0x01;
inline constexpr quint8 GetVersion = 0x03;
inline constexpr quint8 PutBlock = 0x05;
inline constexpr quint8 PutBlockLock = 0x07;
inline constexpr quint8 LockBlock = 0x08;
inline constexpr quint8 SidPoll = 0x0A;
inline constexpr quint8 Quiet = 0x0B;
inline constexpr int IdSize = 4;
} // namespace tagit

// A tag's answer without CRC: the flags byte, then the data or the error code.
namespace tagreply {
inline QByteArray ok(QByteArrayView data = {})
{
    QByteArray out(1, '\0');
    out.append(data);
    return out;
}
inline QByteArray error(quint8 code)
{
    QByteArray out;
    out.append(char(iso::ResponseError)).append(char(code));
    return out;
}
} // namespace tagreply

void appendUid(QByteArray &out, quint64 uid);      // least significant byte first
quint64 readUid(QByteArrayView eightBytes);        // the reverse
void appendTagItId(QByteArray &out, quint32 id);   // least significant byte first
quint32 readTagItId(QByteArrayView fourBytes);     // the reverse

// An ISO/IEC 15693 vicinity tag: takes request frames (without CRC) and
// answers them as the standard says, keeping its state, memory and locks.
class Tag {
public:
    explicit Tag(TagConfig config);

    quint64 uid() const { return m_cfg.uid; }
    TagState state() const { return m_state; }
    const TagConfig &contents() const { return m_cfg; }
    bool isLocked(int block) const;
    bool isUnreadable(int block) const;

    // The field came on: every tag starts in the ready state.
    void powerUp() { m_state = TagState::Ready; }

    // Handles one request; no value when the tag stays silent.
    std::optional<TagReply> handle(QByteArrayView frame);
    // One Tag-it request (TagCustom.cpp); id addresses one tag, otherwise every one
    // that is not quiet answers. Answers as handle() does: status byte, then data.
    std::optional<TagReply> handleTagIt(quint8 op, QByteArrayView params, std::optional<quint32> id);
    bool isKilled() const { return m_killed; }

private:
    using Reply = std::optional<QByteArray>;
    struct Command {
        quint8 code;
        Reply (Tag::*run)(QByteArrayView params, quint8 flags);
        bool takesOption = true; // the option flag has a meaning for the command
    };
    static const Command kCommands[];

    std::optional<TagReply> inventory(quint8 command, QByteArrayView rest, quint8 flags);
    bool afiMatches(quint8 requested) const;

    Reply stayQuiet(QByteArrayView params, quint8 flags);
    Reply readSingle(QByteArrayView params, quint8 flags);
    Reply writeSingle(QByteArrayView params, quint8 flags);
    Reply lockBlock(QByteArrayView params, quint8 flags);
    Reply readMultiple(QByteArrayView params, quint8 flags);
    Reply writeMultiple(QByteArrayView params, quint8 flags);
    Reply select(QByteArrayView params, quint8 flags);
    Reply resetToReady(QByteArrayView params, quint8 flags);
    Reply writeAfi(QByteArrayView params, quint8 flags);
    Reply lockAfi(QByteArrayView params, quint8 flags);
    Reply writeDsfid(QByteArrayView params, quint8 flags);
    Reply lockDsfid(QByteArrayView params, quint8 flags);
    Reply systemInfo(QByteArrayView params, quint8 flags);
    Reply blockSecurity(QByteArrayView params, quint8 flags);

    Reply eachBlock(QByteArrayView params, const std::function<QByteArray(int)> &bytesOf) const;
    static Reply writeByteField(QByteArrayView params, quint8 &field, bool locked);
    static Reply lockField(QByteArrayView params, bool &locked);
    // The error code when blocks first .. first + count - 1 do not all exist.
    std::optional<quint8> checkRange(int first, int count) const;
    QByteArray blockBytes(int block, bool withSecurity) const;

    // Custom commands of the tag ICs (TagCustom.cpp).
    struct CustomCommand {
        quint8 code;
        TagIc ic;
        Reply (Tag::*run)(QByteArrayView params, quint8 flags);
    };
    static const CustomCommand kCustomCommands[];
    std::optional<TagReply> custom(quint8 command, QByteArrayView params, quint8 flags);
    std::optional<QByteArray> customInventory(quint8 command, QByteArrayView params, quint8 flags);
    bool writeBarred(int block) const;
    bool passwordMatches(QByteArrayView password) const;
    Reply writeTwoBlocks(QByteArrayView params, quint8 flags);
    Reply lockTwoBlocks(QByteArrayView params, quint8 flags);
    Reply kill(QByteArrayView params, quint8 flags);
    Reply writeWithPassword(QByteArrayView params, quint8 flags);
    Reply mydRead(QByteArrayView params, quint8 flags);
    Reply mydWrite(QByteArrayView params, quint8 flags);
    Reply mydWriteByte(QByteArrayView params, quint8 flags);
    Reply mydWriteReread(QByteArrayView params, quint8 flags);
    Reply easOn(QByteArrayView params, quint8 flags);
    Reply easOff(QByteArrayView params, quint8 flags);
    Reply easLock(QByteArrayView params, quint8 flags);
    Reply easAlarm(QByteArrayView params, quint8 flags);
    Reply easWrite(QByteArrayView params, quint8 flags);
    Reply refresh(QByteArrayView params, quint8 flags);
    Reply readBlocksPlain(QByteArrayView params, quint8 flags);
    Reply setEas(QByteArrayView params, bool on, bool checkLock);
    static const Command kTagItCommands[];
    Reply tagItVersion(QByteArrayView params, quint8 flags);
    Reply writeAndLock(QByteArrayView params, quint8 flags);

    TagConfig m_cfg;
    TagState m_state = TagState::Ready;
    bool m_killed = false;
};

} // namespace qv5sim
