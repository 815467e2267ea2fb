#pragma once
#include "controls/BitFieldBinder.h"
#include "dialogs/ValueDialog.h"

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class TPageControl;

// "環境設定": the program-side settings on pages, one 32-bit image word per setting (Slot),
// so a value no control shows passes through whole.
class TConfig1Dlg : public TValueDialog {
    Q_OBJECT
public:
    // Image bytes of the settings.
    enum Slot {
        sEnabLockBlock, sUidFlag, sReadOptionFlag, sReadUidFlag, sWriteOptionFlag, sWriteUidFlag,
        sUSESetOption, sEasOn, sEasOff, sDispRecInfo, sDispTxInfo, sWrDebug1, sDispCont1, sIDNo,
        sTagBlockSize, sInventory2, sUseInOutFormat, sInOutMode, sBinaryWrite, sVER121, sGateCmd,
        sDispEXTSet1, sInvTxOff, sProg15693FLAG, SlotCount
    };
    static constexpr int SlotBytes = 4;
    using Image = std::array<std::uint8_t, SlotCount * SlotBytes>;
    // Range of EdBlockSize; a block size outside it shows saturated and is kept as read.
    static constexpr int BlockSizeMin = 1;
    static constexpr int BlockSizeMax = 255;

    explicit TConfig1Dlg(QWidget *owner);
    static const std::vector<BitField> &Fields();

    void BtSetTagitClick();
    void BtSetICode2Click();
    // RGChannelMode is enabled while CBUseInOutFormat is checked.
    void CBUseInOutFormatClick();
    // Shift+Ctrl toggles the hidden debug switches; any other click hides them.
    void Panel2Click(Qt::KeyboardModifiers modifiers);

    TPageControl *PageControl1;
    QWidget *Panel2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
