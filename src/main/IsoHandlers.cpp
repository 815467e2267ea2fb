// The items of the menu "ISO15693コマンド".
#include "main/MainWindow.h"

#include "controls/IntEdit.h"
#include "link/ComXDlg.h"
#include "main/HexText.h"
#include "main/MenuSet.h"
#include "main/ValueDialogs.h"
#include "main/WrData1Dlg.h"
#include "protocol/FrameCodec.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Request flag bits that some items set directly; the other items take their flags from
// RequestFlags.
constexpr std::uint8_t kOneSlot = 0x40;
constexpr std::uint8_t kAfiBit = 0x20;
constexpr std::uint8_t kOption = 0x10;
constexpr std::uint8_t kSelect = 0x04;
// Size of the data buffers handed to the write commands.
constexpr size_t kDataArea = 256;

const QString kValueCaption = QStringLiteral("設定値の入力");

// "nn:ss:zz" of an exchange: minutes, seconds and milliseconds.
QString elapsedText(const QDateTime &start, const QDateTime &end)
{
    // Negative spans count as 0, and minutes wrap at 60: 83,456 ms gives 01:23:456, and one hour
    // gives 00:00:000.
    const qint64 ms = std::max<qint64>(0, start.msecsTo(end));
    return QStringLiteral("%1:%2:%3")
        .arg((ms / 60000) % 60, 2, 10, QChar('0'))
        .arg((ms / 1000) % 60, 2, 10, QChar('0'))
        .arg(ms % 1000, 3, 10, QChar('0'));
}

} // namespace

// The option flag becomes bit 4 and the UID choice fills bits 0 and 1, so Read with ReadOptionFlag
// 1 and ReadUidFlag 2 gives 0x12. Plain takes only the UID bits. When overridable and
// fUSESetOption is set, the whole Prog15693FLAG replaces the result, cut to its low byte.
std::uint8_t TQV5AppForm::RequestFlags(FlagKind kind, bool overridable) const
{
    std::uint8_t flags = 0;
    switch (kind) {
    case FlagKind::Read:
        flags = static_cast<std::uint8_t>(((Option.ReadOptionFlag & 1) << 4) | (Option.ReadUidFlag & 3));
        break;
    case FlagKind::Write:
        flags = static_cast<std::uint8_t>(((Option.WriteOptionFlag & 1) << 4) | (Option.WriteUidFlag & 3));
        break;
    case FlagKind::Plain:
        flags = static_cast<std::uint8_t>(Option.UidFlag & 3);
        break;
    }
    if (overridable && Option.fUSESetOption)
        flags = static_cast<std::uint8_t>(Option.Prog15693FLAG);
    return flags;
}

bool TQV5AppForm::runTagCommand(std::uint8_t flags, TagExchange how, const std::function<void(std::uint8_t)> &send)
{
    // Without a link nothing is sent, and the result is false.
    TTComXDlg *link = Link();
    if (!link)
        return false;
    // The run is timed only when the item asks for it and the fTimeOut option is on; the time
    // covers both the send and the wait.
    const bool timed = how.timed && Option.fTimeOut;
    if (timed)
        CmdStartTime = QDateTime::currentDateTime();
    send(flags);
    // An item that does not wait always gets false here, even when the request went out.
    const bool acked = how.wait && link->WaitAck();
    if (timed) {
        CmdEndTime = QDateTime::currentDateTime();
        AddLog(QStringLiteral("実行時間: ") + elapsedText(CmdStartTime, CmdEndTime));
    }
    return acked;
}

// The block number prompt of the single-block items; stores LastBlockNo on OK.
bool TQV5AppForm::askBlockNo()
{
    TInputIntDlg dlg(this);
    dlg.setWindowTitle(QStringLiteral("ブロックＮＯ"));
    dlg.STTitle->setText(QStringLiteral("ブロックＮＯを入力してください"));
    // Decimal 0 to 255, starting from the last block number; on cancel, LastBlockNo stays as it
    // was.
    SetIntField(dlg.IntEd, 10, 0, 255, LastBlockNo);
    if (dlg.ShowModal() != 1)
        return false;
    LastBlockNo = static_cast<std::uint8_t>(dlg.IntEd->GetValue());
    return true;
}

