/*
 * Tests TSelEdit, an edit whose text is always one item from a list of single-character keys and
 * texts written as "key:text,key:text". The tests cover parsing the list, typing keys and stepping
 * with Space, Up and Down under the edit modes, and SetText and SetValue with keys outside the
 * list. They also cover what leaving the field does after a paste or cut, Enter moving on, the
 * caret on entry, the errors and their locale-dependent messages, SetSelItems, and the list added
 * to the hint. The beep counter is shared by all tests, so each test resets it just before the
 * action whose beeps it counts.
 */
#include "ControlHost.h"
#include "KeyScript.h"

#include "controls/SelEdit.h"
#include "platform/SystemLocale.h"
#include "platformui/Beep.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

namespace {

// Three entries keyed 'A', 'M' and 'O' in rising order, so MinValue is 'A', MaxValue is 'O', and
// 'M' lies between them.
const QString kModes = QStringLiteral("A:Auto,M:Manual,O:Off");

} // namespace

class SelEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Error texts follow the locale, so every test starts with the non-Japanese messages;
    // keyErrors switches to Japanese and back.
    void initTestCase() { platform::SetJapaneseLocaleForTest(false); }
    // Each test function starts with no beeps counted.
    void init() { platform::ResetBeepCount(); }

    void parsesTheList_data()
    {
        QTest::addColumn<QString>("list");
        // The keys must be listed in rising order, because the test compares their first and last
        // characters with MinValue and MaxValue.
        QTest::addColumn<QString>("keys"); // the defined keys in order
        QTest::addColumn<QString>("texts"); // their texts joined by '|'
        QTest::newRow("three items") << kModes << "AMO" << "Auto|Manual|Off";
        // Blanks and tabs between a key and its colon are dropped, so "a :x, b\t:y" defines 'a'
        // and 'b'.
        QTest::newRow("blanks between key and colon") << "a :x, b\t:y" << "ab" << "x|y";
        QTest::newRow("text keeps its blanks") << "A: Auto ,B:Bee" << "AB" << " Auto |Bee";
        // "A:" gives 'A' no text, so 'A' stays undefined and MinValue becomes 'B'.
        QTest::newRow("empty text defines nothing") << "A:,B:x" << "B" << "x";
        QTest::newRow("colon at the end is no entry") << "A:x,B:" << "A" << "x";
        QTest::newRow("a later entry of a key wins") << "A:one,A:two" << "A" << "two";
        // A piece with no key-and-colon form defines nothing; only 'Z' remains.
        QTest::newRow("other characters are skipped") << "日本,Z:zed" << "Z" << "zed";
    }
    void parsesTheList()
    {
        QFETCH(QString, list);
        QFETCH(QString, keys);
        QFETCH(QString, texts);
        TSelEdit edit;
        edit.SetSelectStr(list);
        // toLatin1 turns the expected QChar into the char that MinValue returns.
        QCOMPARE(edit.MinValue(), keys.front().toLatin1());
        QCOMPARE(edit.MaxValue(), keys.back().toLatin1());
        QStringList got;
        // Only defined keys are asked for, because GetSelItems throws on any other key (see
        // keyErrors).
        for (const QChar key : keys)
            got << edit.GetSelItems(key.toLatin1());
        QCOMPARE(got.join(u'|'), texts);
        // SelectStr returns the list exactly as it was set, even when entries were dropped or
        // overridden while parsing.
        QCOMPARE(edit.SelectStr(), list);
    }

    void typing_data()
    {
        QTest::addColumn<int>("modes");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<char>("value");
        QTest::addColumn<int>("beeps");
        // smArrowWrap lets Space and the arrows wrap past the ends; a mode value of 0 means no
        // wrap and keys matched in either case.
        const int wrap = TSelEdit::smArrowWrap;
        QTest::newRow("a key selects its item") << wrap << "m" << "Manual" << 'M' << 0;
        // 'm' selects Manual (case is ignored without smCaseSensitive), then Space steps to the
        // next key, 'O'.
        QTest::newRow("space steps on") << wrap << "m " << "Off" << 'O' << 0;
        // The second Space goes past 'O', the last key, and wraps to 'A'.
        QTest::newRow("space wraps") << wrap << "m  " << "Auto" << 'A' << 0;
        // Without wrap, Space at the last key keeps 'O' and beeps once.
        QTest::newRow("space stops at the end") << 0 << "o " << "Off" << 'O' << 1;
        // Up steps to the next higher key: from 'A' to 'M'.
        QTest::newRow("Up steps on") << wrap << "{Up}" << "Manual" << 'M' << 0;
        // Down from 'A', the first key, wraps round to 'O'.
        QTest::newRow("Down wraps") << wrap << "{Down}" << "Off" << 'O' << 0;
        QTest::newRow("Down stops at the start") << 0 << "{Down}" << "Auto" << 'A' << 1;
        // Under smCaseSensitive alone, lowercase 'm' matches no key, so the value stays 'A' and
        // one beep sounds.
        QTest::newRow("case-sensitive refuses the other case")
            << int(TSelEdit::smCaseSensitive) << "m" << "Auto" << 'A' << 1;
        QTest::newRow("case-sensitive key") << int(TSelEdit::smCaseSensitive) << "M" << "Manual" << 'M' << 0;
        QTest::newRow("an undefined key beeps") << wrap << "x" << "Auto" << 'A' << 1;
        QTest::newRow("Backspace beeps") << wrap << "{BS}" << "Auto" << 'A' << 1;
        // Without smEnterNext, Enter is refused with a beep (compare enterMovesToTheNextControl).
        QTest::newRow("Enter beeps") << wrap << "{Enter}" << "Auto" << 'A' << 1;
    }
    void typing()
    {
        QFETCH(int, modes);
        QFETCH(QString, keys);
        QFETCH(char, value);
        ControlHost<TSelEdit> host;
        // The modes are set before the list and the value, so they already apply to the first key
        // typed.
        host.control->SetEditModes(TSelEdit::TSelEditModes(modes));
        host.control->SetSelectStr(kModes);
        host.control->SetValue('A');
        QVERIFY(host.Focus());
        // Focusing may itself cause beeps, so the count is reset after Focus to count only the
        // typed keys.
        platform::ResetBeepCount();
        qv5test::Keys(host.control, keys);
        QTEST(host.control->GetText(), "text");
        QCOMPARE(host.control->Value(), value);
        QTEST(platform::BeepCount(), "beeps");
    }

    void stepsByTheIncrement()
    {
        TSelEdit edit;
        // The keys 1, 2, 3 and 9 leave a gap above '3'; the test needs no focus, since the key
        // clicks go straight to the widget.
        edit.SetSelectStr(QStringLiteral("1:one,2:two,3:three,9:nine"));
        edit.SetValue('1');
        // With an increment of 2, one Up takes '1' to '3', and the next Up ends on '9'.
        edit.SetIncrement(2);
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(edit.Value(), '3');
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(edit.Value(), '9');
    }

    void setText_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("text");
        QTest::addColumn<char>("value");
        QTest::addColumn<int>("beeps");
        QTest::newRow("an item") << "Manual" << "Manual" << 'M' << 0;
        // A text matching an item apart from its blanks is accepted: the shown text keeps the
        // blanks and the value becomes 'O'.
        QTest::newRow("blanks around") << " Off " << " Off " << 'O' << 0;
        // A text that is no item is refused with a beep; the edit keeps showing "Auto", the first
        // item, which it shows after SetSelectStr.
        QTest::newRow("no item") << "Other" << "Auto" << 'A' << 1;
        QTest::newRow("empty") << "" << "Auto" << 'A' << 1;
    }
    void setText()
    {
        QFETCH(QString, set);
        QFETCH(char, value);
        TSelEdit edit;
        edit.SetSelectStr(kModes);
        platform::ResetBeepCount();
        edit.SetText(set);
        QTEST(edit.GetText(), "text");
        QCOMPARE(edit.Value(), value);
        QTEST(platform::BeepCount(), "beeps");
    }

    void setValueSaturates_data()
    {
        QTest::addColumn<char>("key");
        QTest::addColumn<char>("value");
        QTest::addColumn<int>("beeps");
        QTest::newRow("defined") << 'O' << 'O' << 0;
        QTest::newRow("other case") << 'o' << 'O' << 0;
        // SetValue saturates: 'Z' is above MaxValue, so the value becomes 'O' with one beep.
        QTest::newRow("above the last key") << 'Z' << 'O' << 1;
        // 'B' is undefined and lies between 'A' and 'M'; it ends on 'A', also with a beep.
        QTest::newRow("between keys, below the last") << 'B' << 'A' << 1;
        QTest::newRow("below the first key") << '0' << 'A' << 1;
    }
    void setValueSaturates()
    {
        QFETCH(char, key);
        TSelEdit edit;
        // Case sensitivity is switched on and then all modes are cleared, so the rows check that
        // clearing the modes gives case-insensitive lookup again ('o' becomes 'O').
        edit.SetEditModes(TSelEdit::smCaseSensitive);
        edit.SetEditModes({});
        edit.SetSelectStr(kModes);
        platform::ResetBeepCount();
        edit.SetValue(key);
        QTEST(edit.Value(), "value");
        QTEST(platform::BeepCount(), "beeps");
    }

    // A paste or cut changes the text; leaving shows an item and Value is its key.
    void leavingAfterAPasteOrCut_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<char>("value");
        QTest::addColumn<int>("beeps");
        QTest::newRow("paste of no item") << "{ShiftIns}" << "nothing" << "nothing" << "Auto" << 'A' << 1;
        QTest::newRow("paste of an item") << "{ShiftIns}" << "Manual" << "Manual" << "Manual" << 'M' << 0;
        QTest::newRow("paste of an item with blanks") << "{CtrlV}" << " Manual " << " Manual " << " Manual " << 'M' << 0;
        QTest::newRow("cut") << "{CtrlX}" << "" << "" << "Auto" << 'A' << 1;
    }
    void leavingAfterAPasteOrCut()
    {
        QFETCH(QString, keys);
        QFETCH(QString, clipboard);
        // The clipboard is filled before the control exists, so the paste key inserts this text.
        QGuiApplication::clipboard()->setText(clipboard);
        ControlHost<TSelEdit> host;
        host.control->SetSelectStr(kModes);
        host.control->SetValue('O');
        QVERIFY(host.Focus());
        // With everything selected, a paste or cut replaces the whole text.
        host.control->selectAll();
        qv5test::Keys(host.control, keys);
        // While the field still has the focus, the text is left exactly as pasted or cut, even
        // when it matches no item.
        QTEST(host.control->GetText(), "typed");
        // Only the beeps from leaving the field are counted.
        platform::ResetBeepCount();
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        // The Tab moves the focus asynchronously, so the test polls until the control after this
        // one has it.
        QTRY_VERIFY(host.after->hasFocus());
        // Text that matches no item is replaced on leaving with "Auto", value 'A'. It does not go
        // back to 'O', which was set before the paste.
        QTEST(host.control->GetText(), "shown");
        QTEST(host.control->Value(), "value");
        QTEST(platform::BeepCount(), "beeps");
    }

    void leavingWithABlankItemTextStays()
    {
        ControlHost<TSelEdit> host;
        // Both item texts begin with a blank, which the parser keeps (see parsesTheList).
        host.control->SetSelectStr(QStringLiteral("A: Auto,B: Bee"));
        host.control->SetValue('B');
        QVERIFY(host.Focus());
        platform::ResetBeepCount();
        qv5test::Keys(host.control, QStringLiteral("{Tab}"));
        QTRY_VERIFY(host.after->hasFocus());
        // Leaving without an edit keeps " Bee" with its leading blank, and raises no beep.
        QCOMPARE(host.control->GetText(), QStringLiteral(" Bee"));
        QCOMPARE(host.control->Value(), 'B');
        QCOMPARE(platform::BeepCount(), 0);
    }

    void enterMovesToTheNextControl()
    {
        ControlHost<TSelEdit> host;
        // With smEnterNext, Enter moves the focus on instead of beeping.
        host.control->SetEditModes(TSelEdit::smEnterNext);
        host.control->SetSelectStr(kModes);
        QVERIFY(host.Focus());
        platform::ResetBeepCount();
        qv5test::Keys(host.control, QStringLiteral("{Enter}"));
        QTRY_VERIFY(host.after->hasFocus());
        QCOMPARE(platform::BeepCount(), 0);
    }

    void entryPutsTheCaretAtTheEnd()
    {
        ControlHost<TSelEdit> host;
        host.control->SetSelectStr(kModes);
        host.control->SetValue('M');
        QVERIFY(host.Focus());
        // Entering the field selects nothing; the caret goes after the last character of "Manual",
        // at position 6.
        QCOMPARE(host.control->SelLength(), 0);
        QCOMPARE(host.control->SelStart(), 6);
    }

    void aListWithoutEntriesIsRefused()
    {
        TSelEdit edit;
        edit.SetSelectStr(kModes);
        try {
            // A list with no "key:text" piece is refused with an ESelEditError whose message
            // quotes the list.
            edit.SetSelectStr(QStringLiteral("no entries"));
            QFAIL("no error");
        } catch (const ESelEditError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid AnsiString (no entries)"));
        }
        // After the refusal MaxValue is below MinValue, so the edit holds no keys, and any lookup
        // throws.
        QVERIFY(edit.MaxValue() < edit.MinValue());
        QVERIFY_THROWS_EXCEPTION(ESelEditError, edit.GetSelItems('A'));
        // The old list can be set again.
        edit.SetSelectStr(kModes);
        QCOMPARE(edit.GetSelItems('A'), QStringLiteral("Auto"));
    }

    void anEmptyListCannotSpin()
    {
        ControlHost<TSelEdit> host;
        // No list was ever set, so the beep count still starts at zero from init.
        QVERIFY(host.Focus());
        // With no items, Up and Space each beep once and leave the text empty, making two beeps.
        qv5test::Keys(host.control, QStringLiteral("{Up} "));
        QCOMPARE(host.control->GetText(), QString());
        QCOMPARE(platform::BeepCount(), 2);
        // SetValue throws when there are no keys to saturate to.
        QVERIFY_THROWS_EXCEPTION(ESelEditError, host.control->SetValue('A'));
    }

    void keyErrors()
    {
        TSelEdit edit;
        // The object name appears in the error messages, before the key.
        edit.setObjectName(QStringLiteral("ModeSel"));
        edit.SetSelectStr(kModes);
        try {
            edit.GetSelItems('Z');
            QFAIL("no error");
        } catch (const ESelEditError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid char (ModeSel : Z)"));
        }
        try {
            // A blank can't be a key: SetSelItems throws, and its message ends with the blank
            // after " : ".
            edit.SetSelItems(' ', QStringLiteral("space"));
            QFAIL("no error");
        } catch (const ESelEditError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid Char (ModeSel :  )"));
        }
        // The same lookup error in the Japanese locale; the locale is switched back afterwards for
        // the tests that follow.
        platform::SetJapaneseLocaleForTest(true);
        try {
            edit.GetSelItems('Z');
            QFAIL("no error");
        } catch (const ESelEditError &e) {
            QCOMPARE(e.Message(), QStringLiteral("無効文字です (ModeSel : Z)"));
        }
        platform::SetJapaneseLocaleForTest(false);
    }

    void setSelItemsMovesTheLimits()
    {
        TSelEdit edit;
        edit.SetSelectStr(kModes);
        // Adding a key above 'O' moves MaxValue up to it.
        edit.SetSelItems('Z', QStringLiteral("Zero"));
        QCOMPARE(edit.MaxValue(), 'Z');
        // An empty text removes a key, as "A:" does when parsing, so MinValue moves up to 'M'.
        edit.SetSelItems('A', QString());
        QCOMPARE(edit.MinValue(), 'M');
    }

    void listInTheHint()
    {
        TSelEdit edit;
        edit.setToolTip(QStringLiteral("Mode"));
        // smAddHint appends a newline and the list text to the tooltip that is already set.
        edit.SetEditModes(TSelEdit::smAddHint);
        edit.SetSelectStr(kModes);
        QCOMPARE(edit.toolTip(), QStringLiteral("Mode\n") + kModes);
        // A new list replaces the list part of the hint; it is not added a second time.
        edit.SetSelectStr(QStringLiteral("1:one"));
        QCOMPARE(edit.toolTip(), QStringLiteral("Mode\n1:one"));
        // Clearing the mode gives back the plain tooltip.
        edit.SetEditModes({});
        QCOMPARE(edit.toolTip(), QStringLiteral("Mode"));
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn; the moc include is
// needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SelEditTest)
#include "tst_seledit.moc"
