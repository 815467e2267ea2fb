#pragma once
#include "controls/ControlTypes.h"
#include "controls/FocusTracker.h"

#include <QAbstractSpinBox>

#include <cstdint>

class QLineEdit;

// Spin box base of the value-entry boxes: an edit box with an up/down button pair.
//
// Keys pass two stages. KeyDown sees every key (Up and Down spin through UpClick and
// DownClick); KeyPress sees each typed character after IsValidChar accepted it (a refused
// character beeps). When focus arrives DoEnter runs; when it leaves, the text is replaced by
// SaturatedValue(text) and DoExit runs. Focus moving to a pop-up menu or another window is
// no leaving. With EditorEnabled off or ReadOnly on, nothing can type, paste or cut; the
// buttons still spin (a read-only box beeps instead).
class TRevisedSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)

public:
    explicit TRevisedSpinEdit(QWidget *parent = nullptr);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool enabled);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase charCase) { charCase_ = charCase; }
    std::int32_t Increment() const { return increment_; }
    void SetIncrement(std::int32_t increment) { increment_ = increment; }
    // Longest text the box takes; 0 = no limit.
    int MaxLength() const;
    void SetMaxLength(int length);

    // The edit text as it stands.
    QString GetText() const;
    // Stores SaturatedValue(text) as the edit text (OnChange fires when it differs).
    virtual void SetText(const QString &text);
    // The text the box keeps for text; here the text itself.
    virtual QString SaturatedValue(const QString &text);

    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);

Q_SIGNALS:
    void OnChange();
    void OnEnter();
    void OnExit();

protected:
    virtual bool IsValidChar(char16_t key) const;
    virtual void UpClick() {}
    virtual void DownClick() {}
    virtual void DoEnter();
    virtual void DoExit();
    // Returns true when the key is used up.
    virtual bool KeyDown(QKeyEvent *event);
    // Sets key to 0 when it is dealt with; a key left non-zero is typed into the edit.
    virtual void KeyPress(char16_t &key);
    // The widest text the box is meant to show, for its size.
    virtual QString WidestText() const;

    // Whether typing, paste and cut may change the text.
    bool Editable() const { return editorEnabled_ && !isReadOnly(); }
    // Printable keys and Backspace are refused while the text cannot change.
    bool EditorRefuses(char16_t key) const;
    // The common key rule: an accepted key is valid, another printable key is not, Enter is
    // valid only with enterNext, other control keys are; then EditorRefuses has its say.
    bool ValidByRule(char16_t key, bool accepted, bool enterNext) const;
    QLineEdit *Editor() const { return lineEdit(); }

    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString &input, int &pos) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void TypeChar(char16_t key, QKeyEvent *event);
    void PassKey(QKeyEvent *event);
    void SyncEditorReadOnly();

    TAlignment alignment_ = taLeftJustify;
    TEditCharCase charCase_ = ecNormal;
    bool editorEnabled_ = true;
    bool autoSelect_ = true;
    std::int32_t increment_ = 1;
    TFocusTracker focus_;
};
