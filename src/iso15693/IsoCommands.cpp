// The items of the menu "ISO15693コマンド".
#include "iso15693/IsoCommands.h"

#include "controls/IntEdit.h"
#include "link/ComXDlg.h"
#include "dialogs/HexText.h"
#include "commands/BlockPrompt.h"
#include "commands/MultiBlockWrite.h"
#include "commands/OptionSettings.h"
#include "dialogs/ValueDialogs.h"
#include "iso15693/WrData1Dlg.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Request flag bits: kOneSlot and kAfiBit for inventory, kOption and kSelect OR-ed into flags
// below; kDataArea is the size of the data buffers.
constexpr std::uint8_t kOneSlot = 0x40;
constexpr std::uint8_t kAfiBit = 0x20;
constexpr std::uint8_t kOption = 0x10;
constexpr std::uint8_t kSelect = 0x04;
constexpr size_t kDataArea = 256;

} // namespace

bool IsoCommands::askBlockNo()
{
    // Uses Prompts.LastBlockNo as the default shared by every single-block item; callers stop on
    // false.
    return AskBlockNo(Owner(), Prompts.LastBlockNo);
}

// First block and count, and for the write item the data text.
bool IsoCommands::askMultiBlock(bool withText)
{
    // The last first block, count and text are offered as defaults; the text label stays empty for
    // the read items.
    BlockPrompt p{Prompts.LastMBlockNo, QStringLiteral("ブロック数"), Prompts.LastMBlockCount,
                  withText ? QStringLiteral("データ（文字列）") : QString(), Prompts.LastDataText};
    // The remembered values change only after the prompt succeeds, so cancelling keeps them.
    if (!AskBlockPrompt(Owner(), p))
        return false;
    Prompts.LastMBlockNo = static_cast<std::uint8_t>(p.block);
    Prompts.LastMBlockCount = static_cast<std::uint8_t>(p.second);
    if (withText)
        Prompts.LastDataText = p.text;
    return true;
}

// The hexadecimal byte of WriteAFI and WrietDSFID, one value shared by both.
bool IsoCommands::askByteValue()
{
    // Writing the AFI and then the DSFID offers the AFI value as the DSFID default, since both use
    // LastAfiDsfid.
    return AskHexByte(Owner(), Prompts.LastAfiDsfid);
}

// The block and data of WriteSingleBlock: a text, or four bytes when binary.
bool IsoCommands::askWriteSingleBlock(std::array<std::uint8_t, 256> &data, bool binary)
{
    // Zeroed first, so bytes beyond the entered data are sent as zero.
    data.fill(0);
    if (binary) {
        TWrData1Dlg dlg(Owner());
        dlg.EdAddr->SetValue(Prompts.LastBlockNo);
        // 1 is QDialog::Accepted; the binary dialog supplies the block and four byte edits.
        if (dlg.ShowModal() != 1)
            return false;
        Prompts.LastBlockNo = static_cast<std::uint8_t>(dlg.EdAddr->GetValue());
        for (int i = 0; i < 4; ++i)
            data[static_cast<size_t>(i)] = static_cast<std::uint8_t>(dlg.EdData(i)->GetValue());
        return true;
    }
    // The text path asks for no second number; the label states the tag block size in characters.
    BlockPrompt p{Prompts.LastBlockNo, QString(), 0, QStringLiteral("データ（%1文字）").arg(MainFields.TagBlockSize), Prompts.LastDataText};
    if (!AskBlockPrompt(Owner(), p))
        return false;
    Prompts.LastBlockNo = static_cast<std::uint8_t>(p.block);
    Prompts.LastDataText = p.text;
    // Clamped to 0-256 so the span stays inside data: a block size of 4 fills data[0..3], and a
    // negative size gives an empty span.
    const size_t size = static_cast<size_t>(std::clamp(MainFields.TagBlockSize, 0, int(kDataArea)));
    StrToFixedBuf(Prompts.LastDataText, std::span<std::uint8_t>(data.data(), size));
    return true;
}

void IsoCommands::MnInventoryClick(bool oneSlot)
{
    // The AFI bit comes from the option flags only when fUSESetOption is set; e.g. one slot with
    // Prog15693FLAG 0x20 gives 0x60, and with fUSESetOption off 0x40.
    std::uint8_t flags = oneSlot ? kOneSlot : 0;
    if (Option.fUSESetOption)
        flags |= static_cast<std::uint8_t>(Option.Prog15693FLAG & kAfiBit);
    RunTagCommand(flags, {}, [this](std::uint8_t f) { return Link()->ISO15693_Inventory(f); });
}

void IsoCommands::Inventory21Click()
{
    // Same AFI rule without a slot bit; fInventory2 is passed as a byte.
    const std::uint8_t flags = Option.fUSESetOption ? static_cast<std::uint8_t>(Option.Prog15693FLAG & kAfiBit) : 0;
    RunTagCommand(flags, {}, [this](std::uint8_t f) {
        return Link()->ISO15693_Inventory2(f, static_cast<std::uint8_t>(Option.fInventory2));
    });
}

