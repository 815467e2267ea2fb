// The reader-level items of "汎用コマンド" against the simulated reader: their prompts,
// dialogs and requests, the silent restart and EEPROM initialisation, the simple read and
// the raw command.
#include "MainWindowRig.h"
#include "commands/SilentRun.h"

#include "TagText.h"

#include <QScopeGuard>

#include <stdexcept>

namespace {

// Dialog step that only types values and confirms, because the list of values to check first is
// empty.
DialogStep enter(FieldValues entered)
{
    return Expect({}, std::move(entered));
}

// Types into Edit1 and confirms. The pointer is captured as it is, so callers pass string
// literals.
DialogStep enterText(const char *text)
{
    return [text](qv5test::ModalDialog &d) {
        d.SetText("Edit1", QString::fromLatin1(text));
        d.PressOk();
    };
}

// Empties the simulated field first, so an empty tag, or one parseTag cannot read, leaves no tag
// at all. The parse problem text is not reported.
void replaceField(MainWindowRig &rig, const char *tag)
{
    rig.reader->field().clear();
    QString problem;
    if (*tag == 0)
        return;
    if (const auto config = qv5sim::parseTag(QString::fromLatin1(tag), 0, &problem))
        rig.reader->field().add(*config);
}

} // namespace

class ReaderCmdHandlersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data()
    {
        QTest::addColumn<QString>("item");
        // Holds one step for each modal dialog the item opens, and is empty for items that open
        // none.
        QTest::addColumn<QList<DialogStep>>("steps");
        QTest::addColumn<QStringList>("requests");
        auto row = [](const char *name, const char *item, QList<DialogStep> steps, QStringList requests) {
            QTest::newRow(name) << QString::fromLatin1(item) << steps << requests;
        };
        row("buzzer 1", "MnSetBuz1", {}, {"B 00 00"});
        row("buzzer 2", "MnSetBuz2", {Expect({{"IntEd", 0}}, {{"IntEd", 8}})}, {"B 00 08"});
        // Pressing OK on the untouched LED dialog sends its defaults: radio 0, combo 0 and time 5.
        row("LED, as the dialog starts", "MnLED1", {Expect({{"RadioGroup1", 0}, {"ComboBox1", 0}, {"EdTime", 5}})},
            {"N 55 00 00 05"});
        row("LED, edited", "MnLED1", {enter({{"RadioGroup1", 1}, {"ComboBox1", 2}, {"EdTime", 1}})}, {"N 55 01 02 01"});
        row("LED and buzzer", "MnLEDBUZ1",
            {enter({{"EdPort", 0x81}, {"ComboBox1", 1}, {"EdTime", 3}, {"EdBuzMode", 2}, {"EdBuzTime", 4}})},
            {"N 57 81 01 03 02 04"});
        row("ROM version", "MnGetRomVer", {}, {"O 90 00"});
        // The start address goes out big-endian (0x1234 as 12 34), then the count 4, padded with
        // zeros to a fixed length.
        row("RAM read", "MnReadRAM1", {Expect({{"IntEd3", 1}}, {{"IntEd1", 0x1234}, {"IntEd3", 4}})},
            {"O 91 12 34 04 00 00 00 00 00 00"});
        // A one-byte value takes the first data byte, not the last.
        row("RAM write, 1 byte: at the top of the word", "MnWriteRAM1",
            {enter({{"IntEd1", 0x10}, {"IntEd2", 0x12}, {"IntEd3", 1}})}, {"N 92 00 10 01 12 00 00 00 00 00"});
        // The address keeps its low 16 bits (0x12345 becomes 23 45), and the 32-bit value goes out
        // big-endian.
        row("RAM write, 4 bytes, address cut to 16 bits", "MnWriteRAM1",
            {enter({{"IntEd1", 0x12345}, {"IntEd2", 0xAABBCCDD}, {"IntEd3", 4}})}, {"N 92 23 45 04 AA BB CC DD 00 00"});
        row("port read", "MnIOPORT1", {}, {"O 9F"});
        row("port write", "MnIOPORT2", {enter({{"IntEd1", 0x0F}, {"IntEd2", 0x05}})}, {"N 9F 0F 05"});
        row("extension port", "MnWriteEXT1", {Expect({{"IntEd", 0}}, {{"IntEd", 0x5A}})}, {"O 56", "N 56 5A"});
        // The relay item reads the port before writing it.
        row("antenna relays", "MnSelRy", {enter({{"RadioGroup1", 6}})}, {"O 9F", "N 9F 07 06"});
        row("TX on", "MnTxON", {}, {"N 9E 01"});
        row("TX off", "MnTXOFF", {}, {"N 9E 00"});
        row("TX off, then on", "MnTXOFFON1", {}, {"N 9E 02"});
        row("power down", "MnPowerDown", {}, {"N 52"});
        row("power state", "MnGetPWMode", {}, {"O 52"});
        row("error status", "MnGetErrStatus", {}, {"O 80"});
        row("UID count", "MnGetUIDNum", {}, {"O 53"});
        row("UID entry", "GetUIDData", {Expect({{"IntEd", 1}}, {{"IntEd", 2}})}, {"O 54 02"});
        row("current UID", "MnGetCUID", {}, {"O 50"});
        // The eight IntEdit boxes are sent in order, starting with IntEdit1.
        row("current UID set", "MnSetCUID", {Expect({{"IntEdit1", 0}, {"IntEdit8", 0}}, {{"IntEdit1", 0xE0}, {"IntEdit8", 0x01}})},
            {"N 50 E0 00 00 00 00 00 00 01"});
        row("model name", "MnGetModelName", {}, {"O 93"});
        row("quit, no answer", "MnQUIT_Cmd1", {}, {"Q 00"});
        row("quit, always ACK", "MnQUIT_Cmd2", {}, {"Q 01"});
        row("quit, ACK or NACK", "MnQUIT_Cmd3", {}, {"Q 02"});
        row("antenna number", "MnSelAntena", {Expect({{"IntEd", 0}}, {{"IntEd", 3}})}, {"O 9C", "N 9C 03"});
        // Values above 63 are cut to 63 (3F).
        row("antenna number up to 63", "MnSelAntena", {enter({{"IntEd", 64}})}, {"O 9C", "N 9C 3F"});
    }
    void requests()
    {
        QFETCH(QString, item);
        QFETCH(QList<DialogStep>, steps);
        QFETCH(QStringList, requests);
        MainWindowRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.run(qPrintable(item), steps));
        QCOMPARE(rig.takeRequestTexts(int(requests.size())), requests);
    }

    void cancelSendsNothing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("reads"); // what the item reads before its dialog
        // These items send nothing before their dialog, so a cancel leaves no request at all.
        for (const char *item : {"MnSetBuz2", "MnLED1", "MnLEDBUZ1", "MnReadRAM1", "MnWriteRAM1", "MnIOPORT2", "GetUIDData",
                                 "MnSetCUID", "MnCmdOutp"})
            QTest::newRow(item) << QString::fromLatin1(item) << QStringList{};
        // These three read the reader first; the read stays and only the write is dropped.
        QTest::newRow("MnWriteEXT1") << "MnWriteEXT1" << QStringList{"O 56"};
        QTest::newRow("MnSelRy") << "MnSelRy" << QStringList{"O 9F"};
        QTest::newRow("MnSelAntena") << "MnSelAntena" << QStringList{"O 9C"};
    }
    void cancelSendsNothing()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, reads);
        MainWindowRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.run(qPrintable(item), {Cancel()}));
        QVERIFY(rig.run("MnGetRomVer")); // the next request follows at once
        // The list must hold only the reads and then the ROM version, since a write after cancel
        // would appear between them.
        QCOMPARE(rig.takeRequestTexts(int(reads.size()) + 1), reads + QStringList{"O 90 00"});
    }

    void dialogsStartFromWhatTheReaderHolds()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Port value 0x0D is placed in the reader so the relay dialog must start from it.
        rig.prepare([](TTComXDlg &l) { l.PortWriteCommand(0xFF, 0x0D); });
        QVERIFY(rig.run("MnSelRy", {Expect({{"RadioGroup1", 5}}, {}, "CancelBtn")})); // 0x0D & 7: "アンテナ６"
        // The extension port is written straight through the link before the antenna number is
        // prepared.
        rig.window->Link()->CNT_EXT2PORT(0x5A);
        rig.prepare([](TTComXDlg &l) { l.SELANTENA_CMD(4); });
        // Each dialog is closed with CancelBtn, so only its start value is checked.
        QVERIFY(rig.run("MnWriteEXT1", {Expect({{"IntEd", 0x5A}}, {}, "CancelBtn")}));
        QVERIFY(rig.run("MnSelAntena", {Expect({{"IntEd", 4}}, {}, "CancelBtn")}));
    }

    void portsNotReadAreNotWritten_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("read");
        QTest::newRow("extension port") << "MnWriteEXT1" << "O 56";
        QTest::newRow("antenna relays") << "MnSelRy" << "O 9F";
    }
    void portsNotReadAreNotWritten()
    {
        QFETCH(QString, item);
        QFETCH(QString, read);
        MainWindowRig rig;
        QVERIFY(rig.start());
        // An unanswered read shows this message and ends the item.
        QCOMPARE(rig.unansweredMessage(qPrintable(item)), QStringLiteral("設定情報の取得が出来ません"));
        QVERIFY(rig.run("MnGetRomVer")); // the next request follows at once
        // Only the read and the ROM version request go out.
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{read, "O 90 00"}));
    }

    void ledAndBuzzerSettingsAreKept()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The entered values are stored in ReaderSettings, and the next run must start from them.
        QVERIFY(rig.run("MnLEDBUZ1", {enter({{"EdPort", 0x81}, {"ComboBox1", 2}, {"EdTime", 3}, {"EdBuzMode", 2}, {"EdBuzTime", 4}})}));
        QVERIFY(rig.run("MnLEDBUZ1", {Expect({{"EdPort", 0x81}, {"ComboBox1", 2}, {"EdTime", 3}, {"EdBuzMode", 2}, {"EdBuzTime", 4}},
                                             {}, "CancelBtn")}));
        // The settings are kept in the order port, combo, time, buzzer mode, buzzer time.
        QCOMPARE(rig.window->ReaderSettings().LedBuzSettings, (std::array<std::uint8_t, 5>{0x81, 2, 3, 2, 4}));
        // Only the confirmed run reaches the reader's buzzer count, because the cancelled run
        // sends nothing.
        QTRY_COMPARE(rig.reader->buzzerCount(), 1);
    }

    // The buzzer's ACK carries no data; decoded after a setting was written, it is no mode read.
    void buzzerAckLogsNoModeLine()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The antenna write runs before the buzzer, so the buzzer's ACK is decoded right after a
        // setting write.
        rig.prepare([](TTComXDlg &l) { l.SELANTENA_CMD(4); });
        QVERIFY(rig.run("MnSetBuz1"));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"B 00 00"});
        QVERIFY(rig.answersTaken());
        QCOMPARE(rig.takeHandlerLog().filter(QStringLiteral("ModeSet_CMD")), QStringList());
    }

    void restartRunsSilently()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The flag is cleared so the test can see the restart set it back to 1.
        rig.window->ReaderSettings().fReadModeFirst = 0;
        QVERIFY(rig.run("MnRestart"));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"N 9D"});
        QVERIFY(rig.answersTaken());
        // A silent restart leaves the handler log empty.
        QCOMPARE(rig.takeHandlerLog(), QStringList());
        QCOMPARE(rig.window->ReaderSettings().fReadModeFirst, 1);
        // Afterwards the window, logging and the TX display are all restored.
        QVERIFY(rig.window->isEnabled());
        QCOMPARE(rig.window->fLogOn, 1);
        QCOMPARE(rig.window->Link()->fDispTxInfo, 1);
    }

    void eepromInitLogsOnlyItsOutcome_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("log");
        // An answered init logs only OK and returns area 1 to the factory image. A timeout logs
        // the wait line and NG and keeps the change.
        QTest::newRow("answered") << false << QStringList{"Init EEPROM : OK"};
        QTest::newRow("no answer") << true << QStringList{"レスポンス待ち　タイムオーバー", "Init EEPROM : NG"};
    }
    void eepromInitLogsOnlyItsOutcome()
    {
        QFETCH(bool, silent);
        QFETCH(QStringList, log);
        MainWindowRig rig;
        QVERIFY(rig.start());
        const QByteArray factory = rig.area1();
        // Parameter 166 is changed first so area 1 differs from factory and a successful init can
        // be seen.
        rig.prepare([](TTComXDlg &l) { l.TxSetParamData(166, 0x09); });
        QVERIFY(silent ? rig.runUnanswered("MnEEPROM1") : rig.run("MnEEPROM1"));
        QCOMPARE(rig.takeHandlerLog(), log);
        // area1 equals the factory copy exactly when the init was answered.
        QCOMPARE(rig.area1() == factory, !silent);
        QVERIFY(rig.window->isEnabled());
        QCOMPARE(rig.window->fLogOn, 1);
    }

    void silentRunRestoresOnEveryPath()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        TQV5AppForm &w = *rig.window;
        try {
            // Two SilentRun objects are nested on the same window.
            SilentRun outer(w, w);
            {
                SilentRun inner(w, w);
            }
            QVERIFY(!w.isEnabled()); // the inner end leaves the outer's state alone
            QCOMPARE(w.fLogOn, 0);
            QCOMPARE(w.Link()->fDispTxInfo, 0);
            // Leaving the outer scope through an exception must still restore everything.
            throw std::runtime_error("failed");
        } catch (const std::runtime_error &) {
        }
        // The outer destructor restores all three settings during unwinding.
        QVERIFY(w.isEnabled());
        QCOMPARE(w.fLogOn, 1);
        QCOMPARE(w.Link()->fDispTxInfo, 1);
    }

    void simpleRead_data()
    {
        QTest::addColumn<QString>("tag"); // empty: no tag in the field
        // 0x00 selects the 'D' answer, and 0x20 selects the 'd' answer, which adds a line with the
        // UID bytes.
        QTest::addColumn<int>("sysMode");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("'D'") << "uid=E004010000000001,text=ABCD" << 0x00 << QStringList{"D_command 受信", "ABCD"};
        QTest::newRow("'d'") << "uid=E004010000000001,text=ABCD" << 0x20
                             << QStringList{"d_command 受信", "E0 04 01 00 00 00 00 01 ", "ABCD"};
        // For a tag without text, the UID line is followed by an empty data line.
        QTest::newRow("'d' with LEN 8") << "uid=E004010000000001" << 0x20
                                        << QStringList{"d_command 受信", "E0 04 01 00 00 00 00 01 ", ""};
        // The data bytes are decoded as Shift-JIS. The trailing 80 is not a complete character and
        // shows as U+FFFD.
        QTest::newRow("'D' Shift-JIS") << "uid=E004010000000001,data=93FA967B80" << 0x00
                                       << QStringList{"D_command 受信", "日本\uFFFD"};
        QTest::newRow("'d' Shift-JIS") << "uid=E004010000000001,data=93FA967B" << 0x20
                                       << QStringList{"d_command 受信", "E0 04 01 00 00 00 00 01 ", "日本"};
        // An empty tag leaves the field empty, so the reader answers with a NAK.
        QTest::newRow("NACK") << "" << 0x00 << QStringList{"NAK 受信"};
    }
    void simpleRead()
    {
        QFETCH(QString, tag);
        QFETCH(int, sysMode);
        QFETCH(QStringList, lines);
        MainWindowRig rig;
        QVERIFY(rig.start());
        replaceField(rig, qPrintable(tag));
        // Only the third argument varies between rows, and it picks the answer form.
        rig.prepare([sysMode](TTComXDlg &l) { l.DousaModeSet(0, 0, std::uint8_t(sysMode), 5, false); });
        QVERIFY(rig.run("MnSimpleRead"));
        const QStringList log = rig.takeLog();
        // Only the last log lines are compared, as many as the row lists.
        QCOMPARE(log.mid(log.size() - lines.size()).join('|'), lines.join('|'));
    }

    // A UID frame the reader pushes before the answer is shown in the grid; the item
    // judges its own answer.
    void simpleReadAfterAPushedFrame()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        TTComXDlg &link = *rig.window->Link();
        // The link is given an in-process transport so the test can answer requests by hand.
        auto owned = std::make_unique<InProcessTransport>();
        InProcessTransport *pipe = owned.get();
        link.SetTransport(std::move(owned));
        link.OpenPort();
        const QByteArray uid = Hex("01 00 00 00 00 01 04 E0");
        // Every time the far end receives bytes, an 'L' frame carrying the UID and "XY" is pushed
        // back before any answer.
        QObject::connect(pipe, &InProcessTransport::FarEndReceived, pipe,
                         [pipe, uid] { pipe->SendToLink(Frame(0x00, 'L', uid + "XY")); });
        bool answered = false;
        // The first tag record change, caused by the pushed frame, sends the 'd' answer, and
        // std::exchange makes this happen only once.
        QObject::connect(&link, &TTComXDlg::TagRecordChanged, pipe, [&answered, pipe, uid] {
            if (!std::exchange(answered, true))
                pipe->SendToLink(Frame(0x00, 'd', uid + "ABCD"));
        });
        // Earlier log lines are discarded.
        rig.takeLog();
        QVERIFY(rig.run("MnSimpleRead"));
        const QStringList log = rig.takeLog();
        // The last three lines must be the 'd' answer, not the pushed frame's "XY".
        QCOMPARE(log.mid(log.size() - 3), (QStringList{"d_command 受信", "E0 04 01 00 00 00 00 01 ", "ABCD"}));
    }

    void simpleReadWithoutAnswer()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.runUnanswered("MnSimpleRead"));
        // The first two log lines are skipped, and the rest must be the timeout followed by the
        // command error.
        QCOMPARE(rig.takeLog().mid(2), (QStringList{"レスポンス待ち　タイムオーバー", "コマンドエラー"}));
    }

    void rawCommand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent"); // empty: refused
        const QString quit = QStringLiteral("02 00 51 01 01 03 58 0D");
        // A 512-character text with blanks is still accepted, and one more character makes it
        // refused.
        QTest::newRow("512 characters") << quit.leftJustified(512, ' ') << Hex("02 00 51 01 01 03 58 0D");
        QTest::newRow("513 characters") << quit.leftJustified(513, ' ') << QByteArray();
        // 256 bytes written without blanks (512 characters) are accepted.
        QTest::newRow("256 bytes without blanks") << QString("A5").repeated(256) << QByteArray(256, char(0xA5));
        // A non-hex digit or an empty text is refused.
        QTest::newRow("not hex") << QStringLiteral("02 00 5G") << QByteArray();
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void rawCommand()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        const QString before = QStringLiteral("02 00 4F 01 53 03 A6 0D");
        MainWindowRig rig;
        QVERIFY(rig.start("fCmdOutpStr=1"));
        // The dialog must start from this stored last text.
        rig.window->ReaderSettings().LastCmdText = before;
        {
            ExpiringWaits expiring; // the answer is not what is checked here
            QVERIFY(rig.run("MnCmdOutp", {[&](qv5test::ModalDialog &d) {
                QCOMPARE(d.Text("Edit1"), before);
                d.SetText("Edit1", text);
                d.PressOk();
            }}));
        }
        // A refused text keeps the previous LastCmdText, and an accepted one replaces it.
        QCOMPARE(rig.window->ReaderSettings().LastCmdText, sent.isEmpty() ? before : text);
        // A refusal logs the invalid-string message and sends nothing.
        QCOMPARE(rig.takeLog().contains(QStringLiteral("文字列が不正です。")), sent.isEmpty());
        rig.window->Link()->GetModelNameCmd(); // the next request follows the raw bytes at once
        // Everything sent must equal the raw bytes (none when refused) followed by the model-name
        // frame, so nothing else went out in between.
        QTRY_COMPARE(rig.requests, sent + Frame(0, 'O', Hex("93")));
    }

    // The wait after a raw command judges its own answer, not one that came before.
    void rawCommandWaitsForItsOwnAnswer()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // An answered request runs first and its answer is consumed, so only the raw command's own
        // wait is left to judge.
        QVERIFY(rig.run("MnGetRomVer"));
        QVERIFY(rig.answersTaken());
        rig.takeLog();
        ExpiringWaits expiring;
        QVERIFY(rig.run("MnCmdOutp", {enterText("02 05 51 01 01 03 5D 0D")})); // reader 5: no answer
        const QStringList log = rig.takeHandlerLog();
        // The handler log must hold only the timeout line.
        QCOMPARE(log.join(" | "), QStringLiteral("レスポンス待ち　タイムオーバー"));
    }

    // A raw request is matched as the request it is: a quit that nothing answers leaves no
    // answer due, so the next request takes its own answer.
    void rawQuitLeavesNoAnswerDue()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        TTComXDlg &link = *rig.window->Link();
        // The raw command's wait runs out at once.
        std::uint32_t offset = 0;
        // Each time an exchange starts, the tick offset moves on by a whole response wait, so the
        // wait expires at once. The offset adds up across exchanges.
        const auto expire = connect(&link, &TTComXDlg::ExchangeRunningChanged, this, [&](bool running) {
            if (running)
                platform::SetTickOffsetForTest(offset += TTComXDlg::ResponseWaitMs);
        });
        // The tick offset is reset to 0 however the test ends.
        const auto restore = qScopeGuard([] { platform::SetTickOffsetForTest(0); });
        QVERIFY(rig.run("MnCmdOutp", {enterText("02 00 51 01 00 03 57 0D")})); // quit, no answer
        // After this, exchanges run on real time.
        disconnect(expire);
        // The ROM version request must be answered and its version filled from its own answer,
        // which holds only if the quit left no answer due.
        QVERIFY(link.GetRomVerCmd() > 0);
        QVERIFY(link.WaitAck());
        QCOMPARE(link.RomVersion.left(3), QStringLiteral("125"));
    }
};

QTEST_MAIN(ReaderCmdHandlersTest)
#include "tst_readercmdhandlers.moc"
