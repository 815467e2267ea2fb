// The K714's own items and the gate's free pass-through command.
#include "gate/GateCommands.h"

#include "gate/CountDialogs.h"
#include "gate/CountRecords.h"
#include "gate/GateDialogs.h"
#include "link/ComXDlg.h"
#include "dialogs/Prompts.h"

#include <array>

namespace {

// A one-byte setting: read, asked for, written back on OK.
struct ByteSetting {
    // prompt is handed to AskInt; read and write are TTComXDlg members called on the link, each
    // reporting success.
    IntPrompt prompt;
    bool (TTComXDlg::*read)(std::uint8_t &);
    bool (TTComXDlg::*write)(std::uint8_t);
};
const ByteSetting kVolume{
    {"電子ボリューム値", "電子ボリューム値（0:OFF, 8:Max）[書き込みは、内部EEPROM値へ]", 10, 0, 15},
    &TTComXDlg::GateGetSPKVolumeCmd, &TTComXDlg::GateSetSPKVolumeCmd};
const ByteSetting kSpeed{{"通信スピードの設定", "通信スピード(0:9600, 1:19.2k, 2:38.4k)", 10, 0, 2},
                         &TTComXDlg::GateGetBPSSpeedComad, &TTComXDlg::GateSetBPSSpeedComad};

// Reads the current byte first, and if the read fails nothing is asked; the read value is the
// prompt's starting value, and only an entered value is written.
void editByte(TTComXDlg &link, QWidget *owner, const ByteSetting &s)
{
    std::uint8_t value = 0;
    if (!(link.*s.read)(value))
        return;
    if (const auto entered = AskInt(owner, s.prompt, ReadStart(value)))
        (link.*s.write)(static_cast<std::uint8_t>(*entered));
}

// Defaults of the melody request; kMelodyTime 150 × 10 ms is 1.5 s, sent as low byte 150 and high
// byte 0.
constexpr std::uint8_t kMelodyCode = 0x2A;
constexpr std::uint8_t kMelodyMode = 2;      // melody
constexpr std::uint16_t kMelodyTime = 150;   // × 10 ms
constexpr std::uint8_t kIoBoardInit = 0x91;

} // namespace

// Reads the three display and output bytes; a failed read is logged and no dialog opens. ShowAll
// comes before Fill so every page and control is visible.
void GateCommands::MnK714outinfoClick()
{
    std::array<std::uint8_t, 3> state{};
    if (!Link()->GateGetDispOutStateCmd2(state)) {
        AddLog(QStringLiteral("NG:GateGetDispOutStateCmd"));
        return;
    }
    TGDispOutStateDlg dlg(Owner());
    dlg.ShowAll();
    dlg.Binder().Fill(state);
    AddLog(QStringLiteral("OK:GateGetDispOutStateCmd"));
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.Binder().Pack(state); // byte 3 bits 4-7 have no control: as read
    AddLog(Link()->GateSetDispOutStateCmd2(state) ? QStringLiteral("OK: GateSetDispOutStateCmd")
                                                  : QStringLiteral("NG: GateSetDispOutStateCmd"));
}

void GateCommands::MnK714mcountvaluClick()
{
    // The read buffer takes the largest count record; it is trimmed to the three-passage size
    // before filling, so Fill, Pack and the write all use that length.
    std::vector<std::uint8_t> record(TTComXDlg::GateCount2Max);
    std::uint8_t count = 0;
    if (!Link()->GateRmcountvaluCmd2(record, count)) {
        AddLog(QStringLiteral("NG: McountValue_Cmd"));
        return;
    }
    AddLog(QStringLiteral("OK: McountValue_Cmd"));
    record.resize(gatecount::kThreePassageSize);
    TMCountValue dlg(Owner());
    dlg.ShowPage(true);
    dlg.Binder(true).Fill(record);
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.Binder(true).Pack(record);
    AddLog(Link()->GateWmcountmodeCmd2(record, gatecount::kThreePassageSize) ? QStringLiteral("OK: McountValue_Cmd")
                                                                              : QStringLiteral("NG: McountValue_Cmd"));
}

void GateCommands::MnK714spkvolumeClick()
{
    editByte(*Link(), Owner(), kVolume);
}

void GateCommands::MnK714BpsClick()
{
    editByte(*Link(), Owner(), kSpeed);
}

void GateCommands::MnK714ROM1Click()
{
    Link()->GateGetRomVerCmd();
}

void GateCommands::MnK714GetTypeClick()
{
    Link()->GateGetModelNameCmd();
}

void GateCommands::MnK714ReStartClick()
{
    Link()->GateReStartComad();
}

void GateCommands::MnK714ProgModeClick()
{
    Link()->GateProgModeComad();
}

void GateCommands::IOBEEPROMCmdClick()
{
    // A one-byte request, sent with length 1.
    const std::uint8_t request = kIoBoardInit;
    Link()->GateCommCmd(1, std::span(&request, 1));
}

void GateCommands::MnMelodyLEDCmdClick()
{
    // Default request: sub-code, mode 2 (melody), sound, volume and lamp mode 0, time 150 low byte
    // first; the dialog shows these, Pack overwrites the bytes its controls cover, and all 7 bytes
    // are sent.
    std::array<std::uint8_t, 7> request{kMelodyCode, kMelodyMode, 0, 0, 0, kMelodyTime & 0xFF, kMelodyTime >> 8};
    TGBuzLedDlg dlg(Owner());
    dlg.Binder().Fill(request);
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.Binder().Pack(request);
    Link()->GateCommCmd(int(request.size()), request);
}
