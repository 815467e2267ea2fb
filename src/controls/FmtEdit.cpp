/*
 * Implements a one-line edit that keeps one value of a chosen kind as text and checks it on every
 * key, paste and focus change. keyPressEvent sends keys without text to KeyDown, Enter to Enter,
 * and each typed character through KeyPress, where Filter decides whether to refuse it, pass it on
 * or place it, and Place writes it; the thousands separators are then regrouped by
 * ReformatEditText. Limits are texts compared by kind through Compare; SetText and SaturatedValue
 * clamp to them under fmStrictRange, except for a read text marked in readText_, which stays
 * exempt until the text changes. Leaving the box runs DoExit: ReformatText first, then the range
 * and validity checks fill message_ and inputValid_, OnExit is emitted, and ReportInvalidEntry
 * queues the message and the refocus. Date, time and yes/no boxes are fixed templates, typed over
 * in place, whose maximum length equals the template's length.
 */
#include "controls/FmtEdit.h"

#include "controls/FmtText.h"
#include "controls/IntConv.h"
#include "platformui/Beep.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Default limits a box gets when it becomes fkInt with no limit set; SetFmtKind removes them when
// the box leaves fkInt, but only while they still equal these texts, so limits set by a caller are
// kept.
const QString kIntMax = QStringLiteral("2147483647");
const QString kIntMin = QStringLiteral("-2147483647");
constexpr char16_t kKanaY = 0xFF9D; // the kana key that shares the Y key
constexpr char16_t kKanaN = 0xFF90; // the kana key that shares the N key

bool IsSign(QChar c)
{
    return c == u'+' || c == u'-';
}

// Message for a text that fails IsValidStr; RangeMessage also falls back to it.
QString InvalidInputText()
{
    return ByLocale(QStringLiteral("不正な入力です"), QStringLiteral("Invalid input"));
}

// Three-way comparison that uses only operator<, so it works for every type Compare passes in:
// Order(3, 5) is -1 and Order(5, 5) is 0.
template <typename T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Index just after the n-th character of text that is no separator.
int PositionAfter(const QString &text, int n, QChar separator)
{
    // Counts characters that are not the separator until n have been passed. For example, with
    // "1,234", n = 2 and ',' it stops after '2' at index 3. With n = 0 it returns 0, and it
    // returns the text's length when there are fewer than n such characters.
    int i = 0;
    for (int seen = 0; i < text.size() && seen < n; ++i) {
        if (text[i] != separator)
            ++seen;
    }
    return i;
}

template <typename Slot>
void AddMenuAction(QMenu *menu, const char *name, QString text, QKeySequence::StandardKey key, bool enabled,
                   Slot slot)
{
    // The shortcut is appended after a tab, the way menus show one; UnknownKey gives an empty
    // sequence, so Delete gets no shortcut text.
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    if (!shortcut.isEmpty())
        text += u'\t' + shortcut;
    // The enabled state is taken once, when the menu is built, from the flag the caller passes.
    QAction *action = menu->addAction(text, slot);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
}

} // namespace

TFmtEdit::TFmtEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // With drops turned off, dragged text cannot bypass the key filter and PasteFits.
    setAcceptDrops(false);
    SetAlignment(taLeftJustify);
    // A change to any text other than the marked read text drops the mark; setting the same text
    // again keeps it.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!showsReadText(GetText()))
            forgetReadText();
    });
    connect(this, &QLineEdit::textEdited, this, &TFmtEdit::forgetReadText); // typed, even the same text
}

void TFmtEdit::ShowReadText(const QString &text)
{
    // Any earlier mark is cleared first, so a text within the limits ends up unmarked.
    forgetReadText();
    if (!IsAboveMax(text) && !IsBelowMin(text)) {
        SetText(text);
        return;
    }
    // Stored without separators, the form GetText returns, and set before setText, so the
    // textChanged handler finds a match and keeps the mark.
    readText_ = text;
    // setText rather than SetText, so fmStrictRange cannot clamp the read text.
    setText((modes_ & fmThousands) ? InsComma(text) : text);
    readMark_.Set(this, this, min_, max_);
}

void TFmtEdit::forgetReadText()
{
    // Returns early when nothing is marked, so the frequent textChanged calls leave readMark_
    // alone.
    if (readText_.isEmpty())
        return;
    readText_.clear();
    readMark_.Clear(this, this);
}

void TFmtEdit::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    setAlignment(QtAlignment(alignment));
}

// ---- Kind, modes and limits ------------------------------------------------------------

