// The simulated tag ICs: the reader's custom 'x' codes and the Tag-it 'u' requests.
#include "SimRig.h"

using namespace simtest;

namespace {

// Checks the simulated reader's tag ICs, one request and reply at a time and in short scripted
// exchanges. Each tag is a key=value string (uid, ic, blocks, text, locked and IC-specific keys)
// from which SimRig builds a tag in the field. singleRequests builds a fresh rig per data row,
// connects the host and compares the reply text to one request sent under code 'x' or 'u'. A reply
// starting with 0 echoes the sub-code and its data. A reply starting with 1 carries a status; the
// rows' own names read "1 04" as no tag answering and "1 03" as several answering at once.
constexpr const char *Myd = "uid=E005000000000001,ic=myd,blocks=4,text=ABCDEFGHIJKLMNOP,locked=3";
constexpr const char *Ti = "uid=E007000000000001,ic=ti,blocks=8,text=ABCDEFGH,locked=6";
constexpr const char *Light = "uid=E007000000000002,ic=tilight,data=0000000000000000000000000000000000000000000000000000000000000000000000000000000031000000CAFEBABE";
constexpr const char *Sli = "uid=E004010000000001,ic=sli,blocks=8,text=ABCDEFGH";
constexpr const char *Mb89 = "uid=E008000000000001,ic=mb89,blocks=4,text=0123456789ABCDEF";
constexpr const char *Lri = "uid=E002000000000001,ic=lri";
constexpr const char *Plain = "uid=E004010000000009,blocks=8";
constexpr const char *TagIt = "uid=E007000000000003,ic=tagit,id4=A1B2C3D4,icref=21,text=WXYZ1234,locked=1";

} // namespace

class SimTagIcsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void singleRequests_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("reply");
        // Turns one table row into a data row: the spaced hex request goes through hex into the
        // QByteArray column, and the reply stays as text.
        auto row = [](const char *name, const char *tag, char code, const char *request, const char *reply) {
            QTest::newRow(name) << QString::fromLatin1(tag) << code << hex(request) << QString::fromLatin1(reply);
        };
        // Eight bytes come back for block 1, 0x49 to 0x50, which is bytes 8 to 15 of the
        // sixteen-character text. A my-d block here therefore holds eight bytes, and block 0 holds
        // "ABCDEFGH".
        row("my-d read", Myd, 'x', "B0 01 00 00", "0 B0 49 4A 4B 4C 4D 4E 4F 50");
        // With blocks=4 the last block is 3, so reading block 4 fails with 05 10.
        row("my-d read past the end", Myd, 'x', "B0 04 00 00", "1 05 10");
        row("my-d write", Myd, 'x', "B1 00 00 31 32 33 34 35 36 37 38 00", "0 B1");
        // locked=3 makes block 3 read-only, so this write is refused with 05 12; the same status
        // comes back for every write to a locked block below.
        row("my-d write locked", Myd, 'x', "B1 03 00 31 32 33 34 35 36 37 38 00", "1 05 12");
        row("my-d write byte past the block", Myd, 'x', "B2 00 00 08 41 00", "1 05 10");
        row("my-d write and reread", Myd, 'x', "B3 01 00 31 32 33 34 35 36 37 38 00", "0 B3 31 32 33 34 35 36 37 38");
        row("my-d command at a plain tag", Plain, 'x', "B0 01 00 00", "1 05 01");
        // The TI blocks hold four bytes, so the eight data bytes fill blocks 2 and 3. Both are
        // free, because only block 6 is locked.
        row("TI write two blocks", Ti, 'x', "A2 02 31 32 33 34 35 36 37 38 10", "0 A2");
        // Two blocks from block 5 cover blocks 5 and 6, and block 6 is locked, so the whole write
        // is refused.
        row("TI write two blocks over a lock", Ti, 'x', "A2 05 31 32 33 34 35 36 37 38 10", "1 05 12");
        row("TI lock two blocks", Ti, 'x', "A3 00 10", "0 A3");
        // Locking blocks 6 and 7 meets the already locked block 6, and 05 11 reports a lock on a
        // locked block.
        row("TI lock two blocks, one locked", Ti, 'x', "A3 06 10", "1 05 11");
        // The UID comes back least significant byte first: E007000000000001 becomes 01 00 00 00 00
        // 00 07 E0. The four data bytes "EFGH" are block 1.
        row("TI inventory read, one slot", Ti, 'x', "A4 01 40 00", "0 A4 01 00 00 00 00 00 07 E0 45 46 47 48");
        row("TI inventory read, security", Ti, 'x', "A4 06 50 00", "0 A4 01 00 00 00 00 00 07 E0 01 00 00 00 00");
        // Start block 0 with count 01 returns eight bytes, blocks 0 and 1, so the count is one
        // less than the number of blocks read.
        row("TI inventory multi read", Ti, 'x', "A5 00 01 00 00", "0 A5 01 00 00 00 00 00 07 E0 41 42 43 44 45 46 47 48");
        row("TI inventory security info", Ti, 'x', "A7 05 01 00 00", "0 A7 01 00 00 00 00 00 07 E0 00 01");
        row("TI inventory read: AFI differs", Ti, 'x', "A4 01 60 33", "1 04");
        // The SLI tag stays silent to a TI inventory rather than answering with an error.
        row("TI inventory read at an SLI tag: silent", Sli, 'x', "A4 01 40 00", "1 04");
        row("TI write two blocks at an SLI tag", Sli, 'x', "A2 02 31 32 33 34 35 36 37 38 10", "1 05 01");
        row("SLI inventory read", Sli, 'x', "C0 00 00 00 00", "0 C0 01 00 00 00 00 01 04 E0 41 42 43 44");
        row("SLI fast inventory read", Sli, 'x', "C1 01 00 40 00", "0 C1 01 00 00 00 00 01 04 E0 45 46 47 48");
        row("SLI set EAS", Sli, 'x', "C2 00", "0 C2");
        row("SLI EAS alarm while EAS is off: silent", Sli, 'x', "C5 00", "1 04");
        row("SLI EAS locked", "uid=E004010000000001,ic=sli,eas=1,lockeas=1", 'x', "C3 00", "1 05 12");
        row("SLI lock EAS again", "uid=E004010000000001,ic=sli,lockeas=1", 'x', "C4 00", "1 05 11");
        row("SLI EAS alarm", "uid=E004010000000001,ic=sli,eas=1", 'x', "C5 00", "0 C5");
        row("MB89 EAS while on", "uid=E008000000000001,ic=mb89,eas=1", 'x', "C8 00", "0 C8");
        row("MB89 write EAS", Mb89, 'x', "C9 01 00", "0 C9");
        row("MB89 refresh", Mb89, 'x', "CA 00", "0 CA");
        // Count 01 again gives two blocks; at eight bytes each they return the whole
        // sixteen-character text.
        row("MB89 read blocks", Mb89, 'x', "CB 00 01 00", "0 CB 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46");
        row("MB89 command at an LRI tag", Lri, 'x', "CA 00", "1 05 01");
        row("LRI activate EAS", Lri, 'x', "B8 00", "0 B8");
        row("LRI pool EAS while off: silent", Lri, 'x', "BA 00", "1 04");
        row("TI Light write with password", Light, 'x',
            "A9 11 02 00 00 00 00 00 07 E0 CA FE BA BE 03 41 42 43 44", "0 A9");
        row("TI Light write with a wrong password", Light, 'x',
            "A9 11 02 00 00 00 00 00 07 E0 00 00 00 00 03 41 42 43 44", "1 05 0F");
        row("TI Light kill, another tag's UID", Light, 'x', "A8 11 09 00 00 00 00 00 07 E0 CA FE BA BE", "1 04");
        row("Tag-it get block", TagIt, 'u', "01 00 00", "0 01 57 58 59 5A");
        // The tag's id4 A1B2C3D4 is addressed least significant byte first as D4 C3 B2 A1. Block 1
        // holds "1234", the second four characters of its text.
        row("Tag-it get block by ID", TagIt, 'u', "01 01 01 D4 C3 B2 A1", "0 01 31 32 33 34");
        row("Tag-it get block, another ID", TagIt, 'u', "01 01 01 00 00 00 01", "1 04");
        // The reply is the four id bytes in the same order, followed by the icref value 21.
        row("Tag-it get version", TagIt, 'u', "03 01", "0 03 D4 C3 B2 A1 21");
        row("Tag-it put block", TagIt, 'u', "05 02 61 62 63 64 00", "0 05");
        row("Tag-it put locked block", TagIt, 'u', "05 01 61 62 63 64 00", "1 05 12");
        row("Tag-it lock locked block", TagIt, 'u', "08 01 00", "1 05 11");
        // Mask length 08 compares only the first id byte. D4 matches the tag's lowest id byte, so
        // it answers, while D5 in the next row gets silence.
        row("Tag-it SID poll, mask matches", TagIt, 'u', "0A 00 08 D4 00 00 00", "0 0A D4 C3 B2 A1");
        row("Tag-it SID poll, mask differs", TagIt, 'u', "0A 00 08 D5 00 00 00", "1 04");
        row("Tag-it request at an ISO tag: no answer", Sli, 'u', "01 00 00", "1 04");
        // A Tag-it tag ignores 'x' requests entirely, so nothing answers.
        row("Tag-it tag hears no ISO request", TagIt, 'x', "20 00 00", "1 04");
        row("Tag-it unknown operation", TagIt, 'u', "02 00", "1 05 01");
        row("Tag-it wrong length", TagIt, 'u', "01 00 00 01", "1 41");
    }
    void singleRequests()
    {
        QFETCH(QString, tag);
        QFETCH(char, code);
        QFETCH(QByteArray, request);
        QFETCH(QString, reply);
        const QByteArray text = tag.toLatin1();
        // text holds the Latin-1 bytes whose pointer the rig receives, and it stays in scope for
        // the whole test.
        SimRig rig({text.constData()});
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask(code, request), reply);
    }

    void tiLightPasswordProtection()
    {
        SimRig rig({Light});
        QVERIFY(rig.connectHost());
        // The steps depend on each other in order. Locking block 11 turns read protection on.
        // After that, only the AFI block and the password write still take data, and the read that
        // follows shows the password write landed in block 0. After the kill, the same read meets
        // silence.
        QVERIFY(rig.talk({
            {'x', "21 00 31 32 33 34 10", "0 21"},               // plain write while RP is off
            {'x', "22 0B 10", "0 22"},                            // RP: block 11 locked
            {'x', "21 00 31 32 33 34 10", "1 05 12"},            // plain writes now refused
            {'x', "21 0A 32 00 00 00 10", "0 21"},               // the AFI block stays writeable
            {'x', "A9 11 02 00 00 00 00 00 07 E0 CA FE BA BE 00 41 42 43 44", "0 A9"},
            {'x', "20 00 00", "0 20 41 42 43 44"},
            {'x', "A8 11 02 00 00 00 00 00 07 E0 CA FE BA BE", "0 A8"}, // killed
            {'x', "20 00 00", "1 04"},
        }));
    }

    void easFollowsItsCommands()
    {
        SimRig rig({Sli, Lri, Mb89});
        QVERIFY(rig.connectHost());
        // Each addressed command carries its tag's UID low byte first. MB89 write EAS with 01
        // turns EAS on and with 00 turns it off, so the final C8 alarm poll finds no tag
        // answering.
        QVERIFY(rig.talk({
            {'x', "C2 01 01 00 00 00 00 01 04 E0", "0 C2"},
            {'x', "C5 00", "1 03"}, // the other ICs answer "not supported" at the same time
            {'x', "C5 01 01 00 00 00 00 01 04 E0", "0 C5"},
            {'x', "B8 01 01 00 00 00 00 00 02 E0", "0 B8"},
            {'x', "BA 01 01 00 00 00 00 00 02 E0", "0 BA"},
            {'x', "C9 01 01 01 00 00 00 00 00 08 E0", "0 C9"},
            {'x', "C8 01 01 00 00 00 00 00 08 E0", "0 C8"},
            {'x', "C9 00 01 01 00 00 00 00 00 08 E0", "0 C9"},
            {'x', "C8 01 01 00 00 00 00 00 08 E0", "1 04"},
        }));
    }

    void tagItQuietAndSixteenSlotInventoryReads()
    {
        // Both Tag-it tags answer an unaddressed get block, and only one of them is later quieted.
        // The two TI tags give the inventory two answers.
        SimRig rig({TagIt, "uid=E007000000000004,ic=tagit,id4=00000002", Ti, "uid=E007000000000012,ic=ti,text=QRST"});
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('u', hex("01 00 00")), QString("1 03")); // two Tag-it tags answer
        QVERIFY(rig.talk({
            {'u', "0B 01 02 00 00 00", "0 0B"},
            {'u', "01 00 00", "0 01 57 58 59 5A"}, // the quiet one is silent
        }));
        // Tag-it tags ignore 'x', so only the two TI tags answer. Their UIDs end in 01 and 12, and
        // each answer arrives as a reply of its own, so the test waits for two and takes both.
        rig.host.send('x', hex("A4 00 00 00"));
        QVERIFY(rig.host.waitFor(2));
        QCOMPARE(rig.host.takeAll(), (QStringList{"0 A4 01 00 00 00 00 00 07 E0 41 42 43 44",
                                                  "0 A4 12 00 00 00 00 00 07 E0 51 52 53 54"}));
    }
};

// The test class is declared in this .cpp, so the moc output included below supplies its
// meta-object; without it the private slots would not run as tests.
QTEST_GUILESS_MAIN(SimTagIcsTest)
#include "tst_simtagics.moc"
