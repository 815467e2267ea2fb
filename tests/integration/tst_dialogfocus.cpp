// Every dialog opens with the focus in an enabled control, and a field that opens focused has
// its whole text selected, so that typing replaces it. Tab runs through a dialog's controls
// in reading order, and the dialog opens on the first of them.
#include "EveryDialog.h"
#include "dialogs/ValueDialog.h"

#include <optional>
#include <utility>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>

namespace {

// The text of a one-line field the user types into and whether all of it is selected; none
// for another control.
std::optional<std::pair<QString, bool>> FieldText(QWidget *w)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        w = spin->findChild<QLineEdit *>();
    auto *edit = qobject_cast<QLineEdit *>(w);
    if (!edit || edit->isReadOnly())
        return std::nullopt;
    return std::pair{edit->text(), edit->selectedText() == edit->text()};
}

// The control the user sees focused: a spin box or drop-down list for its inner field.
QWidget *ControlOf(QWidget *focused)
{
    QWidget *parent = focused ? focused->parentWidget() : nullptr;
    if (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent))
        return parent;
    return focused;
}

QString NameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The controls Tab reaches from the focused one, in the order it reaches them, once round.
QList<QWidget *> TabCycle()
{
    if (!QApplication::focusWidget())
        return {};
    QList<QWidget *> cycle{ControlOf(QApplication::focusWidget())};
    for (;;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *next = ControlOf(QApplication::focusWidget());
        if (!next || cycle.contains(next))
            return cycle;
        cycle.append(next);
    }
}

// The layout of its parent that holds w as an item of its own, or none.
QLayout *LayoutHolding(const QWidget *w, QLayout *layout)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return layout;
        if (QLayout *found = LayoutHolding(w, item->layout()))
            return found;
    }
    return nullptr;
}

// What holds w, from w up to the dialog: widgets and the layouts that place them, so that
// a column of a layout reads as one block.
QList<const QObject *> HoldersOf(const QWidget *w, const QWidget *dialog)
{
    QList<const QObject *> holders{w};
    const QObject *at = w;
    while (at != dialog) {
        if (const auto *widget = qobject_cast<const QWidget *>(at)) {
            QLayout *layout = LayoutHolding(widget, widget->parentWidget()->layout());
            at = layout ? static_cast<const QObject *>(layout) : widget->parentWidget();
        } else {
            at = at->parent();
        }
        holders.append(at);
    }
    return holders;
}

// Where a widget or a layout stands in the dialog.
QRect PlaceOf(const QObject *holder, const QWidget *dialog)
{
    if (const auto *widget = qobject_cast<const QWidget *>(holder))
        return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
    const auto *layout = static_cast<const QLayout *>(holder);
    return layout->geometry().translated(layout->parentWidget()->mapTo(dialog, QPoint(0, 0)));
}

// b comes after a in reading order: below it, or beside it to its right. Controls in
// different groups, panels or columns are read as those stand in the nearest one that
// holds both.
bool ReadsAfter(const QWidget *a, const QWidget *b, const QWidget *dialog)
{
    const QList<const QObject *> aHolders = HoldersOf(a, dialog);
    const QList<const QObject *> bHolders = HoldersOf(b, dialog);
    qsizetype i = aHolders.size() - 1, j = bHolders.size() - 1;
    while (i > 0 && j > 0 && aHolders[i - 1] == bHolders[j - 1])
        --i, --j;
    if (i == 0 || j == 0)
        return true; // one holds the other
    const QRect first = PlaceOf(aHolders[i - 1], dialog);
    const QRect next = PlaceOf(bHolders[j - 1], dialog);
    if (next.top() > first.bottom())
        return true;
    if (next.bottom() < first.top())
        return false;
    return next.center().x() > first.center().x();
}

// The dialog of the test row, shown and active; none when it did not come up.
std::unique_ptr<QWidget> OpenRowsDialog(DialogRig &rig)
{
    QFETCH(MakeDialog, make);
    if (!rig.start(kEveryOptionalMenu))
        return nullptr;
    std::unique_ptr<QWidget> dialog(make(rig));
    dialog->show();
    return QTest::qWaitForWindowActive(dialog.get()) ? std::move(dialog) : nullptr;
}

} // namespace

class DialogFocusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithTheFieldTextSelected_data() { AddEveryDialog(); }
    void opensWithTheFieldTextSelected()
    {
        DialogRig rig;
        const std::unique_ptr<QWidget> dialog = OpenRowsDialog(rig);
        QVERIFY(dialog);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(focused->isEnabled(), qPrintable(focused->objectName()));
        const auto field = FieldText(focused);
        if (field && !field->first.isEmpty())
            QVERIFY2(field->second, qPrintable(focused->objectName() + ": " + field->first));
    }

    // Tab reaches the controls left to right and top to bottom, back to the first after the
    // last, and the dialog opens on the first field: the first control that is not a page's tab.
    void tabFollowsTheReadingOrder_data() { AddEveryDialog(); }
    void tabFollowsTheReadingOrder()
    {
        DialogRig rig;
        const std::unique_ptr<QWidget> dialog = OpenRowsDialog(rig);
        QVERIFY(dialog);
        const QList<QWidget *> ring = TabCycle();
        QVERIFY2(!ring.isEmpty(), "opens without focus");
        QStringList order, back;
        qsizetype first = 0; // in reading order
        for (qsizetype i = 0; i < ring.size(); ++i) {
            order.append(NameOf(ring[i]));
            const qsizetype next = (i + 1) % ring.size();
            if (!ReadsAfter(ring[i], ring[next], dialog.get())) {
                back.append(NameOf(ring[i]) + " -> " + NameOf(ring[next]));
                first = next;
            }
        }
        QVERIFY2(back.size() <= 1, qPrintable(back.join(", ") + " in " + order.join(' ')));
        qsizetype field = first;
        while (IsPageTab(ring[field]) && (field + 1) % ring.size() != first)
            field = (field + 1) % ring.size();
        QVERIFY2(field == 0,
                 qPrintable("opens on " + order.first() + ", not on " + order[field] + " in " + order.join(' ')));
    }
};

QTEST_MAIN(DialogFocusTest)
#include "tst_dialogfocus.moc"
