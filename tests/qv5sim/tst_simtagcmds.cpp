// The simulated reader's tag requests over a real loopback socket: ISO/IEC
// 15693 through 'x', transparent frames, 'R' / 'J', and the automatic modes.
#include "SimRig.h"

using namespace simtest;

namespace {

// UIDs as they travel, least significant byte first.
constexpr const char *UidA = "01 00 00 00 00 01 04 E0";
// The bytes here are reversed from UidANumber, so UidA, 01 … E0, is the same tag as
// E004010000000001.
constexpr const char *UidB = "02 00 00 00 00 01 04 E0";
constexpr quint64 UidANumber = 0xE004010000000001;
constexpr const char *TagA = "uid=E004010000000001,blocks=8,size=4,text=ABCDEFGHIJKL";
constexpr const char *TagB = "uid=E004010000000002,blocks=8,size=4,text=WXYZ";

// Each part is converted from hex on its own, so a command head and a UID can be written
// separately and joined.
QByteArray cat(std::initializer_list<const char *> parts)
{
    QByteArray out;
    for (const char *p : parts)
        out += hex(p);
    return out;
}

QString answer(std::initializer_list<const char *> parts)
{
    // This gives the same spaced upper-case hex that reply strings such as "i …" and "d …" use.
    return QString::fromLatin1(cat(parts).toHex(' ').toUpper());
}

} // namespace

class SimTagCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inventoryFindsEveryTag();
    void oneSlotInventory_data();
    void oneSlotInventory();
    void inventoryWithReaderAfi();
    void inventory2CountsAndLists();
    void inventory2ListTakesSeveralFrames();
    void stayQuietSelectAndReset();
    void addressing_data();
    void addressing();
    void blockCommands_data();
    void blockCommands();
    void readsNoMoreThanOneFrameHolds();
    void writesReadBack();
    void readerBlockSizeMustFitTheTag();
    void transparentFrames_data();
    void transparentFrames();
    void transparentStayQuietSilencesTag();
    void simpleReadAndDataWrite();
    void dataWriteHonoursLocks();
    void autoScanReportsEachTagOnce();
    void autoScanContinuousRepeats();
    void continuousInventorySendsLists();
    void loopModeSendsReadWindow();
    void restartResumesStoredAutomaticMode();
    void pollingWriteWritesEachTagOnce();
};

// Two UIDs share their low nibble and collide in the first round.
void SimTagCommandsTest::inventoryFindsEveryTag()
{
    // Tags 11 and 21 share the low nibble 1, so they collide in the first round. The test checks
    // that each tag still gets its own reply frame, in the listed order.
    SimRig rig({"uid=E004010000000011,dsfid=0A", "uid=E004010000000021,dsfid=0B",
                "uid=E004010000000002,dsfid=0C"});
    QVERIFY(rig.connectHost());
    rig.host.send('x', hex("01 00"));
    QVERIFY(rig.host.waitFor(3));
    QCOMPARE(rig.host.takeAll(),
             (QStringList{"0 01 0A 11 00 00 00 00 01 04 E0", "0 01 0B 21 00 00 00 00 01 04 E0",
                          "0 01 0C 02 00 00 00 00 01 04 E0"}));
    // 'O' 53 reports three found tags, and 54 02 returns the tag with DSFID 0B, the second one
    // listed. 54 04 lies beyond the list and fails with 1 41. 50 gives the current UID, that of
    // the last tag found.
    QVERIFY(rig.talk({
        {'O', "53", "0 53 03"},
        {'O', "54 02", "0 54 02 0B 21 00 00 00 00 01 04 E0"},
        {'O', "54 04", "1 41"},
        {'O', "50", "0 50 02 00 00 00 00 01 04 E0"},
    }));
}

void SimTagCommandsTest::oneSlotInventory_data()
{
    QTest::addColumn<int>("tags");
    QTest::addColumn<QString>("reply");
    QTest::newRow("no tag") << 0 << "1 04";
    // The reply is the status, the echoed command 01, the DSFID and then the UID. Two tags in one
    // slot give 1 03 instead of a UID.
    QTest::newRow("one tag") << 1 << "0 01 00 01 00 00 00 00 01 04 E0";
    QTest::newRow("two tags collide") << 2 << "1 03";
}

