#pragma once
#include "controls/ReadValueMark.h"
#include "controls/TypedSpinEdit.h"
#include <cstdint>

// Spin box for one 32-bit integer shown in radix 2..36, signed (Radix < 0, "-" for negatives)
// or unsigned (Radix > 0, 0..4294967295 held in the same 32 bits), limited to MinValue..MaxValue.
// Limits are compared signed or unsigned as the radix says; MaxValue < MinValue means no limits.
// A text beyond a limit becomes the limit's text with a beep, when set and when focus leaves;
// any other text stays as typed.
class TIntEdit : public TTypedSpinEdit {
    Q_OBJECT
    Q_PROPERTY(int Value READ GetValue WRITE SetValue)

public:
    enum TIntEditMode {
        imArrowWrap = 0x1, // spinning past one limit jumps to the other
        imEnterNext = 0x2, // Enter moves the focus to the next control
    };
    Q_DECLARE_FLAGS(TIntEditModes, TIntEditMode)

    explicit TIntEdit(QWidget *parent = nullptr);

    std::int32_t MinValue() const { return min_; }
    void SetMinValue(std::int32_t value);
    std::int32_t MaxValue() const { return max_; }
    void SetMaxValue(std::int32_t value);
    int Radix() const { return radix_; }
    // Switches the radix (|radix| 2..36, else a beep) and shows the same value in it. Between
    // signed and unsigned the full default range follows: -2147483647..2147483647 <-> 0..4294967295.
    void SetRadix(int radix);
    TIntEditModes EditModes() const { return modes_; }
    void SetEditModes(TIntEditModes modes) { modes_ = modes; }

    // The text read in Radix (empty = 0); nothing changes, nothing beeps.
    std::int32_t GetValue() const;
    // Shows value in Radix, saturated to the range.
    void SetValue(std::int32_t value);
    // Shows a value read from a device as it is, also one outside the range: such a text is
    // marked (red, with a tip naming the range) and passes the limit check until the text
    // changes, so that what is shown is what an untouched field gives back.
    void ShowReadValue(std::int32_t value);
    // Whether the field shows a read value outside its range.
    bool ShowsOutOfRangeValue() const { return !readText_.isEmpty(); }

    QString SaturatedValue(const QString &text) override;

protected:
    bool EnterNext() const override { return modes_.testFlag(imEnterNext); }
    void UpClick() override;
    void DownClick() override;
    QString WidestText() const override;

private:
    // One spin step up or down: limits stop it (or wrap with imArrowWrap); an inverted range
    // has none.
    void Spin(bool up);
    bool Signed() const { return radix_ < 0; }
    // a < b, signed or unsigned as the radix says.
    bool Less(std::int32_t a, std::int32_t b) const;
    bool Inverted() const { return Less(max_, min_); }
    void RebuildAcceptedChars();
    // The text of a limit the text passed, with a beep.
    QString LimitText(std::int32_t value);
    bool InRange(std::int32_t value) const { return Inverted() || !(Less(value, min_) || Less(max_, value)); }
    void ForgetReadText();

    std::int32_t min_ = -2147483647;
    std::int32_t max_ = 2147483647;
    int radix_ = -10;
    TIntEditModes modes_;
    QString readText_; // an out-of-range read value, as shown; empty when none
    ReadValueMark readMark_; // on while readText_ is shown
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TIntEdit::TIntEditModes)
