/*
 * Tests how the link sorts incoming frames by their status character, and what each kind logs,
 * stores and shows. ACK ('0') and NACK ('1') frames are weighed against the request begun with
 * BeginExchange. The list statuses 'D', 'd', 'L' and 'i' add rows to TagData and the host grid.
 * 'I' stores a UID, and 'G' forwards gate records to the host's copyData. A status not among these
 * logs a format error. Tests reach the link through LinkRig: receive takes a whole frame, while
 * reply and ackTo take a status or request code plus data.
 */
#include "LinkRig.h"

#include <QtTest>

class DispatcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the ACK or NACK that answers the request sent is kept for the waits to judge.
    void statusCharacters_data()
    {
        QTest::addColumn<char>("status");
        QTest::addColumn<QByteArray>("data");
        // asked means a request is begun before the frame arrives. refreshesLastFrame means the
        // frame then appears at the start of LastFrame.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("refreshesLastFrame");
        QTest::newRow("ACK") << '0' << Hex("") << true << true;
        QTest::newRow("NACK") << '1' << Hex("04") << true << true;
        QTest::newRow("ACK nobody asked for") << '0' << Hex("") << false << false;
        QTest::newRow("NACK nobody asked for") << '1' << Hex("04") << false << false;
        // List, UID and gate frames never land in LastFrame, even with a request pending.
        QTest::newRow("D list") << 'D' << QByteArray("ABC") << true << false;
        QTest::newRow("d list") << 'd' << Hex("E0 04 01 02 03 04 05 06") << true << false;
        QTest::newRow("i list") << 'i' << Hex("00 00 00") << true << false;
        QTest::newRow("I uid") << 'I' << Hex("00 E0 04 01 02 03 04 05 06") << true << false;
        QTest::newRow("L uid") << 'L' << Hex("E0 04 01 02 03 04 05 06") << true << false;
        QTest::newRow("G gate") << 'G' << Hex("01") << true << false;
        QTest::newRow("unlisted") << 'Z' << Hex("01") << true << false;
    }
    void statusCharacters()
    {
        QFETCH(char, status);
        QFETCH(QByteArray, data);
        QFETCH(bool, asked);
        QFETCH(bool, refreshesLastFrame);
        LinkRig rig;
        // An earlier answered request fills LastFrame, so a frame that doesn't refresh it leaves
        // these ten bytes to compare.
        rig.ackTo('J', Hex("AA"));
        const QByteArray before = ToBytes(std::span(rig.link->LastFrame).first(10));
        if (asked)
            rig.link->BeginExchange(answers::RequestFor('J', {}));
        const QByteArray frame = Frame(0, status, data);
        rig.receive(frame);
        // The first frame.size() bytes equal the frame exactly when the link stored it.
        QCOMPARE(ToBytes(std::span(rig.link->LastFrame).first(frame.size())) == frame, refreshesLastFrame);
        if (!refreshesLastFrame && !asked)
            QCOMPARE(ToBytes(std::span(rig.link->LastFrame).first(10)), before);
    }

    // An ACK that answers no request is shown, marked, and changes nothing a later
    // request reads.
    void anUnaskedAckIsShownOnly_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("shown");
        QTest::newRow("inventory") << 'x' << Hex("01 07 01 02 03 04 05 06 07 E0") << "UID(hex): 01 02 03 04 05 06 07 E0 ";
        QTest::newRow("read block") << 'x' << Hex("20 41 42 43 44") << "data: ABCD";
        QTest::newRow("system information") << 'x' << Hex("2B 0F 01 02 03 04 05 06 07 E0 09 0A 1B 03 0C")
                                             << "UID(hex): 01 02 03 04 05 06 07 E0 ";
        QTest::newRow("ROM version") << 'O' << Hex("90 31 32 35") << "125";
        QTest::newRow("UID read") << 'O' << Hex("50 01 02 03 04 05 06 07 E0") << "UID: E0 07 06 05 04 03 02 01 ";
        QTest::newRow("my-d read") << 'x' << Hex("B0 01 02 03 04 05 06 07 08") << "data(Hex): 01 02 03 04 05 06 07 08 ";
    }
    void anUnaskedAckIsShownOnly()
    {
        QFETCH(char, code);
        QFETCH(QByteArray, data);
        QFETCH(QString, shown);
        LinkRig rig;
        // The stores get values that no reply in the table holds, so any write would show.
        MainFormFields &fields = rig.host.Fields();
        fields.CurrentUID = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xE0};
        fields.TagDSFID = 0x11;
        fields.TagInfoFlags = 0x0F;
        fields.TagMemSize = {0x10, 0x01};
        fields.MydReadData.fill(0x55);
        rig.link->RomVersion = QStringLiteral("121");
        rig.link->LastReadData.fill(0x66);
        rig.link->LastReadCount = 4;
        const MainFormFields before = fields;
        const QByteArray lastFrame = ToBytes(std::span(rig.link->LastFrame).first(16));
        // Setting LastCmdCode without BeginExchange picks the decoder but leaves no request
        // pending.
        rig.link->LastCmdCode = static_cast<std::uint8_t>(code);
        rig.reply('0', data);
        const QStringList log = rig.takeLog();
        // The first line marks the reply as unrequested; the decoded lines follow it.
        QCOMPARE(log.value(0), QStringLiteral("要求していない応答（表示のみ）"));
        QVERIFY2(log.contains(shown), qPrintable(log.join(" | ")));
        QCOMPARE(fields.CurrentUID, before.CurrentUID);
        QCOMPARE(fields.TagDSFID, before.TagDSFID);
        QCOMPARE(fields.TagInfoFlags, before.TagInfoFlags);
        QCOMPARE(fields.TagInfoHeld, before.TagInfoHeld);
        QCOMPARE(fields.TagMemSize, before.TagMemSize);
        QCOMPARE(fields.MydReadData, before.MydReadData);
        QCOMPARE(rig.link->RomVersion, QStringLiteral("121"));
        // Index 1 is where the read replies would have written their data.
        QCOMPARE(int(rig.link->LastReadData[1]), 0x66);
        QCOMPARE(rig.link->LastReadCount, 4);
        QCOMPARE(ToBytes(std::span(rig.link->LastFrame).first(16)), lastFrame);
    }

    void unlistedStatusIsFormatError()
    {
        LinkRig rig;
        rig.reply('Z', Hex("01"));
        QCOMPARE(rig.takeLog(), QStringList{"レスポンスフォーマットエラー"});
    }

    void nackTexts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        // The first NACK data byte is the error class.
        QTest::newRow("01") << Hex("01") << "CRCエラー";
        QTest::newRow("02") << Hex("02") << "CMD_TIME_OVER受信";
        QTest::newRow("03") << Hex("03") << "タグデータ受信エラー";
        QTest::newRow("04") << Hex("04") << "タグからの応答なし";
        QTest::newRow("41") << Hex("41") << "データ数エラー";
        QTest::newRow("42") << Hex("42") << "コマンドのサム値エラー";
        QTest::newRow("43") << Hex("43") << "コマンドのＩＤ値のエラー";
        QTest::newRow("44") << Hex("44") << "不正なコマンド";
        // An unknown class and an empty NACK both get the fallback text.
        QTest::newRow("45 unknown") << Hex("45") << "??? NACK受信";
        QTest::newRow("no class byte") << Hex("") << "??? NACK受信";
        // Class 05 takes a second byte as the tag's error code. Codes 00, A5 or no code at all
        // fall back to the custom-command text.
        QTest::newRow("05 01") << Hex("05 01") << "The command is not supported, i.e. the request code is not recognised.";
        QTest::newRow("05 02") << Hex("05 02") << "he command is not recognised, for example: a format error occurred.";
        QTest::newRow("05 03") << Hex("05 03") << "The option is not supported.";
        QTest::newRow("05 0F") << Hex("05 0F") << "Unknown error.";
        QTest::newRow("05 10") << Hex("05 10") << "The specified block is not available (doesn’t exist).";
        QTest::newRow("05 11") << Hex("05 11") << "The specified block is already -locked and thus cannot be locked again";
        QTest::newRow("05 12") << Hex("05 12") << "The specified block is locked and its content cannot be changed.";
        QTest::newRow("05 13") << Hex("05 13") << "The specified block was not successfully programmed.";
        QTest::newRow("05 14") << Hex("05 14") << "The specified block was not successfully locked.";
        QTest::newRow("05 00") << Hex("05 00") << "? 'DF' Custom command error codes";
        QTest::newRow("05 A5") << Hex("05 A5") << "? 'DF' Custom command error codes";
        QTest::newRow("05 without code") << Hex("05") << "? 'DF' Custom command error codes";
    }
    void nackTexts()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        LinkRig rig;
        // A pending 'O' request makes the NACK an answer, so it is logged and stored.
        rig.link->BeginExchange(answers::RequestFor('O', Bytes(Hex("90 00"))));
        rig.reply('1', data);
        QCOMPARE(rig.takeLog(), QStringList{text});
        // Byte 2 of the stored frame is the status character, here the NACK '1'.
        QCOMPARE(int(rig.link->LastFrame[2]), int('1'));
    }

    void ackDecodedByLastCommandCodeOnly()
    {
        LinkRig rig;
        // The same bytes 9F 5A log port data only under 'O'; under 'J' they log nothing.
        rig.ackTo('J', Hex("9F 5A"));
        QVERIFY(rig.takeLog().isEmpty());
        rig.ackTo('O', Hex("9F 5A"));
        QCOMPARE(rig.takeLog(), QStringList{"PORTDATA: 0x5A"});
    }

    void uidFrameI()
    {
        LinkRig rig;
        // After a leading 00, the UID is stored and logged in received order. No tag row is added.
        rig.receive(Frame(0x01, 'I', Hex("00 E0 04 01 02 03 04 05 06")));
        QCOMPARE(ToBytes(rig.host.fields.CurrentUID), Hex("E0 04 01 02 03 04 05 06"));
        QCOMPARE(rig.takeLog(), QStringList{"UID: E0 04 01 02 03 04 05 06 "});
        QCOMPARE(rig.link->TagRecCnt, 0);
    }

    // Rows written for the tag-list frames: (status, S6700 setting, data) -> (data text, UID text).
    void tagRows_data()
    {
        QTest::addColumn<char>("status");
        QTest::addColumn<int>("s6700");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("dataText");
        QTest::addColumn<QString>("uidText");
        // Grid column 2 holds the data text and column 3 the reversed UID, with row 1 for the
        // first tag.
        QTest::newRow("L") << 'L' << 0 << Hex("E0 04 01 02 03 04 05 06 41 42") << "AB" << "06 05 04 03 02 01 04 E0 ";
        QTest::newRow("L skips zeros") << 'L' << 0 << Hex("E0 04 01 02 03 04 05 06 41 00 42") << "AB"
                                       << "06 05 04 03 02 01 04 E0 ";
        QTest::newRow("d") << 'd' << 0 << Hex("E0 04 01 02 03 04 05 06 41 00 42") << "AB" << "06 05 04 03 02 01 04 E0 ";
        // S6700 setting 0x08: 'd' carries a 4-byte ID, shown reversed as 44 33 22 11. The data
        // text stops at the first zero, so 41 00 42 shows as A, whereas setting 0 skips the zero
        // and shows AB.
        QTest::newRow("d 4-byte ID") << 'd' << 0x08 << Hex("11 22 33 44 41 00 42") << "A" << "44 33 22 11 ";
        QTest::newRow("D skips zeros") << 'D' << 0 << Hex("41 00 42") << "AB" << "";
        // Setting 0x09 also stops 'D' text at the first zero.
        QTest::newRow("D 4-byte ID stops at zero") << 'D' << 0x09 << Hex("41 00 42") << "A" << "";
        QTest::newRow("L Shift-JIS") << 'L' << 0 << Hex("E0 04 01 02 03 04 05 06 93 FA 96 7B") << "日本"
                                     << "06 05 04 03 02 01 04 E0 ";
        QTest::newRow("d Shift-JIS") << 'd' << 0 << Hex("E0 04 01 02 03 04 05 06 93 FA 96 7B") << "日本"
                                     << "06 05 04 03 02 01 04 E0 ";
        QTest::newRow("D Shift-JIS") << 'D' << 0 << Hex("93 FA 00 96 7B") << "日本" << "";
        QTest::newRow("D stray bytes") << 'D' << 0 << Hex("80 41 A0 FD 93") << "\uFFFDA\uFFFD\uFFFD\uFFFD" << "";
    }
    void tagRows()
    {
        QFETCH(char, status);
        QFETCH(int, s6700);
        QFETCH(QByteArray, data);
        QFETCH(QString, dataText);
        QFETCH(QString, uidText);
        LinkRig rig;
        rig.host.fields.S6700Conf = s6700;
        rig.reply(status, data);
        QCOMPARE(rig.link->TagRecCnt, 1);
        QCOMPARE(rig.host.grid.Cell(2, 1), dataText);
        QCOMPARE(rig.host.grid.Cell(3, 1), uidText);
    }

    // The table and the grid keep the data bytes as received (zero bytes left out).
    void tagRowsKeepTheBytesReceived_data()
    {
        QTest::addColumn<char>("status");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("kept");
        const QByteArray uid = Hex("E0 04 01 02 03 04 05 06");
        // 'D' drops the 00 and keeps the rest unchanged, including the 80 that shows as U+FFFD.
        QTest::newRow("D") << 'D' << Hex("93 FA 00 96 7B 80") << Hex("93 FA 96 7B 80");
        QTest::newRow("d") << 'd' << uid + Hex("80 A0 FD 93") << Hex("80 A0 FD 93");
        QTest::newRow("L") << 'L' << uid + Hex("93 FA 96 7B FA 54") << Hex("93 FA 96 7B FA 54");
    }
    void tagRowsKeepTheBytesReceived()
    {
        QFETCH(char, status);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, kept);
        LinkRig rig;
        rig.reply(status, data);
        // Both the table entry and the grid cell (2, 1) hold the raw bytes, not the decoded text.
        QCOMPARE(rig.link->TagData[0].DataBytes, kept);
        QCOMPARE(rig.host.grid.cellBytes.value({2, 1}), kept);
    }

    void fourByteIdStored()
    {
        LinkRig rig;
        rig.host.fields.S6700Conf = 0x08;
        // With setting 0x08, the four bytes go to CurrentID4, and CurrentUID stays at the eight
        // zeros it starts with in a fresh rig.
        rig.reply('d', Hex("11 22 33 44"));
        QCOMPARE(ToBytes(rig.host.fields.CurrentID4), Hex("11 22 33 44"));
        QCOMPARE(ToBytes(rig.host.fields.CurrentUID), QByteArray(8, '\0'));
    }

    void inventoryListShowsWholeUidsOnly()
    {
        LinkRig rig;
        // Count says 3, the frame holds two whole UIDs and a part.
        rig.reply('i', Hex("03 00 00 01 02 03 04 05 06 07 08 11 12 13 14 15 16 17 18 21 22"));
        QCOMPARE(rig.link->TagRecCnt, 2);
        QCOMPARE(rig.host.grid.Cell(3, 1), QString("08 07 06 05 04 03 02 01 "));
        QCOMPARE(rig.host.grid.Cell(3, 2), QString("18 17 16 15 14 13 12 11 "));
        // Inventory rows carry no data text.
        QCOMPARE(rig.host.grid.Cell(2, 2), QString());
        // CurrentUID ends as the last whole UID, in received order.
        QCOMPARE(ToBytes(rig.host.fields.CurrentUID), Hex("11 12 13 14 15 16 17 18"));
    }

    void framesTooShortForTheirUidStoreNothing_data()
    {
        QTest::addColumn<char>("status");
        QTest::addColumn<QByteArray>("data");
        // 'I' needs 00 plus eight UID bytes but gets four; 'L' needs eight and gets two; 'd' needs
        // eight and gets seven.
        QTest::newRow("I") << 'I' << Hex("00 E0 04 01");
        QTest::newRow("L") << 'L' << Hex("E0 04");
        QTest::newRow("d") << 'd' << Hex("E0 04 01 02 03 04 05");
    }
    void framesTooShortForTheirUidStoreNothing()
    {
        QFETCH(char, status);
        QFETCH(QByteArray, data);
        LinkRig rig;
        // The 0x77 fill makes any partial write show.
        rig.host.fields.CurrentUID.fill(0x77);
        rig.reply(status, data);
        QCOMPARE(ToBytes(rig.host.fields.CurrentUID), QByteArray(8, '\x77'));
        QCOMPARE(rig.link->TagRecCnt, 0);
        QVERIFY(rig.takeLog().isEmpty());
    }

    void gateRecordsForwarded_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("dwData");
        QTest::addColumn<int>("bytes");
        // LEN counts the sub-code byte plus the payload. 80 with 12 payload bytes is forwarded
        // with dwData 10, and 81 with 36 bytes with dwData 11.
        QTest::newRow("80, LEN 13") << Hex("80") + QByteArray(12, '\x01') << 10 << 12;
        QTest::newRow("81, LEN 37") << Hex("81") + QByteArray(36, '\x02') << 11 << 36;
        // 80 with only 11 payload bytes is not forwarded, and neither is sub-code 82.
        QTest::newRow("80, LEN 12") << Hex("80") + QByteArray(11, '\x01') << 0 << 0;
        QTest::newRow("other sub-code") << Hex("82") + QByteArray(12, '\x01') << 0 << 0;
    }
    void gateRecordsForwarded()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, dwData);
        QFETCH(int, bytes);
        LinkRig rig;
        rig.reply('G', data);
        // LastGateFrame holds the whole frame, data plus seven framing bytes, whether or not the
        // record is forwarded.
        QCOMPARE(ToBytes(std::span(rig.link->LastGateFrame).first(data.size() + 7)), Frame(0, 'G', data));
        if (dwData == 0) {
            QVERIFY(rig.host.copyData.isEmpty());
            return;
        }
        QCOMPARE(rig.host.copyData.size(), 1);
        QCOMPARE(rig.host.copyData[0].first, dwData);
        // The payload is forwarded without its sub-code byte.
        QCOMPARE(rig.host.copyData[0].second, data.mid(1));
        QCOMPARE(rig.host.copyData[0].second.size(), bytes);
        // Forwarded records log nothing.
        QVERIFY(rig.takeLog().isEmpty());
    }
};

QTEST_GUILESS_MAIN(DispatcherTest)
#include "tst_dispatcher.moc"
