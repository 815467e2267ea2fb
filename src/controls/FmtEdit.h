#pragma once
#include "controls/ControlError.h"
#include "controls/DateTimeConv.h"
#include "controls/FocusTracker.h"
#include "controls/KeyInput.h"
#include "controls/ReadValueMark.h"

#include <QLineEdit>

#include <cstdint>

// Raised by a typed accessor of TFmtEdit that does not fit the box's kind.
class EFmtEditError : public EControlError {
public:
    using EControlError::EControlError;
};

// One-line edit holding one value of a kind as text: free text, integer, floating point,
// yes/no, date, time, or text of a given character set. Keys are filtered by kind; dates
// (yyyy/mm/dd), times (hh:mm:ss) and yes/no (Y or N) keep a fixed template typed over in
// place. MinValue / MaxValue are texts (empty = no limit), compared by kind. With
// fmStrictRange a text beyond a limit becomes the limit (when set and when focus leaves);
// otherwise leaving with such a text gives the range message (shown with fmErrMsg) and the
// focus comes back unless fmErrNext.
class TFmtEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)

public:
    enum TFmtKind { fkAll, fkInt, fkFloat, fkYesNo, fkDate, fkTime, fkAppoint };
    enum TFmtMode {
        fmStrictRange = 0x01, // saturate the text to the limits
        fmIllegalBeep = 0x02, // beep on refused keys and on saturation
        fmErrMsg = 0x04,      // show the range / invalid-input message on leaving
        fmErrNext = 0x08,     // let the focus move on after an error
        fmArrowNext = 0x10,   // Up / Down move to the previous / next control
        fmEnterNext = 0x20,   // Enter moves to the next control
        fmThousands = 0x40,   // show thousands separators
    };
    Q_DECLARE_FLAGS(TFmtModes, TFmtMode)

    explicit TFmtEdit(QWidget *parent = nullptr);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    int Decimals() const { return decimals_; }
    void SetDecimals(int decimals) { decimals_ = decimals; }
    int EnterColumn() const { return enterColumn_; }
    void SetEnterColumn(int column) { enterColumn_ = column; }
    TFmtKind FmtKind() const { return kind_; }
    void SetFmtKind(TFmtKind kind);
    TFmtModes FmtModes() const { return modes_; }
    void SetFmtModes(TFmtModes modes);
    QString MaxValue() const { return max_; }
    void SetMaxValue(const QString &value);
    QString MinValue() const { return min_; }
    void SetMinValue(const QString &value);
    TOverWrite OverWriteMode() const { return typing_.Mode(); }
    void SetOverWriteMode(TOverWrite mode);
    bool Overwriting() const { return typing_.On(); }
    QString ValidChars() const { return validChars_; }
    void SetValidChars(const QString &chars);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase charCase) { charCase_ = charCase; }
    // Longest text; 0 = no limit.
    int MaxLength() const { return LengthLimit(this); }
    void SetMaxLength(int length) { setMaxLength(length > 0 ? length : 32767); }

    // The value text (thousands separators removed).
    QString GetText() const;
    // Sets the value text: saturated with fmStrictRange, separated with fmThousands.
    void SetText(const QString &text);
    // Shows a value text read from a device as it is, also one beyond the limits: such a
    // text is marked (red, with a tip naming the range) and passes the limit checks until
    // it changes, so that an untouched field gives back what was read.
    void ShowReadText(const QString &text);
    // Whether the field shows a read text beyond its limits.
    bool ShowsOutOfRangeValue() const { return !readText_.isEmpty(); }
    QString GetEditText() const { return text(); }
    void SetEditText(const QString &text) { setText(text); }

    QString SaturatedValue(const QString &text);
    bool IsAboveMax(const QString &text) const;
    bool IsBelowMin(const QString &text) const;
    bool IsOutOfRange() const;
    bool IsValidStr(const QString &text) const;
    // The box holds no value (blank, or the blank template).
    bool IsSpace() const;
    // A number field holding a sign or decimal separator with no digit, which reads as 0.
    bool ReadsAsZero() const;
    // Saturates and normalises the text; returns whether it changed.
    bool ReformatText();
    // Puts the thousands separators back in place, keeping the caret among the same digits.
    void ReformatEditText();
    QString InsComma(const QString &text) const;
    QString DelComma(const QString &text) const;
    // Thousands separators among the first n characters of text.
    int CountLeftComma(const QString &text, int n) const;

    // Result of the last exit check: its message ("" when it passed) and whether it passed.
    QString ErrMessage() const { return message_; }
    bool InputValid() const { return inputValid_; }

    virtual bool GetAsBoolean() const;
    virtual std::int64_t GetAsCurrency() const;
    virtual TDateTime GetAsDateTime() const;
    virtual double GetAsFloat() const;
    virtual std::int32_t GetAsInteger() const;
    virtual void SetAsBoolean(bool value);
    virtual void SetAsCurrency(std::int64_t value);
    virtual void SetAsDateTime(TDateTime value);
    virtual void SetAsFloat(double value);
    virtual void SetAsInteger(std::int32_t value);

Q_SIGNALS:
    void OnEnter();
    void OnExit();

protected:
    virtual void DoEnter();
    virtual void DoExit();
    EFmtEditError AccessError(const QString &typeName) const;

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool IsDateOrTime() const { return kind_ == fkDate || kind_ == fkTime; }
    bool IsNumber() const { return kind_ == fkInt || kind_ == fkFloat; }
    QChar TemplateSeparator() const;
    QString BlankTemplate() const;
    // The template text of a date or time: canonical, or blank when it names none.
    QString TemplateText(const QString &text) const;
    bool IsSeparator(QChar c) const;
    bool InValidChars(QChar c) const;
    QChar Cased(QChar c) const;
    int Compare(const QString &a, const QString &b) const;
    QString CheckedLimit(const QString &value, const QString &other, bool isMax) const;
    QString RangeMessage() const;
    void Refuse() const;
    void ReportInvalidEntry();

    void KeyDown(QKeyEvent *event);
    void KeyPress(char16_t key, QKeyEvent *event);
    void Backspace(QKeyEvent *event);
    void Enter(QKeyEvent *event);
    char16_t Filter(char16_t key, bool &replace) const;
    void Place(QChar key, bool replace);
    void Paste(const QString &clip);
    bool PasteFits(const QString &clip) const;
    bool HasDefaultButton() const;

    TAlignment alignment_ = taLeftJustify;
    int decimals_ = 2;
    int enterColumn_ = -1;
    TFmtKind kind_ = fkAll;
    TFmtModes modes_ = TFmtModes(fmStrictRange | fmIllegalBeep);
    QString max_;
    QString min_;
    QString validChars_;
    TEditCharCase charCase_ = ecNormal;
    TOverwriteTyping typing_;
    QString message_;
    bool inputValid_ = true;
    bool fixed_ = false;
    TFocusTracker focus_;
    QString readText_;       // a read value text beyond the limits, as shown; empty when none
    ReadValueMark readMark_; // on while readText_ is shown
    void forgetReadText();
    bool showsReadText(const QString &text) const { return !readText_.isEmpty() && text == readText_; }
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFmtEdit::TFmtModes)
