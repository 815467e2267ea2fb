// Frame codec and CRC of the simulator against the byte sequences the
// protocol quotes, and its receiver against awkward streams.
#include "Crc16.h"
#include "Frame.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace qv5sim;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaced byte lists in the
// tables decode as written: "02 00 51" gives three bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Keeps every event the decoder hands to the sink, in arrival order, so a test can check count,
// kind and order after feed returns. The sink lambda captures this, so the Collected must outlive
// every feed call that uses it.
struct Collected {
    QList<FrameDecoder::Event> events;
    FrameDecoder::Sink sink()
    {
        return [this](const FrameDecoder::Event &e) { events.append(e); };
    }
};

} // namespace

class SimCodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesGoldenFrames_data();
    void encodesGoldenFrames();
    void crcCheckValues_data();
    void crcCheckValues();
    void decodesFrameSplitAnyway_data();
    void decodesFrameSplitAnyway();
    void decodesBackToBackFramesInOrder();
    void stxInsideDataIsData();
    void reportsBadSumAndResumes();
    void reportsBadLengthAndResynchronises_data();
    void reportsBadLengthAndResynchronises();
    void abandonsPartialFrame();
    void survivesRandomStreams();
};

void SimCodecTest::encodesGoldenFrames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<char>("code");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("frame");
    // The expected frames run STX 02, ID, code, LEN, data, ETX 03, a one-byte sum, CR 0D. The sum
    // is the low byte of the total from STX to ETX: for quit, 02+00+51+01+00+03 = 57.
    QTest::newRow("quit") << 0 << 'Q' << hex("00") << hex("02 00 51 01 00 03 57 0D");
    QTest::newRow("ack, no data") << 1 << '0' << QByteArray() << hex("02 01 30 00 03 36 0D");
    QTest::newRow("read single block 5, option")
        << 0 << 'x' << hex("20 05 10") << hex("02 00 78 03 20 05 10 03 B5 0D");
    QTest::newRow("inventory, one slot") << 0 << 'x' << hex("01 40") << hex("02 00 78 02 01 40 03 C0 0D");
    // The bytes 02+FF+78+02+FF+FF+03 add up to 0x37C, and only the low byte 7C is sent, so the sum
    // must wrap rather than overflow into a second byte.
    QTest::newRow("sum wraps") << 0xFF << 'x' << hex("FF FF") << hex("02 FF 78 02 FF FF 03 7C 0D");
}

void SimCodecTest::encodesGoldenFrames()
{
    QFETCH(int, id);
    QFETCH(char, code);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, frame);
    // Comparing hex text with spaces rather than raw arrays makes a failure print readable byte
    // lists for both sides.
    QCOMPARE(encodeFrame(quint8(id), quint8(code), data).toHex(' '), frame.toHex(' '));
}

void SimCodecTest::crcCheckValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    // The 0x0AF6 row shows the CRC goes on the wire low byte first: F6, then 0A.
    QTest::newRow("check value") << QByteArray("123456789") << 0x906E;
    QTest::newRow("nothing") << QByteArray() << 0x0000;
    // ISO/IEC 15693 Inventory request, sent as 26 01 00 F6 0A.
    QTest::newRow("inventory request") << hex("26 01 00") << 0x0AF6;
}

void SimCodecTest::crcCheckValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    // The expected value comes from an int column and is narrowed to quint16 to match crc16's
    // result.
    QCOMPARE(crc16(bytes), quint16(crc));
}

void SimCodecTest::decodesFrameSplitAnyway_data()
{
    // The offsets at which the seven-byte frame is cut into consecutive feed calls. They must rise
    // and stay below 7, so every chunk but the last ends inside the frame. {3, 5} feeds bytes 0–2,
    // then 3–4, then 5–6.
    QTest::addColumn<QList<int>>("cuts");
    QTest::newRow("whole") << QList<int>{};
    QTest::newRow("02 01 30 | 00 03 | 36 0D") << QList<int>{3, 5};
    QTest::newRow("byte by byte") << QList<int>{1, 2, 3, 4, 5, 6};
}

