/*
 * Table-driven checks of the TTComXDlg request builders, run on a link whose far end is an
 * in-process pipe from PeerLink. Each row pairs a builder call with what must come out of it: the
 * reader id, the start of the transmit-log line, the exact bytes that reach the far end and the
 * command code left in LastCmdCode. init opens the link and seeds CurrentUID and TagBlockSize
 * before every row, and cleanup closes it, so rows never share link state. frames checks each
 * request twice, once with the transmit log and once without it. optionFlagFollowsReadRequests
 * checks the side effect on fOptionFlag, and refusedRequestsSendNothing checks that rejected
 * arguments leave the link untouched and the pipe empty.
 */
#include "FrameBytes.h"
#include "PeerLink.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using BuilderCall = std::function<void(TTComXDlg &)>;
using RefusedCall = std::function<int(TTComXDlg &)>; // gives the builder's result
// Both callable types are registered as metatypes so that QTest::addColumn can store them in rows
// and QFETCH can take them out again.
Q_DECLARE_METATYPE(BuilderCall)
Q_DECLARE_METATYPE(RefusedCall)

namespace {
// Three bytes, one short of the TagBlockSize of 4 set in init, which makes the short-data refusal
// rows reject it.
const QByteArray kData3 = Hex("41 42 43");
// init copies this into the reader's CurrentUID; rows whose flag asks for an addressed request
// expect it at the end of the payload.
const QByteArray kUid = Hex("E0 04 01 02 03 04 05 06");
const QByteArray kBlock = Hex("11 22 33 44 55 66 77 88");
// Differs from kUid, so the StayQuiet and select rows show that the UID comes from the argument
// and not from CurrentUID.
const TTComXDlg::Uid kParamUid{0xE0, 0x07, 0, 0, 0, 0, 0, 0x99};
}

// Requests as they leave the link: the far end of an in-process pipe reads them.
class BuilderTest : public QObject, PeerLink {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every row. TagBlockSize 4 is why the write-single row sends only 11 22 33 44 of
    // kBlock, and why three bytes of kData3 are refused.
    void init()
    {
        QVERIFY(openPeerLink());
        std::copy(kUid.begin(), kUid.end(), host->fields.CurrentUID.begin());
        host->fields.TagBlockSize = 4;
    }
    void cleanup() { closePeerLink(); }

