// The reader-level items of "汎用コマンド" and the antenna number.
#include "readercfg/ReaderSettingsCommands.h"

#include "controls/BitFieldBinder.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "link/ComXDlg.h"
#include "dialogs/HexText.h"
#include "commands/SilentRun.h"
#include "dialogs/ValueDialogs.h"
#include "protocol/FrameCodec.h"
#include "protocol/ReplyView.h"
#include "dialogs/Prompts.h"
#include "readercfg/ReaderCmdDialogs.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Maps an item's object name to the byte sent: MnTxON sends 1, MnTXOFF 0 and MnTXOFFON1 2.
const SenderValue kTxItems[] = {{"MnTxON", 1}, {"MnTXOFF", 0}, {"MnTXOFFON1", 2}};
const SenderValue kQuitItems[] = {{"MnQUIT_Cmd1", 0}, {"MnQUIT_Cmd2", 1}, {"MnQUIT_Cmd3", 2}};

const IntPrompt kBuzzerPrompt{"ブザーＮＯの設定", "ＮＯを入力してください", 10, 0, 8};
const IntPrompt kExtPortPrompt{"書き込むデータ", "データを入力してください(HEX)", 16, 0, 255};
const IntPrompt kUidDataPrompt{"ＵＩＤデータの取得", "取得するUIDの番号を入力してください(１～)", 10, 1, 255};
const IntPrompt kAntennaPrompt{"アンテナの選択[0-7]", "アンテナの番号（アンテナ 1-->0）", 10, 0, 63};

// At two hex digits per byte, 512 characters make at most 256 bytes, the size of the buffer in
// MnCmdOutpClick.
constexpr int kMaxCommandText = 512;
constexpr size_t kMaxCommandBytes = 256;
// MnSelRyClick writes the chosen antenna to port 7. The low three bits of the port byte it reads
// (mask 7) give the item to preselect, 0..7, one per radio item.
constexpr std::uint8_t kRelayPort = 7;
constexpr int kRelayMask = 7;
constexpr size_t kUidSize = 8;
constexpr std::int32_t kFullRange = -1; // MaxValue of an unsigned field over 0..4294967295

// Keeps only the low 8 bits of the field's value. For example, 0x1A5 becomes 0xA5.
std::uint8_t byteOf(const TIntEdit *field)
{
    return static_cast<std::uint8_t>(field->GetValue());
}

} // namespace

void ReaderSettingsCommands::MnRestartClick()
{
    fReadModeFirst = 1;
    // The guard returned by Silently() lives until the function returns, so the restart request
    // runs under it.
    const SilentRun silent = Silently();
    Link()->RESTART_CMD();
}

void ReaderSettingsCommands::MnSetBuz1Click(const QString &sender)
{
    std::int32_t sound = 0;
    // Only the MnSetBuz2 item asks for a number. Any other sender sends sound 0. Cancelling the
    // prompt sends nothing.
    if (sender == QLatin1String("MnSetBuz2")) {
        const auto entered = AskInt(Owner(), kBuzzerPrompt, ConstantStart(0));
        if (!entered)
            return;
        sound = *entered;
    }
    Link()->BuzzerCommand(static_cast<std::uint8_t>(sound), 0);
}

void ReaderSettingsCommands::MnLED1Click()
{
    TLEDContDlg dlg(Owner());
    // Only a ShowModal result of 1 goes on to send. Any other result leaves without a command.
    if (dlg.ShowModal() != 1)
        return;
    // Zero-initialized, so any bit that no field covers stays 0.
    std::array<std::uint8_t, 3> led{};
    BitFieldBinder(&dlg, TLEDContDlg::Fields()).Pack(led);
    Link()->SET_LEDCONT(led[0], led[1], led[2]);
}

void ReaderSettingsCommands::MnLEDBUZ1Click()
{
    TSetLEDBUZDlg dlg(Owner());
    BitFieldBinder binder(&dlg, TSetLEDBUZDlg::Fields());
    // Filling before the dialog opens shows the values last sent, which are all zero on first use.
    // Packing happens only after OK, so cancelling keeps the old values.
    binder.Fill(LedBuzSettings);
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(LedBuzSettings);
    const auto &s = LedBuzSettings;
    Link()->CNT_LEDBUZ_CMD(s[0], s[1], s[2], s[3], s[4]);
    Link()->WaitAck();
}

void ReaderSettingsCommands::MnGetRomVerClick()
{
    Link()->GetRomVerCmd();
}

