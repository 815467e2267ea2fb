/*
 * A spin edit for decimal numbers, shown with a fixed number of decimals. Typing is limited to
 * signs, digits and the locale decimal separator, and a separator that would not fit is refused
 * with a beep. SaturatedValue pulls a text back inside min_..max_ with a beep. The arrows step the
 * value by increment_ through SpinTarget and wrap when femArrowWrap is set.
 */
#include "controls/FloatEdit.h"

#include "controls/FmtText.h"
#include "platformui/Beep.h"

#include <QLineEdit>

#include <functional>
#include <optional>

namespace {

// The number a text holds; none for a blank text (empty, or a lone sign) and for one that
// is no number.
std::optional<double> Number(const QString &text)
{
    const QString t = text.trimmed();
    // A lone sign counts as blank, so "-" by itself is no number.
    if (t.isEmpty() || t == u"+" || t == u"-")
        return std::nullopt;
    return TextToFloat(t);
}

} // namespace

TFloatEdit::TFloatEdit(QWidget *parent)
    : TTypedSpinEdit(parent)
{
    for (const QChar c : QStringView(u"+-0123456789"))
        Accept(c.unicode());
    Accept(FormatSettings().DecimalSeparator.unicode());
    Editor()->setText(FixedText(0.0, decimals_));
}

void TFloatEdit::SetDecimals(int decimals)
{
    // Negative counts become 0; geometry is updated because the widest text depends on the
    // decimals and limits.
    decimals_ = std::max(0, decimals);
    updateGeometry();
}

void TFloatEdit::SetMinValue(double value)
{
    min_ = value;
    updateGeometry();
}

void TFloatEdit::SetMaxValue(double value)
{
    max_ = value;
    updateGeometry();
}

double TFloatEdit::GetValue() const
{
    return CStrToFloat(GetText());
}

void TFloatEdit::SetValue(double value)
{
    SetText(FixedText(value, decimals_));
}

QString TFloatEdit::Replaced(double value) const
{
    platform::Beep();
    return FixedText(value, decimals_);
}

QString TFloatEdit::SaturatedValue(const QString &text)
{
    // A maximum below the minimum means no limits, so every text is kept.
    if (max_ < min_)
        return text;
    const std::optional<double> number = Number(text);
    // A blank is taken as 0 against the limits: with min 1, max 5 and two decimals, a blank
    // becomes "1.00"; inside the limits it becomes the text of 0.
    const double value = number.value_or(0.0);
    if (value > max_)
        return Replaced(max_);
    if (value < min_)
        return Replaced(min_);
    if (!number)
        return Replaced(value);
    return text;
}

void TFloatEdit::UpClick()
{
    Spin(true);
}

void TFloatEdit::DownClick()
{
    Spin(false);
}

void TFloatEdit::Spin(bool up)
{
    // A read-only box beeps and keeps its value.
    if (ReadOnly()) {
        platform::Beep();
        return;
    }
    SetValue(SpinTarget(up, GetValue(), min_, max_, increment_, modes_.testFlag(femArrowWrap), std::less<double>(),
                        std::plus<double>(), std::minus<double>()));
}

bool TFloatEdit::SeparatorFits() const
{
    const QChar separator = FormatSettings().DecimalSeparator;
    const QString text = GetText();
    // With decimals allowed and no separator in the text yet, one may be typed; with 0 decimals
    // only the overwrite case below could pass, and that needs a separator already there.
    if (decimals_ != 0 && !text.contains(separator))
        return true;
    // Overwriting the separator that is there already.
    const int at = SelStart();
    return Overwriting() && SelLength() == 0 && at < text.size() && text[at] == separator;
}

void TFloatEdit::KeyPress(char16_t &key)
{
    if (key == FormatSettings().DecimalSeparator.unicode() && !SeparatorFits()) {
        // The key is zeroed and not passed to the base class.
        key = 0;
        platform::Beep();
        return;
    }
    TTypedSpinEdit::KeyPress(key);
}

QString TFloatEdit::WidestText() const
{
    const QString low = FixedText(min_, decimals_);
    const QString high = FixedText(max_, decimals_);
    // On equal lengths the max text wins; with min -100, max 5 and one decimal the result is
    // "-100.0".
    return low.size() > high.size() ? low : high;
}