void SimTagCommandsTest::oneSlotInventory()
{
    QFETCH(int, tags);
    QFETCH(QString, reply);
    SimRig rig;
    const char *descriptions[] = {TagA, TagB};
    for (int i = 0; i < tags; ++i)
        rig.reader.field().add(tagOf(descriptions[i]));
    QVERIFY(rig.connectHost());
    // Bit 40 in the inventory's option byte asks for a single slot, which the three rows use to
    // tell empty, single and colliding fields apart.
    QCOMPARE(rig.host.ask('x', "01 40"), reply);
}

void SimTagCommandsTest::inventoryWithReaderAfi()
{
    SimRig rig({"uid=E004010000000001,afi=10", "uid=E004010000000002,afi=20"});
    QVERIFY(rig.connectHost());
    // 'N' 51 sets the reader's AFI to 20. Bit 20 in the inventory's option byte applies it, so
    // only B, with AFI 20, answers, with or without the one-slot bit 40.
    QCOMPARE(rig.host.ask('N', "51 20"), QStringLiteral("0 51"));
    QCOMPARE(rig.host.ask('x', "01 20"), QStringLiteral("0 01 00 ") + UidB);
    QCOMPARE(rig.host.ask('x', "01 60"), QStringLiteral("0 01 00 ") + UidB);
    // Once the reader's AFI is 30, no tag matches, and the AFI inventory reports 1 04.
    QVERIFY(rig.talk({
        {'N', "51 30", "0 51"},
        {'x', "01 20", "1 04"},
    }));
}

void SimTagCommandsTest::inventory2CountsAndLists()
{
    SimRig rig({TagA, TagB});
    QVERIFY(rig.connectHost());
    // The last byte 01 asks for the UID list. The count comes first, then an 'i' frame whose first
    // byte is the number of UIDs it carries.
    rig.host.send('x', hex("F0 00 01"));
    QVERIFY(rig.host.waitFor(2));
    QCOMPARE(rig.host.takeAll(), (QStringList{"0 F0 02", "i " + answer({"02 00 00", UidA, UidB})}));
    // Without the list: the count, and the next answer is the next request's.
    rig.host.send('x', hex("F0 00 00"));
    rig.host.send('O', hex("09"));
    QVERIFY(rig.host.waitFor(2));
    QCOMPARE(rig.host.takeAll(), (QStringList{"0 F0 02", "0 09 D5"}));
    // The count stored by the inventory is kept, so 'O' 53 still reports two tags.
    QCOMPARE(rig.host.ask('O', "53"), QStringLiteral("0 53 02"));
}

void SimTagCommandsTest::inventory2ListTakesSeveralFrames()
{
    SimRig rig;
    for (int i = 0; i < 40; ++i)
        rig.reader.field().add(tagOf(qPrintable(QStringLiteral("uid=E0040100000000%1").arg(i + 0x40, 2, 16))));
    QVERIFY(rig.connectHost());
    rig.host.send('x', hex("F0 00 01"));
    QVERIFY(rig.host.waitFor(3));
    // The count is 28 hex, 40 tags, before any list frame.
    QCOMPARE(text(rig.host.frames[0]), QStringLiteral("0 F0 28"));
    QCOMPARE(rig.host.frames[1].code, quint8('i'));
    // Each 'i' frame has 3 header bytes plus 8 bytes per UID. The 40 UIDs are split into 31 in the
    // first frame and 9 in the second.
    QCOMPARE(rig.host.frames[1].data.size(), 3 + 31 * 8);
    QCOMPARE(quint8(rig.host.frames[1].data[0]), quint8(31));
    QCOMPARE(rig.host.frames[2].data.size(), 3 + 9 * 8);
    QCOMPARE(quint8(rig.host.frames[2].data[0]), quint8(9));
}

