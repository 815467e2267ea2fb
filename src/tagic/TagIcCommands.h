#pragma once
#include "commands/CommandGroup.h"

#include <array>
#include <span>
#include <cstdint>

// The items of "TAG-ITコマンド", "my-dコマンド", "カスタムコマンド" (TI, TI Light,
// フィリップス, 富士通, STマイクロ) and "EASの設定" > ON / OFF.
class TagIcCommands : public CommandGroup {
    Q_OBJECT
public:
    using CommandGroup::CommandGroup;
    std::vector<HandlerBinding> Bindings() override;

    // Values entered by the user: what the prompts ask for and send.
    struct Values {
        std::uint8_t block = 0;
        std::uint8_t count = 0;
        std::uint8_t afi = 0;
        std::uint8_t address = 0;
        std::uint8_t byte = 0;
        std::uint8_t maskLength = 0;
        std::uint32_t mask = 0;
        std::array<std::uint8_t, 8> data{};
        bool sender = false; // the item was the table entry's own sender (one slot, EAS on)
    };
    struct Item;

    // Runs a table item; sender is the menu item that was chosen.
    void RunItem(const Item &item, const QString &sender);

    void MnWrLightPassClick();
    void MnSetRPClick();
    void MnLightAFI1Click();
    void WriteSingleBlockPwd1Click();
    void MnKill1Click();

    // Remembered by the prompts of this group only.
    int LastCustAFI = 0;
    std::uint8_t SIDMaskLen = 4;
    std::uint32_t SIDMask = 0;

private:
    bool ask(const Item &item, Values &v);
    std::uint8_t flagsFor(const Item &item, const Values &v) const;
    bool confirm(const QString &question) const;
    bool askPassword(const QString &caption, bool withData, Values &v);
    // Reads block blockNo into block, TagBlockSize bytes; false when the block was not read
    // whole, with a log line naming caption, why, and what follows (consequence).
    bool readWholeBlock(std::uint8_t blockNo, const QString &caption, std::span<std::uint8_t> block,
                        const QString &consequence);
};