void TFmtEdit::SetFmtKind(TFmtKind kind)
{
    if (kind == kind_)
        return;
    // Leaving fkInt drops the default integer limits it added, but keeps any limits that differ
    // from them.
    if (kind_ == fkInt) {
        if (max_ == kIntMax)
            max_.clear();
        if (min_ == kIntMin)
            min_.clear();
    }
    // A template kind had its maximum length set to the template; it is lifted before the switch
    // so the new text is not cut short.
    if (fixed_)
        SetMaxLength(0);
    kind_ = kind;
    fixed_ = kind == fkYesNo || IsDateOrTime();
    // Called after kind_ changes because the valid set depends on the kind: every kind except
    // fkAppoint replaces the set with its own, and fkAppoint keeps the stored chars.
    SetValidChars(validChars_);
    switch (kind) {
    case fkInt:
        if (max_.isEmpty())
            max_ = kIntMax;
        if (min_.isEmpty())
            min_ = kIntMin;
        // After the defaults are set, fkInt uses the same check as the others: a text that is not
        // valid for the new kind is cleared.
        [[fallthrough]];
    case fkAll:
    case fkFloat:
    case fkAppoint:
        if (!IsValidStr(GetText()))
            clear();
        break;
    case fkYesNo:
        charCase_ = ecUpperCase;
        // Anything other than exactly "Y" becomes "N", so a yes/no box always holds one of the
        // two.
        setText(text() == u"Y" ? QStringLiteral("Y") : QStringLiteral("N"));
        break;
    case fkDate:
    case fkTime:
        // The current text becomes its canonical date or time, or the blank template.
        setText(TemplateText(GetText()));
        break;
    }
    if (fixed_) {
        // The maximum length equals the template's length, so overwrite typing cannot make it
        // longer.
        SetMaxLength(int(text().size()));
        SetOverWriteMode(owOverWrite);
    }
    // Input methods are allowed only for free text; every other kind takes single keys through
    // Filter.
    setAttribute(Qt::WA_InputMethodEnabled, kind == fkAll);
    if (modes_ & fmThousands)
        ReformatEditText();
}

void TFmtEdit::SetFmtModes(TFmtModes modes)
{
    if (modes == modes_)
        return;
    // Read before modes_ changes, so that turning thousands off can strip the separators still on
    // screen.
    const bool hadThousands = modes_ & fmThousands;
    modes_ = modes;
    SetValidChars(validChars_);
    if (modes & fmThousands)
        ReformatEditText();
    else if (hadThousands)
        setText(DelComma(text()));
}

void TFmtEdit::SetValidChars(const QString &chars)
{
    // The given chars are cased first, but only fkAppoint keeps them. fkAll gets an empty set
    // because its Filter accepts any key.
    QString valid = chars;
    if (charCase_ == ecUpperCase)
        valid = valid.toUpper();
    else if (charCase_ == ecLowerCase)
        valid = valid.toLower();
    const QString digits = QStringLiteral("0123456789");
    switch (kind_) {
    case fkAll:
        valid.clear();
        break;
    case fkInt:
        valid = QStringLiteral("+-") + digits;
        break;
    case fkFloat:
        // The float set uses the locale's decimal separator as it is when this is called.
        valid = QStringLiteral("+-") + FormatSettings().DecimalSeparator + digits;
        break;
    case fkYesNo:
        valid = QStringLiteral("YNyn");
        break;
    case fkDate:
    case fkTime:
        valid = digits;
        break;
    case fkAppoint:
        break;
    }
    validChars_ = valid;
}

void TFmtEdit::SetMaxValue(const QString &value)
{
    // A maximum below the current minimum is raised to it: for fkInt with min "10",
    // SetMaxValue("5") stores "10".
    max_ = CheckedLimit(value, min_, true);
}

void TFmtEdit::SetMinValue(const QString &value)
{
    min_ = CheckedLimit(value, max_, false);
}

QString TFmtEdit::CheckedLimit(const QString &value, const QString &other, bool isMax) const
{
    // An empty text means no limit and skips the comparison.
    QString limit = value.trimmed();
    if (!limit.isEmpty() && !other.isEmpty()) {
        // For number kinds, Compare throws std::invalid_argument when either text is not a number;
        // the exception leaves the old limit in place.
        const int order = Compare(limit, other);
        if (isMax ? order < 0 : order > 0)
            limit = other;
    }
    // Date and time limits are normalised by a round trip through their value, so they match the
    // template form.
    if (!limit.isEmpty() && kind_ == fkDate)
        limit = DateToYMD(YMDToDate(limit));
    if (!limit.isEmpty() && kind_ == fkTime)
        limit = TimeToHMS(HMSToTime(limit));
    return limit;
}

