/*
 * Picks one of many texts, each keyed by a printable ASCII character. SetSelectStr parses a
 * key:text list into items_, defined_ and the bounds min_ and max_; Select shows a key's text or,
 * with a beep, a bound's. Typed keys select directly, space and the arrows spin, and leaving focus
 * reads the key back from the text.
 */
#include "controls/SelEdit.h"

#include "controls/KeyInput.h"
#include "platformui/Beep.h"

#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int kFirstKey = 0x21; // '!'
constexpr int kLastKey = 0x7E;  // '~'

bool IsAsciiUpper(int c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsAsciiLower(int c)
{
    return c >= 'a' && c <= 'z';
}

QString KeyText(char key)
{
    return QString(QChar(char16_t(static_cast<unsigned char>(key))));
}

bool IsBlank(QChar c)
{
    return c.unicode() <= ' ';
}

} // namespace

TSelEdit::TSelEdit(QWidget *parent)
    : TRevisedSpinEdit(parent)
{
    Editor()->clear();
}

void TSelEdit::SetSelectStr(const QString &list)
{
    // A failed list clears selectStr_, so only a list that parsed is skipped when set again.
    if (list == selectStr_)
        return;
    defined_.reset();
    for (QString &item : items_)
        item.clear();
    max_ = 0;
    min_ = 127;

    const qsizetype n = list.size();
    // For "A:Auto,B: Off" A gets "Auto" and B gets " Off"; blanks may precede the colon, a text
    // runs to the next comma, a repeated key keeps its last text, and an entry lacking a colon
    // with a character after it is skipped one character at a time.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = list[i].unicode();
        if (c <= ' ' || c >= 0x7F)
            continue;
        qsizetype colon = i + 1;
        while (colon < n && IsBlank(list[colon]))
            ++colon;
        if (n - colon < 2 || list[colon] != u':')
            continue;
        qsizetype end = list.indexOf(u',', colon + 1);
        if (end < 0)
            end = n;
        SetSelItems(char(c), list.mid(colon + 1, end - colon - 1));
        i = end;
    }

    const QString previous = selectStr_;
    // The old list leaves the tip first, whether or not the new one parses.
    ShowInHint(false, previous);
    if (!HasList()) {
        // The old list is gone too; forget its text so setting it again reads it again.
        selectStr_.clear();
        throw ESelEditError(ByLocale(QStringLiteral("無効文字列です (%1)"), QStringLiteral("Invalid AnsiString (%1)"))
                                .arg(list));
    }
    selectStr_ = list;
    // The current key stays if the new list defines it, else it is saturated.
    Select(value_);
    ShowInHint(modes_.testFlag(smAddHint), selectStr_);
}

void TSelEdit::SetEditModes(TSelEditModes modes)
{
    modes_ = modes;
    ShowInHint(modes_.testFlag(smAddHint), selectStr_);
}

void TSelEdit::ShowInHint(bool shown, const QString &list)
{
    if (list.isEmpty())
        return;
    QString hint = toolTip();
    // Tip "Mode" becomes "Mode", a newline and the list when shown; hiding removes that line, or
    // the bare list when no newline precedes it.
    const QString line = u'\n' + list;
    if (shown && !hint.contains(list))
        hint = hint.isEmpty() ? list : hint + line;
    else if (!shown && hint.contains(line))
        hint.remove(line);
    else if (!shown)
        hint.remove(list);
    setToolTip(hint);
}

void TSelEdit::SetValue(char key)
{
    Select(static_cast<unsigned char>(key));
}

char TSelEdit::Match(int key) const
{
    // Exact key first; then, unless smCaseSensitive, the other case of an ASCII letter: 'a' picks
    // 'A' when only 'A' is defined.
    if (Defined(key))
        return char(key);
    if (modes_.testFlag(smCaseSensitive))
        return 0;
    if (IsAsciiLower(key) && Defined(key - 'a' + 'A'))
        return char(key - 'a' + 'A');
    if (IsAsciiUpper(key) && Defined(key - 'A' + 'a'))
        return char(key - 'A' + 'a');
    return 0;
}

void TSelEdit::Select(int key)
{
    char chosen = Match(key);
    if (!chosen) {
        if (!Defined(max_) || !Defined(min_))
            throw ESelEditError(
                ByLocale(QStringLiteral("SelectStrが不正です (%1)"), QStringLiteral("Invalid SelectStr (%1)")).arg(Name()));
        // With keys A, C and E, 'F' falls to E, but 'D', a gap below max_, falls to A.
        chosen = key > max_ ? max_ : min_;
        platform::Beep();
    }
    value_ = chosen;
    Editor()->setText(items_[int(chosen)]);
    Editor()->end(false);
}

