// The reader's read loops: acknowledged at once, then the frames of each cycle on their
// own until the loop ends; and the byte-range lock.
#include "SimRig.h"

using namespace simtest;

namespace {

constexpr const char *TagA = "uid=E004010000000001,dsfid=11,text=ABCDEFGH";
constexpr const char *TagB = "uid=E004010000000002,text=abcdefgh";
constexpr const char *UidA = "01 00 00 00 00 01 04 E0";

} // namespace

class SimLoopsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Inventory loop: an 'I' frame (DSFID, UID) per tag; "stop after data" ends it after
    // the first cycle that found one.
    void inventoryLoopStopsAfterData()
    {
        SimRig rig({TagA, TagB}, fastCycles(2));
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', "F1 01 00 00 00 00 00 00 00 00 00 00 00"), QStringLiteral("0 F1"));
        QVERIFY(rig.host.waitFor(2));
        QVERIFY(waitUntil([&] { return !rig.reader.isLooping(); }));
        QStringList frames = rig.host.takeAll();
        frames.sort();
        QCOMPARE(frames, (QStringList{"I 00 02 00 00 00 00 01 04 E0", "I 11 01 00 00 00 00 01 04 E0"}));
    }

    // Continuous with stay quiet: each tag is reported once, then it is quiet; a mask
    // leaves out the tags it does not match. Quit ends the loop with an ACK.
    void inventoryLoopQuietsWhatItFound()
    {
        SimRig rig({TagA, TagB}, fastCycles(2));
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', "F1 08 00 00 04 01 00 00 00 00 00 00 00"), QStringLiteral("0 F1"));
        QVERIFY(waitUntil([&] { return rig.tag(0xE004010000000001)->state() == TagState::Quiet; }));
        QVERIFY(rig.reader.isLooping());
        QCOMPARE(rig.host.reply('Q', "02"), QStringLiteral("0"));
        QVERIFY(!rig.reader.isLooping());
        QCOMPARE(rig.tag(0xE004010000000002)->state(), TagState::Ready);
    }

    // A cycle that finds nothing answers NACK 0x04 only when the mode bits ask for it, and
    // collisions alone NACK 0x03 unless asked not to.
    void inventoryLoopReportsEmptyAndCollidedCycles_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("frame");
        QTest::newRow("nothing, answer asked") << "F1 02 00 00 04 0F 00 00 00 00 00 00 00" << "1 04";
        QTest::newRow("collision only") << "F1 00 40 00 00 00 00 00 00 00 00 00 00" << "1 03";
    }
    void inventoryLoopReportsEmptyAndCollidedCycles()
    {
        QFETCH(QString, request);
        QFETCH(QString, frame);
        SimRig rig({TagA, TagB}, fastCycles(2));
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', request.toLatin1().constData()), QStringLiteral("0 F1"));
        QVERIFY(rig.host.waitFor(2));
        QCOMPARE(rig.host.takeAll().first(), frame);
    }

    // Read loop: 'L' frames of the addressed tag (UID, then the bytes from the block).
    void readLoopSendsTheAddressedTag()
    {
        SimRig rig({TagA, TagB}, fastCycles(2));
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', QStringLiteral("F2 00 01 01 03 00 %1").arg(UidA).toLatin1().constData()),
                 QStringLiteral("0 F2"));
        QVERIFY(rig.host.waitFor(3));
        for (const QString &f : rig.host.takeAll().mid(0, 3))
            QCOMPARE(f, QStringLiteral("L 01 00 00 00 00 01 04 E0 45 46 47"));
        QCOMPARE(rig.host.reply('Q', "01"), QStringLiteral("0"));
        QVERIFY(!rig.reader.isLooping());
    }

    // Without UID selection the UID in the request is not used: every tag is read.
    void readLoopWithoutSelectionReadsEveryTag()
    {
        SimRig rig({TagA, TagB}, fastCycles(2));
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', "F2 01 00 00 02 00 11 12 13 14 15 16 17 18"), QStringLiteral("0 F2"));
        QVERIFY(rig.host.waitFor(2));
        QVERIFY(!rig.reader.isLooping());
        QStringList frames = rig.host.takeAll();
        frames.sort();
        QCOMPARE(frames, (QStringList{"L 01 00 00 00 00 01 04 E0 41 42", "L 02 00 00 00 00 01 04 E0 61 62"}));
    }

    // Polling loop: reads kept until the polling time is over, then sent; F5 gives them
    // again with their count.
    void pollingLoopSendsAtTimeOverAndOnRequest()
    {
        SimRig rig({TagA}, fastCycles(2));
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', QStringLiteral("F4 01 00 01 00 00 02 00 %1").arg(UidA).toLatin1().constData()),
                 QStringLiteral("0 F4"));
        QVERIFY(rig.host.waitFor(1));
        QVERIFY(!rig.reader.isLooping());
        QCOMPARE(rig.host.takeAll(), QStringList{"L 01 00 00 00 00 01 04 E0 41 42"});
        QCOMPARE(rig.host.ask('x', "F5"), QStringLiteral("0 F5 01"));
        QVERIFY(rig.host.waitFor(1));
        QCOMPARE(rig.host.takeAll(), QStringList{"L 01 00 00 00 00 01 04 E0 41 42"});
        QCOMPARE(rig.host.ask('x', "F5"), QStringLiteral("0 F5 00"));
    }

    // Parameter bits: each read sent at once with the antenna number, nothing at time-over.
    void pollingLoopEachReadWithAntenna()
    {
        SimRig rig({TagA}, fastCycles(2));
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', "F4 00 07 E8 03 01 01 00"), QStringLiteral("0 F4"));
        QVERIFY(rig.host.waitFor(2));
        for (const QString &f : rig.host.takeAll().mid(0, 2))
            QCOMPARE(f, QStringLiteral("L 01 00 00 00 00 01 04 E0 00 45"));
        QCOMPARE(rig.host.reply('Q', "02"), QStringLiteral("0"));
        QCOMPARE(rig.host.ask('x', "F5"), QStringLiteral("0 F5 01"));
    }

    // Nothing read before the time is over: NACK 0x04.
    void pollingLoopWithoutTags()
    {
        SimRig rig({}, fastCycles(2));
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', "F4 00 00 01 00 00 04 00"), QStringLiteral("0 F4"));
        QVERIFY(rig.host.waitFor(1));
        QCOMPARE(rig.host.takeAll(), QStringList{"1 04"});
    }

    // The byte-range lock locks each block of the range.
    void lockBytesLocksTheRange()
    {
        SimRig rig({TagA});
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask('x', QStringLiteral("F3 02 03 01 %1").arg(UidA).toLatin1().constData()),
                 QStringLiteral("0 F3"));
        const Tag *tag = rig.tag(0xE004010000000001);
        QCOMPARE((QList<bool>{tag->isLocked(1), tag->isLocked(2), tag->isLocked(4), tag->isLocked(5)}),
                 (QList<bool>{false, true, true, false}));
    }
};

QTEST_GUILESS_MAIN(SimLoopsTest)
#include "tst_simloops.moc"
