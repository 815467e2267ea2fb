// The tag-IC menus: Tag-it, my-d, the custom commands of TI, TI Light, Philips, Fujitsu
// and STMicroelectronics, and the EAS switch.
#include "tagic/TagIcCommands.h"

#include "commands/OptionSettings.h"
#include "controls/IntEdit.h"
#include "dialogs/HexText.h"
#include "dialogs/ValueDialogs.h"
#include "iso15693/WrData1Dlg.h"
#include "link/ComXDlg.h"
#include "tagic/WritePwdDlg.h"

#include <QLabel>
#include <algorithm>

namespace {

// Option-flag bit, the same bit flagsFor's Slot case sets from bit 0 of ReadOptionFlag shifted
// left by 4.
constexpr std::uint8_t kOption = 0x10;
constexpr std::uint8_t kAfiBit = 0x20;
// Set by flagsFor only when the menu item that fired is the row's sender.
constexpr std::uint8_t kOneSlot = 0x40;
// kOption plus low bits 01; the TI password commands send it whatever the option settings are.
constexpr std::uint8_t kAddressedWithOption = 0x11;
// The Light commands keep the AFI in block 10 and the password in block 11, which is also the top
// of askPassword's block range (0 .. B).
constexpr std::uint8_t kLightAfiBlock = 10;
constexpr std::uint8_t kLightPasswordBlock = 11;
constexpr int kPasswordBytes = 4;
// Size of the stack buffers for one block; readWholeBlock clamps the block size to it.
constexpr size_t kDataArea = 256;

const QString kValueCaption = QStringLiteral("設定値の入力");
const QString kBlockNo = QStringLiteral("ブロックＮＯ");
const QString kAfiHex = QStringLiteral("AFI値(Hex)");

// What an item asks before it sends.
enum class Ask {
    None,
    Block,         // a block number (0 .. max)
    BlockText,     // a block number and a text of textSize bytes
    BlockAfi,      // a block number and an AFI
    BlockCountAfi, // a block number, a block count and an AFI
    Afi,           // an AFI
    MultiBlock,    // first block and block count
    SidPoll,       // mask length and mask
    MydWriteByte,  // block, address and byte
};

// Where the request-flags byte comes from.
enum class Flags {
    Zero,
    Uid,   // UidFlag
    Read,  // ReadOptionFlag, ReadUidFlag
    Write, // WriteOptionFlag, WriteUidFlag
    UidW,  // WriteUidFlag only
    UidR,  // ReadUidFlag only
    Slot,  // ReadOptionFlag, one slot by the sender, AFI bit when an AFI is given
};

using Send = int (*)(TTComXDlg &, const TagIcCommands::Values &, std::uint8_t flags, const OptionSettings &);

// A view of all of v.data, whatever textSize the prompt filled.
std::span<const std::uint8_t> dataOf(const TagIcCommands::Values &v)
{
    return v.data;
}

} // namespace

// One table row per bound handler: ask picks the prompt, flags the flag source, wait is passed to
// RunTagCommand, and send makes the request. The later fields have defaults, so rows list only as
// many as they need; caption serves Block, BlockText and Afi, max only Block, and textTitle and
// textSize only BlockText.
struct TagIcCommands::Item {
    const char *handler;
    Ask ask;
    Flags flags;
    bool wait;
    Send send;
    const char *caption = "";
    int max = 255;             // Ask::Block
    const char *textTitle = ""; // Ask::BlockText
    int textSize = 0;
    const char *sender = "";   // the menu item that sets Values::sender
};