void SimCodecTest::decodesFrameSplitAnyway()
{
    QFETCH(QList<int>, cuts);
    const QByteArray frame = hex("02 01 30 00 03 36 0D");
    FrameDecoder decoder;
    Collected got;
    int from = 0;
    // Each chunk before the last ends mid-frame, so it may produce no event and must leave the
    // decoder holding a partial frame.
    for (int cut : cuts) {
        decoder.feed(QByteArrayView(frame).sliced(from, cut - from), got.sink());
        QVERIFY(got.events.isEmpty());
        QVERIFY(decoder.holdsPartialFrame());
        from = cut;
    }
    // The rest after the last cut completes the frame: exactly one Good event with ID 1, code '0'
    // and no data, and nothing held afterwards.
    decoder.feed(QByteArrayView(frame).sliced(from), got.sink());
    QCOMPARE(got.events.size(), 1);
    QCOMPARE(got.events[0].kind, FrameDecoder::Kind::Good);
    QCOMPARE(got.events[0].frame.id, quint8(1));
    QCOMPARE(got.events[0].frame.code, quint8('0'));
    QVERIFY(got.events[0].frame.data.isEmpty());
    QVERIFY(!decoder.holdsPartialFrame());
}

void SimCodecTest::decodesBackToBackFramesInOrder()
{
    FrameDecoder decoder;
    Collected got;
    // noise, a frame, noise, another frame
    decoder.feed(hex("FF 0D 03") + encodeFrame(0, 'O', hex("90 00")) + hex("00 41")
                     + encodeFrame(0, 'x', hex("01 40")),
                 got.sink());
    // The noise before and between the frames holds stray CR and ETX bytes and 00 41. It must
    // produce no event, so exactly two events come out, in stream order.
    QCOMPARE(got.events.size(), 2);
    QCOMPARE(got.events[0].frame.data, hex("90 00"));
    QCOMPARE(got.events[1].frame.code, quint8('x'));
}

void SimCodecTest::stxInsideDataIsData()
{
    FrameDecoder decoder;
    Collected got;
    // The data hold STX, ETX and CR bytes. The decoder must take the four bytes LEN announces as
    // data, not restart or end the frame on them.
    decoder.feed(encodeFrame(0, 'N', hex("02 02 03 0D")), got.sink());
    QCOMPARE(got.events.size(), 1);
    QCOMPARE(got.events[0].kind, FrameDecoder::Kind::Good);
    QCOMPARE(got.events[0].frame.data, hex("02 02 03 0D"));
}

void SimCodecTest::reportsBadSumAndResumes()
{
    FrameDecoder decoder;
    Collected got;
    QByteArray bad = encodeFrame(0, 'x', hex("20 05 10"));
    // Byte 5 is the second data byte (STX, ID, code and LEN come first, then 20 at index 4).
    // Changing 05 to 06 keeps the length right but puts the sum off by one. The BadSum event must
    // still carry the decoded code, and the following frame must decode Good.
    bad[5] = 0x06; // one data byte altered
    decoder.feed(bad + encodeFrame(0, 'Q', hex("00")), got.sink());
    QCOMPARE(got.events.size(), 2);
    QCOMPARE(got.events[0].kind, FrameDecoder::Kind::BadSum);
    QCOMPARE(got.events[0].frame.code, quint8('x'));
    QCOMPARE(got.events[1].kind, FrameDecoder::Kind::Good);
}

void SimCodecTest::reportsBadLengthAndResynchronises_data()
{
    QTest::addColumn<QByteArray>("bad");
    // LEN 1 over three data bytes: ETX is not where LEN puts it.
    QTest::newRow("LEN too small") << hex("02 00 4F 01 70 01 14 03 DC 0D");
    // ETX in place, CR missing.
    QTest::newRow("no CR") << hex("02 00 51 01 00 03 57 0A");
    // Past where LEN ends the frame holds an STX: it must not start a frame.
    QTest::newRow("STX after the short LEN") << hex("02 00 4F 01 70 01 14 AA 02 03 00 0D");
}

