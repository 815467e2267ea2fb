/*
 * Drives the integer edit control and its text-number converters through data-driven Qt test rows,
 * checking shown text, stored value, limits and radix after each call and counting beeps through
 * the platform beep counter. Rows use a negative radix for a signed field and a positive one for
 * an unsigned field, whose full range is written as min 0, max -1. Most tests reset the beep count
 * after their setup, so only the call under test is counted. Focus, typing and menu tests put the
 * control in a ControlHost between a widget before and one after it. They send key scripts such as
 * {Up}, {BS} or {Tab} through qv5test::Keys, and Tab is how leaving the field is triggered.
 */
#include "ControlHost.h"
#include "KeyScript.h"
#include "ModalDriver.h"

#include "controls/IntConv.h"
#include "controls/IntEdit.h"
#include "platformui/Beep.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QtTest>

namespace {

// The signed bounds the rows expect. The lower one is -2147483647, one above the 32-bit minimum,
// which is what stol gives for "-2147483648".
constexpr std::int32_t kSignedMin = -2147483647;
constexpr std::int32_t kSignedMax = 2147483647;

// The radix is set before the limits because SetRadix may rewrite the limits (see the setRadix
// rows). Setting the limits afterwards leaves them exactly as the row gives them.
void Configure(TIntEdit *edit, int radix, std::int32_t min, std::int32_t max)
{
    edit->SetRadix(radix);
    edit->SetMinValue(min);
    edit->SetMaxValue(max);
}

} // namespace