namespace {

using V = TagIcCommands::Values;
using O = OptionSettings;

// Bindings captures rows by reference, valid for the program's life because the table has static
// storage. v.sender is true when the menu item that fired carries the row's sender name: for the
// Slot rows this adds kOneSlot, and for MnFujiEASONClick it chooses 1 over 0 as the EAS value.
// GetBlock limits the block to 32; other Block rows allow 255.
const TagIcCommands::Item kItems[] = {
    // TAG-ITコマンド
    {"MnGetBlockClick", Ask::Block, Flags::Uid, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TAGIT_GETBLOCK_CMD(v.block, f); }, "GetBlock コマンド", 32},
    {"MnGetVersionClick", Ask::None, Flags::Uid, false,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.TAGIT_GETVERSION_CMD(f); }},
    {"MnPutBlockClick", Ask::BlockText, Flags::Uid, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TAGIT_PUTBLOCK_CMD(v.block, dataOf(v), f); },
     "PutBlock　コマンド", 255, "データ（４文字）", 4},
    {"MnPutBlockLockClick", Ask::BlockText, Flags::Uid, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TAGIT_PUTBLOCKLOCK_CMD(v.block, dataOf(v), f); },
     "PutBlockLock コマンド", 255, "データ（４文字）", 4},
    {"MnLockBlock2Click", Ask::Block, Flags::Uid, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TAGIT_LOCKBLOCK_CMD(v.block, f); }, "LockBlock　コマンド"},
    {"MnSID_PollClick", Ask::SidPoll, Flags::Zero, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TAGIT_SID_POLL_CMD(v.maskLength, v.mask, f); }},
    {"MnQuietClick", Ask::None, Flags::Uid, false,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.TAGIT_QUIET_CMD(f); }},
    // my-dコマンド
    {"MnMydRead1Click", Ask::Block, Flags::Read, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.Myd_ReadCommand(v.block, f); }, "ブロックＮＯ"},
    {"MnMydWrite1Click", Ask::BlockText, Flags::Write, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.Myd_WriteCommand(v.block, dataOf(v), f); },
     "書き込みデータの入力", 255, "データ（８文字）", 8},
    {"MnMydWriteByte1Click", Ask::MydWriteByte, Flags::Write, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.Myd_WriteByteCommand(v.block, v.address, v.byte, f); }},
    {"MnMydWriteReread1Click", Ask::BlockText, Flags::Write, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.Myd_WriteRereadCommand(v.block, dataOf(v), f); },
     "書き込みデータの入力", 255, "データ（８文字）", 8},
    // カスタムコマンド > TI
    {"MnTIInventoryRead11Click", Ask::BlockAfi, Flags::Slot, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TI_InventoryRead(v.block, f, v.afi); }, "", 255, "", 0,
     "MnTIInventoryRead11"},
    {"MnTIInventoryMultiRead11Click", Ask::BlockCountAfi, Flags::Slot, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TI_InventoryMultiRead(v.block, v.count, f, v.afi); },
     "", 255, "", 0, "MnTIInventoryMultiRead11"},
    {"MnTIInventoryGetSystemInfo11Click", Ask::Afi, Flags::Slot, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TI_InventoryGetSystemInfo(f, v.afi); }, "設定値の入力",
     255, "", 0, "MnTIInventoryGetSystemInfo11"},
    {"MnTIInventoryGetSecInfo11Click", Ask::BlockCountAfi, Flags::Slot, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.TI_InventoryGetSecInfo(v.block, v.count, f, v.afi); },
     "", 255, "", 0, "MnTIInventoryGetSecInfo11"},
    // カスタムコマンド > フィリップス
    {"InventoryRead11Click", Ask::BlockCountAfi, Flags::Slot, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.SLI_InventoryRead(v.block, v.count, f, v.afi); }, "",
     255, "", 0, "InventoryRead11"},
    {"FastInventoryRead11Click", Ask::BlockCountAfi, Flags::Slot, false,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.SLI_FastInventoryRead(v.block, v.count, f, v.afi); },
     "", 255, "", 0, "FastInventoryRead11"},
    {"MnSetEAS1Click", Ask::None, Flags::UidW, true,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.SLI_SetEASCommand(f); }},
    {"MnResetEAS1Click", Ask::None, Flags::UidW, true,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.SLI_ResetEASCommand(f); }},
    {"MnLockEAS1Click", Ask::None, Flags::UidW, true,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.SLI_LockEASCommand(f); }},
    {"MnEASAlarm1Click", Ask::None, Flags::UidR, true,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.SLI_EASAlarmCommand(f); }},
    // カスタムコマンド > 富士通
    {"MnMB89EAS1Click", Ask::None, Flags::Zero, true,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.MB89_EASCommand(f); }},
    {"MnFujiEASONClick", Ask::None, Flags::Write, true,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.MB89_WriteEASCommand(f, v.sender ? 1 : 0); }, "", 255,
     "", 0, "MnFujiEASON"},
    {"MnMB89RefreshClick", Ask::None, Flags::Write, true,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.MB89_RefreshCommand(f); }},
    {"MnMB89ReadMulitiBlocksUnlimited1Click", Ask::MultiBlock, Flags::Read, true,
     [](TTComXDlg &l, const V &v, std::uint8_t f, const O &) { return l.MB89_RDMULIBLOCKSCommand(v.block, v.count, f); }},
    // カスタムコマンド > STマイクロ
    {"MnACTIVATEEAS1Click", Ask::None, Flags::UidW, true,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.LRI_ACTIVATEEAS(f); }},
    {"MnDEACTIVATEEAS1Click", Ask::None, Flags::UidW, true,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.LRI_DEACTIVATEEAS(f); }},
    {"POOLEAS1Click", Ask::None, Flags::Zero, true, [](TTComXDlg &l, const V &, std::uint8_t f, const O &) { return l.LRI_POOLEAS(f); }},
    // 設定 > EASの設定
    {"MnEASON1Click", Ask::None, Flags::Write, false,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &o) { return l.ISO15693_WriteAFI(std::uint8_t(o.EAS_ON_VALUE), f); }},
    {"MnEASOFF1Click", Ask::None, Flags::Write, false,
     [](TTComXDlg &l, const V &, std::uint8_t f, const O &o) { return l.ISO15693_WriteAFI(std::uint8_t(o.EAS_OFF_VALUE), f); }},
};

