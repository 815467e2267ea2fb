#pragma once
#include "commands/CommandGroup.h"

#include <array>
#include <cstdint>
#include <span>

class ReaderSettingsCommands;
class TAllSetRom1Dlg;

// The EEPROM parameter image: "EEPROMの設定...", the image editor and the older settings dialog.
class EepromCommands : public CommandGroup {
    Q_OBJECT
public:
    // settings reads the words 1-2 of area 1 for the older dialog.
    EepromCommands(const CommandContext &context, ReaderSettingsCommands &settings, QObject *parent = nullptr)
        : CommandGroup(context, parent), settings_(settings)
    {
    }
    std::vector<HandlerBinding> Bindings() override;

    // Reads area 1 and, when handled, area 2 (20 and 10 words) into the buffers; 1 on success.
    int RxEepromData(std::span<std::uint8_t> area1, std::span<std::uint8_t> area2);
    // Reads the image, then edits and writes it in TAllSetRom1Dlg until cancelled.
    void TxEepromData();
    void MnSetEEPROMClick();
    // Edits the area-1 words of TSetRom1Dlg: reads them, and writes them back on OK.
    void SetRomByDialog();
    // Image <-> editor controls. Packing starts from the image last shown, so bits without
    // a control keep their value; area-2 byte 0 comes from Eeprom2Copy.
    void EepromToAllSetDlg(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> image);
    void AllSetDlgToEeprom(TAllSetRom1Dlg &dlg, std::span<std::uint8_t> image);
    void Eeprom2ToAllSetDlg(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> image);
    void AllSetDlgToEeprom2(TAllSetRom1Dlg &dlg, std::span<std::uint8_t> image);
    // Shows shown and colours each control OkColor / NgColor by agreement with expected; 1 when all agree.
    int CheckEeprom1(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> shown, std::span<const std::uint8_t> expected);
    int CheckEeprom2(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> shown, std::span<const std::uint8_t> expected);

    std::array<std::uint8_t, 20> Eeprom2Copy{}; // area 2 as last shown

private:
    ReaderSettingsCommands &settings_;
};
