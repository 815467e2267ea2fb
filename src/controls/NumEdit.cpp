/*
 * Keeps a right-aligned line edit showing a 32-bit integer, rewritten after every change with
 * optional thousands separators, a currency mark and a minus sign. Each typed character goes
 * through KeyPress, which passes digits that keep the value under the digit limit, flips the sign
 * on '-', lets Backspace through, swallows Enter and beeps on anything else. Change then reparses
 * the text and rewrites it, keeping the cursor the same distance from the end. SetValue and Change
 * set changing_ so the textChanged they cause is ignored. Losing focus rereads the text and
 * commits it.
 */
#include "controls/NumEdit.h"

#include "controls/FmtText.h"
#include "controls/KeyInput.h"
#include "platformui/Beep.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

#include <limits>

namespace {

constexpr std::int64_t kNineDigits = 1000000000;

// The number a text shows, with its thousands separators and the currency mark (either
// form) taken out; none when the rest is no 32-bit integer.
std::optional<std::int32_t> ShownNumber(QString text)
{
    text.remove(FormatSettings().ThousandSeparator);
    text.remove(TNumEdit::kYenMark);
    text.remove(u'\\');
    return TextToInt(text);
}

int TextValue(const QString &text)
{
    return ShownNumber(text).value_or(0);
}

std::int64_t PowerOfTen(int n)
{
    std::int64_t value = 1;
    for (int i = 0; i < n; ++i)
        value *= 10;
    return value;
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QLineEdit::textChanged, this, &TNumEdit::Change);
    SetValue(0);
}

void TNumEdit::SetValue(int value)
{
    QScopedValueRollback guard(changing_, true);
    Write(value);
    end(false);
    value_ = value;
}

void TNumEdit::Write(int value)
{
    // Negating in 64 bits keeps the minimum int from overflowing; the minus is put back only when
    // negatives are allowed, so otherwise a negative value shows as its magnitude.
    QString digits = QString::number(value < 0 ? -std::int64_t(value) : std::int64_t(value));
    if (comma_)
        InsertThousands(digits, digits.size());
    if (yen_)
        digits.prepend(QChar(kYenMark));
    if (canNegative_ && value < 0)
        digits.prepend(u'-');
    setText(digits);
}

void TNumEdit::SetMaxDegits(int digits)
{
    // For 4, the limit is 10000, so -9999 to 9999 fit; outside 1 to 9 the limit is nine digits
    // while maxDegits_ keeps its earlier value.
    if (digits >= 1 && digits <= 9) {
        maxDegits_ = digits;
        limit_ = PowerOfTen(digits);
    } else {
        limit_ = kNineDigits;
    }
}

void TNumEdit::SetComma(bool comma)
{
    comma_ = comma;
    SetValue(value_);
}

void TNumEdit::SetYen(bool yen)
{
    yen_ = yen;
    SetValue(value_);
}

void TNumEdit::SetCanNegative(bool canNegative)
{
    canNegative_ = canNegative;
    SetValue(value_);
}

void TNumEdit::SetText(const QString &text)
{
    SetValue(TextValue(text));
}

bool TNumEdit::DigitFits(QChar digit) const
{
    QString typed = text();
    const int start = ::SelStart(this);
    // The digit replaces the selection, as typing would: "1,23" with the cursor at the end and '4'
    // gives "1,234", read as 1234, which fits a limit of 10000.
    typed.replace(start, ::SelLength(this), digit);
    const std::optional<std::int32_t> value = ShownNumber(typed);
    return value && -limit_ < *value && *value < limit_;
}

void TNumEdit::KeyPress(char16_t &key)
{
    if (key == keychar::Enter) {
        key = 0;
        return;
    }
    if (IsAsciiDigit(QChar(key)) && DigitFits(QChar(key)))
        return;
    if (key == u'-' && canNegative_) {
        // Negating the minimum int would overflow, so it becomes the maximum instead.
        SetValue(value_ == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -value_);
        key = 0;
        return;
    }
    if (key == keychar::Backspace)
        return;
    key = 0;
    platform::Beep();
}

void TNumEdit::Change()
{
    if (changing_)
        return;
    QScopedValueRollback guard(changing_, true);
    // Separators added before the cursor shift its index, so its distance from the end is kept:
    // "1234" with the cursor last becomes "1,234" with the cursor still last.
    const int tail = int(text().size()) - cursorPosition();
    value_ = TextValue(text());
    Write(value_);
    setCursorPosition(std::clamp(int(text().size()) - tail, 0, int(text().size())));
}

void TNumEdit::DoEnter()
{
    Q_EMIT OnEnter();
    if (autoSelect_)
        selectAll();
}

void TNumEdit::DoExit()
{
    SetValue(TextValue(text()));
    Q_EMIT OnExit();
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    const QString chars = TypedChars(event);
    if (chars.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    for (const QChar c : chars) {
        char16_t key = c.unicode();
        KeyPress(key);
        // Printable keys go through insert and so through Change; a kept control key such as
        // Backspace reaches the base editor only when the event carried a single character.
        if (key >= 32)
            insert(QString(QChar(key)));
        else if (key != 0 && chars.size() == 1)
            QLineEdit::keyPressEvent(event);
    }
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (focus_.Enters(event->reason()))
        DoEnter();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (focus_.Leaves(event->reason()))
        DoExit();
}