// First block and count, and for the write item the data text.
bool TQV5AppForm::askMultiBlock(bool withText)
{
    // Without text, the data label is empty. The count is stored as entered, and
    // MnWriteMultiBlockClick sizes the data as count + 1 blocks.
    BlockPrompt p{LastMBlockNo, QStringLiteral("ブロック数"), LastMBlockCount,
                  withText ? QStringLiteral("データ（文字列）") : QString(), LastDataText};
    if (!AskBlockPrompt(this, p))
        return false;
    LastMBlockNo = static_cast<std::uint8_t>(p.block);
    LastMBlockCount = static_cast<std::uint8_t>(p.second);
    if (withText)
        LastDataText = p.text;
    return true;
}

// The hexadecimal byte of WriteAFI and WrietDSFID, one value shared by both.
bool TQV5AppForm::askByteValue()
{
    TInp3Data1Dlg dlg(this);
    dlg.setWindowTitle(kValueCaption);
    dlg.STTitle1->clear();
    dlg.STTitle2->clear();
    dlg.IntEd1->hide();
    dlg.IntEd2->hide();
    dlg.STTitle3->setText(QStringLiteral("データ（１６進）"));
    // Only the third field is used, in hexadecimal 0 to 255; it starts from LastAfiDsfid masked to
    // its low byte.
    SetIntField(dlg.IntEd3, 16, 0, 255, LastAfiDsfid & 0xFF);
    if (dlg.ShowModal() != 1)
        return false;
    LastAfiDsfid = static_cast<std::uint16_t>(dlg.IntEd3->GetValue());
    return true;
}

// The block and data of WriteSingleBlock: a text, or four bytes when binary.
bool TQV5AppForm::askWriteSingleBlock(std::array<std::uint8_t, 256> &data, bool binary)
{
    // Cleared first, so in binary mode bytes 4 to 255 stay 0, and in text mode every byte past the
    // block size stays 0.
    data.fill(0);
    if (binary) {
        TWrData1Dlg dlg(this);
        dlg.EdAddr->SetValue(LastBlockNo);
        if (dlg.ShowModal() != 1)
            return false;
        LastBlockNo = static_cast<std::uint8_t>(dlg.EdAddr->GetValue());
        for (int i = 0; i < 4; ++i)
            data[static_cast<size_t>(i)] = static_cast<std::uint8_t>(dlg.EdData(i)->GetValue());
        return true;
    }
    BlockPrompt p{LastBlockNo, QString(), 0, QStringLiteral("データ（%1文字）").arg(MainFields.TagBlockSize), LastDataText};
    if (!AskBlockPrompt(this, p))
        return false;
    LastBlockNo = static_cast<std::uint8_t>(p.block);
    LastDataText = p.text;
    // The text fills exactly one block's size, capped to the buffer: block size 4 fills bytes 0 to
    // 3, and a block size of 300 is cut to 256.
    const size_t size = static_cast<size_t>(std::clamp(MainFields.TagBlockSize, 0, int(kDataArea)));
    StrToFixedBuf(LastDataText, std::span<std::uint8_t>(data.data(), size));
    return true;
}

void TQV5AppForm::MnInventoryClick(bool oneSlot)
{
    // The program flags never replace this request. With fUSESetOption, only the kAfiBit of
    // Prog15693FLAG is added to the slot choice.
    std::uint8_t flags = oneSlot ? kOneSlot : 0;
    if (Option.fUSESetOption)
        flags |= static_cast<std::uint8_t>(Option.Prog15693FLAG & kAfiBit);
    runTagCommand(flags, {}, [this](std::uint8_t f) { Link()->ISO15693_Inventory(f); });
}

