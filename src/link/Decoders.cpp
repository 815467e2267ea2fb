/*
 * Turns ACK replies into log lines and stored tag state. Each decoder reads the frame in decoding_
 * through ReplyView, so the caller must point decoding_ at the reply before calling. DecodeReplyO
 * and DecodeReplyX first look the code byte up in a table of replies that only log a name, and
 * otherwise pick a branch by that code. Branches write the UID, DSFID, system information and my-d
 * data into Host.Fields(), and block or byte data into LastReadData from index 1 with its count in
 * LastReadCount, leaving index 0 for a block security byte. InventoryAnswerTag and
 * SystemInfoAnswerUid parse a frame they are given and change no state.
 */
#include "link/ComXDlg.h"
#include "protocol/CodeText.h"
#include "protocol/ReplyView.h"

#include <algorithm>

namespace {

// The length of a UID as the decoders read it from replies.
constexpr int kUidSize = 8;
// The bytes of one my-d block, read back by 0xB0 and 0xB3 replies.
constexpr int kMydBlockSize = 8;

// Replies that only log their name.
constexpr CodeText kXLabels[] = {
    {0x02, "ISO15693_StayQuit受信"},
    {0x21, "ISO15693_WriteSingleBlock受信"},
    {0x22, "ISO15693_LockBlock受信"},
    {0x24, "ISO15693_WriteMultiBlock受信"},
    {0x25, "ISO15693_SelectTag受信"},
    {0x26, "ISO15693_ResetToReady受信"},
    {0x27, "ISO15693_WriteAFI受信"},
    {0x28, "ISO15693_LockAFI受信"},
    {0x29, "ISO15693_WrietDSFID受信"},
    {0x2A, "ISO15693_LockDSFID受信"},
    {0xA1, "ISO15693_WriteBytes受信"},
    {0xA2, "ISO15693_Write2Blocks受信"},
    {0xA3, "ISO15693_Lock2Blocks受信"},
    {0xA4, "TI_InventoryRead受信"},
    {0xA5, "TI_InventoryMultiRead受信"},
    {0xA6, "TI_InventoryGetSystemInfo受信"},
    {0xA7, "TI_InventoryGetSecInfo受信"},
    {0xA8, "TI_KillCommand受信"},
    {0xA9, "TI_WRSIBK_Psw受信"},
    {0xB1, "Myd_WriteCommand OK"},
    {0xB2, "Myd_WriteByteCommand OK"},
    {0xC0, "SLI_InventoryRead受信"},
    {0xC1, "SLI_FastInventoryRead受信"},
    {0xC2, "SLI_SetEASCommand受信"},
    {0xC3, "SLI_ResetEASCommand受信"},
    {0xC4, "SLI_LockEASCommand受信"},
    {0xC5, "SLI_EASAlarmCommand受信"},
    {0xF3, "ISO15693_LockBytes OK"},
    {0xF4, "ISO15693_RDLOOPPOLCmd OK"},
    {0xF5, "ISO15693_RDLOOPPOLGETCmd OK"},
};

// Sub-codes of 'O' replies that only log; DecodeReplyN also reads its 0x00 and 0x09 texts straight
// from this table.
constexpr CodeText kOLabels[] = {
    {0x00, "DousaModeSet_CMD受信"},
    {0x09, "S6700ModeSet_CMD受信"},
    {0x9C, "SELANTENA_CMD受信"},
};

} // namespace

// Logs the DSFID twice, in decimal and as hex from HexByte.
void TTComXDlg::DispDSFID(std::uint8_t dsfid)
{
    DispLog(QStringLiteral("DSFID: %1[0x%2]").arg(dsfid).arg(HexByte(dsfid)));
}

// Shows the UID in stored byte order, unlike the reversed display DecodeReplyO uses.
void TTComXDlg::DispUID(std::span<const std::uint8_t> uid)
{
    DispLog(QStringLiteral("UID(hex): ") + HexPairs(uid));
}

