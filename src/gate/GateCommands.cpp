// Settings of the gate device: each handler reads the gate's bytes, shows them in a
// dialog of bit fields and on OK writes them back (bits without a control as read).
#include "gate/GateCommands.h"

#include "gate/GateDialogs.h"
#include "link/ComXDlg.h"

#include <array>

namespace {
// The switch settings are read as seven 2-byte words starting at word 1, held as a 14-byte image.
constexpr std::uint8_t kFirstSwitchWord = 1;
constexpr std::uint8_t kSwitchWords = 7;
// Bit 7 of the mode byte has no control, so the write keeps its value as read.
constexpr std::uint8_t kModeBits = 0x7F; // bit 7 has no control

// A sensor read and its log name.
struct SensorRead {
    const char *name;
    // Each entry fills its own bytes of the shared 4-byte image: switch sensors in bytes 0 and 1,
    // the I/O sensor in byte 2 and the person sensor in byte 3.
    bool (*read)(TTComXDlg &link, std::array<std::uint8_t, 4> &image);
};
const SensorRead kSensorReads[] = {
    {"GateGetSwSensorCmd",
     [](TTComXDlg &l, std::array<std::uint8_t, 4> &im) {
         std::array<std::uint8_t, 2> sw{};
         const bool ok = l.GateGetSwSensorCmd(sw);
         // The bytes are copied even when the read fails; the caller then drops the image.
         im[0] = sw[0];
         im[1] = sw[1];
         return ok;
     }},
    {"GateGetIoSensorCmd", [](TTComXDlg &l, std::array<std::uint8_t, 4> &im) { return l.GateGetIoSensorCmd(im[2]); }},
    {"GateGetPersonSensorCmd",
     [](TTComXDlg &l, std::array<std::uint8_t, 4> &im) { return l.GateGetPersonSensorCmd(im[3]); }},
};

// The caller passes the success prefix, while "NG:" is fixed.
QString outcome(const char *ok, bool good, const char *name)
{
    return QString::fromLatin1(good ? ok : "NG:") + QString::fromLatin1(name);
}
} // namespace

std::vector<HandlerBinding> GateCommands::Bindings()
{
    return {
        QV5_BIND(GateCommands, MnGateModeClick),
        QV5_BIND(GateCommands, MnGeteEEPROMClick),
        QV5_BIND(GateCommands, MnGateDispOutSateClick),
        QV5_BIND(GateCommands, MnSensorStateClick),
        QV5_BIND(GateCommands, MnGateEEPROM_READClick),
        QV5_BIND(GateCommands, MnGateEEPROM_WRITEClick),
        QV5_BIND(GateCommands, MnCountEEPROMClick),
        QV5_BIND(GateCommands, MnCountDataClick),
        QV5_BIND(GateCommands, MnContTimgResClick),
        QV5_BIND(GateCommands, MnDispCountDlgClick),
        QV5_BIND(GateCommands, MnK714GCountClick),
        QV5_BIND(GateCommands, MnK714outinfoClick),
        QV5_BIND(GateCommands, MnK714mcountvaluClick),
        QV5_BIND(GateCommands, MnK714spkvolumeClick),
        QV5_BIND(GateCommands, MnK714ROM1Click),
        QV5_BIND(GateCommands, MnK714GetTypeClick),
        QV5_BIND(GateCommands, MnK714ReStartClick),
        QV5_BIND(GateCommands, MnK714BpsClick),
        QV5_BIND(GateCommands, MnK714ProgModeClick),
        QV5_BIND(GateCommands, IOBEEPROMCmdClick),
        QV5_BIND(GateCommands, MnMelodyLEDCmdClick),
    };
}

