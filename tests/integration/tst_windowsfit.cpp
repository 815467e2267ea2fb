// Every dialog of the program, and the main window with every optional menu on, fit a
// 1366×768 screen with their title bars, and are wide enough for their titles; like fields
// side by side are as wide as each other; the menu bar shows every top-level menu.
#include "EveryDialog.h"
#include "Screenshot.h"
#include "WindowFit.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <tuple>

namespace {

// Group captions and tab texts smaller than their texts need: the room the style gives a
// group's caption (at the group's least size) against the caption's lines, plain or bold;
// a caption of two lines also keeps its last line above the group's contents.
QStringList cutCaptions(QWidget *dialog)
{
    QStringList cut;
    for (const QGroupBox *group : dialog->findChildren<QGroupBox *>()) {
        if (group->isHidden() || group->title().isEmpty())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.rect = QRect(QPoint(0, 0), group->minimumSizeHint());
        option.text = group->title();
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const QRect contents =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
        QFont bold = group->font();
        bold.setBold(true);
        const QSize plain = group->fontMetrics().size(0, group->title());
        const QSize need = plain.expandedTo(QFontMetrics(bold).size(0, group->title()));
        const qsizetype lines = group->title().count(u'\n') + 1;
        if (label.width() < need.width() || label.right() > option.rect.right())
            cut.append(QStringLiteral("group %1: %2 of %3 px").arg(group->title()).arg(label.width()).arg(need.width()));
        if (lines > 1 && (label.height() < need.height() || contents.top() < label.top() + need.height()))
            cut.append(QStringLiteral("group %1: %2 lines in %3 px, contents at %4")
                           .arg(group->title())
                           .arg(lines)
                           .arg(label.height())
                           .arg(contents.top()));
    }
    for (const QTabBar *bar : dialog->findChildren<QTabBar *>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i) && bar->tabRect(i).width() < bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
                cut.append(QStringLiteral("tab %1").arg(bar->tabText(i)));
    return cut;
}

// Every layout of the dialog placed, from the dialog down, without showing it.
void placeAll(QWidget *dialog)
{
    for (QWidget *w : QList<QWidget *>{dialog} + dialog->findChildren<QWidget *>())
        if (w->layout())
            w->layout()->activate();
}

// The fields a user types into: spin boxes and line edits of their own.
QList<const QWidget *> fieldsOf(const QWidget *dialog)
{
    QList<const QWidget *> fields;
    for (const QWidget *w : dialog->findChildren<QWidget *>()) {
        const QWidget *parent = w->parentWidget();
        const bool inner = qobject_cast<const QAbstractSpinBox *>(parent) || qobject_cast<const QComboBox *>(parent);
        if (qobject_cast<const QAbstractSpinBox *>(w) || (qobject_cast<const QLineEdit *>(w) && !inner))
            fields.append(w);
    }
    return fields;
}

// Rows of like fields that are not as wide as each other: fields of one class that ask for
// the same width and stand side by side in one row of one parent.
QStringList unevenRows(QWidget *dialog)
{
    using Row = std::tuple<quintptr, QString, int, int, int>; // parent, class, wanted width, top, height
    QMap<Row, QList<const QWidget *>> rows;
    for (const QWidget *field : fieldsOf(dialog)) {
        if (!field->isVisibleTo(dialog))
            continue;
        const int top = field->mapTo(dialog, QPoint(0, 0)).y();
        rows[{quintptr(field->parentWidget()), QString::fromLatin1(field->metaObject()->className()),
              field->sizeHint().width(), top, field->height()}]
            .append(field);
    }
    QStringList uneven;
    for (const QList<const QWidget *> &row : std::as_const(rows)) {
        QStringList widths;
        bool differ = false;
        for (const QWidget *field : row) {
            widths.append(QStringLiteral("%1 %2 px").arg(field->objectName()).arg(field->width()));
            differ = differ || field->width() != row.first()->width();
        }
        if (differ)
            uneven.append(widths.join(QStringLiteral(", ")));
    }
    return uneven;
}

} // namespace

class WindowsFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyDialogFits_data()
    {
        AddEveryDialog();
    }
    void everyDialogFits()
    {
        QFETCH(MakeDialog, make);
        DialogRig rig;
        QVERIFY(rig.start(kEveryOptionalMenu));
        const std::unique_ptr<QWidget> dialog(make(rig));
        dialog->adjustSize();
        QCOMPARE(qv5test::WindowMisfit(dialog.get()), QString());
        if (dialog->layout())
            dialog->layout()->activate();
        const QStringList cut = cutCaptions(dialog.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        placeAll(dialog.get());
        const QStringList uneven = unevenRows(dialog.get());
        QVERIFY2(uneven.isEmpty(), qPrintable(uneven.join('\n')));
        if (qEnvironmentVariableIsSet("QV5_SCREENSHOT_DIR")) {
            if (auto *pages = dialog->findChild<QTabWidget *>())
                pages->setCurrentIndex(pages->count() - 1);
            dialog->show();
            QVERIFY(qv5test::Screenshot(dialog.get(), QString::fromLatin1(QTest::currentDataTag()).replace('/', '_')));
        }
    }

    // Every optional menu on and the expert menus shown: the main window fits the screen and
    // its menu bar shows every top-level menu, none behind the overflow button.
    void mainWindowHoldsEveryMenu()
    {
        MainWindowRig rig;
        QVERIFY(rig.start(kEveryOptionalMenu));
        rig.window->ShowExpertMenus(true);
        QMenuBar *bar = rig.window->menuBar();
        QTRY_VERIFY(bar->isVisible());
        QCoreApplication::processEvents();
        QStringList hidden;
        for (QAction *menu : bar->actions()) {
            const QRect at = bar->actionGeometry(menu);
            if (menu->isVisible() && (at.isEmpty() || !bar->rect().contains(at)))
                hidden.append(menu->text());
        }
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(' ')));
        const auto *more = bar->findChild<QWidget *>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(!more || !more->isVisible());
        QCOMPARE(qv5test::WindowMisfit(rig.window.get()), QString());
    }
};

QTEST_MAIN(WindowsFitTest)
#include "tst_windowsfit.moc"