int TFmtEdit::Compare(const QString &a, const QString &b) const
{
    // Numbers are compared by value and dates and times by their converted value; every other kind
    // uses string order, so "10" < "9" for fkAll.
    switch (kind_) {
    case fkInt: {
        const auto x = TextToInt(a), y = TextToInt(b);
        if (!x || !y)
            throw std::invalid_argument("integer limit expected");
        return Order(*x, *y);
    }
    case fkFloat: {
        const auto x = TextToFloat(a), y = TextToFloat(b);
        if (!x || !y)
            throw std::invalid_argument("number limit expected");
        return Order(*x, *y);
    }
    case fkDate:
        return Order(YMDToDate(a), YMDToDate(b));
    case fkTime:
        return Order(HMSToTime(a), HMSToTime(b));
    default:
        return Order(a, b);
    }
}

void TFmtEdit::SetOverWriteMode(TOverWrite mode)
{
    // Template kinds always overwrite, whatever mode is asked for.
    typing_.SetMode(fixed_ ? owOverWrite : mode);
}

// ---- Text and range ----------------------------------------------------------------------

QString TFmtEdit::GetText() const
{
    return (modes_ & fmThousands) ? DelComma(text()) : text();
}

void TFmtEdit::SetText(const QString &text)
{
    // Saturation compares the plain value, and separators are added only to the text that is
    // shown.
    QString value = text;
    if (modes_ & fmStrictRange)
        value = SaturatedValue(value);
    if (modes_ & fmThousands)
        value = InsComma(value);
    setText(value);
}

QString TFmtEdit::SaturatedValue(const QString &text)
{
    // The marked read text is exempt, so setting it again keeps it unclamped.
    if (showsReadText(text))
        return text;
    // The limit text itself replaces the value, with a beep under fmIllegalBeep: max "100" and
    // text "250" give "100".
    if (IsAboveMax(text)) {
        Refuse();
        return max_;
    }
    if (IsBelowMin(text)) {
        Refuse();
        return min_;
    }
    return text;
}

bool TFmtEdit::IsAboveMax(const QString &text) const
{
    // An empty limit is never passed. Numbers are compared as floats even for fkInt, dates and
    // times through Compare, and every other kind by string order.
    if (max_.isEmpty())
        return false;
    if (IsNumber())
        return CStrToFloat(text) > CStrToFloat(max_);
    if (IsDateOrTime())
        return Compare(text, max_) > 0;
    return text > max_;
}

bool TFmtEdit::IsBelowMin(const QString &text) const
{
    if (min_.isEmpty())
        return false;
    if (IsNumber())
        return CStrToFloat(text) < CStrToFloat(min_);
    if (IsDateOrTime())
        return Compare(text, min_) < 0;
    return text < min_;
}

bool TFmtEdit::IsOutOfRange() const
{
    // Works on the separator-free text, and the marked read text never counts as out of range.
    const QString value = GetText();
    return !showsReadText(value) && (IsAboveMax(value) || IsBelowMin(value));
}

bool TFmtEdit::IsValidStr(const QString &text) const
{
    const QString trimmed = text.trimmed();
    switch (kind_) {
    case fkInt: {
        // A blank number is valid. An integer passes when it parses as a number equal to its
        // truncation; 12.5 truncates to 12 and fails.
        if (trimmed.isEmpty())
            return true;
        const auto value = TextToFloat(trimmed);
        return value && *value == std::trunc(*value);
    }
    case fkFloat:
        return trimmed.isEmpty() || TextToFloat(trimmed).has_value();
    case fkYesNo:
        // Checks the untrimmed text, so a yes/no text must be exactly one of these characters.
        return text.size() == 1 && QStringLiteral("YNyn").contains(text[0]);
    case fkDate:
    case fkTime: {
        // Only the characters are checked: digits plus the separator, with none or two separators
        // for a date and up to two for a time. Inner spaces from blanked digits fail, so DoExit
        // lets the blank template through by way of IsSpace.
        const QChar separator = TemplateSeparator();
        int separators = 0;
        for (const QChar c : trimmed) {
            if (c == separator)
                ++separators;
            else if (!IsAsciiDigit(c))
                return false;
        }
        return kind_ == fkDate ? (separators == 0 || separators == 2) : separators <= 2;
    }
    case fkAppoint:
        // Also untrimmed, so a space passes only if it is in the valid set.
        for (const QChar c : text) {
            if (!InValidChars(c))
                return false;
        }
        return true;
    case fkAll:
        break;
    }
    return true;
}

bool TFmtEdit::IsSpace() const
{
    // Trimming the blank template leaves separator, two spaces, separator, for example "/  /" for
    // a date with '/'; that is the form compared here.
    const QString trimmed = text().trimmed();
    if (IsDateOrTime())
        return trimmed == TemplateSeparator() + QStringLiteral("  ") + TemplateSeparator();
    return trimmed.isEmpty();
}

