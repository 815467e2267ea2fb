#pragma once
#include "commands/CommandGroup.h"

#include <array>
#include <cstdint>
#include <span>

struct WordEdit;

// Reader settings: the operating modes, the reader-level items of "汎用コマンド", the
// parameter numbers and the single EEPROM words.
class ReaderSettingsCommands : public CommandGroup {
    Q_OBJECT
public:
    // Makes the mode tool buttons one exclusive group.
    ReaderSettingsCommands(const CommandContext &context, QObject *parent = nullptr);
    std::vector<HandlerBinding> Bindings() override;

    // Operating modes (ModeHandlers.cpp). A sender is the objectName of the menu item or
    // tool button that ran the handler.
    void MnSetCmdModeClick(const QString &sender);
    void MnSetCmd1Click();
    void MnSetAuto1Click();
    void MnSetInv1Click();
    void SetInvTxOffParam();
    // Greys the command menus and tool buttons unless on (or fMenuDisp).
    void EnableCmdMenus(bool on);
    void MnGetModeClick();
    void MnGetS6700ModeClick();
    void MnSetDousaClick();
    void MnSetMode2Click(const QString &sender);
    // Reader-level items (ReaderCmdHandlers.cpp).
    void MnRestartClick();
    void MnSetBuz1Click(const QString &sender);
    void MnLED1Click();
    void MnLEDBUZ1Click();
    void MnGetRomVerClick();
    void MnReadRAM1Click();
    void MnWriteRAM1Click();
    void MnIOPORT1InClick();
    void MnIOPORT2InClick();
    void MnWriteEXT1Click();
    void MnSelRyClick();
    void MnTxONClick(const QString &sender);
    void MnPowerDownClick();
    void MnGetPWModeClick();
    void MnGetErrStatusClick();
    void MnEEPROM1Click();
    void MnGetUIDNumClick();
    void GetUIDDataClick();
    void MnGetCUIDClick();
    void MnSetCUIDClick();
    void MnGetModelNameClick();
    void MnQUIT_Cmd1Click(const QString &sender);
    void MnSimpleReadClick();
    void MnCmdOutpClick();
    void MnSelAntenaClick();
    // Parameter numbers and EEPROM words (ParamHandlers.cpp).
    void MnSetTagIDClick(const QString &sender);
    void MnSetMemSw11Click();
    void MnSetUserCodeClick();
    void MnSetMemSWClick();
    void MnEEPROMClick();
    void MnSetWaitTimerClick();
    void MnSetRetryClick();
    void MnScanModeSetClick();
    void MnSetRWIDNUMClick();
    void MnChkDataTimeClick();
    void MnTXOffTime1Click();
    void MnTimingRegister1Click();
    void MnSetBlockSizeClick();
    void MnSetAFIClick();
    void MnGetErrRateClick();
    void MnClearErrRateClick();
    void MnPolWrite1Click();
    // Words 1-2 of EEPROM area 1, read with logging off: tag ID, product code and the
    // user code; all 0 when the read fails.
    bool ReadEepromWord(std::uint8_t &first, std::uint8_t &second, std::uint16_t &word);

    int fReadModeFirst = 1;
    std::array<std::uint8_t, 5> LedBuzSettings{}; // LED port, mode, time, buzzer sound, time
    QString LastCmdText;

private:
    void pressModeButton(const char *button);
    // Tells the user that the settings a dialog starts from could not be read.
    void tellReadFailure();
    void editWords(const WordEdit &edit);
    void editWordImage(const WordEdit &edit, std::span<std::uint8_t> words);
};
