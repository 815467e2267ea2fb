// The items of the tag-IC menus against simulated tags of their ICs.
#include "StartedWindow.h"
#include "FrameBytes.h"
#include "commands/MenuSet.h"
#include "controls/IntEdit.h"
#include "tagic/TagIcCommands.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QLineEdit>

using DialogStep = std::function<void(qv5test::ModalDialog &)>;
// Registering DialogStep as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(DialogStep)

namespace {

// Each constant describes one simulated tag by UID, IC and memory, in the same key=value form the
// rig's start takes.
const char *kMyd = "uid=E005000000000001,ic=myd,blocks=4,text=ABCDEFGHIJKLMNOP";
const char *kTi = "uid=E007000000000001,ic=ti,blocks=8,text=ABCDEFGH";
const char *kSli = "uid=E004010000000001,ic=sli,blocks=8,text=ABCDEFGH";
const char *kMb89 = "uid=E008000000000001,ic=mb89,blocks=4,text=0123456789ABCDEF";
const char *kLri = "uid=E002000000000001,ic=lri,eas=1";
const char *kTagIt = "uid=E007000000000003,ic=tagit,text=WXYZ1234";
// The data fills blocks 0 to 9 of 4 bytes with zeros and gives values for blocks 10 and 11. Block
// 11 is the block the password commands address.
const char *kLight = "uid=E007000000000002,ic=tilight,"
                     "data=0000000000000000000000000000000000000000000000000000000000000000000000000000000031000000CAFEBABE";

// Returns a dialog step that sets each named integer edit, optionally puts text into EdString, and
// presses OK.
DialogStep fields(std::initializer_list<std::pair<const char *, int>> values, const char *text = nullptr)
{
    // The values are copied into a vector because an initializer_list's array lives only as long
    // as the call's full expression, while the lambda is run later.
    const std::vector<std::pair<const char *, int>> list(values);
    return [list, text](qv5test::ModalDialog &d) {
        for (const auto &[name, v] : list)
            d.SetValue(QString::fromLatin1(name), v);
        if (text)
            d.SetText("EdString", QString::fromLatin1(text));
        d.PressOk();
    };
}

} // namespace

class TagIcHandlersTest : public QObject {
    Q_OBJECT

    static void run(StartedWindow &rig, const QString &item, std::initializer_list<DialogStep> steps)
    {
        // Null steps, such as `none` in the data rows, are skipped, so an item without a prompt
        // gets no handler.
        qv5test::ModalDriver driver;
        for (const DialogStep &s : steps) {
            if (s)
                driver.Next(s);
        }
        rig.window->Menus().Action(item)->trigger();
        // WaitDone fails the test when a registered step was never reached or reported a failure.
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
    }

