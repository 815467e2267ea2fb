// The tag-IC custom ("x") and Tag-it ("u") requests as they leave the link.
#include "FrameBytes.h"
#include "PeerLink.h"
#include "link/ComXDlg.h"

#include <QtTest>
#include <functional>

using BuilderCall = std::function<void(TTComXDlg &)>;
using RefusedCall = std::function<int(TTComXDlg &)>; // gives the builder's result
Q_DECLARE_METATYPE(BuilderCall)
Q_DECLARE_METATYPE(RefusedCall)

namespace {
// Seeded into the host's current UID by init. Every row whose flags put a UID on the frame expects
// exactly these eight bytes appended after the other data, in this order.
const QByteArray kUid = Hex("E0 04 01 02 03 04 05 06");
// Seeded into the host's 4-byte ID by init. The Tag-it ('u') rows that append an ID expect these
// four bytes.
const QByteArray kId4 = Hex("A1 B2 C3 D4");
// Eight payload bytes for the two-block and my-d block writes. The Tag-it put-block rows send only
// the first four of them (11 22 33 44).
const QByteArray kBlock8 = Hex("11 22 33 44 55 66 77 88");
// A UID handed in as an argument rather than read from the host, so rows can tell it apart from
// kUid. The TI kill and password-write frames carry these bytes in the order listed.
const TTComXDlg::Uid kParamUid{0xE0, 0x07, 0, 0, 0, 0, 0, 0x99};
const TTComXDlg::Bytes4 kPassword{0x01, 0x02, 0x03, 0x04};
const TTComXDlg::Bytes4 kData4{0x0A, 0x0B, 0x0C, 0x0D};
// The 16-slot read loop request copies these eight bytes after its four single-byte arguments.
const TTComXDlg::Mask8 kMask{1, 2, 3, 4, 5, 6, 7, 8};
} // namespace

// PeerLink is inherited privately. The members used here without qualification come from it:
// openPeerLink, closePeerLink, host, link, memo, pipe, expectSent and received.
class CustomBuilderTest : public QObject, PeerLink {
    Q_OBJECT

    static void row(const char *name, char code, const char *label, BuilderCall call, const QByteArray &data)
    {
        // Adds one row to the frames table. Each row holds the builder call, the request code, the
        // memo label the builder logs, and the whole expected frame. The frame is wrapped by
        // Frame, so each row lists only the request data.
        QTest::newRow(name) << call << code << QString::fromUtf8(label) << Frame(0, code, data);
    }
    // Rows for the tag-IC custom requests, sent under request code 'x'.
    static void x(const char *name, const char *label, BuilderCall call, const QByteArray &data)
    {
        row(name, 'x', label, std::move(call), data);
    }
    // Rows for Tag-it requests, sent under request code 'u'.
    static void u(const char *name, const char *label, BuilderCall call, const QByteArray &data)
    {
        row(name, 'u', label, std::move(call), data);
    }

private Q_SLOTS:
    // Each test starts from a freshly opened link. The host's current UID, 4-byte ID and block
    // size are set here, so the expected frames can name kUid and kId4 directly.
    void init()
    {
        QVERIFY(openPeerLink());
        std::copy(kUid.begin(), kUid.end(), host->fields.CurrentUID.begin());
        std::copy(kId4.begin(), kId4.end(), host->fields.CurrentID4.begin());
        host->fields.TagBlockSize = 4;
    }
    // Closes the link opened in init, so the next test opens its own.
    void cleanup() { closePeerLink(); }

