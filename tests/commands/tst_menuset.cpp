// The menu set's bindings: names checked against the table, the exchange guard, and the
// enabled state of its menus.
#include "commands/MenuSet.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QtTest>

class MenuSetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Binds "MnReadSingleBlockClick" twice and a misspelled name once. The repeat must appear in
    // BoundTwice, and the name with no table entry must appear in BoundUnknown. A bound name
    // leaves Unbound, while a table name that was never bound stays in it.
    void reportsBindingsThatAreWrong()
    {
        QMainWindow window;
        MenuSet menus(&window, window.addToolBar(QStringLiteral("ToolBar1")));
        int runs = 0;
        const auto count = [&runs](const QString &) { ++runs; };
        menus.Bind({{"MnReadSingleBlockClick", count}, {"MnReadSingleBlocClick", count}});
        menus.Bind({{"MnReadSingleBlockClick", count}});
        QCOMPARE(menus.BoundTwice(), QStringList{"MnReadSingleBlockClick"});
        QCOMPARE(menus.BoundUnknown(), QStringList{"MnReadSingleBlocClick"});
        QVERIFY(!menus.Unbound().contains("MnReadSingleBlockClick"));
        QVERIFY(menus.Unbound().contains("MnWriteSingleBlockClick"));
    }

    // The third binding value marks MnReadSingleBlock as a sending handler and Copy1 as not
    // sending. While the guard returns false, the first trigger is dropped and only Copy1 runs.
    // Once mayExchange is true, MnReadSingleBlock runs, so ran is {"Copy1", "MnReadSingleBlock"}.
    // Each handler receives the item name without the "Click" suffix.
    void guardSkipsSendingHandlersOnly()
    {
        QMainWindow window;
        MenuSet menus(&window, window.addToolBar(QStringLiteral("ToolBar1")));
        QStringList ran;
        const auto record = [&ran](const QString &sender) { ran.append(sender); };
        menus.Bind({{"MnReadSingleBlockClick", record, true}, {"Copy1Click", record, false}});
        bool mayExchange = false;
        menus.SetExchangeGuard([&mayExchange] { return mayExchange; });
        menus.Action("MnReadSingleBlock")->trigger();
        menus.Action("Copy1")->trigger();
        mayExchange = true;
        menus.Action("MnReadSingleBlock")->trigger();
        QCOMPARE(ran, (QStringList{"Copy1", "MnReadSingleBlock"}));
    }

    void tiLightItemsCarryHints_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("hint");
        QTest::newRow("password") << "MnWrLightPass" << "Liteへのパスワードの書き込み";
        QTest::newRow("RP") << "MnSetRP" << "Password Protected Write Enabled";
        QTest::newRow("AFI") << "MnLightAFI1" << "LiteのAFI値の設定";
        QTest::newRow("write with password") << "WriteSingleBlockPwd1" << "パスワード付き書き込みコマンド";
        QTest::newRow("kill") << "MnKill1" << "キルコマンド（タグの無効コマンド）";
    }
    // For each TI Light item, the tool tip and the status tip must both equal the hint. The menu
    // that owns the action must also show tool tips, or the hint would only appear in the status
    // bar.
    void tiLightItemsCarryHints()
    {
        QFETCH(QString, item);
        QMainWindow window;
        MenuSet menus(&window, window.addToolBar(QStringLiteral("ToolBar1")));
        QAction *action = menus.Action(item);
        QTEST(action->toolTip(), "hint");
        QTEST(action->statusTip(), "hint");
        QVERIFY(qobject_cast<QMenu *>(action->parent())->toolTipsVisible());
    }

    // A window disabled for a silent run and enabled again leaves each menu as it was set.
    void greyedMenusStayGreyedWhenTheWindowComesBack()
    {
        // A menu's own enabled state must survive the window being disabled and enabled again.
        // Without that, re-enabling the window would wrongly enable MnISO15693.
        QMainWindow window;
        MenuSet menus(&window, window.addToolBar(QStringLiteral("ToolBar1")));
        menus.SetEnabled("MnISO15693", false);
        menus.SetEnabled("MnMyd1", true);
        window.setEnabled(false);
        QVERIFY(!menus.Action("MnMyd1")->isEnabled());
        window.setEnabled(true);
        QVERIFY(!menus.Action("MnISO15693")->isEnabled());
        QVERIFY(menus.Action("MnMyd1")->isEnabled());
        // SetEnabled still takes effect after the window has come back.
        menus.SetEnabled("MnISO15693", true);
        QVERIFY(menus.Action("MnISO15693")->isEnabled());
    }
};

QTEST_MAIN(MenuSetTest)
#include "tst_menuset.moc"
