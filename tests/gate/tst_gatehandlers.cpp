// The gate settings items against the simulated gate: each dialog filled from the gate's
// bytes, written back bit-exact, Cancel and failed reads writing nothing.
#include "GateRig.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include "PageReach.h"
#include "controls/PageControl.h"
#include "gate/GateDialogs.h"

namespace {

// Spaces are removed before decoding, so the tables can group bytes by word.
QByteArray switches(const char *hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

// Words 1-7 with every bit that has no control set.
const QByteArray kSwitchWords = switches("62 8E  37 68  08 21  10 0E  5A 01  00 80  F7 FF");

using GateDialogMaker = std::function<TGateBitsDlg *()>;

} // namespace

// Registers the maker type so QTest can carry it in a data column.
Q_DECLARE_METATYPE(GateDialogMaker)

class GateHandlersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { platform::SetTickOffsetForTest(0); }

    // The path to the gate items: greyed at the start, enabled by command mode (F5), which
    // the gate takes without complaint.
    void commandModeEnablesTheGateItems()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        // Hides the expert menus again, so the gate items start greyed as after launch.
        rig.window->ShowExpertMenus(false); // as at the start
        const char *const items[] = {"MnGateMode", "MnGeteEEPROM", "MnGateDispOutSate", "MnSensorState",
                                     "MnContTimgRes", "MnDispCountDlg", "MnMelodyLEDCmd"};
        QVERIFY(!rig.window->Menus().Action("MnGateMode")->isEnabled());
        // Triggering the command-mode action is what enables each listed item and sends the mode
        // command to the gate.
        rig.window->Menus().Action("MnSetCmd1")->trigger(); // F5
        for (const char *item : items) {
            const QAction *action = rig.window->Menus().Action(QString::fromLatin1(item));
            QVERIFY2(action->isVisible() && action->isEnabled(), item);
        }
        QStringList log;
        // takeHandlerLog empties the log on each poll, so lines are gathered across polls until
        // the gate's acknowledgement line arrives.
        QVERIFY(QTest::qWaitFor([&] {
            log += rig.takeHandlerLog();
            return log.contains(QStringLiteral("DousaModeSet_CMD受信"));
        }));
        QVERIFY2(!log.contains(QStringLiteral("NACK 受信")) && !log.contains(QStringLiteral("不正なコマンド")),
                 qPrintable(log.join('|')));
        // Opening an item right afterwards shows it runs; Cancel keeps it from writing.
        QVERIFY(rig.run("MnGateMode", {Cancel()}));
    }

    // The pages a dialog hides are out of reach; every page it shows is reached by mouse and keys.
    void hiddenPagesAreOutOfReach_data()
    {
        QTest::addColumn<GateDialogMaker>("make");
        QTest::newRow("memory switches, no K714") << GateDialogMaker([] { return new TGEEPROMDlg(nullptr, false); });
        QTest::newRow("memory switches, K714") << GateDialogMaker([] { return new TGEEPROMDlg(nullptr, true); });
        QTest::newRow("display and output") << GateDialogMaker([] { return new TGDispOutStateDlg(nullptr); });
        QTest::newRow("display and output, K714") << GateDialogMaker([] {
            auto *dlg = new TGDispOutStateDlg(nullptr);
            // The K714 variant has every page shown, so the check covers the pages the plain
            // dialog hides.
            dlg->ShowAll();
            return dlg;
        });
        QTest::newRow("count modes, no K714") << GateDialogMaker([] { return new TMCountSetDlg(nullptr, false); });
        QTest::newRow("sensors, K714") << GateDialogMaker([] { return new TSensorStateDlg(nullptr, true); });
    }
    void hiddenPagesAreOutOfReach()
    {
        QFETCH(GateDialogMaker, make);
        // The dialog has no parent, so the unique_ptr deletes it at the end of the row.
        const std::unique_ptr<TGateBitsDlg> dlg(make());
        const QStringList problems = qv5test::PageReachProblems(dlg->PageControl1);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void modeShownAndWrittenBack_data()
    {
        QTest::addColumn<FieldValues>("entered");
        QTest::addColumn<int>("written");
        // 0x95 unchanged goes back as 0x95; bit 7 has no control and is kept. RG_bit3 = 1 adds
        // 0x08, giving 0x9D. RG_bit01 = 2 turns bits 0-1 from 01 to 10, giving 0x96.
        QTest::newRow("unchanged, bit 7 kept") << FieldValues{} << 0x95;
        QTest::newRow("error response on") << FieldValues{{"RG_bit3", 1}} << 0x9D;
        QTest::newRow("sensor mode 2") << FieldValues{{"RG_bit01", 2}} << 0x96;
    }
    void modeShownAndWrittenBack()
    {
        QFETCH(FieldValues, entered);
        QFETCH(int, written);
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.mode = 0x95;
        // These expected values are read from 0x95 before the entered values are applied.
        QVERIFY(rig.run("MnGateMode", {Expect({{"RG_bit01", 1}, {"RG_bit2", 1}, {"RG_bit3", 0}, {"RG_bit4", 1},
                                                {"RG_bit5", 0}, {"RG_bit6", 0}}, entered)}));
        // Width 2 in base 16 and then upper case format 0x9D as "9D", matching the gate's request
        // text.
        QCOMPARE(rig.gateRequests, (QStringList{"G 00", QStringLiteral("G 20 %1").arg(written, 2, 16).toUpper()}));
        // The gate's stored mode must equal the value written, not merely the request text.
        QCOMPARE(int(rig.gate.mode), written);
        const QStringList log = rig.takeHandlerLog();
        QVERIFY(log.contains("OK: GateGetModeCmd"));
        QCOMPARE(log.last(), QStringLiteral("OK: GateSetModeCmd"));
    }

    void memorySwitchesWrittenBackBitExact_data()
    {
        QTest::addColumn<FieldValues>("entered");
        QTest::addColumn<QByteArray>("words");
        QTest::newRow("unchanged") << FieldValues{} << kSwitchWords;
        // Clearing EEP1_Hbit7 turns word 1's high byte from 8E to 0E.
        QTest::newRow("sound selection: bit 15 of word 1") << FieldValues{{"EEP1_Hbit7", 0}}
                                                           << switches("62 0E  37 68  08 21  10 0E  5A 01  00 80  F7 FF");
        // EdVolume 3 changes the low nibble of F7 from 7 to 3, giving F3.
        QTest::newRow("volume: word 7 bits 0-3") << FieldValues{{"EdVolume", 3}}
                                                 << switches("62 8E  37 68  08 21  10 0E  5A 01  00 80  F3 FF");
        // Setting EEP2_Lbit4567 to 15 changes bits 4-7 of 0x37 from 3 to F, giving F7.
        QTest::newRow("multiplier of word 2") << FieldValues{{"EEP2_Lbit4567", 15}}
                                              << switches("62 8E  F7 68  08 21  10 0E  5A 01  00 80  F7 FF");
    }
    void memorySwitchesWrittenBackBitExact()
    {
        QFETCH(FieldValues, entered);
        QFETCH(QByteArray, words);
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.eeprom.replace(2, 14, kSwitchWords);
        const QByteArray before = rig.gate.eeprom;
        // EEP3_Lbit4567 is 0, from low byte 08 of word 3, and EEP3_Hbit0123 is 1, from its high
        // byte 21.
        QVERIFY(rig.run("MnGeteEEPROM", {Expect({{"EEP1_Lbit012", 2}, {"EEP1_Hbit7", 1}, {"EEP3_Lbit4567", 0},
                                                  {"EEP3_Hbit0123", 1}, {"EdVolume", 7}}, entered)}));
        QCOMPARE(rig.gateRequests.size(), 2);
        QCOMPARE(rig.gate.eeprom.mid(2, 14).toHex(' '), words.toHex(' '));
        // Word 0 and every byte after word 7 must stay as they were.
        QCOMPARE(rig.gate.eeprom.left(2) + rig.gate.eeprom.mid(16), before.left(2) + before.mid(16));
        QCOMPARE(rig.takeHandlerLog().last(), QStringLiteral("OK: GateSetEEPROMCmd"));
    }

    // Codes no list item shows (3-bit fields at 4-7, output counts above 1, voices 8-15
    // without the K714) go back as read when the user changes nothing.
    void memorySwitchesNoItemShowsWrittenBackAsRead_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("words");
        // Words 3-4 hold 9A 00 05 00. Together with the all-set and alternating rows, these are
        // codes the lists cannot show.
        QTest::newRow("words 3-4: 9A 00 05 00") << QByteArray() << switches("62 8E  37 68  9A 00  05 00  5A 01  00 80  F7 FF");
        QTest::newRow("every bit set") << QByteArray() << QByteArray(14, char(0xFF));
        QTest::newRow("every bit set, K714") << QByteArray("fK714=1") << QByteArray(14, char(0xFF));
        QTest::newRow("alternate bits") << QByteArray() << QByteArray(14, char(0xAA));
    }
    void memorySwitchesNoItemShowsWrittenBackAsRead()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, words);
        GateRig rig;
        QVERIFY(rig.startGate(ini));
        rig.gate.eeprom.replace(2, 14, words);
        const QByteArray before = rig.gate.eeprom;
        // An empty expectation checks and changes nothing, so the whole EEPROM must come back byte
        // for byte.
        QVERIFY(rig.run("MnGeteEEPROM", {Expect({})}));
        QCOMPARE(rig.gateRequests.size(), 2);
        QCOMPARE(rig.gate.eeprom.toHex(' '), before.toHex(' '));
    }

    void voiceListsAndSwitch7FollowK714_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("voices");
        QTest::addColumn<int>("errorVoices");
        // Without K714 there are 8 voices and 4 error voices, and TabSheet7 is hidden. With K714
        // there are 16 of each and the tab is shown.
        QTest::newRow("gate") << QByteArray() << 8 << 4;
        QTest::newRow("K714") << QByteArray("fK714=1") << 16 << 16;
    }
    void voiceListsAndSwitch7FollowK714()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, voices);
        QFETCH(int, errorVoices);
        GateRig rig;
        QVERIFY(rig.startGate(ini));
        QVERIFY(rig.run("MnGeteEEPROM", {[&](qv5test::ModalDialog &d) {
            QCOMPARE(d.Find<QComboBox>("EEP3_Lbit4567")->count(), voices);
            QCOMPARE(d.Find<QComboBox>("EEP3_Hbit4567")->count(), errorVoices);
            QCOMPARE(d.Find<QComboBox>("EEP3_Lbit4567")->itemText(1), QStringLiteral("01h:おつかれさまでした"));
            auto *tabs = d.Find<QTabWidget>("PageControl1");
            QCOMPARE(tabs->isTabVisible(tabs->indexOf(d.Find<QWidget>("TabSheet7"))), voices == 16);
            d.PressCancel();
        }}));
        QCOMPARE(rig.gateRequests, QStringList{"G 01 01 07"}); // Cancel writes nothing
    }

    void displayStateKeepsItsHiddenBits()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.dispOut = {0xA5, 0xF3, 0x00};
        QVERIFY(rig.run("MnGateDispOutSate", {[](qv5test::ModalDialog &d) {
            // DOS2_bit4 is hidden even though 0xF3 has bit 4 set, and that bit must survive the
            // write.
            QVERIFY(!d.Find<QWidget>("DOS2_bit4")->isVisibleTo(d.Widget()));
            QCOMPARE(ShownValue(d, "DOS1_bit0"), 1);
            QCOMPARE(ShownValue(d, "DOS2_bit3"), 0);
            // Setting bit 3 turns 0xF3 into 0xFB, while 0xA5 goes back unchanged.
            d.SetValue("DOS2_bit3", 1);
            d.PressOk();
        }}));
        QCOMPARE(rig.gateRequests, (QStringList{"G 02", "G 22 A5 FB"}));
        QCOMPARE(rig.takeHandlerLog().last(), QStringLiteral("OK: GateSetDispOutStateCmd"));
    }

    void sensorsShown()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        // ST_DIPSW shows the second switch byte as hex text. 0x22 sets bits 1 and 5, yet IO_bit5
        // stays hidden.
        rig.gate.switches = {0x01, 0x3C};
        rig.gate.ioSensors = 0x22;
        QVERIFY(rig.run("MnSensorState", {[](qv5test::ModalDialog &d) {
            QCOMPARE(ShownValue(d, "SW_bit0"), 1);
            QCOMPARE(d.Find<QLabel>("ST_DIPSW")->text(), QStringLiteral("3C"));
            QCOMPARE(ShownValue(d, "IO_bit1"), 1);
            QVERIFY(!d.Find<QWidget>("IO_bit5")->isVisibleTo(d.Widget()));
            QCOMPARE(ShownValue(d, "Person_bit0"), 1);
            d.PressOk();
        }}));
        QCOMPARE(rig.gateRequests, (QStringList{"G 03", "G 04", "G 05"}));
        QCOMPARE(rig.takeHandlerLog().filter(QRegularExpression("^OK:")),
                 (QStringList{"OK:GateGetSwSensorCmd", "OK:GateGetIoSensorCmd", "OK:GateGetPersonSensorCmd"}));
    }

    void failedReadOpensNoDialog_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QStringList>("texts");
        // The refused byte is the item's read command. The mode item ends in Error, the others in
        // NG.
        QTest::newRow("mode") << "MnGateMode" << 0x00 << QStringList{"不正なコマンド", "NACK 受信", "Error: GateGetModeCmd"};
        QTest::newRow("switches") << "MnGeteEEPROM" << 0x01 << QStringList{"不正なコマンド", "NACK 受信", "NG: GateGetEEPROMCmd"};
        QTest::newRow("display") << "MnGateDispOutSate" << 0x02 << QStringList{"不正なコマンド", "NACK 受信", "NG:GateGetDispOutStateCmd"};
        // Refusing 0x04 leaves the switch read OK and NACKs the IO read. The person read is never
        // sent, yet its NG line is still logged.
        QTest::newRow("sensors: later reads not sent")
            << "MnSensorState" << 0x04
            << QStringList{"OK:GateGetSwSensorCmd", "不正なコマンド", "NACK 受信", "NG:GateGetIoSensorCmd", "NG:GateGetPersonSensorCmd"};
    }
    void failedReadOpensNoDialog()
    {
        QFETCH(QString, item);
        QFETCH(int, refused);
        QFETCH(QStringList, texts);
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.refused = {quint8(refused)};
        QVERIFY(!rig.showsDialog(qPrintable(item)));
        QStringList log = rig.takeHandlerLog();
        // Drops traffic lines, those containing "Cmd: " or starting "02 ", so only the handler's
        // texts are compared in order.
        log.erase(std::remove_if(log.begin(), log.end(), [](const QString &l) { return l.contains("Cmd: ") || l.startsWith("02 "); }),
                  log.end());
        QCOMPARE(log, texts);
        // No request starting G 2 or G 3 may appear, so nothing is written after a failed read.
        QVERIFY(rig.gateRequests.filter(QRegularExpression("^G [2-3]")).isEmpty());
    }

    void silentGateTimesOut()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.silent = true;
        ExpiringWaits expiring;
        QVERIFY(!rig.showsDialog("MnGateMode"));
        // The first two log lines are skipped; what follows must be the timeout text and then the
        // mode read's Error.
        QCOMPARE(rig.takeHandlerLog().mid(2), (QStringList{"レスポンス待ち　タイムオーバー", "Error: GateGetModeCmd"}));
    }

    void rawReadShowsTheBytes()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        QVERIFY(rig.run("MnGateEEPROM_READ", {[](qv5test::ModalDialog &d) {
            QCOMPARE(ShownValue(d, "IntEd1"), 0);
            d.SetValue("IntEd1", 1);
            d.SetValue("IntEd2", 14);
            d.Press("Bt_EEPROM_Read");
            const QString text = d.Find<QLineEdit>("EdString")->text();
            // 14 words are 28 bytes, each shown as two hex digits and a space, so 84 characters.
            QVERIFY(text.startsWith("01 00 02 00 03 00 "));
            QCOMPARE(text.size(), 28 * 3);
            d.PressOk();
        }}));
        QCOMPARE(rig.gateRequests, QStringList{"G 01 01 0E"});
    }

    void rawWriteRepeatsTheValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("request");
        // The value is sent little-endian, once per word. "1234" twice becomes 34 12 34 12; a
        // count of 0 sends only address and count.
        QTest::newRow("two words") << "1234" << 2 << "G 21 03 02 34 12 34 12";
        QTest::newRow("largest value") << "FFFF" << 1 << "G 21 03 01 FF FF";
        QTest::newRow("zero words") << "1" << 0 << "G 21 03 00";
    }
    void rawWriteRepeatsTheValue()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, request);
        GateRig rig;
        QVERIFY(rig.startGate());
        QVERIFY(rig.run("MnGateEEPROM_WRITE", {[&](qv5test::ModalDialog &d) {
            d.SetValue("IntEd1", 3);
            d.SetValue("IntEd2", count);
            d.Find<QLineEdit>("EdString")->setText(text);
            d.Press("Bt_EEPROM_Write");
            // Waits for the write request to reach the gate before Cancel closes the dialog.
            QTRY_COMPARE(rig.gateRequests.size(), 1);
            d.PressCancel();
        }}));
        QCOMPARE(rig.gateRequests, QStringList{request});
    }

    // Text that is no 16-bit hex number is refused with a message; nothing is written.
    void rawWriteRefusesWhatIsNoValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not a number") << "xyz";
        QTest::newRow("empty") << "";
        QTest::newRow("above FFFF") << "ABCDEF";
    }
    void rawWriteRefusesWhatIsNoValue()
    {
        QFETCH(QString, text);
        GateRig rig;
        QVERIFY(rig.startGate());
        QString message;
        QVERIFY(rig.run("MnGateEEPROM_WRITE", {[&](qv5test::ModalDialog &d) {
            d.SetValue("IntEd1", 3);
            d.SetValue("IntEd2", 1);
            d.Find<QLineEdit>("EdString")->setText(text);
            // A second driver answers the message box that the write button raises, and records
            // its text.
            qv5test::ModalDriver refusal;
            refusal.Next([&](qv5test::ModalDialog &m) {
                message = m.MessageText();
                m.PressOk();
            });
            d.Press("Bt_EEPROM_Write");
            QVERIFY(refusal.WaitDone());
            d.PressCancel();
        }}));
        // The refusal names the FFFF limit, and no request at all reaches the gate.
        QVERIFY2(message.contains(QStringLiteral("FFFF")), qPrintable(message));
        QVERIFY(rig.gateRequests.isEmpty());
    }
};

QTEST_MAIN(GateHandlersTest)
#include "tst_gatehandlers.moc"
