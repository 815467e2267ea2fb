#pragma once
#include "commands/CommandGroup.h"

class QByteArray;
class TGateCountWindow;

// The gate device: the items of "ゲート用コマンド" and "K714用コマンド" and the state of
// the gate family.
class GateCommands : public CommandGroup {
    Q_OBJECT
public:
    using CommandGroup::CommandGroup;
    std::vector<HandlerBinding> Bindings() override;

    // Settings (GateCommands.cpp).
    void MnGateModeClick();
    void MnGeteEEPROMClick();
    void MnGateDispOutSateClick();
    void MnSensorStateClick();
    void MnGateEEPROM_READClick();
    void MnGateEEPROM_WRITEClick();

    // People counting (CountCommands.cpp).
    void MnCountEEPROMClick();
    void MnCountDataClick();
    void MnContTimgResClick();
    void MnDispCountDlgClick();
    void MnK714GCountClick();
    // A count record the gate pushed (tag 10: two gates, 11: three passages): shown in the
    // open count window of its kind. False when no such window is open.
    bool ShowPushedRecord(int dwData, const QByteArray &payload);

    // The K714 and the pass-through commands (K714Commands.cpp).
    void MnK714outinfoClick();
    void MnK714mcountvaluClick();
    void MnK714spkvolumeClick();
    void MnK714ROM1Click();
    void MnK714GetTypeClick();
    void MnK714ReStartClick();
    void MnK714BpsClick();
    void MnK714ProgModeClick();
    void IOBEEPROMCmdClick();
    void MnMelodyLEDCmdClick();

    // A people-count window is open (two-gate / three-passage).
    int fDispCountDlg = 0;
    int fDispCount2Dlg = 0;

private:
    // Shows a count window modally with its open flag set.
    void runCountWindow(TGateCountWindow &window, int &flag, TGateCountWindow *&open);
    QString programFolder() const;

    TGateCountWindow *countDlg_ = nullptr;
    TGateCountWindow *count2Dlg_ = nullptr;
};