void TTComXDlg::DispData(std::span<const std::uint8_t> bytes)
{
    DispLog(QStringLiteral("data: ") + BytesAsText(bytes));
}

void TTComXDlg::DecodeReplyO()
{
    const ReplyView reply{decoding_};
    MainFormFields &fields = Host.Fields();
    // The sub-code the reader echoes; it is looked up in the label table first and only then picks
    // a branch below.
    const std::optional<std::uint8_t> sub = reply.d(0);
    if (!sub)
        return; // an ACK without data answers no read
    // Built once on first use; a listed sub-code only logs its name and returns.
    static const CodeTextStrings oLabels(kOLabels);
    if (const QString *label = oLabels.Find(*sub)) {
        DispLog(*label);
        return;
    }
    switch (*sub) {
    case 0x50:
        // The UID sits at bytes 1..8; it is shown, with its bytes reversed, only when CopyWhole
        // reports success.
        if (CopyWhole(fields.CurrentUID, reply.Data(1, kUidSize)))
            DispLog(QStringLiteral("UID: ") + HexPairsReversed(fields.CurrentUID));
        break;
    case 0x53:
        DispLog(QStringLiteral("GETUIDNUMBER_CMD受信"));
        logUidCount(reply.d(1));
        break;
    case 0x54:
        DispLog(QStringLiteral("GETUIDDATA_CMD受信"));
        // Here the UID starts at byte 3, after two bytes this branch does not read.
        if (CopyWhole(fields.CurrentUID, reply.Data(3, kUidSize)))
            DispLog(QStringLiteral("UID: ") + HexPairsReversed(fields.CurrentUID));
        break;
    case 0x90:
        DispLog(QStringLiteral("ROMバージョン取得"));
        // Kept in RomVersion for later readers; every byte from 1 on is taken as text.
        RomVersion = BytesAsText(reply.Data(1));
        DispLog(RomVersion);
        break;
    case 0x93:
        DispLog(QStringLiteral("機種名の取得"));
        DispLog(BytesAsText(reply.Data(1)));
        break;
    case 0x9F:
        if (const auto port = reply.d(1))
            DispLog(QStringLiteral("PORTDATA: 0x") + HexByte(*port));
        break;
    default:
        break;
    }
}

void TTComXDlg::DecodeReplyN()
{
    const std::optional<std::uint8_t> sub = ReplyView{decoding_}.d(0);
    // An empty optional compares unequal to both values, so *sub is read only when a sub-code is
    // present; other sub-codes log nothing.
    if (sub == 0x00 || sub == 0x09)
        DispLog(QString::fromUtf8(FindCodeText(kOLabels, *sub)));
}

void TTComXDlg::DecodeReplyU()
{
    // Handled exactly like an 'N' reply, as is 'v' below.
    DecodeReplyN();
}

void TTComXDlg::DecodeReplyV()
{
    DecodeReplyN();
}

void TTComXDlg::DecodeReplyR()
{
    const ReplyView reply{decoding_};
    // Logs all the reply data from byte 0 as text and stores nothing.
    DispLog(BytesAsText(reply.Data(0)));
}

void TTComXDlg::storeReadData(std::span<const std::uint8_t> data)
{
    // Index 0 stays free for a block security byte, so at most size - 1 bytes fit: with 256 slots
    // a 300-byte payload keeps 255 and LastReadCount becomes 255.
    const size_t n = std::min(data.size(), LastReadData.size() - 1);
    std::copy_n(data.begin(), n, LastReadData.begin() + 1);
    LastReadCount = static_cast<int>(n);
}