void TQV5AppForm::Inventory21Click()
{
    // Same as MnInventoryClick, but without the one-slot bit.
    const std::uint8_t flags = Option.fUSESetOption ? static_cast<std::uint8_t>(Option.Prog15693FLAG & kAfiBit) : 0;
    runTagCommand(flags, {}, [this](std::uint8_t f) {
        // fInventory2 goes as the command's second byte.
        Link()->ISO15693_Inventory2(f, static_cast<std::uint8_t>(Option.fInventory2));
    });
}

void TQV5AppForm::MnStayQuitClick()
{
    // No answer is awaited; the request is addressed by CurrentUID.
    runTagCommand(RequestFlags(FlagKind::Plain, true), {.wait = false},
                  [this](std::uint8_t f) { Link()->StayQuiet(MainFields.CurrentUID, f); });
}

void TQV5AppForm::MnReadSingleBlockClick()
{
    if (!askBlockNo())
        return;
    runTagCommand(RequestFlags(FlagKind::Read, true), {},
                  [this](std::uint8_t f) { Link()->ISO15693_ReadSingleBlock(LastBlockNo, f); });
}

void TQV5AppForm::MnWriteSingleBlockClick()
{
    std::array<std::uint8_t, kDataArea> data{};
    // fBinaryWrite chooses between the four-byte dialog and the text prompt.
    if (!askWriteSingleBlock(data, Option.fBinaryWrite != 0))
        return;
    runTagCommand(RequestFlags(FlagKind::Write, true), {},
                  [this, &data](std::uint8_t f) { Link()->ISO15693_WriteSingleBlock(LastBlockNo, data, f); });
}

void TQV5AppForm::MnLockBlockClick()
{
    if (!askBlockNo())
        return;
    runTagCommand(RequestFlags(FlagKind::Write, true), {},
                  [this](std::uint8_t f) { Link()->ISO15693_LockBlock(LastBlockNo, f); });
}

void TQV5AppForm::MnReadMultiBlockClick()
{
    if (!askMultiBlock(false))
        return;
    runTagCommand(RequestFlags(FlagKind::Read, true), {},
                  [this](std::uint8_t f) { Link()->ISO15693_ReadMultiBlock(LastMBlockNo, LastMBlockCount, f); });
}

void TQV5AppForm::MnWriteMultiBlockClick()
{
    if (!askMultiBlock(true))
        return;
    const std::uint8_t flags = RequestFlags(FlagKind::Write, true);
    // The count field is one less than the number of blocks: count 3 with block size 4 gives 16
    // bytes.
    const int size = (LastMBlockCount + 1) * MainFields.TagBlockSize;
    // The room is MaxDataLen less 4, and 8 less again when the two low flag bits equal 1.
    const int room = frame::MaxDataLen - 4 - (((flags & 3) == 1) ? 8 : 0);
    // A negative size comes only from a negative block size; the log then gives the limit as the
    // smaller of the buffer size and the room.
    if (size < 0 || size > int(kDataArea) || size > room) {
        AddLog(QStringLiteral("ISO15693_WriteMultiBlock: %1 バイトのデータは１回で書き込めません（最大 %2 バイト）")
                   .arg(size)
                   .arg(std::min<int>(kDataArea, room)));
        return;
    }
    std::array<std::uint8_t, kDataArea> data{};
    // Only the first size bytes take the text; the rest of the zeroed buffer stays 0.
    StrToFixedBuf(LastDataText, std::span<std::uint8_t>(data.data(), static_cast<size_t>(size)));
    // data is captured by reference; send runs inside runTagCommand, before this function returns.
    runTagCommand(flags, {}, [this, &data](std::uint8_t f) {
        Link()->ISO15693_WriteMultiBlock(LastMBlockNo, LastMBlockCount, data, f);
    });
}