void IsoCommands::MnStayQuitClick()
{
    // Addressed to MainFields.CurrentUID, with waiting turned off for this item.
    RunTagCommand(RequestFlags(Option, FlagKind::Plain, true), {.wait = false},
                  [this](std::uint8_t f) { return Link()->StayQuiet(MainFields.CurrentUID, f); });
}

void IsoCommands::MnReadSingleBlockClick()
{
    if (!askBlockNo())
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Read, true), {},
                  [this](std::uint8_t f) { return Link()->ISO15693_ReadSingleBlock(Prompts.LastBlockNo, f); });
}

void IsoCommands::MnWriteSingleBlockClick()
{
    std::array<std::uint8_t, kDataArea> data{};
    if (!askWriteSingleBlock(data, Option.fBinaryWrite != 0))
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Write, true), {},
                  [this, &data](std::uint8_t f) { return Link()->ISO15693_WriteSingleBlock(Prompts.LastBlockNo, data, f); });
}

void IsoCommands::MnLockBlockClick()
{
    if (!askBlockNo())
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Write, true), {},
                  [this](std::uint8_t f) { return Link()->ISO15693_LockBlock(Prompts.LastBlockNo, f); });
}

void IsoCommands::MnReadMultiBlockClick()
{
    if (!askMultiBlock(false))
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Read, true), {},
                  [this](std::uint8_t f) { return Link()->ISO15693_ReadMultiBlock(Prompts.LastMBlockNo, Prompts.LastMBlockCount, f); });
}

void IsoCommands::MnWriteMultiBlockClick()
{
    if (!askMultiBlock(true))
        return;
    const std::uint8_t flags = RequestFlags(Option, FlagKind::Write, true);
    // The count is one less than the number of blocks: count 3 with block size 4 gives 16 bytes.
    // size must fit the 256-byte array, so the refusal check runs before the copy.
    const int size = (Prompts.LastMBlockCount + 1) * MainFields.TagBlockSize;
    if (const QString refusal = MultiBlockWriteRefusal(size, flags); !refusal.isEmpty()) {
        LogRefusal(refusal);
        return;
    }
    std::array<std::uint8_t, kDataArea> data{};
    StrToFixedBuf(Prompts.LastDataText, std::span<std::uint8_t>(data.data(), static_cast<size_t>(size)));
    RunTagCommand(flags, {}, [this, &data](std::uint8_t f) {
        return Link()->ISO15693_WriteMultiBlock(Prompts.LastMBlockNo, Prompts.LastMBlockCount, data, f);
    });
}

void IsoCommands::MnSelectTagClick()
{
    RunTagCommand(RequestFlags(Option, FlagKind::Plain, true), {},
                  [this](std::uint8_t f) { return Link()->ISO15693_SelectTag(MainFields.CurrentUID, f); });
}

void IsoCommands::MnResetToReadyClick()
{
    RunTagCommand(RequestFlags(Option, FlagKind::Plain, true), {}, [this](std::uint8_t f) { return Link()->ISO15693_ResetToReady(f); });
}

void IsoCommands::MnWriteAFIClick()
{
    if (!askByteValue())
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Write, true), {}, [this](std::uint8_t f) {
        return Link()->ISO15693_WriteAFI(static_cast<std::uint8_t>(Prompts.LastAfiDsfid), f);
    });
}

void IsoCommands::MnLockAFIClick()
{
    RunTagCommand(RequestFlags(Option, FlagKind::Write, true), {}, [this](std::uint8_t f) { return Link()->ISO15693_LockAFI(f); });
}

void IsoCommands::MnWrietDSFIDClick()
{
    if (!askByteValue())
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Write, true), {}, [this](std::uint8_t f) {
        return Link()->ISO15693_WrietDSFID(static_cast<std::uint8_t>(Prompts.LastAfiDsfid), f);
    });
}

void IsoCommands::MNLockDSFIDClick()
{
    RunTagCommand(RequestFlags(Option, FlagKind::Write, true), {}, [this](std::uint8_t f) { return Link()->ISO15693_LockDSFID(f); });
}

void IsoCommands::MnGetSystemInfoClick()
{
    // The fields are logged only when the command succeeded.
    if (!RunTagCommand(RequestFlags(Option, FlagKind::Plain, true), {},
                       [this](std::uint8_t f) { return Link()->ISO15693_GetSystemInfo(f); }))
        return;
    // Only what this reply carried; the decoder has said when it lacked announced fields.
    const MainFormFields &f = MainFields;
    // TagInfoHeld bits: 0x02 AFI, 0x04 block count and size, 0x08 IC reference; the block size
    // keeps its low five bits, so 0x23 shows 3.
    if (f.TagInfoHeld & 0x02)
        AddLog(QStringLiteral("AFI: %1[0x%2]").arg(f.AFIValue).arg(HexByte(f.AFIValue)));
    if (f.TagInfoHeld & 0x04) {
        AddLog(QStringLiteral("ブロック数: %1").arg(f.TagMemSize[0]));
        AddLog(QStringLiteral("ブロックサイズ: %1").arg(f.TagMemSize[1] & 0x1F));
    }
    if (f.TagInfoHeld & 0x08)
        AddLog(QStringLiteral("ＩＣ基準: 0x") + HexByte(f.TagICRef));
}

