#pragma once
#include "commands/CommandGroup.h"
#include "eeprom/ConfigFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
    using CommandGroup::AddLog; // the editor's file loads log here

    // Reads area 1 and, when handled, area 2 (20 and 10 words) into the buffers; 1 on success.
    int RxEepromData(std::span<std::uint8_t> area1, std::span<std::uint8_t> area2);
    // The image bytes a successful RxEepromData reads with the present options.
    configfile::ImageBytes BytesRxEepromDataReads() const;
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

    // The R/W parameter dialog (ParamSet3.cpp).
    void MnSetPara3Click();
    // Area 1 (20 words) or area 2 (10 words) from word 1 into the buffer; the read's success.
    bool ReadEEPROM1Para(std::span<std::uint8_t> area1);
    bool ReadEEPROM2Para(std::span<std::uint8_t> area2);
    // The tag-type preset ("富士通" when fujitsu) of the S6700 byte, stored in the reader.
    enum class TagModeResult { ReadFailed, WriteRefused, Written };
    TagModeResult SetTagMode(bool fujitsu);
    // SetTagMode as 1 when written, else 0.
    int GetTagMode(bool fujitsu);

    // Area 2 (Eeprom2Handlers.cpp): raw words, the whole area in TSetEEPROM2Dlg and its RF-loop page.
    void MnReadEEPROM2Click();
    void MnSetEEPROM2Click();
    void EEPROM21Click();
    void MnRDLoop1Click();

    std::array<std::uint8_t, 20> Eeprom2Copy{}; // area 2 as last shown or read
    // The raw area-2 dialogs' start word, word count and data, kept between them.
    int Eeprom2Address = 1;
    int Eeprom2Count = 1;
    std::optional<std::uint32_t> Eeprom2Data = 0; // nothing after a read that failed
    // The main window's expert-menu state, set by the window.
    std::function<void(bool expert)> ShowExpertMenus;

private:
    // Raw area-2 words: the three-value dialog on Eeprom2Address, Eeprom2Count, Eeprom2Data.
    bool askRawWords();
    void clampRawWords();
    // Reads the raw words at Eeprom2Address into Eeprom2Data, which holds nothing when the
    // read failed; words gets the bytes read.
    bool readRawWords(std::span<std::uint8_t> words);
    // The R/W parameter dialog after the mode check; true when all it wrote was acknowledged.
    bool editParameters();
    // Restarts the reader and follows the mode it comes up in; true when the mode was read.
    bool restartInMode();

    ReaderSettingsCommands &settings_;
};
