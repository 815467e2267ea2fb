#pragma once
#include "dialogs/ValueDialog.h"

#include <array>
#include <cstdint>
#include <span>

class QCheckBox;
class QGridLayout;
class QLabel;
class TIntEdit;
class TRadioGroup;

// One mode bit of a read-loop dialog: the row's caption and its items for 0 and 1.
struct ModeBitRow {
    const char *caption;
    const char *item0;
    const char *item1;
};

// Base of the read-loop dialogs: the AFI (hexadecimal) with "AFIを指定する" and the
// eight mode bits RGMemSW0 .. RGMemSW7 (bit n = ItemIndex of RGMemSWn).
class TLoopDlg : public TValueDialog {
    Q_OBJECT
public:
    TIntEdit *EdAFI;
    QLabel *LabelAFI;
    QCheckBox *CBUseAFI;
    std::array<TRadioGroup *, 8> RGMemSW{};

    void SetMemSw(std::uint8_t bits);
    std::uint8_t MemSw() const;

protected:
    TLoopDlg(QWidget *owner, const QString &caption, const QString &modeTitle, std::span<const ModeBitRow, 8> rows);
    // Rows for the derived dialog's fields, above the AFI.
    QGridLayout *Fields() const { return fields_; }
    // A labelled integer field in the next row of Fields().
    TIntEdit *AddField(const QString &name, const QString &label, std::int32_t max, QLabel **labelOut = nullptr);

private:
    QGridLayout *fields_ = nullptr;
    int nextRow_ = 0;
};

// "Inventory16Slotsコマンド": AFI, mode bits and the (hidden) mask.
class TInv16SDlg : public TLoopDlg {
    Q_OBJECT
public:
    explicit TInv16SDlg(QWidget *owner = nullptr);

    QLabel *Label4;
    TIntEdit *EdMasklen;
    QLabel *Label2;
    QLabel *Label3;
    // IntEdit(1) .. IntEdit(8); IntEdit(1) holds mask byte 7.
    TIntEdit *IntEdit(int n) const { return mask_.at(static_cast<size_t>(n - 1)); }
    // Hides the mask controls (they keep their values).
    void HideMask();

private:
    std::array<TIntEdit *, 8> mask_{};
};

// "Read Loop コマンド": first block, data length, AFI and mode bits.
class TRFLoopDlg : public TLoopDlg {
    Q_OBJECT
public:
    explicit TRFLoopDlg(QWidget *owner = nullptr);

    TIntEdit *EdBlockNum;
    TIntEdit *EdLen;
};

// "RDLoopPolコマンド": polling time, first block, data length, AFI and parameters.
class TRDLoopPol1Dlg : public TLoopDlg {
    Q_OBJECT
public:
    explicit TRDLoopPol1Dlg(QWidget *owner = nullptr);

    TIntEdit *EdTime;
    TIntEdit *EdBlockNum;
    TIntEdit *EdLen;
};
