// Reader settings one at a time against the simulated reader: parameter numbers, the
// memory-switch dialog, single EEPROM words, the AFI, the error rate and the polling write.
#include "MainWindowRig.h"
#include "controls/IntEdit.h"

namespace {

// Area-1 byte of each parameter number, as the reader keeps them.
int parameterByte(int number)
{
    // The lookup subtracts 160, so only parameter numbers 160 through 177 have an entry, and each
    // returned value is the offset used to index area1 below.
    static const int kBytes[] = {0, 1, 5, 28, 6, 7, 22, 24, 26, 27, 29, 31, 36, 37, 35, 23, 38, 39};
    return kBytes[number - 160];
}

// These are the six radio groups on the switch-1 page. memorySwitchesShowTheirBits expects each of
// them to show 1 or 0 for the prepared byte.
const char *const kSwitch1Groups[] = {"RG5VCONT", "RGRF5VOFF_ST", "RGBRCOMD", "RGCHKDATANUM", "RGDCMDASCII", "RGTWICECHK"};

QString hexByte(int b)
{
    // Produces two zero-padded upper-case hex digits to match the request texts, so 160 gives "A0"
    // and 5 gives "05".
    return QStringLiteral("%1").arg(b, 2, 16, QChar('0')).toUpper();
}

} // namespace

