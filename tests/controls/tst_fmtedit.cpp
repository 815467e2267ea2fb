/*
 * Drives TFmtEdit through direct calls and simulated keystrokes to pin down how it behaves. It
 * covers clamping to limits, validity per format kind, thousands grouping, the fixed
 * date/time/yes-no templates, exit messages, typed accessors, Enter and arrow navigation, and
 * paste. Most cases place the control in a ControlHost between a before and an after widget, focus
 * it, send keys through qv5test::Keys, then check text, caret, beep count and focus. init resets
 * the platform beep count and forces the non-Japanese locale before each case, and cleanup lifts
 * that override. Each *_data table feeds the case of the same name, which reads rows with QFETCH
 * and checks them with QTEST.
 */
#include "ControlHost.h"
#include "KeyScript.h"
#include "ModalDriver.h"

#include "controls/FmtEdit.h"
#include "controls/FmtText.h"
#include "platformui/Beep.h"
#include "platform/SystemLocale.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

using Kind = TFmtEdit::TFmtKind;

// The text with ',' and '.' written as the locale's thousands and decimal separators.
QString Local(QString text)
{
    // Parks commas on a control character first, so a locale whose decimal separator is ',' does
    // not see it turned into the thousands separator by the last replace. In a locale with '.' for
    // thousands and ',' for decimals, "1,234.5" goes to "1\x1234.5", then "1\x1234,5", then
    // "1.234,5".
    text.replace(u',', u'\x1');
    text.replace(u'.', FormatSettings().DecimalSeparator);
    text.replace(u'\x1', FormatSettings().ThousandSeparator);
    return text;
}

// An integer field limited to 0..255 and right-aligned; the saturation and range cases share this
// setup.
void MakeOctet(TFmtEdit *edit)
{
    edit->SetFmtKind(TFmtEdit::fkInt);
    edit->SetMinValue(QStringLiteral("0"));
    edit->SetMaxValue(QStringLiteral("255"));
    edit->SetAlignment(taRightJustify);
}

// Puts the caret at caret, or selects everything for -1.
void PlaceCaret(TFmtEdit *edit, int caret)
{
    // A negative caret stands for select-all, so data tables can express a whole selection in an
    // int column; templateTyping uses -1 for its selection rows.
    if (caret < 0)
        edit->selectAll();
    else
        edit->setCursorPosition(caret);
}

} // namespace