QString TSelEdit::GetSelItems(char key) const
{
    const int code = static_cast<unsigned char>(key);
    if (!Defined(code))
        throw ESelEditError(ByLocale(QStringLiteral("無効文字です (%1 : %2)"), QStringLiteral("Invalid char (%1 : %2)"))
                                .arg(Name(), KeyText(key)));
    return items_[code];
}

void TSelEdit::SetSelItems(char key, const QString &text)
{
    const int code = static_cast<unsigned char>(key);
    if (code < kFirstKey || code > kLastKey)
        throw ESelEditError(ByLocale(QStringLiteral("無効文字です (%1 : %2)"), QStringLiteral("Invalid Char (%1 : %2)"))
                                .arg(Name(), KeyText(key)));
    items_[code] = text;
    defined_[code] = !text.isEmpty();
    max_ = 0;
    min_ = 127;
    for (int c = kFirstKey; c <= kLastKey; ++c) {
        if (defined_[c]) {
            max_ = char(c);
            min_ = std::min(min_, char(c));
        }
    }
    updateGeometry();
}

char TSelEdit::GetKey(const QString &text) const
{
    // Both sides are trimmed, so " Off" matches "Off"; among equal texts the lowest key wins, and
    // 0 means none.
    const QString wanted = text.trimmed();
    for (int c = kFirstKey; c <= kLastKey; ++c) {
        if (defined_[c] && items_[c].trimmed() == wanted)
            return char(c);
    }
    return 0;
}

void TSelEdit::SetText(const QString &text)
{
    const QString shown = SaturatedValue(text);
    // Unknown text is first replaced, with a beep, by min_'s text, so value_ gets the key of what
    // is shown.
    value_ = GetKey(shown);
    Editor()->setText(shown);
    Editor()->end(false);
}

QString TSelEdit::SaturatedValue(const QString &text)
{
    if (!HasList())
        return text;
    const char key = GetKey(text);
    if (key >= min_ && key <= max_)
        return text;
    platform::Beep();
    return items_[int(key > max_ ? max_ : min_)];
}

bool TSelEdit::IsValidChar(char16_t key) const
{
    return ValidByRule(key, key == u' ' || Match(key) != 0, modes_.testFlag(smEnterNext));
}

void TSelEdit::UpClick()
{
    Spin(true);
}

void TSelEdit::DownClick()
{
    Spin(false);
}

void TSelEdit::Spin(bool up)
{
    if (ReadOnly() || !HasList()) {
        platform::Beep();
        return;
    }
    // Wraps only from exactly max_ going up or exactly min_ going down.
    if (modes_.testFlag(smArrowWrap) && value_ == (up ? max_ : min_)) {
        Select(up ? min_ : max_);
        return;
    }
    // The first defined key one step on, or the first past the end (which Select saturates).
    const qint64 step = up ? Increment() : -qint64(Increment());
    // Clamped to -1..128 so a large Increment cannot overflow. Keys A, C, E: up from A tries 66,
    // undefined, then C; up from E tries 70, past max_, and Select beeps back to E.
    qint64 key = std::clamp<qint64>(value_ + step, -1, 128);
    while (key >= min_ && key <= max_ && !Defined(int(key)))
        key += up ? 1 : -1;
    Select(int(key));
}

void TSelEdit::DoEnter()
{
    TRevisedSpinEdit::DoEnter();
    // Runs after focusInEvent's select-all, so the caret ends after the text with nothing
    // selected.
    Editor()->end(false);
}

void TSelEdit::DoExit()
{
    // Text matching no item keeps the old value_; the base has already saturated the text.
    if (const char key = GetKey(GetText()))
        value_ = key;
    TRevisedSpinEdit::DoExit();
}

void TSelEdit::KeyPress(char16_t &key)
{
    // Every key is dealt with here and zeroed, so nothing is typed; only 0 and the clipboard and
    // undo controls are left for the base.
    if (key == keychar::Enter && modes_.testFlag(smEnterNext)) {
        focusNextChild();
    } else if (Match(key)) {
        Select(key);
    } else if (key == u' ') {
        UpClick();
    } else if (key == 0 || key == keychar::CtrlC || key == keychar::CtrlV || key == keychar::CtrlX
               || key == keychar::CtrlZ) {
        return;
    } else {
        platform::Beep();
    }
    key = 0;
}

QString TSelEdit::WidestText() const
{
    QString widest;
    for (const QString &item : items_) {
        if (item.size() > widest.size())
            widest = item;
    }
    return widest.isEmpty() ? TRevisedSpinEdit::WidestText() : widest;
}