bool TFmtEdit::ReadsAsZero() const
{
    return IsNumber() && IsDigitlessNumber(GetText(), kind_ == fkFloat);
}

QChar TFmtEdit::TemplateSeparator() const
{
    if (kind_ == fkDate)
        return FormatSettings().DateSeparator;
    if (kind_ == fkTime)
        return FormatSettings().TimeSeparator;
    return {};
}

QString TFmtEdit::BlankTemplate() const
{
    // Spaces stand where digits go, four for the year and two for each other field, so a cleared
    // template keeps its length.
    const QString s = TemplateSeparator();
    return kind_ == fkDate ? QStringLiteral("    ") + s + QStringLiteral("  ") + s + QStringLiteral("  ")
                           : QStringLiteral("  ") + s + QStringLiteral("  ") + s + QStringLiteral("  ");
}

QString TFmtEdit::TemplateText(const QString &text) const
{
    // An invalid or blank text gives the blank template. A time is normalised through HMSToTime; a
    // date goes through ParseYMD, and one it rejects also gives the blank template.
    if (!IsValidStr(text) || text.trimmed().isEmpty())
        return BlankTemplate();
    if (kind_ == fkTime)
        return TimeToHMS(HMSToTime(text));
    const std::optional<TDateTime> date = ParseYMD(text);
    return date ? DateToYMD(*date) : BlankTemplate();
}

bool TFmtEdit::ReformatText()
{
    // The shown text, separators included, is compared at the end, so a change by any step is
    // reported.
    const QString before = text();
    if (modes_ & fmStrictRange) {
        const QString value = GetText();
        const QString saturated = SaturatedValue(value);
        if (saturated != value)
            SetText(saturated);
    }
    // A yes/no box left holding a single space shows "N".
    if (kind_ == fkYesNo && text() == u" ")
        setText(QStringLiteral("N"));
    // A date or time that is not blank is rewritten in canonical form by a round trip through its
    // value.
    if (IsDateOrTime() && !IsSpace()) {
        // A date that names no day (year 0) is no value at all.
        if (kind_ == fkDate && !ParseYMD(GetText()))
            setText(BlankTemplate());
        else
            SetAsDateTime(GetAsDateTime());
    }
    return text() != before;
}

// ---- Thousands separators ----------------------------------------------------------------

QString TFmtEdit::InsComma(const QString &text) const
{
    const QChar separator = FormatSettings().ThousandSeparator;
    QString s = text;
    const qsizetype decimal = s.indexOf(FormatSettings().DecimalSeparator);
    if (decimal >= 0) {
        // With an exponent, insertion stops once no 'E' lies at or after the next insert point, so
        // the exponent is not split.
        const bool exponent = kind_ == fkFloat && s.contains(u'E', Qt::CaseInsensitive);
        // pos counts from 1: a separator goes in front of every fourth character after the point.
        qsizetype pos = decimal + 1;
        // For example, "0.1234567" with ',' as the separator becomes "0.123,456,7".
        while (pos < s.size() - 3) {
            pos += 4;
            if (exponent && s.indexOf(u'E', pos, Qt::CaseInsensitive) < 0)
                break;
            s.insert(pos - 1, separator);
        }
    }
    // The integer part, up to the decimal separator or the end of the text, is grouped by
    // InsertThousands.
    InsertThousands(s, decimal >= 0 ? decimal : s.size());
    return s;
}

QString TFmtEdit::DelComma(const QString &text) const
{
    QString s = text;
    s.remove(FormatSettings().ThousandSeparator);
    return s;
}

int TFmtEdit::CountLeftComma(const QString &text, int n) const
{
    return int(text.left(n).count(FormatSettings().ThousandSeparator));
}

void TFmtEdit::ReformatEditText()
{
    if (!(modes_ & fmThousands))
        return;
    const QString old = text();
    const QString updated = InsComma(DelComma(old));
    // Returns early when nothing changes, so the caret and selection are left untouched.
    if (updated == old)
        return;
    const int start = SelStart(this);
    const int end = start + SelLength(this);
    // The selection ends become counts of non-separator characters and are mapped back after
    // regrouping: "1234" with the caret after '3' (index 3) becomes "1,234" with the caret at 4,
    // still after '3'.
    const int before = start - CountLeftComma(old, start);
    const int through = end - CountLeftComma(old, end);
    setText(updated);
    const QChar separator = FormatSettings().ThousandSeparator;
    const int newStart = PositionAfter(updated, before, separator);
    if (end > start)
        setSelection(newStart, PositionAfter(updated, through, separator) - newStart);
    else
        setCursorPosition(newStart);
}