// Each test builds its own MainWindowRig, so every test starts from whatever rig.start() sets up
// and not from an earlier test's state.
class ParamHandlersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Numbers 164, 165 and 171 are absent because they are the memory switches, which MnSetMemSw11
    // reads as A4, A5 and AB in its own dialog.
    void parameterItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("number");
        // This is the base the TIntEdit must use for the item, and it is checked before anything
        // is typed.
        QTest::addColumn<int>("radix");
        const std::tuple<const char *, int, int> items[] = {
            {"MnSetTagID", 160, 16},        {"MnSetProductCode", 161, 16}, {"MnSetAFICode", 162, 16},
            {"MnSetRWIDNUNM", 163, 16},     {"MnSetRETRYNO", 166, 10},     {"MnSetCHKDATANUM", 167, 10},
            {"MnSetLedTagDetCou", 168, 10}, {"MnSetINSIGCHKNUM", 169, 10}, {"MnSetChkDataTime", 170, 10},
            {"MnSetBlockSize1", 172, 10},   {"MnSetmydBlockSize1", 173, 10}, {"MnSetTimRegData", 174, 16},
            {"MnSetScanMode", 175, 16},     {"MnSetdummy1", 176, 16},      {"MnSetdummy2", 177, 16},
        };
        for (const auto &[item, number, radix] : items)
            QTest::newRow(item) << QString::fromLatin1(item) << number << radix;
    }
    void parameterItems()
    {
        QFETCH(QString, item);
        QFETCH(int, number);
        QFETCH(int, radix);
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The byte is taken from area1 before the run so the dialog can be checked to start from
        // it. The uint8_t cast keeps bytes above 0x7F positive.
        const int before = std::uint8_t(rig.area1()[parameterByte(number)]);
        QVERIFY(rig.run(qPrintable(item), {[&](qv5test::ModalDialog &d) {
            QCOMPARE(d.Widget()->windowTitle(), QStringLiteral("パラメータの設定"));
            QCOMPARE(d.Find<TIntEdit>("IntEd")->Radix(), radix);
            QCOMPARE(ShownValue(d, "IntEd"), before);
            d.SetValue("IntEd", 0xA5);
            d.PressOk();
        }}));
        // The item must send exactly one read and then one write, both addressed by the parameter
        // number; for 166 they are "O A6" and "N A6 A5".
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O " + hexByte(number), "N " + hexByte(number) + " A5"}));
        // The write must reach the simulated reader's memory, not only the request log.
        QCOMPARE(std::uint8_t(rig.area1()[parameterByte(number)]), std::uint8_t(0xA5));
    }

    void parameterItemOnANackOpensNoDialog()
    {
        qv5sim::ReaderOptions older;
        // With lastParameter set to 176, the reader NACKs 177 (B1), the number behind MnSetdummy2.
        // The item must stop after its read without opening a dialog.
        older.lastParameter = 176;
        MainWindowRig rig;
        QVERIFY(rig.start(QByteArray(), older));
        QVERIFY(!rig.showsDialog("MnSetdummy2"));
        // Only the read went out, and nothing was written after the NACK.
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"O B1"});
        QVERIFY(rig.takeHandlerLog().contains("NACK 受信"));
    }

    void memorySwitchesShowTheirBits()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Switch 1 (164) holds 0x27 before the dialog opens, so the shown bits come from this byte
        // rather than the factory 00.
        rig.prepare([](TTComXDlg &l) { l.TxSetParamData(164, 0x27); });
        QVERIFY(rig.run("MnSetMemSw11", {[](qv5test::ModalDialog &d) {
            QCOMPARE(ShownValue(d, "CBMode2"), 3);
            QCOMPARE(d.Text("CBMode2"), QStringLiteral("切替えモード２"));
            for (const char *group : kSwitch1Groups) {
                // With 0x27 loaded, only RG5VCONT and RGCHKDATANUM must read 1, and the other four
                // groups must read 0.
                const bool set = QLatin1String(group) == "RG5VCONT" || QLatin1String(group) == "RGCHKDATANUM";
                QVERIFY2(ShownValue(d, group) == (set ? 1 : 0), group);
            }
            // Both controls must be disabled with this byte loaded.
            QVERIFY(!d.Find("RGDCMDASCII")->isEnabled() && !d.Find("RGMemSw14")->isEnabled());
            d.PressCancel();
        }}));
        // Opening the dialog reads all three switches in the order 164, 165, 171, and Cancel adds
        // no write.
        QCOMPARE(rig.takeRequestTexts(3), (QStringList{"O A4", "O A5", "O AB"}));
    }

    void memorySwitchesRoundTrip_data()
    {
        QTest::addColumn<FieldValues>("entered");
        QTest::addColumn<QStringList>("writes");
        // Factory switches: 1 = 00, 2 = 30, 3 = 1E.
        QTest::newRow("unchanged") << FieldValues{} << QStringList{"N A4 00", "N A5 30", "N AB 1E"};
        // Each change moves only its own switch. Mode 2 turns switch 1 from 00 into 02, RGMemSw15
        // adds 0x80 to switch 2 (30 to B0), and RGMemSW40 on with RGMemSW44 off adds 0x01 and
        // removes 0x10 from switch 3 (1E to 0F).
        QTest::newRow("one bit of each")
            << FieldValues{{"CBMode2", 2}, {"RGMemSw15", 1}, {"RGMemSW40", 1}, {"RGMemSW44", 0}}
            << QStringList{"N A4 02", "N A5 B0", "N AB 0F"};
    }
    void memorySwitchesRoundTrip()
    {
        QFETCH(FieldValues, entered);
        QFETCH(QStringList, writes);
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Before anything is entered, the dialog must show RGMemSw12 and RGMemSW43 as 1 with the
        // factory switches loaded.
        QVERIFY(rig.run("MnSetMemSw11", {Expect({{"RGMemSw12", 1}, {"RGMemSW43", 1}}, entered)}));
        // Three reads come first and then three writes in the same switch order; the writes go out
        // even when nothing was changed.
        QCOMPARE(rig.takeRequestTexts(6), QStringList({"O A4", "O A5", "O AB"}) + writes);
        // Every write must be ACKed, since a NACK line would mean the reader rejected a switch
        // number.
        QCOMPARE(rig.takeHandlerLog().count("NACK 受信"), 0);
    }

    void memorySwitchesWithoutAnswer()
    {
        qv5sim::ReaderOptions older;
        older.lastParameter = 170; // switch 3 (171) unknown
        MainWindowRig rig;
        QVERIFY(rig.start(QByteArray(), older));
        QString message;
        // With one switch unanswered, a message box appears in place of the switch dialog and is
        // acknowledged.
        QVERIFY(rig.run("MnSetMemSw11", {[&message](qv5test::ModalDialog &d) {
            message = d.MessageText();
            d.PressOk();
        }}));
        QCOMPARE(message, QStringLiteral("応答がありません!！"));
        // All three reads still go out, and no write follows the failed one.
        QCOMPARE(rig.takeRequestTexts(3), (QStringList{"O A4", "O A5", "O AB"}));
    }

    void wordEdits_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QString>("write");
        // When true, the EEPROM exchange must leave no TX or RX line in the handler log; only the
        // TX off time and timing register rows log them.
        QTest::addColumn<bool>("silent");
        // Factory area 1: word 4 = 00 30, 6-11 = 17 11 00 00 1A 06 00 00 1A 06 00 00, 12 = 05 07 (prepared),
        // 15 = 00 0A, 18 = 1E 18, 19 = 04 08.
        QTest::newRow("scan mode: second byte") << "MnScanModeSet" << Expect({{"IntEd", 0x07}}, {{"IntEd", 0x12}})
                                                << "N 70 0C 01 05 12" << true;
        // The prepared word 12 is 05 07. Scan mode edits its second byte (07 to 12, written as 05
        // 12) and retry count edits its first (5 to 9, written as 09 07), and each keeps the other
        // byte.
        QTest::newRow("retry count: first byte") << "MnSetRetry" << Expect({{"IntEd", 5}}, {{"IntEd", 9}})
                                                 << "N 70 0C 01 09 07" << true;
        // R/W ID and the double-read inhibit time share word 15 (00 0A). R/W ID is the first byte
        // and the inhibit time the second, so 20 goes out as 14.
        QTest::newRow("R/W ID") << "MnSetRWIDNUM" << Expect({{"IntEd", 0}}, {{"IntEd", 3}}) << "N 70 0F 01 03 0A" << true;
        QTest::newRow("double-read inhibit time") << "MnChkDataTime" << Expect({{"IntEd", 0x0A}}, {{"IntEd", 20}})
                                                  << "N 70 0F 01 00 14" << true;
        // Word 18 (1E 18) is split the same way: TX off time is the first byte and the timing
        // register the second.
        QTest::newRow("TX off time, logged") << "MnTXOffTime1" << Expect({{"IntEd", 0x1E}}, {{"IntEd", 0x20}})
                                             << "N 70 12 01 20 18" << false;
        QTest::newRow("timing register, logged") << "MnTimingRegister1" << Expect({{"IntEd", 0x18}}, {{"IntEd", 0x33}})
                                                 << "N 70 12 01 1E 33" << false;
        // The whole of word 4 (00 30) is one little-endian value, shown as 0x3000, and 0x1234 goes
        // out as 34 12. MnEEPROM edits only the first byte and keeps 30.
        QTest::newRow("memory switches: the whole word") << "MnSetMemSW" << Expect({{"IntEd", 0x3000}}, {{"IntEd", 0x1234}})
                                                         << "N 70 04 01 34 12" << true;
        QTest::newRow("antenna setting: first byte") << "MnEEPROM" << Expect({{"IntEd", 0}}, {{"IntEd", 0xAB}})
                                                     << "N 70 04 01 AB 30" << true;
        // Only the first byte of word 19 (04 08) is shown and written, and 08 goes back unchanged.
        QTest::newRow("block size: the my-d size as read") << "MnSetBlockSize" << Expect({{"IntEd1", 4}}, {{"IntEd1", 16}})
                                                           << "N 70 13 01 10 08" << true;
        // Words 6 to 11 hold three 32-bit little-endian values: 17 11 00 00 is 0x1117 = 4375 and
        // 1A 06 00 00 is 0x061A = 1562. 100000 = 0x186A0 is written as A0 86 01 00, and the other
        // two values go back as read.
        QTest::newRow("wait timer") << "MnSetWaitTimer"
                                    << Expect({{"IntEd1", 4375}, {"IntEd2", 1562}, {"IntEd3", 1562}}, {{"IntEd1", 100000}})
                                    << "N 70 06 06 A0 86 01 00 1A 06 00 00 1A 06 00 00" << true;
    }
    void wordEdits()
    {
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(QString, write);
        QFETCH(bool, silent);
        MainWindowRig rig;
        QVERIFY(rig.start());
        const std::uint8_t word12[] = {0x05, 0x07};
        // Word 12 is set to 05 07 so the scan-mode and retry rows start from a known word.
        rig.prepare([&word12](TTComXDlg &l) { l.EEPROM_RDWR_CMD_TX(12, 1, word12); });
        QVERIFY(rig.run(qPrintable(item), {step}));
        // The item sends one read and one write, and the read must address the same word and count
        // as the write.
        const QStringList requests = rig.takeRequestTexts(2);
        QCOMPARE(requests.mid(1), QStringList{write});
        // write.mid(5, 5) is the word-and-count part, for example "0C 01", so the read must be "O
        // 70 0C 01".
        QVERIFY(requests.first().startsWith("O 70 " + write.mid(5, 5)));
        const QStringList log = rig.takeHandlerLog();
        // The TX and RX log lines both follow the silent column.
        QCOMPARE(log.contains("EEPROM_RDWR_CMD TX: "), !silent);
        QCOMPARE(log.contains("EEPROM_RDWR_CMD RX: "), !silent);
        // After the item, the window is enabled again and logging is back on, whatever the item
        // turned off.
        QVERIFY(rig.window->isEnabled());
        QCOMPARE(rig.window->fLogOn, 1);
        const QByteArray data = Hex(qPrintable(write.mid(11)));
        // This is the area1 byte offset of the written word, with word numbers counting from 1:
        // word 0C starts at (12 - 1) * 2 = 22.
        const int first = (Hex(qPrintable(write.mid(5, 2)))[0] - 1) * 2;
        // QTRY retries until area1 holds the written bytes at that offset or the timeout ends.
        QTRY_COMPARE(rig.area1().mid(first, data.size()), data);
    }

    void userCodeReadsSilentlyAndWritesLogged()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        const std::uint8_t words[] = {0x22, 0x11, 0x34, 0x12};
        // Words 1 and 2 are set to 22 11 34 12 so every field starts from a known value.
        rig.prepare([&words](TTComXDlg &l) { l.EEPROM_RDWR_CMD_TX(1, 2, words); });
        // IntEd1 shows the second byte (0x11), IntEd2 the first (0x22) and IntEd3 the
        // little-endian word 0x1234. Entering 0x33 and 0xBEEF therefore gives 22 33 EF BE.
        QVERIFY(rig.run("MnSetUserCode", {Expect({{"IntEd1", 0x11}, {"IntEd2", 0x22}, {"IntEd3", 0x1234}},
                                                 {{"IntEd1", 0x33}, {"IntEd3", 0xBEEF}})}));
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 70 01 02", "N 70 01 02 22 33 EF BE"}));
        const QStringList log = rig.takeHandlerLog();
        // The read must leave no RX line while the write leaves its TX line, and the whole log is
        // printed if either check fails.
        QVERIFY2(!log.contains("EEPROM_RDWR_CMD RX: ") && log.contains("EEPROM_RDWR_CMD TX: "), qPrintable(log.join('|')));
    }

    // A failed read ends the edit: no value dialog, nothing written.
    void settingsNotReadAreNotWritten_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("message"); // empty: nothing shows
        // Every row expects this same message except the antenna setting.
        const QString failed = QStringLiteral("設定情報の取得が出来ません");
        QTest::newRow("user code") << "MnSetUserCode" << "O 70 01 02" << failed;
        QTest::newRow("memory switches") << "MnSetMemSW" << "O 70 04 01" << failed;
        // MnEEPROM fails without any message, so its row takes the silent branch below.
        QTest::newRow("antenna setting: silently") << "MnEEPROM" << "O 70 04 01" << "";
        QTest::newRow("wait timer") << "MnSetWaitTimer" << "O 70 06 06" << failed;
        QTest::newRow("retry count") << "MnSetRetry" << "O 70 0C 01" << failed;
        QTest::newRow("scan mode") << "MnScanModeSet" << "O 70 0C 01" << failed;
        QTest::newRow("R/W ID") << "MnSetRWIDNUM" << "O 70 0F 01" << failed;
        QTest::newRow("double-read inhibit time") << "MnChkDataTime" << "O 70 0F 01" << failed;
        QTest::newRow("TX off time") << "MnTXOffTime1" << "O 70 12 01" << failed;
        QTest::newRow("timing register") << "MnTimingRegister1" << "O 70 12 01" << failed;
        QTest::newRow("block size") << "MnSetBlockSize" << "O 70 13 01" << failed;
        QTest::newRow("AFI") << "MnSetAFI" << "O 51" << failed;
    }
    void settingsNotReadAreNotWritten()
    {
        QFETCH(QString, item);
        QFETCH(QString, read);
        QFETCH(QString, message);
        MainWindowRig rig;
        QVERIFY(rig.start());
        const std::uint8_t afiBefore = rig.window->MainFields.AFIValue;
        // For an empty message, the reader is made not to answer and waits expire at once, and the
        // item must simply open no dialog.
        if (message.isEmpty()) {
            rig.silenceReader();
            ExpiringWaits expiring;
            QVERIFY(!rig.showsDialog(qPrintable(item)));
        } else {
            // Otherwise the text of the message box shown for the unanswered read must match the
            // row.
            QCOMPARE(rig.unansweredMessage(qPrintable(item)), message);
        }
        QVERIFY(rig.run("MnGetRomVer")); // the next request follows at once
        // Exactly the failed read and then the ROM version request must go out, so no write
        // slipped in between.
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{read, "O 90 00"}));
        QVERIFY(rig.window->isEnabled());
        QCOMPARE(rig.window->fLogOn, 1);
        // A failed AFI read must not change the value kept in MainFields.
        QCOMPARE(rig.window->MainFields.AFIValue, afiBefore);
    }

    void blockSizeDialogHidesTheMydField()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.run("MnSetBlockSize", {[](qv5test::ModalDialog &d) {
            QVERIFY(d.Find("IntEd1")->isVisible());
            // Block size uses only the first value box, and the other two stay hidden.
            QVERIFY(!d.Find("IntEd2")->isVisible() && !d.Find("IntEd3")->isVisible());
            QCOMPARE(d.Text("STTitle1"), QStringLiteral("ブロックサイズ"));
            d.PressCancel();
        }}));
    }

    // A block size of 0 (outside 1..255) shows as 0 and goes back as 0 when left alone.
    void blockSizeOutsideTheRangeShowsAsRead()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Word 19 is set with 00 in the byte the dialog shows.
        const std::uint8_t word19[] = {0x00, 0x08};
        rig.prepare([&word19](TTComXDlg &l) { l.EEPROM_RDWR_CMD_TX(19, 1, word19); });
        QVERIFY(rig.run("MnSetBlockSize", {[](qv5test::ModalDialog &d) {
            QCOMPARE(d.Find<TIntEdit>("IntEd1")->GetText(), QStringLiteral("0"));
            QVERIFY(d.Find<TIntEdit>("IntEd1")->ShowsOutOfRangeValue());
            d.PressOk();
        }}));
        // The 0 is written back unchanged together with the second byte 08.
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 70 13 01", "N 70 13 01 00 08"}));
    }

    void afi()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The reader's AFI is set to 0x2A first, so the dialog must start from it.
        rig.prepare([](TTComXDlg &l) { l.AFI_RDWR_CMD_TX(0x2A); });
        QVERIFY(rig.run("MnSetAFI", {Expect({{"IntEd", 0x2A}}, {{"IntEd", 0x31}})}));
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 51", "N 51 31"}));
        // The written AFI is also kept in MainFields.
        QCOMPARE(int(rig.window->MainFields.AFIValue), 0x31);
    }

    void errorRate_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("missed");
        QTest::addColumn<QString>("line");
        // The rate is found / (found + missed), shown to at most three decimals without trailing
        // zeros: 3/4 is 0.75, 2/3 is 0.667 and 1/1 is 1. With no inventories at all it shows 0.
        QTest::newRow("3 and 1") << 3 << 1 << "成功率: 0.75[3, 1]";
        QTest::newRow("none") << 0 << 0 << "成功率: 0[0, 0]";
        QTest::newRow("2 and 1: three decimals") << 2 << 1 << "成功率: 0.667[2, 1]";
        QTest::newRow("all found") << 1 << 0 << "成功率: 1[1, 0]";
        QTest::newRow("none found") << 0 << 2 << "成功率: 0[0, 2]";
    }
    void errorRate()
    {
        QFETCH(int, found);
        QFETCH(int, missed);
        QFETCH(QString, line);
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The count is cleared first so only this test's inventories are counted.
        QVERIFY(rig.run("MnClearErrRate"));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"N 60"});
        QVERIFY(rig.answersTaken()); // the clear's ACK, which it does not wait for
        // Each prepare runs one inventory through the link, and with a tag in the field it counts
        // as found.
        auto inventories = [&rig](int n) {
            for (int i = 0; i < n; ++i)
                rig.prepare([](TTComXDlg &l) { l.ISO15693_Inventory(0x40); });
        };
        inventories(found);
        // The field is emptied so the remaining inventories find nothing and count as missed.
        rig.reader->field().clear();
        inventories(missed);
        QVERIFY(rig.run("MnGetErrRate"));
        // The rate must be the last line of the handler log.
        QCOMPARE(rig.takeHandlerLog().last(), line);
    }

    void errorRateWithoutAnswerLogsNoRate()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // An unanswered rate request must log no rate line at all.
        QVERIFY(rig.runUnanswered("MnGetErrRate"));
        QVERIFY(rig.takeHandlerLog().filter("成功率").isEmpty());
    }

    void pollingWrite_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("request");
        // With default settings, the entered block 3 and the text "AB" (sent as 41 42) appear in
        // the request.
        QTest::newRow("option flag") << QByteArray() << "N 00 23 00 00 01 00 FF 03 02 41 42 10";
        // TagWriteNum=1 keeps only the first character (41), and the request ends with the
        // CurrentUID bytes set in the test.
        QTest::newRow("data cut to TagWriteNum, addressed")
            << QByteArray("TagWriteNum=1\nWriteOptionFlag=0\nWriteUidFlag=1")
            << "N 00 23 00 00 01 00 FF 03 01 41 01 01 00 00 00 00 01 04 E0";
    }
    void pollingWrite()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, request);
        MainWindowRig rig;
        QVERIFY(rig.start(ini));
        // This is the UID the addressed row must carry, and it appears at the end of that row's
        // request.
        rig.window->MainFields.CurrentUID = {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0xE0};
        QVERIFY(rig.run("MnPolWrite1", {[](qv5test::ModalDialog &d) {
            QCOMPARE(ShownValue(d, "IntEd2"), 255); // 500 is beyond the field's range
            d.SetValue("IntEd1", 3);
            d.SetText("EdString", "AB");
            d.PressOk();
        }}));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{request});
        // The block and text entered are kept in Prompts.
        QCOMPARE(int(rig.window->Prompts.LastMBlockNo), 3);
        QCOMPARE(rig.window->Prompts.LastDataText, QStringLiteral("AB"));
    }
};

QTEST_MAIN(ParamHandlersTest)
#include "tst_paramhandlers.moc"
