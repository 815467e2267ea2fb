/*
 * Tests the modal value prompts and the TGuage1Dlg wait box. Each prompt is built by class name
 * through MakeDialog. RunModal queues a ModalDriver step that acts on the dialog while exec()
 * blocks, then checks the step finished. The tests cover return codes (1 for OK, 2 for any other
 * close), captions and names, focus order and how values are read and saturated. They also cover
 * the wait box's fRunning flag and enabled state, plus layout checks and screenshots. The beep
 * counter is reset before every test so rows can count beeps.
 */
#include "KeyScript.h"
#include "ModalDriver.h"
#include "Screenshot.h"

#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "dialogs/Guage1Dlg.h"
#include "dialogs/HexText.h"
#include "dialogs/Prompts.h"
#include "dialogs/ValueDialogs.h"
#include "platformui/Beep.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

using qv5test::ModalDialog;
using qv5test::ModalDriver;

// These are the five prompt kinds that every data-driven prompt test loops over; the screenshot
// test adds TGuage1Dlg to them.
const QStringList kValueDialogs{QStringLiteral("TInputIntDlg"), QStringLiteral("TInp3Data1Dlg"),
                                QStringLiteral("TInp3Data2Dlg"), QStringLiteral("TCmdOutpDlg"),
                                QStringLiteral("TSetUIDDlg")};

// Any name other than the first four falls through to TSetUIDDlg. TInp3Data2Dlg is the only one
// built with constructor arguments.
std::unique_ptr<TValueDialog> MakeDialog(const QString &kind)
{
    if (kind == u"TInputIntDlg")
        return std::make_unique<TInputIntDlg>();
    if (kind == u"TInp3Data1Dlg")
        return std::make_unique<TInp3Data1Dlg>();
    if (kind == u"TInp3Data2Dlg")
        return std::make_unique<TInp3Data2Dlg>(nullptr, 0);
    if (kind == u"TCmdOutpDlg")
        return std::make_unique<TCmdOutpDlg>();
    return std::make_unique<TSetUIDDlg>();
}

// Runs the dialog modally while step drives it; returns the result.
int RunModal(QDialog &dialog, ModalDriver::Step step)
{
    ModalDriver driver;
    // The step must be queued before exec(), because exec() blocks until the step closes the
    // dialog.
    driver.Next(std::move(step));
    const int result = dialog.exec();
    // A step that failed or did not finish is recorded as a test failure, but the exec() result is
    // still returned.
    if (!driver.WaitDone())
        QTest::qFail(qPrintable(driver.Failure()), __FILE__, __LINE__);
    return result;
}

// The objectName of the widget with the keyboard focus.
QString FocusName()
{
    const QWidget *focused = QApplication::focusWidget();
    // Returns an empty name when no widget has focus, so comparisons fail on the name instead of
    // crashing.
    return focused ? focused->objectName() : QString();
}

// A prompt with a formatted octet field that does not saturate, for the OK check.
class OctetDialog : public TValueDialog {
public:
    // The field range is 0..255 with only the illegal-beep mode set, so out-of-range text stays as
    // typed and OK has to refuse it.
    OctetDialog()
    {
        Octet->setObjectName(QStringLiteral("Octet"));
        Octet->SetFmtKind(TFmtEdit::fkInt);
        Octet->SetMinValue(QStringLiteral("0"));
        Octet->SetMaxValue(QStringLiteral("255"));
        Octet->SetFmtModes(TFmtEdit::fmIllegalBeep);
        Content()->addWidget(Octet);
    }
    // The member initializer runs before the constructor body, so Octet exists when the body
    // configures and lays it out.
    TFmtEdit *Octet = new TFmtEdit(this);
};

