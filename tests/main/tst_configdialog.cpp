// The environment settings dialog: its controls land in the settings and the link, the
// menus and the fifth grid column follow at once, and the INI file keeps the values.
#include "MainWindowRig.h"

#include "controls/StringGrid.h"
#include "platform/IniFile.h"

#include <QCheckBox>

namespace {

using Setting = std::function<int(TQV5AppForm &)>;

} // namespace
// Q_DECLARE_METATYPE lets the std::function getter travel through QTest::addColumn and QFETCH,
// which store their values in QVariant; without it the Setting column does not compile.
Q_DECLARE_METATYPE(Setting)

class ConfigDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlsLandInTheirSettings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("value");
        QTest::addColumn<Setting>("setting");
        // Each row holds a control name, the value entered in that control, and a getter that
        // reads the stored setting back from the window. The getter returns int, so the IDNo read
        // needs the int cast.
        const std::tuple<const char *, int, Setting> rows[] = {
            {"CBEnabLockBlock", 1, [](TQV5AppForm &w) { return w.Option.EnabLockBlock; }},
            {"CBSelUID", 2, [](TQV5AppForm &w) { return w.Option.UidFlag; }},
            {"RGReadOption", 1, [](TQV5AppForm &w) { return w.Option.ReadOptionFlag; }},
            {"CBReadSelUID", 1, [](TQV5AppForm &w) { return w.Option.ReadUidFlag; }},
            {"RGWriteOption", 0, [](TQV5AppForm &w) { return w.Option.WriteOptionFlag; }},
            {"CBWriteSelUID", 2, [](TQV5AppForm &w) { return w.Option.WriteUidFlag; }},
            {"CBfDispRecInfo", 1, [](TQV5AppForm &w) { return w.Link()->fDispRecInfo; }},
            {"CBfDispTxInfo", 0, [](TQV5AppForm &w) { return w.Link()->fDispTxInfo; }},
            {"CBfWrDebug1", 1, [](TQV5AppForm &w) { return w.Link()->fWrDebug1; }},
            {"CBDispCont1", 0, [](TQV5AppForm &w) { return w.Link()->fDispCont1; }},
            {"EdRWID", 255, [](TQV5AppForm &w) { return int(w.Link()->IDNo); }},
            {"EdBlockSize", 8, [](TQV5AppForm &w) { return w.MainFields.TagBlockSize; }},
            {"CBInventory2", 0, [](TQV5AppForm &w) { return w.Option.fInventory2; }},
            {"CBUseInOutFormat", 1, [](TQV5AppForm &w) { return w.MainFields.fUseInOutFormat; }},
            {"CBBinaryWrite", 1, [](TQV5AppForm &w) { return w.Option.fBinaryWrite; }},
            {"CBROMVer200", 0, [](TQV5AppForm &w) { return w.Option.fVER121; }},
        };
        // Each row is named after its control, so a failing row reports which control lost its
        // value.
        for (const auto &[control, value, setting] : rows)
            QTest::newRow(control) << QString::fromLatin1(control) << value << setting;
    }
    void controlsLandInTheirSettings()
    {
        QFETCH(QString, control);
        QFETCH(int, value);
        QFETCH(Setting, setting);
        // A fresh rig per row, so no row starts from settings another row stored.
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The empty first list checks nothing the dialog shows; the second list enters the single
        // value before the dialog closes.
        QVERIFY(rig.run("MnConfig1", {Expect({}, {{qPrintable(control), value}})}));
        QCOMPARE(setting(*rig.window), value);
    }

    void presetsAndHiddenValuesPassThrough()
    {
        // EAS_ON_VALUE, Prog15693FLAG, fUSESetOption and fDispEXTSet1 are only read from the INI
        // file here, so their values must come out of the dialog unchanged.
        MainWindowRig rig;
        // 0xA7: the UID bits hold 3, which no item of CBUidFlag shows.
        QVERIFY(rig.start("EAS_ON_VALUE=66\nProg15693FLAG=167\nfUSESetOption=1\nfDispEXTSet1=0"));
        // With these values the check box CBDispEXTSet1 is hidden. BtSetTagit is a preset, which
        // the next checks show setting the read option to 0 and the write option to 1.
        QVERIFY(rig.run("MnConfig1", {[](qv5test::ModalDialog &d) {
                            QVERIFY(d.Find<QCheckBox>("CBDispEXTSet1")->isHidden());
                            d.Press("BtSetTagit");
                            d.PressOk();
                        }}));
        QCOMPARE(rig.window->Option.ReadOptionFlag, 0);
        QCOMPARE(rig.window->Option.WriteOptionFlag, 1);
        QCOMPARE(rig.window->Option.EAS_ON_VALUE, 66);
        // The INI file's 167 is 0xA7 in hex, so Prog15693FLAG keeps the UID bits that no item
        // shows.
        QCOMPARE(rig.window->Option.Prog15693FLAG, 0xA7);
        QCOMPARE(rig.window->Option.fUSESetOption, 1);
        QCOMPARE(rig.window->Option.fDispEXTSet1, 0);
    }

    // Values no item shows pass an unchanged OK as they were, a block size beyond the
    // control's range too.
    void okUnchangedKeepsWhatNoControlShows()
    {
        MainWindowRig rig;
        QVERIFY(rig.start("Prog15693FLAG=19\nUidFlag=3\nReadUidFlag=3\nWriteUidFlag=-1\nReadOptionFlag=2\n"
                          "InOutMode=2\nEnabLockBlock=5\nTagBlockSize=300"));
        // The dialog must show -1 for CBSelUID (UidFlag 3 has no item) and for RGChannelMode
        // (InOutMode 2). EdBlockSize shows 300 although it is out of range. Nothing is entered, so
        // this is the unchanged OK.
        QVERIFY(rig.run("MnConfig1", {Expect({{"CBSelUID", -1}, {"RGChannelMode", -1}, {"EdBlockSize", 300}})}));
        const OptionSettings &o = rig.window->Option;
        QCOMPARE(o.Prog15693FLAG, 19);
        QCOMPARE(o.UidFlag, 3);
        QCOMPARE(o.ReadUidFlag, 3);
        QCOMPARE(o.WriteUidFlag, -1);
        QCOMPARE(o.ReadOptionFlag, 2);
        QCOMPARE(o.EnabLockBlock, 5);
        QCOMPARE(rig.window->MainFields.InOutMode, 2);
        QCOMPARE(rig.window->MainFields.TagBlockSize, 300);
        // A control the user changes stores its own value.
        QVERIFY(rig.run("MnConfig1", {Expect({}, {{"CBSelUID", 1}, {"CBEnabLockBlock", 0}})}));
        // CBSelUID, entered as 1, replaces the UidFlag of 3, while ReadUidFlag, whose control was
        // not touched, still holds its 3.
        QCOMPARE(o.UidFlag, 1);
        QCOMPARE(o.EnabLockBlock, 0);
        QCOMPARE(o.ReadUidFlag, 3);
    }

    // A block size outside 1..255 shows as read (marked); an unchanged OK keeps it, an
    // entered one is stored.
    void blockSizeOutsideTheRange_data()
    {
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("entered"); // -1: nothing entered
        QTest::addColumn<int>("stored");
        QTest::newRow("0") << 0 << 0 << -1 << 0;
        QTest::newRow("negative") << -3 << -3 << -1 << -3; // an unsigned field: above the range
        QTest::newRow("above 255") << 300 << 300 << -1 << 300;
        QTest::newRow("0, entered 8") << 0 << 0 << 8 << 8;
    }
    void blockSizeOutsideTheRange()
    {
        QFETCH(int, read);
        QFETCH(int, shown);
        QFETCH(int, entered);
        QFETCH(int, stored);
        MainWindowRig rig;
        QVERIFY(rig.start("TagBlockSize=" + QByteArray::number(read)));
        FieldValues typed;
        // A row with -1 enters nothing, so the dialog closes with an unchanged OK. The last row
        // enters 8 over a shown 0 and expects 8 to be stored.
        if (entered >= 0)
            typed = {{"EdBlockSize", entered}};
        QVERIFY(rig.run("MnConfig1", {Expect({{"EdBlockSize", shown}}, typed)}));
        QCOMPARE(rig.window->MainFields.TagBlockSize, stored);
    }

    void menusAndFifthColumnFollowAtOnce()
    {
        MainWindowRig rig;
        QVERIFY(rig.start("fUseInOutFormat=1\nInOutTitle=IO\nfDispEXTSet1=1"));
        // fUseInOutFormat=1 in the INI file gives the grid a fifth column at the start.
        QCOMPARE(rig.window->StringGrid1->ColCount(), 5);
        // A cancelled dialog changes no column.
        QVERIFY(rig.run("MnConfig1", {Cancel()}));
        QCOMPARE(rig.window->StringGrid1->ColCount(), 5);
        // CBDispEXTSet1 must show the INI file's 1 before it is cleared. Clearing CBUseInOutFormat
        // removes the fifth column as soon as OK is pressed, with no restart.
        QVERIFY(rig.run("MnConfig1", {Expect({{"CBDispEXTSet1", 1}}, {{"CBUseInOutFormat", 0}, {"CBDispEXTSet1", 0},
                                                                       {"CBROMVer200", 1}})}));
        QCOMPARE(rig.window->StringGrid1->ColCount(), 4);
        MenuSet &m = rig.window->Menus();
        QVERIFY(!m.Action(QStringLiteral("MnRDLoop1"))->isVisible());
        QVERIFY(!m.Action(QStringLiteral("MnSetAnci"))->isVisible()); // follows the extended settings
        QVERIFY(m.Action(QStringLiteral("MnSetSpeed"))->isVisible());
        QVERIFY(rig.run("MnConfig1", {Expect({}, {{"CBUseInOutFormat", 1}})}));
        QCOMPARE(rig.window->StringGrid1->ColCount(), 5);
        // With the fifth column back, its heading in row 0 is the INI file's InOutTitle.
        QCOMPARE(rig.window->StringGrid1->Cell(4, 0), QStringLiteral("IO"));
    }

    void iniKeepsTheValues()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.run("MnConfig1", {Expect({}, {{"CBSelUID", 2}, {"EdBlockSize", 16}, {"CBfWrDebug1", 1}})}));
        // The window is closed and then destroyed before the file is read, so the values must be
        // in the file by then.
        rig.window->close();
        rig.window.reset();
        const IniFile ini(rig.dir.filePath(QStringLiteral("qv5monitor.ini")));
        // The default of -1 makes a missing key fail the comparison instead of passing on a
        // default value.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Option"), QStringLiteral("UidFlag"), -1), 2);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Option"), QStringLiteral("TagBlockSize"), -1), 16);
        QCOMPARE(ini.ReadInteger(QStringLiteral("ComDebug"), QStringLiteral("fWrDebug1"), -1), 1);
        // A second window built from the same base path must read the stored values back.
        TQV5AppForm again(rig.dir.filePath(QStringLiteral("qv5monitor")));
        QCOMPARE(again.Option.UidFlag, 2);
        QCOMPARE(again.MainFields.TagBlockSize, 16);
    }
};

// QTEST_MAIN creates the application and runs every slot. The moc include on the next line is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ConfigDialogTest)
#include "tst_configdialog.moc"
