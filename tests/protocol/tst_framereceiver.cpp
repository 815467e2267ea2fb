/*
 * Tests the frame checksum, the 16-bit CRC and the receiver that pulls frames out of a byte
 * stream. Bytes go in through Append into the receiver's ring buffer, and each ReceiveFrame pass
 * hands complete frames and log lines to the two Sinks callbacks. ReceiverRig records both, in
 * order, so a test can compare frames and log together. Several tests read or set the receiver's
 * pointers and flags directly, so they depend on those public fields keeping their meaning.
 */
#include "FrameBytes.h"
#include "protocol/FrameCodec.h"
#include "protocol/FrameReceiver.h"

#include <QtTest>

// Runs receive passes and records what they hand on.
struct ReceiverRig {
    // Receives every byte fed by feed() and idle().
    FrameReceiver rx;
    QList<QByteArray> frames;
    QStringList log;
    // Frames and text lines go into one log so their order can be checked; each frame shows as
    // "<frame>".
    FrameReceiver::Sinks sinks{
        [this](std::span<const std::uint8_t> f) {
            // Copies the bytes, so the list holds its own copy of each frame.
            frames.append(QByteArray(reinterpret_cast<const char *>(f.data()), static_cast<qsizetype>(f.size())));
            log.append(QStringLiteral("<frame>"));
        },
        [this](const QString &line) { log.append(line); },
    };

    // Append must take every byte, or the row fails before the pass runs; dispRecInfo false keeps
    // the "RX:" lines out of the log.
    void feed(const QByteArray &bytes, bool dispRecInfo = true)
    {
        QCOMPARE(rx.Append(reinterpret_cast<const std::uint8_t *>(bytes.constData()), int(bytes.size())),
                 int(bytes.size()));
        rx.ReceiveFrame(dispRecInfo, sinks);
    }
    // Passes with no new bytes, as a silent line would give.
    void idle(int calls)
    {
        for (int i = 0; i < calls; ++i)
            rx.ReceiveFrame(true, sinks);
    }
};

class FrameReceiverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The sum is the byte sum from STX through ETX: 02+00+51+01+00+03 = 0x57, followed by CR 0D.
    void frameSum()
    {
        const QByteArray f = Hex("02 00 51 01 00 03 57 0D");
        QCOMPARE(CalcFrameSum(Bytes(f).data()), std::uint8_t(0x57));
        QCOMPARE(Frame(0x00, 'Q', Hex("00")), f);
    }

    // The count is cast to uint8_t, so 256 becomes 0 and gives the same 0x0000 as "no bytes".
    void crc16_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("crc");
        QTest::newRow("check value") << QByteArray("123456789") << 9 << 0x906E;
        QTest::newRow("no bytes") << QByteArray("123") << 0 << 0x0000;
        QTest::newRow("count is 8-bit") << QByteArray(257, 'a') << 256 << 0x0000;
        QTest::newRow("inventory request") << Hex("26 01 00") << 3 << 0x0AF6;
    }
    void crc16()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, count);
        QFETCH(int, crc);
        QCOMPARE(int(CalcCRC16(Bytes(data).data(), static_cast<std::uint8_t>(count))), crc);
    }

    // Each chunk is appended and followed by one receive pass.
    void receive_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QStringList>("log");
        const QByteArray ack = Hex("02 01 30 00 03 36 0D");
        const QByteArray ack2 = Frame(0x02, '0', Hex("21"));
        // The frame goes out in the pass that completes it, and before that pass's "RX:" line.
        QTest::newRow("split over three passes")
            << QList<QByteArray>{Hex("02 01 30"), Hex("00 03"), Hex("36 0D")} << QList<QByteArray>{ack}
            << QStringList{"RX:02 01 30 ", "RX:00 03 ", "<frame>", "RX:36 0D "};
        QTest::newRow("two frames in one pass")
            << QList<QByteArray>{ack + ack2} << QList<QByteArray>{ack, ack2}
            << QStringList{"<frame>", "<frame>", "RX:" + QString(ack.toHex(' ').toUpper()) + " " + QString(ack2.toHex(' ').toUpper()) + " "};
        // Seven bytes: STX, ID, code, LEN 0, ETX, sum, CR.
        QTest::newRow("LEN 0 is complete after seven bytes")
            << QList<QByteArray>{ack} << QList<QByteArray>{ack} << QStringList{"<frame>", "RX:02 01 30 00 03 36 0D "};
        // 0E sits where CR belongs, so that frame is dropped and hunting resumes at the next STX.
        QTest::newRow("missing CR, then a new frame")
            << QList<QByteArray>{Hex("02 01 30 00 03 36 0E") + ack} << QList<QByteArray>{ack}
            << QStringList{"ERROR： NO CR_CODE", "<frame>", "RX:02 01 30 00 03 36 0E 02 01 30 00 03 36 0D "};
        // Here the sum should be 02+01+30+01+41+03 = 0x78, not 0x36.
        QTest::newRow("wrong sum") << QList<QByteArray>{Hex("02 01 30 01 41 03 36 0D")} << QList<QByteArray>{}
                                   << QStringList{"SUM EEROR", "RX:02 01 30 01 41 03 36 0D "};
        // 02+01+30+00+04 = 0x37 matches the sum byte, yet ETX is 04, and the log still says "SUM
        // EEROR".
        QTest::newRow("right sum, wrong ETX") << QList<QByteArray>{Hex("02 01 30 00 04 37 0D")} << QList<QByteArray>{}
                                              << QStringList{"SUM EEROR", "RX:02 01 30 00 04 37 0D "};
        QTest::newRow("noise between frames is skipped")
            << QList<QByteArray>{Hex("FF 0D") + ack + Hex("00 55") + ack} << QList<QByteArray>{ack, ack}
            << QStringList{"<frame>", "<frame>", "RX:FF 0D 02 01 30 00 03 36 0D 00 55 02 01 30 00 03 36 0D "};
        const QByteArray withStx = Frame(0x01, '0', Hex("02 02"));
        QTest::newRow("STX inside a frame is data")
            << QList<QByteArray>{withStx} << QList<QByteArray>{withStx}
            << QStringList{"<frame>", "RX:" + QString(withStx.toHex(' ').toUpper()) + " "};
        // The 02 at the CR position fails the frame but does not start a new one, so the remaining
        // bytes yield nothing.
        QTest::newRow("byte failing the CR test is not an STX")
            << QList<QByteArray>{Hex("02 01 30 00 03 36 02 01 30 00 03 36 0D")} << QList<QByteArray>{}
            << QStringList{"ERROR： NO CR_CODE", "RX:02 01 30 00 03 36 02 01 30 00 03 36 0D "};
        // 255 is the largest length that fits in LEN; splitting at 100 makes the frame span two
        // passes.
        const QByteArray longest = Frame(0x07, 'x', QByteArray(255, '\x5A'));
        QTest::newRow("LEN 255") << QList<QByteArray>{longest.left(100), longest.mid(100)}
                                 << QList<QByteArray>{longest}
                                 << QStringList{"RX:" + QString(longest.left(100).toHex(' ').toUpper()) + " ", "<frame>",
                                                "RX:" + QString(longest.mid(100).toHex(' ').toUpper()) + " "};
    }
    void receive()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QStringList, log);
        ReceiverRig rig;
        for (const QByteArray &c : chunks)
            rig.feed(c);
        QCOMPARE(rig.frames, frames);
        QCOMPARE(rig.log, log);
    }

    // RecIDNo follows any frame whose CR is in place, even with a bad sum. A frame without its CR
    // leaves RecIDNo as it was.
    void readerIdOfLastFrameWhoseCrArrived()
    {
        ReceiverRig rig;
        rig.feed(Hex("02 05 30 01 41 03 36 0D"), false); // bad sum, CR in place
        QCOMPARE(int(rig.rx.RecIDNo), 5);
        rig.feed(Hex("02 07 30 00 03 36 0E"), false); // no CR: ID kept
        QCOMPARE(int(rig.rx.RecIDNo), 5);
        QVERIFY(rig.log.filter("RX:").isEmpty());
    }

    // After 100 idle passes the partial frame is still pending, and the 101st pass drops it. The
    // next frame is then parsed cleanly.
    void idlePassesAbandonPartialFrame()
    {
        ReceiverRig rig;
        rig.feed(Hex("02 01 30 02 41"), false);
        rig.idle(100);
        QCOMPARE(rig.rx.fInFrame, 1); // countdown used up, frame still pending
        rig.idle(1);
        QCOMPARE(rig.rx.fInFrame, 0);
        const QByteArray ack = Hex("02 01 30 00 03 36 0D");
        rig.feed(ack, false);
        QCOMPARE(rig.frames, QList<QByteArray>{ack});
    }

    // 99 idle passes stay under the limit, so the rest of the frame still completes it.
    void partialFrameSurvivesShortSilence()
    {
        ReceiverRig rig;
        const QByteArray f = Frame(0x01, '0', Hex("41 42"));
        rig.feed(f.left(5), false);
        rig.idle(99);
        rig.feed(f.mid(5), false);
        QCOMPARE(rig.frames, QList<QByteArray>{f});
    }

    // The 12-byte frame (7 + 5 data) starts 4 bytes before the end of the ring, so the write
    // pointer wraps to 12 - 4 = 8.
    void bytesWrapAroundTheRingInOrder()
    {
        ReceiverRig rig;
        rig.rx.RecWrPtr = rig.rx.RecRdPtr = FrameReceiver::RingSize - 4;
        const QByteArray f = Frame(0x01, '0', Hex("11 22 33 44 55"));
        rig.feed(f, false);
        QCOMPARE(rig.rx.RecWrPtr, int(f.size()) - 4);
        QCOMPARE(rig.frames, QList<QByteArray>{f});
    }

    // One slot always stays empty, so the ring holds RingSize - 1 bytes. With the writer at
    // RingSize - 1 and the reader at 100, appending 100 bytes wraps the writer to 99.
    void producerNeverOverwritesUnreadBytes()
    {
        FrameReceiver rx;
        const QByteArray big(FrameReceiver::RingSize + 100, '\x55');
        const auto *data = reinterpret_cast<const std::uint8_t *>(big.constData());
        QCOMPARE(rx.Append(data, int(big.size())), FrameReceiver::RingSize - 1);
        QCOMPARE(rx.FreeRoom(), 0);
        QCOMPARE(rx.Append(data, 10), 0);
        rx.RecRdPtr = 100; // a pass read 100 bytes
        QCOMPARE(rx.FreeRoom(), 100);
        QCOMPARE(rx.Append(data, 500), 100);
        QCOMPARE(rx.RecWrPtr, 99);
    }

    // Adds as many whole 207-byte frames as fit, then pads with zeros to exactly RingSize - 1
    // bytes; one pass must get them all out.
    void ringFilledToTheLastByteIsDrainedWhole()
    {
        ReceiverRig rig;
        const QByteArray f = Frame(0x01, '0', QByteArray(200, 'A'));
        QByteArray stream;
        while (stream.size() + f.size() <= FrameReceiver::RingSize - 1)
            stream += f;
        const int frames = int(stream.size() / f.size());
        stream += QByteArray(FrameReceiver::RingSize - 1 - stream.size(), '\0');
        rig.feed(stream, false);
        QCOMPARE(rig.frames.size(), frames);
    }

    // Reset drops the half-read frame, so its tail on its own is only noise.
    void resetStartsHuntingOnEmptyRing()
    {
        ReceiverRig rig;
        rig.feed(Hex("02 01 30"), false);
        rig.rx.Reset();
        QCOMPARE(rig.rx.fInFrame, 0);
        QCOMPARE(rig.rx.FreeRoom(), FrameReceiver::RingSize - 1);
        rig.feed(Hex("00 03 36 0D"), false);
        QVERIFY(rig.frames.isEmpty());
    }
};

QTEST_GUILESS_MAIN(FrameReceiverTest)
#include "tst_framereceiver.moc"
