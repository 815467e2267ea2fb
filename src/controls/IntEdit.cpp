#include "controls/IntEdit.h"

#include "controls/IntConv.h"
#include "platformui/Beep.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr std::int32_t kSignedMin = -2147483647;
constexpr std::int32_t kSignedMax = 2147483647;
constexpr std::int32_t kUnsignedMax = -1; // 4294967295

std::int32_t Add(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

std::int32_t Sub(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

bool IsSign(QChar c)
{
    return c == u'+' || c == u'-';
}

// Whether reading stopped at a printable character before the end of the text.
bool StoppedEarly(const QString &text, qsizetype stop)
{
    return stop < text.size() && text[stop] >= u' ';
}

} // namespace

TIntEdit::TIntEdit(QWidget *parent)
    : TRevisedSpinEdit(parent)
{
    SetCharCase(ecUpperCase);
    RebuildAcceptedChars();
    Editor()->setText(QStringLiteral("0"));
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
    const std::int32_t value = GetValue();
    radix_ = radix;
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
    accepted_.reset();
    if (Signed()) {
        accepted_.set('+');
        accepted_.set('-');
    }
    const int base = std::abs(radix_);
    for (int d = 0; d < base && d < 10; ++d)
        accepted_.set('0' + d);
    for (int d = 10; d < base; ++d) {
        accepted_.set('A' + d - 10);
        accepted_.set('a' + d - 10);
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

bool TIntEdit::Less(std::int32_t a, std::int32_t b) const
{
    return Signed() ? a < b : std::uint32_t(a) < std::uint32_t(b);
}

QString TIntEdit::LimitText(std::int32_t value)
{
    platform::Beep();
    return ltos(value, radix_);
}

QString TIntEdit::SaturatedValue(const QString &text)
{
    if (Inverted())
        return text;
    qsizetype stop = 0;
    const std::int32_t value = stol(text, &stop, radix_);
    const bool early = StoppedEarly(text, stop);
    const std::int32_t upper = Signed() ? kSignedMax : kUnsignedMax;
    const std::int32_t lower = Signed() ? kSignedMin : 0;
    if ((early && value == upper) || Less(max_, value))
        return LimitText(max_);
    if ((early && value == lower) || Less(value, min_))
        return LimitText(min_);
    // A number within the range keeps its text as typed (007, 12-3, -5 in hex).
    return text;
}

bool TIntEdit::IsValidChar(char16_t key) const
{
    bool valid = true;
    if (Accepted(key))
        valid = true;
    else if (key >= 32)
        valid = false;
    else if (key == keychar::Enter)
        valid = modes_.testFlag(imEnterNext);
    return valid && !EditorRefuses(key);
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
    const std::int32_t value = GetValue();
    const std::int32_t limit = up ? max_ : min_;
    const std::int32_t step = up ? Increment() : Sub(0, Increment());
    // Room for one more step: value <= max - increment, or value >= min + increment.
    const bool room = up ? !Less(Sub(max_, Increment()), value) : !Less(value, Add(min_, Increment()));
    if (Inverted())
        SetValue(Add(value, step));
    else if (modes_.testFlag(imArrowWrap) && value == limit)
        SetValue(up ? min_ : max_);
    else if (room)
        SetValue(Add(value, step));
    else
        SetValue(limit);
}

void TIntEdit::DoEnter()
{
    TRevisedSpinEdit::DoEnter();
    typing_.Enter(Editor(), enterColumn_);
}

bool TIntEdit::KeyDown(QKeyEvent *event)
{
    if (TRevisedSpinEdit::KeyDown(event))
        return true;
    if (event->key() == Qt::Key_Insert && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        typing_.InsertKey();
    return false;
}

void TIntEdit::KeyPress(char16_t &key)
{
    if (key == keychar::Enter && modes_.testFlag(imEnterNext)) {
        focusNextChild();
        key = 0;
        return;
    }
    QLineEdit *edit = Editor();
    bool signReplace = false;
    if (Accepted(key)) {
        if (key == '+' || key == '-')
            edit->setCursorPosition(0);
        const int at = SelStart();
        signReplace = at < edit->text().size() && IsSign(edit->text()[at]);
    } else if (key == keychar::CtrlC || key == keychar::CtrlX || key == keychar::CtrlZ) {
        return;
    } else if (key == keychar::CtrlV) {
        key = 0;
    }
    if (key >= 32 && ((typing_.On() && SelLength() == 0) || signReplace)) {
        ReplaceCharAt(edit, SelStart(), QChar(key));
        if (typing_.Mode() == owOverWrite)
            KeepCaretInside(edit, MaxLength());
        key = 0;
        return;
    }
    if (key == 0)
        platform::Beep();
}

QString TIntEdit::WidestText() const
{
    const QString low = ltos(min_, radix_);
    const QString high = ltos(max_, radix_);
    return low.size() > high.size() ? low : high;
}