// QTest runs each private slot as a test function; each *_data slot fills the rows its namesake
// fetches with QFETCH and checks with QTEST.
class IntEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init before every test function and data row, so tests that read BeepCount
    // without resetting it, such as emptyTextReadsZero, start from zero.
    void init() { platform::ResetBeepCount(); }

    // ---- Number text ------------------------------------------------------------------------

    void stolReads_data()
    {
        // value is an int, so an unsigned result above 2147483647 shows as negative: 4294967295
        // reads as -1. end is the index where reading stopped.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("radix");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("end");
        QTest::newRow("decimal") << "123" << -10 << 123 << 3;
        // "  -42" skips two blanks and ends at 5, the text's end, while "12-3" stops on the minus
        // at index 2.
        QTest::newRow("blanks and sign") << "  -42" << -10 << -42 << 5;
        QTest::newRow("stops at a non-digit") << "12-3" << -10 << 12 << 2;
        // On overflow the value saturates and end stops one short of the text: "2147483648" gives
        // 2147483647 with end 9 of 10, and "4294967296" unsigned gives all bits set with end 9.
        QTest::newRow("signed overflow saturates") << "2147483648" << -10 << kSignedMax << 9;
        QTest::newRow("negative overflow gives -2147483647") << "-2147483648" << -10 << kSignedMin << 10;
        QTest::newRow("unsigned maximum") << "4294967295" << 10 << -1 << 10;
        QTest::newRow("unsigned overflow") << "4294967296" << 10 << -1 << 9;
        // A radix of 16 accepts a 0x or $ prefix. Radix 0 picks the base from the text: 0x or $
        // for 16, a leading 0 for 8, otherwise 10.
        QTest::newRow("0x prefix") << "0x1F" << 16 << 31 << 4;
        QTest::newRow("$ prefix") << "$ff" << 16 << 255 << 3;
        QTest::newRow("radix 0 hex") << "0x10" << 0 << 16 << 4;
        QTest::newRow("radix 0 dollar") << "$10" << 0 << 16 << 3;
        QTest::newRow("radix 0 octal") << "010" << 0 << 8 << 3;
        QTest::newRow("radix 0 decimal") << "10" << 0 << 10 << 2;
        // In base 8, "19" stops at the 9 with value 1 and end 1. Radix 37 reads no digit and
        // leaves end 0.
        QTest::newRow("digit beyond the radix stops") << "19" << 8 << 1 << 1;
        QTest::newRow("base 36 letters") << "zz" << 36 << 1295 << 2;
        QTest::newRow("radix beyond 36 reads nothing") << "12" << 37 << 0 << 0;
        QTest::newRow("empty") << "" << -10 << 0 << 0;
        // In an unsigned radix "-1" is read as 1 negated, which wraps to all bits set and compares
        // as -1 here.
        QTest::newRow("minus in unsigned wraps") << "-1" << 16 << -1 << 2;
    }
    void stolReads()
    {
        QFETCH(QString, text);
        QFETCH(int, radix);
        QFETCH(int, value);
        // Starts at -1, so a call that never writes end fails the end check, since every row
        // expects at least 0.
        qsizetype end = -1;
        QCOMPARE(stol(text, &end, radix), value);
        QTEST(int(end), "end");
    }

    void ltosWrites_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("radix");
        QTest::addColumn<QString>("text");
        // A negative radix writes the value signed, a positive one as its unsigned 32-bit pattern,
        // and digits above 9 come out upper case: -1 gives "-1" in -16 and "FFFFFFFF" in 16.
        QTest::newRow("hex") << 255 << -16 << "FF";
        QTest::newRow("unsigned -1") << -1 << 16 << "FFFFFFFF";
        QTest::newRow("signed -1") << -1 << -16 << "-1";
        // int(0x80000000) is the 32-bit minimum. Written signed it keeps its full magnitude,
        // although stol reads that text back as -2147483647.
        QTest::newRow("most negative") << int(0x80000000) << -10 << "-2147483648";
        QTest::newRow("zero") << 0 << 2 << "0";
        QTest::newRow("binary") << 5 << 2 << "101";
        QTest::newRow("base 36") << 35 << 36 << "Z";
        // A radix of 1 or 37 writes no digits. A negative value in a signed radix still gets its
        // minus sign, so -5 in -37 gives "-".
        QTest::newRow("bad radix") << 5 << 1 << "";
        QTest::newRow("bad radix, negative signed") << -5 << -37 << "-";
    }
    void ltosWrites()
    {
        QFETCH(int, value);
        QFETCH(int, radix);
        QTEST(ltos(value, radix), "text");
    }

    // ---- Value, text and saturation ---------------------------------------------------------

    void setValueSaturates_data()
    {
        QTest::addColumn<int>("radix");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        // SetValue clamps to the limits and beeps once when it had to: 300 in 0..255 shows FF, and
        // -1 shows 0.
        QTest::newRow("above the range") << -16 << 0 << 255 << 300 << "FF" << 1;
        QTest::newRow("below the range") << -16 << 0 << 255 << -1 << "0" << 1;
        QTest::newRow("inside") << -16 << 0 << 255 << 171 << "AB" << 0;
        // In an unsigned radix, max -1 stands for FFFFFFFF, so 0..-1 spans every value and -1
        // shows as FFFFFFFF without a beep.
        QTest::newRow("unsigned full range") << 16 << 0 << -1 << -1 << "FFFFFFFF" << 0;
        QTest::newRow("signed default range") << -16 << kSignedMin << kSignedMax << -1 << "-1" << 0;
        // A min above the max sets no limits at all: 100 stays 100 and nothing beeps.
        QTest::newRow("inverted range has no limits") << -10 << 10 << 5 << 100 << "100" << 0;
    }
    void setValueSaturates()
    {
        QFETCH(int, radix);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, value);
        TIntEdit edit;
        Configure(&edit, radix, min, max);
        // Reset after Configure so that beeps from setting the radix or limits are not counted.
        platform::ResetBeepCount();
        edit.SetValue(value);
        QTEST(edit.GetText(), "text");
        QTEST(platform::BeepCount(), "beeps");
    }

    void setTextSaturates_data()
    {
        QTest::addColumn<int>("radix");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        // The text is kept as typed unless its number overflowed or lies outside the limits.
        // "-2147483648" overflows and is rewritten as -2147483647 with a beep, although that value
        // is in range.
        QTest::newRow("-2147483648 signed") << -10 << kSignedMin << kSignedMax << "-2147483648" << "-2147483647" << 1;
        QTest::newRow("4294967296 unsigned") << 10 << 0 << -1 << "4294967296" << "4294967295" << 1;
        QTest::newRow("FFFFFFFF unsigned") << 16 << 0 << -1 << "FFFFFFFF" << "FFFFFFFF" << 0;
        // A number read in range leaves the text alone: leading zeros stay, and so do characters
        // after the point where reading stopped ("12-3" reads 12).
        QTest::newRow("leading zeros stay") << -10 << 0 << 255 << "007" << "007" << 0;
        // Empty text counts as 0. It stays empty when 0 is in range; otherwise it becomes the
        // minimum with a beep.
        QTest::newRow("empty stays when 0 is in range") << -10 << 0 << 255 << "" << "" << 0;
        QTest::newRow("empty below the minimum") << -10 << 1 << 255 << "" << "1" << 1;
        // In a 0..FF field, "-5" wraps to a large unsigned value above 255 and shows FF. In the
        // full unsigned range the same text is in range and stays.
        QTest::newRow("minus in a 0..FF field") << 16 << 0 << 255 << "-5" << "FF" << 1;
        QTest::newRow("trailing characters stay") << -10 << 0 << 255 << "12-3" << "12-3" << 0;
        QTest::newRow("minus in an unsigned full range stays") << 16 << 0 << -1 << "-5" << "-5" << 0;
        // Text with no digit of the radix: "abc" in a signed decimal field stays, only
        // upper-cased, while "xyz" in an unsigned 0..FF field is replaced by 0 with one beep.
        QTest::newRow("letters in a signed field stay") << -10 << kSignedMin << kSignedMax << "abc" << "ABC" << 0;
        QTest::newRow("stop at the signed maximum") << -10 << kSignedMin << kSignedMax << "99999999999x" << "2147483647" << 1;
        QTest::newRow("stop at the unsigned minimum") << 16 << 0 << 255 << "xyz" << "0" << 1;
    }
    void setTextSaturates()
    {
        QFETCH(int, radix);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QString, text);
        TIntEdit edit;
        Configure(&edit, radix, min, max);
        platform::ResetBeepCount();
        edit.SetText(text);
        QTEST(edit.GetText(), "shown");
        QTEST(platform::BeepCount(), "beeps");
    }

    // A null string reads back as 0, and setting it does not beep.
    void emptyTextReadsZero()
    {
        TIntEdit edit;
        edit.SetText(QString());
        QCOMPARE(edit.GetValue(), 0);
        QCOMPARE(platform::BeepCount(), 0);
    }

    // ---- Radix ------------------------------------------------------------------------------

    void setRadix_data()
    {
        // from, min, max and value set up the field before SetRadix(to). radix, newMin, newMax,
        // text and beeps are what the field holds afterwards.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("radix");
        QTest::addColumn<int>("newMin");
        QTest::addColumn<int>("newMax");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        // Switching the default signed limits to an unsigned radix turns them into the full range
        // 0..-1, and switching back restores the signed defaults. Any other limits are left as
        // they are.
        QTest::newRow("signed default to unsigned")
            << -10 << kSignedMin << kSignedMax << 255 << 16 << 16 << 0 << -1 << "FF" << 0;
        QTest::newRow("unsigned full back to signed")
            << 16 << 0 << -1 << 255 << -10 << -10 << kSignedMin << kSignedMax << "255" << 0;
        QTest::newRow("0..255 is never touched") << -10 << 0 << 255 << 200 << 16 << 16 << 0 << 255 << "C8" << 0;
        // Kept under radix 16, -5..255 reads as FFFFFFFB..FF, an inverted range with no limits, so
        // the value -1 shows as FFFFFFFF without a beep.
        QTest::newRow("-5..255 is inverted unsigned")
            << -10 << -5 << 255 << -1 << 16 << 16 << -5 << 255 << "FFFFFFFF" << 0;
        // Radix 0, 1 and 37 are each refused with one beep, and radix, limits and text stay as
        // they were.
        QTest::newRow("radix 0 refused") << -10 << 0 << 255 << 12 << 0 << -10 << 0 << 255 << "12" << 1;
        QTest::newRow("radix 1 refused") << -10 << 0 << 255 << 12 << 1 << -10 << 0 << 255 << "12" << 1;
        QTest::newRow("radix 37 refused") << -10 << 0 << 255 << 12 << 37 << -10 << 0 << 255 << "12" << 1;
        QTest::newRow("binary") << -10 << 0 << 255 << 5 << 2 << 2 << 0 << 255 << "101" << 0;
    }
    void setRadix()
    {
        QFETCH(int, from);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, value);
        QFETCH(int, to);
        TIntEdit edit;
        Configure(&edit, from, min, max);
        edit.SetValue(value);
        // Reset after SetValue so that only beeps from SetRadix count.
        platform::ResetBeepCount();
        edit.SetRadix(to);
        QTEST(edit.Radix(), "radix");
        QTEST(edit.MinValue(), "newMin");
        QTEST(edit.MaxValue(), "newMax");
        QTEST(edit.GetText(), "text");
        QTEST(platform::BeepCount(), "beeps");
    }

    // Setting radix -10 on a field showing "007" must neither reformat the leading zeros nor emit
    // OnChange.
    void setRadixToTheSameKeepsTheText()
    {
        TIntEdit edit;
        edit.SetText(QStringLiteral("007"));
        // The spy is created after SetText so that the change from writing "007" is not counted.
        QSignalSpy changes(&edit, &TIntEdit::OnChange);
        edit.SetRadix(-10);
        QCOMPARE(edit.GetText(), QStringLiteral("007"));
        QCOMPARE(changes.count(), 0);
    }

    // ---- Spinning ---------------------------------------------------------------------------

    void spin_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("increment");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        // Up and Down step by the increment and stop at the limits. With imArrowWrap they jump to
        // the other limit instead, so 255 up becomes 0.
        QTest::newRow("up") << 0 << 255 << 1 << false << false << "5" << "{Up}" << "6" << 0;
        QTest::newRow("down") << 0 << 255 << 1 << false << false << "5" << "{Down}" << "4" << 0;
        QTest::newRow("up at the maximum stays") << 0 << 255 << 1 << false << false << "255" << "{Up}" << "255" << 0;
        QTest::newRow("up at the maximum wraps") << 0 << 255 << 1 << true << false << "255" << "{Up}" << "0" << 0;
        QTest::newRow("down at the minimum stays") << 0 << 255 << 1 << false << false << "0" << "{Down}" << "0" << 0;
        QTest::newRow("down at the minimum wraps") << 0 << 255 << 1 << true << false << "0" << "{Down}" << "255" << 0;
        // A step that would pass a limit lands on it: 250 + 10 gives 255, and 5 - 10 gives 0.
        QTest::newRow("step stops at the maximum") << 0 << 255 << 10 << false << false << "250" << "{Up}" << "255" << 0;
        QTest::newRow("step stops at the minimum") << 0 << 255 << 10 << false << false << "5" << "{Down}" << "0" << 0;
        // With min 10 above max 5 there are no limits: 7 steps twice to 9, and 0 steps down to -1.
        QTest::newRow("inverted range steps on") << 10 << 5 << 1 << false << false << "7" << "{Up}{Up}" << "9" << 0;
        QTest::newRow("inverted range goes negative") << 10 << 5 << 1 << false << false << "0" << "{Down}" << "-1" << 0;
        // At the signed maximum, Up stays at 2147483647 without wrapping to a negative value and
        // without a beep.
        QTest::newRow("signed maximum stays") << kSignedMin << kSignedMax << 1 << false << false << "2147483647"
                                              << "{Up}" << "2147483647" << 0;
        // Read-only refuses each arrow with a beep, so two keys give two beeps and the text is
        // unchanged.
        QTest::newRow("read-only beeps") << 0 << 255 << 1 << false << true << "5" << "{Up}{Down}" << "5" << 2;
        // Empty text spins as 0, so Up gives 1.
        QTest::newRow("empty text spins from 0") << 0 << 255 << 1 << false << false << "" << "{Up}" << "1" << 0;
    }
    void spin()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, increment);
        QFETCH(bool, wrap);
        QFETCH(bool, readOnly);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        ControlHost<TIntEdit> host;
        TIntEdit *edit = host.control;
        Configure(edit, -10, min, max);
        edit->SetIncrement(increment);
        // A default-constructed TIntEditModes clears every mode, so the rows without wrap stop at
        // the limits.
        edit->SetEditModes(wrap ? TIntEdit::imArrowWrap : TIntEdit::TIntEditModes());
        edit->SetText(start);
        edit->SetReadOnly(readOnly);
        // Focus must succeed before keys are sent; entering the field runs the enter handling
        // checked in enterSelectsOrPlacesTheCaret.
        QVERIFY(host.Focus());
        platform::ResetBeepCount();
        qv5test::Keys(edit, keys);
        QTEST(edit->GetText(), "text");
        QTEST(platform::BeepCount(), "beeps");
    }

    void spinButtonsStepWithTheMouse()
    {
        ControlHost<TIntEdit> host;
        TIntEdit *edit = host.control;
        Configure(edit, -10, 0, 255);
        edit->SetValue(5);
        QVERIFY(host.Focus());
        // The button rectangles come from the widget's own style as spin box up and down
        // subcontrols, so the clicks land where the current style draws them. Two clicks up take 5
        // to 7, and one down gives 6.
        QStyleOptionSpinBox option;
        option.initFrom(edit);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        const QRect up = edit->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, edit);
        const QRect down = edit->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, edit);
        QTest::mouseClick(edit, Qt::LeftButton, {}, up.center());
        QTest::mouseClick(edit, Qt::LeftButton, {}, up.center());
        QCOMPARE(edit->GetValue(), 7);
        QTest::mouseClick(edit, Qt::LeftButton, {}, down.center());
        QCOMPARE(edit->GetValue(), 6);
    }

    // ---- Typing -----------------------------------------------------------------------------

    void typing_data()
    {
        QTest::addColumn<int>("radix");
        // mode holds a TOverWrite value cast to int for the data column. maxLength 0 is passed to
        // SetMaxLength unchanged.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("editorEnabled");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret"); // -1: everything selected
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        // With a signed radix a sign key goes to the front whatever the caret: "-" at 2 in "12"
        // gives "-12". A sign typed over an existing sign replaces it.
        QTest::newRow("minus puts the sign in front") << -16 << int(owInsert) << 0 << true << "12" << 2 << "-" << "-12" << 0;
        QTest::newRow("plus replaces the sign") << -16 << int(owInsert) << 0 << true << "-12" << 3 << "+" << "+12" << 0;
        QTest::newRow("minus replaces plus") << -16 << int(owInsert) << 0 << true << "+12" << 1 << "-" << "-12" << 0;
        // An unsigned radix refuses both signs, one beep per key.
        QTest::newRow("sign refused unsigned") << 16 << int(owInsert) << 0 << true << "12" << 2 << "-+" << "12" << 2;
        // Hex letters are upper-cased as typed. "g" is beyond base 16 and beeps; in octal "97",
        // the 9 beeps and only the 7 is kept.
        QTest::newRow("hex letters upper case") << 16 << int(owInsert) << 0 << true << "" << 0 << "ab" << "AB" << 0;
        QTest::newRow("letter beyond the radix") << 16 << int(owInsert) << 0 << true << "" << 0 << "g" << "" << 1;
        QTest::newRow("digit beyond the radix") << -8 << int(owInsert) << 0 << true << "" << 0 << "97" << "7" << 1;
        // A digit typed before the sign, or over a selection that starts with the sign, replaces
        // the sign: "-12" becomes "512". A selection with no sign is replaced completely.
        QTest::newRow("digit over a sign replaces it") << -10 << int(owInsert) << 0 << true << "-12" << 0 << "5" << "512" << 0;
        QTest::newRow("digit over a selection from the sign replaces the sign")
            << -10 << int(owInsert) << 0 << true << "-12" << -1 << "5" << "512" << 0;
        QTest::newRow("digit over a selection without a sign replaces it all")
            << -10 << int(owInsert) << 0 << true << "123" << -1 << "5" << "5" << 0;
        QTest::newRow("insert mode inserts") << -10 << int(owInsert) << 0 << true << "123" << 0 << "9" << "9123" << 0;
        // Overwrite mode replaces from the caret: "98" at 0 over "123" gives "983".
        QTest::newRow("overwrite mode replaces") << -10 << int(owOverWrite) << 0 << true << "123" << 0 << "98" << "983" << 0;
        // With MaxLength 3 and the caret at 2 of "123", the 4 replaces the 3. The 5, typed at the
        // end, then overwrites the last character instead of growing the text, giving "125".
        QTest::newRow("overwrite stays inside MaxLength")
            << -10 << int(owOverWrite) << 3 << true << "123" << 2 << "45" << "125" << 0;
        // In overwrite mode a sign goes to the front over the first digit: "123" becomes "-23".
        QTest::newRow("overwrite puts the sign over the first digit")
            << -10 << int(owOverWrite) << 0 << true << "123" << 2 << "-" << "-23" << 0;
        // In toggle mode one Insert switches to overwrite and a second switches back. In plain
        // insert mode Insert changes nothing.
        QTest::newRow("Insert toggles to overwrite") << -10 << int(owToggle) << 0 << true << "123" << 0 << "{Ins}9" << "923" << 0;
        QTest::newRow("Insert toggles back") << -10 << int(owToggle) << 0 << true << "123" << 0 << "{Ins}{Ins}9" << "9123" << 0;
        QTest::newRow("Insert does nothing in insert mode") << -10 << int(owInsert) << 0 << true << "123" << 0 << "{Ins}9" << "9123" << 0;
        QTest::newRow("Backspace") << -10 << int(owInsert) << 0 << true << "123" << 3 << "{BS}" << "12" << 0;
        // Ctrl+V, Enter, space and letters are each refused with one beep per key.
        QTest::newRow("Ctrl+V refused") << -10 << int(owInsert) << 0 << true << "12" << 2 << "{CtrlV}" << "12" << 1;
        QTest::newRow("Enter refused") << -10 << int(owInsert) << 0 << true << "12" << 2 << "{Enter}" << "12" << 1;
        QTest::newRow("space and letters refused") << -10 << int(owInsert) << 0 << true << "12" << 2 << " x" << "12" << 2;
        // With the editor disabled, digits and Backspace beep. Delete and both cut keys change
        // nothing and stay silent.
        QTest::newRow("editor disabled refuses digits and Backspace")
            << -10 << int(owInsert) << 0 << false << "12" << 2 << "3{BS}" << "12" << 2;
        QTest::newRow("editor disabled keeps Delete out") << -10 << int(owInsert) << 0 << false << "12" << 0 << "{Del}" << "12" << 0;
        QTest::newRow("editor disabled keeps cut out") << -10 << int(owInsert) << 0 << false << "12" << -1 << "{CtrlX}{ShiftDel}"
                                                      << "12" << 0;
        QTest::newRow("Ctrl+X cuts") << -10 << int(owInsert) << 0 << true << "12" << -1 << "{CtrlX}" << "" << 0;
    }
    void typing()
    {
        QFETCH(int, radix);
        QFETCH(int, mode);
        QFETCH(int, maxLength);
        QFETCH(bool, editorEnabled);
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        // A known clipboard text, so that any paste getting through would turn the field into
        // "99".
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        ControlHost<TIntEdit> host;
        TIntEdit *edit = host.control;
        edit->SetRadix(radix);
        edit->SetOverWriteMode(TOverWrite(mode));
        edit->SetMaxLength(maxLength);
        edit->SetEditorEnabled(editorEnabled);
        edit->SetText(start);
        QVERIFY(host.Focus());
        // -1 in the caret column selects everything; any other value places the caret at that
        // index.
        if (caret < 0) {
            edit->selectAll();
        } else {
            edit->SetSelStart(caret);
        }
        // Reset after setup so that only the keys in the row are counted.
        platform::ResetBeepCount();
        qv5test::Keys(edit, keys);
        QTEST(edit->GetText(), "text");
        QTEST(platform::BeepCount(), "beeps");
    }

    // Read-only refuses a digit and Backspace with one beep each and keeps "12".
    void readOnlyRefusesTyping()
    {
        ControlHost<TIntEdit> host;
        host.control->SetReadOnly(true);
        host.control->SetText(QStringLiteral("12"));
        QVERIFY(host.Focus());
        platform::ResetBeepCount();
        qv5test::Keys(host.control, QStringLiteral("5{BS}"));
        QCOMPARE(host.control->GetText(), QStringLiteral("12"));
        QCOMPARE(platform::BeepCount(), 2);
    }

    // imEnterNext makes Enter move focus to the next widget, without the beep Enter gives in the
    // typing rows and without touching the text.
    void enterMovesToTheNextControl()
    {
        ControlHost<TIntEdit> host;
        host.control->SetEditModes(TIntEdit::imEnterNext);
        host.control->SetText(QStringLiteral("12"));
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, QStringLiteral("{Enter}"));
        // The focus move is polled with QTRY_VERIFY so that events still queued get processed
        // before the check.
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), QStringLiteral("12"));
        QCOMPARE(platform::BeepCount(), 0);
    }

    // ---- Focus ------------------------------------------------------------------------------

    void leavingSaturates_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        // Leaving with Tab saturates once: "300" in 0..255 becomes 255 and "5" in 10..255 becomes
        // 10, each with one beep.
        QTest::newRow("above") << 0 << 255 << "300" << "255" << 1;
        QTest::newRow("below") << 10 << 255 << "5" << "10" << 1;
        QTest::newRow("inside") << 0 << 255 << "200" << "200" << 0;
        // Backspace on the full selection empties the field. Empty text stays when 0 is in range;
        // otherwise it becomes the minimum with a beep.
        QTest::newRow("empty in range stays empty") << 0 << 255 << "{BS}" << "" << 0;
        QTest::newRow("empty below the minimum") << 1 << 255 << "{BS}" << "1" << 1;
        // A lone minus stays as typed on leaving in a -5..255 field, without a beep.
        QTest::newRow("lone minus stays") << -5 << 255 << "{BS}-" << "-" << 0;
    }
    void leavingSaturates()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QString, typed);
        ControlHost<TIntEdit> host;
        Configure(host.control, -10, min, max);
        // Starting at min gives the field some text, which selectAll lets the typed keys replace.
        host.control->SetValue(min);
        QVERIFY(host.Focus());
        host.control->selectAll();
        qv5test::Keys(host.control, typed);
        // Reset after typing so that only beeps from leaving count. The spy is made here so that
        // exactly one OnExit from the Tab is expected.
        platform::ResetBeepCount();
        QSignalSpy exits(host.control, &TIntEdit::OnExit);
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QTEST(host.control->GetText(), "text");
        QTEST(platform::BeepCount(), "beeps");
        QCOMPARE(exits.count(), 1);
    }

    // A read value outside the range shows as it is, marked, and survives leaving the field;
    // typed over, the range applies again and the mark goes.
    void readValueOutsideTheRangeShowsAsRead()
    {
        ControlHost<TIntEdit> host;
        Configure(host.control, 10, 1, 255);
        // 0 in a 1..255 field is shown unclamped, marked, and with a tooltip.
        host.control->ShowReadValue(0);
        QCOMPARE(host.control->GetText(), QStringLiteral("0"));
        QVERIFY(host.control->ShowsOutOfRangeValue());
        QVERIFY(!host.control->toolTip().isEmpty());
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetValue(), 0);
        QCOMPARE(platform::BeepCount(), 0);
        QVERIFY(host.Focus());
        host.control->selectAll();
        // Zero typed over the read value counts as input again, so leaving clamps it to the
        // minimum 1.
        qv5test::Keys(host.control, QStringLiteral("0{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetValue(), 1);
        QVERIFY(!host.control->ShowsOutOfRangeValue());
        QVERIFY(host.control->toolTip().isEmpty());
        // A read value inside the range is shown without the mark.
        host.control->ShowReadValue(7);
        QCOMPARE(host.control->GetValue(), 7);
        QVERIFY(!host.control->ShowsOutOfRangeValue());
    }

    // The red of a value read outside the range shows while the field is enabled; disabled,
    // the field greys as any other, marked or not.
    void markedFieldGreysWhenDisabled()
    {
        // Explicit palette colours make the checks independent of the platform theme; grey is the
        // disabled text colour.
        const QColor normal(Qt::black), grey(0xBE, 0xBE, 0xBE), red(Qt::red);
        TIntEdit edit;
        QPalette colours = edit.palette();
        colours.setColor(QPalette::Active, QPalette::Text, normal);
        colours.setColor(QPalette::Inactive, QPalette::Text, normal);
        colours.setColor(QPalette::Disabled, QPalette::Text, grey);
        edit.setPalette(colours);
        Configure(&edit, 10, 1, 255);
        // The colours are read from the inner QLineEdit, since that is where the red mark is
        // found.
        const QLineEdit *field = edit.findChild<QLineEdit *>();
        QVERIFY(field);
        const auto shown = [field](QPalette::ColorGroup group) {
            return field->palette().color(group, QPalette::Text);
        };

        edit.ShowReadValue(0);
        QCOMPARE(shown(QPalette::Active), red);
        QCOMPARE(shown(QPalette::Inactive), red);
        // While marked, active and inactive text turn red, but the disabled group keeps the
        // palette's grey.
        QCOMPARE(shown(QPalette::Disabled), grey);
        edit.setEnabled(false);
        QCOMPARE(field->palette().color(QPalette::Text), grey);

        edit.setEnabled(true);
        // Once a value within the range is shown, all three groups are back to the palette's own
        // colours.
        edit.ShowReadValue(7);
        QCOMPARE(shown(QPalette::Active), normal);
        QCOMPARE(shown(QPalette::Inactive), normal);
        QCOMPARE(shown(QPalette::Disabled), grey);
    }

    // A field once marked and then given a value within the range takes the colours of a
    // palette changed later (a desktop theme switched while the program runs) as any field.
    void unmarkedFieldFollowsALaterPalette()
    {
        TIntEdit marked, plain;
        // Both fields get the same radix and limits. Only marked is ever marked and then unmarked;
        // plain is the reference.
        for (TIntEdit *edit : {&marked, &plain})
            Configure(edit, 10, 1, 255);
        marked.ShowReadValue(0);
        marked.ShowReadValue(7);
        const QColor themed(0x20, 0x40, 0xE0);
        for (TIntEdit *edit : {&marked, &plain}) {
            QPalette colours = edit->palette();
            colours.setColor(QPalette::Text, themed);
            edit->setPalette(colours);
        }
        const QLineEdit *field = marked.findChild<QLineEdit *>();
        QVERIFY(field);
        // The plain field confirms that the later palette reaches an unmarked inner field at all.
        QCOMPARE(plain.findChild<QLineEdit *>()->palette().color(QPalette::Active, QPalette::Text), themed);
        // Every colour group of the once-marked field must take the themed colour, so no red or
        // earlier colour may linger in any group.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(field->palette().color(group, QPalette::Text), themed);
    }

    void leavingKeepsPastedTextInRange_data()
    {
        QTest::addColumn<int>("radix");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        // Pasted text behaves like SetText on leaving: "12-3" reads 12 and stays, and "abc" is
        // kept upper-cased, all without a beep.
        QTest::newRow("stop inside the number") << -10 << "12-3" << "12-3";
        QTest::newRow("minus in unsigned hex") << 16 << "-5" << "-5";
        QTest::newRow("letters in a signed field") << -10 << "abc" << "ABC";
    }
    void leavingKeepsPastedTextInRange()
    {
        QFETCH(int, radix);
        QFETCH(QString, pasted);
        QGuiApplication::clipboard()->setText(pasted);
        ControlHost<TIntEdit> host;
        // Only the radix is set, so the field's default limits apply.
        host.control->SetRadix(radix);
        QVERIFY(host.Focus());
        host.control->selectAll();
        qv5test::Keys(host.control, QStringLiteral("{ShiftIns}"));
        // Reset after the paste so that only leaving is counted.
        platform::ResetBeepCount();
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QTEST(host.control->GetText(), "text");
        QCOMPARE(platform::BeepCount(), 0);
    }

    // With no enter column, entering selects the whole text and emits OnEnter once. With
    // SetEnterColumn(2), entering again places the caret at 2 with nothing selected.
    void enterSelectsOrPlacesTheCaret()
    {
        ControlHost<TIntEdit> host;
        host.control->SetText(QStringLiteral("1234"));
        QSignalSpy enters(host.control, &TIntEdit::OnEnter);
        QVERIFY(host.Focus());
        QCOMPARE(host.control->SelLength(), 4);
        QCOMPARE(enters.count(), 1);

        // Focus moves to the widget before and back with a tab reason, so the control goes through
        // its enter handling a second time.
        host.before->setFocus(Qt::TabFocusReason);
        host.control->SetEnterColumn(2);
        host.control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(host.control->hasFocus());
        QCOMPARE(host.control->SelStart(), 2);
        QCOMPARE(host.control->SelLength(), 0);
    }

    // The context menu's own focus change must not count as leaving or entering: "300" in 0..255
    // stays unclamped, with no OnExit, no OnEnter and no beep.
    void contextMenuIsNoLeaving()
    {
        ControlHost<TIntEdit> host;
        Configure(host.control, -10, 0, 255);
        QVERIFY(host.Focus());
        host.control->selectAll();
        qv5test::Keys(host.control, QStringLiteral("300"));
        QSignalSpy exits(host.control, &TIntEdit::OnExit);
        QSignalSpy enters(host.control, &TIntEdit::OnEnter);
        platform::ResetBeepCount();
        QVERIFY(qv5test::WithContextMenu(host.control, [](QMenu &menu) { menu.hide(); }));
        QTRY_VERIFY(host.control->hasFocus());
        QCOMPARE(host.control->GetText(), QStringLiteral("300"));
        QCOMPARE(exits.count(), 0);
        QCOMPARE(enters.count(), 0);
        QCOMPARE(platform::BeepCount(), 0);
    }

    // In toggle mode, the overwrite state set by Insert goes back to insert each time the field is
    // entered again.
    void overwriteResetsOnEntryInToggleMode()
    {
        ControlHost<TIntEdit> host;
        host.control->SetOverWriteMode(owToggle);
        host.control->SetText(QStringLiteral("123"));
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, QStringLiteral("{Ins}"));
        QVERIFY(host.control->Overwriting());
        host.after->setFocus(Qt::TabFocusReason);
        host.control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(host.control->hasFocus());
        QVERIFY(!host.control->Overwriting());
    }

    // ---- Paste ------------------------------------------------------------------------------

    void contextMenuPasteSaturatesOnExit()
    {
        // Paste from the context menu puts "999" in unclamped while focus stays in the field; Tab
        // then clamps it to 255 with one beep.
        QGuiApplication::clipboard()->setText(QStringLiteral("999"));
        ControlHost<TIntEdit> host;
        Configure(host.control, -10, 0, 255);
        host.control->SetText(QStringLiteral("1"));
        QVERIFY(host.Focus());
        host.control->selectAll();
        QVERIFY(qv5test::WithContextMenu(host.control, [](QMenu &menu) {
            qv5test::Choose(menu, QStringLiteral("Paste"));
        }));
        QCOMPARE(host.control->GetText(), QStringLiteral("999"));
        QVERIFY(host.control->hasFocus());

        platform::ResetBeepCount();
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), QStringLiteral("255"));
        QCOMPARE(platform::BeepCount(), 1);
    }

    // With the editor disabled, the menu's Paste is missing or disabled, and the field keeps "0".
    void contextMenuOffersNoPasteWithoutEditor()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("7"));
        ControlHost<TIntEdit> host;
        host.control->SetEditorEnabled(false);
        QVERIFY(host.Focus());
        // Starts true, so the check fails unless the lambda ran and found no enabled Paste.
        bool pasteOffered = true;
        QVERIFY(qv5test::WithContextMenu(host.control, [&pasteOffered](QMenu &menu) {
            const QAction *paste = qv5test::FindAction(menu, QStringLiteral("Paste"));
            pasteOffered = paste && paste->isEnabled();
            menu.hide();
        }));
        QVERIFY(!pasteOffered);
        QCOMPARE(host.control->GetText(), QStringLiteral("0"));
    }

    // Shift+Insert pastes "7x" unfiltered, upper-cased to "7X". Leaving keeps that text, and
    // GetValue reads 7, stopping at the X.
    void shiftInsertPastesUnfiltered()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("7x"));
        ControlHost<TIntEdit> host;
        QVERIFY(host.Focus());
        host.control->selectAll();
        qv5test::Keys(host.control, QStringLiteral("{ShiftIns}"));
        QCOMPARE(host.control->GetText(), QStringLiteral("7X"));
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), QStringLiteral("7X"));
        QCOMPARE(host.control->GetValue(), 7);
    }

    // OnChange fires only when the shown text changes: the second SetValue(5) finds "5" already
    // shown, so three calls give two signals.
    void onChangeFollowsTheText()
    {
        TIntEdit edit;
        QSignalSpy changes(&edit, &TIntEdit::OnChange);
        edit.SetValue(5);
        edit.SetValue(5);
        edit.SetValue(6);
        QCOMPARE(changes.count(), 2);
    }
};

// QTEST_MAIN creates the application object the widgets and clipboard need and runs the slots. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(IntEditTest)
#include "tst_intedit.moc"
