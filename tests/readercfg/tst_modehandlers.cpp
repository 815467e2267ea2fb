// Operating modes against the simulated reader: the mode switch with its buttons and keys,
// the greyed menus, the mode dialogs and their bit packing.
#include "MainWindowRig.h"
#include "controls/RadioGroup.h"
#include "readercfg/ModeDialogs.h"
#include "readercfg/ReaderModes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>

namespace {

// Shows the gate menus.
const QByteArray kGateMenus = "fGateCmd=1\nfK714=1\nfK714Cmd=1\n";

// Shown items only: a hidden action never reports itself enabled.
const char *const kGreyedOutsideCommandMode[] = {"MnISO15693", "MnDebug1", "MnSet1", "MnCustTILight1", "TBtModeSet",
                                                 "TBtSetConf", "MnGateMode", "MnK714ProgMode"};
// Drives the simulated reader through the main window's operating-mode items: toolbar buttons,
// menu items and function keys, the menus greyed outside command mode, the mode dialogs and their
// bit packing. kGreyedOutsideCommandMode lists actions that are enabled only in command mode, and
// kAlwaysUsable lists actions that must stay enabled in every mode. A mode write appears as text
// "N <flags> <mode> ..."; its first byte gains 0x10 when it also goes to EEPROM, as "N 09 48" and
// "N 19 D4" show. fReadModeFirst decides whether a switch first reads the mode with "O 00" and
// carries the reader's values into the write.
const char *const kAlwaysUsable[] = {"MnGateCmd", "K7141", "TBtSetCmdMode", "TBtSetATRMD", "MnSetCmd1"};

// Looks up a menu or toolbar action by object name and reports whether it is enabled.
bool enabled(MainWindowRig &rig, const char *name)
{
    return rig.window->Menus().Action(QString::fromLatin1(name))->isEnabled();
}

// True only when every command-mode item is enabled exactly when on is set and every always-usable
// item is enabled. Any single mismatch makes it false.
bool menusEnabled(MainWindowRig &rig, bool on)
{
    for (const char *name : kGreyedOutsideCommandMode)
        if (enabled(rig, name) != on)
            return false;
    for (const char *name : kAlwaysUsable)
        if (!enabled(rig, name))
            return false;
    return true;
}

// Returns the first checked mode button, in this order, or an empty string when none is down. That
// matches the empty expectation for items that are not buttons or keys.
QString checkedModeButton(MainWindowRig &rig)
{
    for (const char *name : {"TBtSetCmdMode", "TBtSetATRMD", "TBtSetTest1Mode"})
        if (rig.window->Menus().Action(QString::fromLatin1(name))->isChecked())
            return QString::fromLatin1(name);
    return QString();
}

} // namespace

class ModeHandlersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modeSwitches_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("menusOn");
        QTest::addColumn<QString>("button"); // the mode button down afterwards
        const DialogStep none;
        // The last two bytes carry the polling time 5 from the INI file as 00 05.
        QTest::newRow("command mode") << "MnSetCmdMode" << none << "N 00 00 00 00 01 00 05" << true << "";
        QTest::newRow("command mode button") << "TBtSetCmdMode" << none << "N 00 00 00 00 01 00 05" << true
                                             << "TBtSetCmdMode";
        QTest::newRow("F5") << "MnSetCmd1" << none << "N 00 00 00 00 01 00 05" << true << "TBtSetCmdMode";
        QTest::newRow("auto scan") << "MnAutoScan" << none << "N 00 01 00 00 01 00 05" << false << "";
        QTest::newRow("auto scan button") << "TBtSetATRMD" << none << "N 00 01 00 00 01 00 05" << false << "TBtSetATRMD";
        QTest::newRow("F6") << "MnSetAuto1" << none << "N 00 01 00 00 01 00 05" << false << "TBtSetATRMD";
        QTest::newRow("Test1") << "Test11" << none << "N 00 50 00 00 01 00 05" << false << "";
        QTest::newRow("F8") << "MnSetInv1" << none << "N 00 50 00 00 01 00 05" << false << "TBtSetTest1Mode";
        // Test2 sends the block number in place of the polling time. With 12 entered, the write
        // ends 0C 00, and after a cancel it keeps the preset LastBlockNo 9 as 09 00.
        QTest::newRow("Test2, block 12") << "Test21" << Expect({{"IntEd", 9}}, {{"IntEd", 12}})
                                         << "N 00 51 00 00 01 0C 00" << false << "";
        QTest::newRow("Test2 cancelled: the previous block") << "Test21" << Cancel() << "N 00 51 00 00 01 09 00" << false
                                                             << "";
        QTest::newRow("Test3") << "Test31" << none << "N 00 52 00 00 01 00 05" << false << "";
        QTest::newRow("Test4") << "Test41" << none << "N 00 53 00 00 01 00 05" << false << "";
        QTest::newRow("Test5") << "Test51" << none << "N 00 54 00 00 01 00 05" << false << "";
    }
    void modeSwitches()
    {
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(QString, request);
        QFETCH(bool, menusOn);
        QFETCH(QString, button);
        MainWindowRig rig;
        QVERIFY(rig.start(kGateMenus + "PolingTime=5"));
        // With no mode read first, each switch sends a single write, so one request text is taken.
        rig.window->ReaderSettings().fReadModeFirst = 0;
        rig.window->Prompts.LastBlockNo = 9;
        // Starting from the opposite menu state makes menusEnabled prove the switch changed it.
        rig.window->ReaderSettings().EnableCmdMenus(!menusOn); // the opposite state first
        QVERIFY(rig.run(qPrintable(item), step ? QList<DialogStep>{step} : QList<DialogStep>{}));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{request});
        QVERIFY(menusEnabled(rig, menusOn));
        QCOMPARE(checkedModeButton(rig), button);
        // Characters 5 and 6 of the request are the mode byte: "N 00 50 00 00 01 00 05" gives
        // "50", which the reader must reach.
        const auto mode = std::uint8_t(QByteArray::fromHex(request.mid(5, 2).toLatin1())[0]);
        QTRY_COMPARE(rig.reader->operatingMode(), mode);
        QCOMPARE(rig.window->Option.Cmdmode, 0); // the switch leaves the dialog's mode alone
    }

    void firstSwitchAfterRestartReadsTheMode()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        rig.window->ReaderSettings().fReadModeFirst = 0;
        QVERIFY(rig.run("MnRestart"));
        QCOMPARE(rig.window->ReaderSettings().fReadModeFirst, 1);
        rig.prepare([](TTComXDlg &l) { l.DousaModeSet(0x00, 0x42, 0x14, 5, false); });
        QVERIFY(rig.run("MnSetAuto1"));
        // After a restart the switch first reads the mode, and the write carries 42 14 from that
        // read. The flag then drops to 0, so the next switch writes without reading, still with
        // SysMode 0x14.
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 00", "N 00 01 42 14 01 00 05"}));
        QCOMPARE(rig.window->Option.SysMode, 0x14);
        QCOMPARE(rig.window->ReaderSettings().fReadModeFirst, 0);
        QVERIFY(rig.run("MnSetCmd1"));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"N 00 00 00 14 01 00 05"});
    }

    // The INI says 5, the reader holds 0x0123: every mode write after a mode read carries the
    // reader's polling time, also where the dialog hides its field.
    void modeWritesCarryTheReadersPollingTime_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<DialogStep>>("steps");
        QTest::addColumn<QString>("lastWrite");
        QTest::newRow("mode dialog, command mode") << "MnSetDousa" << QList<DialogStep>{Expect({}, {}, "Button1")}
                                                   << "N 00 00 42 14 01 01 23";
        QTest::newRow("first switch after a restart") << "MnSetAuto1" << QList<DialogStep>{} << "N 00 01 42 14 01 01 23";
        QTest::newRow("EAS") << "MnEnableEAS1" << QList<DialogStep>{Expect({})} << "N 10 24 42 14 01 01 23";
        QTest::newRow("tag test on") << "MnTagTest1ON" << QList<DialogStep>{} << "N 10 54 42 14 01 01 23";
        QTest::newRow("tag test off") << "MnTagTest1OFF" << QList<DialogStep>{} << "N 10 00 42 14 01 01 23";
    }
    void modeWritesCarryTheReadersPollingTime()
    {
        QFETCH(QString, item);
        QFETCH(QList<DialogStep>, steps);
        QFETCH(QString, lastWrite);
        MainWindowRig rig;
        QVERIFY(rig.start(kEveryOptionalMenu + "PolingTime=5"));
        rig.prepare([](TTComXDlg &l) { l.DousaModeSet(0x00, 0x42, 0x14, 0x0123, false); });
        rig.window->ReaderSettings().fReadModeFirst = 1;
        QVERIFY(rig.run(qPrintable(item), steps));
        QStringList modeWrites;
        // Keeps only mode writes with flags 00 or 10 and the read values 42 14 01, collecting them
        // until the item's final write appears. Every one must end in 01 23, the reader's 0x0123,
        // and not the INI's 5.
        QTRY_VERIFY((modeWrites += rig.takeRequestTexts().filter(QRegularExpression("^N [01]0 .. 42 14 01 "))).contains(lastWrite));
        QCOMPARE(modeWrites.last(), lastWrite);
        for (const QString &write : modeWrites)
            QVERIFY2(write.endsWith(" 01 23"), qPrintable(write));
        QCOMPARE(rig.window->Option.PolingTime, 0x0123);
    }

    // The first switch reads the mode; when that read fails, no mode goes out on settings the
    // reader never gave, and the next switch reads again.
    void firstSwitchAfterAFailedReadSendsNoMode()
    {
        MainWindowRig rig;
        QVERIFY(rig.start(kEveryOptionalMenu + "PolingTime=5"));
        rig.window->ReaderSettings().fReadModeFirst = 1;
        QVERIFY(rig.runUnanswered("MnSetAuto1"));
        const QStringList log = rig.takeLog();
        // No raw frame whose third byte is 0x4E, ASCII 'N', the mode-write letter, may be logged.
        // The log must instead say the mode could not be read and was not switched.
        QVERIFY2(log.filter(QRegularExpression("^02 .. 4E ")).isEmpty(), qPrintable(log.join('|')));
        QVERIFY(log.contains(QStringLiteral("動作モードを読み出せないため、モードを切り替えません")));
        // The flag stays 1, so the next switch reads the mode again.
        QCOMPARE(rig.window->ReaderSettings().fReadModeFirst, 1);
    }

    void menuDispKeepsEveryMenuUsable()
    {
        MainWindowRig rig;
        QVERIFY(rig.start(kGateMenus + "fMenuDisp=1"));
        QVERIFY(rig.run("MnSetAuto1"));
        // Auto scan normally greys the command-mode items (see the modeSwitches rows), but
        // fMenuDisp=1 leaves every item enabled.
        QVERIFY(menusEnabled(rig, true));
    }

    void txOffBitsAreSetSilentlyBeforeInventoryModes_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("txOffFirst");
        QTest::newRow("auto scan") << "MnAutoScan" << true;
        QTest::newRow("F8") << "MnSetInv1" << true;
        QTest::newRow("Test3") << "Test31" << false;
    }
    void txOffBitsAreSetSilentlyBeforeInventoryModes()
    {
        QFETCH(QString, item);
        QFETCH(bool, txOffFirst);
        MainWindowRig rig;
        QVERIFY(rig.start("fInvTxOff=1"));
        rig.window->ReaderSettings().fReadModeFirst = 0;
        // Parameter 171 is 0xAB, the byte the "O AB" read and the "N AB" write address.
        rig.prepare([](TTComXDlg &l) { l.TxSetParamData(171, 0x41); });
        QVERIFY(rig.run(qPrintable(item)));
        // Auto scan and F8 first read parameter 0xAB and write it with 0x18 added, 0x41 becoming
        // 0x59, before the mode write. Test3 sends only the mode write and leaves area 1 byte 31
        // at 0x41.
        const QStringList requests = rig.takeRequestTexts(txOffFirst ? 3 : 1);
        QCOMPARE(requests.mid(0, requests.size() - 1),
                 txOffFirst ? (QStringList{"O AB", "N AB 59"}) : QStringList{});
        QCOMPARE(std::uint8_t(rig.area1()[31]), std::uint8_t(txOffFirst ? 0x59 : 0x41));
        const QStringList log = rig.takeLog();
        // Silently means no ParamData entry in the log, while the mode write is still logged. The
        // window stays enabled, and both logging flags are still set afterwards.
        QVERIFY2(log.filter("ParamData").isEmpty() && log.contains("DousaModeSet: "), qPrintable(log.join('|')));
        QVERIFY(rig.window->isEnabled());
        QCOMPARE(rig.window->fLogOn, 1);
        QCOMPARE(rig.window->Link()->fDispTxInfo, 1);
    }

    void modeDialogFlow()
    {
        MainWindowRig rig;
        QVERIFY(rig.start(kGateMenus));
        rig.prepare([](TTComXDlg &l) { l.DousaModeSet(0x00, 0x42, 0xC7, 5, false); });
        QVERIFY(rig.run("MnSetDousa", {[](qv5test::ModalDialog &d) {
            QVERIFY(!d.Find("EdPolTime")->isVisible());
            // Choosing the polling mode reveals the polling time field and its label, which start
            // out hidden.
            d.SetValue("ComboBox1", kPollingModeIndex);
            QVERIFY(d.Find("EdPolTime")->isVisible() && d.Find("LabelPol2")->isVisible());
            d.SetValue("EdPolTime", 9);
            d.SetValue("CBWriteEEPROM", 1);
            d.Press("Button1");
        }}));
        // Both speed bits show as 38.4 kbit/s; untouched, they are written as read.
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 00", "N 10 03 42 C7 01 00 09"}));
        QCOMPARE(rig.window->Option.Cmdmode, 3);
        QCOMPARE(rig.window->Option.SysMode, 0xC7);
        QCOMPARE(rig.window->Option.PolingTime, 9);
        QCOMPARE(rig.window->ReaderSettings().fReadModeFirst, 0);
        QVERIFY(menusEnabled(rig, false));
        // The EEPROM write puts the mode code into area 1 byte 9 and SysMode into byte 8.
        QTRY_COMPARE(std::uint8_t(rig.area1()[9]), std::uint8_t(0x03));
        QCOMPARE(std::uint8_t(rig.area1()[8]), std::uint8_t(0xC7));
    }

    void modeDialogNeedsTheReader()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QString message;
        QVERIFY(rig.runUnanswered("MnSetDousa", {[&message](qv5test::ModalDialog &d) {
            message = d.MessageText();
            d.PressOk();
        }}));
        // When the mode read gets no answer, the dialog does not open: a message asks the user to
        // check the connection, and no write follows the "O 00" read.
        QCOMPARE(message, QStringLiteral("リーダーライターとの通信が出来ません、接続を確認してください"));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"O 00"});
    }

    void modeDialogPacking_data()
    {
        QTest::addColumn<bool>("ver121");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sys");
        QTest::addColumn<int>("speedItems");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("modeIndex");
        QTest::addColumn<int>("packedMode");
        QTest::addColumn<int>("packedSys");
        // Untouched, a code no item shows is packed as read.
        QTest::newRow("both speed bits: 38.4 kbit/s") << true << 0x01 << 0xC7 << 3 << 2 << 1 << 0x01 << 0xC7;
        QTest::newRow("both speed bits, no 38.4 offered: none") << false << 0x01 << 0xC7 << 2 << -1 << 1 << 0x01 << 0xC7;
        QTest::newRow("9600 bit/s") << true << 0x00 << 0x40 << 3 << 1 << 0 << 0x00 << 0x40;
        QTest::newRow("19.2 kbit/s, every flag") << true << 0x59 << 0x3C << 3 << 0 << 13 << 0x59 << 0x3C;
        QTest::newRow("EAS mode") << true << 0x24 << 0x00 << 3 << 0 << 5 << 0x24 << 0x00;
        QTest::newRow("code U: command mode") << true << 0x55 << 0x03 << 3 << 0 << 0 << 0x55 << 0x03;
    }
    void modeDialogPacking()
    {
        QFETCH(bool, ver121);
        QFETCH(int, mode);
        QFETCH(int, sys);
        QFETCH(int, speedItems);
        QFETCH(int, speed);
        QFETCH(int, modeIndex);
        QFETCH(int, packedMode);
        QFETCH(int, packedSys);
        // The dialog is built directly with polling time 5, so no reader is involved and only its
        // initial state and packing are checked.
        TDousaMode1Dlg dlg(nullptr, 5, std::uint8_t(mode), std::uint8_t(sys), ver121);
        QCOMPARE(dlg.CBSpeed->count(), speedItems);
        QCOMPARE(dlg.CBSpeed->currentIndex(), speed);
        QCOMPARE(dlg.ComboBox1->currentIndex(), modeIndex);
        // Bits 2 to 5 of SysMode drive four radio groups. For 0xC7, 11000111 in binary, bit 2 is 1
        // and bits 3, 4 and 5 are 0.
        for (const auto &[group, bit] : {std::pair{dlg.RGAntiCol, 2}, {dlg.GbReadMode, 3}, {dlg.GbBuzzer, 4}, {dlg.RGTxData, 5}})
            QCOMPARE(group->ItemIndex(), (sys >> bit) & 1);
        // In every row the untouched dialog packs exactly what it read, even mode code 0x55, which
        // shows as command mode.
        QCOMPARE(int(dlg.ModeCode()), packedMode);
        QCOMPARE(int(dlg.SysModeByte()), packedSys);
    }

    void tagModeDialog_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("read");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QString>("request");
        QTest::newRow("rate bits 4 shown as 1/256, written as read")
            << "MnSetMode2" << 0x08
            << Expect({{"RGTag1", 1}, {"RGModul", 0}, {"RGAmFm", 0}, {"CBWriteEEPROM", 0}}) << "N 09 48";
        // The EEPROM item ticks CBWriteEEPROM from the start, so its write uses 19 and not 09. The
        // byte read as 0xD5 goes back as 0xD4.
        QTest::newRow("EEPROM item, factory byte") << "MnModeSet3" << 0xD5
                                                   << Expect({{"RGTag1", 0}, {"RGModul", 1}, {"RGAmFm", 0}, {"CBWriteEEPROM", 1}})
                                                   << "N 19 D4";
        QTest::newRow("edited") << "MnSetMode2" << 0xD4 << Expect({}, {{"RGTag1", 1}, {"RGModul", 0}, {"RGAmFm", 1}})
                                << "N 09 6C";
    }
    void tagModeDialog()
    {
        QFETCH(QString, item);
        QFETCH(int, read);
        QFETCH(DialogStep, step);
        QFETCH(QString, request);
        MainWindowRig rig;
        QVERIFY(rig.start());
        rig.prepare([read](TTComXDlg &l) { l.S6700ModeSet(std::uint8_t(read), false); });
        QVERIFY(rig.run(qPrintable(item), {step}));
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 09", request}));
        // mid(5) skips "N 09 " and leaves the written byte, which the window keeps as S6700Conf.
        QCOMPARE(rig.window->MainFields.S6700Conf, QByteArray::fromHex(request.mid(5).toLatin1())[0] & 0xFF);
    }

    void tagModeNotReadIsNotWritten()
    {
        MainWindowRig rig;
        QVERIFY(rig.start("S6700Conf=8"));
        // The unanswered S6700 read shows a message that the settings could not be read, and
        // nothing is written.
        QCOMPARE(rig.unansweredMessage("MnSetMode2"), QStringLiteral("設定情報の取得が出来ません"));
        QVERIFY(rig.run("MnGetRomVer")); // the next request follows at once
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 09", "O 90 00"}));
        // The INI value 8 survives, because a value never read is never stored.
        QCOMPARE(rig.window->MainFields.S6700Conf, 8);
    }

    void modeReadItems()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.run("MnGetMode"));
        QVERIFY(rig.run("MnGetS6700Mode"));
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 00", "O 09"}));
        const QStringList log = rig.takeLog();
        // Each read item sends one read and logs its setter with the (N) tag.
        QVERIFY2(log.contains("DousaModeSet(N): ") && log.contains("S6700ModeSet(N): "), qPrintable(log.join('|')));
    }

    void addModeParity_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        // Bits 0 and 7 are cleared, then bit 7 is set when bits 1 to 6 hold an odd number of ones.
        // For example, 0x54 has three ones and gives 0xD4, and 0xFF keeps six ones and gives 0x7E.
        QTest::newRow("three ones") << 0x54 << 0xD4;
        QTest::newRow("two ones") << 0x14 << 0x14;
        QTest::newRow("bit 0 cleared") << 0x55 << 0xD4;
        QTest::newRow("bit 7 recomputed") << 0x94 << 0x14;
        QTest::newRow("six ones") << 0xFF << 0x7E;
    }
    void addModeParity()
    {
        QFETCH(int, in);
        QFETCH(int, out);
        QCOMPARE(int(AddModeParity(std::uint8_t(in))), out);
    }
};

QTEST_MAIN(ModeHandlersTest)
#include "tst_modehandlers.moc"
