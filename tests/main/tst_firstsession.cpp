// A new user's first session as the README leads it: the demo's reader scans on its own
// with one tag, which shows on the page "受信データ" while the window opens on the log;
// command mode (F5), then Inventory with one slot and ReadSingleBlock of block 0 succeed.
#include "MainWindowRig.h"
#include "commands/MenuSet.h"
#include "controls/PageControl.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

class FirstSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inventoryAndReadSingleBlockSucceed()
    {
        MainWindowRig rig;
        qv5sim::ReaderOptions options;
        options.startMode = 0x01; // automatic scan, as the demo starts it
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E004010012345671,blocks=28,size=4,text=HELLO QV5"},
                                         options));
        QVERIFY(!rig.window->Menus().Action("MnISO15693")->isEnabled());
        // The window opens on the log; the scanned tag is on the page "受信データ".
        const TPageControl &pages = *rig.window->PageControl1;
        QCOMPARE(pages.tabText(pages.currentIndex()), QStringLiteral("ログ"));
        QCOMPARE(pages.tabText(0), QStringLiteral("受信データ"));
        QTRY_VERIFY(rig.window->Cell(2, 1).startsWith(QStringLiteral("HELLO QV5")));

        rig.window->Menus().Action("MnSetCmd1")->trigger(); // F5
        QTRY_VERIFY(rig.window->Menus().Action("MnISO15693")->isEnabled());
        rig.takeLog();

        QVERIFY(rig.run("MnInventory1Slot1"));
        QVERIFY(rig.run("MnReadSingleBlock", {[](qv5test::ModalDialog &d) {
                            d.SetValue("IntEd", 0);
                            d.PressOk();
                        }}));
        const QStringList log = rig.takeLog();
        QVERIFY2(!log.join('\n').contains(QStringLiteral("NACK")), qPrintable(log.join('\n')));
        QVERIFY2(!log.join('\n').contains(QStringLiteral("タイムオーバー")), qPrintable(log.join('\n')));
        QVERIFY2(log.contains(QStringLiteral("data: HELL")), qPrintable(log.join('\n')));
        QCOMPARE(rig.window->MainFields.CurrentUID[0], std::uint8_t(0x71));
    }
};

QTEST_MAIN(FirstSessionTest)
#include "tst_firstsession.moc"
