/*
 * Tests the TNumEdit number box through data-driven Qt Test slots. Each _data table lists flags
 * and the expected shown text, value, caret position and beep count; the matching slot builds a
 * box, applies Configure, then checks GetText, Value and the caret. Expected texts use ',' and
 * '\', and Shown turns them into the locale's separator and the box's mark. Keyboard tests host
 * the box in ControlHost, focus it, place the caret, reset the beep counter and play a key script
 * through qv5test::Keys. The clipboard is seeded before any paste key is typed.
 */
#include "ControlHost.h"
#include "KeyScript.h"

#include "controls/FmtText.h"
#include "controls/NumEdit.h"
#include "platformui/Beep.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

namespace {

// The text with ',' written as the locale's thousands separator and '\' as the currency mark.
QString Shown(QString text)
{
    text.replace(u',', FormatSettings().ThousandSeparator);
    // For example, the table text "-\1,200" becomes a minus, the mark, then 1, the separator and
    // 200.
    return text.replace(u'\\', QChar(TNumEdit::kYenMark));
}

// The flags are bits, so rows combine them with '|' and cast the result to int to match the int
// columns.
enum Flag { kComma = 1, kYen = 2, kNegative = 4 };

// maxDegits 0 leaves the box as built (no digit can be typed).
void Configure(TNumEdit *edit, int maxDegits, int flags)
{
    // The typing row "no digit while MaxDegits is 0" uses this to test the box's built-in limit.
    if (maxDegits != 0)
        edit->SetMaxDegits(maxDegits);
    // Each setter gets the masked bit, which is nonzero only when that flag was given.
    edit->SetComma(flags & kComma);
    edit->SetYen(flags & kYen);
    edit->SetCanNegative(flags & kNegative);
}

} // namespace

class NumEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt runs init before every test function and every data row, so no beeps carry over between
    // rows.
    void init() { platform::ResetBeepCount(); }

    void setValue_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 0 << 1234567 << "1234567";
        QTest::newRow("grouped") << int(kComma) << 1234567 << "1,234,567";
        QTest::newRow("three digits need no separator") << int(kComma) << 999 << "999";
        QTest::newRow("sign hidden without CanNegative") << 0 << -5 << "5";
        QTest::newRow("sign, mark and separators") << int(kComma | kYen | kNegative) << -1200 << "-\\1,200";
        // int(0x80000000) is the smallest 32-bit int, -2147483648, and the expected text holds all
        // ten of its digits.
        QTest::newRow("most negative") << int(kComma | kNegative) << int(0x80000000) << "-2,147,483,648";
        QTest::newRow("zero") << int(kComma | kYen) << 0 << "\\0";
    }
    void setValue()
    {
        QFETCH(int, flags);
        QFETCH(int, value);
        QFETCH(QString, text);
        TNumEdit edit;
        // Every setValue row allows up to nine digits.
        Configure(&edit, 9, flags);
        edit.SetValue(value);
        QCOMPARE(edit.GetText(), Shown(text));
        QCOMPARE(edit.Value(), value);
        // SetValue must leave the caret after the last character.
        QCOMPARE(edit.cursorPosition(), int(edit.GetText().size()));
    }

    void typing_data()
    {
        QTest::addColumn<int>("maxDegits");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("caret"); // from the start; -1: everything selected
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<int>("beeps");
        QTest::newRow("no digit while MaxDegits is 0") << 0 << 0 << 0 << 1 << "1" << "0" << 0 << 1 << 1;
        QTest::newRow("three digits") << 3 << 0 << 0 << 1 << "123" << "123" << 123 << 3 << 0;
        QTest::newRow("a fourth digit beeps") << 3 << 0 << 0 << 1 << "1234" << "123" << 123 << 3 << 1;
        QTest::newRow("a digit over the selection") << 3 << 0 << 999 << -1 << "5" << "5" << 5 << 1 << 0;
        // "123,456" with the caret at its end (7) becomes "1,234,567" after typing 7, and the
        // caret moves to 9, still at the end.
        QTest::newRow("grouped as typed") << 7 << int(kComma) << 123456 << 7 << "7" << "1,234,567" << 1234567 << 9 << 0;
        // The caret at 5 sits between '4' and ",567", four characters from the end. Backspace
        // removes the 4, giving "123,567", and the caret lands at 3, again four from the end.
        QTest::newRow("Backspace keeps the caret's distance from the end")
            << 7 << int(kComma) << 1234567 << 5 << "{BS}" << "123,567" << 123567 << 3 << 0;
        QTest::newRow("Delete keeps the caret's distance from the end")
            << 7 << int(kComma) << 1234567 << 0 << "{Del}" << "234,567" << 234567 << 0 << 0;
        QTest::newRow("minus negates") << 3 << int(kNegative) << 12 << 2 << "-" << "-12" << -12 << 3 << 0;
        // A second minus toggles the sign back, and the caret returns to 2.
        QTest::newRow("minus twice") << 3 << int(kNegative) << 12 << 2 << "--" << "12" << 12 << 2 << 0;
        QTest::newRow("minus refused without CanNegative") << 3 << 0 << 12 << 2 << "-" << "12" << 12 << 2 << 1;
        // -12 plus '3' reaches three digits, -123, so the '4' beeps and the caret ends at 4.
        QTest::newRow("negative number grows") << 3 << int(kNegative) << -12 << 3 << "34" << "-123" << -123 << 4 << 1;
        QTest::newRow("digit after the mark") << 4 << int(kYen | kComma) << 123 << 4 << "4" << "\\1,234" << 1234 << 6 << 0;
        QTest::newRow("deleting the last digit shows 0") << 3 << 0 << 5 << 1 << "{BS}" << "0" << 0 << 1 << 0;
        QTest::newRow("Enter dropped silently") << 3 << 0 << 12 << 2 << "{Enter}" << "12" << 12 << 2 << 0;
        // The 'a' and the Ctrl+V beep once each, giving a count of 2.
        QTest::newRow("letters and Ctrl+V refused") << 3 << 0 << 12 << 2 << "a{CtrlV}" << "12" << 12 << 2 << 2;
    }
    void typing()
    {
        QFETCH(int, maxDegits);
        QFETCH(int, flags);
        QFETCH(int, start);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, value);
        // A "9" on the clipboard would show up in the text if any paste were let through.
        QGuiApplication::clipboard()->setText(QStringLiteral("9"));
        ControlHost<TNumEdit> host;
        TNumEdit *edit = host.control;
        Configure(edit, maxDegits, flags);
        edit->SetValue(start);
        // Focusing selects the whole text, as leavingKeepsAGroupedNumber checks, so the caret or
        // selection must be set after this call.
        QVERIFY(host.Focus());
        if (caret < 0)
            edit->selectAll();
        else
            edit->setCursorPosition(caret);
        // The counter is reset after setup, so only beeps caused by the keys are counted.
        platform::ResetBeepCount();
        qv5test::Keys(edit, keys);
        QCOMPARE(edit->GetText(), Shown(text));
        QCOMPARE(edit->Value(), value);
        QTEST(edit->cursorPosition(), "caretAfter");
        QTEST(platform::BeepCount(), "beeps");
    }

    void setText_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("grouped text") << "1,234" << "1,234" << 1234;
        // Without kYen in this slot's flags, the mark is dropped from the shown text.
        QTest::newRow("with the mark") << "-\\1,200" << "-1,200" << -1200;
        // The table's two backslashes pass the startsWith test, and mid(1) hands SetText a single
        // literal backslash before the 7.
        QTest::newRow("backslash mark") << "\\\\7" << "7" << 7;
        QTest::newRow("no number") << "abc" << "0" << 0;
        QTest::newRow("empty") << "" << "0" << 0;
        // A value too large for 32 bits reads as 0 rather than being cut down.
        QTest::newRow("beyond 32 bits") << "99999999999" << "0" << 0;
    }
    void setText()
    {
        QFETCH(QString, set);
        QFETCH(QString, text);
        QFETCH(int, value);
        TNumEdit edit;
        Configure(&edit, 9, kComma | kNegative);
        // "\\" in the table is a typed backslash; "\" stands for the mark.
        edit.SetText(set.startsWith(u"\\\\") ? set.mid(1) : Shown(set));
        QCOMPARE(edit.GetText(), Shown(text));
        QCOMPARE(edit.Value(), value);
    }

    void leavingKeepsAGroupedNumber()
    {
        ControlHost<TNumEdit> host;
        Configure(host.control, 7, kComma | kYen);
        host.control->SetValue(1234567);
        QVERIFY(host.Focus());
        QCOMPARE(host.control->selectedText(), host.control->GetText());
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        // QTRY_VERIFY polls because the Tab may move the focus only after events are processed.
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), Shown(QStringLiteral("\\1,234,567")));
        QCOMPARE(host.control->Value(), 1234567);
    }

    void pastedTextThatIsNoNumberReadsZero()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("12x"));
        ControlHost<TNumEdit> host;
        Configure(host.control, 5, 0);
        host.control->SetValue(42);
        QVERIFY(host.Focus());
        host.control->selectAll();
        // Shift+Insert pastes "12x" over the selected text, and the non-numeric result reads as 0.
        qv5test::Keys(host.control, QStringLiteral("{ShiftIns}"));
        QCOMPARE(host.control->GetText(), QStringLiteral("0"));
        QCOMPARE(host.control->Value(), 0);
    }

    void maxDegitsOutsideOneToNine()
    {
        ControlHost<TNumEdit> host;
        Configure(host.control, 3, 0);
        // MaxDegits still reports 3 after this call, yet the typing below accepts nine digits and
        // beeps once, for the tenth.
        host.control->SetMaxDegits(10);
        QCOMPARE(host.control->MaxDegits(), 3);
        QVERIFY(host.Focus());
        host.control->selectAll();
        qv5test::Keys(host.control, QStringLiteral("1234567890"));
        QCOMPARE(host.control->Value(), 123456789);
        QCOMPARE(platform::BeepCount(), 1);
    }
};

// The moc output is included here because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(NumEditTest)
#include "tst_numedit.moc"