    // In these rows, a flags argument with bit 0x01 set (0x01, 0x11, 0x31) appends kUid, or kId4
    // for Tag-it; 0x00, 0x02 and 0x10 append nothing. There are exceptions. The TI and SLI
    // inventory requests, TI kill, TI password write, the 16-slot read loop and the Tag-it SID
    // poll never append. The plain read loop always appends. Tag-it get version inverts the bit.
    void frames_data()
    {
        QTest::addColumn<BuilderCall>("call");
        QTest::addColumn<char>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("frame");
        const QByteArray abc = Hex("41 42 43");
        // The first data byte is the custom command code, A0 here. The arguments follow one byte
        // each in call order, then the flags, so ReadBytes(2, 9, 0) gives A0 02 09 00.
        x("read bytes", "ISO15693_ReadBytes: ", [](TTComXDlg &l) { l.ISO15693_ReadBytes(2, 9, 0); }, Hex("A0 02 09 00"));
        x("read bytes, addressed", "ISO15693_ReadBytes: ", [](TTComXDlg &l) { l.ISO15693_ReadBytes(2, 9, 0x11); },
          Hex("A0 02 09 11") + kUid);
        // The count goes before the data: count 3 with "ABC" gives 03 41 42 43, then flags 00.
        x("write bytes", "ISO15693_WriteBytes: ", [abc](TTComXDlg &l) { l.ISO15693_WriteBytes(1, 3, Bytes(abc), 0); },
          Hex("A1 01 03 41 42 43 00"));
        // With count 2, only the first two of the three bytes go out (41 42). The count, not the
        // buffer length, decides how much is sent.
        x("write bytes, addressed", "ISO15693_WriteBytes: ",
          [abc](TTComXDlg &l) { l.ISO15693_WriteBytes(1, 2, Bytes(abc), 0x01); }, Hex("A1 01 02 41 42 01") + kUid);
        x("write 2 blocks", "ISO15693_Write2Blocks: ", [](TTComXDlg &l) { l.ISO15693_Write2Blocks(4, Bytes(kBlock8), 0x10); },
          Hex("A2 04") + kBlock8 + Hex("10"));
        x("write 2 blocks, addressed", "ISO15693_Write2Blocks: ",
          [](TTComXDlg &l) { l.ISO15693_Write2Blocks(4, Bytes(kBlock8), 0x11); }, Hex("A2 04") + kBlock8 + Hex("11") + kUid);
        x("lock 2 blocks", "ISO15693_Lock2Blocks: ", [](TTComXDlg &l) { l.ISO15693_Lock2Blocks(6, 0x11); },
          Hex("A3 06 11") + kUid);
        x("TI inventory read: never addressed", "TI_InventoryRead: ", [](TTComXDlg &l) { l.TI_InventoryRead(3, 0x71, 0x2A); },
          Hex("A4 03 71 2A"));
        x("TI inventory multi read", "TI_InventoryMultiRead: ",
          [](TTComXDlg &l) { l.TI_InventoryMultiRead(3, 2, 0x01, 0x00); }, Hex("A5 03 02 01 00"));
        x("TI inventory system info", "TI_InventoryGetSystemInfo: ",
          [](TTComXDlg &l) { l.TI_InventoryGetSystemInfo(0x61, 0x10); }, Hex("A6 61 10"));
        x("TI inventory security info", "TI_InventoryGetSecInfo: ",
          [](TTComXDlg &l) { l.TI_InventoryGetSecInfo(0, 7, 0x41, 0x05); }, Hex("A7 00 07 41 05"));
        // The kill request puts the flags right after the code, then the parameter UID as given,
        // then the four password bytes.
        x("TI kill: the parameter's UID, flags 0", "TI_KillCommand: ",
          [](TTComXDlg &l) { l.TI_KillCommand(0x00, kParamUid, kPassword); },
          Hex("A8 00 E0 07 00 00 00 00 00 99 01 02 03 04"));
        // Flags 0x11 append kUid for most requests, but here only the parameter UID appears, so
        // the frame has the same length as with flags 0.
        x("TI kill: no second UID when addressed", "TI_KillCommand: ",
          [](TTComXDlg &l) { l.TI_KillCommand(0x11, kParamUid, kPassword); },
          Hex("A8 11 E0 07 00 00 00 00 00 99 01 02 03 04"));
        // After the password come the block number (05) and the four data bytes.
        x("TI write with password", "TI_WRSIBK_Psw : ",
          [](TTComXDlg &l) { l.TI_WRSIBK_Psw(0x11, kParamUid, kPassword, 5, kData4); },
          Hex("A9 11 E0 07 00 00 00 00 00 99 01 02 03 04 05 0A 0B 0C 0D"));
        // Every my-d row carries a 00 byte right after the block number, before any data or flags.
        x("my-d read", "Myd_ReadCommand: ", [](TTComXDlg &l) { l.Myd_ReadCommand(7, 0x00); }, Hex("B0 07 00 00"));
        x("my-d read, addressed", "Myd_ReadCommand: ", [](TTComXDlg &l) { l.Myd_ReadCommand(7, 0x01); },
          Hex("B0 07 00 01") + kUid);
        // Block number 255 still fits the single byte FF.
        x("my-d write", "Myd_WriteCommand: ", [](TTComXDlg &l) { l.Myd_WriteCommand(255, Bytes(kBlock8), 0x10); },
          Hex("B1 FF 00") + kBlock8 + Hex("10"));
        x("my-d write, addressed", "Myd_WriteCommand: ", [](TTComXDlg &l) { l.Myd_WriteCommand(1, Bytes(kBlock8), 0x11); },
          Hex("B1 01 00") + kBlock8 + Hex("11") + kUid);
        x("my-d write byte", "Myd_WriteByteCommand: ", [](TTComXDlg &l) { l.Myd_WriteByteCommand(2, 9, 0xEE, 0x10); },
          Hex("B2 02 00 09 EE 10"));
        x("my-d write byte, addressed", "Myd_WriteByteCommand: ",
          [](TTComXDlg &l) { l.Myd_WriteByteCommand(2, 0, 0x01, 0x01); }, Hex("B2 02 00 00 01 01") + kUid);
        x("my-d write and reread", "Myd_WriteRereadCommand: ",
          [](TTComXDlg &l) { l.Myd_WriteRereadCommand(3, Bytes(kBlock8), 0x01); }, Hex("B3 03 00") + kBlock8 + Hex("01") + kUid);
        x("LRI activate EAS", "LRI_ACTIVATEEAS: ", [](TTComXDlg &l) { l.LRI_ACTIVATEEAS(0x00); }, Hex("B8 00"));
        x("LRI deactivate EAS, addressed", "LRI_DEACTIVATEEAS: ", [](TTComXDlg &l) { l.LRI_DEACTIVATEEAS(0x01); },
          Hex("B9 01") + kUid);
        // 0x02 lacks bit 0x01, so nothing is appended.
        x("LRI pool EAS, reader's UID", "LRI_POOLEAS: ", [](TTComXDlg &l) { l.LRI_POOLEAS(0x02); }, Hex("BA 02"));
        x("SLI inventory read: option, never addressed", "SLI_InventoryRead: ",
          [](TTComXDlg &l) { l.SLI_InventoryRead(0, 3, 0x11, 0x00); }, Hex("C0 00 03 11 00"));
        x("SLI fast inventory read", "SLI_FastInventoryRead: ",
          [](TTComXDlg &l) { l.SLI_FastInventoryRead(1, 2, 0x60, 0x07); }, Hex("C1 01 02 60 07"));
        x("SLI set EAS", "SLI_SetEASCommand: ", [](TTComXDlg &l) { l.SLI_SetEASCommand(0x00); }, Hex("C2 00"));
        x("SLI reset EAS, addressed", "SLI_ResetEASCommand: ", [](TTComXDlg &l) { l.SLI_ResetEASCommand(0x01); },
          Hex("C3 01") + kUid);
        x("SLI lock EAS", "SLI_LockEASCommand: ", [](TTComXDlg &l) { l.SLI_LockEASCommand(0x01); }, Hex("C4 01") + kUid);
        x("SLI EAS alarm", "SLI_EASAlarmCommand: ", [](TTComXDlg &l) { l.SLI_EASAlarmCommand(0x00); }, Hex("C5 00"));
        x("MB89 EAS", "MB89_EASCommand: ", [](TTComXDlg &l) { l.MB89_EASCommand(0x00); }, Hex("C8 00"));
        // The second argument (0x55) is sent before the flags (0x01), although the call lists the
        // flags first.
        x("MB89 write EAS: the switch before the flags", "MB89_WriteEASCommand: ",
          [](TTComXDlg &l) { l.MB89_WriteEASCommand(0x01, 0x55); }, Hex("C9 55 01") + kUid);
        x("MB89 write EAS off", "MB89_WriteEASCommand: ", [](TTComXDlg &l) { l.MB89_WriteEASCommand(0x10, 0); },
          Hex("C9 00 10"));
        x("MB89 refresh", "MB89_RefreshCommand: ", [](TTComXDlg &l) { l.MB89_RefreshCommand(0x11); }, Hex("CA 11") + kUid);
        // The count 200 is sent as the single byte C8.
        x("MB89 read multiple", "MB89_RDMULIBLOCKSCommand: ", [](TTComXDlg &l) { l.MB89_RDMULIBLOCKSCommand(4, 200, 0x00); },
          Hex("CB 04 C8 00"));
        x("MB89 read multiple, addressed", "MB89_RDMULIBLOCKSCommand: ",
          [](TTComXDlg &l) { l.MB89_RDMULIBLOCKSCommand(4, 2, 0x01); }, Hex("CB 04 02 01") + kUid);
        // The four arguments come first, then the mask. No UID follows, even though 0x07 has bit
        // 0x01 set.
        x("read loop, 16 slots", "Read Loop Command: ",
          [](TTComXDlg &l) { l.ReadLoopCommand_16Slots(0x07, 0x01, 0x20, 0x10, kMask); },
          Hex("F1 07 01 20 10 01 02 03 04 05 06 07 08"));
        // Flags are 0x00, yet kUid is still appended.
        x("read loop: the current UID always", "Read Loop Command: ",
          [](TTComXDlg &l) { l.ReadLoopCommand(0x01, 0x00, 2, 8, 0x00); }, Hex("F2 01 00 02 08 00") + kUid);
        x("lock bytes", "ISO15693_LockBytes: ", [](TTComXDlg &l) { l.ISO15693_LockBytes(3, 4, 0x00); }, Hex("F3 03 04 00"));
        x("lock bytes, addressed", "ISO15693_LockBytes: ", [](TTComXDlg &l) { l.ISO15693_LockBytes(3, 4, 0x01); },
          Hex("F3 03 04 01") + kUid);
        // The 16-bit argument goes low byte first: 0x1234 becomes 34 12.
        x("read loop polling", "RDLoopPol Command: ",
          [](TTComXDlg &l) { l.RDLoopPolCommand(0x00, 0x03, 0x1234, 1, 16, 0x00); }, Hex("F4 00 03 34 12 01 10 00"));
        // 500 is 0x01F4 and is sent as F4 01. The UID comes after the last argument, 0x31.
        x("read loop polling, addressed: the UID last", "RDLoopPol Command: ",
          [](TTComXDlg &l) { l.RDLoopPolCommand(0x01, 0x03, 500, 1, 16, 0x31); }, Hex("F4 01 03 F4 01 01 10 31") + kUid);
        x("read loop polling read back", "RDLoopPolGet Command: ", [](TTComXDlg &l) { l.RDLoopPolGetCommand(); }, Hex("F5"));

        u("Tag-it get block", "TAGIT_GETBLOCK_CMD: ", [](TTComXDlg &l) { l.TAGIT_GETBLOCK_CMD(3, 0x00); }, Hex("01 03 00"));
        u("Tag-it get block, addressed", "TAGIT_GETBLOCK_CMD: ", [](TTComXDlg &l) { l.TAGIT_GETBLOCK_CMD(3, 0x01); },
          Hex("01 03 01") + kId4);
        // Flags 0x00 append kId4 here, and flags 0x01 (next row) send no ID.
        u("Tag-it get version: the ID when not addressed", "TAGIT_GETVERSION_CMD: ",
          [](TTComXDlg &l) { l.TAGIT_GETVERSION_CMD(0x00); }, Hex("03 00") + kId4);
        u("Tag-it get version, addressed: no ID", "TAGIT_GETVERSION_CMD: ", [](TTComXDlg &l) { l.TAGIT_GETVERSION_CMD(0x01); },
          Hex("03 01"));
        // Eight bytes are handed in, but only the first four are sent, followed by the flags.
        u("Tag-it put block: 4 bytes whatever the block size", "TAGIT_PUTBLOCK_CMD: ",
          [](TTComXDlg &l) { l.TAGIT_PUTBLOCK_CMD(2, Bytes(kBlock8), 0x00); }, Hex("05 02 11 22 33 44 00"));
        u("Tag-it put block, addressed", "TAGIT_PUTBLOCK_CMD: ",
          [](TTComXDlg &l) { l.TAGIT_PUTBLOCK_CMD(2, Bytes(kBlock8), 0x01); }, Hex("05 02 11 22 33 44 01") + kId4);
        u("Tag-it put block and lock", "TAGIT_PUTBLOCKLOCK_CMD: ",
          [](TTComXDlg &l) { l.TAGIT_PUTBLOCKLOCK_CMD(9, Bytes(kBlock8), 0x01); }, Hex("07 09 11 22 33 44 01") + kId4);
        u("Tag-it lock block", "TAGIT_LOCKBLOCK_CMD: ", [](TTComXDlg &l) { l.TAGIT_LOCKBLOCK_CMD(200, 0x02); },
          Hex("08 C8 02"));
        // The flags byte comes first, then 1F, then the 32-bit mask low byte first: 0x12345678
        // becomes 78 56 34 12.
        u("Tag-it SID poll: mask low byte first", "TAGIT_SID_POLL_CMD: ",
          [](TTComXDlg &l) { l.TAGIT_SID_POLL_CMD(0x1F, 0x12345678, 0); }, Hex("0A 00 1F 78 56 34 12"));
        u("Tag-it SID poll: never addressed", "TAGIT_SID_POLL_CMD: ",
          [](TTComXDlg &l) { l.TAGIT_SID_POLL_CMD(4, 0xFFFFFFFF, 0x01); }, Hex("0A 01 04 FF FF FF FF"));
        u("Tag-it quiet", "TAGIT_QUIET_CMD: ", [](TTComXDlg &l) { l.TAGIT_QUIET_CMD(0x00); }, Hex("0B 00"));
        u("Tag-it quiet, addressed", "TAGIT_QUIET_CMD: ", [](TTComXDlg &l) { l.TAGIT_QUIET_CMD(0x01); }, Hex("0B 01") + kId4);
    }
    void frames()
    {
        QFETCH(BuilderCall, call);
        QFETCH(char, code);
        QFETCH(QString, label);
        QFETCH(QByteArray, frame);
        // expectSent gets the call with its label, expected frame and request code, so one slot
        // covers every row of the table.
        expectSent(call, label, frame, code);
    }