    // id goes into IDNo, label is the expected start of the log line, and lastCode is what
    // LastCmdCode must hold afterwards. Rows expecting kEarlierCode require the builder to leave
    // LastCmdCode as it was.
    void frames_data()
    {
        QTest::addColumn<BuilderCall>("call");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<char>("lastCode");
        QTest::newRow("quit") << BuilderCall([](TTComXDlg &l) { l.QUIT_command(0); }) << 0 << "QUIT_command: "
                              << Hex("02 00 51 01 00 03 57 0D") << kEarlierCode;
        // The reader id in the frame comes from IDNo (5), not from the QUIT_command argument,
        // which becomes the single payload byte 02.
        QTest::newRow("quit, reader 5") << BuilderCall([](TTComXDlg &l) { l.QUIT_command(2); }) << 5 << "QUIT_command: "
                                        << Frame(5, 'Q', Hex("02")) << kEarlierCode;
        QTest::newRow("buzzer") << BuilderCall([](TTComXDlg &l) { l.BuzzerCommand(1, 0); }) << 0 << "Buzzer Command: "
                                << Frame(0, 'B', Hex("00 01")) << kEarlierCode;
        QTest::newRow("simple read") << BuilderCall([](TTComXDlg &l) { l.SimpleReadCommand(); }) << 0
                                     << "Simple Read Command: " << Hex("02 00 52 00 03 57 0D") << 'R';
        QTest::newRow("rom version") << BuilderCall([](TTComXDlg &l) { l.GetRomVerCmd(); }) << 0 << "ＲＯＭのバージョン情報"
                                     << Frame(0, 'O', Hex("90 00")) << 'O';
        QTest::newRow("model name") << BuilderCall([](TTComXDlg &l) { l.GetModelNameCmd(); }) << 0
                                    << "機種名（ModelName）の取得" << Frame(0, 'O', Hex("93")) << 'O';
        QTest::newRow("ram read") << BuilderCall([](TTComXDlg &l) { l.RAMReadCommand(0x1234, 4); }) << 0
                                  << "RAM Read Command: " << Frame(0, 'O', Hex("91 12 34 04 00 00 00 00 00 00")) << 'O';
        // Only the first two bytes of the value, most significant first, are sent (AA BB). The
        // payload stays ten bytes long, padded with zeros, for every count from 0 to 4.
        QTest::newRow("ram write 2 bytes") << BuilderCall([](TTComXDlg &l) { l.RAMWriteCommand(0x0010, 2, 0xAABBCCDD); })
                                           << 0 << "RAM Write Command: "
                                           << Frame(0, 'N', Hex("92 00 10 02 AA BB 00 00 00 00")) << kEarlierCode;
        QTest::newRow("ram write 4 bytes") << BuilderCall([](TTComXDlg &l) { l.RAMWriteCommand(0xFFFF, 4, 0x01020304); })
                                           << 0 << "RAM Write Command: "
                                           << Frame(0, 'N', Hex("92 FF FF 04 01 02 03 04 00 00")) << kEarlierCode;
        QTest::newRow("ram write 0 bytes") << BuilderCall([](TTComXDlg &l) { l.RAMWriteCommand(0x0001, 0, 0xFFFFFFFF); })
                                           << 0 << "RAM Write Command: "
                                           << Frame(0, 'N', Hex("92 00 01 00 00 00 00 00 00 00")) << kEarlierCode;
        QTest::newRow("port write") << BuilderCall([](TTComXDlg &l) { l.PortWriteCommand(0x12, 0x34); }) << 0
                                    << "Port Write Command: " << Frame(0, 'N', Hex("9F 12 34")) << 'N';
        QTest::newRow("data write") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(3, Bytes(kData3)); }) << 0
                                    << "DousaModeSet: " << Frame(0, 'J', Hex("00 00 00 00 41 42 43")) << 'J';
        // Static so that the capture-less lambdas can refer to it, and so that it still exists
        // when frames runs the call after this function has returned.
        static const QByteArray many(300, 'z');
        // A count of 255 sends only 250 data bytes after the four zero bytes. A count of 251 sends
        // all 251, while 252 and 254 are refused in refusedRequestsSendNothing.
        QTest::newRow("data write 255 cut to 250") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(255, Bytes(many)); })
                                                   << 0 << "DousaModeSet: " << Frame(0, 'J', Hex("00 00 00 00") + many.left(250))
                                                   << 'J';
        // Four zero bytes plus 251 data bytes give the 255 bytes named in the row.
        QTest::newRow("data write 251, LEN 255") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(251, Bytes(many)); })
                                                 << 0 << "DousaModeSet: " << Frame(0, 'J', Hex("00 00 00 00") + many.left(251))
                                                 << 'J';
        // Only the low byte of the count is used, so 0x0102 sends two bytes.
        QTest::newRow("data write count's low byte") << BuilderCall([](TTComXDlg &l) { l.DataWriteCmd(0x0102, Bytes(many)); })
                                                     << 0 << "DousaModeSet: "
                                                     << Frame(0, 'J', Hex("00 00 00 00") + many.left(2)) << 'J';
        // Every ISO 15693 row uses command code 'x' and reader id 0, so the helper fills those
        // columns and each row gives only the payload.
        auto iso = [](const char *name, BuilderCall call, const char *label, const QByteArray &data) {
            QTest::newRow(name) << call << 0 << QString::fromLatin1(label) << Frame(0, 'x', data) << 'x';
        };
        // Flags 0x11 and 0x01 expect kUid appended. Flags 0x10, 0x02 and 0x00 send no UID, even
        // though CurrentUID is set.
        iso("read single, option", [](TTComXDlg &l) { l.ISO15693_ReadSingleBlock(5, 0x10); }, "ISO15693_ReadSingleBlock: ",
            Hex("20 05 10"));
        iso("read single, addressed", [](TTComXDlg &l) { l.ISO15693_ReadSingleBlock(5, 0x11); },
            "ISO15693_ReadSingleBlock: ", Hex("20 05 11") + kUid);
        iso("read single, reader's current UID", [](TTComXDlg &l) { l.ISO15693_ReadSingleBlock(5, 0x02); },
            "ISO15693_ReadSingleBlock: ", Hex("20 05 02"));
        // The flag goes out with its 0x01 bit cleared (0x41 gives 40, 0x61 gives 60), and no UID
        // follows.
        iso("inventory", [](TTComXDlg &l) { l.ISO15693_Inventory(0x41); }, "ISO15693_Inventory: ", Hex("01 40"));
        iso("inventory never addressed", [](TTComXDlg &l) { l.ISO15693_Inventory(0x61); }, "ISO15693_Inventory: ",
            Hex("01 60"));
        iso("inventory2", [](TTComXDlg &l) { l.ISO15693_Inventory2(0x11, 0x22); }, "ISO15693_Inventory2: ",
            Hex("F0 10 22"));
        iso("stay quiet", [](TTComXDlg &l) { l.StayQuiet(kParamUid, 0); }, "StayQuiet: ",
            Hex("02 00 E0 07 00 00 00 00 00 99"));
        iso("select", [](TTComXDlg &l) { l.ISO15693_SelectTag(kParamUid, 0x01); }, "ISO15693_SelectTag: ",
            Hex("25 01 E0 07 00 00 00 00 00 99"));
        iso("write single, addressed", [](TTComXDlg &l) { l.ISO15693_WriteSingleBlock(3, Bytes(kBlock), 0x11); },
            "ISO15693_WriteSingleBlock: ", Hex("21 03 11 22 33 44 11") + kUid);
        // All eight bytes of kBlock, twice TagBlockSize, go out for a block argument of 1,
        // followed by a 00 byte.
        iso("write multiple", [](TTComXDlg &l) { l.ISO15693_WriteMultiBlock(0, 1, Bytes(kBlock), 0); },
            "ISO15693_WriteMultiBlock: ", Hex("24 00 01") + kBlock + Hex("00"));
        iso("lock block", [](TTComXDlg &l) { l.ISO15693_LockBlock(7, 0x01); }, "ISO15693_LockBlock: ", Hex("22 07 01") + kUid);
        iso("read multiple", [](TTComXDlg &l) { l.ISO15693_ReadMultiBlock(2, 3, 0x00); }, "ISO15693_ReadMultiBlock: ",
            Hex("23 02 03 00"));
        iso("reset to ready", [](TTComXDlg &l) { l.ISO15693_ResetToReady(0x01); }, "ISO15693_ResetToReady: ",
            Hex("26 01") + kUid);
        iso("write AFI", [](TTComXDlg &l) { l.ISO15693_WriteAFI(0x31, 0x00); }, "ISO15693_WriteAFI: ", Hex("27 31 00"));
        iso("lock AFI", [](TTComXDlg &l) { l.ISO15693_LockAFI(0x04); }, "ISO15693_LockAFI: ", Hex("28 04"));
        iso("write DSFID", [](TTComXDlg &l) { l.ISO15693_WrietDSFID(0x1F, 0x01); }, "ISO15693_WrietDSFID: ",
            Hex("29 1F 01") + kUid);
        iso("lock DSFID", [](TTComXDlg &l) { l.ISO15693_LockDSFID(0x00); }, "ISO15693_LockDSFID: ", Hex("2A 00"));
        iso("system info", [](TTComXDlg &l) { l.ISO15693_GetSystemInfo(0x01); }, "ISO15693_GetSystemInfo: ",
            Hex("2B 01") + kUid);
        iso("block security", [](TTComXDlg &l) { l.ISO15693_GetMBlockSecSt(0, 7, 0x00); }, "ISO15693_GetMBlockSecSt: ",
            Hex("2C 00 07 00"));
        // The bytes pass through unchanged. A count larger than the bytes given is refused (see
        // the row with 9 and three bytes).
        iso("transparent", [](TTComXDlg &l) { l.ISO15693_CommCmd(5, Bytes(Hex("00 03 0C 26 01"))); }, "ISO15693_CommCmd: ",
            Hex("00 03 0C 26 01"));
    }

    // option is the expected fOptionFlag after the call; -1 means the builder must leave it as it
    // was.
    void optionFlagFollowsReadRequests_data()
    {
        QTest::addColumn<BuilderCall>("call");
        QTest::addColumn<int>("option");
        QTest::newRow("single with option") << BuilderCall([](TTComXDlg &l) { l.ISO15693_ReadSingleBlock(0, 0x10); }) << 1;
        QTest::newRow("single without") << BuilderCall([](TTComXDlg &l) { l.ISO15693_ReadSingleBlock(0, 0x01); }) << 0;
        QTest::newRow("multiple with option") << BuilderCall([](TTComXDlg &l) { l.ISO15693_ReadMultiBlock(0, 1, 0x12); }) << 1;
        QTest::newRow("a write leaves it") << BuilderCall([](TTComXDlg &l) { l.ISO15693_LockBlock(0, 0x00); }) << -1;
    }
    void optionFlagFollowsReadRequests()
    {
        QFETCH(BuilderCall, call);
        QFETCH(int, option);
        // Running each row from both 0 and 1 shows that a read request overwrites the field from
        // its flag (0x10 and 0x12 give 1, 0x01 gives 0) instead of keeping an earlier value.
        for (int before : {0, 1}) {
            link->fOptionFlag = before;
            call(*link);
            QCOMPARE(link->fOptionFlag, option < 0 ? before : option);
        }
    }
    void frames()
    {
        QFETCH(BuilderCall, call);
        QFETCH(int, id);
        QFETCH(QString, label);
        QFETCH(QByteArray, frame);
        QFETCH(char, lastCode);
        // IDNo holds one byte; every id in the table fits.
        link->IDNo = static_cast<std::uint8_t>(id);
        expectSent(call, label, frame, lastCode);
        if (QTest::currentTestFailed())
            return;

        // The same request without the transmit log.
        memo.Clear();
        link->fDispTxInfo = 0;
        link->LastCmdCode = kEarlierCode;
        call(*link);
        // With fDispTxInfo at 0 the bytes on the wire must match the logged run exactly; only the
        // log line disappears.
        QCOMPARE(received(int(frame.size())), frame);
        QVERIFY(memo.Lines().isEmpty());
        QCOMPARE(char(link->LastCmdCode), lastCode);
    }

    void refusedRequestsSendNothing_data()
    {
        QTest::addColumn<RefusedCall>("call");
        QTest::addColumn<QString>("labelStart");
        static const QByteArray many(300, 'z');
        QTest::newRow("data write 252") << RefusedCall([](TTComXDlg &l) { return l.DataWriteCmd(252, Bytes(many)); }) << "DousaModeSet: ";
        QTest::newRow("data write 254") << RefusedCall([](TTComXDlg &l) { return l.DataWriteCmd(254, Bytes(many)); }) << "DousaModeSet: ";
        QTest::newRow("data write, data short") << RefusedCall([](TTComXDlg &l) { return l.DataWriteCmd(5, Bytes(kData3)); })
                                                << "DousaModeSet: ";
        QTest::newRow("ram write 5 bytes") << RefusedCall([](TTComXDlg &l) { return l.RAMWriteCommand(0, 5, 0); })
                                           << "RAM Write Command: ";
        QTest::newRow("write multiple beyond one frame")
            << RefusedCall([](TTComXDlg &l) { return l.ISO15693_WriteMultiBlock(0, 62, Bytes(many), 0); }) << "ISO15693_WriteMultiBlock: ";
        QTest::newRow("write multiple, addressed, beyond one frame")
            << RefusedCall([](TTComXDlg &l) { return l.ISO15693_WriteMultiBlock(0, 60, Bytes(many), 1); }) << "ISO15693_WriteMultiBlock: ";
        QTest::newRow("write single, data short")
            << RefusedCall([](TTComXDlg &l) { return l.ISO15693_WriteSingleBlock(0, Bytes(kData3), 0); }) << "ISO15693_WriteSingleBlock: ";
        QTest::newRow("transparent, bytes short")
            << RefusedCall([](TTComXDlg &l) { return l.ISO15693_CommCmd(9, Bytes(kData3)); }) << "ISO15693_CommCmd: ";
    }
    void refusedRequestsSendNothing()
    {
        QFETCH(RefusedCall, call);
        QFETCH(QString, labelStart);
        // Marker values: if the builder started a frame or stored its command code before
        // refusing, these checks would see the change.
        link->LastCmdCode = kEarlierCode;
        link->LastFrame[2] = '0';
        QCOMPARE(call(*link), TTComXDlg::RequestRefused);
        // Exactly one log line, starting with the builder's label, records the refusal.
        QCOMPARE(memo.LineCount(), 1);
        QVERIFY(memo.Lines().first().startsWith(labelStart));
        QCOMPARE(char(link->LastCmdCode), kEarlierCode);
        QCOMPARE(char(link->LastFrame[2]), '0');
        QCOMPARE(traffic->Sent(), qint64(0));
        // The next request is the first thing the reader gets.
        link->GetModeCmd(0x00);
        QCOMPARE(received(8), Frame(0, 'O', Hex("00")));
    }
};

QTEST_GUILESS_MAIN(BuilderTest)
#include "tst_builders.moc"
