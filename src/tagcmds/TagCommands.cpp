/*
 * Menu handlers for the general tag commands. Most of them read remembered values, ask through a
 * modal dialog, and store what was confirmed back into Option, Prompts or this object's loop
 * fields. They then give RunTagCommand a request-flags byte and a lambda that makes one link call
 * with the flags it is handed, choosing the wait and timed options per command. Values are stored
 * before sending, so they survive a refused or failed request. MnTagData1Click and N14Click only
 * open dialogs that talk to the link themselves.
 */
#include "tagcmds/TagCommands.h"

#include "commands/BlockPrompt.h"
#include "controls/Memo.h"
#include "controls/IntEdit.h"
#include "dialogs/HexText.h"
#include "dialogs/ValueDialogs.h"
#include "link/ComXDlg.h"
#include "platform/CodePage.h"
#include "protocol/FrameCodec.h"
#include "tagcmds/CommFrames.h"
#include "tagcmds/CoomandDlg1.h"
#include "tagcmds/DispTagDataDlg.h"
#include "tagcmds/LoopDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// Request-flag bit that loopFlags adds when the loop AFI is in use.
constexpr std::uint8_t kAfiBit = 0x20;
constexpr int kFourByteIdWrite = 0x20; // bytes a data write sends at most in the 4-byte-ID mode
constexpr int kTextMax = 255;          // characters a WriteBytes text keeps
constexpr int kUidBytes = 8;

// True when the two low flag bits are 01, the case in which WriteBytes counts the 8 UID bytes as
// frame overhead; 0x21 gives 01 and true, 0x23 gives 11 and false.
bool addressed(std::uint8_t flags)
{
    return (flags & 3) == 1;
}

} // namespace

TagCommands::TagCommands(const CommandContext &context, ILogMemo *mainMemo, QObject *parent)
    : CommandGroup(context, parent), mainMemo_(mainMemo)
{
}

bool TagCommands::fitsFrame(const QString &what, int bytes, int otherBytes)
{
    // If MaxDataLen were 100 and otherBytes 4, 96 data bytes would pass and 97 would be refused
    // with one log line naming the 96.
    const int room = frame::MaxDataLen - otherBytes;
    if (bytes <= room)
        return true;
    LogRefusal(QStringLiteral("%1: %2 バイトのデータは１回で書き込めません（最大 %3 バイト）").arg(what).arg(bytes).arg(room));
    return false;
}

void TagCommands::MnDataWriteClick()
{
    TTComXDlg *link = Link();
    if (!link)
        return;
    // The three-field dialog is cut down to its string field; with a bar-code reader in use the
    // string starts empty instead of showing the last text.
    TInp3Data2Dlg dlg(Owner(), Option.fBarCodeReader);
    dlg.setWindowTitle(QStringLiteral("タグデータの書き込み"));
    dlg.STTitle1->clear();
    dlg.STTitle2->clear();
    dlg.IntEd1->hide();
    dlg.IntEd2->hide();
    dlg.STTitle3->setText(QStringLiteral("データ（文字列）"));
    dlg.EdString->setText(Option.fBarCodeReader ? QString() : Option.TagDataStr);
    if (dlg.ShowModal() != 1)
        return;
    const QString entered = dlg.EdString->text();
    // The limit below applies to encoded CP932 bytes, not to characters, so a double-byte
    // character counts twice.
    const QByteArray text = platform::EncodeCp932(entered);
    // In 4-byte-ID mode at most 0x20 bytes are sent, otherwise at most TagWriteNum; 40 encoded
    // bytes in that mode send the first 32 and drop the rest.
    const int limit = MainFields.FourByteIdMode() ? kFourByteIdWrite : Option.TagWriteNum;
    // The & 0xFFFF and the max with 0 keep the count in 0 .. 65535, even for a negative limit.
    const int count = std::max(0, std::min<int>(text.size() & 0xFFFF, limit));
    // 4 bytes of the request besides the data.
    if (!fitsFrame(QStringLiteral("データ書き込み"), count, 4))
        return; // nothing sent, nothing stored
    // Stored only after the size check, so a refused write keeps the previous text.
    Option.TagDataStr = entered;
    Option.TagDataNum = count;
    std::vector<std::uint8_t> field(static_cast<size_t>(count));
    StrToFixedBuf(text, field);
    const bool acked = RunTagCommand(0, {.timed = false}, [link, &field](std::uint8_t) {
        return link->DataWriteCmd(static_cast<std::uint16_t>(field.size()), field);
    });
    // acked is RunTagCommand's result; it picks both the buzzer argument and the log line.
    link->BuzzerCommand(acked ? 0 : 1, 0);
    AddLog(acked ? QStringLiteral("書き込み成功！！") : QStringLiteral("書き込み失敗！！"));
}