void SimTagCommandsTest::stayQuietSelectAndReset()
{
    SimRig rig({TagA, TagB});
    QVERIFY(rig.connectHost());
    // The builder puts A's UID after a command and its option byte. Stay Quiet, 02, and Select,
    // 25, take the UID even with option byte 00.
    const auto uidA = [](const char *head) { return cat({head, UidA}); };
    QCOMPARE(rig.host.ask('x', uidA("02 00")), QStringLiteral("0 02"));
    QCOMPARE(rig.tag(UidANumber)->state(), TagState::Quiet);
    QVERIFY(rig.talk({
        {'x', "F0 00 00", "0 F0 01"},
        {'x', "20 00 00", "0 20 57 58 59 5A"}, // B alone answers
    }));
    // A quiet tag still answers when addressed by its UID, option bit 01.
    QCOMPARE(rig.host.ask('x', uidA("20 00 01")), QStringLiteral("0 20 41 42 43 44"));

    // 26 is Reset To Ready. A answers the inventory again, and the count returns to 2.
    QCOMPARE(rig.host.ask('x', uidA("26 01")), QStringLiteral("0 26"));
    QCOMPARE(rig.tag(UidANumber)->state(), TagState::Ready);
    QCOMPARE(rig.host.ask('x', "F0 00 00"), QStringLiteral("0 F0 02"));

    QCOMPARE(rig.host.ask('x', uidA("25 00")), QStringLiteral("0 25"));
    QCOMPARE(rig.tag(UidANumber)->state(), TagState::Selected);
    // Option bit 04 sends the read to the selected tag only.
    QCOMPARE(rig.host.ask('x', "20 00 04"), QStringLiteral("0 20 41 42 43 44"));
    QCOMPARE(rig.host.ask('x', cat({"25 00", UidB})), QStringLiteral("0 25"));
    QCOMPARE(rig.tag(UidANumber)->state(), TagState::Ready);
    // Selecting B put A back to Ready. Reset with bit 04 then resets the selected B, after which
    // no tag answers a select-flag read.
    QVERIFY(rig.talk({
        {'x', "20 00 04", "0 20 57 58 59 5A"},
        {'x', "26 04", "0 26"}, // the selected one
        {'x', "20 00 04", "1 04"},
    }));
}

void SimTagCommandsTest::addressing_data()
{
    QTest::addColumn<char>("setupCode");
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("reply");
    const QByteArray none;
    // Each setup row runs first and must answer with status 0. Without a UID, both tags answer the
    // read at once and collide, 1 03.
    QTest::newRow("no UID, two tags answer") << '\0' << none << hex("20 00 00") << "1 03";
    QTest::newRow("UID of A in the request") << '\0' << none << cat({"20 00 01", UidA}) << "0 20 41 42 43 44";
    QTest::newRow("UID of B in the request") << '\0' << none << cat({"20 00 01", UidB}) << "0 20 57 58 59 5A";
    // No tag has UID …09, so the reply is 1 04.
    QTest::newRow("UID of no tag") << '\0' << none << cat({"20 00 01", "09 00 00 00 00 01 04 E0"}) << "1 04";
    // 'N' 50 stores the reader's current UID. Option bit 02 addresses it, and bit 08 also uses the
    // current UID, as the next row shows with A.
    QTest::newRow("reader's current UID") << 'N' << cat({"50", UidB}) << hex("20 00 02") << "0 20 57 58 59 5A";
    QTest::newRow("address flag, current UID") << 'N' << cat({"50", UidA}) << hex("20 00 08")
                                               << "0 20 41 42 43 44";
    QTest::newRow("current UID from the last inventory") << 'x' << hex("01 00") << hex("20 00 02")
                                                         << "0 20 57 58 59 5A";
    // A Select through 'x' 25 makes B the tag that the select bit 04 reaches.
    QTest::newRow("select flag, B selected") << 'x' << cat({"25 00", UidB}) << hex("20 00 04")
                                             << "0 20 57 58 59 5A";
    QTest::newRow("select flag, none selected") << '\0' << none << hex("20 00 04") << "1 04";
    // For a write, the option byte comes after the block data and is followed by the UID.
    QTest::newRow("addressed write") << '\0' << none << cat({"21 01 31 32 33 34 01", UidB}) << "0 21";
}

void SimTagCommandsTest::addressing()
{
    QFETCH(char, setupCode);
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, request);
    QFETCH(QString, reply);
    SimRig rig({TagA, TagB});
    QVERIFY(rig.connectHost());
    if (setupCode) {
        rig.host.send(setupCode, setup);
        QVERIFY(rig.host.waitFor(1));
        QVERIFY(rig.host.takeAll().first().startsWith(QLatin1Char('0')));
    }
    QCOMPARE(rig.host.ask('x', request), reply);
}