// Each private slot is a Qt Test case run by QTEST_MAIN; init and cleanup wrap every case, so beep
// counts and the locale override do not carry over between cases or rows.
class FmtEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The beep count lives in the platform layer, so starting each case from zero makes the
        // beep expectations count only that case's beeps.
        platform::ResetBeepCount();
        // English messages are the default; cases that want Japanese set the override again after
        // init.
        platform::SetJapaneseLocaleForTest(false);
    }
    // std::nullopt removes the override, so code run after the test sees the real system locale.
    void cleanup() { platform::SetJapaneseLocaleForTest(std::nullopt); }

    // ---- Octet fields -----------------------------------------------------------------------

    void octetSetTextSaturates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        // Out-of-range text set by the program is clamped to the nearer limit with one beep; empty
        // text counts as in range and stays empty.
        QTest::newRow("above") << "300" << "255" << 1;
        QTest::newRow("below") << "-1" << "0" << 1;
        QTest::newRow("inside") << "128" << "128" << 0;
        QTest::newRow("empty is in range") << "" << "" << 0;
    }
    void octetSetTextSaturates()
    {
        QFETCH(QString, text);
        // No host or focus is needed: SetText clamps immediately.
        TFmtEdit edit;
        MakeOctet(&edit);
        edit.SetText(text);
        QTEST(edit.GetText(), "shown");
        QTEST(platform::BeepCount(), "beeps");
    }

    void octetLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        QTest::newRow("256 saturates") << "256" << "255" << 1;
        QTest::newRow("inside") << "192" << "192" << 0;
        // {BS} on the selected text empties the field, and an empty field leaves without clamping
        // or a beep.
        QTest::newRow("empty stays empty") << "{BS}" << "" << 0;
        // Refused keys are dropped with a beep, so "1a2" yields "12" with one beep; a '-' after a
        // digit is refused the same way.
        QTest::newRow("letters refused while typing") << "1a2" << "12" << 1;
        QTest::newRow("sign only at the start") << "1-2" << "12" << 1;
    }
    void octetLeaving()
    {
        QFETCH(QString, typed);
        ControlHost<TFmtEdit> host;
        MakeOctet(host.control);
        QVERIFY(host.Focus());
        // Selecting everything first makes the typed keys replace whatever the field holds instead
        // of adding to it.
        host.control->selectAll();
        qv5test::Keys(host.control, typed);
        // Tab runs the exit check; QTRY_VERIFY then polls, processing events, until focus reaches
        // the after widget.
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QTEST(host.control->GetText(), "text");
        QTEST(platform::BeepCount(), "beeps");
        // After clamping, the field still counts as valid, holds no error text and has no modal
        // box up, so in this setup clamping takes the place of an error.
        QVERIFY(host.control->InputValid());
        QCOMPARE(host.control->ErrMessage(), QString());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // A value read beyond the limits is shown as read and marked; leaving the field keeps it
    // without a beep or message; typing takes the mark off and the limits hold again.
    void readTextBeyondTheLimitsShowsAsRead()
    {
        ControlHost<TFmtEdit> host;
        MakeOctet(host.control);
        // ShowReadText skips clamping: "300" is shown as read, marked out of range, and the
        // tooltip carries the limits as "0～255".
        host.control->ShowReadText(QStringLiteral("300"));
        QCOMPARE(host.control->GetText(), QStringLiteral("300"));
        QVERIFY(host.control->ShowsOutOfRangeValue());
        QVERIFY(host.control->toolTip().contains(QStringLiteral("0～255")));
        QVERIFY(host.Focus());
        // Leaving without typing keeps the read value; it counts as valid and makes no beep.
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), QStringLiteral("300"));
        QVERIFY(host.control->InputValid());
        QCOMPARE(platform::BeepCount(), 0);
        QVERIFY(host.Focus());
        host.control->selectAll();
        // Typing removes the mark, so 301 is clamped to 255 on exit and the tooltip is emptied.
        qv5test::Keys(host.control, QStringLiteral("301{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), QStringLiteral("255"));
        QVERIFY(!host.control->ShowsOutOfRangeValue());
        QVERIFY(host.control->toolTip().isEmpty());
        // An in-range read value sets no mark.
        host.control->ShowReadText(QStringLiteral("7"));
        QCOMPARE(host.control->GetText(), QStringLiteral("7"));
        QVERIFY(!host.control->ShowsOutOfRangeValue());
    }

    // A sign or decimal separator with no digit reads as 0: in range, so it passes.
    void digitlessNumberPasses_data()
    {
        // The kind goes through the table as an int and is cast back with Kind(kind), so the enum
        // need not be declared as a Qt metatype.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::newRow("int minus") << int(TFmtEdit::fkInt) << "-";
        QTest::newRow("int plus") << int(TFmtEdit::fkInt) << "+";
        // Local(".") yields the locale's decimal separator, so the row types what the control
        // expects under any locale.
        QTest::newRow("float point") << int(TFmtEdit::fkFloat) << Local(".");
        QTest::newRow("float minus") << int(TFmtEdit::fkFloat) << "-";
        QTest::newRow("float sign and point") << int(TFmtEdit::fkFloat) << Local("+.");
    }
    void digitlessNumberPasses()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        ControlHost<TFmtEdit> host;
        host.control->SetFmtKind(Kind(kind));
        host.control->SetMinValue(QStringLiteral("0"));
        host.control->SetMaxValue(QStringLiteral("255"));
        // Strict range, beep and message modes are all on, so any failure would show up as a beep,
        // a message or a modal box; the checks below expect none of them.
        host.control->SetFmtModes(TFmtEdit::fmStrictRange | TFmtEdit::fmIllegalBeep | TFmtEdit::fmErrMsg);
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, typed + QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QVERIFY(host.control->InputValid());
        QCOMPARE(host.control->ErrMessage(), QString());
        // The digitless text is kept as typed and not rewritten to 0.
        QCOMPARE(host.control->GetText(), typed);
        QCOMPARE(platform::BeepCount(), 0);
        // Runs pending events so that a message box queued by the exit check would be up before
        // the next line looks for one.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(host.after->hasFocus());
    }

    // Below a minimum of 1 the same text saturates like 0 would.
    void digitlessNumberSaturatesLikeZero()
    {
        ControlHost<TFmtEdit> host;
        host.control->SetFmtKind(TFmtEdit::fkInt);
        host.control->SetMinValue(QStringLiteral("1"));
        host.control->SetMaxValue(QStringLiteral("255"));
        QVERIFY(host.Focus());
        // A lone '-' reads as 0, which is below the minimum of 1, so it is clamped to 1.
        qv5test::Keys(host.control, QStringLiteral("-{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), QStringLiteral("1"));
        QVERIFY(host.control->InputValid());
    }

    // Text the kind does not hold (here set by the program) fails with the invalid-input message.
    void invalidTextMessage_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << false << "Invalid input";
        QTest::newRow("Japanese") << true << "不正な入力です";
    }
    void invalidTextMessage()
    {
        QFETCH(bool, japanese);
        platform::SetJapaneseLocaleForTest(japanese);
        ControlHost<TFmtEdit> host;
        // fkAppoint accepts only the characters listed in ValidChars; "AC" is placed with
        // SetEditText, so the 'C' is first caught by the exit check.
        host.control->SetFmtKind(TFmtEdit::fkAppoint);
        host.control->SetValidChars(QStringLiteral("AB"));
        // Only fmErrNext is set: focus moves on despite the error, so InputValid and ErrMessage
        // can be read after Tab.
        host.control->SetFmtModes(TFmtEdit::fmErrNext);
        QVERIFY(host.Focus());
        host.control->SetEditText(QStringLiteral("AC"));
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QVERIFY(!host.control->InputValid());
        QTEST(host.control->ErrMessage(), "message");
    }

    // ---- Exit messages ----------------------------------------------------------------------

    void rangeMessages_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The wording depends on which limits are set: both give "min - max", only a minimum gives
        // "Above", and only a maximum gives "Below". An empty limit string means that side is
        // unset.
        QTest::newRow("both, English") << false << "0" << "255" << "300" << "Range : 0 - 255";
        QTest::newRow("both, Japanese") << true << "0" << "255" << "300" << "入力範囲は 0 ～ 255 です";
        QTest::newRow("minimum, English") << false << "10" << "" << "5" << "Range : Above 10";
        QTest::newRow("minimum, Japanese") << true << "10" << "" << "5" << "入力範囲は 10 以上です";
        QTest::newRow("maximum, English") << false << "" << "255" << "300" << "Range : Below 255";
        QTest::newRow("maximum, Japanese") << true << "" << "255" << "300" << "入力範囲は 255 以下です";
    }
    void rangeMessages()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, typed);
        platform::SetJapaneseLocaleForTest(japanese);
        ControlHost<TFmtEdit> host;
        host.control->SetFmtKind(TFmtEdit::fkInt);
        // SetFmtModes replaces the modes with fmErrNext alone, so the out-of-range text is kept
        // unclamped and focus moves on with the error recorded.
        host.control->SetFmtModes(TFmtEdit::fmErrNext);
        host.control->SetMinValue(min);
        host.control->SetMaxValue(max);
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, typed + QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), typed);
        QVERIFY(!host.control->InputValid());
        QTEST(host.control->ErrMessage(), "message");
    }

    void errorMessageShowsAndKeepsTheFocus()
    {
        ControlHost<TFmtEdit> host;
        MakeOctet(host.control);
        // Message and beep modes without fmErrNext: the exit check opens a modal box, keeps focus
        // on the edit and leaves the text unclamped.
        host.control->SetFmtModes(TFmtEdit::fmErrMsg | TFmtEdit::fmIllegalBeep);
        QVERIFY(host.Focus());
        // The handler is registered before the keys are sent, because the box opens while Tab is
        // being handled. The handler records the text and presses OK.
        qv5test::ModalDriver driver;
        QString shown;
        driver.Next([&shown](qv5test::ModalDialog &box) {
            shown = box.MessageText();
            box.PressOk();
        });
        qv5test::Keys(host.control, QStringLiteral("300{Tab}"));
        // QVERIFY2 reports driver.Failure() if the handler never ran.
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QCOMPARE(shown, QStringLiteral("Range : 0 - 255"));
        // After OK the focus is back on the edit, not on the after widget.
        QTRY_VERIFY(host.control->hasFocus());
        QCOMPARE(host.control->GetText(), QStringLiteral("300"));
    }

    // ---- Validity ---------------------------------------------------------------------------

    void isValidStr_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // An integer accepts "2.0" but not "1.5", so only a zero fraction passes. Empty text
        // passes but a lone sign fails here, although digitlessNumberPasses lets the same sign
        // through on exit as 0.
        QTest::newRow("int 1.5") << int(TFmtEdit::fkInt) << Local("1.5") << false;
        QTest::newRow("int 2.0") << int(TFmtEdit::fkInt) << Local("2.0") << true;
        QTest::newRow("int empty") << int(TFmtEdit::fkInt) << "" << true;
        QTest::newRow("int sign only") << int(TFmtEdit::fkInt) << "-" << false;
        QTest::newRow("int trailing letter") << int(TFmtEdit::fkInt) << "12a" << false;
        QTest::newRow("float 1.5") << int(TFmtEdit::fkFloat) << Local("1.5") << true;
        QTest::newRow("float exponent") << int(TFmtEdit::fkFloat) << "1e3" << true;
        QTest::newRow("float point only") << int(TFmtEdit::fkFloat) << Local(".") << false;
        // Yes/no takes exactly one character, and empty fails, unlike the numeric kinds.
        QTest::newRow("yes/no y") << int(TFmtEdit::fkYesNo) << "y" << true;
        QTest::newRow("yes/no two letters") << int(TFmtEdit::fkYesNo) << "YN" << false;
        QTest::newRow("yes/no empty") << int(TFmtEdit::fkYesNo) << "" << false;
        // A date accepts '/' separators or eight bare digits; a single separator or '-' separators
        // fail.
        QTest::newRow("date with separators") << int(TFmtEdit::fkDate) << "2008/02/15" << true;
        QTest::newRow("date digits only") << int(TFmtEdit::fkDate) << "20080215" << true;
        QTest::newRow("date one separator") << int(TFmtEdit::fkDate) << "2008/02" << false;
        QTest::newRow("date other separator") << int(TFmtEdit::fkDate) << "2008-02-15" << false;
        // One ':' passes and three fail.
        QTest::newRow("time h:m") << int(TFmtEdit::fkTime) << "12:30" << true;
        QTest::newRow("time three separators") << int(TFmtEdit::fkTime) << "1:2:3:4" << false;
    }
    void isValidStr()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        TFmtEdit edit;
        edit.SetFmtKind(Kind(kind));
        // IsValidStr judges the text without putting it in the field, so no host or focus is
        // involved.
        QTEST(edit.IsValidStr(text), "valid");
    }

    void appointedCharacters()
    {
        TFmtEdit edit;
        edit.SetFmtKind(TFmtEdit::fkAppoint);
        edit.SetValidChars(QStringLiteral("abc"));
        // Letters outside ValidChars fail, including the same letters in another case.
        QVERIFY(edit.IsValidStr(QStringLiteral("cab")));
        QVERIFY(!edit.IsValidStr(QStringLiteral("CAB")));
        // Set before the case: typed letters turn upper case and still count.
        edit.SetCharCase(ecUpperCase);
        QVERIFY(edit.IsValidStr(QStringLiteral("CAB")));
        // 'D' has no match in ValidChars in either case, so it still fails.
        QVERIFY(!edit.IsValidStr(QStringLiteral("CAD")));
    }

    // ---- Thousands separators ---------------------------------------------------------------

    void thousandsSetText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Grouping affects only the shown text: GetEditText carries separators, while GetText
        // below returns the text exactly as set.
        QTest::newRow("millions") << int(TFmtEdit::fkInt) << "1234567" << Local("1,234,567");
        QTest::newRow("negative") << int(TFmtEdit::fkInt) << "-1234" << Local("-1,234");
        // Three digits after a sign get no separator, so the sign does not count as a digit.
        QTest::newRow("no separator after the sign") << int(TFmtEdit::fkInt) << "-123" << "-123";
        QTest::newRow("plus sign") << int(TFmtEdit::fkInt) << "+123456" << Local("+123,456");
        // The fraction is grouped in threes from the decimal point, so 1234.5678 shows as
        // 1,234.567,8; text with an exponent is left as given.
        QTest::newRow("fraction grouped") << int(TFmtEdit::fkFloat) << Local("1234.5678") << Local("1,234.567,8");
        QTest::newRow("exponent not grouped") << int(TFmtEdit::fkFloat) << Local("1.234E10") << Local("1.234E10");
    }
    void thousandsSetText()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        TFmtEdit edit;
        edit.SetFmtKind(Kind(kind));
        // OR-ing keeps the kind's current modes and adds grouping.
        edit.SetFmtModes(edit.FmtModes() | TFmtEdit::fmThousands);
        edit.SetText(text);
        QTEST(edit.GetEditText(), "shown");
        QCOMPARE(edit.GetText(), text);
    }

    void thousandsTyping_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caretAfter");
        // Caret positions include the separators: 1234567 shows as 1,234,567, so the caret ends at
        // 9, the end.
        QTest::newRow("typing digits") << "" << 0 << "1234567" << Local("1,234,567") << 9;
        QTest::newRow("typing a negative number") << "" << 0 << "-1234" << Local("-1,234") << 6;
        // Typing 5 after the 1 of 1,234 gives 15,234. The caret lands at 3, just past the
        // separator that now follows the 5.
        QTest::newRow("insert keeps the caret among the digits") << "1234" << 1 << "5" << Local("15,234") << 3;
        // At 2, just after the separator in 1,234, Backspace removes the 1 before the separator,
        // leaving 234 with the caret at 0.
        QTest::newRow("Backspace steps over a separator") << "1234" << 2 << "{BS}" << "234" << 0;
        // Deleting the first digit of 12,345 leaves 2345, regrouped as 2,345.
        QTest::newRow("Delete regroups") << "12345" << 0 << "{Del}" << Local("2,345") << 0;
        // Left from 2 lands at 0, and Right from 0 lands at 2, so the caret never rests at 1, just
        // before the separator.
        QTest::newRow("Left jumps over a separator") << "1234" << 2 << "{Left}" << Local("1,234") << 0;
        QTest::newRow("Right jumps over a separator") << "1234" << 0 << "{Right}" << Local("1,234") << 2;
    }
    void thousandsTyping()
    {
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        ControlHost<TFmtEdit> host;
        host.control->SetFmtKind(TFmtEdit::fkInt);
        host.control->SetFmtModes(host.control->FmtModes() | TFmtEdit::fmThousands);
        // The start value goes in as raw digits and is shown grouped; caret positions are counted
        // in the grouped text.
        host.control->SetText(start);
        QVERIFY(host.Focus());
        PlaceCaret(host.control, caret);
        qv5test::Keys(host.control, keys);
        QTEST(host.control->GetEditText(), "shown");
        QTEST(host.control->cursorPosition(), "caretAfter");
    }

    // ---- Templates --------------------------------------------------------------------------

    void freshDateIsBlank()
    {
        TFmtEdit edit;
        edit.SetFmtKind(TFmtEdit::fkDate);
        // A fresh date field shows its blank template, with separators in place and spaces for the
        // digits. IsSpace treats that as empty, and GetAsDateTime reads it as 0.
        QCOMPARE(edit.GetEditText(), QStringLiteral("    /  /  "));
        QVERIFY(edit.IsSpace());
        QCOMPARE(edit.GetAsDateTime(), 0.0);
        QCOMPARE(edit.MaxLength(), 10);
        // A date field overwrites and stays in that mode even after SetOverWriteMode(owInsert).
        QCOMPARE(edit.OverWriteMode(), owOverWrite);
        edit.SetOverWriteMode(owInsert);
        QCOMPARE(edit.OverWriteMode(), owOverWrite);
        // Changing the kind swaps in the new template and its MaxLength: 8 for time, 1 for yes/no
        // and 0 for fkAll.
        edit.SetFmtKind(TFmtEdit::fkTime);
        QCOMPARE(edit.GetEditText(), QStringLiteral("  :  :  "));
        QCOMPARE(edit.MaxLength(), 8);
        edit.SetFmtKind(TFmtEdit::fkYesNo);
        QCOMPARE(edit.GetEditText(), QStringLiteral("N"));
        QCOMPARE(edit.MaxLength(), 1);
        edit.SetFmtKind(TFmtEdit::fkAll);
        QCOMPARE(edit.MaxLength(), 0);
    }

    void templateTyping_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("start"); // empty: the blank template
        QTest::addColumn<int>("caret");     // -1: everything selected
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<int>("beeps");
        // Kinds are held as int constants to match the int column.
        const int date = TFmtEdit::fkDate, time = TFmtEdit::fkTime, yesNo = TFmtEdit::fkYesNo;
        const QString day = QStringLiteral("2008/02/15");
        // Eight digits fill the fields and skip the separators; the caret stops at 9, before the
        // last digit.
        QTest::newRow("date typed through") << date << "" << 0 << "20080215" << day << 9 << 0;
        // Backspace blanks the digit before the caret and moves back one: from 9 the 1 of 15
        // becomes a space and the caret goes to 8.
        QTest::newRow("date Backspace blanks a digit") << date << day << 9 << "{BS}" << "2008/02/ 5" << 8 << 0;
        // From 5, just after the '/', Backspace steps over the separator and blanks the 8 at 3.
        QTest::newRow("date Backspace steps over the separator") << date << day << 5 << "{BS}" << "200 /02/15" << 3 << 0;
        // Backspace over a blank is refused with a beep; the text and the caret at 2 stay.
        QTest::newRow("date Backspace over a blank refused") << date << "" << 2 << "{BS}" << "    /  /  " << 2 << 1;
        QTest::newRow("date Delete blanks a digit") << date << day << 0 << "{Del}" << " 008/02/15" << 1 << 0;
        // Deleting or cutting a selection is refused with a beep, and the text is left unchanged.
        QTest::newRow("date Delete of a selection refused") << date << day << -1 << "{Del}" << day << 0 << 1;
        QTest::newRow("date letter refused") << date << day << 0 << "a" << day << 0 << 1;
        QTest::newRow("date Ctrl+X refused") << date << day << -1 << "{CtrlX}" << day << 0 << 1;
        // A digit typed at the separator's position goes into the next field: at 4 it replaces the
        // month's first digit and the caret lands at 6.
        QTest::newRow("date digit at a separator goes after it") << date << day << 4 << "9" << "2008/92/15" << 6 << 0;
        // At 10, past the end, the digit replaces the last one and the caret stays at 9.
        QTest::newRow("date digit at the end overwrites the last") << date << day << 10 << "7" << "2008/02/17" << 9 << 0;
        // Right from 3 lands at 5 and Left from 5 lands at 3, so the caret never rests at 4, just
        // before the '/'.
        QTest::newRow("date Right jumps over the separator") << date << day << 3 << "{Right}" << day << 5 << 0;
        QTest::newRow("date Left jumps over the separator") << date << day << 5 << "{Left}" << day << 3 << 0;
        // Six digits fill 12:34:56 with the caret at 7, before the last digit, as with dates.
        QTest::newRow("time typed through") << time << "" << 0 << "123456" << "12:34:56" << 7 << 0;
        // Yes/no reads y or 1 as Y and 0 as N, and one kana key for each; the caret stays at 0 in
        // the one-character field.
        QTest::newRow("yes from y") << yesNo << "N" << 0 << "y" << "Y" << 0 << 0;
        QTest::newRow("yes from 1") << yesNo << "N" << 0 << "1" << "Y" << 0 << 0;
        QTest::newRow("no from 0") << yesNo << "Y" << 0 << "0" << "N" << 0 << 0;
        QTest::newRow("yes from the kana key") << yesNo << "N" << 0 << "\uFF9D" << "Y" << 0 << 0;
        QTest::newRow("no from the kana key") << yesNo << "Y" << 0 << "\uFF90" << "N" << 0 << 0;
        // Space flips the value either way.
        QTest::newRow("space toggles") << yesNo << "N" << 0 << " " << "Y" << 0 << 0;
        QTest::newRow("space toggles back") << yesNo << "Y" << 0 << " " << "N" << 0 << 0;
        // At caret 1, past the only character, y still replaces it and the caret returns to 0.
        QTest::newRow("yes typed at the end") << yesNo << "N" << 1 << "y" << "Y" << 0 << 0;
        // Any other character beeps and leaves the value as it was.
        QTest::newRow("other letters refused") << yesNo << "N" << 0 << "x" << "N" << 0 << 1;
    }
    void templateTyping()
    {
        QFETCH(int, kind);
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        ControlHost<TFmtEdit> host;
        host.control->SetFmtKind(Kind(kind));
        // An empty start keeps the blank template that SetFmtKind put in.
        if (!start.isEmpty())
            host.control->SetEditText(start);
        QVERIFY(host.Focus());
        PlaceCaret(host.control, caret);
        // Resetting here makes the beeps column count only the beeps of the keys below, not any
        // from setup or caret placement.
        platform::ResetBeepCount();
        qv5test::Keys(host.control, keys);
        QTEST(host.control->GetEditText(), "shown");
        QTEST(SelStart(host.control), "caretAfter");
        QTEST(platform::BeepCount(), "beeps");
    }

    void templateLeaving_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // On exit a date is mended rather than reported: February 30 of 2008 becomes March 1,
        // month 13 becomes January of the same year, and the year 95 becomes 1995.
        QTest::newRow("day past the month") << int(TFmtEdit::fkDate) << "2008/02/30" << "2008/03/01";
        QTest::newRow("month past the year") << int(TFmtEdit::fkDate) << "2008/13/01" << "2008/01/01";
        QTest::newRow("short year") << int(TFmtEdit::fkDate) << "95/1/1" << "1995/01/01";
        // 1899/12/30 passes unchanged.
        QTest::newRow("first day of the day count") << int(TFmtEdit::fkDate) << "1899/12/30" << "1899/12/30";
        QTest::newRow("blank stays blank") << int(TFmtEdit::fkDate) << "    /  /  " << "    /  /  ";
        // A date with its year missing is cleared back to the blank template.
        QTest::newRow("no year is no date") << int(TFmtEdit::fkDate) << "    /02/15" << "    /  /  ";
        // An hour past 23 becomes 23:59:59, and single-digit fields get a leading zero.
        QTest::newRow("time past the day") << int(TFmtEdit::fkTime) << "25:00:00" << "23:59:59";
        QTest::newRow("short time fields") << int(TFmtEdit::fkTime) << "12:5:7" << "12:05:07";
        // A blank yes/no becomes N.
        QTest::newRow("blank yes/no") << int(TFmtEdit::fkYesNo) << " " << "N";
    }
    void templateLeaving()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        ControlHost<TFmtEdit> host;
        host.control->SetFmtKind(Kind(kind));
        QVERIFY(host.Focus());
        // The text is written directly after focusing, so the key filter plays no part and only
        // the exit check decides the result.
        host.control->SetEditText(text);
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QTEST(host.control->GetEditText(), "shown");
        // Every row ends valid, because each odd date or time is mended on exit.
        QVERIFY(host.control->InputValid());
    }

    void dateLimits()
    {
        TFmtEdit edit;
        edit.SetFmtKind(TFmtEdit::fkDate);
        // A date limit is stored in full form, so 2008/1/1 becomes 2008/01/01.
        edit.SetMinValue(QStringLiteral("2008/1/1"));
        QCOMPARE(edit.MinValue(), QStringLiteral("2008/01/01"));
        // 2007/05/05 is before the minimum, so it is clamped to 2008/01/01 with one beep.
        edit.SetText(QStringLiteral("2007/05/05"));
        QCOMPARE(edit.GetText(), QStringLiteral("2008/01/01"));
        QCOMPARE(platform::BeepCount(), 1);
        // A maximum earlier than the minimum is raised to the minimum.
        edit.SetMaxValue(QStringLiteral("2007/12/31"));
        QCOMPARE(edit.MaxValue(), QStringLiteral("2008/01/01"));
    }

    // ---- Limits and kinds -------------------------------------------------------------------

    void limitsKeepTheirOrder()
    {
        TFmtEdit edit;
        edit.SetFmtKind(TFmtEdit::fkInt);
        edit.SetMinValue(QStringLiteral("20"));
        // A new limit is clamped by the other, so the minimum never passes the maximum: max 10
        // under min 20 becomes 20, and min 30 over max 20 becomes 20.
        edit.SetMaxValue(QStringLiteral("10"));
        QCOMPARE(edit.MaxValue(), QStringLiteral("20"));
        edit.SetMinValue(QStringLiteral("30"));
        QCOMPARE(edit.MinValue(), QStringLiteral("20"));
        // Limit text that is not a number throws std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, edit.SetMaxValue(QStringLiteral("abc")));
    }

    void intKindFillsAndClearsItsLimits()
    {
        TFmtEdit edit;
        // Free text set before the change is cleared when the kind becomes fkInt.
        edit.SetEditText(QStringLiteral("abc"));
        edit.SetFmtKind(TFmtEdit::fkInt);
        // fkInt fills the limits with 2147483647 and -2147483647, the minimum being the negated
        // maximum, and fills ValidChars with signs and digits. Going back to fkAll empties both
        // limits.
        QCOMPARE(edit.MaxValue(), QStringLiteral("2147483647"));
        QCOMPARE(edit.MinValue(), QStringLiteral("-2147483647"));
        QCOMPARE(edit.GetEditText(), QString());
        QCOMPARE(edit.ValidChars(), QStringLiteral("+-0123456789"));
        edit.SetFmtKind(TFmtEdit::fkAll);
        QCOMPARE(edit.MaxValue(), QString());
        QCOMPARE(edit.MinValue(), QString());
    }

    // ---- Typed access -----------------------------------------------------------------------

    void accessErrors_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("message");
        // An accessor the kind does not support throws EFmtEditError, whose message names the
        // object and the requested type.
        QTest::newRow("integer from a date") << false << int(TFmtEdit::fkDate) << "Integer"
                                             << "Item 'EdDate' cannot access as Integer.";
        QTest::newRow("integer from a date, Japanese")
            << true << int(TFmtEdit::fkDate) << "Integer" << "項目 'EdDate' を Integer 型としてｱｸｾｽすることはできません";
        QTest::newRow("date from an integer") << false << int(TFmtEdit::fkInt) << "DateTime"
                                              << "Item 'EdDate' cannot access as DateTime.";
        QTest::newRow("boolean from free text") << false << int(TFmtEdit::fkAll) << "Boolean"
                                                << "Item 'EdDate' cannot access as Boolean.";
        QTest::newRow("float into yes/no") << false << int(TFmtEdit::fkYesNo) << "Float"
                                           << "Item 'EdDate' cannot access as Float.";
    }
    void accessErrors()
    {
        QFETCH(bool, japanese);
        QFETCH(int, kind);
        QFETCH(QString, access);
        platform::SetJapaneseLocaleForTest(japanese);
        TFmtEdit edit;
        // The object name appears in the message, so it is set to the name the table expects.
        edit.setObjectName(QStringLiteral("EdDate"));
        edit.SetFmtKind(Kind(kind));
        // Maps the column's type name to a call that should throw; Float uses the setter, so
        // writes are checked as well as reads.
        const QMap<QString, std::function<void()>> accessors{
            {QStringLiteral("Integer"), [&edit] { edit.GetAsInteger(); }},
            {QStringLiteral("DateTime"), [&edit] { edit.GetAsDateTime(); }},
            {QStringLiteral("Boolean"), [&edit] { edit.GetAsBoolean(); }},
            {QStringLiteral("Float"), [&edit] { edit.SetAsFloat(1.0); }},
        };
        try {
            // For a name missing from the map, value() returns an empty std::function, and calling
            // it throws std::bad_function_call, which the catch below does not handle.
            accessors.value(access)();
            // Reached only if the accessor returned without throwing.
            QFAIL("no EFmtEditError");
        } catch (const EFmtEditError &error) {
            QTEST(error.Message(), "message");
        }
    }

    void typedAccess()
    {
        TFmtEdit edit;
        edit.SetFmtKind(TFmtEdit::fkFloat);
        // 2.5 is shown with two decimals as 2.50, currency access gives 25000 (2.5 × 10000) and
        // integer access gives 2.
        edit.SetAsFloat(2.5);
        QCOMPARE(edit.GetText(), Local("2.50"));
        QCOMPARE(edit.GetAsCurrency(), 25000);
        QCOMPARE(edit.GetAsInteger(), 2);
        edit.SetFmtKind(TFmtEdit::fkInt);
        edit.SetAsInteger(-5);
        QCOMPARE(edit.GetText(), QStringLiteral("-5"));
        // Each SetFmtKind changes which accessors are allowed, and each typed setter writes text
        // in that kind's own form.
        edit.SetFmtKind(TFmtEdit::fkYesNo);
        edit.SetAsBoolean(true);
        QVERIFY(edit.GetAsBoolean());
        edit.SetFmtKind(TFmtEdit::fkDate);
        // YMDToDate and HMSToTime turn text into the value SetAsDateTime takes; reading back gives
        // zero-padded text.
        edit.SetAsDateTime(YMDToDate(QStringLiteral("2008/02/15")));
        QCOMPARE(edit.GetText(), QStringLiteral("2008/02/15"));
        edit.SetFmtKind(TFmtEdit::fkTime);
        edit.SetAsDateTime(HMSToTime(QStringLiteral("01:02:03")));
        QCOMPARE(edit.GetText(), QStringLiteral("01:02:03"));
    }

    // ---- Enter, arrows and paste ------------------------------------------------------------

    void enterWithEnterNextMovesOn()
    {
        ControlHost<TFmtEdit> host;
        // With fmEnterNext, Enter moves focus to the next control without a beep.
        host.control->SetFmtModes(host.control->FmtModes() | TFmtEdit::fmEnterNext);
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, QStringLiteral("{Enter}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(platform::BeepCount(), 0);
    }

    void enterWithoutADefaultButtonBeeps()
    {
        // Without fmEnterNext and with no default button to press, Enter beeps and focus stays on
        // the edit.
        ControlHost<TFmtEdit> host;
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, QStringLiteral("{Enter}"));
        QVERIFY(host.control->hasFocus());
        QCOMPARE(platform::BeepCount(), 1);
    }

    void enterPressesTheDialogsDefaultButton()
    {
        // In a dialog whose OK button is the default, Enter clicks it, the click accepts the
        // dialog, and no beep sounds.
        QDialog dialog;
        auto *edit = new TFmtEdit(&dialog);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QVERIFY(qv5test::FocusIn(&dialog, edit));
        qv5test::Keys(edit, QStringLiteral("{Enter}"));
        // The count is checked without QTRY, so the accept happens while the key is being handled.
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(platform::BeepCount(), 0);
    }

    void arrowsMoveBetweenControls()
    {
        ControlHost<TFmtEdit> host;
        // With fmArrowNext, Down moves to the next control and Up to the previous; focus is placed
        // back on the edit between the two.
        host.control->SetFmtModes(host.control->FmtModes() | TFmtEdit::fmArrowNext);
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, QStringLiteral("{Down}"));
        QTRY_VERIFY(host.after->hasFocus());
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, QStringLiteral("{Up}"));
        QTRY_VERIFY(host.before->hasFocus());
    }

    void paste_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("keys"); // empty: the context menu's Paste
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        const int integer = TFmtEdit::fkInt, all = TFmtEdit::fkAll;
        // A menu Paste of digits is taken, while letters are refused with a beep and the field
        // stays empty.
        QTest::newRow("menu, digits") << integer << "12" << "" << "12" << 0;
        QTest::newRow("menu, letters refused") << integer << "ab" << "" << "" << 1;
        // For the integer kind, Ctrl+V is refused with a beep even with digits on the clipboard,
        // while Shift+Insert pastes them; a lone sign is refused. Free text accepts Ctrl+V.
        QTest::newRow("Ctrl+V refused") << integer << "12" << "{CtrlV}" << "" << 1;
        QTest::newRow("Shift+Insert, digits") << integer << "12" << "{ShiftIns}" << "12" << 0;
        QTest::newRow("Shift+Insert, lone sign refused") << integer << "-" << "{ShiftIns}" << "" << 1;
        QTest::newRow("Ctrl+V into free text") << all << "ab" << "{CtrlV}" << "ab" << 0;
    }
    void paste()
    {
        QFETCH(int, kind);
        QFETCH(QString, clip);
        QFETCH(QString, keys);
        // The clipboard is shared across the application, so each row sets it before the control
        // is built.
        QGuiApplication::clipboard()->setText(clip);
        ControlHost<TFmtEdit> host;
        host.control->SetFmtKind(Kind(kind));
        QVERIFY(host.Focus());
        // An empty keys cell means pasting through the context menu's Paste item.
        if (keys.isEmpty()) {
            QVERIFY(qv5test::WithContextMenu(host.control, [](QMenu &menu) {
                qv5test::Choose(menu, QStringLiteral("Paste"));
            }));
        } else {
            qv5test::Keys(host.control, keys);
        }
        QTEST(host.control->GetText(), "shown");
        QTEST(platform::BeepCount(), "beeps");
    }

    void templateMenuHasNoPasteOrCut()
    {
        // Digits on the clipboard and a full selection would give Paste, Cut and Delete content to
        // act on, yet the date template is expected to leave all three disabled.
        QGuiApplication::clipboard()->setText(QStringLiteral("20080215"));
        ControlHost<TFmtEdit> host;
        host.control->SetFmtKind(TFmtEdit::fkDate);
        QVERIFY(host.Focus());
        host.control->selectAll();
        QStringList enabled;
        QVERIFY(qv5test::WithContextMenu(host.control, [&enabled](QMenu &menu) {
            for (const char *name : {"Paste", "Cut", "Delete"}) {
                // A missing action counts the same as a disabled one.
                const QAction *action = qv5test::FindAction(menu, QLatin1String(name));
                if (action && action->isEnabled())
                    enabled << QLatin1String(name);
            }
            // Closes the menu after inspecting it, choosing nothing.
            menu.hide();
        }));
        QCOMPARE(enabled, QStringList());
    }
};

// QTEST_MAIN supplies main and the application object the widgets need; the .moc include is
// required because this Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(FmtEditTest)
#include "tst_fmtedit.moc"
