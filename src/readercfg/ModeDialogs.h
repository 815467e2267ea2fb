#pragma once
#include "controls/BitFieldBinder.h"
#include "dialogs/ValueDialog.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class TIntEdit;
class TRadioGroup;

// "動作モードの設定": the operating mode, the SysMode byte and the polling time. It shows
// the mode code and SysMode byte it is given and hands them back as edited; SysMode bits
// 0-1 pass through unchanged.
class TDousaMode1Dlg : public TValueDialog {
    Q_OBJECT
public:
    // ver121: the speed list offers 38.4 kbit/s.
    TDousaMode1Dlg(QWidget *owner, int pollingTime, std::uint8_t mode, std::uint8_t sysMode, bool ver121);

    std::uint8_t ModeCode() const { return packed()[0]; }
    std::uint8_t SysModeByte() const { return packed()[1]; }

    // The polling time shows only for the polling mode.
    void ComboBox1Change();

    QPushButton *Button1; // OK
    QPushButton *Button2; // cancel
    QComboBox *ComboBox1;
    TRadioGroup *RGAntiCol;
    TRadioGroup *GbReadMode;
    TRadioGroup *GbBuzzer;
    TRadioGroup *RGTxData;
    QComboBox *CBSpeed;
    QLabel *LabelPol1;
    TIntEdit *EdPolTime;
    QLabel *LabelPol2;
    QCheckBox *CBWriteEEPROM;

private:
    std::array<std::uint8_t, 2> packed() const; // mode code, SysMode

    std::array<std::uint8_t, 2> given_;
    BitFieldBinder binder_;
};

// "タグの動作モードの設定": the tag data rate, modulation depth and modulation of the S6700
// mode byte. The reader-settings group fills and reads it through TagModeFields().
class TModeSet2Dlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TModeSet2Dlg(QWidget *owner);

    // The controls on the S6700 mode byte (byte 0).
    static std::span<const BitField> TagModeFields();

    TRadioGroup *RGTag1;
    TRadioGroup *RGModul;
    TRadioGroup *RGAmFm;
    QCheckBox *CBWriteEEPROM;
};