void SimTagCommandsTest::blockCommands_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("reply");
    // The tag: 8 blocks of 4 bytes, "ABCDEFGHIJKL", block 2 and the AFI locked, DSFID 07.
    QTest::newRow("read block 1") << hex("20 01 00") << "0 20 45 46 47 48";
    QTest::newRow("read locked block, option") << hex("20 02 10") << "0 20 01 49 4A 4B 4C";
    // Tag errors come back as 1 05 followed by the tag's ISO code: 10 out of range, 11 already
    // locked, 12 locked.
    QTest::newRow("read past the end") << hex("20 08 00") << "1 05 10";
    QTest::newRow("write block 1") << hex("21 01 31 32 33 34 00") << "0 21";
    QTest::newRow("write locked block") << hex("21 02 31 32 33 34 10") << "1 05 12";
    QTest::newRow("lock block 3") << hex("22 03 10") << "0 22";
    QTest::newRow("lock locked block") << hex("22 02 10") << "1 05 11";
    // "00 01" is two blocks, 0 and 1, which hold ABCDEFGH.
    QTest::newRow("read blocks 0-1") << hex("23 00 01 00") << "0 23 41 42 43 44 45 46 47 48";
    QTest::newRow("read blocks 1-2, option") << hex("23 01 01 10") << "0 23 00 45 46 47 48 01 49 4A 4B 4C";
    QTest::newRow("write blocks 3-4") << hex("24 03 01 31 32 33 34 35 36 37 38 00") << "0 24";
    // Blocks 1 and 2 include the locked block 2, so the whole write is refused.
    QTest::newRow("write blocks 1-2") << hex("24 01 01 31 32 33 34 35 36 37 38 00") << "1 05 12";
    QTest::newRow("write locked AFI") << hex("27 33 10") << "1 05 12";
    QTest::newRow("lock locked AFI") << hex("28 10") << "1 05 11";
    QTest::newRow("write DSFID") << hex("29 44 10") << "0 29";
    QTest::newRow("lock DSFID") << hex("2A 10") << "0 2A";
    // After the UID come DSFID 07, AFI 00, 8 blocks as 07, 4 bytes as 03, and IC reference 00.
    QTest::newRow("system information") << hex("2B 00") << "0 2B 0F 01 00 00 00 00 01 04 E0 07 00 07 03 00";
    // "00 03" is blocks 0 to 3, and only block 2 reports 01. Starting at 06, the same count runs
    // past block 7.
    QTest::newRow("block security 0-3") << hex("2C 00 03 00") << "0 2C 00 00 01 00";
    QTest::newRow("security past the end") << hex("2C 06 03 00") << "1 05 10";
    // A0 reads a byte count starting at a block. 6 bytes from block 1 run into block 2 and give
    // EFGHIJ.
    QTest::newRow("read 6 bytes from block 1") << hex("A0 01 06 00") << "0 A0 45 46 47 48 49 4A";
    // Block 7 is the last, with 4 bytes, so 5 bytes overrun the memory. The A1 row's 6 bytes from
    // block 1 reach the locked block 2.
    QTest::newRow("read bytes past the end") << hex("A0 07 05 00") << "1 05 10";
    QTest::newRow("write bytes over the lock") << hex("A1 01 06 31 32 33 34 35 36 00") << "1 05 12";
}

void SimTagCommandsTest::blockCommands()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, reply);
    SimRig rig({"uid=E004010000000001,blocks=8,size=4,text=ABCDEFGHIJKL,locked=2,lockafi=1,dsfid=07"});
    QVERIFY(rig.connectHost());
    QCOMPARE(rig.host.ask('x', request), reply);
}

void SimTagCommandsTest::readsNoMoreThanOneFrameHolds()
{
    SimRig rig({"uid=E004010000000001,blocks=256,size=4"});
    QVERIFY(rig.connectHost());
    // "3E" reads 63 blocks, 252 bytes, and each byte takes three characters, " XX", in the reply
    // text. 64 blocks, 3F, are refused with 1 41, and so is FF with the option flag.
    QCOMPARE(rig.host.ask('x', "23 00 3E 00").size(), QStringLiteral("0 23").size() + 3 * 63 * 4);
    QVERIFY(rig.talk({
        {'x', "23 00 3F 00", "1 41"},
        {'x', "23 00 FF 10", "1 41"},
    }));
}

