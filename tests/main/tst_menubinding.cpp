// The menu table's bindings: every handler bound once and to an entry of the table, and
// none left unbound (their list is printed). One exchange at a time through the bound handlers.
#include "MainWindowRig.h"
#include "commands/MenuSet.h"
#include "main/MainWindow.h"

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
        QCOMPARE(unbound, QStringList());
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
