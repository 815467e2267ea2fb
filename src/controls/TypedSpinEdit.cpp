/*
 * Puts TTypedSpinEdit's typing rules on the key path of TRevisedSpinEdit. The overwrite state is
 * kept in typing_, which DoEnter and the Insert key drive.
 */
#include "controls/TypedSpinEdit.h"

#include "platformui/Beep.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool IsSign(QChar c)
{
    return c == u'+' || c == u'-';
}

} // namespace

bool TTypedSpinEdit::IsValidChar(char16_t key) const
{
    return ValidByRule(key, Accepted(key), EnterNext());
}

void TTypedSpinEdit::DoEnter()
{
    TRevisedSpinEdit::DoEnter();
    typing_.Enter(Editor(), enterColumn_);
}

bool TTypedSpinEdit::KeyDown(QKeyEvent *event)
{
    if (TRevisedSpinEdit::KeyDown(event))
        return true;
    // Only a plain Insert reaches typing_.
    if (event->key() == Qt::Key_Insert && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        typing_.InsertKey();
    return false;
}

void TTypedSpinEdit::KeyPress(char16_t &key)
{
    if (key == keychar::Enter && EnterNext()) {
        focusNextChild();
        key = 0;
        return;
    }
    QLineEdit *edit = Editor();
    bool signReplace = false;
    if (Accepted(key)) {
        // A typed sign moves the caret to the front, where it replaces any sign already there.
        if (IsSign(QChar(key)))
            edit->setCursorPosition(0);
        const int at = SelStart();
        signReplace = at < edit->text().size() && IsSign(edit->text()[at]);
    } else if (key == keychar::CtrlC || key == keychar::CtrlX || key == keychar::CtrlZ) {
        return;
    } else if (key == keychar::CtrlV) {
        key = 0;
    }
    // Overwrite applies only without a selection; a selection is replaced by the normal insertion.
    if (key >= 32 && ((typing_.On() && SelLength() == 0) || signReplace)) {
        ReplaceCharAt(edit, SelStart(), QChar(key));
        if (typing_.Mode() == owOverWrite)
            KeepCaretInside(edit, MaxLength());
        key = 0;
        return;
    }
    // Keys refused above, such as Ctrl+V, end here as 0 and beep.
    if (key == 0)
        platform::Beep();
}