void SimTagCommandsTest::writesReadBack()
{
    SimRig rig({"uid=E004010000000001,blocks=8,size=4,text=ABCDEFGHIJKLMNOPQRSTUVWX"});
    QVERIFY(rig.connectHost());
    // Block 0 becomes "0123", blocks 2-3 "abcdefgh", and 3 bytes at block 5 become "xyz". Then 27
    // sets the AFI to 5A.
    QVERIFY(rig.talk({
        {'x', "21 00 30 31 32 33 00", "0 21"},
        {'x', "24 02 01 61 62 63 64 65 66 67 68 00", "0 24"},
        {'x', "A1 05 03 78 79 7A 00", "0 A1"},
        {'x', "27 5A 00", "0 27"},
    }));
    // Block 5 keeps its last original byte X (58), since only three of its four bytes were
    // written. Blocks 1 and 4 keep EFGH and QRST.
    QCOMPARE(rig.host.ask('x', "23 00 05 00"),
             QStringLiteral("0 23 30 31 32 33 45 46 47 48 61 62 63 64 65 66 67 68 51 52 53 54 78 79 7A 58"));
    // The DSFID stays 00, and the AFI written above shows up as 5A.
    QCOMPARE(rig.host.ask('x', "2B 00"), QStringLiteral("0 2B 0F 01 00 00 00 00 01 04 E0 00 5A 07 03 00"));
}

// The reader takes in as many bytes per block as its block size parameter says.
void SimTagCommandsTest::readerBlockSizeMustFitTheTag()
{
    SimRig rig({"uid=E008000000000001,blocks=4,size=8,text=ABCDEFGH"});
    QVERIFY(rig.connectHost());
    // The reader still takes 4-byte blocks while the tag has 8-byte blocks. The read fails with 1
    // 03, and the 4-byte write draws the tag's code 02 for block data that is too short. After 'N'
    // AC 08, both match.
    QVERIFY(rig.talk({
        {'x', "20 00 00", "1 03"},
        {'x', "21 00 31 32 33 34 00", "1 05 02"},
        {'N', "AC 08", "0 AC"},
        {'x', "20 00 00", "0 20 41 42 43 44 45 46 47 48"},
        {'x', "21 01 31 32 33 34 35 36 37 38 00", "0 21"},
    }));
}

void SimTagCommandsTest::transparentFrames_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("reply");
    // 00, timing, answer length, ISO frame with its CRC (low byte first)
    QTest::newRow("read block 1") << hex("00 01 07 03 20 01 12 1B") << "0 00 00 45 46 47 48 1A A2";
    QTest::newRow("wrong CRC") << hex("00 01 07 03 20 01 12 1C") << "1 01";
    QTest::newRow("answer longer than announced") << hex("00 01 09 03 20 01 12 1B") << "1 03";
    // Block 63 hex does not exist on an 8-block tag, so the tag's error comes back as 1 05 10.
    QTest::newRow("tag error") << hex("00 01 07 03 20 63 06 5B") << "1 05 10";
    // Flags 43 add the option flag to 03. The answer is flags 00 plus two CRC bytes, matching the
    // announced length 03.
    QTest::newRow("write, option flag") << hex("00 02 03 43 21 01 57 58 59 5A 31 57") << "0 00 00 78 F0";
    QTest::newRow("too short for a frame") << hex("00 01 07 03 20") << "1 41";
}

void SimTagCommandsTest::transparentFrames()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, reply);
    SimRig rig({TagA});
    QVERIFY(rig.connectHost());
    QCOMPARE(rig.host.ask('x', request), reply);
}

void SimTagCommandsTest::transparentStayQuietSilencesTag()
{
    SimRig rig({TagA});
    QVERIFY(rig.connectHost());
    // flags 23 (address), Stay Quiet, UID, CRC; no answer expected
    QCOMPARE(rig.host.ask('x', cat({"00 00 00 23 02", UidA, "53 7B"})), QStringLiteral("0 00"));
    QCOMPARE(rig.tag(UidANumber)->state(), TagState::Quiet);
    QCOMPARE(rig.host.ask('x', "01 40"), QStringLiteral("1 04"));
}

