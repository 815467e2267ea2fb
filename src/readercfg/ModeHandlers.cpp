// Operating modes: the mode switch, the mode dialogs and the command menus greyed
// outside command mode.
#include "readercfg/ReaderSettingsCommands.h"

#include "controls/BitFieldBinder.h"
#include "controls/IntEdit.h"
#include "link/ComXDlg.h"
#include "commands/MenuSet.h"
#include "commands/BlockPrompt.h"
#include "commands/SilentRun.h"
#include "readercfg/ModeDialogs.h"
#include "readercfg/ReaderModes.h"

#include <QAction>
#include <QCheckBox>
#include <algorithm>

namespace {

// Maps a menu or toolbar sender to the operating mode it switches to.
struct ModeSwitch {
    const char *sender;
    std::uint8_t mode;
    bool txOffFirst; // sets the TX-off bits of memory switch 3 first when fInvTxOff
    bool asksBlock;  // asks for the block number of the write test
};
// A sender missing from this table, such as TBtSetCmdMode, switches to command mode.
const ModeSwitch kModeSwitches[] = {
    // sender           mode                  TX off  block
    {"MnAutoScan",      opmode::AutoScan,     true,   false},
    {"TBtSetATRMD",     opmode::AutoScan,     true,   false},
    {"Test11",          opmode::Inventory,    true,   false},
    {"TBtSetTest1Mode", opmode::Inventory,    true,   false},
    {"Test21",          opmode::WriteTest,    false,  true},
    {"Test31",          opmode::PseudoSignal, false,  false},
    {"Test41",          opmode::Test4,        false,  false},
    {"Test51",          opmode::Test5,        false,  false},
};

// Usable only in command mode (unless fMenuDisp).
const char *const kCommandModeItems[] = {
    "TBtModeSet", "TBtSetConf", "TBtDataWrite", "ToolButton2",
    "MnDebug1", "MnSetCmd", "MnISO15693", "MnMyd1", "MnTAGIT1", "MnSet1", "MnCustom", "MnCustTILight1",
    "MnGateMode", "MnGeteEEPROM", "MnGateDispOutSate", "MnSensorState", "MnCountEEPROM", "MnCountData",
    "MnContTimgRes", "MnK714outinfo", "MnK714mcountvalu", "MnK714spkvolume", "MnK714ROM1", "MnK714GetType",
    "MnK714ReStart", "MnK714Bps", "MnK714ProgMode", "IOBEEPROMCmd",
};
// These are enabled after the command-mode items on every call, so they stay on in every mode.
const char *const kAlwaysEnabled[] = {"MnGateCmd", "K7141"};

// Sub-codes for GetModeCmd: the operating mode and the S6700 mode byte.
constexpr std::uint8_t kModeSub = 0x00;
constexpr std::uint8_t kS6700Sub = 0x09;
// Parameter number of memory switch 3, the third byte of the memory-switch dialog in
// ParamHandlers.cpp.
constexpr std::uint8_t kMemorySwitch3 = 171;
constexpr std::uint8_t kTxOffBits = 0x18; // TX off for inventory commands and for anticollision
// ORed into the S6700 byte before parity is added.
constexpr std::uint8_t kS6700Bit6 = 0x40;

} // namespace

// Switches the reader to the mode the sender stands for, with the command-only menus enabled only
// for command mode.
void ReaderSettingsCommands::MnSetCmdModeClick(const QString &sender)
{
    std::uint8_t modeRead = 0;
    std::uint8_t param = 0;
    // Only while fReadModeFirst is set is param taken from the reader's reply; on later switches
    // it stays 0.
    if (fReadModeFirst) {
        // No mode goes out on settings the device did not give; the next switch reads again.
        if (!ReadReaderMode(*Link(), Option, modeRead, param)) {
            AddLog(QStringLiteral("動作モードを読み出せないため、モードを切り替えません"));
            return;
        }
        fReadModeFirst = 0;
    }
    const auto it = std::find_if(std::begin(kModeSwitches), std::end(kModeSwitches),
                                 [&sender](const ModeSwitch &s) { return sender == QLatin1String(s.sender); });
    std::uint8_t mode = opmode::Command;
    if (it != std::end(kModeSwitches)) {
        // Memory switch 3 is changed before the switch goes out, so the new mode starts with TX
        // off already set.
        if (it->txOffFirst && Option.fInvTxOff)
            SetInvTxOffParam();
        // The block number is asked before switching, and the switch goes ahead whether or not the
        // prompt is accepted.
        if (it->asksBlock)
            AskBlockNo(Owner(), Prompts.LastBlockNo); // Cancel keeps the block number
        mode = it->mode;
    }
    // The menus are set before the switch is sent, and they do not depend on whether the reader
    // accepts it.
    EnableCmdMenus(mode == opmode::Command);
    // The last argument is false, so the switch is not written to the reader's EEPROM.
    Link()->DousaModeSet(mode, param, static_cast<std::uint8_t>(Option.SysMode),
                         static_cast<std::uint16_t>(Option.PolingTime), false);
}