void ReaderSettingsCommands::MnReadRAM1Click()
{
    TInp3Data1Dlg dlg(Owner());
    dlg.setWindowTitle(QStringLiteral("ＲＡＭデータの取得"));
    dlg.STTitle1->setText(QStringLiteral("アドレス(HEX)"));
    SetIntField(dlg.IntEd1, 16, 0, 0xFFFF, 0);
    dlg.STTitle2->clear();
    // A RAM read needs only an address and a length, so the data row is hidden.
    dlg.IntEd2->hide();
    dlg.STTitle3->setText(QStringLiteral("データ長"));
    SetIntField(dlg.IntEd3, 10, 1, 4, 0);
    if (dlg.ShowModal() != 1)
        return;
    Link()->RAMReadCommand(static_cast<std::uint16_t>(dlg.IntEd1->GetValue()), byteOf(dlg.IntEd3));
}

void ReaderSettingsCommands::MnWriteRAM1Click()
{
    TInp3Data1Dlg dlg(Owner());
    dlg.setWindowTitle(QStringLiteral("ＲＡＭデータの設定(HEX)"));
    dlg.STTitle1->setText(QStringLiteral("アドレス（HEX）"));
    SetIntField(dlg.IntEd1, 16, 0, kFullRange, 0);
    dlg.STTitle2->setText(QStringLiteral("書き込むデータ(HEX)"));
    SetIntField(dlg.IntEd2, 16, 0, kFullRange, 0);
    dlg.STTitle3->setText(QStringLiteral("データ長"));
    SetIntField(dlg.IntEd3, 10, 1, 4, 0);
    if (dlg.ShowModal() != 1)
        return;
    // The clamp keeps the shift between 0 and 24 bits. A length of 0 would otherwise shift by 32,
    // which is undefined for a 32-bit value.
    const int length = std::clamp(dlg.IntEd3->GetValue(), 1, 4);
    // The length's low-order bytes go to the top of the word, where the request takes them from.
    const std::uint32_t value = static_cast<std::uint32_t>(dlg.IntEd2->GetValue()) << ((4 - length) * 8);
    // For example, length 2 with data 0x1234 gives a shift of (4-2)*8 = 16, so the value sent is
    // 0x12340000.
    Link()->RAMWriteCommand(static_cast<std::uint16_t>(dlg.IntEd1->GetValue()), static_cast<std::uint8_t>(length), value);
}

void ReaderSettingsCommands::MnIOPORT1InClick()
{
    std::uint8_t port = 0;
    Link()->PortReadCommand(port); // the decoder logs the port byte
}

void ReaderSettingsCommands::MnIOPORT2InClick()
{
    TInp3Data2Dlg dlg(Owner(), 0);
    dlg.setWindowTitle(QStringLiteral("汎用ポートの設定"));
    dlg.STTitle1->setText(QStringLiteral("ポートの指示(HEX)"));
    SetIntField(dlg.IntEd1, 16, 0, 255, 0);
    dlg.STTitle2->setText(QStringLiteral("ポートの設定値(HEX)"));
    SetIntField(dlg.IntEd2, 16, 0, 255, 0);
    dlg.STTitle3->clear();
    dlg.EdString->hide();
    if (dlg.ShowModal() != 1)
        return;
    Link()->PortWriteCommand(byteOf(dlg.IntEd1), byteOf(dlg.IntEd2));
}

void ReaderSettingsCommands::MnWriteEXT1Click()
{
    std::uint8_t current = 0;
    // The current EXT2 port byte is read first so the prompt opens at what the reader holds. If
    // the read fails, the user is told and no prompt appears.
    if (!Link()->CNT_EXT2PORT_RX(current)) {
        tellReadFailure();
        return;
    }
    if (const auto value = AskInt(Owner(), kExtPortPrompt, ReadStart(current)))
        Link()->CNT_EXT2PORT(static_cast<std::uint8_t>(*value));
}

void ReaderSettingsCommands::MnSelRyClick()
{
    std::uint8_t port = 0;
    if (!Link()->PortReadCommand(port)) {
        tellReadFailure();
        return;
    }
    TRYSelDlg dlg(Owner());
    // Preselects the item from the low three bits of the port byte. For example, a port byte of
    // 0x0D selects item 5.
    dlg.RadioGroup1->SetItemIndex(port & kRelayMask);
    // ItemIndex() is negative when no item is chosen; in that case nothing is written.
    if (dlg.ShowModal() != 1 || dlg.RadioGroup1->ItemIndex() < 0)
        return;
    Link()->PortWriteCommand(kRelayPort, static_cast<std::uint8_t>(dlg.RadioGroup1->ItemIndex()));
}

void ReaderSettingsCommands::MnTxONClick(const QString &sender)
{
    Link()->TXON_OFF_CMD(static_cast<std::uint8_t>(ValueOfSender(kTxItems, sender)));
}

void ReaderSettingsCommands::MnPowerDownClick()
{
    Link()->POWERDOWN_CMD();
}

void ReaderSettingsCommands::MnGetPWModeClick()
{
    Link()->POWERDOWN_CMD_RX();
}

void ReaderSettingsCommands::MnGetErrStatusClick()
{
    Link()->GetErrorStatus();
}