void GateCommands::MnGateModeClick()
{
    std::uint8_t mode = 0;
    if (!Link()->G_GetModeCmd(mode)) {
        AddLog(QStringLiteral("Error: GateGetModeCmd"));
        return;
    }
    TGDousaModeDlg dlg(Owner());
    dlg.Binder().Fill(std::span(&mode, 1));
    AddLog(QStringLiteral("OK: GateGetModeCmd"));
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    // Packs into a copy of the read byte, then merges the result. For example, read 0x80 and
    // dialog 0x05 give (0x05 & 0x7F) | (0x80 & 0x80) = 0x85.
    std::uint8_t packed = mode;
    dlg.Binder().Pack(std::span(&packed, 1));
    packed = static_cast<std::uint8_t>((packed & kModeBits) | (mode & ~kModeBits));
    AddLog(Link()->G_SetModeCmd(packed) ? QStringLiteral("OK: GateSetModeCmd") : QStringLiteral("Error: GateSetModeCmd"));
}

void GateCommands::MnGeteEEPROMClick()
{
    std::array<std::uint8_t, 2 * kSwitchWords> image{};
    // On a read failure nothing is shown and nothing is written.
    if (!Link()->GateGetEEPROMCmd(kFirstSwitchWord, kSwitchWords, image)) {
        AddLog(QStringLiteral("NG: GateGetEEPROMCmd"));
        return;
    }
    AddLog(QStringLiteral("OK: GateGetEEPROMCmd"));
    // Option.fK714 selects the dialog's variant.
    TGEEPROMDlg dlg(Owner(), Option.fK714 != 0);
    dlg.Binder().Fill(image);
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.Binder().Pack(image);
    AddLog(Link()->GateSetEEPROMCmd(kFirstSwitchWord, kSwitchWords, image) ? QStringLiteral("OK: GateSetEEPROMCmd")
                                                                          : QStringLiteral("NG: GateSetEEPROMCmd"));
}

void GateCommands::MnGateDispOutSateClick()
{
    std::array<std::uint8_t, 2> state{};
    if (!Link()->GateGetDispOutStateCmd(state)) {
        AddLog(QStringLiteral("NG:GateGetDispOutStateCmd"));
        return;
    }
    TGDispOutStateDlg dlg(Owner());
    // Byte 2 starts at zero and is never written back; only bytes 0 and 1 go to the gate.
    std::array<std::uint8_t, 3> image{state[0], state[1], 0};
    dlg.Binder().Fill(image);
    AddLog(QStringLiteral("OK:GateGetDispOutStateCmd"));
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.Binder().Pack(image);
    constexpr std::uint8_t kShownBits = 0x1F; // byte 2 bits 0-4; bits 5-7 as read
    // Byte 0 is taken as packed. In byte 1 only bits 0 to 4 come from the dialog, e.g. read 0xE0
    // and dialog 0x03 give 0xE3.
    state = {image[0], static_cast<std::uint8_t>((image[1] & kShownBits) | (state[1] & ~kShownBits))};
    AddLog(Link()->GateSetDispOutStateCmd(state) ? QStringLiteral("OK: GateSetDispOutStateCmd")
                                                 : QStringLiteral("NG: GateSetDispOutStateCmd"));
}

void GateCommands::MnSensorStateClick()
{
    std::array<std::uint8_t, 4> image{};
    bool good = true;
    // After a read fails, good stays false and && skips the remaining reads, but each one is still
    // logged as NG, so there is one log line per sensor read.
    for (const SensorRead &r : kSensorReads) {
        good = good && r.read(*Link(), image);
        AddLog(outcome("OK:", good, r.name));
    }
    if (!good)
        return;
    // The dialog only displays the image; nothing is written back.
    TSensorStateDlg dlg(Owner(), Option.fK714 != 0);
    dlg.Show(image);
    dlg.ShowModal();
}

void GateCommands::MnGateEEPROM_READClick()
{
    // The read and write dialogs receive the link and carry out their own transfers.
    TEEPROM_ReadDlg dlg(Owner(), *Link());
    dlg.ShowModal();
}

void GateCommands::MnGateEEPROM_WRITEClick()
{
    TEEPROM_WriteDlg dlg(Owner(), *Link());
    dlg.ShowModal();
}