void SimTagCommandsTest::simpleReadAndDataWrite()
{
    SimRig rig({"uid=E004010000000001,blocks=8,size=4,text=OLD TEXT LONGER"});
    QVERIFY(rig.connectHost());
    // 'J' writes the bytes after the four leading zero bytes from the start of memory, and 'R'
    // reads them back as a 'D' frame.
    QVERIFY(rig.talk({
        {'J', "00 00 00 00 48 45 4C 4C 4F", "0"},
        {'R', "", "D 48 45 4C 4C 4F"},
    }));
    // A zero byte is stored after HELLO, and bytes 6 to 8 keep "XT " from the old text. So 'R'
    // stops at that zero.
    QCOMPARE(rig.tag(UidANumber)->contents().memory.left(9), QByteArray("HELLO\0XT ", 9));
    // SysMode bit 5: UID with the data
    QCOMPARE(rig.host.ask('N', "00 00 00 20 01 00 05"), QStringLiteral("0 00"));
    QCOMPARE(rig.host.ask('R', ""), "d " + answer({UidA, "48 45 4C 4C 4F"}));

    // Without anticollision only the first tag is read; with it, every tag.
    rig.reader.field().add(tagOf(TagB));
    QCOMPARE(rig.host.ask('R', ""), "d " + answer({UidA, "48 45 4C 4C 4F"}));
    // Adding bit 04, anticollision, to bit 20 makes 'R' answer once per tag. B's text is followed
    // by zeros, so its data ends after WXYZ.
    rig.host.ask('N', "00 00 00 24 01 00 05");
    rig.host.send('R', {});
    QVERIFY(rig.host.waitFor(2));
    QCOMPARE(rig.host.takeAll(),
             (QStringList{"d " + answer({UidA, "48 45 4C 4C 4F"}), "d " + answer({UidB, "57 58 59 5A"})}));

    // With no tag in the field, both 'R' and 'J' report 1 04.
    rig.reader.field().clear();
    QVERIFY(rig.talk({
        {'R', "", "1 04"},
        {'J', "00 00 00 00 41", "1 04"},
    }));
}

void SimTagCommandsTest::dataWriteHonoursLocks()
{
    SimRig rig({"uid=E004010000000001,blocks=2,size=4,locked=1"});
    QVERIFY(rig.connectHost());
    // Three bytes plus the stored zero fill block 0. Five bytes plus the zero reach the locked
    // block 1, code 12. Nine plus the zero exceed the 8-byte memory, code 10. 'R' still returns
    // ABC, so the refused writes left block 0 unchanged.
    QVERIFY(rig.talk({
        {'J', "00 00 00 00 41 42 43", "0"},
        {'J', "00 00 00 00 41 42 43 44 45", "1 05 12"},
        {'J', "00 00 00 00 41 42 43 44 45 46 47 48 49", "1 05 10"},
        {'R', "", "D 41 42 43"},
    }));
}

// Single read (SysMode bit 3 clear), anticollision and buzzer on.
void SimTagCommandsTest::autoScanReportsEachTagOnce()
{
    SimRig rig({TagA}, fastCycles());
    QVERIFY(rig.connectHost());
    // Mode 01 makes the reader scan on its own, and SysMode 14 sets anticollision and the buzzer.
    QCOMPARE(rig.host.ask('N', "00 01 00 14 01 00 01"), QStringLiteral("0 00"));
    QVERIFY(rig.reader.isWorkingAlone());
    const QString frameA = QStringLiteral("D 41 42 43 44 45 46 47 48 49 4A 4B 4C");
    const QString frameB = QStringLiteral("D 57 58 59 5A");
    QStringList seen;
    const auto until = [&](const QString &frame) {
        return waitUntil([&] { seen += rig.host.takeAll(); return seen.contains(frame); });
    };
    QVERIFY(until(frameA));
    rig.reader.field().add(tagOf(TagB)); // a tag comes into the field
    QVERIFY(until(frameB));
    // A stays in the field, yet its frame appears only once. The buzzer sounds once for each newly
    // reported tag.
    QCOMPARE(seen, (QStringList{frameA, frameB})); // A is not reported again
    QCOMPARE(rig.reader.buzzerCount(), 2);

    // Setting mode 00 ends the automatic scanning.
    QCOMPARE(rig.host.reply('N', "00 00 00 14 01 00 01"), QStringLiteral("0 00"));
    QVERIFY(!rig.reader.isWorkingAlone());
}

