#pragma once
#include "controls/BitFieldBinder.h"
#include "dialogs/ValueDialog.h"

class QComboBox;
class QLabel;
class TIntEdit;
class TRadioGroup;

// "LED制御": LED, its mode and time. Fields(): byte 0 LED, 1 mode, 2 time.
class TLEDContDlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TLEDContDlg(QWidget *owner);

    static std::span<const BitField> Fields();

    TRadioGroup *RadioGroup1;
    QComboBox *ComboBox1;
    TIntEdit *EdTime;
};

// LED and buzzer of one port. Fields(): byte 0 port, 1 LED mode, 2 LED time, 3 buzzer
// sound, 4 buzzer time.
class TSetLEDBUZDlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TSetLEDBUZDlg(QWidget *owner);

    static std::span<const BitField> Fields();

    TIntEdit *EdPort;
    QComboBox *ComboBox1;
    TIntEdit *EdTime;
    TIntEdit *EdBuzMode;
    TIntEdit *EdBuzTime;
};

// "アンテナの選択": one of eight antenna relays.
class TRYSelDlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TRYSelDlg(QWidget *owner);

    TRadioGroup *RadioGroup1;
};