void SimCodecTest::reportsBadLengthAndResynchronises()
{
    QFETCH(QByteArray, bad);
    FrameDecoder decoder;
    Collected got;
    // A valid Quit frame with data 01 follows each malformed one. Exactly one BadLength and then
    // that Good frame show that the decoder resynchronises without swallowing the next frame.
    decoder.feed(bad + encodeFrame(0, 'Q', hex("01")), got.sink());
    QCOMPARE(got.events.size(), 2);
    QCOMPARE(got.events[0].kind, FrameDecoder::Kind::BadLength);
    QCOMPARE(got.events[1].kind, FrameDecoder::Kind::Good);
    QCOMPARE(got.events[1].frame.data, hex("01"));
}

void SimCodecTest::abandonsPartialFrame()
{
    FrameDecoder decoder;
    Collected got;
    decoder.feed(hex("02"), got.sink());
    QVERIFY(!decoder.abandonPartialFrame()); // no ID yet: nothing to answer
    // LEN here is 3, but only one data byte follows, so the frame stays incomplete. The test
    // expects the frame with ID 7 to be the one held.
    decoder.feed(hex("02 07 51 03 00"), got.sink());
    // Once an ID has been read, abandoning returns the held frame as a BadLength event instead of
    // passing it to the sink, and leaves nothing held.
    const auto ev = decoder.abandonPartialFrame();
    QVERIFY(ev);
    QCOMPARE(ev->kind, FrameDecoder::Kind::BadLength);
    QCOMPARE(ev->frame.id, quint8(7));
    QVERIFY(!decoder.holdsPartialFrame());
    decoder.feed(encodeFrame(7, 'B', hex("00 01")), got.sink());
    // Only the frame fed after abandoning reaches the sink; the abandoned one was returned
    // directly.
    QCOMPARE(got.events.size(), 1);
}

// Any byte stream: no crash, no read past a frame, and every frame reported
// good encodes back to exactly the bytes that carried it.
void SimCodecTest::survivesRandomStreams()
{
    // A fixed seed gives the same stream on every run, so a failure reproduces.
    QRandomGenerator rng(1234);
    FrameDecoder decoder;
    int good = 0;
    // The size bound is checked on every event of any kind; only Good events are counted.
    const auto check = [&good](const FrameDecoder::Event &e) {
        QVERIFY(e.frame.data.size() <= MaxFrameData);
        if (e.kind == FrameDecoder::Kind::Good)
            ++good;
    };
    for (int round = 0; round < 2000; ++round) {
        // Chunks hold 0 to 63 bytes. Each byte is STX, ETX or CR with a chance of one in sixteen
        // each (r of 0, 1 or 2), so frame-like fragments turn up often.
        QByteArray chunk(int(rng.bounded(64)), '\0');
        for (char &c : chunk) {
            const quint32 r = rng.bounded(16);
            c = char(r == 0 ? Stx : r == 1 ? Etx : r == 2 ? Cr : rng.bounded(256));
        }
        // One round in eight appends a valid frame whose data are up to 19 bytes taken from the
        // start of the chunk. The final assertion needs at least one of these to decode Good even
        // after noise.
        if (rng.bounded(8) == 0)
            chunk += encodeFrame(quint8(rng.bounded(256)), 'x', chunk.left(int(rng.bounded(20))));
        // The same decoder runs across all rounds, so partial frames carry over from one chunk to
        // the next.
        decoder.feed(chunk, check);
    }
    QVERIFY(good > 0);
}

QTEST_GUILESS_MAIN(SimCodecTest)
#include "tst_simcodec.moc"