// One integer row of a three-value prompt; hidden without a title.
struct IntRow {
    QString title;
    int radix;
    std::int64_t max;
    std::int64_t value;
};

// Each field gets the row's radix, range 0 .. max and start value; a row with an empty title is
// hidden but still read, and SidPoll's hidden row gives 0. out is written only on OK.
bool askThreeInts(QWidget *owner, const QString &caption, const std::array<IntRow, 3> &rows, std::array<std::int64_t, 3> &out)
{
    TInp3Data1Dlg dlg(owner);
    dlg.setWindowTitle(caption);
    const std::array<QLabel *, 3> titles{dlg.STTitle1, dlg.STTitle2, dlg.STTitle3};
    const std::array<TIntEdit *, 3> fields{dlg.IntEd1, dlg.IntEd2, dlg.IntEd3};
    for (size_t i = 0; i < 3; ++i) {
        titles[i]->setText(rows[i].title);
        fields[i]->SetRadix(rows[i].radix);
        fields[i]->SetMinValue(0);
        fields[i]->SetMaxValue(rows[i].max);
        fields[i]->SetValue(rows[i].value);
        fields[i]->setVisible(!rows[i].title.isEmpty());
    }
    if (dlg.ShowModal() != 1)
        return false;
    for (size_t i = 0; i < 3; ++i)
        out[i] = fields[i]->GetValue();
    return true;
}

// value is both the start and the result; it changes only on OK.
bool askOneInt(QWidget *owner, const QString &caption, const QString &prompt, int radix, int max, int &value)
{
    TInputIntDlg dlg(owner);
    dlg.setWindowTitle(caption);
    dlg.STTitle->setText(prompt);
    SetIntField(dlg.IntEd, radix, 0, max, value);
    if (dlg.ShowModal() != 1)
        return false;
    value = static_cast<int>(dlg.IntEd->GetValue());
    return true;
}

