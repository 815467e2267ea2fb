// The mouse wheel over the value controls of the dialogs: it steps only the control that has
// the keyboard focus, and never takes the focus.
#include "ModalDriver.h"
#include "controls/DateTimeEdit.h"
#include "controls/FloatEdit.h"
#include "controls/IntEdit.h"
#include "controls/SelEdit.h"
#include "controls/UserEdits.h"
#include "controls/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>
#include <functional>

using MakeControl = std::function<QWidget *(QWidget *parent)>;
// Registered so that the control factories can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(MakeControl)

namespace {

// What a control holds: its current row for a list, its text for a spin edit, else what it shows.
QString valueOf(const QWidget *control)
{
    // A list's current row is compared as a number, since the wheel may scroll the list without
    // changing which row is current.
    if (auto *list = qobject_cast<const QListWidget *>(control))
        return QString::number(list->currentRow());
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        return spin->text();
    return ShownState(control);
}

void turnWheel(QWidget *control)
{
    // Sends one wheel notch upwards (a y delta of 120) at the control's centre with no buttons or
    // modifiers, and without inverted scrolling.
    const QPointF at = control->rect().center();
    QWheelEvent wheel(at, control->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so any step has already happened when valueOf is
    // read next.
    QApplication::sendEvent(control, &wheel);
}

} // namespace

class WheelGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The guard is installed once on the application, and it covers the controls of every data
    // row.
    void initTestCase() { TWheelGuard::Install(*qApp); }

    void wheelStepsOnlyTheFocusedControl_data()
    {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<bool>("steps"); // the wheel steps the control while it has the focus
        QTest::newRow("integer edit") << MakeControl([](QWidget *p) {
            auto *e = new TIntEdit(p);
            // The value of 5 is below the maximum of 255, so a step up has room to change the
            // text.
            e->SetMaxValue(255);
            e->SetValue(5);
            return e;
        }) << true;
        QTest::newRow("float edit") << MakeControl([](QWidget *p) {
            auto *e = new TFloatEdit(p);
            e->SetMaxValue(100);
            e->SetValue(5);
            return e;
        }) << true;
        QTest::newRow("selection edit") << MakeControl([](QWidget *p) {
            auto *e = new TSelEdit(p);
            e->SetSelectStr(QStringLiteral("a:A,b:B,c:C"));
            // 'b' is the middle key, so a step either way changes the value.
            e->SetValue('b');
            return e;
        }) << true;
        QTest::newRow("date edit") << MakeControl([](QWidget *p) { return new TDateEdit(p); }) << true;
        QTest::newRow("time edit") << MakeControl([](QWidget *p) { return new TTimeEdit(p); }) << true;
        QTest::newRow("combo box") << MakeControl([](QWidget *p) {
            auto *c = new QComboBox(p);
            c->addItems({QStringLiteral("9600bps"), QStringLiteral("19.2kbps"), QStringLiteral("38.4kbps")});
            // Index 1 is a middle entry, so a step in either direction changes it.
            c->setCurrentIndex(1);
            return c;
        }) << true;
        QTest::newRow("list") << MakeControl([](QWidget *p) {
            auto *l = new QListWidget(p);
            for (int i = 1; i <= 40; ++i)
                l->addItem(QStringLiteral("COM%1").arg(i));
            l->setCurrentRow(2);
            // A focused list is expected to keep its current row under the wheel.
            return l;
        }) << false;
    }
    void wheelStepsOnlyTheFocusedControl()
    {
        QFETCH(MakeControl, make);
        QFETCH(bool, steps);
        QDialog dialog;
        auto *other = new QLineEdit(&dialog);
        QWidget *control = make(&dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(other);
        layout->addWidget(control);
        // The focus starts on the other field, so the first wheel turn reaches a control that does
        // not have the focus.
        QVERIFY(qv5test::FocusIn(&dialog, other));
        // The control's focus policy must not include wheel focus, or a turn of the wheel could
        // take the focus.
        QVERIFY((control->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);

        const QString before = valueOf(control);
        turnWheel(control);
        // Without the focus the wheel changes nothing, and the focus stays on the line edit.
        QCOMPARE(valueOf(control), before);
        QVERIFY(other->hasFocus());

        QVERIFY(qv5test::FocusIn(&dialog, control));
        turnWheel(control);
        // With the focus, the value changes only for rows whose steps column is true.
        QCOMPARE(valueOf(control) != before, steps);
    }
};

QTEST_MAIN(WheelGuardTest)
#include "tst_wheelguard.moc"
