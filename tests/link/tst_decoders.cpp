/*
 * Feeds reply frames through a LinkRig and checks what the link logs and what it stores for each
 * one. ackTo takes the request code that the reply answers, plus the reply data. takeLog returns
 * the lines logged since the last take. The stores checked are host.fields and the link's
 * LastReadData, LastReadCount, RomVersion and fOptionFlag. Each test builds its own rig; where one
 * test feeds several replies to a rig, later replies see what earlier ones stored.
 */
#include "LinkRig.h"

#include <QtTest>

class DecoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ACK data for a request code -> the lines logged.
    void loggedLines_data()
    {
        // The request code chooses the decoder, and the first data byte picks the command within
        // it.
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("O 00") << 'O' << Hex("00") << QStringList{"DousaModeSet_CMD受信"};
        QTest::newRow("O 09") << 'O' << Hex("09") << QStringList{"S6700ModeSet_CMD受信"};
        // The 0x50 UID is logged with its bytes reversed: E0 04 01 … 06 becomes 06 05 … 04 E0.
        QTest::newRow("O 50") << 'O' << Hex("50 E0 04 01 02 03 04 05 06") << QStringList{"UID: 06 05 04 03 02 01 04 E0 "};
        // The count byte 0C is logged in decimal as 12.
        QTest::newRow("O 53") << 'O' << Hex("53 0C") << QStringList{"GETUIDNUMBER_CMD受信", "受信UID数: 12"};
        // After code 54, two bytes (00 01) come before the UID, which is again logged reversed.
        QTest::newRow("O 54") << 'O' << Hex("54 00 01 E0 04 01 02 03 04 05 06")
                              << QStringList{"GETUIDDATA_CMD受信", "UID: 06 05 04 03 02 01 04 E0 "};
        QTest::newRow("O 90") << 'O' << QByteArray("\x90" "123ABC") << QStringList{"ROMバージョン取得", "123ABC"};
        QTest::newRow("O 93") << 'O' << QByteArray("\x93" "QV5-100") << QStringList{"機種名の取得", "QV5-100"};
        QTest::newRow("O 9C") << 'O' << Hex("9C 01") << QStringList{"SELANTENA_CMD受信"};
        // The port byte is logged in hex with a 0x prefix.
        QTest::newRow("O 9F") << 'O' << Hex("9F 5A") << QStringList{"PORTDATA: 0x5A"};
        QTest::newRow("O 56 decodes nothing") << 'O' << Hex("56 01") << QStringList{};
        QTest::newRow("N 00") << 'N' << Hex("00") << QStringList{"DousaModeSet_CMD受信"};
        QTest::newRow("N 09") << 'N' << Hex("09") << QStringList{"S6700ModeSet_CMD受信"};
        // Among the 'N' codes shown, only 00 and 09 log a line.
        QTest::newRow("N 19 logs nothing") << 'N' << Hex("19") << QStringList{};
        QTest::newRow("N 9C logs nothing") << 'N' << Hex("9C") << QStringList{};
        QTest::newRow("u 09") << 'u' << Hex("09") << QStringList{"S6700ModeSet_CMD受信"};
        QTest::newRow("v 00") << 'v' << Hex("00") << QStringList{"DousaModeSet_CMD受信"};
        // 'R' replies are pure text with no command byte, logged whole.
        QTest::newRow("R text") << 'R' << QByteArray("E004010203040506") << QStringList{"E004010203040506"};
        // The DSFID is logged in decimal and then hex (0x1F gives 31[0x1F]). The UID keeps its
        // received order, unlike the 'O' 50 UID.
        QTest::newRow("x 01") << 'x' << Hex("01 1F E0 04 01 02 03 04 05 06")
                              << QStringList{"ISO15693_Inventory受信", "DSFID: 31[0x1F]", "UID(hex): E0 04 01 02 03 04 05 06 "};
        QTest::newRow("x 02") << 'x' << Hex("02") << QStringList{"ISO15693_StayQuit受信"};
        // Without the option flag, all four bytes after 20 are block data, logged once as hex and
        // once as text.
        QTest::newRow("x 20 no option") << 'x' << Hex("20 41 42 43 44")
                                        << QStringList{"ISO15693_ReadSingleBlock受信", "data(Hex): 41 42 43 44 ", "data: ABCD"};
        QTest::newRow("x 23") << 'x' << QByteArray("\x23" "ABCDEFGH") << QStringList{"ISO15693_ReadMultiBlock受信", "data: ABCDEFGH"};
        QTest::newRow("x 29") << 'x' << Hex("29") << QStringList{"ISO15693_WrietDSFID受信"};
        // Flags byte 00 after 2B means only the UID follows.
        QTest::newRow("x 2B flags 0") << 'x' << Hex("2B 00 E0 04 01 02 03 04 05 06")
                                      << QStringList{"ISO15693_GetSystemInfo受信", "UID(hex): E0 04 01 02 03 04 05 06 "};
        // With flag bit 0x01, the DSFID after the UID is logged, and its line comes before the 受信
        // line.
        QTest::newRow("x 2B flags 1") << 'x' << Hex("2B 01 E0 04 01 02 03 04 05 06 1F")
                                      << QStringList{"DSFID: 31[0x1F]", "ISO15693_GetSystemInfo受信",
                                                     "UID(hex): E0 04 01 02 03 04 05 06 "};
        // Flag 0x01 without a DSFID byte: the UID is still logged, then a line saying the reply is
        // shorter than the flags require.
        QTest::newRow("x 2B flags 1, no DSFID") << 'x' << Hex("2B 01 E0 04 01 02 03 04 05 06")
                                               << QStringList{"ISO15693_GetSystemInfo受信", "UID(hex): E0 04 01 02 03 04 05 06 ",
                                                              "ISO15693_GetSystemInfo: 応答がフラグ 0x01 の示す長さに足りません"};
        // A UID cut to three bytes gives no UID line, only the short-reply line.
        QTest::newRow("x 2B UID cut") << 'x' << Hex("2B 00 E0 04 01")
                                      << QStringList{"ISO15693_GetSystemInfo受信",
                                                     "ISO15693_GetSystemInfo: 応答がフラグ 0x00 の示す長さに足りません"};
        QTest::newRow("x 2C") << 'x' << Hex("2C 00 01") << QStringList{"ISO15693_GetMBlockSecSt受信"};
        QTest::newRow("x A0") << 'x' << QByteArray("\xA0" "XY") << QStringList{"ISO15693_ReadBytes受信", "data: XY"};
        // Text from the reader is code page 932; bytes that are no valid character show as U+FFFD.
        QTest::newRow("x 23 Shift-JIS") << 'x' << Hex("23 93 FA 96 7B") << QStringList{"ISO15693_ReadMultiBlock受信", "data: 日本"};
        // 80, A0 and FD each show as U+FFFD, and so does the final 93 with no byte after it. 41 in
        // between still shows as A.
        QTest::newRow("x A0 stray bytes") << 'x' << Hex("A0 80 41 A0 FD 93")
                                          << QStringList{"ISO15693_ReadBytes受信", "data: \uFFFDA\uFFFD\uFFFD\uFFFD"};
        QTest::newRow("R Shift-JIS") << 'R' << Hex("93 FA 96 7B 41") << QStringList{"日本A"};
        // A log line of reader text ends at its first zero byte; other control bytes show as "<XX>".
        QTest::newRow("x 23 zero bytes") << 'x' << Hex("23 48 45 4C 4C 4F 20 51 56 35 00 00 00 00 41 00")
                                         << QStringList{"ISO15693_ReadMultiBlock受信", "data: HELLO QV5"};
        // 0D, 0A, 09, 1F and 7F show as <XX>, while the pair 93 FA still decodes as one character
        // between them.
        QTest::newRow("x A0 control bytes") << 'x' << Hex("A0 41 0D 0A 93 FA 09 1F 7F 42")
                                            << QStringList{"ISO15693_ReadBytes受信", "data: A<0D><0A>日<09><1F><7F>B"};
        // A leading zero gives one empty line, not the absence of a line.
        QTest::newRow("R starts with zero") << 'R' << Hex("00 41 42") << QStringList{""};
        QTest::newRow("O 93 half-width kana") << 'O' << Hex("93 B1 B2") << QStringList{"機種名の取得", "ｱｲ"};
        QTest::newRow("x A9") << 'x' << Hex("A9") << QStringList{"TI_WRSIBK_Psw受信"};
        // The my-d reads log OK instead of 受信, then the data as hex and as text.
        QTest::newRow("x B0") << 'x' << QByteArray("\xB0" "ABCDEFGH")
                              << QStringList{"Myd_ReadCommand OK", "data(Hex): 41 42 43 44 45 46 47 48 ", "data: ABCDEFGH"};
        QTest::newRow("x B2") << 'x' << Hex("B2") << QStringList{"Myd_WriteByteCommand OK"};
        QTest::newRow("x B3") << 'x' << QByteArray("\xB3" "ABCDEFGH")
                              << QStringList{"Myd_WriteRereadCommand OK", "data(Hex): 41 42 43 44 45 46 47 48 ", "data: ABCDEFGH"};
        QTest::newRow("x C5") << 'x' << Hex("C5") << QStringList{"SLI_EASAlarmCommand受信"};
        QTest::newRow("x F0") << 'x' << Hex("F0 05") << QStringList{"受信UID数: 5"};
        QTest::newRow("x F3") << 'x' << Hex("F3") << QStringList{"ISO15693_LockBytes OK"};
        QTest::newRow("x F5") << 'x' << Hex("F5") << QStringList{"ISO15693_RDLOOPPOLGETCmd OK"};
        QTest::newRow("x F1 decodes nothing") << 'x' << Hex("F1 00") << QStringList{};
        QTest::newRow("x B8 decodes nothing") << 'x' << Hex("B8 00") << QStringList{};
        // Frames that end before a byte the decoder reads: nothing is made up for it.
        QTest::newRow("N without data (a buzzer ACK)") << 'N' << QByteArray() << QStringList{};
        QTest::newRow("O without data") << 'O' << QByteArray() << QStringList{};
        QTest::newRow("u without data") << 'u' << QByteArray() << QStringList{};
        QTest::newRow("v without data") << 'v' << QByteArray() << QStringList{};
        QTest::newRow("x without data") << 'x' << QByteArray() << QStringList{};
        // The header line is logged even when the count after it is missing.
        QTest::newRow("O 53 without count") << 'O' << Hex("53") << QStringList{"GETUIDNUMBER_CMD受信"};
        QTest::newRow("O 9F without port") << 'O' << Hex("9F") << QStringList{};
        // A missing version text still gives its line, empty.
        QTest::newRow("O 90 without text") << 'O' << Hex("90") << QStringList{"ROMバージョン取得", ""};
        QTest::newRow("x 01 without UID") << 'x' << Hex("01") << QStringList{"ISO15693_Inventory受信"};
        // Half a UID gives only the header; neither DSFID nor UID is logged.
        QTest::newRow("x 01 with half a UID") << 'x' << Hex("01 1F E0 04 01") << QStringList{"ISO15693_Inventory受信"};
        QTest::newRow("x F0 without count") << 'x' << Hex("F0") << QStringList{};
        // With no flags byte, the header is followed by a line saying the information flags are
        // missing.
        QTest::newRow("x 2B without flags") << 'x' << Hex("2B")
                                            << QStringList{"ISO15693_GetSystemInfo受信",
                                                           "ISO15693_GetSystemInfo: 応答に情報フラグがありません"};
    }
    void loggedLines()
    {
        QFETCH(char, code);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        LinkRig rig;
        rig.ackTo(code, data);
        QCOMPARE(rig.takeLog(), lines);
    }

    // A short frame stores nothing it does not hold; an inventory answer without a UID
    // leaves the UID of the tag found before.
    void shortFramesKeepTheStores()
    {
        LinkRig rig;
        auto &f = rig.host.fields;
        // The first three replies fill the UID, the port line, and every system-info field (flags
        // 0x0F). The four replies after them are cut short and must leave those stores as they
        // are.
        rig.ackTo('x', Hex("01 1F E0 04 01 02 03 04 05 06"));
        rig.ackTo('O', Hex("9F 5A"));
        rig.ackTo('x', Hex("2B 0F E0 04 01 02 03 04 05 06 1F 2A 3F 03 17"));
        rig.ackTo('x', Hex("01"));
        rig.ackTo('x', Hex("01 1F E0 04"));
        rig.ackTo('O', Hex("9F"));
        rig.ackTo('x', Hex("2B"));
        QCOMPARE(ToBytes(f.CurrentUID), Hex("E0 04 01 02 03 04 05 06"));
        QCOMPARE(int(f.TagDSFID), 0x1F);
        QCOMPARE(int(f.TagInfoFlags), 0x0F);
        // The flagless 2B reply clears TagInfoHeld to 0, even though the stored values stay.
        QCOMPARE(int(f.TagInfoHeld), 0x00);
        // With the option flag at 1, a 20 reply with nothing after the code leaves LastReadData[0]
        // as it was and sets the count to 0.
        rig.link->fOptionFlag = 1;
        rig.link->LastReadData[0] = 0x77;
        rig.ackTo('x', Hex("20"));
        QCOMPARE(int(rig.link->LastReadData[0]), 0x77);
        QCOMPARE(rig.link->LastReadCount, 0);
    }

    void readSingleBlockWithSecurityByte()
    {
        LinkRig rig;
        // With the option flag at 1, the first byte after 20 is a block security byte. It is
        // logged on its own line and stored at LastReadData[0], with the block data from index 1.
        rig.link->fOptionFlag = 1;
        rig.ackTo('x', Hex("20 00 41 42 43 44"));
        QCOMPARE(rig.takeLog(), (QStringList{"ISO15693_ReadSingleBlock受信", "Block Security data: 0x00",
                                            "data(Hex): 41 42 43 44 ", "data: ABCD"}));
        // LastReadData holds the security byte 00 followed by the four data bytes.
        QCOMPARE(ToBytes(std::span(rig.link->LastReadData).first(5)), Hex("00 41 42 43 44"));
    }

    void readSingleBlockHonoursBlockSizeAndFrameEnd()
    {
        LinkRig rig;
        // Block size 8: the eight bytes after 20 land in LastReadData[1..8].
        rig.host.fields.TagBlockSize = 8;
        rig.ackTo('x', Hex("20 11 22 33 44 55 66 77 88 99"));
        QCOMPARE(ToBytes(std::span(rig.link->LastReadData).subspan(1, 8)), Hex("11 22 33 44 55 66 77 88"));
        rig.host.fields.TagBlockSize = 100000; // larger than any frame
        rig.takeLog();
        rig.ackTo('x', Hex("20 AA BB"));
        // Index 1 is the hex line after the header. It shows only AA BB, because the frame end
        // bounds the read, not the block size.
        QCOMPARE(rig.takeLog().at(1), QString("data(Hex): AA BB "));
    }

    void systemInfoStoresOptionalFieldsInOrder()
    {
        LinkRig rig;
        auto &f = rig.host.fields;
        // Flags 0x0F bring, in this order, the UID, DSFID, AFI, a two-byte memory size and the IC
        // reference. Each of these fields is marked in TagInfoHeld.
        rig.ackTo('x', Hex("2B 0F E0 04 01 02 03 04 05 06 1F 2A 3F 03 17"));
        QCOMPARE(int(f.TagInfoFlags), 0x0F);
        QCOMPARE(ToBytes(f.CurrentUID), Hex("E0 04 01 02 03 04 05 06"));
        QCOMPARE(int(f.TagDSFID), 0x1F);
        QCOMPARE(int(f.AFIValue), 0x2A);
        QCOMPARE(ToBytes(f.TagMemSize), Hex("3F 03"));
        QCOMPARE(int(f.TagICRef), 0x17);
        QCOMPARE(int(f.TagInfoHeld), 0x0F);

        // Flags 0: only the UID changes; the rest keeps its values.
        rig.ackTo('x', Hex("2B 00 11 12 13 14 15 16 17 18"));
        QCOMPARE(ToBytes(f.CurrentUID), Hex("11 12 13 14 15 16 17 18"));
        QCOMPARE(int(f.TagInfoHeld), 0x00);
        QCOMPARE(int(f.TagDSFID), 0x1F);
        QCOMPARE(int(f.AFIValue), 0x2A);
        QCOMPARE(ToBytes(f.TagMemSize), Hex("3F 03"));
        QCOMPARE(int(f.TagICRef), 0x17);

        // Flags claim fields the reply does not hold: those keep their values, not marked held.
        rig.ackTo('x', Hex("2B 0E 21 22 23 24 25 26 27 28 55"));
        // Flags 0x0E ask for AFI (0x02), memory size (0x04) and IC reference (0x08). Only 55 is
        // present, so AFI takes it and TagInfoHeld becomes 0x02.
        QCOMPARE(int(f.AFIValue), 0x55);
        QCOMPARE(ToBytes(f.TagMemSize), Hex("3F 03"));
        QCOMPARE(int(f.TagICRef), 0x17);
        QCOMPARE(int(f.TagInfoHeld), 0x02);
    }

    void storesOfReadReplies()
    {
        LinkRig rig;
        rig.ackTo('O', QByteArray("\x90" "121 QV5"));
        // RomVersion holds the text after 90 without the command byte.
        QCOMPARE(rig.link->RomVersion, QString("121 QV5"));
        rig.takeLog();
        rig.ackTo('O', Hex("9F A5"));
        QCOMPARE(rig.takeLog(), QStringList{"PORTDATA: 0xA5"});
        rig.ackTo('O', Hex("50 01 02 03 04 05 06 07 08"));
        // The 50 reply stores the UID in received order, although the log shows it reversed.
        QCOMPARE(ToBytes(rig.host.fields.CurrentUID), Hex("01 02 03 04 05 06 07 08"));
        rig.ackTo('x', QByteArray("\xB0" "12345678"));
        // B0 data is stored in MydReadData.
        QCOMPARE(ToBytes(rig.host.fields.MydReadData), QByteArray("12345678"));
        rig.ackTo('x', QByteArray("\xB3" "abcdefgh"));
        // B3 data goes to LastReadData from index 1 and leaves MydReadData as B0 left it.
        QCOMPARE(ToBytes(rig.host.fields.MydReadData), QByteArray("12345678"));
        QCOMPARE(ToBytes(std::span(rig.link->LastReadData).subspan(1, 8)), QByteArray("abcdefgh"));
        rig.ackTo('x', Hex("2C 01 00 01"));
        // 2C data is also stored from LastReadData[1].
        QCOMPARE(ToBytes(std::span(rig.link->LastReadData).subspan(1, 3)), Hex("01 00 01"));
    }

    void longestReadReplyFitsTheStore()
    {
        LinkRig rig;
        // One code byte plus 254 data bytes; all 254 are stored at LastReadData[1..254].
        const QByteArray data = Hex("23") + QByteArray(254, 'Z');
        rig.ackTo('x', data);
        QCOMPARE(ToBytes(std::span(rig.link->LastReadData).subspan(1, 254)), QByteArray(254, 'Z'));
    }
};

QTEST_GUILESS_MAIN(DecoderTest)
#include "tst_decoders.moc"