void TTComXDlg::DecodeReplyX()
{
    const ReplyView reply{decoding_};
    const std::optional<std::uint8_t> code = reply.d(0);
    LastReadCount = 0; // a reply that reads nothing leaves no data behind
    if (!code)
        return;
    // Built once; a code listed there is handled by its label alone and never reaches the switch.
    static const CodeTextStrings xLabels(kXLabels);
    if (const QString *label = xLabels.Find(*code)) {
        DispLog(*label);
        return;
    }
    switch (*code) {
    case 0x01:
        DispLog(QStringLiteral("ISO15693_Inventory受信"));
        decodeInventory();
        break;
    case 0x20:
        decodeReadSingleBlock();
        break;
    case 0x23:
        DispLog(QStringLiteral("ISO15693_ReadMultiBlock受信"));
        // The blocks follow the echoed code; the log shows at most as many bytes as storeReadData
        // can keep.
        storeReadData(reply.Data(1));
        DispData(reply.Data(1, static_cast<int>(LastReadData.size()) - 1));
        break;
    case 0x2B:
        decodeSystemInfo();
        break;
    case 0x2C:
        DispLog(QStringLiteral("ISO15693_GetMBlockSecSt受信"));
        // The security statuses are stored like read data but not logged.
        storeReadData(reply.Data(1));
        break;
    case 0xA0:
        DispLog(QStringLiteral("ISO15693_ReadBytes受信"));
        storeReadData(reply.Data(1));
        DispData(reply.Data(1, static_cast<int>(LastReadData.size()) - 1));
        break;
    case 0xB0:
        DispLog(QStringLiteral("Myd_ReadCommand OK"));
        decodeMydRead(true);
        break;
    case 0xB3:
        DispLog(QStringLiteral("Myd_WriteRereadCommand OK"));
        decodeMydRead(false);
        break;
    case 0xF0:
        // A UID count reply: only the count is logged.
        logUidCount(reply.d(1));
        break;
    default:
        break;
    }
}

void TTComXDlg::decodeReadSingleBlock()
{
    const ReplyView reply{decoding_};
    DispLog(QStringLiteral("ISO15693_ReadSingleBlock受信"));
    int dataStart = 1;
    // With the option flag the reply carries a block security byte before the data; it goes to
    // LastReadData[0], which storeReadData never touches, so without the flag index 0 keeps its
    // earlier value.
    if (fOptionFlag) {
        if (const auto security = reply.d(1)) {
            LastReadData[0] = *security;
            DispLog(QStringLiteral("Block Security data: 0x") + HexByte(LastReadData[0]));
        }
        dataStart = 2;
    }
    // TagBlockSize sets how many bytes are read, clamped into 0..size-1 so they fit after index 0;
    // e.g. a block size of 4 with the option flag reads bytes 2..5.
    const int blockSize = std::clamp(Host.Fields().TagBlockSize, 0, static_cast<int>(LastReadData.size()) - 1);
    const auto block = reply.Data(dataStart, blockSize);
    storeReadData(block);
    DispLog(QStringLiteral("data(Hex): ") + HexPairs(block));
    DispData(block);
}

void TTComXDlg::logUidCount(std::optional<std::uint8_t> count)
{
    if (count)
        DispLog(QStringLiteral("受信UID数: %1").arg(*count));
}

// An inventory answer without a UID found no tag: the UID of a tag read before is not
// taken as this answer's.
void TTComXDlg::decodeInventory()
{
    MainFormFields &fields = Host.Fields();
    const std::optional<InventoryTag> tag = InventoryAnswerTag(decoding_);
    if (!tag)
        return;
    fields.CurrentUID = tag->uid;
    fields.TagDSFID = tag->dsfid;
    DispDSFID(fields.TagDSFID);
    DispUID(fields.CurrentUID);
}

namespace {
// Both answers carry the UID after the echoed code and one byte (DSFID or information flags).
constexpr int kAnswerUidAt = 2;
} // namespace

std::optional<TTComXDlg::InventoryTag> TTComXDlg::InventoryAnswerTag(std::span<const std::uint8_t> frame)
{
    const ReplyView reply{frame};
    InventoryTag tag;
    // Needs both the DSFID at byte 1 and a full UID at bytes 2..9; if either is missing the result
    // is nullopt.
    const std::optional<std::uint8_t> dsfid = reply.d(1);
    if (!dsfid || !CopyWhole(tag.uid, reply.Data(kAnswerUidAt, kUidSize)))
        return std::nullopt;
    tag.dsfid = *dsfid;
    return tag;
}