// Low 8 bits, 0x1FF giving 0xFF; fields capped at 255 pass through unchanged.
std::uint8_t byteOf(std::int64_t v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

} // namespace

// Table rows first, then the five handlers with their own code; each table lambda captures this,
// so the bindings must not outlive this object.
std::vector<HandlerBinding> TagIcCommands::Bindings()
{
    std::vector<HandlerBinding> bindings;
    for (const Item &item : kItems)
        bindings.push_back({item.handler, [this, &item](const QString &sender) { RunItem(item, sender); }});
    bindings.push_back(QV5_BIND(TagIcCommands, MnWrLightPassClick));
    bindings.push_back(QV5_BIND(TagIcCommands, MnSetRPClick));
    bindings.push_back(QV5_BIND(TagIcCommands, MnLightAFI1Click));
    bindings.push_back(QV5_BIND(TagIcCommands, WriteSingleBlockPwd1Click));
    bindings.push_back(QV5_BIND(TagIcCommands, MnKill1Click));
    return bindings;
}

void TagIcCommands::RunItem(const Item &item, const QString &sender)
{
    Values v;
    // Rows that keep the default empty sender compare equal only when sender itself is empty.
    v.sender = sender == QLatin1String(item.sender);
    if (!ask(item, v))
        return;
    // The lambda captures v and item by reference; both outlive the RunTagCommand call.
    RunTagCommand(flagsFor(item, v), {.wait = item.wait, .timed = false},
                  [this, &item, &v](std::uint8_t f) { return item.send(*Link(), v, f, Option); });
}

