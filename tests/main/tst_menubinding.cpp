// The menu table's bindings: every handler bound once and to an entry of the table; the
// handlers still unbound are listed. One exchange at a time through the bound handlers.
#include "MainWindowRig.h"
#include "commands/MenuSet.h"
#include "main/MainWindow.h"

#include <QMainWindow>
#include <QToolBar>
#include <QtTest>
#include <cstdio>

class MenuBindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyHandlerBoundOnceToATableEntry()
    {
        QTemporaryDir dir;
        TQV5AppForm window(dir.filePath(QStringLiteral("qv5monitor")));
        const QStringList unbound = window.Menus().Unbound();
        std::printf("unbound handlers: %d\n", int(unbound.size()));
        for (const QString &name : unbound)
            std::printf("  %s\n", qPrintable(name));
        std::fflush(stdout);
        QCOMPARE(window.Menus().BoundTwice(), QStringList());
        QCOMPARE(window.Menus().BoundUnknown(), QStringList());
    }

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

    // An item triggered while another item's wait runs sends nothing, and the running
    // handler still judges its own reply.
    void actionDuringAWaitSendsNothing()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        bool triggeredInWait = false;
        QTimer::singleShot(0, [&] {
            triggeredInWait = rig.window->Link()->ExchangeRunning();
            rig.window->Menus().Action("MnLockAFI")->trigger();
            rig.window->Menus().Action("MnGetSystemInfo")->trigger();
        });
        rig.window->Menus().Action("MnResetToReady")->trigger();
        QVERIFY(triggeredInWait);
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x 26 00"});
        QVERIFY(!rig.takeLog().contains(QStringLiteral("NACK 受信")));
    }
};

QTEST_MAIN(MenuBindingTest)
#include "tst_menubinding.moc"
