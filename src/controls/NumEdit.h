#pragma once
#include "controls/FocusTracker.h"

#include <QLineEdit>

#include <cstdint>

// Right-aligned edit for a signed integer of at most MaxDegits decimal digits, shown with
// optional thousands separators (Comma, the locale's separator) and currency mark (Yen, in
// front of the digits). The text is rewritten after every change with the caret kept at the
// same distance from its end. Only digits that keep the number inside MaxDegits, Backspace
// and, with CanNegative, '-' (which negates the value) can be typed; Enter is dropped
// silently, any other key with a beep.
class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(QString Text READ GetText WRITE SetText)

public:
    // The currency mark the text carries with Yen.
    static constexpr char16_t kYenMark = u'\u00A5';

    explicit TNumEdit(QWidget *parent = nullptr);

    int Value() const { return value_; }
    // Shows value; without CanNegative its magnitude (Value keeps the sign).
    void SetValue(int value);
    int MaxDegits() const { return maxDegits_; }
    // 1..9 digits; any other count keeps MaxDegits and allows nine digits.
    void SetMaxDegits(int digits);
    bool Comma() const { return comma_; }
    void SetComma(bool comma);
    bool Yen() const { return yen_; }
    void SetYen(bool yen);
    bool CanNegative() const { return canNegative_; }
    void SetCanNegative(bool canNegative);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }

    QString GetText() const { return text(); }
    // Shows the number text holds (separators and mark allowed); 0 when it holds none.
    void SetText(const QString &text);

Q_SIGNALS:
    void OnEnter();
    void OnExit();

protected:
    // Sets key to 0 when it is dealt with or refused; a key left non-zero is typed.
    virtual void KeyPress(char16_t &key);
    // Rewrites the text after a change, keeping the caret's distance from the end.
    virtual void Change();
    virtual void DoEnter();
    virtual void DoExit();

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Whether typing digit at the caret keeps the number inside the digit limit.
    bool DigitFits(QChar digit) const;
    void Write(int value);

    int value_ = 0;
    int maxDegits_ = 0;
    std::int64_t limit_ = 0;
    bool comma_ = false;
    bool yen_ = false;
    bool canNegative_ = false;
    bool autoSelect_ = true;
    bool changing_ = false;
    TFocusTracker focus_;
};