// Shows the item's prompt; on OK stores what is remembered and fills v.
bool TagIcCommands::ask(const Item &item, Values &v)
{
    // Block numbers and counts live in the shared Prompts, so one item's last entry is another
    // item's default; LastCustAFI and the SID values are kept by this object.
    PromptMemory &p = Prompts;
    std::array<std::int64_t, 3> got{};
    switch (item.ask) {
    case Ask::None:
        return true;
    case Ask::Block: {
        int block = p.LastBlockNo;
        if (!askOneInt(Owner(), QString::fromUtf8(item.caption), QStringLiteral("ブロックＮＯを入力してください"), 10, item.max, block))
            return false;
        v.block = p.LastBlockNo = byteOf(block);
        return true;
    }
    case Ask::BlockText: {
        // No second field; the text is remembered whole, then packed into the first textSize bytes
        // of v.data, 4 for the Tag-it rows and 8 for my-d.
        BlockPrompt bp{p.LastBlockNo, QString(), 0, QString::fromUtf8(item.textTitle), p.LastDataText, QString::fromUtf8(item.caption)};
        if (!AskBlockPrompt(Owner(), bp))
            return false;
        v.block = p.LastBlockNo = byteOf(bp.block);
        p.LastDataText = bp.text;
        StrToFixedBuf(p.LastDataText, std::span<std::uint8_t>(v.data.data(), static_cast<size_t>(item.textSize)));
        return true;
    }
    case Ask::BlockAfi: {
        BlockPrompt bp;
        bp.block = p.LastBlockNo;
        bp.secondTitle = kAfiHex;
        // flagsFor runs after ask, so the AFI bit of the Slot flags follows the value just
        // entered; 0 sends no AFI bit.
        bp.second = LastCustAFI;
        bp.secondRadix = 16;
        if (!AskBlockPrompt(Owner(), bp))
            return false;
        v.block = p.LastBlockNo = byteOf(bp.block);
        LastCustAFI = bp.second;
        v.afi = byteOf(LastCustAFI);
        return true;
    }
    // The block number is shared with the single-block items, the count with MultiBlock.
    case Ask::BlockCountAfi:
        if (!askThreeInts(Owner(), kValueCaption,
                          {IntRow{kBlockNo, 10, 255, p.LastBlockNo}, IntRow{QStringLiteral("ブロック数"), 10, 255, p.LastMBlockCount},
                           IntRow{kAfiHex, 16, 255, LastCustAFI}},
                          got))
            return false;
        v.block = p.LastBlockNo = byteOf(got[0]);
        v.count = p.LastMBlockCount = byteOf(got[1]);
        LastCustAFI = static_cast<int>(got[2]);
        v.afi = byteOf(LastCustAFI);
        return true;
    case Ask::Afi:
        if (!askOneInt(Owner(), QString::fromUtf8(item.caption), kAfiHex, 16, 255, LastCustAFI))
            return false;
        v.afi = byteOf(LastCustAFI);
        return true;
    // Uses LastMBlockNo, separate from the LastBlockNo of the other block prompts.
    case Ask::MultiBlock: {
        BlockPrompt bp;
        bp.block = p.LastMBlockNo;
        bp.secondTitle = QStringLiteral("ブロック数");
        bp.second = p.LastMBlockCount;
        if (!AskBlockPrompt(Owner(), bp))
            return false;
        v.block = p.LastMBlockNo = byteOf(bp.block);
        v.count = p.LastMBlockCount = byteOf(bp.second);
        return true;
    }
    case Ask::SidPoll:
        // The middle row is hidden with maximum 0; the mask length takes 0 .. 31 and the mask up
        // to 32 bits in hex, which fits the uint32 cast below.
        if (!askThreeInts(Owner(), QStringLiteral("SID_Poll　コマンド"),
                          {IntRow{QStringLiteral("マスクビット長"), 10, 31, SIDMaskLen}, IntRow{QString(), 10, 0, 0},
                           IntRow{QStringLiteral("データ（１６進）"), 16, 4294967295LL, SIDMask}},
                          got))
            return false;
        v.maskLength = SIDMaskLen = byteOf(got[0]);
        v.mask = SIDMask = static_cast<std::uint32_t>(got[2]);
        return true;
    case Ask::MydWriteByte:
        // Address 0 .. 9 and byte 0 .. ff; neither is remembered, so both start at 0 each time.
        if (!askThreeInts(Owner(), QStringLiteral("書き込みデータの設定"),
                          {IntRow{kBlockNo, 10, 255, p.LastBlockNo}, IntRow{QStringLiteral("アドレス位置（0-9）"), 10, 9, 0},
                           IntRow{QStringLiteral("データ(hex: 0-ff)"), 16, 255, 0}},
                          got))
            return false;
        v.block = p.LastBlockNo = byteOf(got[0]);
        v.address = byteOf(got[1]);
        v.byte = byteOf(got[2]);
        return true;
    }
    // Reached only by a value outside the listed cases; false sends nothing.
    return false;
}

std::uint8_t TagIcCommands::flagsFor(const Item &item, const Values &v) const
{
    const OptionSettings &o = Option;
    switch (item.flags) {
    case Flags::Zero:
        return 0;
    case Flags::Uid:
        return RequestFlags(o, FlagKind::Plain, false);
    case Flags::Read:
        return RequestFlags(o, FlagKind::Read, false);
    case Flags::Write:
        return RequestFlags(o, FlagKind::Write, false);
    case Flags::UidW:
        // Only the low two bits of the UID flag, with no option bit.
        return static_cast<std::uint8_t>(o.WriteUidFlag & 3);
    case Flags::UidR:
        return static_cast<std::uint8_t>(o.ReadUidFlag & 3);
    case Flags::Slot:
        // Option bit from ReadOptionFlag, one slot for the sender item, AFI bit for a nonzero
        // LastCustAFI: option 1, sender item and AFI 0x07 give 0x10 | 0x40 | 0x20 = 0x70.
        return static_cast<std::uint8_t>(((o.ReadOptionFlag & 1) << 4) | (v.sender ? kOneSlot : 0)
                                         | (LastCustAFI != 0 ? kAfiBit : 0));
    }
    return 0;
}

bool TagIcCommands::confirm(const QString &question) const
{
    return AskYesNo(Owner(), question);
}