void ReaderSettingsCommands::MnEEPROM1Click()
{
    bool acked = false;
    {
        // The inner block ends the SilentRun before AddLog runs, so the OK or NG line is written
        // after the guard is gone.
        const SilentRun silent = Silently();
        Link()->EEPROM_INIT_CMD();
        acked = Link()->WaitAck();
    }
    AddLog(acked ? QStringLiteral("Init EEPROM : OK") : QStringLiteral("Init EEPROM : NG"));
}

void ReaderSettingsCommands::MnGetUIDNumClick()
{
    Link()->GETUIDNUMBER_CMD();
}

void ReaderSettingsCommands::GetUIDDataClick()
{
    if (const auto number = AskInt(Owner(), kUidDataPrompt, ConstantStart(0)))
        Link()->GETUIDDATA_CMD(static_cast<std::uint8_t>(*number));
}

void ReaderSettingsCommands::MnGetCUIDClick()
{
    Link()->UID_RDWR_CMD_RX();
}

void ReaderSettingsCommands::MnSetCUIDClick()
{
    TSetUIDDlg dlg(Owner());
    if (dlg.ShowModal() != 1)
        return;
    // The UID edits are numbered from 1, so byte i comes from IntEdit(i+1). The bytes are stored
    // in MainFields.CurrentUID, and that array is what gets sent.
    for (size_t i = 0; i < kUidSize; ++i)
        MainFields.CurrentUID[i] = byteOf(dlg.IntEdit(static_cast<int>(i) + 1));
    Link()->UID_RDWR_CMD(MainFields.CurrentUID);
}

void ReaderSettingsCommands::MnGetModelNameClick()
{
    Link()->GetModelNameCmd();
}

void ReaderSettingsCommands::MnQUIT_Cmd1Click(const QString &sender)
{
    Link()->QUIT_command(static_cast<std::uint8_t>(ValueOfSender(kQuitItems, sender)));
}

void ReaderSettingsCommands::MnSimpleReadClick()
{
    Link()->SimpleReadCommand();
    // If the wait fails, an error is logged and Answer() is never read.
    if (!Link()->WaitResponse()) {
        AddLog(QStringLiteral("コマンドエラー"));
        return;
    }
    const ReplyView reply{Link()->Answer()};
    // The status byte picks the log lines. '1' is a NAK. 'D' logs all the data as text. 'd' logs
    // the first 8 bytes as reversed hex pairs, then logs the rest as text.
    switch (reply.Status()) {
    case '1':
        AddLog(QStringLiteral("NAK 受信"));
        break;
    case 'D':
        AddLog(QStringLiteral("D_command 受信"));
        AddLog(BytesAsText(reply.Data(0)));
        break;
    case 'd':
        AddLog(QStringLiteral("d_command 受信"));
        AddLog(HexPairsReversed(reply.Data(0, kUidSize)));
        AddLog(BytesAsText(reply.Data(kUidSize)));
        break;
    default:
        AddLog(QStringLiteral("コマンドエラー"));
        break;
    }
}

void ReaderSettingsCommands::MnCmdOutpClick()
{
    TCmdOutpDlg dlg(Owner());
    // The dialog opens with the last accepted text, ready to resend or edit.
    dlg.Edit1->setText(LastCmdText);
    if (dlg.ShowModal() != 1)
        return;
    const QString text = dlg.Edit1->text();
    // Text over 512 characters or not in hex is rejected before LastCmdText changes, so the next
    // opening still shows the last good command.
    if (text.size() > kMaxCommandText || !IsHexText(text)) {
        AddLog(QStringLiteral("文字列が不正です。"));
        return;
    }
    LastCmdText = text;
    std::array<std::uint8_t, kMaxCommandBytes> bytes{};
    // n is the number of bytes written into the buffer, and only those n bytes are sent.
    const int n = HexTextToBytes(text, bytes);
    // Matched as the request the bytes lay out (a quit that nothing answers, a loop, a
    // restart), so that the wait below judges this command's answer and leaves no answer due.
    const ReplyView request(std::span<const std::uint8_t>(bytes.data(), static_cast<size_t>(n)));
    Link()->BeginExchange(answers::RequestFor(static_cast<char>(request.Status()), request.Data(0)));
    Link()->SendData(bytes.data(), n);
    Link()->WaitAck();
}

void ReaderSettingsCommands::MnSelAntenaClick()
{
    std::uint8_t antenna = 0;
    // A failed read returns without a message, unlike MnWriteEXT1Click and MnSelRyClick, which
    // call tellReadFailure.
    if (!Link()->SELANTENA_CMD_RX(antenna))
        return;
    if (const auto chosen = AskInt(Owner(), kAntennaPrompt, ReadStart(antenna))) {
        Link()->SELANTENA_CMD(static_cast<std::uint8_t>(*chosen));
        Link()->WaitAck();
    }
}