// Visible sibling controls that overlap, as "a/b" names.
QStringList Overlaps(const QWidget *parent)
{
    QStringList found;
    QList<const QWidget *> children;
    // Only visible, non-window direct children are compared. Geometry is relative to the parent,
    // so only siblings are checked against each other.
    for (const QObject *child : parent->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        if (widget && widget->isVisible() && !widget->isWindow())
            children << widget;
    }
    for (int i = 0; i < children.size(); ++i) {
        for (int j = i + 1; j < children.size(); ++j) {
            if (children[i]->geometry().intersects(children[j]->geometry()))
                found << children[i]->objectName() + u'/' + children[j]->objectName();
        }
        // The search recurses into every child except spin boxes and line edits, so the inner
        // parts of those editors are never reported.
        if (!qobject_cast<const QAbstractSpinBox *>(children[i]) && !qobject_cast<const QLineEdit *>(children[i]))
            found << Overlaps(children[i]);
    }
    return found;
}

// Labels, edits and spin boxes whose text does not fit their width.
QStringList Clipped(const QWidget *dialog)
{
    QStringList found;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        // The comparison is between plain widget width and the text's advance width; frames and
        // margins are not counted.
        if (label->isVisible() && label->width() < label->fontMetrics().horizontalAdvance(label->text()))
            found << label->objectName();
    }
    for (const QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (edit->isVisible() && edit->width() < edit->fontMetrics().horizontalAdvance(edit->text()))
            found << (edit->objectName().startsWith(u"qt_") ? edit->parent()->objectName() : edit->objectName());
    }
    return found;
}

} // namespace

class ValueDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test, so the beeps column counts only the beeps of that row.
    void init() { platform::ResetBeepCount(); }

    // ---- Common behaviour -------------------------------------------------------------------

    void closingWithoutOkReturnsTwo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        // This yields 15 rows: five kinds times three ways of closing.
        for (const QString &kind : kValueDialogs) {
            for (const char *how : {"CancelBtn", "Escape", "close box"})
                QTest::addRow("%s, %s", qPrintable(kind), how) << kind << QString::fromLatin1(how);
        }
    }
    void closingWithoutOkReturnsTwo()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        const auto dialog = MakeDialog(kind);
        // The step captures how by value because it runs later, inside exec(). Escape is sent to
        // whatever widget has focus at that moment.
        const int result = RunModal(*dialog, [how](ModalDialog &d) {
            if (how == u"CancelBtn")
                d.PressCancel();
            else if (how == u"Escape")
                qv5test::Keys(QApplication::focusWidget(), QStringLiteral("{Esc}"));
            else
                d.Widget()->close();
        });
        QCOMPARE(result, 2);
    }

    void okReturnsOne_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : kValueDialogs)
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void okReturnsOne()
    {
        QFETCH(QString, kind);
        const auto dialog = MakeDialog(kind);
        QCOMPARE(RunModal(*dialog, [](ModalDialog &d) { d.PressOk(); }), 1);
    }

    void captionsAndTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        // Each entry has the form objectName=text. The text is read through the "text" property,
        // so labels and buttons are checked the same way.
        QTest::addColumn<QStringList>("texts"); // objectName=text
        const QStringList buttons{QStringLiteral("OKBtn=OK"), QStringLiteral("CancelBtn=キャンセル")};
        QTest::newRow("TInputIntDlg") << "TInputIntDlg" << "ダイアログ" << buttons;
        QTest::newRow("TInp3Data1Dlg") << "TInp3Data1Dlg" << "ダイアログ" << buttons;
        QTest::newRow("TInp3Data2Dlg") << "TInp3Data2Dlg" << "ダイアログ" << buttons;
        QTest::newRow("TCmdOutpDlg") << "TCmdOutpDlg" << "コマンド発行"
                                     << buttons + QStringList{"Label1=コマンド列（例：02 00 78 02 01 40 03 C0 0D）"};
        QTest::newRow("TSetUIDDlg") << "TSetUIDDlg" << "UIDのセット"
                                    << buttons + QStringList{"Label1=UID", "Label2=上位バイト", "Label3=下位バイト"};
    }
    void captionsAndTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, texts);
        const auto dialog = MakeDialog(kind);
        QTEST(dialog->windowTitle(), "caption");
        for (const QString &entry : texts) {
            const QString name = entry.section(u'=', 0, 0);
            const QWidget *widget = dialog->findChild<QWidget *>(name);
            QVERIFY2(widget, qPrintable(name));
            // section(u'=', 1) takes everything after the first '=', so an expected text may
            // itself contain '='.
            QCOMPARE(widget->property("text").toString(), entry.section(u'=', 1));
        }
        QVERIFY(dialog->OKBtn->isDefault());
    }

    void namedFields_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("TInputIntDlg") << "TInputIntDlg" << QStringList{"Panel1", "STTitle", "IntEd"};
        QTest::newRow("TInp3Data1Dlg") << "TInp3Data1Dlg"
                                       << QStringList{"Panel1", "STTitle1", "IntEd1", "STTitle2", "IntEd2",
                                                      "STTitle3", "IntEd3"};
        QTest::newRow("TInp3Data2Dlg") << "TInp3Data2Dlg"
                                       << QStringList{"Panel1", "STTitle1", "IntEd1", "STTitle2", "IntEd2",
                                                      "STTitle3", "EdString"};
        QTest::newRow("TCmdOutpDlg") << "TCmdOutpDlg" << QStringList{"Label1", "Edit1"};
        QStringList uid{"Label1", "Label2", "Label3"};
        for (int n = 1; n <= 8; ++n)
            uid << QStringLiteral("IntEdit%1").arg(n);
        QTest::newRow("TSetUIDDlg") << "TSetUIDDlg" << uid;
    }
    void namedFields()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, names);
        const auto dialog = MakeDialog(kind);
        for (const QString &name : names)
            QVERIFY2(dialog->findChild<QWidget *>(name), qPrintable(name));
        // Every TIntEdit in every kind must be right-justified, not only the fields named in the
        // row.
        for (const TIntEdit *field : dialog->findChildren<TIntEdit *>())
            QCOMPARE(field->Alignment(), taRightJustify);
    }

    void tabVisitsFieldsThenButtons()
    {
        TInp3Data1Dlg dialog;
        QStringList visited;
        RunModal(dialog, [&visited](ModalDialog &d) {
            // Focus is recorded before each Tab press, so the first entry checks where focus
            // starts when the dialog opens and the rest check the tab order.
            for (int i = 0; i < 5; ++i) {
                visited << FocusName();
                qv5test::Keys(QApplication::focusWidget(), QStringLiteral("{Tab}"));
            }
            d.PressCancel();
        });
        QCOMPARE(visited, (QStringList{"IntEd1", "IntEd2", "IntEd3", "OKBtn", "CancelBtn"}));
    }

    // ---- Reading values ---------------------------------------------------------------------

    void inputIntReadsTheSaturatedValue_data()
    {
        QTest::addColumn<int>("radix");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("beeps");
        QTest::newRow("decimal") << 10 << "123" << 123 << 0;
        // With a range of 0..255, typing 300 saturates to 255 and beeps once. In the hex row, "a5"
        // reads back as 165.
        QTest::newRow("decimal beyond the range") << 10 << "300" << 255 << 1;
        QTest::newRow("hexadecimal") << 16 << "a5" << 0xA5 << 0;
        // Enter inside the field beeps once and does not close the dialog; the following OK press
        // still accepts 7.
        QTest::newRow("Enter is refused, OK is not") << 10 << "7{Enter}" << 7 << 1;
    }
    void inputIntReadsTheSaturatedValue()
    {
        QFETCH(int, radix);
        QFETCH(QString, typed);
        TInputIntDlg dialog;
        dialog.setWindowTitle(QStringLiteral("ブロックＮＯ"));
        dialog.STTitle->setText(QStringLiteral("ブロックＮＯを入力してください"));
        dialog.IntEd->SetRadix(radix);
        dialog.IntEd->SetMinValue(0);
        dialog.IntEd->SetMaxValue(255);
        dialog.IntEd->SetValue(5);
        const int result = RunModal(dialog, [typed](ModalDialog &d) {
            d.Type(QStringLiteral("IntEd"), typed);
            d.PressOk();
        });
        QCOMPARE(result, 1);
        QTEST(dialog.IntEd->GetValue(), "value");
        QTEST(platform::BeepCount(), "beeps");
    }

    // OK on an untouched field: a read start shows and comes back as read, a constant start
    // as shown (saturated).
    void askIntUntouched_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("result");
        // A read start is returned unchanged even outside the range: 0 with min 1 stays 0, and 70
        // with max 63 stays 70. A constant start is saturated: 0 becomes 1 and 70 becomes 63.
        QTest::newRow("read, in range") << true << 7 << 0 << 255 << 7;
        QTest::newRow("read, below the range") << true << 0 << 1 << 255 << 0;
        QTest::newRow("read, above the range") << true << 70 << 0 << 63 << 70;
        QTest::newRow("constant, in range") << false << 7 << 0 << 255 << 7;
        QTest::newRow("constant, below the range") << false << 0 << 1 << 255 << 1;
        QTest::newRow("constant, above the range") << false << 70 << 0 << 63 << 63;
    }
    void askIntUntouched()
    {
        QFETCH(bool, read);
        QFETCH(int, start);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, result);
        const IntPrompt prompt{"caption", "prompt", 10, min, max};
        ModalDriver driver;
        int shown = -1;
        // The step is queued before AskInt because AskInt runs the dialog modally. The step
        // records what IntEd shows before pressing OK.
        driver.Next([&shown](ModalDialog &d) {
            shown = d.Find<TIntEdit>(QStringLiteral("IntEd"))->GetValue();
            d.PressOk();
        });
        // An empty optional would mean the prompt was not accepted; here OK is always pressed, so
        // a value is expected.
        const auto entered = AskInt(nullptr, prompt, read ? ReadStart(start) : ConstantStart(start));
        QVERIFY(driver.WaitDone());
        QCOMPARE(entered, std::optional<std::int32_t>(result));
        QCOMPARE(shown, result); // what comes back is what was shown
    }

    void typingRightAwayReplacesTheStartValue()
    {
        TInputIntDlg dialog;
        dialog.IntEd->SetValue(12);
        const int result = RunModal(dialog, [](ModalDialog &d) {
            // Typing without first selecting the field replaces the start value 12 with 34 rather
            // than appending, which would give 1234.
            qv5test::Keys(QApplication::focusWidget(), QStringLiteral("34"));
            d.PressOk();
        });
        QCOMPARE(result, 1);
        QCOMPARE(dialog.IntEd->GetValue(), 34);
    }

    void inp3Data1ThirdFieldIsFullRangeHex()
    {
        TInp3Data1Dlg dialog;
        QCOMPARE(dialog.IntEd3->Radix(), 16);
        QCOMPARE(dialog.IntEd3->MinValue(), 0);
        // A maximum of -1 with a minimum of 0 on this hex field lets the full 32 bits through, as
        // the typed ffffffff shows.
        QCOMPARE(dialog.IntEd3->MaxValue(), -1);
        dialog.IntEd1->SetValue(1);
        dialog.IntEd2->SetValue(2);
        const int result = RunModal(dialog, [](ModalDialog &d) {
            d.SetValue(QStringLiteral("IntEd2"), 20);
            d.Type(QStringLiteral("IntEd3"), QStringLiteral("ffffffff"));
            d.PressOk();
        });
        QCOMPARE(result, 1);
        QCOMPARE(dialog.IntEd1->GetValue(), 1);
        QCOMPARE(dialog.IntEd2->GetValue(), 20);
        QCOMPARE(dialog.IntEd3->GetText(), QStringLiteral("FFFFFFFF"));
        // GetValue is compared as unsigned so that all 32 bits set read as 0xFFFFFFFF.
        QCOMPARE(std::uint32_t(dialog.IntEd3->GetValue()), 0xFFFFFFFFu);
    }

    void inp3Data2FocusText_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("textHidden");
        QTest::addColumn<QString>("focus");
        // Focus starts in EdString only when the flag is set and EdString is visible; in every
        // other row it starts in IntEd1.
        QTest::newRow("no flag") << 0 << false << "IntEd1";
        QTest::newRow("flag, text shown") << 1 << false << "EdString";
        QTest::newRow("flag, text hidden") << 1 << true << "IntEd1";
    }
    void inp3Data2FocusText()
    {
        QFETCH(int, flag);
        QFETCH(bool, textHidden);
        TInp3Data2Dlg dialog(nullptr, flag, 0);
        dialog.EdString->setVisible(!textHidden);
        QString focus;
        RunModal(dialog, [&focus](ModalDialog &d) {
            focus = FocusName();
            d.PressCancel();
        });
        QTEST(focus, "focus");
    }

    void inp3Data2ReadsNumberAndText()
    {
        TInp3Data2Dlg dialog(nullptr, 0);
        dialog.setWindowTitle(QStringLiteral("設定値の入力"));
        dialog.STTitle1->setText(QStringLiteral("ブロックＮＯ"));
        dialog.IntEd1->SetMinValue(0);
        dialog.IntEd1->SetMaxValue(255);
        // With the second title emptied and its field hidden, OK must still accept the remaining
        // number and text.
        dialog.STTitle2->setText(QString());
        dialog.IntEd2->hide();
        dialog.STTitle3->setText(QStringLiteral("データ（文字列）"));
        const int result = RunModal(dialog, [](ModalDialog &d) {
            d.Type(QStringLiteral("IntEd1"), QStringLiteral("12"));
            d.Type(QStringLiteral("EdString"), QStringLiteral("ABCD"));
            d.PressOk();
        });
        QCOMPARE(result, 1);
        QCOMPARE(dialog.IntEd1->GetValue(), 12);
        QCOMPARE(dialog.EdString->text(), QStringLiteral("ABCD"));
    }

    void setUidReadsEightHexBytes()
    {
        TSetUIDDlg dialog;
        for (int n = 1; n <= 8; ++n) {
            QCOMPARE(dialog.IntEdit(n)->Radix(), -16);
            QCOMPARE(dialog.IntEdit(n)->MaxValue(), 255);
        }
        const int result = RunModal(dialog, [](ModalDialog &d) {
            for (int n = 1; n <= 8; ++n)
                d.Type(QStringLiteral("IntEdit%1").arg(n), QStringLiteral("e%1").arg(n));
            // 0x1FF is 511, which is above the maximum of 255, so the field saturates and reads
            // back as "FF".
            d.Type(QStringLiteral("IntEdit8"), QStringLiteral("1ff"));
            d.PressOk();
        });
        QCOMPARE(result, 1);
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(dialog.IntEdit(n)->GetValue(), 0xE0 + n);
        QCOMPARE(dialog.IntEdit8->GetText(), QStringLiteral("FF"));
        // Label2 must sit entirely above the first field, and Label3's right edge must reach the
        // eighth field's left edge.
        QVERIFY(dialog.Label2->geometry().bottom() < dialog.IntEdit1->geometry().top());
        QVERIFY(dialog.Label3->geometry().right() >= dialog.IntEdit8->geometry().left());
    }

    void cmdOutpReadsTheText()
    {
        TCmdOutpDlg dialog;
        dialog.Edit1->setText(QStringLiteral("02 00"));
        const int result = RunModal(dialog, [](ModalDialog &d) {
            d.Type(QStringLiteral("Edit1"), QStringLiteral("02 00 78 02 01 40 03 C0 0D"));
            d.PressOk();
        });
        QCOMPARE(result, 1);
        QVERIFY(IsHexText(dialog.Edit1->text()));
        // QByteArray::fromHex skips the blank inside its argument, so the expected value is the
        // same nine bytes that were typed.
        QCOMPARE(HexTextToBytes(dialog.Edit1->text()), QByteArray::fromHex("020078020140 03C00D"));
    }

    void okWaitsForAValidFormattedField()
    {
        OctetDialog dialog;
        bool stayedOpen = false;
        // The dialog is captured by reference so its visibility can be checked between the two OK
        // presses. The first press, with 300, must leave the dialog open; the second, with 200,
        // closes it with 1.
        const int result = RunModal(dialog, [&stayedOpen, &dialog](ModalDialog &d) {
            d.Type(QStringLiteral("Octet"), QStringLiteral("300"));
            d.PressOk();
            stayedOpen = dialog.isVisible();
            d.Type(QStringLiteral("Octet"), QStringLiteral("200"));
            d.PressOk();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(result, 1);
        QCOMPARE(dialog.Octet->GetText(), QStringLiteral("200"));
    }

    // ---- Wait box ---------------------------------------------------------------------------

    void waitBoxRunningFlag()
    {
        TGuage1Dlg box;
        QCOMPARE(box.windowTitle(), QStringLiteral("変換実行中"));
        QCOMPARE(box.Button1->text(), QStringLiteral("&Cancel"));
        QCOMPARE(box.ProgressBar1->minimum(), 0);
        QCOMPARE(box.ProgressBar1->maximum(), 100);
        // The box has no close button but keeps a minimize button, and fRunning starts at 1 before
        // the box is shown.
        QVERIFY(!(box.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(box.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(box.fRunning, 1);

        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Cancel clears fRunning without hiding the box. Showing the box again after hiding it
        // sets fRunning back to 1.
        QTest::mouseClick(box.Button1, Qt::LeftButton);
        QCOMPARE(box.fRunning, 0);
        QVERIFY(box.isVisible());
        box.hide();
        box.show();
        QCOMPARE(box.fRunning, 1);
    }

    void waitBoxEscapeCancelsOnlyWithCancelShown()
    {
        TGuage1Dlg box;
        box.Button1->hide();
        // The box needs focus first so that the Escape key events reach it.
        QVERIFY(qv5test::FocusIn(&box, &box));
        // While Button1 is hidden, Escape neither closes the box nor clears fRunning.
        qv5test::Keys(&box, QStringLiteral("{Esc}"));
        QVERIFY(box.isVisible());
        QCOMPARE(box.fRunning, 1);
        box.Button1->show();
        qv5test::Keys(&box, QStringLiteral("{Esc}"));
        QCOMPARE(box.fRunning, 0);
    }

    void waitBoxShownModallyReturnsTwo()
    {
        TGuage1Dlg box;
        // In a modal run, pressing Button1 ends exec() with 2 and also clears fRunning.
        QCOMPARE(RunModal(box, [](ModalDialog &d) { d.Press(QStringLiteral("Button1")); }), 2);
        QCOMPARE(box.fRunning, 0);
    }

    // The owner disabled for the run, before or after the box shows: the box keeps its
    // enabled look (text not greyed) and its Cancel.
    void waitBoxStaysEnabledWithItsOwnerDisabled_data()
    {
        QTest::addColumn<bool>("disabledFirst");
        QTest::newRow("owner disabled after the box shows") << false;
        QTest::newRow("owner disabled before") << true;
    }
    void waitBoxStaysEnabledWithItsOwnerDisabled()
    {
        QFETCH(bool, disabledFirst);
        QWidget owner;
        owner.show();
        // The box is a child of owner, yet disabling owner either before or after showing must not
        // disable the box, its label or Button1.
        TGuage1Dlg box(&owner);
        box.Label1->setText(QStringLiteral("Check PORT:1 9600bps"));
        if (disabledFirst)
            owner.setEnabled(false);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // In the disabledFirst row this call repeats the earlier disable. In the other row it
        // disables the owner while the box is already showing.
        owner.setEnabled(false);
        QVERIFY(box.isEnabled());
        QVERIFY(box.Label1->isEnabled());
        QVERIFY(box.Button1->isEnabled());
        owner.setEnabled(true);
        QVERIFY(box.isEnabled());
    }

    // ---- Looks ------------------------------------------------------------------------------

    void screenshots_data()
    {
        QTest::addColumn<QString>("kind");
        // This gives six rows: the five prompts plus the wait box.
        for (const QString &kind : kValueDialogs + QStringList{QStringLiteral("TGuage1Dlg")})
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void screenshots()
    {
        QFETCH(QString, kind);
        std::unique_ptr<QDialog> dialog;
        if (kind == u"TGuage1Dlg") {
            auto box = std::make_unique<TGuage1Dlg>();
            box->setWindowTitle(QStringLiteral("しばらくお待ちください"));
            box->Label1->setText(QStringLiteral("TCP/IP 接続中..."));
            box->ProgressBar1->setValue(40);
            dialog = std::move(box);
        } else {
            auto prompt = MakeDialog(kind);
            FillLikeACaller(prompt.get());
            dialog = std::move(prompt);
        }
        const QFontMetrics metrics(dialog->font());
        // Checked before showing, because the captions are Japanese and the clip measurements
        // depend on the font that draws them.
        QVERIFY2(metrics.inFontUcs4(U'ダ') && metrics.inFontUcs4(U'入'), "no Japanese glyphs in the dialog font");
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Overlaps and clipped text are checked first; the screenshot is saved under the kind name
        // only after both lists come back empty.
        QCOMPARE(Overlaps(dialog.get()), QStringList());
        QCOMPARE(Clipped(dialog.get()), QStringList());
        QVERIFY(qv5test::Screenshot(dialog.get(), kind));
    }

private:
    // Captions, prompts and values as the command handlers set them.
    static void FillLikeACaller(TValueDialog *dialog)
    {
        // qobject_cast picks the concrete class, and each branch sets only the fields that class
        // has. The TSetUIDDlg branch fills its fields with 0xE1 through 0xE8.
        if (auto *d = qobject_cast<TInputIntDlg *>(dialog)) {
            d->setWindowTitle(QStringLiteral("ブロックＮＯ"));
            d->STTitle->setText(QStringLiteral("ブロックＮＯを入力してください"));
            d->IntEd->SetMaxValue(255);
            d->IntEd->SetValue(12);
        } else if (auto *d = qobject_cast<TInp3Data1Dlg *>(dialog)) {
            d->setWindowTitle(QStringLiteral("設定値の入力"));
            d->STTitle1->setText(QStringLiteral("ブロックＮＯ"));
            d->STTitle2->setText(QStringLiteral("ブロック数"));
            d->STTitle3->setText(QStringLiteral("アドレス(Hex)"));
            // -1 sets all 32 bits in the full-range hex field, the same value
            // inp3Data1ThirdFieldIsFullRangeHex reads back as FFFFFFFF.
            d->IntEd3->SetValue(-1);
        } else if (auto *d = qobject_cast<TInp3Data2Dlg *>(dialog)) {
            d->setWindowTitle(QStringLiteral("設定値の入力"));
            d->STTitle1->setText(QStringLiteral("ブロックＮＯ"));
            d->STTitle2->setText(QStringLiteral("ポーリング時間(*10ms)"));
            d->STTitle3->setText(QStringLiteral("データ（文字列）"));
            d->EdString->setText(QStringLiteral("ABCDEFGH"));
        } else if (auto *d = qobject_cast<TCmdOutpDlg *>(dialog)) {
            d->Edit1->setText(QStringLiteral("02 00 78 02 01 40 03 C0 0D"));
        } else if (auto *d = qobject_cast<TSetUIDDlg *>(dialog)) {
            for (int n = 1; n <= 8; ++n)
                d->IntEdit(n)->SetValue(0xE0 + n);
        }
    }
};

QTEST_MAIN(ValueDialogsTest)
#include "tst_valuedialogs.moc"
