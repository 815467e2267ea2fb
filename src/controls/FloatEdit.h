#pragma once
#include "controls/TypedSpinEdit.h"

// Spin box for a double shown with Decimals digits after the locale's decimal separator,
// limited to MinValue..MaxValue (MaxValue < MinValue means no limits) and stepped by a
// floating-point Increment. A text beyond a limit becomes the limit's text with a beep, when
// set and when focus leaves; leaving a blank text (or one that is no number, as a paste can
// leave) writes 0 with the decimals and beeps.
class TFloatEdit : public TTypedSpinEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ GetValue WRITE SetValue)

public:
    enum TFloatEditMode {
        femArrowWrap = 0x1, // spinning past one limit jumps to the other
        femEnterNext = 0x2, // Enter moves the focus to the next control
        femThousands = 0x4, // kept for the settings; digits are not grouped
    };
    Q_DECLARE_FLAGS(TFloatEditModes, TFloatEditMode)

    explicit TFloatEdit(QWidget *parent = nullptr);

    int Decimals() const { return decimals_; }
    void SetDecimals(int decimals);
    TFloatEditModes EditModes() const { return modes_; }
    void SetEditModes(TFloatEditModes modes) { modes_ = modes; }
    double Increment() const { return increment_; }
    void SetIncrement(double increment) { increment_ = increment; }
    double MinValue() const { return min_; }
    void SetMinValue(double value);
    double MaxValue() const { return max_; }
    void SetMaxValue(double value);

    // The number at the start of the text (empty = 0); nothing changes, nothing beeps.
    double GetValue() const;
    // Shows value with Decimals digits, saturated to the range.
    void SetValue(double value);

    QString SaturatedValue(const QString &text) override;

protected:
    bool EnterNext() const override { return modes_.testFlag(femEnterNext); }
    void UpClick() override;
    void DownClick() override;
    void KeyPress(char16_t &key) override;
    QString WidestText() const override;

private:
    void Spin(bool up);
    // The text of a limit the text passed (or of 0 for a blank text), with a beep.
    QString Replaced(double value) const;
    // Whether the decimal separator may be typed here.
    bool SeparatorFits() const;

    int decimals_ = 2;
    TFloatEditModes modes_;
    double increment_ = 1.0;
    double min_ = -9999999999999990.0;
    double max_ = 9999999999999990.0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFloatEdit::TFloatEditModes)