// The password (and with withData the block and data) of the TI password commands;
// on OK the password is stored back into PassData.
bool TagIcCommands::askPassword(const QString &caption, bool withData, Values &v)
{
    TWritePwdDlg dlg(Owner());
    dlg.setWindowTitle(caption);
    // The password fields start from the low bytes of PassData.
    for (int i = 0; i < 4; ++i)
        dlg.EdData(i)->SetValue(Option.PassData[static_cast<size_t>(i)] & 0xFF);
    dlg.STTitle1->setText(QStringLiteral("ブロックＮＯ（０－Ｂ）"));
    // Block field 0 .. 11, starting at LastBlockNo.
    SetIntField(dlg.IntEd1, -16, 0, kLightPasswordBlock, Prompts.LastBlockNo);
    dlg.STTitle3->setText(QStringLiteral("データ(HEX)"));
    dlg.ShowBlockAndData(withData);
    if (dlg.ShowModal() != 1)
        return false;
    // v.data[0 .. 3] is the password and v.data[4 .. 7] the write data; both are filled even when
    // withData is false, and PassData is updated before anything is sent.
    for (int i = 0; i < 4; ++i) {
        Option.PassData[static_cast<size_t>(i)] = static_cast<int>(dlg.EdData(i)->GetValue());
        v.data[static_cast<size_t>(i)] = byteOf(dlg.EdData(i)->GetValue());
        v.data[static_cast<size_t>(4 + i)] = byteOf(dlg.EdWrdata(i)->GetValue());
    }
    if (withData)
        v.block = Prompts.LastBlockNo = byteOf(dlg.IntEd1->GetValue());
    return true;
}

bool TagIcCommands::readWholeBlock(std::uint8_t blockNo, const QString &caption, std::span<std::uint8_t> block,
                                   const QString &consequence)
{
    // Read with flags 0; a refusal logs the caption, the block and the consequence and writes
    // nothing into block.
    if (!RunTagCommand(0, {.timed = false}, [this, blockNo](std::uint8_t f) { return Link()->ISO15693_ReadSingleBlock(blockNo, f); })) {
        LogRefusal(QStringLiteral("%1: ブロック%2 を読めないため%3").arg(caption).arg(blockNo).arg(consequence));
        return false;
    }
    const TTComXDlg *link = Link();
    // Clamped so copy_n stays inside block; a size of 0 or below becomes 1.
    const int blockSize = std::clamp(MainFields.TagBlockSize, 1, int(block.size()));
    if (!link)
        return false;
    // A short reply is refused, so with TagBlockSize 4 a LastReadCount of 3 logs the shortfall and
    // returns false.
    if (link->LastReadCount < blockSize) {
        LogRefusal(QStringLiteral("%1: ブロック%2 は %3 バイトしか読めず、ブロックサイズ %4 バイトに足りないため%5")
                       .arg(caption)
                       .arg(blockNo)
                       .arg(link->LastReadCount)
                       .arg(blockSize)
                       .arg(consequence));
        return false;
    }
    // Copied from LastReadData index 1 on; index 0 is not part of the block.
    std::copy_n(link->LastReadData.begin() + 1, blockSize, block.begin());
    return true;
}