void IsoCommands::MnGetMBlockSecStClick()
{
    if (!askMultiBlock(false))
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Plain, true), {},
                  [this](std::uint8_t f) { return Link()->ISO15693_GetMBlockSecSt(Prompts.LastMBlockNo, Prompts.LastMBlockCount, f); });
}

void IsoCommands::MnWrite2BlocksClick()
{
    // Starts from LastMBlockNo, shared with the multi-block items, and asks for text only; eight
    // bytes are filled from it.
    BlockPrompt p{Prompts.LastMBlockNo, QString(), 0, QStringLiteral("データ（文字列）"), Prompts.LastDataText};
    if (!AskBlockPrompt(Owner(), p))
        return;
    Prompts.LastMBlockNo = static_cast<std::uint8_t>(p.block);
    Prompts.LastDataText = p.text;
    std::array<std::uint8_t, 8> data{};
    StrToFixedBuf(Prompts.LastDataText, data);
    // These flags skip RequestFlags: kOption plus the low two bits of WriteUidFlag, so
    // WriteUidFlag 2 gives 0x12.
    const auto flags = static_cast<std::uint8_t>(kOption | (Option.WriteUidFlag & 3));
    RunTagCommand(flags, {}, [this, &data](std::uint8_t f) { return Link()->ISO15693_Write2Blocks(Prompts.LastMBlockNo, data, f); });
}

void IsoCommands::MnLock2BlocksClick()
{
    if (!askBlockNo())
        return;
    // The same fixed flags as Write2Blocks, but the block comes from LastBlockNo.
    const auto flags = static_cast<std::uint8_t>(kOption | (Option.WriteUidFlag & 3));
    RunTagCommand(flags, {}, [this](std::uint8_t f) { return Link()->ISO15693_Lock2Blocks(Prompts.LastBlockNo, f); });
}

void IsoCommands::Read1BlockSelect1Click()
{
    if (!askBlockNo())
        return;
    // Select variants: RequestFlags built with false, plus kSelect, with neither waiting nor
    // timing.
    RunTagCommand(RequestFlags(Option, FlagKind::Read, false) | kSelect, {.wait = false, .timed = false},
                  [this](std::uint8_t f) { return Link()->ISO15693_ReadSingleBlock(Prompts.LastBlockNo, f); });
}

void IsoCommands::Write1BlockSelect1Click()
{
    std::array<std::uint8_t, kDataArea> data{};
    // Always the text prompt here, whatever fBinaryWrite holds.
    if (!askWriteSingleBlock(data, false))
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Write, false) | kSelect, {.wait = false, .timed = false},
                  [this, &data](std::uint8_t f) { return Link()->ISO15693_WriteSingleBlock(Prompts.LastBlockNo, data, f); });
}

std::vector<HandlerBinding> IsoCommands::Bindings()
{
    // Each entry maps a handler name to a call; only the inventory entry looks at its sender:
    // MnInventory1Slot1 sets the one-slot bit, and any other sender leaves it clear.
    return {
        // The two inventory items share one handler and differ by their sender.
        {"MnInventoryClick", [this](const QString &sender) { MnInventoryClick(sender == QLatin1String("MnInventory1Slot1")); }},
        QV5_BIND(IsoCommands, Inventory21Click),
        QV5_BIND(IsoCommands, MnStayQuitClick),
        QV5_BIND(IsoCommands, MnReadSingleBlockClick),
        QV5_BIND(IsoCommands, MnWriteSingleBlockClick),
        QV5_BIND(IsoCommands, MnLockBlockClick),
        QV5_BIND(IsoCommands, MnReadMultiBlockClick),
        QV5_BIND(IsoCommands, MnWriteMultiBlockClick),
        QV5_BIND(IsoCommands, MnSelectTagClick),
        QV5_BIND(IsoCommands, MnResetToReadyClick),
        QV5_BIND(IsoCommands, MnWriteAFIClick),
        QV5_BIND(IsoCommands, MnLockAFIClick),
        QV5_BIND(IsoCommands, MnWrietDSFIDClick),
        QV5_BIND(IsoCommands, MNLockDSFIDClick),
        QV5_BIND(IsoCommands, MnGetSystemInfoClick),
        QV5_BIND(IsoCommands, MnGetMBlockSecStClick),
        QV5_BIND(IsoCommands, MnWrite2BlocksClick),
        QV5_BIND(IsoCommands, MnLock2BlocksClick),
        QV5_BIND(IsoCommands, Read1BlockSelect1Click),
        QV5_BIND(IsoCommands, Write1BlockSelect1Click),
    };
}
