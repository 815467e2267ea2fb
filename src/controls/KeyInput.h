#pragma once
#include "controls/ControlTypes.h"

#include <QString>

class QKeyEvent;
class QLineEdit;

// Codes of the characters a key press types. Ctrl+A .. Ctrl+Z type 1 .. 26.
namespace keychar {
constexpr char16_t CtrlC = 3;
constexpr char16_t Backspace = 8;
constexpr char16_t Enter = 13;
constexpr char16_t CtrlV = 22;
constexpr char16_t CtrlX = 24;
constexpr char16_t CtrlZ = 26;
} // namespace keychar

// The characters a key press types, in order; empty for a key that types none
// (arrows, Delete, Insert, Escape, Tab, Alt combinations, other Ctrl combinations).
QString TypedChars(const QKeyEvent *event);

// The edit's length limit, 0 when it has none.
int LengthLimit(const QLineEdit *edit);

// Start of the selection, or the caret when nothing is selected.
int SelStart(const QLineEdit *edit);
int SelLength(const QLineEdit *edit);

// Drops the selection and leaves the caret at its start.
void CollapseSelection(QLineEdit *edit);

// Replaces the one character at pos (appends at the end) by c; the caret ends after it.
void ReplaceCharAt(QLineEdit *edit, int pos, QChar c);

// A caret at or beyond the limit steps back by one, so overwriting stays inside the text.
void KeepCaretInside(QLineEdit *edit, int limit);

// Insert or overwrite state of a box, as its TOverWrite mode allows.
class TOverwriteTyping {
public:
    TOverWrite Mode() const { return mode_; }
    // Returns true when the mode changed; the state then follows it (overwrite only for owOverWrite).
    bool SetMode(TOverWrite mode);
    bool On() const { return on_; }
    // The Insert key: flips the state in owToggle mode.
    void InsertKey();
    // Focus entry: back to insert unless always overwriting, caret to column (when >= 0),
    // and no selection while overwriting.
    void Enter(QLineEdit *edit, int column);

private:
    TOverWrite mode_ = owInsert;
    bool on_ = false;
};
