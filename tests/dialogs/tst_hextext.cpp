/*
 * Tests the hex-text helpers with data-driven rows. HexToInt folds characters into a 32-bit
 * unsigned value. HexTextToBytes turns digit pairs into bytes, either into a new array or into a
 * caller's span. IsHexText accepts only well-formed byte text. StrToFixedBuf writes text into a
 * fixed-size byte field. Each `_data` slot feeds its same-named test slot row by row.
 */
#include "dialogs/HexText.h"

#include <QtTest>

#include <array>

class HexTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows show that a non-hex character, a blank included, counts as digit 0. For "G1" this
    // gives 0*16+1 = 1, for "1G" it gives 1*16+0 = 16, and for " 7" it gives 0*16+7 = 7.
    void hexToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("value");
        QTest::newRow("1F") << "1F" << 31u;
        QTest::newRow("blank then 7") << " 7" << 7u;
        QTest::newRow("G1") << "G1" << 1u;
        QTest::newRow("1G") << "1G" << 16u;
        QTest::newRow("lower case") << "ffffffff" << 4294967295u;
        // Nine digits overflow 32 bits and only the low 32 bits are kept, so 0x100000001 comes
        // back as 1.
        QTest::newRow("wraps at 32 bits") << "100000001" << 1u;
        QTest::newRow("empty") << "" << 0u;
    }
    void hexToInt()
    {
        QFETCH(QString, text);
        // The cast makes the actual value a uint, matching the column type that QTEST compares
        // against.
        QTEST(uint(HexToInt(text)), "value");
    }

    // Blanks and tabs may sit between pairs or in front of them. A lone last digit is dropped, so
    // "123" gives only 0x12. Inside a pair, a non-hex character reads as 0.
    void hexTextToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("blank separated") << "00 01 0A ff" << QByteArray::fromHex("00010AFF");
        QTest::newRow("packed") << "0001" << QByteArray::fromHex("0001");
        QTest::newRow("odd last character ignored") << "123" << QByteArray::fromHex("12");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("one character") << "1" << QByteArray();
        QTest::newRow("tabs and runs of blanks") << "02  \t00" << QByteArray::fromHex("0200");
        QTest::newRow("leading blanks") << "  02 00" << QByteArray::fromHex("0200");
        QTest::newRow("non-hex reads as 0") << "0g" << QByteArray::fromHex("00");
    }
    void hexTextToBytes()
    {
        QFETCH(QString, text);
        QTEST(HexTextToBytes(text), "bytes");
    }

    // The span overload writes no more bytes than the span holds and returns the count written.
    // The untouched third 0xEE proves nothing went past first(2). With "7" no whole pair exists,
    // so it returns 0 and leaves buffer[0] as it was.
    void hexTextToBytesStopsAtTheEndOfTheBuffer()
    {
        std::array<std::uint8_t, 3> buffer{0xEE, 0xEE, 0xEE};
        QCOMPARE(HexTextToBytes(QStringLiteral("01 02 03 04"), std::span(buffer).first(2)), 2);
        QCOMPARE(buffer, (std::array<std::uint8_t, 3>{0x01, 0x02, 0xEE}));
        QCOMPARE(HexTextToBytes(QStringLiteral("7"), buffer), 0);
        QCOMPARE(buffer[0], 0x01);
    }

    // IsHexText is stricter than HexTextToBytes: "123" and "0g" convert without trouble but are
    // rejected here.
    void isHexText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::newRow("command example") << "02 00 78 02 01 40 03 C0 0D" << true;
        QTest::newRow("bytes example") << "00 01 02 03" << true;
        QTest::newRow("packed") << "00010a" << true;
        QTest::newRow("blanks around") << " 0a \t" << true;
        QTest::newRow("mixed case") << "ab CD eF" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("one digit") << "1" << false;
        QTest::newRow("odd digits") << "123" << false;
        // Both digits of a byte must be adjacent, so a blank inside a pair makes the text invalid.
        QTest::newRow("split pair") << "1 2" << false;
        QTest::newRow("non-hex letter") << "0g" << false;
        QTest::newRow("comma") << "02,00" << false;
        QTest::newRow("full-width digits") << "０２" << false;
        QTest::newRow("line break") << "02\n00" << false;
        QTest::newRow("0x prefix") << "0x02" << false;
    }
    void isHexText()
    {
        QFETCH(QString, text);
        QTEST(IsHexText(text), "hex");
    }

    void strToFixedBuf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("short text padded") << "AB" << QByteArray::fromHex("41420000");
        QTest::newRow("long text cut") << "ABCDEF" << QByteArray::fromHex("41424344");
        QTest::newRow("empty") << "" << QByteArray::fromHex("00000000");
        // One character becomes two bytes in this code page, and the remaining two bytes are
        // zero-filled.
        QTest::newRow("Japanese in code page 932") << "あ" << QByteArray::fromHex("82A00000");
    }
    void strToFixedBuf()
    {
        QFETCH(QString, text);
        // The field is prefilled with 0xEE so the zero padding and the cut at four bytes both show
        // in the result.
        std::array<std::uint8_t, 4> field{0xEE, 0xEE, 0xEE, 0xEE};
        StrToFixedBuf(text, field);
        QTEST(QByteArray(reinterpret_cast<const char *>(field.data()), 4), "field");
    }
};

QTEST_MAIN(HexTextTest)
#include "tst_hextext.moc"
