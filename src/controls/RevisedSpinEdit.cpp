/*
 * Routes each key first to KeyDown, then feeds its typed characters one by one through IsValidChar
 * and KeyPress into the line edit, beeping at refused ones. Focus changes the tracker counts
 * select the text and run DoEnter, or saturate the text and run DoExit. Spinning calls UpClick or
 * DownClick once per step, and the line edit's read-only state follows Editable.
 */
#include "controls/RevisedSpinEdit.h"

#include "controls/KeyInput.h"
#include "platformui/Beep.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

TRevisedSpinEdit::TRevisedSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    setKeyboardTracking(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    SetAlignment(taLeftJustify);
    // textChanged fires for programmatic text too, so SetText and the saturation on leaving also
    // emit OnChange.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TRevisedSpinEdit::OnChange);
}

void TRevisedSpinEdit::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    setAlignment(QtAlignment(alignment));
}

void TRevisedSpinEdit::SetEditorEnabled(bool enabled)
{
    editorEnabled_ = enabled;
    SyncEditorReadOnly();
}

int TRevisedSpinEdit::MaxLength() const
{
    return LengthLimit(lineEdit());
}

void TRevisedSpinEdit::SetMaxLength(int length)
{
    // 0 or less restores 32767, QLineEdit's default length, which stands for no limit.
    lineEdit()->setMaxLength(length > 0 ? length : 32767);
}

QString TRevisedSpinEdit::GetText() const
{
    return lineEdit()->text();
}

void TRevisedSpinEdit::SetText(const QString &text)
{
    lineEdit()->setText(SaturatedValue(text));
}

QString TRevisedSpinEdit::SaturatedValue(const QString &text)
{
    return text;
}

int TRevisedSpinEdit::SelStart() const
{
    return ::SelStart(lineEdit());
}

void TRevisedSpinEdit::SetSelStart(int start)
{
    lineEdit()->setCursorPosition(start);
}

int TRevisedSpinEdit::SelLength() const
{
    return ::SelLength(lineEdit());
}

void TRevisedSpinEdit::SetSelLength(int length)
{
    const int start = SelStart();
    // Keeps the start; a length of 0 or less leaves just the caret there.
    if (length > 0)
        lineEdit()->setSelection(start, length);
    else
        lineEdit()->setCursorPosition(start);
}

bool TRevisedSpinEdit::IsValidChar(char16_t key) const
{
    // Enter is refused here and so beeps; other control characters pass unless EditorRefuses.
    const bool valid = (key >= '0' && key <= '9') || key == '+' || key == '-'
                       || (key < 32 && key != keychar::Enter);
    return valid && !EditorRefuses(key);
}

bool TRevisedSpinEdit::EditorRefuses(char16_t key) const
{
    // Other control characters, such as copy and paste, pass; the line edit's own read-only state
    // keeps them from changing the text.
    return !Editable() && (key >= 32 || key == keychar::Backspace);
}

bool TRevisedSpinEdit::ValidByRule(char16_t key, bool accepted, bool enterNext) const
{
    bool valid = true;
    // Acceptance is checked first, so a subclass can accept a printable key or Enter.
    if (accepted)
        valid = true;
    else if (key >= 32)
        valid = false;
    else if (key == keychar::Enter)
        valid = enterNext;
    return valid && !EditorRefuses(key);
}

void TRevisedSpinEdit::DoEnter()
{
    Q_EMIT OnEnter();
}

void TRevisedSpinEdit::DoExit()
{
    Q_EMIT OnExit();
}

bool TRevisedSpinEdit::KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up) {
        UpClick();
        return true;
    }
    if (event->key() == Qt::Key_Down) {
        DownClick();
        return true;
    }
    return false;
}

void TRevisedSpinEdit::KeyPress(char16_t &)
{
}

QString TRevisedSpinEdit::WidestText() const
{
    return QStringLiteral("0");
}

void TRevisedSpinEdit::stepBy(int steps)
{
    // stepBy(-3) runs DownClick three times; 0 runs nothing.
    for (int i = 0; i < steps; ++i)
        UpClick();
    for (int i = 0; i > steps; --i)
        DownClick();
}

QAbstractSpinBox::StepEnabled TRevisedSpinEdit::stepEnabled() const
{
    // Both directions stay on while enabled; the value is not checked here.
    return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

QValidator::State TRevisedSpinEdit::validate(QString &input, int &) const
{
    // Only folds case and accepts anything, so checks on the text happen in the key path and in
    // SaturatedValue.
    if (charCase_ == ecUpperCase)
        input = input.toUpper();
    else if (charCase_ == ecLowerCase)
        input = input.toLower();
    return QValidator::Acceptable;
}

QSize TRevisedSpinEdit::sizeHint() const
{
    ensurePolished();
    // Fits WidestText plus a space and 4 pixels; the style adds the frame and buttons around that.
    const int width = fontMetrics().horizontalAdvance(WidestText() + u' ') + 4;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option,
                                     QSize(width, lineEdit()->sizeHint().height()), this);
}

QSize TRevisedSpinEdit::minimumSizeHint() const
{
    return sizeHint();
}

bool TRevisedSpinEdit::event(QEvent *event)
{
    // The base applies the change first; then the line edit follows the new read-only state.
    const bool result = QAbstractSpinBox::event(event);
    if (event->type() == QEvent::ReadOnlyChange)
        SyncEditorReadOnly();
    return result;
}

void TRevisedSpinEdit::keyPressEvent(QKeyEvent *event)
{
    if (KeyDown(event)) {
        event->accept();
        return;
    }
    const QString chars = TypedChars(event);
    if (chars.isEmpty()) {
        PassKey(event);
        return;
    }
    event->accept();
    // Only a lone character passes the event on to the base; a control character among several has
    // no event to replay and is dropped.
    for (const QChar c : chars)
        TypeChar(c.unicode(), chars.size() == 1 ? event : nullptr);
}

void TRevisedSpinEdit::TypeChar(char16_t key, QKeyEvent *event)
{
    if (!IsValidChar(key)) {
        platform::Beep();
        return;
    }
    // KeyPress may zero or change the key; a printable result replaces the selection at the caret.
    KeyPress(key);
    if (key >= 32)
        lineEdit()->insert(QString(QChar(key)));
    else if (key != 0 && event)
        QAbstractSpinBox::keyPressEvent(event);
}

void TRevisedSpinEdit::PassKey(QKeyEvent *event)
{
    // The spin box clears its text on Ctrl+U; that is typing too.
    const bool clearKey = event->key() == Qt::Key_U && (event->modifiers() & Qt::ControlModifier);
    if (clearKey && !Editable()) {
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TRevisedSpinEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusInEvent(event);
    // The base runs for every focus change; selection and DoEnter only when the tracker reports an
    // entry.
    if (!focus_.Enters(event->reason()))
        return;
    // A mouse click keeps the caret where it landed.
    if (autoSelect_ && event->reason() != Qt::MouseFocusReason)
        selectAll();
    DoEnter();
}

void TRevisedSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    if (!focus_.Leaves(event->reason()))
        return;
    const QString text = GetText();
    const QString saturated = SaturatedValue(text);
    // Only a changed text is written back, and painted at once before DoExit runs.
    if (saturated != text) {
        lineEdit()->setText(saturated);
        repaint();
    }
    DoExit();
}

void TRevisedSpinEdit::SyncEditorReadOnly()
{
    lineEdit()->setReadOnly(!Editable());
}