    void optionFlagFollowsTheInventoryReads_data()
    {
        QTest::addColumn<BuilderCall>("call");
        // In the frames that carry the option, it follows bit 0x10 of the flags argument: 0x10 and
        // 0x11 give 1, while 0x01 and 0x00 give 0.
        QTest::addColumn<int>("option"); // -1: left as it was
        QTest::newRow("TI read, option") << BuilderCall([](TTComXDlg &l) { l.TI_InventoryRead(0, 0x10, 0); }) << 1;
        QTest::newRow("TI multi read") << BuilderCall([](TTComXDlg &l) { l.TI_InventoryMultiRead(0, 1, 0x01, 0); }) << 0;
        QTest::newRow("SLI read, option, addressed bits")
            << BuilderCall([](TTComXDlg &l) { l.SLI_InventoryRead(0, 1, 0x11, 0); }) << 1;
        QTest::newRow("SLI fast read") << BuilderCall([](TTComXDlg &l) { l.SLI_FastInventoryRead(0, 1, 0x00, 0); }) << 0;
        // These two builders also get flags with 0x10, yet they must leave fOptionFlag as it was.
        QTest::newRow("TI security info leaves it")
            << BuilderCall([](TTComXDlg &l) { l.TI_InventoryGetSecInfo(0, 1, 0x10, 0); }) << -1;
        QTest::newRow("my-d read leaves it") << BuilderCall([](TTComXDlg &l) { l.Myd_ReadCommand(0, 0x10); }) << -1;
    }
    void optionFlagFollowsTheInventoryReads()
    {
        QFETCH(BuilderCall, call);
        QFETCH(int, option);
        // Running once with the flag at 0 and once at 1 separates a builder that sets the expected
        // value from one that only leaves it there.
        for (int before : {0, 1}) {
            link->fOptionFlag = before;
            call(*link);
            QCOMPARE(link->fOptionFlag, option < 0 ? before : option);
        }
    }

