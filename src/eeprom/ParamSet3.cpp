// The R/W parameter dialog: a selection of the reader's EEPROM fields, the tag-type
// preset, the restart and the operating mode the reader comes up in.
#include "eeprom/EepromCommands.h"

#include "controls/RadioGroup.h"
#include "eeprom/EepromImage.h"
#include "eeprom/SettingDialogs.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "readercfg/ReaderModes.h"
#include "readercfg/ReaderSettingsCommands.h"

#include <QCheckBox>
#include <QFileInfo>

namespace {

using eeprom::WordBlock;

// editParameters moves area 2 through kLoopWord alone, a one-word block, while ReadEEPROM2Para
// reads the whole kArea2. Only the fields of TParamSet3Dlg::Area2Fields are packed into that word
// image.
constexpr WordBlock kArea1{false, 1, eeprom::Area1Words};
constexpr WordBlock kArea2{true, 1, eeprom::Area2Words};
constexpr WordBlock kLoopWord{true, 4, 1};

// The anticollision pair: fast = slot EOF control on and the inventory interval fast.
constexpr BitField kSlotEof{"", 38, 3};
constexpr BitField kEvenInterval{"", 31, 2};
// The preset's marks: threshold for AM and the timing register.
constexpr BitField kAmThreshold{"", 38, 1};
constexpr BitField kTimingRegister{"", 31, 6};
// This is the same byte that EdBlockSize edits. The list is shown with the preset kFujitsu only
// when this byte holds kFujitsuBlockSize (8) and the kAmThreshold bit is 1.
constexpr int kBlockSizeByte = 36;
constexpr int kFujitsuBlockSize = 8;
constexpr int kFast = 1;
constexpr int kFujitsu = 1;
// Waited out in full after RESTART_CMD before the mode is queried again.
constexpr std::uint32_t kRestartWaitMs = 200;

// The S6700 byte: bits 1-3 tag selection, bit 4 modulation, bit 5 AM, bit 6 baud rate.
constexpr std::uint8_t kIso15693Quarter = 2 << 1;
// Example: with fujitsu the preset is 0x04 | 0x40 | 0x20 = 0x64, otherwise 0x04 | 0x40 | 0x10 =
// 0x54. AddModeParity then finishes the byte.
constexpr std::uint8_t kModulation100 = 1 << 4;
constexpr std::uint8_t kAm = 1 << 5;
constexpr std::uint8_t kHighBaud = 1 << 6;

TRadioGroup *group(QWidget *dlg, const char *name)
{
    return dlg->findChild<TRadioGroup *>(QString::fromLatin1(name));
}

// Shows fast only for the exact pair slot EOF = 1 and interval = 0. Each of the other three pairs
// shows as normal (index 0).
int anticIndex(std::span<const std::uint8_t> image)
{
    return FieldValue(image, kSlotEof) == 1 && FieldValue(image, kEvenInterval) == 0 ? kFast : 0;
}

// Writes both bits for either choice: fast gives (1, 0) and normal gives (0, 1).
void packAntic(std::span<std::uint8_t> image, int index)
{
    SetFieldValue(image, kSlotEof, index == kFast ? 1 : 0);
    SetFieldValue(image, kEvenInterval, index == kFast ? 0 : 1);
}

} // namespace

// The current mode is ignored, so a failed read only changes the result reported by SetTagMode,
// not the byte.
std::uint8_t eeprom::TagPresetMode(std::uint8_t mode, bool fujitsu)
{
    Q_UNUSED(mode); // every bit is given by the preset
    const std::uint8_t preset = kIso15693Quarter | kHighBaud | (fujitsu ? kAm : kModulation100);
    return AddModeParity(preset);
}

bool EepromCommands::ReadEEPROM1Para(std::span<std::uint8_t> area1)
{
    return eeprom::ReadBlock(*Link(), kArea1, area1);
}

bool EepromCommands::ReadEEPROM2Para(std::span<std::uint8_t> area2)
{
    return eeprom::ReadBlock(*Link(), kArea2, area2);
}

// A failed mode read returns ReadFailed before anything is stored or sent. Once the read succeeds,
// MainFields.S6700Conf takes the preset even if WaitAck then reports a refusal.
EepromCommands::TagModeResult EepromCommands::SetTagMode(bool fujitsu)
{
    std::uint8_t mode = 0;
    if (!Link()->S6700ModeSet_RX(mode)) {
        AddLog(QStringLiteral("Error: QV5GetTagMode"));
        return TagModeResult::ReadFailed;
    }
    MainFields.S6700Conf = eeprom::TagPresetMode(mode, fujitsu);
    Link()->S6700ModeSet(static_cast<std::uint8_t>(MainFields.S6700Conf), true);
    return Link()->WaitAck() ? TagModeResult::Written : TagModeResult::WriteRefused;
}

// Collapses the three results to 1 for Written and 0 for ReadFailed or WriteRefused.
int EepromCommands::GetTagMode(bool fujitsu)
{
    return SetTagMode(fujitsu) == TagModeResult::Written ? 1 : 0;
}

void EepromCommands::MnSetPara3Click()
{
    // The inner braces end the SilentRun before the OK/NG line is logged. ok stays false on both
    // message branches and when the dialog is cancelled.
    bool ok = false;
    {
        const SilentRun silent = Silently();
        std::uint8_t mode = 0;
        std::uint8_t param = 0;
        std::uint8_t sys = 0;
        if (!Link()->DousaModeSet_RX(mode, param, sys)) {
            ShowMessage(Owner(), QStringLiteral("リーダーライターとの通信が出来ません、接続を確認してください"));
        } else if (mode != opmode::Command) {
            ShowMessage(Owner(), QStringLiteral("コマンドモードに変更してから、再実行してください"));
        } else {
            ok = editParameters();
        }
    }
    AddLog(ok ? QStringLiteral("SET EEPROM : OK") : QStringLiteral("SET EEPROM : NG"));
}

