// The transparent ISO/IEC 15693 frames and their CRC.
#include "FrameBytes.h"
#include "protocol/FrameCodec.h"
#include "tagcmds/CommFrames.h"

#include <QtTest>

namespace {

// Turns a frame builder's vector into a QByteArray so that rows compare through toHex; the
// constructor with a size copies the bytes.
QByteArray asBytes(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

} // namespace

// Pure data checks: no window is built, hence QTEST_GUILESS_MAIN.
class CommFramesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crcVectors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crc");
        QTest::newRow("check value") << QByteArray("123456789") << 0x906E;
        // An empty input must give 0x0000 with no byte read.
        QTest::newRow("nothing") << QByteArray() << 0x0000;
        QTest::newRow("one zero byte") << Hex("00") << 0xF078;
        QTest::newRow("one FF byte") << Hex("FF") << 0xFF00;
        QTest::newRow("inventory, one slot") << Hex("26 01 00") << 0x0AF6;
        QTest::newRow("read single block 0") << Hex("03 20 00") << 0x0A9B;
    }
    void crcVectors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crc);
        // The length is cast to uint8_t, so CalcCRC16 is given at most 255 bytes; every row here
        // is shorter.
        QCOMPARE(int(CalcCRC16(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                               static_cast<std::uint8_t>(bytes.size()))),
                 crc);
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("read block 5") << asBytes(commframe::Read(5)) << Hex("00 01 07 03 20 05 36 5D");
        QTest::newRow("write block 2, option") << asBytes(commframe::Write(2, {0x41, 0x42, 0, 0}, true))
                                               << Hex("00 02 03 43 21 02 41 42 00 00 19 CD");
        QTest::newRow("stay quiet to 01 .. 08")
            << asBytes(commframe::Transmit({1, 2, 3, 4, 5, 6, 7, 8})) << Hex("00 00 00 23 02 01 02 03 04 05 06 07 08 F9 CE");
    }
    void frames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        // Compared as hex text so that a failing row prints readable bytes.
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // With option, the "write block 2" row has 0x43 at index 3. Without it, the same place must
    // hold 0x03: 0x43 − 0x03 = 0x40, bit 6 alone.
    void writeWithoutOptionClearsBit6()
    {
        const auto f = commframe::Write(0, {1, 2, 3, 4}, false);
        // Four data bytes give 12 bytes, the same length as the option row; only the flag differs.
        QCOMPARE(int(f.size()), 12);
        QCOMPARE(int(f[3]), 0x03);
    }
};

QTEST_GUILESS_MAIN(CommFramesTest)
#include "tst_commframes.moc"