void TagIcCommands::MnWrLightPassClick()
{
    TWrData1Dlg dlg(Owner());
    // The address is fixed at the password block and disabled.
    dlg.EdAddr->SetValue(kLightPasswordBlock);
    dlg.EdAddr->setEnabled(false);
    for (int i = 0; i < 4; ++i)
        dlg.EdData(i)->SetValue(Option.PassData[static_cast<size_t>(i)] & 0xFF);
    if (dlg.ShowModal() != 1)
        return;
    // A block longer than the password keeps the rest of its bytes as read; a password block
    // often cannot be read, and then the rest is written as zero bytes.
    std::array<std::uint8_t, kDataArea> block{};
    // A block of at most 4 bytes is not read, since the password fills it whole.
    if (MainFields.TagBlockSize > kPasswordBytes
        && !readWholeBlock(kLightPasswordBlock, QStringLiteral("パスワードの書き込み"), block,
                           QStringLiteral("、パスワードの後ろは 0 で書き込みます")))
        block.fill(0);
    for (int i = 0; i < kPasswordBytes; ++i) {
        // PassData is updated before the write, so it keeps the new password even if the write
        // fails.
        Option.PassData[static_cast<size_t>(i)] = static_cast<int>(dlg.EdData(i)->GetValue());
        block[static_cast<size_t>(i)] = byteOf(dlg.EdData(i)->GetValue());
    }
    // Option bit plus the low two bits of WriteUidFlag.
    const auto flags = static_cast<std::uint8_t>(kOption | (Option.WriteUidFlag & 3));
    RunTagCommand(flags, {}, [this, &block](std::uint8_t f) { return Link()->ISO15693_WriteSingleBlock(kLightPasswordBlock, block, f); });
}

void TagIcCommands::MnSetRPClick()
{
    if (!confirm(QStringLiteral("RPビットを有効とする為に、Lockしますが宜しいですか？")))
        return;
    const auto flags = static_cast<std::uint8_t>(kOption | (Option.WriteUidFlag & 3));
    // Locks the password block only after Yes.
    RunTagCommand(flags, {.timed = false}, [this](std::uint8_t f) { return Link()->ISO15693_LockBlock(kLightPasswordBlock, f); });
}

// Block 10 read back, its first byte replaced by the AFI and written again, the whole block
// (TagBlockSize bytes) as read. Nothing is written unless the read brought the whole block.
void TagIcCommands::MnLightAFI1Click()
{
    // LastCustAFI is stored on OK even if the block read then fails.
    if (!askOneInt(Owner(), QStringLiteral("AFI値の設定"), kAfiHex, 16, 255, LastCustAFI))
        return;
    std::array<std::uint8_t, kDataArea> block{};
    if (!readWholeBlock(kLightAfiBlock, QStringLiteral("AFI値の設定"), block, QStringLiteral("書き込みません")))
        return;
    // Only byte 0 changes; the flags are kOption alone, with no UID bits.
    block[0] = byteOf(LastCustAFI);
    RunTagCommand(kOption, {.timed = false}, [this, &block](std::uint8_t f) { return Link()->ISO15693_WriteSingleBlock(kLightAfiBlock, block, f); });
}

void TagIcCommands::WriteSingleBlockPwd1Click()
{
    Values v;
    if (!askPassword(QStringLiteral("Write Single Block Pwd Command"), true, v))
        return;
    // Password and data both come from askPassword; the tag is addressed by MainFields.CurrentUID.
    RunTagCommand(kAddressedWithOption, {.timed = false}, [this, &v](std::uint8_t f) {
        const TTComXDlg::Bytes4 password{v.data[0], v.data[1], v.data[2], v.data[3]};
        const TTComXDlg::Bytes4 data{v.data[4], v.data[5], v.data[6], v.data[7]};
        return Link()->TI_WRSIBK_Psw(f, MainFields.CurrentUID, password, v.block, data);
    });
}

void TagIcCommands::MnKill1Click()
{
    // The confirmation comes first, so No skips the password prompt.
    if (!confirm(QStringLiteral("KILLコマンドを実行するとタグが使用できなくなりますが、コマンドを実行しますか？")))
        return;
    Values v;
    // Without data, only v.data[0 .. 3], the password, is sent.
    if (!askPassword(QStringLiteral("KILL Command"), false, v))
        return;
    RunTagCommand(kAddressedWithOption, {.timed = false}, [this, &v](std::uint8_t f) {
        const TTComXDlg::Bytes4 password{v.data[0], v.data[1], v.data[2], v.data[3]};
        return Link()->TI_KillCommand(f, MainFields.CurrentUID, password);
    });
}
