#pragma once
#include "controls/BitFieldBinder.h"
#include "dialogs/ValueDialog.h"

#include <memory>
#include <vector>

class QLineEdit;
class TPageControl;
class TTComXDlg;

// A gate settings dialog: pages of bit-field controls over a byte image, filled and packed
// by one binder. k714 selects the K714 variant of the item lists and pages.
class TGateBitsDlg : public TValueDialog {
    Q_OBJECT
public:
    BitFieldBinder &Binder() { return *binder_; }
    const BitFieldBinder &Binder() const { return *binder_; }
    TPageControl *PageControl1;

protected:
    struct Layout;
    TGateBitsDlg(QWidget *owner, const Layout &layout, bool k714);

private:
    std::unique_ptr<BitFieldBinder> binder_;
};

// "ゲートの動作モード": the mode byte.
class TGDousaModeDlg : public TGateBitsDlg {
    Q_OBJECT
public:
    explicit TGDousaModeDlg(QWidget *owner);
};

// "ゲート用メモリースイッチの設定": the seven memory switches, 14 bytes (word 1 first, low byte first).
class TGEEPROMDlg : public TGateBitsDlg {
    Q_OBJECT
public:
    TGEEPROMDlg(QWidget *owner, bool k714);
};

// "表示＆出力状態": display and output bytes 1-3. The gate's own menu shows bytes 1 and 2
// (byte 2 bits 0-4, bit 4 hidden); ShowAll shows every page and control and the K714's
// caption of byte 1 bit 7.
class TGDispOutStateDlg : public TGateBitsDlg {
    Q_OBJECT
public:
    explicit TGDispOutStateDlg(QWidget *owner);
    void ShowAll();
};

// "人数カウント動作モードの設定": the three count-mode memory switches, 6 bytes (switch 1
// first, low byte first); the third only for the K714.
class TMCountSetDlg : public TGateBitsDlg {
    Q_OBJECT
public:
    TMCountSetDlg(QWidget *owner, bool k714);
};

// "メロディ＆LEDランプ制御": the 7 bytes of the melody & lamp command.
class TGBuzLedDlg : public TGateBitsDlg {
    Q_OBJECT
public:
    explicit TGBuzLedDlg(QWidget *owner);
};

// "センサー状態表示": release switch, DIP switch, in/out and person sensors; shows only.
// Image: release-switch byte, DIP-switch byte, in/out byte, person byte.
class TSensorStateDlg : public TGateBitsDlg {
    Q_OBJECT
public:
    TSensorStateDlg(QWidget *owner, bool k714);
    void Show(std::span<const std::uint8_t> image);
    QLabel *ST_DIPSW;
};

// "EEPROM_READ" / "EEPROM_WRITE": raw words of the gate's EEPROM from a start address.
class TEEPROMRawDlg : public TValueDialog {
    Q_OBJECT
public:
    TIntEdit *IntEd1;
    TIntEdit *IntEd2;
    QLineEdit *EdString;
    QPushButton *Button;

protected:
    TEEPROMRawDlg(QWidget *owner, TTComXDlg &link, bool write);
    TTComXDlg &link_;
};

class TEEPROM_ReadDlg : public TEEPROMRawDlg {
    Q_OBJECT
public:
    TEEPROM_ReadDlg(QWidget *owner, TTComXDlg &link);
    void Bt_EEPROM_ReadClick();
};

class TEEPROM_WriteDlg : public TEEPROMRawDlg {
    Q_OBJECT
public:
    TEEPROM_WriteDlg(QWidget *owner, TTComXDlg &link);
    void Bt_EEPROM_WriteClick();
};