// ---- Typed access ------------------------------------------------------------------------

EFmtEditError TFmtEdit::AccessError(const QString &typeName) const
{
    // The message names the box by its object name and the type that was asked for.
    const QString format = ByLocale(QStringLiteral("項目 '%1' を %2 型としてｱｸｾｽすることはできません"),
                                    QStringLiteral("Item '%1' cannot access as %2."));
    return EFmtEditError(format.arg(objectName(), typeName));
}

bool TFmtEdit::GetAsBoolean() const
{
    if (kind_ != fkYesNo)
        throw AccessError(QStringLiteral("Boolean"));
    // Only exactly "Y" is true; anything else, blank included, is false.
    return GetText().trimmed() == u"Y";
}

void TFmtEdit::SetAsBoolean(bool value)
{
    if (kind_ != fkYesNo)
        throw AccessError(QStringLiteral("Boolean"));
    SetText(value ? QStringLiteral("Y") : QStringLiteral("N"));
}

std::int32_t TFmtEdit::GetAsInteger() const
{
    if (!IsNumber())
        throw AccessError(QStringLiteral("Integer"));
    return CStrToLong(GetText());
}

void TFmtEdit::SetAsInteger(std::int32_t value)
{
    if (!IsNumber())
        throw AccessError(QStringLiteral("Integer"));
    SetText(ltos(value, -10));
}

double TFmtEdit::GetAsFloat() const
{
    if (!IsNumber())
        throw AccessError(QStringLiteral("Float"));
    return CStrToFloat(GetText());
}

void TFmtEdit::SetAsFloat(double value)
{
    if (!IsNumber())
        throw AccessError(QStringLiteral("Float"));
    // Written with decimals_ digits, then saturated and grouped by SetText as usual.
    SetText(FixedText(value, decimals_));
}

std::int64_t TFmtEdit::GetAsCurrency() const
{
    // Currency is a scaled integer in ten-thousandths: 12.5 reads as 125000, and rounding to the
    // nearest value keeps a product slightly below a whole unit from losing one.
    return std::llround(GetAsFloat() * 10000.0);
}

void TFmtEdit::SetAsCurrency(std::int64_t value)
{
    // The reverse scaling: 125000 gives 12.5.
    SetAsFloat(double(value) * 0.0001);
}

TDateTime TFmtEdit::GetAsDateTime() const
{
    if (!IsDateOrTime())
        throw AccessError(QStringLiteral("DateTime"));
    // A blank box reads as the zero date/time value instead of failing.
    if (IsSpace())
        return 0.0;
    return kind_ == fkDate ? YMDToDate(GetText()) : HMSToTime(GetText());
}

void TFmtEdit::SetAsDateTime(TDateTime value)
{
    if (!IsDateOrTime())
        throw AccessError(QStringLiteral("DateTime"));
    SetText(kind_ == fkDate ? DateToYMD(value) : TimeToHMS(value));
}

// ---- Focus -------------------------------------------------------------------------------

void TFmtEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // focus_ decides which focus changes count as entering or leaving; the base handler runs first
    // in every case.
    if (focus_.Enters(event->reason()))
        DoEnter();
}

void TFmtEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (focus_.Leaves(event->reason()))
        DoExit();
}

void TFmtEdit::DoEnter()
{
    Q_EMIT OnEnter();
    // The caret is placed from enterColumn_ after the OnEnter handlers have run.
    typing_.Enter(this, enterColumn_);
}

void TFmtEdit::DoExit()
{
    // ReformatText can change the text (saturation, canonical dates), so it runs before the checks
    // that judge the final text, and repaint shows the result at once.
    if (ReformatText())
        repaint();
    message_.clear();
    const bool outOfRange = IsOutOfRange();
    // Blank texts, digitless numbers and texts valid for the kind pass, but an out-of-range text
    // fails even when it is well formed.
    inputValid_ = !outOfRange && (IsSpace() || ReadsAsZero() || IsValidStr(GetText()));
    if (outOfRange)
        message_ = RangeMessage();
    // Emitted after message_ and inputValid_ are set, so handlers can read them through ErrMessage
    // and InputValid.
    Q_EMIT OnExit();
    if (!inputValid_) {
        if (message_.trimmed().isEmpty())
            message_ = InvalidInputText();
        ReportInvalidEntry();
    }
}

