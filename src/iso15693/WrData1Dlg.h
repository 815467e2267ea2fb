#pragma once
#include "dialogs/ValueDialog.h"

#include <array>

class QLabel;
class TIntEdit;

// One block written as bytes: the block address and four data bytes, all hexadecimal.
class TWrData1Dlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TWrData1Dlg(QWidget *owner = nullptr);

    // EdData(0) .. EdData(3); EdData(3) is the upper byte.
    TIntEdit *EdData(int n) const { return data_.at(static_cast<size_t>(n)); }

    QLabel *Label1;
    TIntEdit *EdAddr;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    TIntEdit *EdData3;
    TIntEdit *EdData2;
    TIntEdit *EdData1;
    TIntEdit *EdData0;

private:
    std::array<TIntEdit *, 4> data_{};
};