bool TagCommands::askByteRange(const QString &caption, const QString &countTitle, int countMin)
{
    // Start block and count are both prefilled from and stored to the LastMBlock pair, which
    // ReadBytes and LockBytes therefore share.
    BlockPrompt p{Prompts.LastMBlockNo, countTitle, Prompts.LastMBlockCount, QString(), QString()};
    p.caption = caption;
    p.secondMin = countMin;
    if (!AskBlockPrompt(Owner(), p))
        return false;
    Prompts.LastMBlockNo = static_cast<std::uint8_t>(p.block);
    Prompts.LastMBlockCount = static_cast<std::uint8_t>(p.second);
    return true;
}

void TagCommands::ReadBytes1Click()
{
    // A count minimum of 1 here, 0 for LockBytes, so only the lock accepts a count of 0.
    if (!askByteRange(QStringLiteral("読み取り範囲の入力"), QStringLiteral("データ数[1-255]"), 1))
        return;
    RunTagCommand(RequestFlags(Option, FlagKind::Read, false), {}, [this](std::uint8_t f) {
        return Link()->ISO15693_ReadBytes(Prompts.LastMBlockNo, Prompts.LastMBlockCount, f);
    });
}

void TagCommands::MnLockBytes1Click()
{
    if (!askByteRange(QStringLiteral("設定値の入力"), QStringLiteral("ブロック数"), 0))
        return;
    // Differs from ReadBytes only in RequestFlags' third argument and the link method.
    RunTagCommand(RequestFlags(Option, FlagKind::Read, true), {}, [this](std::uint8_t f) {
        return Link()->ISO15693_LockBytes(Prompts.LastMBlockNo, Prompts.LastMBlockCount, f);
    });
}

bool TagCommands::askWriteBytes(QByteArray &data)
{
    const bool hex = Option.fBinaryWrite != 0;
    // In hex mode the prompt starts empty and the text is never remembered; in text mode it starts
    // from LastDataText.
    BlockPrompt p{Prompts.LastMBlockNo, QString(), 0,
                  hex ? QStringLiteral("データ（Hex）[１バイト２桁 例：00 01 02 03]") : QStringLiteral("データ（文字列）"),
                  hex ? QString() : Prompts.LastDataText};
    if (!AskBlockPrompt(Owner(), p))
        return false;
    // Stored before the hex check, so the block number is kept even when the hex text is rejected.
    Prompts.LastMBlockNo = static_cast<std::uint8_t>(p.block);
    if (hex) {
        if (!IsHexText(p.text)) {
            mainMemo_->AppendLine(QStringLiteral("Input Error!! [NO Hex Data]"));
            return false;
        }
        // The hex text, like the plain text, is cut to kTextMax characters before conversion.
        data = HexTextToBytes(QStringView(p.text).left(kTextMax));
    } else {
        Prompts.LastDataText = p.text.left(kTextMax);
        data = platform::EncodeCp932(Prompts.LastDataText);
    }
    // Clamped to 255 to fit the 8-bit LastMBlockCount.
    Prompts.LastMBlockCount = static_cast<std::uint8_t>(std::min<qsizetype>(data.size(), 255));
    return true;
}

void TagCommands::WriteBytes1Click()
{
    QByteArray data;
    if (!Link() || !askWriteBytes(data))
        return;
    const std::uint8_t flags = RequestFlags(Option, FlagKind::Write, false);
    // 4 bytes of overhead, plus kUidBytes when the flags address the tag by UID.
    if (!fitsFrame(QStringLiteral("ISO15693_WriteBytes"), int(data.size()), 4 + (addressed(flags) ? kUidBytes : 0)))
        return;
    // The span points into data, which lives until this handler returns.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(data.constData()), static_cast<size_t>(data.size()));
    RunTagCommand(flags, {}, [this, bytes](std::uint8_t f) {
        return Link()->ISO15693_WriteBytes(Prompts.LastMBlockNo, static_cast<std::uint8_t>(bytes.size()), bytes, f);
    });
}