QString TFmtEdit::RangeMessage() const
{
    // The wording depends on which limits are set; with neither set it falls back to the
    // invalid-input text.
    if (!min_.isEmpty() && !max_.isEmpty())
        return ByLocale(QStringLiteral("入力範囲は %1 ～ %2 です"), QStringLiteral("Range : %1 - %2"))
            .arg(min_, max_);
    if (!min_.isEmpty())
        return ByLocale(QStringLiteral("入力範囲は %1 以上です"), QStringLiteral("Range : Above %1")).arg(min_);
    if (!max_.isEmpty())
        return ByLocale(QStringLiteral("入力範囲は %1 以下です"), QStringLiteral("Range : Below %1")).arg(max_);
    return InvalidInputText();
}

void TFmtEdit::ReportInvalidEntry()
{
    // Without a message a beep tells why the focus comes back.
    if (!(modes_ & fmErrMsg))
        Refuse();
    // Shown once the focus change is over, never in the middle of it.
    QTimer::singleShot(0, this, [this] {
        // The window may have been hidden before the queued call runs, and then neither the
        // message nor the refocus happens.
        if (!window()->isVisible())
            return;
        if (modes_ & fmErrMsg)
            QMessageBox::warning(this, ByLocale(QStringLiteral("警告"), QStringLiteral("Warning")), message_);
        // Without fmErrNext the focus is pulled back, so the user stays in the field until the
        // value passes.
        if (!(modes_ & fmErrNext))
            setFocus(Qt::OtherFocusReason);
    });
}

void TFmtEdit::Refuse() const
{
    // Every refusal in this file beeps through here, so fmIllegalBeep controls keys, saturation,
    // Enter and paste alike.
    if (modes_ & fmIllegalBeep)
        platform::Beep();
}

// ---- Keys --------------------------------------------------------------------------------

bool TFmtEdit::IsSeparator(QChar c) const
{
    // The characters the caret steps over: the template separator and, with fmThousands, the
    // thousands separator.
    return (IsDateOrTime() && c == TemplateSeparator())
           || ((modes_ & fmThousands) && c == FormatSettings().ThousandSeparator);
}

bool TFmtEdit::InValidChars(QChar c) const
{
    // With a forced case a char also passes when its other-case form is in the set, since Place
    // cases it anyway: with "ABC" and ecUpperCase, 'a' passes.
    return validChars_.contains(c) || (charCase_ == ecLowerCase && validChars_.contains(c.toUpper()))
           || (charCase_ == ecUpperCase && validChars_.contains(c.toLower()));
}

QChar TFmtEdit::Cased(QChar c) const
{
    if (charCase_ == ecUpperCase)
        return c.toUpper();
    if (charCase_ == ecLowerCase)
        return c.toLower();
    return c;
}

void TFmtEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys without text go to KeyDown and Enter is handled on its own. Other text is fed one char
    // at a time; the event goes along only when the text is a single char, so the base class gets
    // it at most once, and separators are regrouped once at the end.
    const QString chars = TypedChars(event);
    if (chars.isEmpty()) {
        KeyDown(event);
        return;
    }
    if (chars == QChar(keychar::Enter)) {
        Enter(event);
        return;
    }
    event->accept();
    for (const QChar c : chars)
        KeyPress(c.unicode(), chars.size() == 1 ? event : nullptr);
    ReformatEditText();
}