    // A TI Light tag of 8-byte blocks, zeros up to block lastBlock holding lastData, with the
    // reader and the window set to that block size.
    static bool startWithEightByteBlocks(StartedWindow &rig, int lastBlock, const char *lastData, const char *more = "")
    {
        // Each 8-byte block is 16 hex zeros. With lastBlock = 10, for example, 160 zeros cover
        // blocks 0 to 9 and lastData becomes block 10.
        const QString tag = QStringLiteral("uid=E007000000000002,ic=tilight,size=8%1,data=").arg(QLatin1String(more))
                            + QString(16 * lastBlock, QChar('0')) + QString::fromLatin1(lastData);
        if (!rig.start("TagBlockSize=8", {tag}))
            return false;
        const std::uint8_t word19[] = {8, 8}; // the reader's block size
        // EEPROM word 19 is written with both bytes set to 8. The ACK is awaited before the setup
        // traffic is discarded.
        rig.window->Link()->EEPROM_RDWR_CMD_TX(19, 1, word19);
        if (!rig.window->Link()->WaitAck())
            return false;
        // Only the requests of the test itself stay to be compared.
        rig.takeRequests();
        return true;
    }

private Q_SLOTS:
    void items_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("logLine"); // a line the answer brings, or empty
        const DialogStep none;
        auto row = [](const char *name, const char *tag, const char *item, DialogStep step, char code, const char *data,
                      const char *line) {
            // Hex turns the spaced hex text into the bytes expected after the frame header.
            QTest::newRow(name) << QString::fromLatin1(tag) << QString::fromLatin1(item) << step << code << Hex(data)
                                << QString::fromUtf8(line);
        };
        // Tag-it items are sent with code 'u'; all other items here use 'x'.
        row("Tag-it get block", kTagIt, "MnGetBlock", fields({{"IntEd", 1}}), 'u', "01 01 00", "");
        // "AB" is padded with zeros to a whole 4-byte block: 41 42 00 00.
        row("Tag-it put block: text padded to 4", kTagIt, "MnPutBlock", fields({{"IntEd1", 2}}, "AB"), 'u',
            "05 02 41 42 00 00 00", "");
        // Block 200 is sent as C8, though the tag is smaller.
        row("Tag-it lock block", kTagIt, "MnLockBlock2", fields({{"IntEd", 200}}), 'u', "08 C8 00", "");
        // The mask 0xD4 goes as four bytes, lowest byte first: D4 00 00 00.
        row("Tag-it SID poll: flags 0", kTagIt, "MnSID_Poll", fields({{"IntEd1", 8}, {"IntEd3", 0xD4}}), 'u',
            "0A 00 08 D4 00 00 00", "");
        row("Tag-it quiet", kTagIt, "MnQuiet", none, 'u', "0B 00", "");
        row("my-d read", kMyd, "MnMydRead1", fields({{"IntEd", 1}}), 'x', "B0 01 00 00", "data: IJKLMNOP");
        // "abc" is padded with zeros to the 8-byte block, followed by 10.
        row("my-d write", kMyd, "MnMydWrite1", fields({{"IntEd1", 0}}, "abc"), 'x', "B1 00 00 61 62 63 00 00 00 00 00 10",
            "Myd_WriteCommand OK");
        row("my-d write byte", kMyd, "MnMydWriteByte1", fields({{"IntEd1", 0}, {"IntEd2", 3}, {"IntEd3", 0x41}}), 'x',
            "B2 00 00 03 41 10", "Myd_WriteByteCommand OK");
        row("my-d write and reread", kMyd, "MnMydWriteReread1", fields({{"IntEd1", 1}}, "12345678"), 'x',
            "B3 01 00 31 32 33 34 35 36 37 38 10", "data: 12345678");
        row("TI inventory read, 1 slot", kTi, "MnTIInventoryRead11", fields({{"IntEd1", 1}, {"IntEd2", 0}}), 'x',
            "A4 01 40 00", "TI_InventoryRead受信");
        // A request for which the tag gives no answer has to log that no answer came.
        row("TI inventory read, 16 slots, AFI", kTi, "MnTIInventoryRead12", fields({{"IntEd1", 1}, {"IntEd2", 0x10}}), 'x',
            "A4 01 20 10", "タグからの応答なし");
        row("TI inventory multi read", kTi, "MnTIInventoryMultiRead12",
            fields({{"IntEd1", 0}, {"IntEd2", 1}, {"IntEd3", 0}}), 'x', "A5 00 01 00 00", "TI_InventoryMultiRead受信");
        row("TI inventory system info", kTi, "MnTIInventoryGetSystemInfo11", fields({{"IntEd", 0}}), 'x', "A6 40 00",
            "TI_InventoryGetSystemInfo受信");
        row("TI inventory security info", kTi, "MnTIInventoryGetSecInfo12",
            fields({{"IntEd1", 0}, {"IntEd2", 1}, {"IntEd3", 0}}), 'x', "A7 00 01 00 00", "TI_InventoryGetSecInfo受信");
        row("SLI inventory read", kSli, "InventoryRead11", fields({{"IntEd1", 0}, {"IntEd2", 0}, {"IntEd3", 0}}), 'x',
            "C0 00 00 40 00", "SLI_InventoryRead受信");
        row("SLI fast inventory read", kSli, "FastInventoryRead12", fields({{"IntEd1", 1}, {"IntEd2", 0}, {"IntEd3", 0}}),
            'x', "C1 01 00 00 00", "SLI_FastInventoryRead受信");
        row("SLI set EAS", kSli, "MnSetEAS1", none, 'x', "C2 00", "SLI_SetEASCommand受信");
        row("SLI reset EAS", kSli, "MnResetEAS1", none, 'x', "C3 00", "SLI_ResetEASCommand受信");
        row("SLI lock EAS", kSli, "MnLockEAS1", none, 'x', "C4 00", "SLI_LockEASCommand受信");
        // With eas left off, the alarm gets no answer from the tag.
        row("SLI EAS alarm, EAS off", kSli, "MnEASAlarm1", none, 'x', "C5 00", "タグからの応答なし");
        row("MB89 EAS", kMb89, "MnMB89EAS1", none, 'x', "C8 00", "タグからの応答なし");
        row("MB89 write EAS on", kMb89, "MnFujiEASON", none, 'x', "C9 01 10", "");
        row("MB89 write EAS off", kMb89, "MnFujiEASOFF", none, 'x', "C9 00 10", "");
        row("MB89 refresh", kMb89, "MnMB89Refresh", none, 'x', "CA 10", "");
        row("MB89 read blocks", kMb89, "MnMB89ReadMulitiBlocksUnlimited1", fields({{"IntEd1", 0}, {"IntEd2", 1}}), 'x',
            "CB 00 01 00", "");
        row("LRI activate EAS", kLri, "MnACTIVATEEAS1", none, 'x', "B8 00", "");
        row("LRI deactivate EAS", kLri, "MnDEACTIVATEEAS1", none, 'x', "B9 00", "");
        row("LRI pool EAS", kLri, "POOLEAS1", none, 'x', "BA 00", "");
        // EAS on and off go as a WriteAFI (27) with 31 or 30.
        row("EAS on", kSli, "MnEASON1", none, 'x', "27 31 10", "ISO15693_WriteAFI受信");
        row("EAS off", kSli, "MnEASOFF1", none, 'x', "27 30 10", "ISO15693_WriteAFI受信");
        // The same my-d request at an SLI tag is refused by the simulated tag, and the refusal
        // text is logged.
        row("my-d read at an SLI tag", kSli, "MnMydRead1", fields({{"IntEd", 1}}), 'x', "B0 01 00 00",
            "The command is not supported, i.e. the request code is not recognised.");
    }
    void items()
    {
        QFETCH(QString, tag);
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(char, code);
        QFETCH(QByteArray, data);
        QFETCH(QString, logLine);
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {tag}));
        run(rig, item, {step});
        // QTRY_COMPARE waits until the requests equal exactly one frame, so any extra request
        // fails the row.
        QTRY_COMPARE(rig.requests, Frame(0, code, data));
        if (!logLine.isEmpty())
            QTRY_VERIFY2(rig.window->Memo1->Lines().contains(logLine), qPrintable(rig.window->Memo1->Lines().join('|')));
    }

    void cancelSendsAndStoresNothing_data()
    {
        QTest::addColumn<QString>("item");
        for (const char *item : {"MnGetBlock", "MnPutBlock", "MnSID_Poll", "MnMydRead1", "MnMydWriteByte1",
                                 "MnTIInventoryRead11", "MnTIInventoryMultiRead11", "MnTIInventoryGetSystemInfo11",
                                 "MnMB89ReadMulitiBlocksUnlimited1", "MnWrLightPass", "MnLightAFI1", "WriteSingleBlockPwd1",
                                 "MnSetRP", "MnKill1"})
            QTest::newRow(item) << QString::fromLatin1(item);
    }
    // Every field of the prompt is changed first; after Cancel nothing is sent or kept.
    void cancelSendsAndStoresNothing()
    {
        QFETCH(QString, item);
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {kLight}));
        // Snapshots of the remembered prompt values and tag-IC settings, compared after Cancel.
        const PromptMemory prompts = rig.window->Prompts;
        const TagIcCommands &ic = rig.window->TagIc();
        const int afi = ic.LastCustAFI;
        const int maskLength = ic.SIDMaskLen;
        const std::uint32_t mask = ic.SIDMask;
        run(rig, item, {[](qv5test::ModalDialog &d) {
            // Every visible integer edit gets a new value. before - 1 is tried only when before +
            // 1 did not take (e.g. at the edit's upper limit), so each edit ends up different from
            // its start.
            for (TIntEdit *edit : d.Widget()->findChildren<TIntEdit *>()) {
                if (!edit->isVisibleTo(d.Widget()))
                    continue;
                const std::int32_t before = edit->GetValue();
                for (std::int32_t other : {before + 1, before - 1})
                    if (edit->GetValue() == before)
                        edit->SetValue(other);
                QVERIFY(edit->GetValue() != before);
            }
            for (QLineEdit *text : d.Widget()->findChildren<QLineEdit *>())
                if (text->isVisibleTo(d.Widget()) && !qobject_cast<QAbstractSpinBox *>(text->parentWidget()))
                    text->setText(text->text() + QStringLiteral("01"));
            d.PressCancel();
        }});
        // No byte at all may reach the reader after Cancel.
        QCOMPARE(rig.traffic->Sent(), qint64(0));
        QCOMPARE(rig.window->Prompts.LastBlockNo, prompts.LastBlockNo);
        QCOMPARE(rig.window->Prompts.LastMBlockNo, prompts.LastMBlockNo);
        QCOMPARE(rig.window->Prompts.LastMBlockCount, prompts.LastMBlockCount);
        QCOMPARE(rig.window->Prompts.LastAfiDsfid, prompts.LastAfiDsfid);
        QCOMPARE(rig.window->Prompts.LastDataText, prompts.LastDataText);
        QCOMPARE(ic.LastCustAFI, afi);
        QCOMPARE(int(ic.SIDMaskLen), maskLength);
        QCOMPARE(ic.SIDMask, mask);
    }

    void sidPollRemembersItsMask()
    {
        StartedWindow rig;
        // The second poll runs only to read back the prompt's fields and is cancelled.
        QVERIFY(rig.start("UidFlag=1", {kTagIt}));
        run(rig, "MnSID_Poll", {fields({{"IntEd1", 12}, {"IntEd3", 0x12345678}})});
        int length = 0, mask = 0;
        run(rig, "MnSID_Poll", {[&](qv5test::ModalDialog &d) {
                length = int(d.Find<TIntEdit>("IntEd1")->GetValue());
                mask = int(d.Find<TIntEdit>("IntEd3")->GetValue());
                d.PressCancel();
            }});
        QCOMPARE(length, 12);
        QCOMPARE(mask, 0x12345678);
        // Only the first poll's frame is there. Mask length 12 is sent as 0C and the mask
        // 0x12345678 lowest byte first as 78 56 34 12.
        QCOMPARE(rig.takeRequests(), Frame(0, 'u', Hex("0A 00 0C 78 56 34 12")));
    }

    void tiLightPasswordWriteProtectAndKill()
    {
        StartedWindow rig;
        QVERIFY(rig.start("fTimeOut=1\nWriteUidFlag=1", {kLight}));
        // The inventory sets CurrentUID, which the addressed requests below carry after their
        // flags.
        run(rig, "MnInventory1Slot1", {});
        const QByteArray uid(reinterpret_cast<const char *>(rig.window->MainFields.CurrentUID.data()), 8);
        rig.takeRequests();
        rig.takeLog();
        run(rig, "MnWrLightPass", {fields({{"EdData0", 0xCA}, {"EdData1", 0xFE}, {"EdData2", 0xBA}, {"EdData3", 0xBE}})});
        QCOMPARE(rig.takeRequests(), Frame(0, 'x', Hex("21 0B CA FE BA BE 11") + uid));
        // A single timing line is logged for the write.
        QCOMPARE(rig.takeLog().filter("実行時間: ").size(), 1);
        // The password typed is kept in the options and reused by later password commands.
        QCOMPARE(rig.window->Option.PassData[3], 0xBE);

        run(rig, "MnSetRP", {[](qv5test::ModalDialog &d) { d.PressOk(); }});
        QCOMPARE(rig.takeRequests(), Frame(0, 'x', Hex("22 0B 11") + uid));

        run(rig, "MnLightAFI1", {fields({{"IntEd", 0x42}})});
        // The AFI write reads block 10 first and writes it back with the AFI 0x42 as its first
        // byte and the rest as read.
        QCOMPARE(rig.takeRequests(), Frame(0, 'x', Hex("20 0A 00")) + Frame(0, 'x', Hex("21 0A 42 00 00 00 10")));
        rig.takeLog();

        run(rig, "WriteSingleBlockPwd1", {fields({{"IntEd1", 2}, {"EdWrdata0", 0x41}, {"EdWrdata3", 0x44}})});
        // The password from the options (CA FE BA BE) precedes the block number 02 and its four
        // data bytes, where unset fields are 00.
        QCOMPARE(rig.takeRequests(), Frame(0, 'x', Hex("A9 11") + uid + Hex("CA FE BA BE 02 41 00 00 44")));
        QVERIFY(rig.takeLog().contains("TI_WRSIBK_Psw受信"));

        // Kill asks twice and both prompts are confirmed.
        run(rig, "MnKill1", {[](qv5test::ModalDialog &d) { d.PressOk(); }, [](qv5test::ModalDialog &d) { d.PressOk(); }});
        QCOMPARE(rig.takeRequests(), Frame(0, 'x', Hex("A8 11") + uid + Hex("CA FE BA BE")));
        QVERIFY(rig.takeLog().contains("TI_KillCommand受信"));
        QVERIFY(rig.reader->field().find(0xE007000000000002)->isKilled());

        // Block 10 that cannot be read is not written, not even with the bytes of the read before.
        rig.reader->field().clear();
        run(rig, "MnLightAFI1", {fields({{"IntEd", 0x55}})});
        QCOMPARE(rig.takeRequests(), Frame(0, 'x', Hex("20 0A 00")));
    }

    // With 8-byte blocks the AFI write sends block 10 whole, as read, with the new AFI first.
    void lightAfiWritesTheWholeBlockAsRead()
    {
        StartedWindow rig;
        // Block 10 starts with 31, the byte the AFI write replaces.
        QVERIFY(startWithEightByteBlocks(rig, 10, "31B2C3D4E5F60718"));
        run(rig, "MnLightAFI1", {fields({{"IntEd", 0x5A}})});
        // Only the first byte changes from 31 to 5A; the other seven bytes of block 10 go back
        // unchanged.
        QCOMPARE(rig.takeRequests(),
                 Frame(0, 'x', Hex("20 0A 00")) + Frame(0, 'x', Hex("21 0A 5A B2 C3 D4 E5 F6 07 18 10")));
    }

    // With 8-byte blocks the password write keeps bytes 4-7 of block 11 as read; when the tag
    // refuses to read the block, they are written as zero bytes (and the log says so).
    void lightPasswordKeepsTheRestOfTheBlock_data()
    {
        QTest::addColumn<QString>("tagKeys");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("logged");
        QTest::newRow("block read given") << "" << Hex("CA FE BA BE 05 06 07 08") << "";
        // noread=11 makes the simulated tag refuse reads of block 11, so the bytes after the
        // password become zeros.
        QTest::newRow("block read refused") << ",noread=11" << Hex("CA FE BA BE 00 00 00 00")
                                            << "パスワードの書き込み: ブロック11 を読めないため、パスワードの後ろは 0 で書き込みます";
    }
    void lightPasswordKeepsTheRestOfTheBlock()
    {
        QFETCH(QString, tagKeys);
        QFETCH(QByteArray, written);
        QFETCH(QString, logged);
        StartedWindow rig;
        QVERIFY(startWithEightByteBlocks(rig, 11, "0102030405060708", qPrintable(tagKeys)));
        rig.takeLog();
        run(rig, "MnWrLightPass", {fields({{"EdData0", 0xCA}, {"EdData1", 0xFE}, {"EdData2", 0xBA}, {"EdData3", 0xBE}})});
        // Block 11 (0B) is read, then written with the password first and the block's other four
        // bytes after it.
        QCOMPARE(rig.takeRequests(),
                 Frame(0, 'x', Hex("20 0B 00")) + Frame(0, 'x', Hex("21 0B") + written + Hex("10")));
        const QStringList log = rig.takeLog();
        QCOMPARE(log.filter(QStringLiteral("パスワードの後ろ")), logged.isEmpty() ? QStringList() : QStringList{logged});
        const auto *tag = rig.reader->field().find(0xE007000000000002);
        QVERIFY(tag);
        // Block 11 starts at byte 11 × 8 = 88 of the tag's memory.
        QCOMPARE(tag->contents().memory.mid(11 * 8, 8), written);
    }

    // The block address is fixed (and disabled): the first password byte has the focus, so
    // typing goes there and Tab moves on through the bytes.
    void lightPasswordDialogFocusesTheFirstByte()
    {
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {kLight}));
        QString focused;
        QString afterTab;
        auto nameOf = [](QWidget *dialog) {
            // The first listed widget that has the focus or contains it wins. The ancestor check
            // covers focus held by a child inside one of these edits.
            for (const char *name : {"EdAddr", "EdData3", "EdData2", "EdData1", "EdData0", "OKBtn", "CancelBtn"}) {
                QWidget *w = dialog->findChild<QWidget *>(QString::fromLatin1(name));
                QWidget *f = dialog->focusWidget();
                if (w && f && (w == f || w->isAncestorOf(f)))
                    return QString::fromLatin1(name);
            }
            return QString();
        };
        run(rig, "MnWrLightPass", {[&](qv5test::ModalDialog &d) {
                focused = nameOf(d.Widget());
                if (QWidget *f = d.Widget()->focusWidget())
                    QTest::keyClick(f, Qt::Key_Tab);
                afterTab = nameOf(d.Widget());
                d.PressCancel();
            }});
        // The disabled EdAddr is passed over: focus starts on EdData3, and Tab goes on to EdData2.
        QCOMPARE(focused, QStringLiteral("EdData3"));
        QCOMPARE(afterTab, QStringLiteral("EdData2"));
    }

    // The reader's answer to the items whose answer logs nothing: the status and data of
    // the last ACK or NACK, so that a request the reader refuses cannot pass unseen.
    void answersThatLogNothing_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("item");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QString>("answer");
        const DialogStep none;
        auto row = [](const char *name, const char *tag, const char *item, DialogStep step, const char *answer) {
            QTest::newRow(name) << QString::fromLatin1(tag) << QString::fromLatin1(item) << step << QString::fromLatin1(answer);
        };
        row("Tag-it get block", kTagIt, "MnGetBlock", fields({{"IntEd", 1}}), "0 01 31 32 33 34");
        row("Tag-it get version: the ID goes with flags 0", kTagIt, "MnGetVersion", none, "0 03 03 00 00 00 00");
        row("Tag-it put block", kTagIt, "MnPutBlock", fields({{"IntEd1", 2}}, "AB"), "0 05");
        // The tag refuses a block beyond its memory, so a NACK (status 1) is what the last frame
        // holds.
        row("Tag-it lock block past the tag", kTagIt, "MnLockBlock2", fields({{"IntEd", 200}}), "1 05 10");
        row("Tag-it SID poll", kTagIt, "MnSID_Poll", fields({{"IntEd1", 8}, {"IntEd3", 0x03}}), "0 0A 03 00 00 00");
        row("Tag-it quiet", kTagIt, "MnQuiet", none, "0 0B");
        row("MB89 write EAS on", kMb89, "MnFujiEASON", none, "0 C9");
        row("MB89 refresh", kMb89, "MnMB89Refresh", none, "0 CA");
        row("MB89 read blocks", kMb89, "MnMB89ReadMulitiBlocksUnlimited1", fields({{"IntEd1", 0}, {"IntEd2", 0}}),
            "0 CB 30 31 32 33 34 35 36 37");
        row("LRI activate EAS", kLri, "MnACTIVATEEAS1", none, "0 B8");
        row("LRI deactivate EAS", kLri, "MnDEACTIVATEEAS1", none, "0 B9");
        row("LRI pool EAS", kLri, "POOLEAS1", none, "0 BA");
    }
    void answersThatLogNothing()
    {
        QFETCH(QString, tag);
        QFETCH(QString, item);
        QFETCH(DialogStep, step);
        QFETCH(QString, answer);
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {tag}));
        rig.window->MainFields.CurrentID4 = {0x03, 0x00, 0x00, 0x00}; // the Tag-it tag's ID
        run(rig, item, {step});
        const auto last = [&] {
            const auto &f = rig.window->Link()->LastFrame;
            // In LastFrame, byte 2 is the status character, byte 3 the data length and the data
            // starts at byte 4. For example, an ACK to a quiet gives "0 0B".
            const QByteArray data(reinterpret_cast<const char *>(f.data()) + 4, f[3]);
            // trimmed() drops the space that is left when the frame carries no data.
            return (QString(QChar(f[2])) + ' ' + QString::fromLatin1(data.toHex(' ').toUpper())).trimmed();
        };
        // The answer is awaited with QTRY_COMPARE, as it may come in after the dialog has closed.
        QTRY_COMPARE(last(), answer);
    }
};

QTEST_MAIN(TagIcHandlersTest)
#include "tst_tagichandlers.moc"
