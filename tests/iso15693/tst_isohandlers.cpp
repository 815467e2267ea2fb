// The items of the menu "ISO15693コマンド" against the simulated reader.
#include "StartedWindow.h"
#include "FrameBytes.h"
#include "controls/IntEdit.h"
#include "commands/MenuSet.h"

#include <QAction>
#include <QRegularExpression>
#include <QSignalSpy>
#include "platform/TickCount.h"

using DialogStep = std::function<void(qv5test::ModalDialog &)>;
// Registers the dialog-answering callback type with Qt's meta-type system, so
// QTest::addColumn<DialogStep> and QFETCH can carry it as a data column. An empty DialogStep means
// nothing is queued for a dialog.
Q_DECLARE_METATYPE(DialogStep)

namespace {

// The tag used by most rows: 8 blocks of 4 bytes, so written text is padded or cut to 4 bytes and
// block 200 lies outside it. Block 3 is locked for the NACK rows, and the AFI, DSFID and IC
// reference are the values the decoding test reads back (0x2A logged as 42, 0x1F as 31).
const QStringList kOneTag{"uid=E004010000000001,blocks=8,size=4,text=ABCDEFGH,locked=3,afi=2A,dsfid=1F,icref=17"};
// The ic=tilight tag with 12 blocks of 4 bytes, used only by the refusal rows for the TI Light
// items.
const QStringList kLight{"uid=E007000000000002,ic=tilight,blocks=12,size=4"};

// Builds a step that types v into the integer field with that name and presses OK. The step keeps
// field as a pointer, so callers pass string literals, which outlive the step.
DialogStep value(const char *field, int v)
{
    return [field, v](qv5test::ModalDialog &d) {
        d.SetValue(QString::fromLatin1(field), v);
        d.PressOk();
    };
}

// Step for the range dialogs: IntEd1 takes the first block and IntEd2 the count as typed. The
// write-multiple rows show count 0 writing one block and count 1 writing two.
DialogStep multi(int first, int count, const char *text = nullptr)
{
    return [=](qv5test::ModalDialog &d) {
        d.SetValue("IntEd1", first);
        d.SetValue("IntEd2", count);
        // A null text leaves EdString as the dialog shows it, for items that take only a range.
        if (text)
            d.SetText("EdString", QString::fromLatin1(text));
        d.PressOk();
    };
}

// Step for single-block text writes. The item pads the text with zeros or cuts it to the tag's
// block size; with 4-byte blocks, "AB" becomes 41 42 00 00 and "WXYZ12" becomes 57 58 59 5A.
DialogStep blockAndText(int block, const char *text)
{
    return [=](qv5test::ModalDialog &d) {
        d.SetValue("IntEd1", block);
        d.SetText("EdString", QString::fromLatin1(text));
        d.PressOk();
    };
}

// Copies the window's current UID as 8 raw bytes in the order it is held, which is the order the
// expected frames append it.
QByteArray uidBytes(const TQV5AppForm &w)
{
    return QByteArray(reinterpret_cast<const char *>(w.MainFields.CurrentUID.data()), 8);
}

} // namespace

// Each test starts its own StartedWindow from ini text and simulated tags, drives menu items by
// object name through run, and checks the request frames, log lines and window fields that follow.
class IsoHandlersTest : public QObject {
    Q_OBJECT