void TFmtEdit::KeyDown(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        Paste(QGuiApplication::clipboard()->text());
        return;
    }
    // In a template, Cut and Delete never remove characters: Delete turns the digit after the
    // caret into a space, keeping the length and separators, and anything else is refused.
    if (fixed_ && (event->matches(QKeySequence::Cut) || event->key() == Qt::Key_Delete)) {
        event->accept();
        const QString t = text();
        const int caret = cursorPosition();
        const bool digitAtCaret = !hasSelectedText() && caret < t.size() && IsAsciiDigit(t[caret]);
        if (event->key() == Qt::Key_Delete && digitAtCaret && !isReadOnly())
            ReplaceCharAt(this, caret, u' ');
        else
            Refuse();
        return;
    }
    const QString t = text();
    const int caret = cursorPosition();
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    switch (event->key()) {
    case Qt::Key_Left:
        // Moves the caret before the separator first, so the base handler's own step passes it in
        // one key press.
        if (plain && !hasSelectedText() && caret > 0 && IsSeparator(t[caret - 1]))
            setCursorPosition(caret - 1);
        break;
    case Qt::Key_Right:
        // When the character after the next one is a separator, the caret first moves one ahead,
        // and the base handler's step then carries it past the separator.
        if (plain && !hasSelectedText() && caret <= t.size() - 3 && IsSeparator(t[caret + 1]))
            setCursorPosition(caret + 1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With fmArrowNext, Up and Down move the focus instead of reaching the base handler.
        if (modes_ & fmArrowNext) {
            event->accept();
            if (event->key() == Qt::Key_Up)
                focusPreviousChild();
            else
                focusNextChild();
            return;
        }
        break;
    case Qt::Key_Insert:
        // Insert toggles typing_ only without Shift or Ctrl; it still reaches the base handler
        // below.
        if (plain)
            typing_.InsertKey();
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void TFmtEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // The base class handles Delete when the key is pressed, so regrouping waits for the release.
    if (event->key() == Qt::Key_Delete)
        ReformatEditText();
    const QString t = text();
    const int caret = cursorPosition();
    // A caret resting just before a separator moves past it, so typed digits never land on one;
    // otherwise, in overwrite mode, the caret is kept within MaxLength.
    if (!hasSelectedText() && caret <= t.size() - 2 && IsSeparator(t[caret]))
        setCursorPosition(caret + 1);
    else if (typing_.Mode() == owOverWrite)
        KeepCaretInside(this, MaxLength());
}

void TFmtEdit::KeyPress(char16_t key, QKeyEvent *event)
{
    // Copy and undo always reach the base class, and cut does only outside templates. A read-only
    // box passes every key there; without an event nothing happens.
    const bool passes = key == keychar::CtrlC || key == keychar::CtrlZ || (key == keychar::CtrlX && !fixed_);
    if (passes || isReadOnly()) {
        if (event)
            QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == keychar::Backspace) {
        Backspace(event);
        return;
    }
    bool replace = false;
    // Filter returns 0 to refuse and a printable char to place, which may differ from the key ('y'
    // becomes 'Y'); any other control char goes to the base class.
    const char16_t accepted = Filter(key, replace);
    if (accepted >= 32)
        Place(QChar(accepted), replace);
    else if (accepted == 0)
        Refuse();
    else if (event)
        QLineEdit::keyPressEvent(event);
}

void TFmtEdit::Backspace(QKeyEvent *event)
{
    const QString t = text();
    if (!fixed_) {
        const int caret = cursorPosition();
        // Outside templates, a backspace just after a thousands separator first steps over it, so
        // the digit before the separator is deleted.
        if (!hasSelectedText() && caret > 0 && (modes_ & fmThousands)
            && t[caret - 1] == FormatSettings().ThousandSeparator)
            setCursorPosition(caret - 1);
        if (event)
            QLineEdit::keyPressEvent(event);
        else
            backspace();
        return;
    }
    // In a template the digit before the caret, skipping one separator, becomes a space and the
    // caret moves onto it: in "2024/05/06" with the caret at 8, the '5' at 6 is blanked.
    int caret = SelStart(this);
    if (caret > 0 && t[caret - 1] == TemplateSeparator())
        --caret;
    if (caret > 0 && IsAsciiDigit(t[caret - 1])) {
        ReplaceCharAt(this, caret - 1, u' ');
        setCursorPosition(caret - 1);
    } else {
        CollapseSelection(this);
        Refuse();
    }
}

void TFmtEdit::Enter(QKeyEvent *event)
{
    // Enter either moves the focus on (fmEnterNext), is left to a dialog that has a usable default
    // button, or is refused.
    if (modes_ & fmEnterNext) {
        event->accept();
        focusNextChild();
    } else if (HasDefaultButton()) {
        event->ignore(); // the dialog presses its default button
    } else {
        event->accept();
        Refuse();
    }
}

bool TFmtEdit::HasDefaultButton() const
{
    // Only a QDialog window counts, and only with a default button that is visible and enabled.
    if (!qobject_cast<const QDialog *>(window()))
        return false;
    const auto buttons = window()->findChildren<QPushButton *>();
    return std::any_of(buttons.begin(), buttons.end(), [](const QPushButton *button) {
        return button->isDefault() && button->isVisible() && button->isEnabled();
    });
}

char16_t TFmtEdit::Filter(char16_t key, bool &replace) const
{
    const QString t = text();
    const int caret = SelStart(this);
    const QChar at = caret < t.size() ? t[caret] : QChar();
    const bool nothingSelected = !hasSelectedText();
    const QChar c(key);
    switch (kind_) {
    case fkInt:
    case fkFloat:
        if (IsAsciiDigit(c)) {
            // With the caret on a sign and nothing selected, a digit overwrites that sign instead
            // of going in front of it.
            replace = nothingSelected && IsSign(at);
            return key;
        }
        // A sign is taken only at the start or over a sign under the caret: "-5" with the caret at
        // 0 and '+' typed gives "+5".
        if (IsSign(c)) {
            replace = nothingSelected && IsSign(at);
            return (replace || caret == 0) ? key : 0;
        }
        // In overwrite mode, typing the char already under the caret replaces it, for example a
        // decimal separator typed over the existing one.
        if (typing_.On() && nothingSelected && at == c) {
            replace = true;
            return key;
        }
        // A float accepts a decimal separator only while it has none.
        if (kind_ == fkFloat && c == FormatSettings().DecimalSeparator
            && !t.contains(FormatSettings().DecimalSeparator))
            return key;
        return 0;
    case fkYesNo:
        if (key == 'Y' || key == 'y' || key == '1' || key == kKanaY)
            return 'Y';
        if (key == 'N' || key == 'n' || key == '0' || key == kKanaN)
            return 'N';
        // Space toggles between Y and N.
        if (key == ' ')
            return t == u"Y" ? 'N' : 'Y';
        return 0;
    case fkDate:
    case fkTime:
        return IsAsciiDigit(c) ? key : 0;
    case fkAppoint:
        return InValidChars(c) ? key : 0;
    case fkAll:
        break;
    }
    return key;
}

void TFmtEdit::Place(QChar key, bool replace)
{
    const QChar c = Cased(key);
    // Templates and sign replacement write over one char instead of inserting.
    if (fixed_ || replace) {
        int pos = SelStart(this);
        if (fixed_) {
            // Typing in a template always lands on a digit position.
            const QString t = text();
            // The position is clamped to the last char, so typing at the end of a full template
            // overwrites its last digit.
            pos = std::max(0, std::min(pos, int(t.size()) - 1));
            if (pos < t.size() && t[pos] == TemplateSeparator())
                ++pos;
        }
        ReplaceCharAt(this, pos, c);
        if (fixed_)
            KeepCaretInside(this, MaxLength());
    } else if (typing_.On() && !hasSelectedText()) {
        ReplaceCharAt(this, cursorPosition(), c);
        if (typing_.Mode() == owOverWrite)
            KeepCaretInside(this, MaxLength());
    } else {
        insert(QString(c));
    }
}

// ---- Paste -------------------------------------------------------------------------------

bool TFmtEdit::PasteFits(const QString &clip) const
{
    // Free text takes any paste and templates take none. Otherwise every char must be in the valid
    // set, and the text that would result, without separators, must be valid for the kind; pasting
    // "3.5" into fkInt fails on '.'.
    if (kind_ == fkAll)
        return true;
    if (fixed_ || clip.isEmpty())
        return false;
    for (const QChar c : clip) {
        if (!InValidChars(c))
            return false;
    }
    QString candidate = text();
    candidate.replace(SelStart(this), SelLength(this), clip);
    return IsValidStr(DelComma(candidate));
}

void TFmtEdit::Paste(const QString &clip)
{
    if (isReadOnly())
        return;
    if (!PasteFits(clip)) {
        Refuse();
        return;
    }
    // Cased like typed keys, then inserted over any selection.
    QString typed = clip;
    if (charCase_ == ecUpperCase)
        typed = typed.toUpper();
    else if (charCase_ == ecLowerCase)
        typed = typed.toLower();
    insert(typed);
    ReformatEditText();
}

void TFmtEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The usual edit menu, with Paste checked like typing and no cutting into a template.
    auto *menu = new QMenu(this);
    // The menu deletes itself once it is closed, so each right click builds a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool writable = !isReadOnly();
    const bool selected = hasSelectedText();
    const QString clip = QGuiApplication::clipboard()->text();
    AddMenuAction(menu, "edit-undo", QLineEdit::tr("&Undo"), QKeySequence::Undo,
                  writable && isUndoAvailable(), [this] { undo(); });
    AddMenuAction(menu, "edit-redo", QLineEdit::tr("&Redo"), QKeySequence::Redo,
                  writable && isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    AddMenuAction(menu, "edit-cut", QLineEdit::tr("Cu&t"), QKeySequence::Cut,
                  writable && !fixed_ && selected, [this] { cut(); });
    AddMenuAction(menu, "edit-copy", QLineEdit::tr("&Copy"), QKeySequence::Copy, selected, [this] { copy(); });
    AddMenuAction(menu, "edit-paste", QLineEdit::tr("&Paste"), QKeySequence::Paste,
                  writable && !fixed_ && !clip.isEmpty(), [this, clip] { Paste(clip); });
    AddMenuAction(menu, "edit-delete", QLineEdit::tr("Delete"), QKeySequence::UnknownKey,
                  writable && !fixed_ && selected, [this] { del(); });
    menu->addSeparator();
    AddMenuAction(menu, "select-all", QLineEdit::tr("Select All"), QKeySequence::SelectAll,
                  !text().isEmpty(), [this] { selectAll(); });
    menu->popup(event->globalPos());
}

void TFmtEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A middle click pastes the selection clipboard, where the platform has one, through the same
    // checks; every other release keeps the default behaviour.
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        event->accept();
        Paste(clipboard->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