void ReaderSettingsCommands::pressModeButton(const char *button)
{
    // The button's action is checked first, then the normal mode-switch path runs with the button
    // name as the sender.
    Menus().Action(QString::fromLatin1(button))->setChecked(true);
    MnSetCmdModeClick(QString::fromLatin1(button));
}

void ReaderSettingsCommands::MnSetCmd1Click()
{
    // This name is not in kModeSwitches, so it switches to command mode.
    pressModeButton("TBtSetCmdMode");
}

void ReaderSettingsCommands::MnSetAuto1Click()
{
    pressModeButton("TBtSetATRMD");
}

void ReaderSettingsCommands::MnSetInv1Click()
{
    pressModeButton("TBtSetTest1Mode");
}

// A read-modify-write of memory switch 3 with logging and the window suppressed. A failed read
// leaves the switch unwritten, and ORing keeps its other bits.
void ReaderSettingsCommands::SetInvTxOffParam()
{
    const SilentRun silent = Silently();
    std::uint8_t value = 0;
    if (!Link()->RXParamData(kMemorySwitch3, value))
        return;
    Link()->TxSetParamData(kMemorySwitch3, static_cast<std::uint8_t>(value | kTxOffBits));
    Link()->WaitAck();
}

void ReaderSettingsCommands::EnableCmdMenus(bool on)
{
    // With fMenuDisp set, the command-mode items stay enabled in every mode.
    on = on || Option.fMenuDisp;
    for (const char *name : kCommandModeItems)
        Menus().SetEnabled(QString::fromLatin1(name), on);
    for (const char *name : kAlwaysEnabled)
        Menus().SetEnabled(QString::fromLatin1(name), true);
}

void ReaderSettingsCommands::MnGetModeClick()
{
    Link()->GetModeCmd(kModeSub);
}

void ReaderSettingsCommands::MnGetS6700ModeClick()
{
    Link()->GetModeCmd(kS6700Sub);
}

// Reads the reader's mode, lets the user edit it in TDousaMode1Dlg and sends it back, storing it
// in EEPROM if the box is checked.
void ReaderSettingsCommands::MnSetDousaClick()
{
    std::uint8_t mode = 0;
    std::uint8_t param = 0;
    if (!ReadReaderMode(*Link(), Option, mode, param)) {
        ShowMessage(Owner(), QStringLiteral("リーダーライターとの通信が出来ません、接続を確認してください"));
        return;
    }
    // Cmdmode is updated from the read even if the dialog is then cancelled.
    Option.Cmdmode = mode;
    fReadModeFirst = 0;
    // The polling time shown (hidden outside polling mode) is the reader's.
    TDousaMode1Dlg dlg(Owner(), Option.PolingTime, mode, static_cast<std::uint8_t>(Option.SysMode),
                       Option.fVER121 != 0);
    // Any result other than 1 leaves Option and the reader as they were, apart from the Cmdmode
    // just read.
    if (dlg.ShowModal() != 1)
        return;
    Option.Cmdmode = dlg.ModeCode();
    Option.SysMode = dlg.SysModeByte();
    Option.PolingTime = dlg.EdPolTime->GetValue();
    // param is passed on from the read unchanged, since the dialog does not edit it.
    Link()->DousaModeSet(dlg.ModeCode(), param, dlg.SysModeByte(), static_cast<std::uint16_t>(Option.PolingTime),
                         dlg.CBWriteEEPROM->isChecked());
    EnableCmdMenus(Option.Cmdmode == opmode::Command);
}

// Reads the S6700 mode byte, edits it in TModeSet2Dlg and writes it back with bit 6 set and parity
// added.
void ReaderSettingsCommands::MnSetMode2Click(const QString &sender)
{
    std::uint8_t read = 0;
    if (!Link()->S6700ModeSet_RX(read)) {
        tellReadFailure();
        return;
    }
    MainFields.S6700Conf = read;
    TModeSet2Dlg dlg(Owner());
    BitFieldBinder binder(&dlg, TModeSet2Dlg::TagModeFields());
    // A one-byte image filled from the byte just read, so Pack changes only the bits the three
    // fields cover.
    std::array<std::uint8_t, 1> conf{static_cast<std::uint8_t>(MainFields.S6700Conf)};
    binder.Fill(conf);
    // The EEPROM box starts checked only when the sender is MnModeSet3.
    dlg.CBWriteEEPROM->setChecked(sender == QLatin1String("MnModeSet3"));
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(conf);
    // Example: packed value 0x22 becomes 0x62 before AddModeParity adds parity.
    MainFields.S6700Conf = AddModeParity(static_cast<std::uint8_t>(conf[0] | kS6700Bit6));
    Link()->S6700ModeSet(static_cast<std::uint8_t>(MainFields.S6700Conf), dlg.CBWriteEEPROM->isChecked());
}
