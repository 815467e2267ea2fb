// The items that read the operating mode or the S6700 mode first, against a reader that
// answers those reads without the echoed sub-code, or that pushes an automatic-scan frame
// before every answer: each item takes the values the reader answered.
#include "MainWindowRig.h"

namespace {

using Prepare = std::function<void(TTComXDlg &)>;
using Check = std::function<void(MainWindowRig &)>;

// Runs menu items that first read the operating mode or the S6700 mode, against a reader made to
// misbehave in one of two ways. AnswerWithoutEcho makes the reader answer mode reads with lead
// byte 0x10 through setModeReadLead. ScanFrameFirst makes it push a "SCAN" frame before each
// answer. The data function crosses five items with both ways, giving ten rows. Each row starts
// the rig with optional INI text, presets reader state, sets the misbehaviour, runs the item
// through its dialog steps, then applies the row's check and asserts that neither the NACK message
// nor the response-timeout message was logged. A separate test delivers an earlier request's
// answer late.
enum class Misbehaviour { AnswerWithoutEcho, ScanFrameFirst };

} // namespace

// These declarations let std::function values and the enum serve as QTest data columns and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Misbehaviour)

class ModeAnswersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The late-answer test shifts the tick clock, so resetting the offset after each test keeps
    // later tests on real time.
    void cleanup() { platform::SetTickOffsetForTest(0); }

    void itemsTakeTheValuesAnswered_data()
    {
        QTest::addColumn<Misbehaviour>("misbehaviour");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<DialogStep>>("steps");
        QTest::addColumn<Check>("check");
        struct Item {
            const char *name;
            QByteArray ini;
            Prepare prepare;
            const char *item;
            QList<DialogStep> steps;
            Check check;
        };
        // The default area 1 of a fresh simulated device; the R/W parameters row expects its write
        // to leave area 1 exactly as this.
        const QByteArray a1 = qv5sim::ReaderDevice().eepromArea1();
        const Item items[] = {
            {"mode dialog", {}, [](TTComXDlg &l) { l.DousaModeSet(0x00, 0x42, 0xC7, 5, false); }, "MnSetDousa", {Cancel()},
             [](MainWindowRig &rig) {
                 QCOMPARE(rig.window->Option.SysMode, 0xC7);
                 QCOMPARE(rig.window->Option.Cmdmode, 0);
                 QCOMPARE(rig.takeRequestTexts(1), QStringList{"O 00"});
             }},
            {"tag mode dialog", {}, [](TTComXDlg &l) { l.S6700ModeSet(0x08, false); }, "MnSetMode2",
             {Expect({{"RGTag1", 1}, {"RGModul", 0}, {"RGAmFm", 0}})},
             [](MainWindowRig &rig) { QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 09", "N 09 48"})); }},
            {"R/W parameters", {}, nullptr, "MnSetPara3", {Expect({{"EdBlockSize", 4}, {"RGAntic", 0}, {"EdDataLen", 4}})},
             [a1](MainWindowRig &rig) {
                 QStringList log;
                 // log gathers the entries from each poll, so a line seen in an earlier poll still
                 // counts once QTRY_VERIFY retries.
                 QTRY_VERIFY((log += rig.takeHandlerLog()).contains(QStringLiteral("SET EEPROM : OK")));
                 QCOMPARE(rig.area1(), a1);
             }},
            {"EAS", {}, nullptr, "MnEnableEAS1", {Expect({{"IntEdit1", 0x31}, {"IntEdit2", 0x30}})},
             [](MainWindowRig &rig) { QTRY_COMPARE(quint8(rig.area1()[9]), quint8('$')); }},
            {"tag test", "SysMode=24", [](TTComXDlg &l) { l.DousaModeSet(0, 0, 0x18, 5, true); }, "MnTagTest1ON", {},
             [](MainWindowRig &rig) { QTRY_COMPARE(rig.reader->operatingMode(), quint8('T')); }},
        };
        const QList<QPair<Misbehaviour, const char *>> ways{{Misbehaviour::AnswerWithoutEcho, "no echo"},
                                                            {Misbehaviour::ScanFrameFirst, "scan frame first"}};
        for (const auto &[misbehaviour, way] : ways)
            for (const Item &i : items)
                QTest::addRow("%s, %s", i.name, way) << misbehaviour << i.ini << i.prepare << QString::fromLatin1(i.item)
                                                     << i.steps << i.check;
    }
    void itemsTakeTheValuesAnswered()
    {
        QFETCH(Misbehaviour, misbehaviour);
        QFETCH(QByteArray, ini);
        QFETCH(Prepare, prepare);
        QFETCH(QString, item);
        QFETCH(QList<DialogStep>, steps);
        QFETCH(Check, check);
        MainWindowRig rig;
        QVERIFY(rig.start(ini));
        if (prepare)
            rig.prepare(prepare);
        if (misbehaviour == Misbehaviour::AnswerWithoutEcho)
            rig.reader->setModeReadLead(0x10);
        else
            rig.reader->setPushBeforeAnswer("SCAN");
        // Discards what the start and prepare steps logged, so the failure check below sees only
        // the item's own entries.
        rig.takeHandlerLog();
        QVERIFY(rig.run(qPrintable(item), steps));
        check(rig);
        const QStringList log = rig.takeHandlerLog();
        for (const QString &failure : {QStringLiteral("NACK 受信"), QStringLiteral("レスポンス待ち　タイムオーバー")})
            QVERIFY2(!log.contains(failure), qPrintable(log.join('|')));
    }

    // The answer to an earlier request comes after its wait: the mode read goes out once it
    // has come (without waiting out the second wait time), and the dialog shows, and OK
    // writes, what the mode read answered.
    void modeDialogAfterALateAnswer()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        rig.prepare([](TTComXDlg &l) { l.DousaModeSet(0x00, 0x42, 0xC7, 5, false); });
        TTComXDlg &link = *rig.window->Link();
        auto *pipe = qobject_cast<InProcessTransport *>(link.Transport());
        QVERIFY(pipe);
        // Hold keeps the ROM version answer back, so WaitAck times out and the answer arrives
        // during the next exchange.
        pipe->Hold();
        link.GetRomVerCmd();
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(2100); }); // past its wait, within the second
        QVERIFY(!link.WaitAck());
        // The held answer is released only once the mode dialog's exchange starts running.
        QObject::connect(&link, &TTComXDlg::ExchangeRunningChanged, pipe, [pipe](bool running) {
            if (running) // the line settles: the late answer comes
                pipe->Release();
        });
        rig.takeHandlerLog();
        QVERIFY(rig.run("MnSetDousa", {[](qv5test::ModalDialog &d) { d.Press("Button1"); }}));
        const QStringList requests = rig.takeRequestTexts(3);
        // "O 90 00" is the earlier ROM version request and "O 00" the mode read. The write that
        // follows must carry the read's 42 C7 and not values from the late answer.
        QCOMPARE(requests.mid(0, 2), (QStringList{"O 90 00", "O 00"}));
        QVERIFY2(requests[2].startsWith("N 00 00 42 C7 01"), qPrintable(requests[2]));
        QCOMPARE(rig.window->Option.SysMode, 0xC7);
        QVERIFY(rig.takeHandlerLog().contains(QStringLiteral("前のコマンドの応答")));
    }
};

QTEST_MAIN(ModeAnswersTest)
#include "tst_modeanswers.moc"