std::optional<std::array<std::uint8_t, 8>> TTComXDlg::SystemInfoAnswerUid(std::span<const std::uint8_t> frame)
{
    std::array<std::uint8_t, 8> uid{};
    // Reads only the UID at bytes 2..9, without looking at the information flags.
    if (!CopyWhole(uid, ReplyView{frame}.Data(kAnswerUidAt, kUidSize)))
        return std::nullopt;
    return uid;
}

void TTComXDlg::decodeMydRead(bool storeMyd)
{
    const ReplyView reply{decoding_};
    // storeMyd is true for a 0xB0 read, which also fills MydReadData; a 0xB3 reread fills
    // LastReadData only.
    const auto block = reply.Data(1, kMydBlockSize);
    storeReadData(block);
    if (storeMyd)
        CopyWhole(Host.Fields().MydReadData, block);
    DispLog(QStringLiteral("data(Hex): ") + HexPairs(block));
    DispData(block);
}

void TTComXDlg::decodeSystemInfo()
{
    const ReplyView reply{decoding_};
    MainFormFields &fields = Host.Fields();
    // Cleared first, so the bits set below describe only this reply.
    fields.TagInfoHeld = 0;
    const std::optional<std::uint8_t> infoFlags = reply.d(1);
    if (!infoFlags) {
        DispLog(QStringLiteral("ISO15693_GetSystemInfo受信"));
        DispLog(QStringLiteral("ISO15693_GetSystemInfo: 応答に情報フラグがありません"));
        return;
    }
    fields.TagInfoFlags = *infoFlags;
    // Position of the UID; the optional fields follow it from byte 10.
    int pos = 2;
    // Each optional field is taken only when the reply really holds it; one it lacks keeps
    // its earlier value but is not marked held.
    auto take = [&reply, &pos](int count) {
        const auto bytes = reply.Data(pos, count);
        // pos advances even when the field is cut short, so every field after a short one also
        // comes back empty.
        pos += count;
        return static_cast<int>(bytes.size()) == count ? bytes : std::span<const std::uint8_t>();
    };
    const auto uid = take(kUidSize);
    // An empty uid marks a reply too short for its UID; it is reported at the end.
    CopyWhole(fields.CurrentUID, uid);
    const std::uint8_t flags = fields.TagInfoFlags;
    auto held = [&fields](std::uint8_t bit, std::span<const std::uint8_t> bytes) {
        if (!bytes.empty())
            fields.TagInfoHeld |= bit;
        return !bytes.empty();
    };
    // Fields come in bit order DSFID, AFI, memory size, IC reference; a clear bit takes no bytes,
    // so later fields move up. E.g. flags 0x05 read the DSFID at byte 10 and the memory size at
    // bytes 11..12.
    if (flags & 0x01) {
        if (const auto b = take(1); held(0x01, b)) {
            fields.TagDSFID = b[0];
            DispDSFID(fields.TagDSFID);
        }
    }
    if (flags & 0x02)
        if (const auto b = take(1); held(0x02, b))
            fields.AFIValue = b[0];
    if (flags & 0x04)
        if (const auto b = take(2); held(0x04, b))
            CopyWhole(fields.TagMemSize, b);
    if (flags & 0x08)
        if (const auto b = take(1); held(0x08, b))
            fields.TagICRef = b[0];
    DispLog(QStringLiteral("ISO15693_GetSystemInfo受信"));
    if (!uid.empty())
        DispUID(fields.CurrentUID);
    // Only bits 0x01..0x08 are compared, so the reply held all announced fields exactly when
    // TagInfoHeld equals flags & 0x0F; e.g. flags 0x05 with the memory size cut off give 0x01 and
    // log the shortfall.
    if (uid.empty() || fields.TagInfoHeld != (flags & 0x0F))
        DispLog(QStringLiteral("ISO15693_GetSystemInfo: 応答がフラグ 0x%1 の示す長さに足りません").arg(HexByte(flags)));
}