void SimTagCommandsTest::autoScanContinuousRepeats()
{
    SimRig rig({TagA}, fastCycles());
    QVERIFY(rig.connectHost());
    // SysMode 28 sets continuous reading (bit 3) and the UID with the data (bit 5), so A's 'd'
    // frame repeats. The buzzer bit is clear, so the count stays 0.
    QCOMPARE(rig.host.ask('N', "00 01 00 28 01 00 01"), QStringLiteral("0 00"));
    QVERIFY(rig.host.waitFor(3));
    const QString frame = "d " + answer({UidA, "41 42 43 44 45 46 47 48 49 4A 4B 4C"});
    const QStringList got = rig.host.takeAll();
    QCOMPARE(got.mid(0, 3), (QStringList{frame, frame, frame}));
    QCOMPARE(rig.reader.buzzerCount(), 0);
}

void SimTagCommandsTest::continuousInventorySendsLists()
{
    SimRig rig({TagA, TagB}, fastCycles());
    QVERIFY(rig.connectHost());
    // Mode 50 repeats the inventory and sends the same 'i' list each round.
    QCOMPARE(rig.host.ask('N', "00 50 00 18 01 00 01"), QStringLiteral("0 00"));
    QVERIFY(rig.host.waitFor(2));
    const QString list = "i " + answer({"02 00 00", UidA, UidB});
    QCOMPARE(rig.host.takeAll().mid(0, 2), (QStringList{list, list}));
    // While the mode runs, 'O' 53 still answers with the count. 'Q' 01 stops the mode and resets
    // the operating mode to 0.
    QCOMPARE(rig.host.reply('O', "53"), QStringLiteral("0 53 02"));
    QCOMPARE(rig.host.reply('Q', "01"), QStringLiteral("0"));
    QVERIFY(!rig.reader.isWorkingAlone());
    QCOMPARE(rig.reader.operatingMode(), quint8(0));
}

// 'L' frames: UID and the window of area-2 word 4 (start block, length).
void SimTagCommandsTest::loopModeSendsReadWindow()
{
    SimRig rig({TagA}, fastCycles());
    QVERIFY(rig.connectHost());
    // 'N' 72 writes word 4 of area 2, and mode 58 then sends 'L' frames.
    QVERIFY(rig.talk({
        {'N', "72 04 01 02 03", "0 72"},
        {'N', "00 58 00 18 01 00 01", "0 00"},
    }));
    QVERIFY(rig.host.waitFor(1));
    // The data is IJK, the first three bytes of block 2 of TagA.
    QCOMPARE(text(rig.host.frames.first()), "L " + answer({UidA, "49 4A 4B"}));
}

void SimTagCommandsTest::restartResumesStoredAutomaticMode()
{
    SimRig rig({TagA}, fastCycles());
    QVERIFY(rig.connectHost());
    // Leading byte 10 stores the mode, 50, and starts it. The next request stops the running mode.
    QCOMPARE(rig.host.ask('N', "10 50 00 18 01 00 01"), QStringLiteral("0 10"));
    QCOMPARE(rig.host.reply('N', "00 00 00 18 01 00 01"), QStringLiteral("0 00"));
    QVERIFY(!rig.reader.isWorkingAlone());
    // 'N' 9D restarts the reader, which resumes the stored mode 50 without a new mode request.
    QCOMPARE(rig.host.ask('N', "9D"), QStringLiteral("0 9D"));
    QVERIFY(rig.reader.isWorkingAlone());
    QCOMPARE(rig.reader.operatingMode(), quint8(0x50));
}

// Mode 0x23: block 3, two bytes "HI", unaddressed.
void SimTagCommandsTest::pollingWriteWritesEachTagOnce()
{
    SimRig rig({TagA}, fastCycles());
    QVERIFY(rig.connectHost());
    QCOMPARE(rig.host.ask('N', "00 23 00 14 01 00 01 03 02 48 49 00"), QStringLiteral("0 00"));
    // Block 3 covers bytes 12 to 15. "HI" is stored there and the remaining two bytes of the block
    // become zeros.
    QTRY_COMPARE(rig.tag(UidANumber)->contents().memory.mid(12, 4), QByteArray("HI\0\0", 4));
    // 'O' 00 echoes the mode's system parameters, without the block and data bytes that followed
    // them.
    QCOMPARE(rig.host.reply('O', "00"), QStringLiteral("0 00 23 00 14 01 00 01"));
}

QTEST_GUILESS_MAIN(SimTagCommandsTest)
#include "tst_simtagcmds.moc"