void TQV5AppForm::MnSelectTagClick()
{
    runTagCommand(RequestFlags(FlagKind::Plain, true), {},
                  [this](std::uint8_t f) { Link()->ISO15693_SelectTag(MainFields.CurrentUID, f); });
}

void TQV5AppForm::MnResetToReadyClick()
{
    runTagCommand(RequestFlags(FlagKind::Plain, true), {}, [this](std::uint8_t f) { Link()->ISO15693_ResetToReady(f); });
}

void TQV5AppForm::MnWriteAFIClick()
{
    if (!askByteValue())
        return;
    runTagCommand(RequestFlags(FlagKind::Write, true), {}, [this](std::uint8_t f) {
        Link()->ISO15693_WriteAFI(static_cast<std::uint8_t>(LastAfiDsfid), f);
    });
}

void TQV5AppForm::MnLockAFIClick()
{
    runTagCommand(RequestFlags(FlagKind::Write, true), {}, [this](std::uint8_t f) { Link()->ISO15693_LockAFI(f); });
}

void TQV5AppForm::MnWrietDSFIDClick()
{
    if (!askByteValue())
        return;
    runTagCommand(RequestFlags(FlagKind::Write, true), {}, [this](std::uint8_t f) {
        Link()->ISO15693_WrietDSFID(static_cast<std::uint8_t>(LastAfiDsfid), f);
    });
}

void TQV5AppForm::MNLockDSFIDClick()
{
    runTagCommand(RequestFlags(FlagKind::Write, true), {}, [this](std::uint8_t f) { Link()->ISO15693_LockDSFID(f); });
}

void TQV5AppForm::MnGetSystemInfoClick()
{
    // Only an acknowledged answer prints the details; a timeout, a NACK or a missing link returns
    // here.
    if (!runTagCommand(RequestFlags(FlagKind::Plain, true), {},
                       [this](std::uint8_t f) { Link()->ISO15693_GetSystemInfo(f); }))
        return;
    const MainFormFields &f = MainFields;
    // Each bit of TagInfoFlags gates one part: 0x02 the AFI, 0x04 the block count and size (the
    // low five bits of TagMemSize[1]), and 0x08 the IC reference.
    if (f.TagInfoFlags & 0x02)
        AddLog(QStringLiteral("AFI: %1[0x%2]").arg(f.AFIValue).arg(HexByte(f.AFIValue)));
    if (f.TagInfoFlags & 0x04) {
        AddLog(QStringLiteral("ブロック数: %1").arg(f.TagMemSize[0]));
        AddLog(QStringLiteral("ブロックサイズ: %1").arg(f.TagMemSize[1] & 0x1F));
    }
    if (f.TagInfoFlags & 0x08)
        AddLog(QStringLiteral("ＩＣ基準: 0x") + HexByte(f.TagICRef));
}

void TQV5AppForm::MnGetMBlockSecStClick()
{
    if (!askMultiBlock(false))
        return;
    runTagCommand(RequestFlags(FlagKind::Plain, true), {},
                  [this](std::uint8_t f) { Link()->ISO15693_GetMBlockSecSt(LastMBlockNo, LastMBlockCount, f); });
}

void TQV5AppForm::MnWrite2BlocksClick()
{
    // Only a data text is asked for; the block number is shared with the multi-block items through
    // LastMBlockNo.
    BlockPrompt p{LastMBlockNo, QString(), 0, QStringLiteral("データ（文字列）"), LastDataText};
    if (!AskBlockPrompt(this, p))
        return;
    LastMBlockNo = static_cast<std::uint8_t>(p.block);
    LastDataText = p.text;
    std::array<std::uint8_t, 8> data{};
    // The text fills exactly 8 bytes.
    StrToFixedBuf(LastDataText, data);
    // Fixed flags: kOption plus the write UID choice; neither WriteOptionFlag nor Prog15693FLAG
    // takes part.
    const auto flags = static_cast<std::uint8_t>(kOption | (Option.WriteUidFlag & 3));
    runTagCommand(flags, {}, [this, &data](std::uint8_t f) { Link()->ISO15693_Write2Blocks(LastMBlockNo, data, f); });
}