    void refusedRequestsSendNothing_data()
    {
        QTest::addColumn<RefusedCall>("call");
        QTest::addColumn<QString>("labelStart");
        // Static so the capture-free lambdas can reach it. It has 300 bytes, so these refusals
        // come from the count, never from a short buffer.
        static const QByteArray many(300, 'z');
        // A count of 252 is refused without addressing, while 251 is sent (see
        // writeBytesAtTheLimitIsSent).
        QTest::newRow("write bytes: 252 do not fit")
            << RefusedCall([](TTComXDlg &l) { return l.ISO15693_WriteBytes(0, 252, Bytes(many), 0); }) << "ISO15693_WriteBytes: ";
        // With flags 1, the eight UID bytes also need room, so 244 is refused as well.
        QTest::newRow("write bytes, addressed: 244 do not fit")
            << RefusedCall([](TTComXDlg &l) { return l.ISO15693_WriteBytes(0, 244, Bytes(many), 1); }) << "ISO15693_WriteBytes: ";
        // The count asks for 4 bytes, but only 2 are given.
        QTest::newRow("write bytes: data short")
            << RefusedCall([](TTComXDlg &l) { return l.ISO15693_WriteBytes(0, 4, Bytes(Hex("01 02")), 0); }) << "ISO15693_WriteBytes: ";
        // A my-d write takes eight data bytes, so four are refused.
        QTest::newRow("my-d write: data short")
            << RefusedCall([](TTComXDlg &l) { return l.Myd_WriteCommand(0, Bytes(Hex("01 02 03 04")), 0); }) << "Myd_WriteCommand: ";
        // A Tag-it put block takes four data bytes, so three are refused.
        QTest::newRow("Tag-it put block: data short")
            << RefusedCall([](TTComXDlg &l) { return l.TAGIT_PUTBLOCK_CMD(0, Bytes(Hex("01 02 03")), 0); }) << "TAGIT_PUTBLOCK_CMD: ";
    }
    void refusedRequestsSendNothing()
    {
        QFETCH(RefusedCall, call);
        QFETCH(QString, labelStart);
        // LastCmdCode is preset to 'O', so the last check shows that a refused builder left it
        // untouched.
        link->LastCmdCode = 'O';
        QCOMPARE(call(*link), TTComXDlg::RequestRefused);
        // A refusal logs exactly one memo line, and that line starts with the builder's label.
        QCOMPARE(memo.LineCount(), 1);
        QVERIFY(memo.Lines().first().startsWith(labelStart));
        QCoreApplication::processEvents(); // a request sent would have arrived now
        QCOMPARE(pipe->TakeFarEndBytes(), QByteArray());
        QCOMPARE(char(link->LastCmdCode), 'O');
    }

    void writeBytesAtTheLimitIsSent()
    {
        // 251 is the largest count sent without addressing; it travels as the count byte FB.
        static const QByteArray many(251, 'q');
        link->ISO15693_WriteBytes(0, 251, Bytes(many), 0);
        // received is asked for exactly the expected frame's size, so the comparison covers the
        // whole frame and nothing more.
        QCOMPARE(received(int(Frame(0, 'x', Hex("A1 00 FB") + many + Hex("00")).size())),
                 Frame(0, 'x', Hex("A1 00 FB") + many + Hex("00")));
    }
};

QTEST_GUILESS_MAIN(CustomBuilderTest)
#include "tst_custombuilders.moc"
