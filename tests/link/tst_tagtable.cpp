/*
 * Checks how read replies fill the tag table and its grid, with every case driven through LinkRig,
 * whose host records each cell write, status text and repaint. A reply adds a row only when its
 * UID and data bytes match no entry yet; otherwise it counts up the known row. Each grid row holds
 * the row number in column 0, the read count in column 1, the data text in column 2, the UID as
 * hex in column 3 and, when enabled, an in/out mark in column 4.
 */
#include "LinkRig.h"

#include <QtTest>

namespace {
// Eight UID bytes whose last byte is n, so each n gives a distinct tag.
QByteArray uid(int n)
{
    return Hex("E0 04 00 00 00 00 00") + QByteArray(1, char(n));
}
} // namespace

class TagTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameUidCountsUp()
    {
        // Three identical replies leave one row with count 3, but the total is written only once
        // because only the first reply makes a new entry. Each reply still repaints.
        LinkRig rig;
        for (int i = 0; i < 3; ++i)
            rig.reply('L', uid(1));
        QCOMPARE(rig.link->TagRecCnt, 1);
        QCOMPARE(rig.host.grid.Cell(0, 1), QString("1"));
        QCOMPARE(rig.host.grid.Cell(1, 1), QString("3"));
        QCOMPARE(rig.host.statusTexts, (QList<QPair<int, QString>>{{1, "読みとり総数： 1"}}));
        QCOMPARE(rig.link->GridRow, 1);
        QCOMPARE(rig.host.grid.repaints, 3);
    }

    // The grid is written cell by cell in a fixed order, the status text among the writes.
    void gridWritesInOrder()
    {
        LinkRig rig;
        rig.host.fields.fUseInOutFormat = 1;
        rig.host.fields.InOutMode = 1;
        // The UID column shows the bytes in reverse: E0 04 00 00 00 00 00 01 becomes "01 00 00 00
        // 00 00 04 E0 ". The trailing 7 is the reader ID that column 4 shows when InOutMode is 1.
        rig.reply('L', uid(1) + "AB", 7);
        rig.reply('L', uid(1) + "AB", 7);
        QCOMPARE(rig.host.grid.writes,
                 (QStringList{"3,1=01 00 00 00 00 00 04 E0 ", "2,1=AB", "1,1=1", "0,1=1", "4,1=7",
                              "status 1=読みとり総数： 1", "repaint", "4,1=7", "1,1=2", "repaint"}));
        rig.host.grid.writes.clear();
        rig.host.grid.cols = 1;
        rig.host.grid.rows = 3;
        // With one column and three rows, clearing blanks rows 1 and 2 of column 0 and leaves
        // header row 0 untouched.
        rig.link->ClearTagData();
        QCOMPARE(rig.host.grid.writes, (QStringList{"0,1=", "0,2="}));
    }

    void sameUidOtherDataIsANewRow()
    {
        LinkRig rig;
        rig.reply('L', uid(1) + "A");
        rig.reply('L', uid(1) + "B");
        QCOMPARE(rig.link->TagRecCnt, 2);
        QCOMPARE(rig.host.statusTexts.last().second, QString("読みとり総数： 2"));
    }

    void listTextCountsUpFirstEntryWithThatData()
    {
        LinkRig rig;
        // The first 'D' reply makes row 1. The 'L' reply with the same data but a UID makes row 2,
        // and the second 'D' counts up row 1, the first entry with that data.
        rig.reply('D', "AB");
        rig.reply('L', uid(1) + "AB");
        rig.reply('D', "AB");
        QCOMPARE(rig.link->TagRecCnt, 2);
        QCOMPARE(rig.host.grid.Cell(1, 1), QString("2"));
        QCOMPARE(rig.host.grid.Cell(1, 2), QString("1"));
    }

    void listTextCountsUpAUidEntryWithTheSameData()
    {
        LinkRig rig;
        rig.reply('L', uid(1) + "AB");
        rig.reply('D', "AB");
        QCOMPARE(rig.link->TagRecCnt, 1);
        QCOMPARE(rig.host.grid.Cell(1, 1), QString("2"));
    }

    // Entries are told apart by their bytes, not by the text shown for them.
    void bytesThatShowAlikeAreSeparateEntries_data()
    {
        QTest::addColumn<char>("status");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        // Each pair is two different byte sequences that the grid shows as the same text.
        QTest::newRow("stray bytes, L") << 'L' << uid(1) + Hex("80") << uid(1) + Hex("A0");
        QTest::newRow("stray bytes, D") << 'D' << Hex("41 FD") << Hex("41 FE");
        QTest::newRow("one character, two codes") << 'L' << uid(1) + Hex("81 CA") << uid(1) + Hex("FA 54");
    }
    void bytesThatShowAlikeAreSeparateEntries()
    {
        QFETCH(char, status);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        LinkRig rig;
        rig.reply(status, first);
        rig.reply(status, second);
        rig.reply(status, second);
        QCOMPARE(rig.link->TagRecCnt, 2);
        QCOMPARE(rig.host.grid.Cell(2, 1), rig.host.grid.Cell(2, 2));
        QCOMPARE(rig.host.grid.Cell(1, 1), QString("1"));
        QCOMPARE(rig.host.grid.Cell(1, 2), QString("2"));
    }

    void fullTableDropsNewEntriesButCountsKnownOnes()
    {
        QTemporaryDir dir;
        FakeLinkHost host(dir.filePath("qv5.ini"));
        QFile ini(host.IniFileName());
        ini.open(QIODevice::WriteOnly);
        // MAX_REC_NO=2 caps the table at two entries, so uid(3) is dropped while a repeat of
        // uid(2) still counts up row 2.
        ini.write("[ComDebug]\nMAX_REC_NO=2\n");
        ini.close();
        PlainLogMemo memo;
        TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        host.attach(link);
        // Feeds raw frame bytes through the ring and one receive pass, as the link does with data
        // it reads.
        auto receive = [&link](const QByteArray &f) {
            link.AppendToRing(reinterpret_cast<const std::uint8_t *>(f.constData()), int(f.size()));
            link.ReceiveFrame();
        };
        receive(Frame(0, 'L', uid(1)));
        receive(Frame(0, 'L', uid(2)));
        receive(Frame(0, 'L', uid(3)));
        receive(Frame(0, 'L', uid(2)));
        QCOMPARE(link.TagRecCnt, 2);
        QCOMPARE(host.grid.Cell(3, 3), QString());
        QCOMPARE(host.grid.Cell(1, 2), QString("2"));
        QCOMPARE(host.statusTexts.last().second, QString("読みとり総数： 2"));
    }

    void twentiethEntryGrowsGridAndClearShrinksIt()
    {
        LinkRig rig;
        // The grid starts with 20 rows, a header and 19 entry rows. The 20th entry adds a row, and
        // ClearTagData shrinks the grid back to 20.
        for (int i = 1; i <= 19; ++i)
            rig.reply('L', uid(i));
        QCOMPARE(rig.host.grid.RowCount(), 20);
        rig.reply('L', uid(20));
        QCOMPARE(rig.host.grid.RowCount(), 21);
        QCOMPARE(rig.host.grid.Cell(0, 20), QString("20"));
        rig.link->ClearTagData();
        QCOMPARE(rig.host.grid.RowCount(), 20);
        QCOMPARE(rig.link->TagRecCnt, 0);
        QCOMPARE(rig.link->GridRow, 20);
        for (int row = 1; row < 20; ++row)
            for (int col = 0; col < 5; ++col)
                QVERIFY(rig.host.grid.Cell(col, row).isEmpty());
        // The total stays until the next new entry.
        QCOMPARE(rig.host.statusTexts.size(), 20);
        // After the clear the next new entry goes to row 1 and restarts the total at 1.
        rig.reply('L', uid(5));
        QCOMPARE(rig.host.grid.Cell(1, 1), QString("1"));
        QCOMPARE(rig.host.statusTexts.last().second, QString("読みとり総数： 1"));
    }

    void inOutColumn_data()
    {
        QTest::addColumn<int>("inOutMode");
        QTest::addColumn<int>("readerId");
        QTest::addColumn<QString>("mark");
        // With InOutMode 0, reader ID 1 (InCode) shows InString, 2 (OutCode) shows OutString and
        // any other ID leaves the cell empty. With mode 1, the ID itself is shown.
        QTest::newRow("in") << 0 << 1 << "IN";
        QTest::newRow("out") << 0 << 2 << "OUT";
        QTest::newRow("neither") << 0 << 3 << "";
        QTest::newRow("reader ID shown") << 1 << 3 << "3";
    }
    void inOutColumn()
    {
        QFETCH(int, inOutMode);
        QFETCH(int, readerId);
        QFETCH(QString, mark);
        LinkRig rig;
        auto &f = rig.host.fields;
        f.fUseInOutFormat = 1;
        f.InOutMode = inOutMode;
        f.InCode = 1;
        f.OutCode = 2;
        f.InString = "IN";
        f.OutString = "OUT";
        rig.receive(Frame(std::uint8_t(readerId), 'L', uid(1)));
        QCOMPARE(rig.host.grid.Cell(4, 1), mark);
        // A known entry from another reader rewrites the mark.
        rig.receive(Frame(1, 'L', uid(1)));
        QCOMPARE(rig.host.grid.Cell(4, 1), inOutMode ? QString("1") : QString("IN"));
    }

    void noInOutColumnWhenOff()
    {
        LinkRig rig;
        rig.receive(Frame(1, 'L', uid(1)));
        // Without fUseInOutFormat, column 4 is never written, not even blanked.
        QVERIFY(!rig.host.grid.cells.contains({4, 1}));
    }
};

QTEST_GUILESS_MAIN(TagTableTest)
#include "tst_tagtable.moc"
