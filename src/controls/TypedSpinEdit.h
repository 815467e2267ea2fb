#pragma once
#include "controls/KeyInput.h"
#include "controls/RevisedSpinEdit.h"

#include <bitset>

// Where one spin step up (or down) from value goes. An inverted range (max < min) has no
// limits; with wrap a value at one limit jumps to the other; a step that would pass a limit
// stops at it. less, add and sub give the number type its order and arithmetic.
template <typename T, typename Less, typename Add, typename Sub>
T SpinTarget(bool up, T value, T min, T max, T increment, bool wrap, Less less, Add add, Sub sub)
{
    if (less(max, min))
        return up ? add(value, increment) : sub(value, increment);
    const T limit = up ? max : min;
    if (wrap && value == limit)
        return up ? min : max;
    // Room for one more step: value <= max - increment, or value >= min + increment.
    const bool room = up ? !less(sub(max, increment), value) : !less(value, add(min, increment));
    if (room)
        return up ? add(value, increment) : sub(value, increment);
    return limit;
}

// Spin box for a number typed from a set of accepted characters. Typing inserts or
// overwrites as OverWriteMode says (Insert toggles in owToggle); a typed sign goes to the
// front and replaces a sign there; Ctrl+V is refused (the context menu still pastes); Enter
// moves the focus on when EnterNext() says so, else it is refused. On entry the caret goes
// to EnterColumn (when >= 0).
class TTypedSpinEdit : public TRevisedSpinEdit {
    Q_OBJECT

public:
    using TRevisedSpinEdit::TRevisedSpinEdit;

    // Caret column set when focus arrives; negative = none.
    int EnterColumn() const { return enterColumn_; }
    void SetEnterColumn(int column) { enterColumn_ = column; }
    TOverWrite OverWriteMode() const { return typing_.Mode(); }
    void SetOverWriteMode(TOverWrite mode) { typing_.SetMode(mode); }
    // Current typing state: true while typing overwrites.
    bool Overwriting() const { return typing_.On(); }

protected:
    virtual bool EnterNext() const = 0;
    bool Accepted(char16_t key) const { return key < accepted_.size() && accepted_[key]; }
    void ClearAccepted() { accepted_.reset(); }
    void Accept(char16_t key) { accepted_.set(key); }

    bool IsValidChar(char16_t key) const override;
    void DoEnter() override;
    bool KeyDown(QKeyEvent *event) override;
    void KeyPress(char16_t &key) override;

private:
    int enterColumn_ = -1;
    TOverwriteTyping typing_;
    std::bitset<256> accepted_;
};