void TagCommands::loadLoop(TLoopDlg &dlg, std::uint8_t memSw) const
{
    // The AFI value and its use flag are shared by all three loop dialogs; only the mode byte is
    // kept per command and passed in.
    dlg.EdAFI->SetValue(LoopAFI);
    dlg.CBUseAFI->setChecked(fLoopUseAFI != 0);
    dlg.SetMemSw(memSw);
}

void TagCommands::storeLoop(const TLoopDlg &dlg)
{
    LoopAFI = dlg.EdAFI->GetValue();
    fLoopUseAFI = dlg.CBUseAFI->isChecked() ? 1 : 0;
}

template <class Dlg>
void TagCommands::loadBlockRange(Dlg &dlg) const
{
    dlg.EdBlockNum->SetValue(RDLoopBlockNo);
    dlg.EdLen->SetValue(RDLoopLen);
}

template <class Dlg>
void TagCommands::storeBlockRange(const Dlg &dlg)
{
    RDLoopBlockNo = dlg.EdBlockNum->GetValue();
    RDLoopLen = dlg.EdLen->GetValue();
}

// Read flags when asked for, plus kAfiBit when bit 0 of fLoopUseAFI is set; if RequestFlags gave
// 0x02, an AFI in use makes it 0x22.
std::uint8_t TagCommands::loopFlags(bool readFlags) const
{
    const std::uint8_t read = readFlags ? RequestFlags(Option, FlagKind::Read, false) : 0;
    return static_cast<std::uint8_t>(read | ((fLoopUseAFI & 1) ? kAfiBit : 0));
}

void TagCommands::Inventory16Slots1Click()
{
    TInv16SDlg dlg(Owner());
    dlg.HideMask();
    dlg.EdMasklen->SetValue(Inv16MaskLen);
    // Field n shows Inv16Mask[8 - n], so IntEdit(1) holds byte 7 and IntEdit(8) byte 0; the store
    // loop below reverses the same mapping.
    for (int n = 1; n <= 8; ++n)
        dlg.IntEdit(n)->SetValue(Inv16Mask[static_cast<size_t>(8 - n)]);
    loadLoop(dlg, Inv16MemSW);
    if (dlg.ShowModal() != 1)
        return;
    Inv16MaskLen = dlg.EdMasklen->GetValue();
    for (int n = 1; n <= 8; ++n)
        Inv16Mask[static_cast<size_t>(8 - n)] = static_cast<std::uint8_t>(dlg.IntEdit(n)->GetValue());
    storeLoop(dlg);
    Inv16MemSW = dlg.MemSw();
    // No read flags for the inventory, only the AFI bit.
    RunTagCommand(loopFlags(false), {.wait = false, .timed = false}, [this](std::uint8_t f) {
        return Link()->ReadLoopCommand_16Slots(Inv16MemSW, f, static_cast<std::uint8_t>(LoopAFI),
                                        static_cast<std::uint8_t>(Inv16MaskLen), Inv16Mask);
    });
}

void TagCommands::ReadLoop1Click()
{
    TRFLoopDlg dlg(Owner());
    loadBlockRange(dlg);
    loadLoop(dlg, RDLoopMemSW);
    if (dlg.ShowModal() != 1)
        return;
    storeBlockRange(dlg);
    storeLoop(dlg);
    RDLoopMemSW = dlg.MemSw();
    RunTagCommand(loopFlags(true), {.wait = false, .timed = false}, [this](std::uint8_t f) {
        return Link()->ReadLoopCommand(RDLoopMemSW, f, static_cast<std::uint8_t>(RDLoopBlockNo),
                                static_cast<std::uint8_t>(RDLoopLen), static_cast<std::uint8_t>(LoopAFI));
    });
}

void TagCommands::MnRDLoopPolCmdClick()
{
    TRDLoopPol1Dlg dlg(Owner());
    // The poll time is not remembered: it starts at 100 every time, one second in the dialog's 10
    // ms unit, and the parameter byte starts at 0.
    dlg.EdTime->SetValue(100);
    loadBlockRange(dlg);
    loadLoop(dlg, 0);
    if (dlg.ShowModal() != 1)
        return;
    const auto pollTime = static_cast<std::uint16_t>(dlg.EdTime->GetValue());
    storeBlockRange(dlg);
    storeLoop(dlg);
    const std::uint8_t mode = dlg.MemSw();
    RunTagCommand(loopFlags(true), {.wait = false, .timed = false}, [this, mode, pollTime](std::uint8_t f) {
        return Link()->RDLoopPolCommand(f, mode, pollTime, static_cast<std::uint8_t>(RDLoopBlockNo),
                                 static_cast<std::uint8_t>(RDLoopLen), static_cast<std::uint8_t>(LoopAFI));
    });
}

