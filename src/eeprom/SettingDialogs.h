#pragma once
// Dialogs of the single EEPROM settings: each is a page table whose rows bind its
// controls to bytes of the area-1 or area-2 image (EepromImage.h).
#include "controls/BitFieldBinder.h"
#include "dialogs/ValueDialog.h"

#include <functional>
#include <vector>

class TPageControl;

// "EASモードの設定": the EAS on and off values, image {on, off}.
class TSetEAS1Dlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TSetEAS1Dlg(QWidget *owner);
    static const std::vector<BitField> &Fields();
};

// The antenna and I/O port words of area 1: port functions, directions and default levels,
// output mode and memory switch 6.
class TSetAnt1Rom1Dlg : public TValueDialog {
    Q_OBJECT
public:
    static constexpr const char *PortPage = "Ｉ／Ｏポートの設定";
    static constexpr const char *SwitchPage = "メモリースイッチ";

    explicit TSetAnt1Rom1Dlg(QWidget *owner);
    static const std::vector<BitField> &Fields();

    // Shows BtSetCascade only while cascade connection is chosen.
    void RGMemSW65Click();
    void BtSetCascadeClick();

    TPageControl *PageControl1;
    QPushButton *BtSetCascade;
    std::function<void()> OnCascade; // the cascade settings, run by BtSetCascade
};

// "検査パラメータの設定": the tag-inspection words of area 1 and area 2.
class TKensaParaDlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TKensaParaDlg(QWidget *owner);
    static const std::vector<BitField> &Area1Fields();
    static const std::vector<BitField> &Area2Fields();
};

// "Ｒ／ＷのEEPROM2の設定": the whole area-2 image on pages.
class TSetEEPROM2Dlg : public TValueDialog {
    Q_OBJECT
public:
    static constexpr const char *CascadePage = "切り替え基板カスケード接続";
    static constexpr const char *RfLoopPage = "RFLOOPモード";
    static constexpr const char *MemSw7Page = "MemSw7";
    static constexpr const char *MemSw8Page = "MemSw8";

    explicit TSetEEPROM2Dlg(QWidget *owner);
    static const std::vector<BitField> &Fields();
    static const std::vector<BitField> &AntennaFields(); // the eight antenna outputs
    static const std::vector<BitField> &RfLoopFields();
    // Hides every page but the one with this caption.
    void ShowOnlyPage(const char *caption);

    TPageControl *PageControl1;
};

// "R/Wのパラメータ設定": a selection of area-1 fields, area-2 word 4, the anticollision
// pair and the tag-type preset.
class TParamSet3Dlg : public TValueDialog {
    Q_OBJECT
public:
    TParamSet3Dlg(QWidget *owner, int hasArea2);
    static const std::vector<BitField> &Area1Fields();
    static const std::vector<BitField> &Area2Fields();

    // With the preset chosen only RGTagSel is enabled of the preset-related controls.
    void CBSelTag1Click();
    // The preset's block size and retry count, while the preset is chosen.
    void RGTagSelClick();
    // A Ctrl-click on the background dumps the reader's image (OnDump).
    void Panel1Click(Qt::KeyboardModifiers modifiers);

    QWidget *Panel1;
    std::function<void()> OnDump;
    const int HasArea2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
