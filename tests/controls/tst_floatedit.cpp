/*
 * Exercises TFloatEdit: how SetValue rounds to the decimals and clamps to the limits, which keys
 * typing accepts in insert and overwrite mode, how Up and Down spin by the increment with or
 * without wrapping, and what text is written when focus leaves. Expected texts use '.' and pass
 * through Dec, so they match the locale's separator from FormatSettings. Each refusal is counted
 * as a beep. The counter resets in init and again just before the action under test, and some rows
 * fill the clipboard first so a paste would be visible.
 */
#include "ControlHost.h"
#include "KeyScript.h"

#include "controls/FloatEdit.h"
#include "controls/FmtText.h"
#include "platformui/Beep.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

namespace {

// Used as the plus and minus limit in rows where the range should not bite. The 1e17 rows show
// values beyond it clamped to it with a beep.
constexpr double kDefaultMax = 9999999999999990.0;

// The text with '.' written as the locale's decimal separator.
QString Dec(QString text)
{
    // text is a by-value copy, so replacing in place leaves the caller's string untouched.
    return text.replace(u'.', FormatSettings().DecimalSeparator);
}

} // namespace

class FloatEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { platform::ResetBeepCount(); }

    void setValue_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        QTest::newRow("two decimals") << 2 << -kDefaultMax << kDefaultMax << 2.5 << "2.50" << 0;
        QTest::newRow("1e17 saturates") << 2 << -kDefaultMax << kDefaultMax << 1e17 << "9999999999999990.00" << 1;
        QTest::newRow("-1e17 saturates") << 2 << -kDefaultMax << kDefaultMax << -1e17 << "-9999999999999990.00" << 1;
        // With no decimals, 2.6 is rounded up to 3, not cut off.
        QTest::newRow("no decimals") << 0 << -kDefaultMax << kDefaultMax << 2.6 << "3" << 0;
        QTest::newRow("below the minimum") << 1 << 0.5 << 10.0 << 0.25 << "0.5" << 1;
        QTest::newRow("the maximum itself") << 1 << 0.5 << 10.0 << 10.0 << "10.0" << 0;
        // A minimum above the maximum switches limits off, so 99 is taken without a beep.
        QTest::newRow("inverted range has no limits") << 1 << 10.0 << 0.0 << 99.0 << "99.0" << 0;
    }
    void setValue()
    {
        QFETCH(int, decimals);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, value);
        QFETCH(QString, text);
        TFloatEdit edit;
        edit.SetDecimals(decimals);
        edit.SetMinValue(min);
        edit.SetMaxValue(max);
        platform::ResetBeepCount();
        edit.SetValue(value);
        QCOMPARE(edit.GetText(), Dec(text));
        QTEST(platform::BeepCount(), "beeps");
    }

    void typing_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret"); // -1: everything selected
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("beeps");
        QTest::newRow("a number") << 2 << int(owInsert) << "0.00" << -1 << "12.5" << "12.5" << 12.5 << 0;
        // A second separator is refused with a beep, while the digit after it is still typed.
        QTest::newRow("second separator refused") << 2 << int(owInsert) << "1.5" << 3 << ".2" << "1.52" << 1.52 << 1;
        QTest::newRow("no separator with no decimals") << 0 << int(owInsert) << "1" << 1 << ".5" << "15" << 15.0 << 1;
        // A minus typed anywhere goes to the front, and a plus replaces an existing minus.
        QTest::newRow("minus goes in front") << 2 << int(owInsert) << "2.50" << 4 << "-" << "-2.50" << -2.5 << 0;
        QTest::newRow("plus replaces the minus") << 2 << int(owInsert) << "-2.50" << 3 << "+" << "+2.50" << 2.5 << 0;
        // In overwrite mode, typing the separator on the separator steps over it. Typed anywhere
        // else, it counts as a second separator.
        QTest::newRow("overwrite steps over the separator")
            << 2 << int(owOverWrite) << "1.50" << 1 << ".7" << "1.70" << 1.7 << 0;
        QTest::newRow("overwrite elsewhere refuses a second separator")
            << 2 << int(owOverWrite) << "1.50" << 0 << "." << "1.50" << 1.5 << 1;
        QTest::newRow("letters refused") << 2 << int(owInsert) << "1" << 1 << "e" << "1" << 1.0 << 1;
        // Letters, Ctrl+V and Enter are each refused with one beep and leave the text unchanged.
        QTest::newRow("Ctrl+V refused") << 2 << int(owInsert) << "1" << 1 << "{CtrlV}" << "1" << 1.0 << 1;
        QTest::newRow("Enter refused") << 2 << int(owInsert) << "1" << 1 << "{Enter}" << "1" << 1.0 << 1;
        QTest::newRow("Backspace") << 2 << int(owInsert) << "1.25" << 4 << "{BS}{BS}" << "1." << 1.0 << 0;
        // Up raises the value by 1 here from 1.25, regardless of where the caret is.
        QTest::newRow("Up steps by the increment") << 2 << int(owInsert) << "1.25" << 0 << "{Up}" << "2.25" << 2.25 << 0;
    }
    void typing()
    {
        QFETCH(int, decimals);
        QFETCH(int, mode);
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(double, value);
        // The clipboard holds a number, so the Ctrl+V row would visibly change the text if the
        // paste got through.
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        ControlHost<TFloatEdit> host;
        TFloatEdit *edit = host.control;
        edit->SetDecimals(decimals);
        edit->SetOverWriteMode(TOverWrite(mode));
        edit->SetText(Dec(start));
        QVERIFY(host.Focus());
        // -1 selects everything, so the typed keys replace the whole text.
        if (caret < 0)
            edit->selectAll();
        else
            edit->SetSelStart(caret);
        platform::ResetBeepCount();
        // Keys also pass through Dec, so a typed '.' arrives as the locale's separator.
        qv5test::Keys(edit, Dec(keys));
        QCOMPARE(edit->GetText(), Dec(text));
        QCOMPARE(edit->GetValue(), value);
        QTEST(platform::BeepCount(), "beeps");
    }

    void spin_data()
    {
        QTest::addColumn<double>("increment");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // With limits -1 and 10, a step that would pass a limit stops at it, or with femArrowWrap
        // jumps to the opposite limit.
        QTest::newRow("half steps") << 0.5 << false << "1.00" << "{Up}{Up}{Up}" << "2.50";
        QTest::newRow("stops at the maximum") << 0.5 << false << "9.80" << "{Up}" << "10.00";
        QTest::newRow("stays at the maximum") << 0.5 << false << "10.00" << "{Up}" << "10.00";
        QTest::newRow("wraps to the minimum") << 0.5 << true << "10.00" << "{Up}" << "-1.00";
        QTest::newRow("stops at the minimum") << 0.5 << false << "-0.80" << "{Down}" << "-1.00";
        QTest::newRow("wraps to the maximum") << 0.5 << true << "-1.00" << "{Down}" << "10.00";
        // Empty text spins as if it held 0.
        QTest::newRow("empty text spins from 0") << 0.25 << false << "" << "{Down}" << "-0.25";
    }
    void spin()
    {
        QFETCH(double, increment);
        QFETCH(bool, wrap);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        ControlHost<TFloatEdit> host;
        TFloatEdit *edit = host.control;
        edit->SetMinValue(-1.0);
        edit->SetMaxValue(10.0);
        edit->SetIncrement(increment);
        // A default-built TFloatEditModes switches all modes off.
        edit->SetEditModes(wrap ? TFloatEdit::femArrowWrap : TFloatEdit::TFloatEditModes());
        edit->SetText(Dec(start));
        QVERIFY(host.Focus());
        qv5test::Keys(edit, keys);
        QTEST(edit->GetText(), "text");
    }

    void readOnlySpinBeeps()
    {
        ControlHost<TFloatEdit> host;
        host.control->SetValue(1.0);
        host.control->SetReadOnly(true);
        QVERIFY(host.Focus());
        platform::ResetBeepCount();
        // A read-only box refuses Up with a beep and keeps its value.
        qv5test::Keys(host.control, QStringLiteral("{Up}"));
        QCOMPARE(host.control->GetValue(), 1.0);
        QCOMPARE(platform::BeepCount(), 1);
    }

    void leaving_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<QString>("typed"); // replaces the whole text; a script or, in [], a paste
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        // Leaving with an empty text or a lone minus writes 0.00 and beeps.
        QTest::newRow("empty writes zero") << -kDefaultMax << "{BS}" << "0.00" << 1;
        QTest::newRow("lone minus writes zero") << -kDefaultMax << "{BS}-" << "0.00" << 1;
        // Values out of range are clamped with two decimals on leaving, while text in range stays
        // exactly as typed, even unrounded or ending in the separator.
        QTest::newRow("below the minimum") << 0.0 << "-5" << "0.00" << 1;
        QTest::newRow("above the maximum") << 0.0 << "300" << "255.00" << 1;
        QTest::newRow("in range stays as typed") << 0.0 << "3.14159" << "3.14159" << 0;
        QTest::newRow("separator without digits after") << 0.0 << "7." << "7." << 0;
        // Pasted text that is not wholly a number becomes 0.00. Blanks around a number are kept,
        // and an overflowing number is clamped to the maximum.
        QTest::newRow("pasted text that is no number") << 0.0 << "[abc]" << "0.00" << 1;
        QTest::newRow("pasted number with a tail") << 0.0 << "[12abc]" << "0.00" << 1;
        QTest::newRow("pasted number in range") << 0.0 << "[ 42.5 ]" << " 42.5 " << 0;
        QTest::newRow("pasted overflow") << 0.0 << "[1e999]" << "255.00" << 1;
    }
    void leaving()
    {
        QFETCH(double, min);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        ControlHost<TFloatEdit> host;
        host.control->SetMinValue(min);
        host.control->SetMaxValue(255.0);
        QVERIFY(host.Focus());
        host.control->selectAll();
        if (typed.startsWith(u'[')) {
            // mid drops the surrounding brackets. Shift+Insert pastes here, whereas the typing
            // rows refuse Ctrl+V.
            QGuiApplication::clipboard()->setText(Dec(typed.mid(1, typed.size() - 2)));
            qv5test::Keys(host.control, QStringLiteral("{ShiftIns}"));
        } else {
            qv5test::Keys(host.control, Dec(typed));
        }
        // Typing can beep, so the count restarts and only the beeps from leaving are checked.
        platform::ResetBeepCount();
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), Dec(text));
        QTEST(platform::BeepCount(), "beeps");
    }

    void enterMovesToTheNextControl()
    {
        ControlHost<TFloatEdit> host;
        host.control->SetEditModes(TFloatEdit::femEnterNext);
        QVERIFY(host.Focus());
        // With femEnterNext, Enter moves focus without a beep, unlike the typing row where Enter
        // is refused. The text shows 0.00.
        qv5test::Keys(host.control, QStringLiteral("{Enter}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(host.control->GetText(), Dec(QStringLiteral("0.00")));
        QCOMPARE(platform::BeepCount(), 0);
    }
};

QTEST_MAIN(FloatEditTest)
#include "tst_floatedit.moc"
