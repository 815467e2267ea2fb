#pragma once
#include "controls/BitFieldBinder.h"
#include "dialogs/ValueDialog.h"

#include <vector>

class TPageControl;

// "メモリスイッチの設定": memory switches 1, 2 and 3 on three pages, one control a bit
// (bits 0-1 of switch 1 together). The reader-settings group fills and reads it through Fields():
// byte 0 is switch 1, byte 1 switch 2, byte 2 switch 3.
class TSetPaDataDlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TSetPaDataDlg(QWidget *owner);

    static const std::vector<BitField> &Fields();

    TPageControl *PageControl1;
};