bool EepromCommands::editParameters()
{
    // Area 2 is used only when CheckRomVersion(121) returns a value of 0 or more.
    const bool hasArea2 = Link()->CheckRomVersion(121) >= 0;
    eeprom::Area1Image area1{};
    eeprom::Area2Image area2{};
    // An image that was not read is never written back.
    if (!ReadEEPROM1Para(area1) || (hasArea2 && !eeprom::ReadBlock(*Link(), kLoopWord, area2)))
        return false;

    TParamSet3Dlg dlg(Owner(), hasArea2 ? 1 : 0);
    BitFieldBinder fields1(&dlg, TParamSet3Dlg::Area1Fields());
    BitFieldBinder fields2(&dlg, TParamSet3Dlg::Area2Fields());
    auto *preset = dlg.findChild<QCheckBox *>(QStringLiteral("CBSelTag1"));
    // setChecked does not emit QCheckBox::clicked, so CBSelTag1Click is called directly. This
    // enables the fields that the preset locks and disables RGTagSel.
    preset->setChecked(false);
    dlg.CBSelTag1Click();
    fields1.Fill(area1);
    // Kept so that after OK the anticollision bits are repacked only if the user picked a
    // different item.
    const int anticShown = anticIndex(area1);
    if (hasArea2) {
        fields2.Fill(area2);
        group(&dlg, "RGAntic")->SetItemIndex(anticShown);
    } else {
        for (const char *name : {"EdRdStAddr", "EdDataLen", "RGAntic"})
            dlg.findChild<QWidget *>(QString::fromLatin1(name))->setEnabled(false);
    }
    const bool fujitsuShown = FieldValue(area1, kAmThreshold) == 1 && area1[kBlockSizeByte] == kFujitsuBlockSize;
    group(&dlg, "RGTagSel")->SetItemIndex(fujitsuShown ? kFujitsu : 0);
    // Captures dlg by reference, which is valid because the lambda runs only from a Ctrl-click on
    // Panel1 while ShowModal is open. Notes go to DispLog and a failed save is shown over the
    // dialog.
    dlg.OnDump = [this, &dlg, hasArea2] {
        if (Link()->ExchangeRunning())
            return; // one exchange at a time: a dump is running
        QString error;
        QStringList notes;
        const bool saved = eeprom::DumpReaderImage(*Link(), hasArea2, Option.fVER121 != 0,
                                                   QFileInfo(IniPath()).absolutePath(), notes, &error);
        for (const QString &note : notes)
            Link()->DispLog(note); // shown while the main log is off
        if (!saved)
            ShowMessage(&dlg, error);
    };
    // Any result other than 1 leaves both images unwritten and skips the restart.
    if (dlg.ShowModal() != 1)
        return false;

    fields1.Pack(area1);
    // The two anticollision bits change only with the choice: a pair no item shows stays as read.
    if (hasArea2 && group(&dlg, "RGAntic")->ItemIndex() != anticShown)
        packAntic(area1, group(&dlg, "RGAntic")->ItemIndex());
    const bool withPreset = preset->isChecked();
    const bool fujitsu = group(&dlg, "RGTagSel")->ItemIndex() == kFujitsu;
    // Applied after fields1.Pack, so these two bits follow the preset whatever the packed fields
    // held.
    if (withPreset) {
        SetFieldValue(area1, kTimingRegister, 1);
        SetFieldValue(area1, kAmThreshold, fujitsu ? 1 : 0);
    }
    // Area 2 is written only after the area-1 write succeeds.
    bool written = eeprom::WriteBlock(*Link(), kArea1, area1);
    if (written && hasArea2) {
        fields2.Pack(area2);
        written = eeprom::WriteBlock(*Link(), kLoopWord, area2);
    }
    if (withPreset) {
        // Block size 8 with the fujitsu choice and 4 otherwise, matching the sizes that
        // RGTagSelClick puts into EdBlockSize.
        MainFields.TagBlockSize = fujitsu ? kFujitsuBlockSize : 4;
        GetTagMode(fujitsu);
    }
    // restartInMode is evaluated first, so the reader restarts even when a write failed. The
    // result is true only if both succeeded.
    return restartInMode() && written;
}

bool EepromCommands::restartInMode()
{
    Link()->RESTART_CMD();
    // The predicate never becomes true, so this always waits the full kRestartWaitMs.
    PumpEventsUntil([] { return false; }, kRestartWaitMs);
    std::uint8_t mode = 0;
    std::uint8_t param = 0;
    std::uint8_t sys = 0;
    if (!Link()->DousaModeSet_RX(mode, param, sys))
        return false;
    // The reader stays in command mode, so the menus are left as they are. Otherwise the expert
    // menus are hidden and the auto-scan or inventory menu handler runs for the mode the reader
    // came up in.
    if (mode == opmode::Command)
        return true;
    if (ShowExpertMenus)
        ShowExpertMenus(false);
    if (mode == opmode::AutoScan)
        settings_.MnSetAuto1Click();
    else if (mode == opmode::Inventory)
        settings_.MnSetInv1Click();
    return true;
}
