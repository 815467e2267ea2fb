// Every gate item against a gate that pushes its count records between each request and
// its answer: each handler judges its own answer, never a record nor an earlier reply.
#include "GateRig.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// A previous exchange leaves this byte behind in the link's copy of the last reply.
constexpr quint8 kEarlierReplyByte = 0xAA;

// Wraps a plain OK press as a dialog step, for rows whose dialog only shows values and has no
// field to check.
DialogStep pressOk()
{
    return [](qv5test::ModalDialog &d) { d.PressOk(); };
}

// The handler's own verdicts: OK / NG / Error lines and the "取得ＯＫ" lines.
QStringList verdicts(const QStringList &log)
{
    // Matches lines that start with OK, NG or Error, with or without a space after the colon, and
    // lines that end in the full-width ＯＫ. Traffic lines and failure texts such as the NACK line
    // do not match, so the filtered list holds only the handler's judgements. The pattern is
    // static, so it is built once for all rows.
    static const QRegularExpression verdict(QStringLiteral("^(OK|NG|Error)|ＯＫ$"));
    return log.filter(verdict);
}

// The gate in the state the rows expect, after one exchange that leaves another reply behind.
void prepareGate(GateRig &rig)
{
    // One mode read while the gate answers with this byte leaves it in the link's last reply. A
    // handler that read that stale copy instead of its own answer would show 0xAA rather than the
    // 0x95 set next. RG_bit01 would then come out 2 instead of 1.
    rig.gate.mode = kEarlierReplyByte;
    std::uint8_t mode = 0;
    QVERIFY(rig.window->Link()->G_GetModeCmd(mode));
    rig.gate.mode = 0x95;
    // Words 1-7 of the memory switches, with word n at byte offset 2n. The raw read of two words
    // from address 1 therefore shows "62 8E 37 68 ".
    rig.gate.eeprom.replace(2, 14, QByteArray::fromHex("628E37680821100E5A010080F7FF"));
    rig.gate.dispOut = {0xA5, 0xF3, 0x5C};
    // These go back little-endian: 0x8133 is written as "33 81" in the count modes row.
    rig.gate.countModes = {0x8133, 0x0735, 0x05A5};
    // On the wire 0x01020304 becomes 04 03 02 01, and 70000 (0x11170) becomes 70 11 01 00, as the
    // count values row expects.
    rig.gate.counts = {0x01020304, 70000};
    rig.gate.alarms = {65535, 7};
    rig.gate.counts2 = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021222324");
    rig.gate.volume = 9;
    rig.gate.speed = 1;
    // Clearing requests, answers and the handler log means each row sees only its own exchanges.
    // Otherwise the preparation read would add "G 00" and its OK line.
    rig.gateRequests.clear();
    rig.gateAnswers.clear();
    rig.takeHandlerLog();
    // Set last, so the preparation exchange ran without records; from here on, every answer
    // follows two pushed records.
    rig.gate.pushBeforeAnswer = true;
}

// Ini text with both K714 flags set to 1, passed to startGate so the K714 rows run on the same
// gate as the others.
const char *const kBothModels = "fK714=1\nfK714Cmd=1";

} // namespace

class GateAnswersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Resets the tick offset after each test function, so a shifted clock never carries into the
    // next one.
    void cleanup() { platform::SetTickOffsetForTest(0); }

    // An unchanged dialog writes back the bytes the gate gave; each verdict is the gate's.
    void eachItemJudgesItsOwnAnswer_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<DialogStep>>("steps");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("verdicts");
        const QList<DialogStep> none;
        // 0x95 has bits 0-1 = 01, bits 2 and 4 set and bit 6 clear, which gives the expected
        // controls. Left unchanged, it is written back as "G 20 95".
        QTest::newRow("mode") << "MnGateMode"
                              << QList<DialogStep>{Expect({{"RG_bit01", 1}, {"RG_bit2", 1}, {"RG_bit4", 1}, {"RG_bit6", 0}})}
                              << QStringList{"G 00", "G 20 95"} << QStringList{"OK: GateGetModeCmd", "OK: GateSetModeCmd"};
        // EEP1_Lbit012 is 0x62 & 7 = 2, EEP1_Hbit7 is bit 7 of 0x8E, and EdVolume is the low four
        // bits of 0xF7 = 7. The write repeats all 14 bytes from address 1.
        QTest::newRow("memory switches")
            << "MnGeteEEPROM" << QList<DialogStep>{Expect({{"EEP1_Lbit012", 2}, {"EEP1_Hbit7", 1}, {"EdVolume", 7}})}
            << QStringList{"G 01 01 07", "G 21 01 07 62 8E 37 68 08 21 10 0E 5A 01 00 80 F7 FF"}
            << QStringList{"OK: GateGetEEPROMCmd", "OK: GateSetEEPROMCmd"};
        // 0xA5 bit 0 is 1 and 0xF3 bit 3 is 0; this item writes back only the first two bytes.
        QTest::newRow("display and output")
            << "MnGateDispOutSate" << QList<DialogStep>{Expect({{"DOS1_bit0", 1}, {"DOS2_bit3", 0}})}
            << QStringList{"G 02", "G 22 A5 F3"} << QStringList{"OK:GateGetDispOutStateCmd", "OK: GateSetDispOutStateCmd"};
        // The sensor item only reads: three requests and no write.
        QTest::newRow("sensors") << "MnSensorState" << QList<DialogStep>{pressOk()} << QStringList{"G 03", "G 04", "G 05"}
                                 << QStringList{"OK:GateGetSwSensorCmd", "OK:GateGetIoSensorCmd", "OK:GateGetPersonSensorCmd"};
        QTest::newRow("count modes") << "MnCountEEPROM" << QList<DialogStep>{Expect({{"EEP12_Hb", 7}})}
                                     << QStringList{"G 06", "G 23 33 81 35 07 A5 05"}
                                     << QStringList{"OK: McountMode_Cmd", "OK: McountMode_Cmd"};
        // S2Acount 7 is the second alarm value. The write carries both counts and then both
        // alarms, with 65535 as FF FF and 7 as 07 00.
        QTest::newRow("count values") << "MnCountData"
                                      << QList<DialogStep>{Expect({{"S1Mcount", 0x01020304}, {"S2Acount", 7}}, {}, "OkBtn")}
                                      << QStringList{"G 07", "G 24 04 03 02 01 70 11 01 00 FF FF 07 00"}
                                      << QStringList{"OK: McountValue_Cmd", "OK: McountValue_Cmd"};
        // An empty verdict list means the handler must log no line that the verdict pattern
        // matches.
        QTest::newRow("timing reset") << "MnContTimgRes" << none << QStringList{"G 25"} << QStringList{};
        // DOS1_bit7 is bit 7 of 0xA5 and DOS3_bit2 is bit 2 of 0x5C, both 1; this item writes all
        // three bytes.
        QTest::newRow("K714 display and output")
            << "MnK714outinfo" << QList<DialogStep>{Expect({{"DOS1_bit7", 1}, {"DOS3_bit2", 1}})}
            << QStringList{"G 08", "G 26 A5 F3 5C"} << QStringList{"OK:GateGetDispOutStateCmd", "OK: GateSetDispOutStateCmd"};
        // EdCount1 shows the first four bytes of counts2 read little-endian, 0x04030201, and the
        // write sends all 36 bytes back in order.
        QTest::newRow("K714 count values")
            << "MnK714mcountvalu" << QList<DialogStep>{Expect({{"EdCount1", 0x04030201}}, {}, "OkBtn")}
            << QStringList{"G 0B", "G 28 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C "
                                   "1D 1E 1F 20 21 22 23 24"}
            << QStringList{"OK: McountValue_Cmd", "OK: McountValue_Cmd"};
        QTest::newRow("K714 volume") << "MnK714spkvolume" << QList<DialogStep>{Expect({{"IntEd", 9}})}
                                     << QStringList{"G 0C", "G 29 09"} << QStringList{};
        QTest::newRow("K714 speed") << "MnK714Bps" << QList<DialogStep>{Expect({{"IntEd", 1}})} << QStringList{"G 9E", "G 9C 01"}
                                    << QStringList{};
        // For these items the verdict is the full-width ＯＫ line, not an OK: prefix.
        QTest::newRow("K714 ROM version") << "MnK714ROM1" << none << QStringList{"G 90 00"}
                                          << QStringList{"ＲＯＭのバージョン情報 取得ＯＫ"};
        QTest::newRow("K714 model name") << "MnK714GetType" << none << QStringList{"G 93"}
                                         << QStringList{"機種名（ModelName）の取得ＯＫ"};
        QTest::newRow("K714 firmware mode") << "MnK714ProgMode" << none << QStringList{"G 9B 35 38 33 39 32 30 34 31 37"}
                                            << QStringList{};
        QTest::newRow("K714 restart") << "MnK714ReStart" << none << QStringList{"G 9D"} << QStringList{};
        QTest::newRow("IO board EEPROM") << "IOBEEPROMCmd" << none << QStringList{"G 91"} << QStringList{};
        QTest::newRow("melody and lamps") << "MnMelodyLEDCmd" << QList<DialogStep>{Expect({{"EdTime", 150}})}
                                          << QStringList{"G 2A 02 00 00 00 96 00"} << QStringList{};
        // The read button sends address 1 with count 2. The field shows the two words as spaced
        // hex with a trailing space.
        QTest::newRow("raw EEPROM read") << "MnGateEEPROM_READ"
                                         << QList<DialogStep>{[](qv5test::ModalDialog &d) {
                                                d.SetValue("IntEd1", 1);
                                                d.SetValue("IntEd2", 2);
                                                d.Press("Bt_EEPROM_Read");
                                                QCOMPARE(d.Find<QLineEdit>("EdString")->text(), QStringLiteral("62 8E 37 68 "));
                                                d.PressOk();
                                            }}
                                         << QStringList{"G 01 01 02"} << QStringList{};
    }
    void eachItemJudgesItsOwnAnswer()
    {
        QFETCH(QString, item);
        QFETCH(QList<DialogStep>, steps);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, verdicts);
        GateRig rig;
        // Each row starts a fresh rig, so no earlier row's replies or records carry over.
        QVERIFY(rig.startGate(kBothModels));
        prepareGate(rig);
        // Attached after prepareGate and before the item runs, so it counts only the records
        // pushed during the item's own exchanges.
        QSignalSpy records(rig.window->Link(), &TTComXDlg::GateRecordReceived);
        QVERIFY(rig.run(qPrintable(item), steps));
        // Each request yields three answers, two records and then the reply. For example, the
        // two-request mode row must see six before the checks go on.
        QTRY_COMPARE(rig.gateAnswers.size(), 3 * requests.size()); // two records before each answer
        QCOMPARE(rig.gateRequests, requests);
        const QStringList log = rig.takeHandlerLog();
        // The scope prefix reaches the file's helper, which the local QStringList of the same name
        // hides.
        QCOMPARE(::verdicts(log), verdicts);
        // Neither a NACK nor a response timeout may appear in the log; on failure the whole log is
        // printed joined by '|'.
        for (const QString &failure : {QStringLiteral("NACK 受信"), QStringLiteral("レスポンス待ち　タイムオーバー")})
            QVERIFY2(!log.contains(failure), qPrintable(log.join('|')));
        // Every pushed record was dispatched as usual.
        QTRY_COMPARE(records.size(), 2 * requests.size());
    }

    // A write the gate refuses is logged as failed, though records came before the NACK.
    void refusedWriteIsNoSuccess_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("mode") << "MnGateMode" << Expect({}) << 0x20 << "Error: GateSetModeCmd";
        QTest::newRow("memory switches") << "MnGeteEEPROM" << Expect({}) << 0x21 << "NG: GateSetEEPROMCmd";
        QTest::newRow("display and output") << "MnGateDispOutSate" << Expect({}) << 0x22 << "NG: GateSetDispOutStateCmd";
        QTest::newRow("count modes") << "MnCountEEPROM" << Expect({}) << 0x23 << "NG: McountMode_Cmd";
        QTest::newRow("count values") << "MnCountData" << Expect({}, {}, "OkBtn") << 0x24 << "NG: McountValue_Cmd";
        QTest::newRow("K714 count values") << "MnK714mcountvalu" << Expect({}, {}, "OkBtn") << 0x28 << "NG: McountValue_Cmd";
    }
    void refusedWriteIsNoSuccess()
    {
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(int, refused);
        QFETCH(QString, verdict);
        GateRig rig;
        QVERIFY(rig.startGate(kBothModels));
        prepareGate(rig);
        // The gate refuses only this write command byte, so the read before it still answers
        // normally.
        rig.gate.refused = {quint8(refused)};
        QVERIFY(rig.run(qPrintable(item), {step}));
        // Six answers: the read's two records and reply, then the write's two records and its
        // NACK.
        QTRY_COMPARE(rig.gateAnswers.size(), 6);
        const QStringList log = rig.takeHandlerLog();
        // The last verdict is the write's own. The mode item reports Error where the others report
        // NG.
        QCOMPARE(::verdicts(log).last(), verdict);
        QVERIFY2(log.contains(QStringLiteral("NACK 受信")), qPrintable(log.join('|')));
    }
};

QTEST_MAIN(GateAnswersTest)
#include "tst_gateanswers.moc"
