// The simulated gate over a real loopback connection: its answers and the count records
// it pushes on its own.
#include "SimRig.h"

using namespace simtest;

class SimGateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("answer");
        QTest::newRow("count values") << 'G' << hex("07") << "0 07 2A 00 00 00 FF FF FF FF 05 00 FF FF";
        QTest::newRow("count modes") << 'G' << hex("06") << "0 06 01 00 00 00 00 00";
        QTest::newRow("three-passage record")
            << 'G' << hex("0B") << "0 0B" + QString(" 00").repeated(GateDevice::Count2Size);
        QTest::newRow("wrong length") << 'G' << hex("07 00") << "1 41";
        QTest::newRow("unknown sub-code") << 'G' << hex("7F") << "1 44";
        QTest::newRow("volume out of range") << 'G' << hex("29 10") << "1 41";
        // The reader's operating mode: command mode read, a mode written taken without change.
        QTest::newRow("operating mode read") << 'O' << hex("00") << "0 00 00 00 00";
        QTest::newRow("operating mode written") << 'N' << hex("00 01 00 00 00 05 00") << "0 00";
        QTest::newRow("operating mode read, wrong length") << 'O' << hex("00 00") << "1 41";
        QTest::newRow("other reader setting") << 'O' << hex("90 00") << "1 44";
    }
    void answers()
    {
        QFETCH(char, code);
        QFETCH(QByteArray, request);
        QFETCH(QString, answer);
        GateRig rig;
        rig.gate.counts = {42, 0xFFFFFFFF};
        rig.gate.alarms = {5, 0xFFFF};
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask(code, request), answer);
    }

    // Each push counts one person in at every gate and passage and sends both records.
    void pushSendsBothRecords()
    {
        GateRig rig;
        rig.gate.counts = {0x000000FF, 7};
        rig.gate.alarms = {3, 4};
        rig.gate.counts2 = QByteArray(GateDevice::Count2Size, '\0');
        rig.gate.counts2[12] = char(0xFF); // passage 2 in: 255
        QVERIFY(rig.connectHost());
        rig.gate.pushRecords();
        QVERIFY(rig.host.waitFor(2));
        const QStringList frames = rig.host.takeAll();
        QCOMPARE(frames[0], QStringLiteral("G 80 00 01 00 00 08 00 00 00 03 00 04 00"));
        QCOMPARE(frames[1], "G 81 01" + QString(" 00").repeated(11) + " 00 01" + QString(" 00").repeated(10) + " 01"
                                + QString(" 00").repeated(11));
    }

    void pushIntervalRepeatsAndStops()
    {
        GateRig rig;
        QVERIFY(rig.connectHost());
        rig.gate.setPushInterval(10);
        QVERIFY(rig.host.waitFor(6));
        rig.gate.setPushInterval(0);
        const quint32 pushes = rig.gate.counts[0];
        QVERIFY(pushes >= 3);
        // After the stop the gate answers and counts no more pushes.
        QVERIFY(rig.host.reply('G', "07").startsWith(QStringLiteral("0 07 ")));
        QCOMPARE(rig.gate.counts[0], pushes);
    }
};

QTEST_GUILESS_MAIN(SimGateTest)
#include "tst_simgate.moc"
