#pragma once
#include "dialogs/ValueDialog.h"

#include <array>

class QLabel;
class TIntEdit;

// A TI tag password (four hex bytes), with a block number and four data bytes below it.
class TWritePwdDlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TWritePwdDlg(QWidget *owner = nullptr);

    // Shows or hides the block number and the data bytes below the password.
    void ShowBlockAndData(bool shown);

    // EdData(0) .. EdData(3) and EdWrdata(0) .. EdWrdata(3); index 3 is the upper byte.
    TIntEdit *EdData(int n) const { return password_.at(static_cast<size_t>(n)); }
    TIntEdit *EdWrdata(int n) const { return data_.at(static_cast<size_t>(n)); }

    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    TIntEdit *EdData3;
    TIntEdit *EdData2;
    TIntEdit *EdData1;
    TIntEdit *EdData0;
    QLabel *STTitle1;
    TIntEdit *IntEd1;
    QLabel *STTitle3;
    QLabel *Label1;
    QLabel *Label5;
    TIntEdit *EdWrdata3;
    TIntEdit *EdWrdata2;
    TIntEdit *EdWrdata1;
    TIntEdit *EdWrdata0;

private:
    std::array<TIntEdit *, 4> password_{};
    std::array<TIntEdit *, 4> data_{};
};
