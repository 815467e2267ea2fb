/*
 * Spin edit for one 32-bit integer. Its text is written in the current radix, and its value is
 * read back from that text with stol. Signed and unsigned values share one std::int32_t, so every
 * limit comparison goes through Less and every spin step uses the wrapping Add and Sub.
 * SaturatedValue replaces a text past a limit with that limit's text. A value outside the range
 * shown by ShowReadValue is kept in readText_ and passes that check until the text changes, which
 * the constructor's two connections detect.
 */
#include "controls/IntEdit.h"

#include "controls/IntConv.h"
#include "platformui/Beep.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr std::int32_t kSignedMin = -2147483647;
constexpr std::int32_t kSignedMax = 2147483647;
// All bits set: -1 when read signed, 4294967295 when read unsigned.
constexpr std::int32_t kUnsignedMax = -1; // 4294967295

std::int32_t Add(std::int32_t a, std::int32_t b)
{
    // Added in unsigned arithmetic, which wraps instead of overflowing a signed int.
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

std::int32_t Sub(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

// Whether reading stopped at a printable character before the end of the text.
bool StoppedEarly(const QString &text, qsizetype stop)
{
    // Characters below the space are not counted, so reading that stops only at a control
    // character is not early.
    return stop < text.size() && text[stop] >= u' ';
}

} // namespace

TIntEdit::TIntEdit(QWidget *parent)
    : TTypedSpinEdit(parent)
{
    SetCharCase(ecUpperCase);
    RebuildAcceptedChars();
    Editor()->setText(QStringLiteral("0"));
    // Any change that leaves a text other than readText_ drops the read value and its mark.
    connect(this, &TRevisedSpinEdit::OnChange, this, [this] {
        if (!readText_.isEmpty() && GetText() != readText_)
            ForgetReadText();
    });
    connect(Editor(), &QLineEdit::textEdited, this, &TIntEdit::ForgetReadText); // typed, even the same text
}

void TIntEdit::SetMinValue(std::int32_t value)
{
    min_ = value;
    updateGeometry();
}

void TIntEdit::SetMaxValue(std::int32_t value)
{
    max_ = value;
    updateGeometry();
}

void TIntEdit::SetRadix(int radix)
{
    if (std::abs(radix) < 2 || std::abs(radix) > 36) {
        platform::Beep();
        return;
    }
    if (radix == radix_)
        return;
    // Read in the old radix before radix_ changes, then written in the new one: 255 shown as "255"
    // under -10 becomes "FF" under 16.
    const std::int32_t value = GetValue();
    radix_ = radix;
    // Only the untouched full ranges follow the switch; limits set by a caller stay as they are.
    if (radix > 0 && min_ == kSignedMin && max_ == kSignedMax) {
        min_ = 0;
        max_ = kUnsignedMax;
    } else if (radix < 0 && min_ == 0 && max_ == kUnsignedMax) {
        min_ = kSignedMin;
        max_ = kSignedMax;
    }
    RebuildAcceptedChars();
    SetValue(value);
    updateGeometry();
}

void TIntEdit::RebuildAcceptedChars()
{
    ClearAccepted();
    if (Signed()) {
        Accept('+');
        Accept('-');
    }
    const int base = std::abs(radix_);
    // Base 16, for example, accepts 0-9, A-F and a-f.
    for (int d = 0; d < base && d < 10; ++d)
        Accept(char16_t('0' + d));
    for (int d = 10; d < base; ++d) {
        Accept(char16_t('A' + d - 10));
        Accept(char16_t('a' + d - 10));
    }
}

std::int32_t TIntEdit::GetValue() const
{
    return stol(GetText(), nullptr, radix_);
}

void TIntEdit::SetValue(std::int32_t value)
{
    SetText(ltos(value, radix_));
}

void TIntEdit::ShowReadValue(std::int32_t value)
{
    // The previous mark is dropped first. readText_ is set before SetText, so a change signalled
    // by SetText finds the text equal to readText_ and keeps it.
    ForgetReadText();
    if (InRange(value)) {
        SetValue(value);
        return;
    }
    readText_ = ltos(value, radix_);
    SetText(readText_);
    readMark_.Set(Editor(), this, ltos(min_, radix_), ltos(max_, radix_));
}

void TIntEdit::ForgetReadText()
{
    if (readText_.isEmpty())
        return;
    readText_.clear();
    readMark_.Clear(Editor(), this);
}

bool TIntEdit::Less(std::int32_t a, std::int32_t b) const
{
    // Read unsigned, kUnsignedMax (-1) is above 0, so the range 0..4294967295 is not inverted.
    return Signed() ? a < b : std::uint32_t(a) < std::uint32_t(b);
}

QString TIntEdit::LimitText(std::int32_t value)
{
    platform::Beep();
    return ltos(value, radix_);
}

QString TIntEdit::SaturatedValue(const QString &text)
{
    // An inverted range has no limits, and the read value passes for as long as the text is still
    // exactly that value.
    if (Inverted() || (!readText_.isEmpty() && text == readText_))
        return text;
    qsizetype stop = 0;
    const std::int32_t value = stol(text, &stop, radix_);
    const bool early = StoppedEarly(text, stop);
    const std::int32_t upper = Signed() ? kSignedMax : kUnsignedMax;
    const std::int32_t lower = Signed() ? kSignedMin : 0;
    // stol stops at the digit that overflowed, so a saturated value with more characters after it
    // means the text went past the type itself. Radix -10 "99999999999" saturates to 2147483647
    // and stops at index 10, giving MaxValue's text.
    if ((early && value == upper) || Less(max_, value))
        return LimitText(max_);
    if ((early && value == lower) || Less(value, min_))
        return LimitText(min_);
    // A number within the range keeps its text as typed (007, 12-3, -5 in hex).
    return text;
}

void TIntEdit::UpClick()
{
    Spin(true);
}

void TIntEdit::DownClick()
{
    Spin(false);
}

void TIntEdit::Spin(bool up)
{
    if (ReadOnly()) {
        platform::Beep();
        return;
    }
    const auto less = [this](std::int32_t a, std::int32_t b) { return Less(a, b); };
    // The radix's comparison and the wrapping Add and Sub make one step work alike for signed and
    // unsigned values.
    SetValue(SpinTarget(up, GetValue(), min_, max_, Increment(), modes_.testFlag(imArrowWrap), less, Add, Sub));
}

QString TIntEdit::WidestText() const
{
    // The longer of the two limits' texts; the setters call updateGeometry because it changes with
    // them.
    const QString low = ltos(min_, radix_);
    const QString high = ltos(max_, radix_);
    return low.size() > high.size() ? low : high;
}