void TagCommands::MnRDLoopPolGetClick()
{
    // No prompt and flags 0; the command takes no arguments.
    RunTagCommand(0, {.wait = false, .timed = false}, [this](std::uint8_t) { return Link()->RDLoopPolGetCommand(); });
}

void TagCommands::sendTransparent(const std::vector<std::uint8_t> &bytes)
{
    // bytes is captured by reference and must outlive the RunTagCommand call; the length byte is
    // its size cast to 8 bits.
    RunTagCommand(0, {.wait = false, .timed = false}, [this, &bytes](std::uint8_t) {
        return Link()->ISO15693_CommCmd(static_cast<std::uint8_t>(bytes.size()), bytes);
    });
}

void TagCommands::MnCommRead1Click()
{
    if (!Link() || !AskBlockNo(Owner(), Prompts.LastBlockNo))
        return;
    sendTransparent(commframe::Read(Prompts.LastBlockNo));
}

void TagCommands::MnCommWrite1Click()
{
    if (!Link())
        return;
    // The prompt names TagBlockSize characters, yet only the first four bytes of the field go into
    // the frame.
    BlockPrompt p{Prompts.LastBlockNo, QString(), 0, QStringLiteral("データ（%1文字）").arg(MainFields.TagBlockSize),
                  Prompts.LastDataText};
    if (!AskBlockPrompt(Owner(), p))
        return;
    Prompts.LastBlockNo = static_cast<std::uint8_t>(p.block);
    Prompts.LastDataText = p.text;
    // The block's field, zero-padded; the frame carries its first four bytes.
    std::array<std::uint8_t, 256> field{};
    // The block size is clamped to 0 .. 256 so StrToFixedBuf stays inside field; with a size below
    // 4 the unfilled bytes of the four sent stay zero.
    const auto size = static_cast<size_t>(std::clamp(MainFields.TagBlockSize, 0, int(field.size())));
    StrToFixedBuf(Prompts.LastDataText, std::span(field.data(), size));
    const std::array<std::uint8_t, 4> data{field[0], field[1], field[2], field[3]};
    // Bit 0 of WriteOptionFlag is passed on as a bool.
    sendTransparent(commframe::Write(Prompts.LastBlockNo, data, (Option.WriteOptionFlag & 1) != 0));
}

void TagCommands::MnTransmit1Click()
{
    if (Link())
        sendTransparent(commframe::Transmit(MainFields.CurrentUID));
}

void TagCommands::MnTagData1Click()
{
    TTComXDlg *link = Link();
    if (!link)
        return;
    // The dialog receives the link and main fields by reference and runs its own reads while
    // shown.
    TDispTagDataDlg dlg(Owner(), *link, MainFields, IniPath());
    dlg.ShowModal();
}

void TagCommands::N14Click()
{
    TTComXDlg *link = Link();
    if (!link)
        return;
    TCoomandDlg1 dlg(Owner(), *link, MainFields);
    // While redirect lives, that is while the dialog is modal, link log output goes to the
    // dialog's memo; the main memo gets it back when redirect is destroyed.
    const LogMemoRedirect redirect(*link, dlg.Memo1);
    dlg.ShowModal();
}

// One binding per public handler; a handler left out of this list is not reached through it.
std::vector<HandlerBinding> TagCommands::Bindings()
{
    return {
        QV5_BIND(TagCommands, MnDataWriteClick),
        QV5_BIND(TagCommands, ReadBytes1Click),
        QV5_BIND(TagCommands, WriteBytes1Click),
        QV5_BIND(TagCommands, MnLockBytes1Click),
        QV5_BIND(TagCommands, Inventory16Slots1Click),
        QV5_BIND(TagCommands, ReadLoop1Click),
        QV5_BIND(TagCommands, MnRDLoopPolCmdClick),
        QV5_BIND(TagCommands, MnRDLoopPolGetClick),
        QV5_BIND(TagCommands, MnCommRead1Click),
        QV5_BIND(TagCommands, MnCommWrite1Click),
        QV5_BIND(TagCommands, MnTransmit1Click),
        QV5_BIND(TagCommands, MnTagData1Click),
        QV5_BIND(TagCommands, N14Click),
    };
}
