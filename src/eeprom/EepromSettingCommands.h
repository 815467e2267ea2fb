#pragma once
#include "commands/CommandGroup.h"

class EepromCommands;

// Single EEPROM settings of menu "設定": tag type, EAS, antenna switching, I/O ports,
// anticollision, the switch bits, buzzer frequency and tag inspection. Each changes only
// its own bits of the words it reads; a step runs only when the one before succeeded.
class EepromSettingCommands : public CommandGroup {
    Q_OBJECT
public:
    // image holds the area-2 copy and the area-2 dialog.
    EepromSettingCommands(const CommandContext &context, EepromCommands &image, QObject *parent = nullptr)
        : CommandGroup(context, parent), image_(image)
    {
    }
    std::vector<HandlerBinding> Bindings() override;

    void MnSelTag1Click(const QString &sender);
    void MnEnableEAS1Click();
    void MnQV5M905D1Click();
    void MnSelAnt2Click();
    void MnSetIO1Click();
    void MnAntiNormalClick(const QString &sender);
    // One bit of a word each, set by one item of the submenu and cleared by the other.
    void MnInvTrigONClick(const QString &sender);
    void MnInventoryAFI_ONClick(const QString &sender);
    void MnAFIOffClick(const QString &sender);
    void MnSetBuz_1Click(const QString &sender);
    void MnNoReadCmd_ONClick(const QString &sender);
    void MnBuzFreq5KHzClick(const QString &sender);
    void MnBuzFreq2Click();
    void MnTagTest1ONClick(const QString &sender);
    void MnTagTest1ParaClick();

    // The cascade outputs of the switching board (TSetAnt1Rom1Dlg's cascade button).
    void SetCascade();

private:
    struct AntennaUse;
    void setSwitchBit(const char *handler, const QString &sender);
    void editAntenna(const AntennaUse &use);
    // Puts the reader in command mode (stored: eeprom) and returns the mode it was in.
    bool toCommandMode(std::uint8_t &modeBefore, std::uint8_t &param);
    void setMode(std::uint8_t mode, std::uint8_t param, bool eeprom);

    EepromCommands &image_;
};