void TQV5AppForm::MnLock2BlocksClick()
{
    if (!askBlockNo())
        return;
    const auto flags = static_cast<std::uint8_t>(kOption | (Option.WriteUidFlag & 3));
    runTagCommand(flags, {}, [this](std::uint8_t f) { Link()->ISO15693_Lock2Blocks(LastBlockNo, f); });
}

void TQV5AppForm::Read1BlockSelect1Click()
{
    if (!askBlockNo())
        return;
    // Not overridable, so Prog15693FLAG never replaces the read flags. kSelect is always added,
    // and the run is neither awaited nor timed.
    runTagCommand(RequestFlags(FlagKind::Read, false) | kSelect, {.wait = false, .timed = false},
                  [this](std::uint8_t f) { Link()->ISO15693_ReadSingleBlock(LastBlockNo, f); });
}

void TQV5AppForm::Write1BlockSelect1Click()
{
    std::array<std::uint8_t, kDataArea> data{};
    if (!askWriteSingleBlock(data, false))
        return;
    // Same as the read item: text data only, write flags with kSelect, and no wait or timing.
    runTagCommand(RequestFlags(FlagKind::Write, false) | kSelect, {.wait = false, .timed = false},
                  [this, &data](std::uint8_t f) { Link()->ISO15693_WriteSingleBlock(LastBlockNo, data, f); });
}

void TQV5AppForm::connectIsoHandlers()
{
    MenuSet &m = Menus();
    // The two inventory items share one handler and differ by their sender.
    for (const QString &name : m.Names("MnInventoryClick")) {
        const bool oneSlot = name == QLatin1String("MnInventory1Slot1");
        QObject::connect(m.Action(name), &QAction::triggered, this, [this, oneSlot] { MnInventoryClick(oneSlot); });
    }
    const std::pair<const char *, void (TQV5AppForm::*)()> items[] = {
        {"Inventory21Click", &TQV5AppForm::Inventory21Click},
        {"MnStayQuitClick", &TQV5AppForm::MnStayQuitClick},
        {"MnReadSingleBlockClick", &TQV5AppForm::MnReadSingleBlockClick},
        {"MnWriteSingleBlockClick", &TQV5AppForm::MnWriteSingleBlockClick},
        {"MnLockBlockClick", &TQV5AppForm::MnLockBlockClick},
        {"MnReadMultiBlockClick", &TQV5AppForm::MnReadMultiBlockClick},
        {"MnWriteMultiBlockClick", &TQV5AppForm::MnWriteMultiBlockClick},
        {"MnSelectTagClick", &TQV5AppForm::MnSelectTagClick},
        {"MnResetToReadyClick", &TQV5AppForm::MnResetToReadyClick},
        {"MnWriteAFIClick", &TQV5AppForm::MnWriteAFIClick},
        {"MnLockAFIClick", &TQV5AppForm::MnLockAFIClick},
        {"MnWrietDSFIDClick", &TQV5AppForm::MnWrietDSFIDClick},
        {"MNLockDSFIDClick", &TQV5AppForm::MNLockDSFIDClick},
        {"MnGetSystemInfoClick", &TQV5AppForm::MnGetSystemInfoClick},
        {"MnGetMBlockSecStClick", &TQV5AppForm::MnGetMBlockSecStClick},
        {"MnWrite2BlocksClick", &TQV5AppForm::MnWrite2BlocksClick},
        {"MnLock2BlocksClick", &TQV5AppForm::MnLock2BlocksClick},
        {"Read1BlockSelect1Click", &TQV5AppForm::Read1BlockSelect1Click},
        {"Write1BlockSelect1Click", &TQV5AppForm::Write1BlockSelect1Click},
    };
    for (const auto &[handler, method] : items)
        m.Connect(handler, [this, method = method] { (this->*method)(); });
}
