#pragma once
#include "controls/ControlError.h"
#include "controls/RevisedSpinEdit.h"

#include <array>
#include <bitset>

// Raised for a bad list, an undefined key or a key outside '!'..'~'.
class ESelEditError : public EControlError {
public:
    using EControlError::EControlError;
};

// Spin box that selects one item of a short keyed list. SelectStr holds the list as
// "key:text" entries separated by commas, each key one printable ASCII character. The box
// shows the selected item's text; its Value is the key. Typing a key selects its item
// (either case unless smCaseSensitive); the spin buttons, Up / Down and the space bar step
// through the items in key order. A text that names no item becomes the lowest item's text
// with a beep, when set and when focus leaves.
class TSelEdit : public TRevisedSpinEdit {
    Q_OBJECT

public:
    enum TSelEditMode {
        smArrowWrap = 0x1,     // stepping past the last item goes to the first, and back
        smEnterNext = 0x2,     // Enter moves the focus to the next control
        smCaseSensitive = 0x4, // keys are told apart by case
        smAddHint = 0x8,       // the list text is shown in the tool tip
    };
    Q_DECLARE_FLAGS(TSelEditModes, TSelEditMode)

    explicit TSelEdit(QWidget *parent = nullptr);

    QString SelectStr() const { return selectStr_; }
    // Reads a new list and re-selects the current key. A text without any "key:text" entry
    // raises ESelEditError and leaves the list empty.
    void SetSelectStr(const QString &list);
    TSelEditModes EditModes() const { return modes_; }
    void SetEditModes(TSelEditModes modes);

    char Value() const { return value_; }
    // Selects key (or its other case); an undefined key selects the nearest end of the list
    // with a beep. Raises ESelEditError when the list is empty.
    void SetValue(char key);
    // Highest and lowest defined key (0 and 127 when none is).
    char MaxValue() const { return max_; }
    char MinValue() const { return min_; }

    // The text of key; raises ESelEditError for an undefined key.
    QString GetSelItems(char key) const;
    // Defines key with text, or removes it with an empty text; keys outside '!'..'~' raise
    // ESelEditError.
    void SetSelItems(char key, const QString &text);
    // The lowest key whose text is text (blanks around either ignored); 0 when none is.
    char GetKey(const QString &text) const;

    void SetText(const QString &text) override;
    QString SaturatedValue(const QString &text) override;

protected:
    bool IsValidChar(char16_t key) const override;
    void UpClick() override;
    void DownClick() override;
    void DoEnter() override;
    // The key of the text that is left (a paste or cut may have changed it).
    void DoExit() override;
    void KeyPress(char16_t &key) override;
    QString WidestText() const override;

private:
    bool Defined(int key) const { return key >= 0 && key < int(defined_.size()) && defined_[key]; }
    bool HasList() const { return defined_.any(); }
    // key, or without smCaseSensitive its upper- or lower-case form, when defined; else 0.
    char Match(int key) const;
    void Select(int key);
    void Spin(bool up);
    void ShowInHint(bool shown, const QString &list);
    QString Name() const { return objectName(); }

    QString selectStr_;
    TSelEditModes modes_ = smArrowWrap;
    char value_ = 0;
    char max_ = 127;
    char min_ = 0;
    std::array<QString, 128> items_;
    std::bitset<128> defined_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSelEdit::TSelEditModes)
