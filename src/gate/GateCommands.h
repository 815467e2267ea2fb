#pragma once
#include "commands/CommandGroup.h"

// The gate device: the settings items of "ゲート用コマンド" and the state of the gate family.
class GateCommands : public CommandGroup {
    Q_OBJECT
public:
    using CommandGroup::CommandGroup;
    std::vector<HandlerBinding> Bindings() override;

    void MnGateModeClick();
    void MnGeteEEPROMClick();
    void MnGateDispOutSateClick();
    void MnSensorStateClick();
    void MnGateEEPROM_READClick();
    void MnGateEEPROM_WRITEClick();

    // A people-count window is open (two-gate / three-passage).
    int fDispCountDlg = 0;
    int fDispCount2Dlg = 0;
};