    // Runs one item, answering its dialog with step when there is one.
    static void run(StartedWindow &rig, const QString &item, const DialogStep &step)
    {
        // The driver exists before the item is triggered, so a dialog the item opens can be
        // answered by the queued step.
        qv5test::ModalDriver driver;
        if (step)
            driver.Next(step);
        // Items are found by object name through the window's menu set, so the rows use those
        // names exactly as they stand.
        rig.window->Menus().Action(item)->trigger();
        // A failure here returns from run only. The calling test carries on, but it is already
        // marked failed with the driver's reason.
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
    }

private Q_SLOTS:
    // An empty data column marks the select row, whose expected bytes requestBytes builds from the
    // UID made current by the inventory.
    void requestBytes_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("withUid"); // the current UID follows the data
        // Rows with this step trigger their item with no dialog answer queued.
        const DialogStep none;
        QTest::newRow("1 slot") << QByteArray() << "MnInventory1Slot1" << none << Hex("01 40") << false;
        QTest::newRow("16 slots") << QByteArray() << "MnInventory16Slots1" << none << Hex("01 00") << false;
        // With fUSESetOption on, the flags byte 255 is not sent whole. Only one bit of it changes
        // the inventory request, which goes from 01 40 to 01 60.
        QTest::newRow("1 slot, flags byte: only its AFI bit")
            << QByteArray("fUSESetOption=1\nProg15693FLAG=255") << "MnInventory1Slot1" << none << Hex("01 60") << false;
        QTest::newRow("inventory2") << QByteArray("fInventory2=1") << "Inventory21" << none << Hex("F0 00 01") << false;
        QTest::newRow("read single") << QByteArray() << "MnReadSingleBlock" << value("IntEd", 2) << Hex("20 02 00") << false;
        QTest::newRow("read single, option, addressed") << QByteArray("ReadOptionFlag=1\nReadUidFlag=1")
                                                        << "MnReadSingleBlock" << value("IntEd", 2) << Hex("20 02 11") << true;
        // Here the whole flags byte 36 goes out as 0x24. ReadUidFlag=1 adds no UID in this case,
        // so withUid is false.
        QTest::newRow("read single, flags byte whole") << QByteArray("fUSESetOption=1\nProg15693FLAG=36\nReadUidFlag=1")
                                                       << "MnReadSingleBlock" << value("IntEd", 1) << Hex("20 01 24") << false;
        QTest::newRow("write single, short text padded") << QByteArray() << "MnWriteSingleBlock" << blockAndText(4, "AB")
                                                         << Hex("21 04 41 42 00 00 10") << false;
        QTest::newRow("write single, long text cut") << QByteArray() << "MnWriteSingleBlock" << blockAndText(4, "WXYZ12")
                                                     << Hex("21 04 57 58 59 5A 10") << false;
        // With fBinaryWrite the dialog takes separate bytes. Only EdData0 and EdData3 are set, and
        // the untouched middle fields go out as 00.
        QTest::newRow("write single, bytes")
            << QByteArray("fBinaryWrite=1") << "MnWriteSingleBlock" << DialogStep([](qv5test::ModalDialog &d) {
                   d.SetValue("EdAddr", 5);
                   d.SetValue("EdData0", 0x11);
                   d.SetValue("EdData3", 0x44);
                   d.PressOk();
               })
            << Hex("21 05 11 00 00 44 10") << false;
        QTest::newRow("lock block, write flags") << QByteArray("WriteOptionFlag=0\nWriteUidFlag=1") << "MnLockBlock"
                                                 << value("IntEd", 6) << Hex("22 06 01") << true;
        QTest::newRow("read multiple") << QByteArray() << "MnReadMultiBlock" << multi(1, 2) << Hex("23 01 02 00") << false;
        // Count 0 writes one 4-byte block, so only "abcd" of "abcdefgh" is sent. Count 1 writes
        // two blocks, so "abc" is padded with five zeros to 8 bytes.
        QTest::newRow("write multiple, count 0: one block") << QByteArray() << "MnWriteMultiBlock" << multi(4, 0, "abcdefgh")
                                                            << Hex("24 04 00 61 62 63 64 10") << false;
        QTest::newRow("write multiple, count 1: two blocks") << QByteArray() << "MnWriteMultiBlock" << multi(4, 1, "abc")
                                                             << Hex("24 04 01 61 62 63 00 00 00 00 00 10") << false;
        QTest::newRow("select") << QByteArray("UidFlag=2") << "MnSelectTag" << none << QByteArray() << false;
        QTest::newRow("reset to ready") << QByteArray("UidFlag=1") << "MnResetToReady" << none << Hex("26 01") << true;
        QTest::newRow("write AFI") << QByteArray() << "MnWriteAFI" << value("IntEd3", 0x31) << Hex("27 31 10") << false;
        QTest::newRow("lock AFI") << QByteArray() << "MnLockAFI" << none << Hex("28 10") << false;
        QTest::newRow("write DSFID") << QByteArray() << "MnWrietDSFID" << value("IntEd3", 0x05) << Hex("29 05 10") << false;
        QTest::newRow("lock DSFID") << QByteArray() << "MNLockDSFID" << none << Hex("2A 10") << false;
        QTest::newRow("system info") << QByteArray() << "MnGetSystemInfo" << none << Hex("2B 00") << false;
        QTest::newRow("block security") << QByteArray() << "MnGetMBlockSecSt" << multi(0, 3) << Hex("2C 00 03 00") << false;
        // Five text bytes for two 4-byte blocks are padded with three zeros. Per the row name, the
        // option bit is sent whatever WriteOptionFlag and the flags byte say.
        QTest::newRow("write 2 blocks: option always, flags byte ignored")
            << QByteArray("WriteOptionFlag=0\nfUSESetOption=1\nProg15693FLAG=255") << "MnWrite2Blocks" << blockAndText(2, "12345")
            << Hex("A2 02 31 32 33 34 35 00 00 00 10") << false;
        QTest::newRow("lock 2 blocks") << QByteArray("WriteOptionFlag=0\nWriteUidFlag=1") << "MnLock2Blocks" << value("IntEd", 2)
                                       << Hex("A3 02 11") << true;
        // The select-variant read sends 04 even with flags byte 255 set.
        QTest::newRow("read 1 block (select)") << QByteArray("fUSESetOption=1\nProg15693FLAG=255") << "Read1BlockSelect1"
                                               << value("IntEd", 0) << Hex("20 00 04") << false;
        QTest::newRow("write 1 block (select)") << QByteArray("fBinaryWrite=1") << "Write1BlockSelect1" << blockAndText(1, "QRST")
                                                << Hex("21 01 51 52 53 54 14") << false;
    }
    // Every row first runs a 16-slot inventory so the tag's UID becomes current, then discards the
    // frames that caused, so only the item's own request is compared.
    void requestBytes()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(QByteArray, data);
        QFETCH(bool, withUid);
        StartedWindow rig;
        QVERIFY(rig.start(ini, kOneTag));
        // An inventory makes the tag's UID the current one.
        run(rig, "MnInventory16Slots1", {});
        // Without emptying the captured requests here, the inventory frame would come before the
        // item's and the comparison would fail.
        rig.takeRequests();
        run(rig, item, step);
        QByteArray expected = data;
        if (data.isEmpty()) // select: flags then the current UID
            expected = Hex("25 02") + uidBytes(*rig.window);
        else if (withUid)
            expected += uidBytes(*rig.window);
        // For these items the frame may arrive after run returns, so QTRY_COMPARE polls
        // rig.requests until it matches or times out instead of taking the requests at once.
        if (item.startsWith("Read1Block") || item.startsWith("Write1Block"))
            QTRY_COMPARE(rig.requests, Frame(0, 'x', expected)); // these do not wait for the answer
        else
            QCOMPARE(rig.takeRequests(), Frame(0, 'x', expected));
    }

    // The inventory makes a UID current, and stay-quiet sends flags followed by that UID. The log
    // must then hold exactly one timing line, shaped as two, two and three digits.
    void stayQuietSendsTheCurrentUidAndWaitsForNothing()
    {
        StartedWindow rig;
        QVERIFY(rig.start("fTimeOut=1", kOneTag));
        run(rig, "MnInventory1Slot1", {});
        rig.takeRequests();
        rig.takeLog();
        run(rig, "MnStayQuit", {});
        QTRY_COMPARE(rig.requests, Frame(0, 'x', Hex("02 00") + uidBytes(*rig.window)));
        const QStringList log = rig.takeLog().filter("実行時間: ");
        QCOMPARE(log.size(), 1);
        QVERIFY2(QRegularExpression("^実行時間: \\d\\d:\\d\\d:\\d\\d\\d$").match(log.first()).hasMatch(), qPrintable(log.first()));
    }

    // Every item here opens a dialog with an integer field. Cancelling it must send nothing, log
    // nothing and store nothing.
    void cancelSendsAndStoresNothing_data()
    {
        QTest::addColumn<QString>("item");
        for (const char *item : {"MnReadSingleBlock", "MnWriteSingleBlock", "MnLockBlock", "MnReadMultiBlock",
                                 "MnWriteMultiBlock", "MnWriteAFI", "MnWrietDSFID", "MnGetMBlockSecSt", "MnWrite2Blocks",
                                 "MnLock2Blocks", "Read1BlockSelect1", "Write1BlockSelect1"})
            QTest::newRow(item) << QString::fromLatin1(item);
    }
    void cancelSendsAndStoresNothing()
    {
        QFETCH(QString, item);
        StartedWindow rig;
        QVERIFY(rig.start("fTimeOut=1", kOneTag));
        run(rig, item, [](qv5test::ModalDialog &d) {
            // Types 9 into whichever integer field the dialog has (IntEd, else IntEd1, else
            // IntEd3) before cancelling, so the checks below prove a typed value is not kept on
            // cancel.
            d.SetValue(d.Find<TIntEdit>("IntEd") ? "IntEd" : d.Find<TIntEdit>("IntEd1") ? "IntEd1" : "IntEd3", 9);
            d.PressCancel();
        });
        QCOMPARE(rig.traffic->Sent(), qint64(0));
        QCOMPARE(rig.takeRequests(), QByteArray());
        QVERIFY(rig.takeLog().isEmpty());
        // The remembered block, multi-block and AFI/DSFID values must stay 0, which shows the
        // cancelled 9 was not stored in any of them.
        QCOMPARE(int(rig.window->Prompts.LastBlockNo), 0);
        QCOMPARE(int(rig.window->Prompts.LastMBlockNo), 0);
        QCOMPARE(int(rig.window->Prompts.LastAfiDsfid), 0);
    }

    // A value entered in one item's dialog becomes another item's default. Block 7 is shared by
    // read and lock, and 0x3C by the DSFID and AFI writes. The write-single dialog offers the
    // read's block 7, while its text comes from the earlier multi-block write.
    void valuesAreRememberedAcrossItems()
    {
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), kOneTag));
        run(rig, "MnReadSingleBlock", value("IntEd", 7));
        int seen = -1;
        run(rig, "MnLockBlock", [&seen](qv5test::ModalDialog &d) {
            seen = int(d.Find<TIntEdit>("IntEd")->GetValue());
            d.PressCancel();
        });
        QCOMPARE(seen, 7);
        run(rig, "MnWrietDSFID", value("IntEd3", 0x3C));
        run(rig, "MnWriteAFI", [&seen](qv5test::ModalDialog &d) {
            seen = int(d.Find<TIntEdit>("IntEd3")->GetValue());
            d.PressCancel();
        });
        QCOMPARE(seen, 0x3C);
        run(rig, "MnWriteMultiBlock", multi(2, 1, "text"));
        QString text;
        run(rig, "MnWriteSingleBlock", [&](qv5test::ModalDialog &d) {
            seen = int(d.Find<TIntEdit>("IntEd1")->GetValue());
            text = d.Text("EdString");
            d.PressCancel();
        });
        QCOMPARE(seen, 7);
        QCOMPARE(text, QString("text"));
    }

    // ReadOptionFlag=1 makes the read log the block security status. Block 1 of ABCDEFGH in 4-byte
    // blocks is EFGH. In the system info, block count 7 and size 3 are each one less than
    // kOneTag's 8 blocks of 4 bytes.
    void answersAreDecodedIntoLogAndFields()
    {
        StartedWindow rig;
        QVERIFY(rig.start("ReadOptionFlag=1", kOneTag));
        run(rig, "MnInventory1Slot1", {});
        QVERIFY(rig.takeLog().contains("ISO15693_Inventory受信"));
        run(rig, "MnReadSingleBlock", value("IntEd", 1));
        const QStringList read = rig.takeLog();
        QVERIFY2(read.contains("data: EFGH"), qPrintable(read.join('|')));
        QVERIFY(read.contains("Block Security data: 0x00"));
        run(rig, "MnGetSystemInfo", {});
        const QStringList info = rig.takeLog();
        QVERIFY2(info.contains("AFI: 42[0x2A]"), qPrintable(info.join('|')));
        QVERIFY(info.contains("ブロック数: 7"));
        QVERIFY(info.contains("ブロックサイズ: 3"));
        QVERIFY(info.contains("ＩＣ基準: 0x17"));
        QVERIFY(info.contains("DSFID: 31[0x1F]"));
        // Besides the log, the AFI from the reply is stored in the window's field.
        QCOMPARE(int(rig.window->MainFields.AFIValue), 0x2A);
    }

    // Each row makes the tag answer with an error: block 3 is locked, block 200 lies past its 8
    // blocks, and the tag lacks the custom two-block lock. The error text must be logged, and the
    // NACK line must be the last log line.
    void nacksFromTheTags_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("locked block") << "MnWriteSingleBlock" << blockAndText(3, "XXXX")
                                      << "The specified block is locked and its content cannot be changed.";
        QTest::newRow("missing block") << "MnReadSingleBlock" << value("IntEd", 200)
                                       << "The specified block is not available (doesn’t exist).";
        QTest::newRow("locking a locked block") << "MnLockBlock" << value("IntEd", 3)
                                                << "The specified block is already -locked and thus cannot be locked again";
        QTest::newRow("custom command the tag lacks") << "MnLock2Blocks" << value("IntEd", 0)
                                                      << "The command is not supported, i.e. the request code is not recognised.";
    }
    void nacksFromTheTags()
    {
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(QString, text);
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), kOneTag));
        run(rig, item, step);
        const QStringList log = rig.takeLog();
        QVERIFY2(log.contains(text) && log.last() == "NACK 受信", qPrintable(log.join('|')));
    }

    // With no tag in the field the query gets no answer. The log holds the no-answer line and no
    // decoded system info lines.
    void systemInfoWithoutAnswerAddsNoLines()
    {
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {}));
        run(rig, "MnGetSystemInfo", {});
        const QStringList log = rig.takeLog();
        QVERIFY(log.contains("タグからの応答なし"));
        QVERIFY(log.filter("AFI: ").isEmpty());
    }

    // The close at 20 ms falls inside the inventory's wait. ProgramEnded must not be emitted
    // before run returns, and must then come exactly once, after which Link() is null and the
    // window hidden.
    void closingDuringAWaitEndsAfterTheWait()
    {
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), kOneTag));
        QSignalSpy ended(rig.window.get(), &TQV5AppForm::ProgramEnded);
        rig.window->Link()->IDNo = 0x55; // the reader ignores other IDs: the wait runs to its end
        QTimer::singleShot(20, rig.window.get(), &QWidget::close);
        QTimer::singleShot(60, [] { platform::SetTickOffsetForTest(60000); }); // the wait times out
        run(rig, "MnInventory1Slot1", {});
        // Resets the tick offset so the later waits in this process keep normal timing.
        platform::SetTickOffsetForTest(0);
        QCOMPARE(ended.count(), 0); // not while the wait ran
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!rig.window->Link());
        QVERIFY(!rig.window->isVisible());
    }

    // A request too long for one frame is refused before it is sent: only the refusal is
    // logged, at once, and no wait starts (nor judges the exchange before it, a NACK here).
    // The AFI item refuses its write itself: the read cannot bring such a block; the password
    // item fills the rest of the block with zero bytes, and the builder refuses that block.
    void refusalEndsTheCommandAtOnce_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<int>("waits"); // exchanges the item still waits for (a read before the write)
        QTest::addColumn<QString>("refusal");
        const QString builder = QStringLiteral("ISO15693_WriteSingleBlock: 送信しません");
        QTest::newRow("WriteSingleBlock") << "MnWriteSingleBlock" << blockAndText(4, "AB") << 0 << builder;
        QTest::newRow("TI Light password: the write after the read, its rest zero")
            << "MnWrLightPass" << DialogStep([](qv5test::ModalDialog &d) { d.PressOk(); }) << 1 << builder;
        QTest::newRow("TI Light AFI: the write after the read")
            << "MnLightAFI1" << value("IntEd", 0x42) << 1
            << QStringLiteral("AFI値の設定: ブロック10 は 4 バイトしか読めず、ブロックサイズ 253 バイトに足りないため書き込みません");
    }
    void refusalEndsTheCommandAtOnce()
    {
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(int, waits);
        QFETCH(QString, refusal);
        StartedWindow rig;
        QVERIFY(rig.start("fTimeOut=1", {kLight}));
        // Leaves a NACK as the last exchange, so the log check below shows the refused item does
        // not judge that earlier exchange again.
        run(rig, "MnReadSingleBlock", value("IntEd", 200)); // answered with a NACK
        QVERIFY(rig.takeLog().contains("NACK 受信"));
        rig.takeRequests();
        rig.window->MainFields.TagBlockSize = 253; // 256 bytes of data: one more than a frame holds
        // Counts start and end signals of exchanges, to prove how many waits the item ran before
        // its refusal.
        QSignalSpy exchanges(rig.window->Link(), &TTComXDlg::ExchangeRunningChanged);
        run(rig, item, step);
        const QStringList log = rig.takeLog();
        QVERIFY2(log.last().startsWith(refusal), qPrintable(log.join('|')));
        QCOMPARE(log.filter(refusal).size(), 1);
        QVERIFY2(log.filter(QRegularExpression("NACK 受信|タイムオーバー|実行時間")).isEmpty(), qPrintable(log.join('|')));
        QCOMPARE(exchanges.count(), 2 * waits); // each wait: begun, ended
        for (const QByteArray &frame : SplitFrames(rig.takeRequests()))
            QVERIFY(frame.mid(2, 1) != "x" || quint8(frame.at(4)) != 0x21); // no write went out
    }

    // The system information lines show only what this tag's reply carried; a reply shorter
    // than its flags announce is logged as such.
    void systemInfoShowsOnlyWhatTheReplyHolds_data()
    {
        // Each row cuts the reply of a different tag at a different length and lists the decoded
        // lines that may still be shown.
        QTest::addColumn<int>("keep"); // data bytes of the reply kept (-1: all)
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("cut");
        const QStringList all{"AFI: 17[0x11]", "ブロック数: 15", "ブロックサイズ: 7", "ＩＣ基準: 0x33"};
        QTest::newRow("whole reply") << -1 << all << false;
        QTest::newRow("ends inside the UID") << 6 << QStringList() << true;
        QTest::newRow("ends after the UID") << 10 << QStringList() << true;
        QTest::newRow("ends after DSFID and AFI") << 12 << QStringList{"AFI: 17[0x11]"} << true;
        QTest::newRow("ends inside the memory size") << 13 << QStringList{"AFI: 17[0x11]"} << true;
        QTest::newRow("ends before the IC reference") << 14 << all.mid(0, 3) << true;
    }
    // The first query proves the original tag answers. That tag is then swapped for one with other
    // values, and its replies to 0x2B are cut to keep data bytes.
    void systemInfoShowsOnlyWhatTheReplyHolds()
    {
        QFETCH(int, keep);
        QFETCH(QStringList, shown);
        QFETCH(bool, cut);
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), kOneTag)); // afi 2A, 8 blocks of 4, IC reference 17
        run(rig, "MnGetSystemInfo", {});
        QVERIFY(rig.takeLog().contains("ＩＣ基準: 0x17"));
        // Another tag, answered as the row says.
        rig.reader->field().remove(0xE004010000000001ull);
        QString problem;
        rig.reader->field().add(*qv5sim::parseTag("uid=E004010000000009,blocks=16,size=8,afi=11,dsfid=05,icref=33", 0, &problem));
        rig.reader->cutReplies(0x2B, keep);
        run(rig, "MnGetSystemInfo", {});
        const QStringList log = rig.takeLog();
        QCOMPARE(log.filter(QRegularExpression("^(AFI|ブロック数|ブロックサイズ|ＩＣ基準): ")), shown);
        QCOMPARE(log.filter("応答がフラグ 0x0F の示す長さに足りません").size(), cut ? 1 : 0);
        // The UID line is expected only when the reply holds at least its first 10 data bytes, or
        // is whole, matching the rows "ends after the UID" onward.
        QCOMPARE(log.contains("UID(hex): 09 00 00 00 00 01 04 E0 "), keep < 0 || keep >= 10);
    }

    // Start block 0 with count 70 reaches far past kOneTag's 8 blocks. Nothing is sent, and the
    // single log line is the refusal naming the command.
    void writeMultipleBeyondTheDataAreaIsRefused()
    {
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), kOneTag));
        run(rig, "MnWriteMultiBlock", multi(0, 70, "x"));
        QCOMPARE(rig.traffic->Sent(), qint64(0));
        QCOMPARE(rig.takeRequests(), QByteArray());
        const QStringList log = rig.takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().startsWith("ISO15693_WriteMultiBlock: "));
    }
};

// QTEST_MAIN builds the application and runs each private slot of IsoHandlersTest. The moc include
// below supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(IsoHandlersTest)
#include "tst_isohandlers.moc"
