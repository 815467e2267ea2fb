// The general-purpose tag commands against the simulated reader: data write, byte
// commands, read loops and the transparent frames.
#include "MainWindowRig.h"
#include "controls/StringGrid.h"
#include "tagcmds/TagCommands.h"

#include "Crc16.h"

#include <QWidget>

namespace {

// The one simulated tag every test starts with. Its text is read back byte by byte: with 4-byte
// blocks, block 1 holds "EFGH" and block 0 begins "AB".
const QStringList kTag{"uid=E004010000000001,blocks=28,size=4,text=ABCDEFGH"};
// A log line that must never appear once the polling commands have been answered.
const char *kNotSupported = "The command is not supported, i.e. the request code is not recognised.";

// Sets one text field, EdString unless told otherwise, then presses OK. It captures by value
// because the step runs after this returns.
DialogStep typeText(const QString &text, const char *field = "EdString")
{
    return [=](qv5test::ModalDialog &d) {
        d.SetText(QString::fromLatin1(field), text);
        d.PressOk();
    };
}

// For prompts that take a block number in IntEd1 and text in EdString.
DialogStep blockAndText(int block, const QString &text)
{
    return [=](qv5test::ModalDialog &d) {
        d.SetValue("IntEd1", block);
        d.SetText("EdString", text);
        d.PressOk();
    };
}

// Loops that cycle every few milliseconds.
qv5sim::ReaderOptions fastLoops()
{
    // Short cycles let the loop tests' QTRY checks see results after a few rounds.
    qv5sim::ReaderOptions options;
    options.pollUnitMs = 5;
    return options;
}

// Uppercase and space-separated, matching the request texts the rig returns after "x " or "J ".
QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The transparent request text: the reader's bytes, the tag frame and its CRC by the
// simulator's own code.
QString transparent(const char *reader, const char *tagFrame)
{
    // Example: reader "00 01 07" and frame "03 20 05" give "x 00 01 07 03 20 05" followed by the
    // CRC of the frame bytes only, low byte first, the order the tst_commframes rows also show.
    const QByteArray frame = Hex(tagFrame);
    const quint16 crc = qv5sim::crc16(frame);
    QByteArray bytes = Hex(reader) + frame;
    bytes.append(char(crc & 0xFF)).append(char(crc >> 8));
    return QStringLiteral("x ") + hexOf(bytes);
}

} // namespace

