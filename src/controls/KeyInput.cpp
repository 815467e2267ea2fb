/*
 * Helpers for line edits that handle typed characters themselves. TypedChars turns a key press
 * into character codes, and the selection helpers read or change a QLineEdit's caret and
 * selection. ReplaceCharAt overwrites by selecting one character and inserting over it.
 * TOverwriteTyping keeps the insert or overwrite state that its TOverWrite mode allows.
 */
#include "controls/KeyInput.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
// QLineEdit's limit when none is set.
constexpr int kNoLimit = 32767;
} // namespace

QString TypedChars(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Alt and Meta combinations type nothing, and this is checked before any key, so Alt+Backspace
    // gives none too.
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (event->key()) {
    case Qt::Key_Backspace:
        return QString(QChar(keychar::Backspace));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(keychar::Enter));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return {};
    default:
        break;
    }
    // Backspace and Enter are handled above, so with Ctrl they still type 8 or 13. Ctrl+C gives
    // 0x43 - 0x41 + 1 = 3, keychar::CtrlC.
    if (mods & Qt::ControlModifier) {
        const int key = event->key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(char16_t(key - Qt::Key_A + 1)));
        return {};
    }
    QString text;
    for (const QChar c : event->text()) {
        // Control codes below 32 and DEL are dropped from the event's text.
        if (c.unicode() >= 32 && c.unicode() != 127)
            text += c;
    }
    return text;
}

int LengthLimit(const QLineEdit *edit)
{
    // 32767 is QLineEdit's default, so that value reads as no limit.
    return edit->maxLength() >= kNoLimit ? 0 : edit->maxLength();
}

int SelStart(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int SelLength(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionLength() : 0;
}

void CollapseSelection(QLineEdit *edit)
{
    edit->setCursorPosition(SelStart(edit));
}

void ReplaceCharAt(QLineEdit *edit, int pos, QChar c)
{
    const QString text = edit->text();
    int length = pos < text.size() ? 1 : 0;
    // A surrogate pair is replaced whole. At pos equal to the size nothing is selected, and c is
    // appended.
    if (length && text[pos].isHighSurrogate() && pos + 1 < text.size())
        length = 2;
    edit->setSelection(pos, length);
    edit->insert(QString(c));
}

void KeepCaretInside(QLineEdit *edit, int limit)
{
    if (limit > 0 && SelStart(edit) >= limit)
        edit->setCursorPosition(limit - 1);
}

bool TOverwriteTyping::SetMode(TOverWrite mode)
{
    if (mode == mode_)
        return false;
    mode_ = mode;
    // Setting a new mode resets the state, so only owOverWrite starts in overwrite.
    on_ = mode == owOverWrite;
    return true;
}

void TOverwriteTyping::InsertKey()
{
    if (mode_ == owToggle)
        on_ = !on_;
}

void TOverwriteTyping::Enter(QLineEdit *edit, int column)
{
    // In insert and toggle modes every focus entry starts in insert state, so on_ stays true only
    // in owOverWrite.
    if (mode_ != owOverWrite)
        on_ = false;
    if (column >= 0)
        edit->setCursorPosition(column);
    if (on_)
        CollapseSelection(edit);
}
