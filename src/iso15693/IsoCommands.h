/*
 * Declares the command group behind the ISO15693 menu. It has one click handler per menu item, and
 * a Bindings override that gives the base class its list of handler bindings. Four private ask
 * helpers, each returning a bool, gather a block number, a block range, a byte value or the data
 * of one block write.
 */
#pragma once
#include "commands/CommandGroup.h"
#include "commands/RequestFlags.h"

#include <QDateTime>
#include <array>
#include <cstdint>
#include <functional>

// The items of the menu "ISO15693コマンド".
class IsoCommands : public CommandGroup {
    Q_OBJECT
public:
    using CommandGroup::CommandGroup;
    std::vector<HandlerBinding> Bindings() override;

    void MnInventoryClick(bool oneSlot);
    void Inventory21Click();
    void MnStayQuitClick();
    void MnReadSingleBlockClick();
    void MnWriteSingleBlockClick();
    void MnLockBlockClick();
    void MnReadMultiBlockClick();
    void MnWriteMultiBlockClick();
    void MnSelectTagClick();
    void MnResetToReadyClick();
    void MnWriteAFIClick();
    void MnLockAFIClick();
    void MnWrietDSFIDClick();
    void MNLockDSFIDClick();
    void MnGetSystemInfoClick();
    void MnGetMBlockSecStClick();
    void MnWrite2BlocksClick();
    void MnLock2BlocksClick();
    void Read1BlockSelect1Click();
    void Write1BlockSelect1Click();

private:
    bool askBlockNo();
    bool askMultiBlock(bool withText);
    bool askByteValue();
    bool askWriteSingleBlock(std::array<std::uint8_t, 256> &data, bool binary);
};