// Each slot starts its own window and simulated reader, so ini settings and stored options do not
// leak between rows.
class TagCmdHandlersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dataWrite_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("result");
        const QString forty(40, QChar('a'));
        // S6700Conf=8 cuts the 40 typed characters to 32 even without TagWriteNum.
        QTest::newRow("4-byte-ID mode: 32 bytes") << QByteArray("S6700Conf=8") << forty << 32 << "書き込み成功！！";
        QTest::newRow("TagWriteNum 200: all 40") << QByteArray("S6700Conf=0\nTagWriteNum=200") << forty << 40
                                                 << "書き込み成功！！";
        // "HELLO" with TagWriteNum=3 sends "HEL".
        QTest::newRow("TagWriteNum 3: cut") << QByteArray("TagWriteNum=3") << QStringLiteral("HELLO") << 3
                                            << "書き込み成功！！";
        // The whole 120 bytes are sent; the tag refuses them, which selects the failure line and
        // "B 00 01".
        QTest::newRow("too long for the tag: NACK") << QByteArray("TagWriteNum=200") << QString(120, QChar('b')) << 120
                                                   << "書き込み失敗！！";
    }
    void dataWrite()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, text);
        QFETCH(int, sent);
        QFETCH(QString, result);
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(ini, kTag));
        QVERIFY(rig.run("MnDataWrite", {typeText(text)}));
        // Two requests are expected: the data, then a second whose last byte is 00 on success and
        // 01 on failure.
        const QStringList requests = rig.takeRequestTexts(2);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0], "J 00 00 00 00 " + hexOf(text.left(sent).toLatin1()));
        QCOMPARE(requests[1], result == "書き込み成功！！" ? QStringLiteral("B 00 00") : QStringLiteral("B 00 01"));
        // TagDataNum keeps the count sent, while TagDataStr keeps the whole typed text, uncut.
        QCOMPARE(rig.window->Option.TagDataNum, sent);
        QCOMPARE(rig.window->Option.TagDataStr, text);
        // QTRY because the result line is written after the reader's answer arrives.
        QTRY_VERIFY2(rig.window->Memo1->Lines().contains(result), qPrintable(rig.window->Memo1->Lines().join('|')));
    }

    // A refusal is told whatever the log state, and neither the text nor its length is kept.
    void dataWriteTooLongForAFrameIsRefused_data()
    {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("logOff");
        QTest::newRow("TagWriteNum 300") << QByteArray("TagWriteNum=300") << 300 << false;
        // 255 is already refused; the log-off row shows that the refusal still reaches the handler
        // log.
        QTest::newRow("TagWriteNum 255") << QByteArray("TagWriteNum=255") << 255 << false;
        QTest::newRow("TagWriteNum 255, log off") << QByteArray("TagWriteNum=255") << 255 << true;
    }
    void dataWriteTooLongForAFrameIsRefused()
    {
        QFETCH(QByteArray, limit);
        QFETCH(int, length);
        QFETCH(bool, logOff);
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(limit + "\nTagDataNum=5\nTagDataStr=HELLO", kTag));
        if (logOff)
            rig.window->LogOff();
        QVERIFY(rig.run("MnDataWrite", {typeText(QString(length, QChar('c')))}));
        // One line naming the typed length. Nothing is sent, and the stored 5 and HELLO from the
        // ini stay as they were.
        const QStringList log = rig.takeHandlerLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].contains(QString::number(length)), qPrintable(log[0]));
        QCOMPARE(rig.traffic->Sent(), qint64(0));
        QCOMPARE(rig.window->Option.TagDataNum, 5);
        QCOMPARE(rig.window->Option.TagDataStr, QStringLiteral("HELLO"));
    }

    void dataWriteTextStart_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stored text") << QByteArray("TagDataStr=HELLO") << "HELLO";
        // With fBarCodeReader=1 the prompt starts empty although TagDataStr holds HELLO.
        QTest::newRow("bar-code reader: empty") << QByteArray("TagDataStr=HELLO\nfBarCodeReader=1") << "";
    }
    void dataWriteTextStart()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, shown);
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(ini, kTag));
        QString text;
        QVERIFY(rig.run("MnDataWrite", {[&text](qv5test::ModalDialog &d) {
                            text = d.Text("EdString");
                            d.PressCancel();
                        }}));
        QCOMPARE(text, shown);
        // Cancelling the prompt sends nothing.
        QCOMPARE(rig.traffic->Sent(), qint64(0));
    }

    void byteCommands_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<int>("count"); // LastMBlockCount afterwards
        QTest::newRow("ReadBytes") << QByteArray() << "ReadBytes1" << Expect({}, {{"IntEd1", 1}, {"IntEd2", 4}})
                                   << "x A0 01 04 00" << "data: EFGH" << 4;
        // fUSESetOption=1 with Prog15693FLAG=16 would be 0x10. ReadBytes still ends in 00, while
        // LockBytes below ends in 23, which is 35 in hex.
        QTest::newRow("ReadBytes ignores the override")
            << QByteArray("fUSESetOption=1\nProg15693FLAG=16") << "ReadBytes1"
            << Expect({}, {{"IntEd1", 0}, {"IntEd2", 2}}) << "x A0 00 02 00" << "data: AB" << 2;
        QTest::newRow("ReadBytes offers at least 1") << QByteArray() << "ReadBytes1" << Expect({{"IntEd2", 1}})
                                                     << "x A0 00 01 00" << "data: A" << 1;
        // Count 0 is still sent to the reader; the refusal comes back in the log, and
        // LastMBlockCount keeps the 0.
        QTest::newRow("LockBytes takes the override; no block is refused")
            << QByteArray("fUSESetOption=1\nProg15693FLAG=35") << "MnLockBytes1"
            << Expect({{"IntEd2", 0}}, {{"IntEd1", 2}, {"IntEd2", 0}}) << "x F3 02 00 23" << "データ数エラー" << 0;
        QTest::newRow("LockBytes") << QByteArray() << "MnLockBytes1" << Expect({}, {{"IntEd1", 1}, {"IntEd2", 2}})
                                   << "x F3 01 02 00" << "ISO15693_LockBytes OK" << 2;
        // The count byte follows the data length: 4 for the four hex bytes, 2 for "xy". With
        // WriteOptionFlag=0 the last byte is 00 where these rows end in 10.
        QTest::newRow("WriteBytes hex") << QByteArray("fBinaryWrite=1") << "WriteBytes1"
                                        << blockAndText(2, QStringLiteral("00 01 02 03")) << "x A1 02 04 00 01 02 03 10"
                                        << "ISO15693_WriteBytes受信" << 4;
        QTest::newRow("WriteBytes text") << QByteArray() << "WriteBytes1" << blockAndText(1, QStringLiteral("xy"))
                                         << "x A1 01 02 78 79 10" << "ISO15693_WriteBytes受信" << 2;
        QTest::newRow("WriteBytes empty text: the reader refuses no byte")
            << QByteArray("WriteOptionFlag=0") << "WriteBytes1" << blockAndText(0, QString()) << "x A1 00 00 00"
            << "データ数エラー" << 0;
    }
    void byteCommands()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(QString, request);
        QFETCH(QString, logLine);
        QFETCH(int, count);
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(ini, kTag));
        QVERIFY(rig.run(item.toLatin1().constData(), {step}));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{request});
        // A row with an empty logLine skips the log check.
        if (!logLine.isEmpty())
            QVERIFY2(rig.takeLog().contains(logLine), qPrintable(logLine));
        // LastMBlockCount keeps the count entered, even when the reader refuses it.
        QCOMPARE(int(rig.window->Prompts.LastMBlockCount), count);
    }

    void writeBytesBadHexGoesToTheMemoEvenWithTheLogOff()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start("fBinaryWrite=1", kTag));
        rig.window->LogOff();
        // "0G" is not hex. The single error line reaches the memo with the log off, nothing is
        // sent, and block 3 is still remembered.
        QVERIFY(rig.run("WriteBytes1", {blockAndText(3, QStringLiteral("0G 11"))}));
        QCOMPARE(rig.takeLog(), QStringList{"Input Error!! [NO Hex Data]"});
        QCOMPARE(rig.traffic->Sent(), qint64(0));
        QCOMPARE(int(rig.window->Prompts.LastMBlockNo), 3);
    }

    void writeBytesTextIsCutAndTooLongIsRefused()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), kTag));
        // 300 characters are cut to 255, which is stored as text and count and then refused with
        // one log line; nothing is sent.
        QVERIFY(rig.run("WriteBytes1", {blockAndText(0, QString(300, QChar('z')))}));
        QCOMPARE(rig.window->Prompts.LastDataText, QString(255, QChar('z')));
        QCOMPARE(int(rig.window->Prompts.LastMBlockCount), 255);
        QCOMPARE(rig.traffic->Sent(), qint64(0));
        const QStringList log = rig.takeHandlerLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith("ISO15693_WriteBytes: 255"), qPrintable(log[0]));
    }

    void inventory16SlotsKeepsItsHiddenMask()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), kTag));
        TagCommands &g = rig.window->TagCmds();
        // A stored mask of length 12 that the prompt keeps hidden. It must still travel in the
        // request: 12 is the 0C before the eight mask bytes.
        g.Inv16MaskLen = 12;
        g.Inv16Mask = {1, 2, 3, 4, 5, 6, 7, 8};
        bool maskHidden = false;
        QVERIFY(rig.run("Inventory16Slots1", {[&](qv5test::ModalDialog &d) {
                            maskHidden = !d.Find("IntEdit1")->isVisible() && !d.Find("EdMasklen")->isVisible();
                            Expect({{"IntEdit1", 8}, {"IntEdit8", 1}, {"EdMasklen", 12}, {"CBUseAFI", 0}},
                                   {{"RGMemSW0", 1}, {"RGMemSW7", 1}, {"CBUseAFI", 1}, {"EdAFI", 0x10}})(d);
                        }}));
        QVERIFY(maskHidden);
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x F1 81 20 10 0C 01 02 03 04 05 06 07 08"});
        // The handler does not wait: the reader's answer comes later through the dispatcher.
        QVERIFY(rig.answersTaken());
        QVERIFY(rig.reader->isLooping());
        // 0x81 is 0x01 | 0x80, the bits of RGMemSW0 and RGMemSW7 set in the prompt; AFI 0x10
        // appears as 10 in the request.
        QCOMPARE(int(g.Inv16MemSW), 0x81);
        QCOMPARE(g.LoopAFI, 0x10);
        QCOMPARE(g.fLoopUseAFI, 1);
    }

    void readLoopAndPollingShareBlockLengthAndAfi()
    {
        MainWindowRig rig;
        // The 0x11…0x18 UID, block 3, length 8 and AFI 0x22 all appear in the request, and
        // RGMemSW1 alone gives the 02 after F2.
        QVERIFY(rig.StartedWindow::start("ReadOptionFlag=1\nReadUidFlag=1", kTag, fastLoops()));
        rig.window->MainFields.CurrentUID = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
        QVERIFY(rig.run("ReadLoop1", {Expect({{"EdBlockNum", 0}, {"EdLen", 4}},
                                             {{"EdBlockNum", 3}, {"EdLen", 8}, {"EdAFI", 0x22}, {"CBUseAFI", 1},
                                              {"RGMemSW1", 1}})}));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x F2 02 31 03 08 22 11 12 13 14 15 16 17 18"});
        // No tag has that UID, and the mode bits ask for an answer when nothing was read.
        QTRY_VERIFY(rig.window->Memo1->Lines().contains("タグからの応答なし"));
        // The polling prompt starts from the read loop's block, length and AFI. EdTime 300 is
        // 0x012C, sent low byte first as "2C 01".
        QVERIFY(rig.run("MnRDLoopPolCmd", {Expect({{"EdTime", 100}, {"EdBlockNum", 3}, {"EdLen", 8}, {"EdAFI", 0x22},
                                                   {"CBUseAFI", 1}, {"RGMemSW1", 0}},
                                                  {{"EdTime", 300}, {"RGMemSW0", 1}, {"CBUseAFI", 0}})}));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x F4 11 01 2C 01 03 08 22 11 12 13 14 15 16 17 18"});
        QVERIFY(rig.run("MnRDLoopPolGet"));
        // The get command is the bare F5.
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x F5"});
        // The polling loop that replaced the read loop and the polling data were acknowledged.
        QTRY_VERIFY(rig.window->Memo1->Lines().contains("ISO15693_RDLOOPPOLGETCmd OK"));
        const QStringList log = rig.window->Memo1->Lines();
        QVERIFY(log.contains("ISO15693_RDLOOPPOLCmd OK"));
        // Every polling command the simulator received was understood.
        QVERIFY(!log.contains(kNotSupported));
    }

    // The loops end to end: the inventory loop's UID, the read loop's and the polling loop's
    // reads reach the log and the grid through the dispatcher.
    void inventory16SlotsFindsTheTag()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), kTag, fastLoops()));
        QVERIFY(rig.run("Inventory16Slots1", {Expect({}, {{"RGMemSW0", 1}})}));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x F1 01 00 00 00 00 00 00 00 00 00 00 00"});
        // The kTag UID E004010000000001 is logged low byte first. CurrentUID takes that same
        // order, while the grid below shows it high byte first.
        QTRY_VERIFY(rig.window->Memo1->Lines().contains("UID: 01 00 00 00 00 01 04 E0 "));
        QTRY_VERIFY(!rig.reader->isLooping());
        QCOMPARE(rig.window->MainFields.CurrentUID, (std::array<std::uint8_t, 8>{1, 0, 0, 0, 0, 1, 4, 0xE0}));
    }

    void readLoopFillsTheGrid()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), kTag, fastLoops()));
        QVERIFY(rig.run("ReadLoop1", {Expect({}, {{"EdBlockNum", 1}, {"EdLen", 3}, {"RGMemSW0", 1}})}));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x F2 01 00 01 03 00 00 00 00 00 00 00 00 00"});
        // Block 1 length 3 reads bytes 4 to 6 of ABCDEFGH, "EFG".
        QTRY_COMPARE(rig.window->StringGrid1->Cell(2, 1), QStringLiteral("EFG"));
        QCOMPARE(rig.window->StringGrid1->Cell(3, 1), QStringLiteral("E0 04 01 00 00 00 00 01 "));
        QTRY_VERIFY(!rig.reader->isLooping());
    }

    void readLoopPollingDeliversAtTimeOverAndOnRequest()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), kTag, fastLoops()));
        QVERIFY(rig.run("MnRDLoopPolCmd", {Expect({}, {{"EdTime", 1}, {"EdLen", 2}})}));
        // EdTime 1 goes out as "01 00", low byte first, then block 0, length 2 and AFI 0.
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x F4 00 00 01 00 00 02 00"});
        // The first delivery comes at time-over with "AB" from block 0; the get request makes the
        // count in cell (1,1) go to 2.
        QTRY_COMPARE(rig.window->StringGrid1->Cell(1, 1), QStringLiteral("1"));
        QCOMPARE(rig.window->StringGrid1->Cell(2, 1), QStringLiteral("AB"));
        QVERIFY(rig.run("MnRDLoopPolGet"));
        QTRY_COMPARE(rig.window->StringGrid1->Cell(1, 1), QStringLiteral("2"));
        QVERIFY(rig.window->Memo1->Lines().contains("ISO15693_RDLOOPPOLGETCmd OK"));
    }

    void loopDialogCancelKeepsEverything()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), kTag));
        QVERIFY(rig.run("ReadLoop1", {[](qv5test::ModalDialog &d) {
                            d.SetValue("EdBlockNum", 9);
                            d.PressCancel();
                        }}));
        // The 9 typed before Cancel is not kept, and nothing is sent.
        QCOMPARE(rig.window->TagCmds().RDLoopBlockNo, 0);
        QCOMPARE(rig.traffic->Sent(), qint64(0));
    }

    void transparentFrames_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QString>("request");
        QTest::newRow("Read") << QByteArray() << "MnCommRead1" << Expect({}, {{"IntEd", 5}})
                              << transparent("00 01 07", "03 20 05");
        // "ABCDEF" is cut to the four bytes "ABCD". 43 here against 03 in the next row follows
        // WriteOptionFlag.
        QTest::newRow("Write, option") << QByteArray() << "MnCommWrite1" << blockAndText(2, QStringLiteral("ABCDEF"))
                                       << transparent("00 02 03", "43 21 02 41 42 43 44");
        // With TagBlockSize=2 only "AB" is taken, and the frame still carries four data bytes, the
        // last two zero.
        QTest::newRow("Write, short block: zeros") << QByteArray("TagBlockSize=2\nWriteOptionFlag=0") << "MnCommWrite1"
                                                   << blockAndText(1, QStringLiteral("ABCDEF"))
                                                   << transparent("00 02 03", "03 21 01 41 42 00 00");
        // Transmit asks nothing, so its empty step is not passed to run.
        QTest::newRow("Transmit") << QByteArray() << "MnTransmit1" << DialogStep()
                                  << transparent("00 00 00", "23 02 01 02 03 04 05 06 07 08");
    }
    void transparentFrames()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(QString, request);
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start("fCommComand=1\n" + ini, kTag));
        // The UID that the Transmit frame must carry.
        rig.window->MainFields.CurrentUID = {1, 2, 3, 4, 5, 6, 7, 8};
        QList<DialogStep> steps;
        if (step)
            steps.append(step);
        QVERIFY(rig.run(item.toLatin1().constData(), steps));
        QCOMPARE(rig.takeRequestTexts(1), QStringList{request});
    }

    void transparentReadIsAnsweredByTheTag()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start("fCommComand=1", kTag));
        QVERIFY(rig.run("MnCommRead1", {Expect({}, {{"IntEd", 1}})}));
        // The request is only taken out here; transparentFrames checks its bytes.
        rig.takeRequestTexts(1);
        // The tag's answer: flags 00, block 1 "EFGH", its CRC; decoded after the handler returned.
        QTRY_VERIFY(rig.window->Link()->LastFrame[4] == 0x00 && rig.window->Link()->LastFrame[6] == 'E');
    }
};

QTEST_MAIN(TagCmdHandlersTest)
#include "tst_tagcmdhandlers.moc"
