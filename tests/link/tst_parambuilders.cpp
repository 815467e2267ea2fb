// The reader parameter builders ("O" / "N"): frames as they leave the link, and the
// read-back builders against replies of a peer that plays the reader.
#include "FrameBytes.h"
#include "PeerLink.h"
#include "platform/TickCount.h"

#include <QtTest>
#include <functional>

using BuilderCall = std::function<void(TTComXDlg &)>;
using ReadBack = std::function<QString(TTComXDlg &)>; // result and out values as text
// Lets the call types go into QTest data columns.
Q_DECLARE_METATYPE(BuilderCall)
Q_DECLARE_METATYPE(ReadBack)

namespace {

// init copies these bytes into the host's CurrentUID; addressed polling writes must end with them.
const QByteArray kUid = Hex("E0 04 01 02 03 04 05 06");
// The UID given to the UID write; its eight bytes follow sub-code 50 in the frame.
const TTComXDlg::Uid kParamUid{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

QString hexOf(std::span<const std::uint8_t> bytes)
{
    return QString(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex(' ').toUpper());
}

QString result(bool ok, const QString &values)
{
    return (ok ? QStringLiteral("true ") : QStringLiteral("false ")) + values;
}

// Always two hex digits, unlike a bare number: 0x05 gives "05" and 0x3C gives "3C".
QString byteText(std::uint8_t b)
{
    return hexOf(std::span<const std::uint8_t>(&b, 1));
}

// Reads into a buffer that starts as EE bytes, so untouched bytes show.
ReadBack eepromRead(bool area2, std::uint8_t address, std::uint8_t count, size_t bufSize)
{
    // bufSize is separate from count so that a buffer smaller than 2 * count can be passed; the
    // rows give 40 bytes for 20 words.
    return [=](TTComXDlg &l) {
        std::vector<std::uint8_t> buf(bufSize, 0xEE);
        const bool ok = area2 ? l.EEPROM_RDWR_CMD2_RX(address, count, buf) : l.EEPROM_RDWR_CMD_RX(address, count, buf);
        return result(ok, hexOf(buf));
    };
}

ReadBack param(std::uint8_t number)
{
    return [number](TTComXDlg &l) {
        std::uint8_t v = 0xEE;
        // number goes out as the sub-code, e.g. 171 as AB, and the ACK must echo it.
        const bool ok = l.RXParamData(number, v);
        return result(ok, byteText(v));
    };
}

ReadBack modeRead()
{
    return [](TTComXDlg &l) {
        std::uint8_t m1 = 0xEE, m2 = 0xEE, m3 = 0xEE;
        const bool ok = l.DousaModeSet_RX(m1, m2, m3);
        return result(ok, byteText(m1) + " " + byteText(m2) + " " + byteText(m3));
    };
}

ReadBack modeAndPollingRead()
{
    return [](TTComXDlg &l) {
        std::uint8_t m1 = 0xEE, m2 = 0xEE, m3 = 0xEE;
        // The poll starts holding 0xEEEE and is printed as four lower-case hex digits. A refused
        // reply leaves "eeee", while a reply accepted without a polling time empties the optional,
        // which prints as "none".
        std::optional<std::uint16_t> poll = 0xEEEE;
        const bool ok = l.DousaModeSet_RX(m1, m2, m3, poll);
        const QString pollText = poll ? QStringLiteral("%1").arg(*poll, 4, 16, QChar(u'0')) : QStringLiteral("none");
        return result(ok, byteText(m1) + " " + byteText(m2) + " " + byteText(m3) + " " + pollText);
    };
}

ReadBack s6700Read()
{
    return [](TTComXDlg &l) {
        std::uint8_t m = 0xEE;
        const bool ok = l.S6700ModeSet_RX(m);
        return result(ok, byteText(m));
    };
}

QByteArray words(int n)
{
    // 2n bytes counting up from 00, e.g. words(20) is the 40 bytes 00..27.
    QByteArray b;
    for (int i = 0; i < 2 * n; ++i)
        b.append(char(i));
    return b;
}

// Replies and requests here all use ID 0; 'O' is the read request code and 'N' is used for writes.
QByteArray ack(const char *data) { return Frame(0, '0', Hex(data)); }
QByteArray readRequest(const char *data) { return Frame(0, 'O', Hex(data)); }
QByteArray ack(const QByteArray &data) { return Frame(0, '0', data); }

} // namespace

class ParamBuilderTest : public QObject, PeerLink {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPeerLink());
        // The block number 07 set here is what the write-test rows expect in place of the polling
        // time.
        std::copy(kUid.begin(), kUid.end(), host->fields.CurrentUID.begin());
        host->lastBlockNo = 0x07;
    }
    void cleanup()
    {
        closePeerLink();
        platform::SetTickOffsetForTest(0);
    }

    void sentFrames_data()
    {
        QTest::addColumn<BuilderCall>("call");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("frame");
        auto row = [](const char *name, BuilderCall call, const char *label, char code, const QByteArray &data) {
            // Every expected frame uses ID 0 with the row's code letter.
            QTest::newRow(name) << call << QString::fromUtf8(label) << Frame(0, code, data);
        };
        row("mode read", [](TTComXDlg &l) { l.GetModeCmd(0x00); }, "DousaModeSet(N): ", 'O', Hex("00"));
        row("S6700 mode read", [](TTComXDlg &l) { l.GetModeCmd(0x09); }, "S6700ModeSet(N): ", 'O', Hex("09"));
        row("other read", [](TTComXDlg &l) { l.GetModeCmd(0x05); }, "??? command(N): ", 'O', Hex("05"));
        // Mode 0x51 with no EEPROM flag sends sub-code 00, then 01 and LastBlockNo as 07 00 where
        // the polling time would go.
        row("mode set, write test: LastBlockNo for the polling time",
            [](TTComXDlg &l) { l.DousaModeSet(0x51, 0x12, 0x34, 0x1234, false); }, "DousaModeSet: ", 'N',
            Hex("00 51 12 34 01 07 00"));
        // With the EEPROM flag the sub-code is 10, and the polling time 0x1234 goes out high byte
        // first as 12 34.
        row("mode set into EEPROM, polling time high byte first",
            [](TTComXDlg &l) { l.DousaModeSet(0x50, 0x12, 0x34, 0x1234, true); }, "DousaModeSet: ", 'N',
            Hex("10 50 12 34 01 12 34"));
        row("polling write",
            [](TTComXDlg &l) { l.PolWrite(0x23, 0, 0x20, 0x0102, false, 5, 3, Bytes(Hex("41 42 43")), 0x10); },
            "PolWrite: ", 'N', Hex("00 23 00 20 01 01 02 05 03 41 42 43 10"));
        // Addressed writes use flag byte 10 and append kUid after the last byte; only the single
        // data byte that count 1 asks for is sent.
        row("polling write, addressed",
            [](TTComXDlg &l) { l.PolWrite(0x23, 1, 0x20, 0x0102, true, 5, 1, Bytes(Hex("41 42")), 0x11); },
            "PolWrite: ", 'N', Hex("10 23 01 20 01 01 02 05 01 41 11") + kUid);
        row("polling write, write-test mode", [](TTComXDlg &l) { l.PolWrite(0x51, 0, 0, 0xFFFF, false, 9, 0, {}, 0); },
            "PolWrite: ", 'N', Hex("00 51 00 00 01 07 00 09 00 00"));
        static const QByteArray many(300, 'z');
        // Nine leading bytes, 245 data bytes and one trailing byte make 9 + 245 + 1 = 255; the
        // refused rows show that 246 bytes would make 256.
        row("polling write, 245 bytes: LEN 255",
            [](TTComXDlg &l) { l.PolWrite(0x23, 0, 0, 0, false, 0, 245, Bytes(many), 0); }, "PolWrite: ", 'N',
            Hex("00 23 00 00 01 00 00 00 F5") + many.left(245) + Hex("00"));
        row("AFI write", [](TTComXDlg &l) { l.AFI_RDWR_CMD_TX(0x2A); }, "AFI_RDWR_CMD TX: ", 'N', Hex("51 2A"));
        row("error rate clear", [](TTComXDlg &l) { l.ERR_RATE_CMD_TX(); }, "ERR_RATE_CMD TX: ", 'N', Hex("60"));
        // One word sends two bytes, so 99 is left out.
        row("EEPROM word write", [](TTComXDlg &l) { l.EEPROM_RDWR_CMD_TX(12, 1, Bytes(Hex("05 12 99"))); },
            "EEPROM_RDWR_CMD TX: ", 'N', Hex("70 0C 01 05 12"));
        static const QByteArray most = words(126);
        // Sub-code, address and count plus 126 * 2 bytes make 3 + 252 = 255; 127 words (257) are
        // refused.
        row("EEPROM write of 126 words: LEN 255", [](TTComXDlg &l) { l.EEPROM_RDWR_CMD_TX(1, 126, Bytes(most)); },
            "EEPROM_RDWR_CMD TX: ", 'N', Hex("70 01 7E") + most);
        row("EEPROM area 2 write", [](TTComXDlg &l) { l.EEPROM_RDWR_CMD2_TX(1, 2, Bytes(Hex("01 02 03 04"))); },
            "EEPROM_RDWR_CMD2 TX: ", 'N', Hex("72 01 02 01 02 03 04"));
        // The EEPROM flag turns sub-code 09 into 19.
        row("S6700 mode into EEPROM", [](TTComXDlg &l) { l.S6700ModeSet(0xD4, true); }, "S6700ModeSet: ", 'N', Hex("19 D4"));
        row("S6700 mode", [](TTComXDlg &l) { l.S6700ModeSet(0xD4, false); }, "S6700ModeSet: ", 'N', Hex("09 D4"));
        row("parameter write", [](TTComXDlg &l) { l.TxSetParamData(171, 0x18); }, "TxSetParamData: ", 'N', Hex("AB 18"));
        row("restart", [](TTComXDlg &l) { l.RESTART_CMD(); }, "RESTART_CMD: ", 'N', Hex("9D"));
        row("TX off then on", [](TTComXDlg &l) { l.TXON_OFF_CMD(2); }, "TXON_OFF_CMD: ", 'N', Hex("9E 02"));
        row("power down", [](TTComXDlg &l) { l.POWERDOWN_CMD(); }, "POWERDOWN_CMD: ", 'N', Hex("52"));
        // The power state read uses the same sub-code 52 as power down, but with code 'O'.
        row("power state read", [](TTComXDlg &l) { l.POWERDOWN_CMD_RX(); }, "POWERDOWN_CMD: ", 'O', Hex("52"));
        row("antenna", [](TTComXDlg &l) { l.SELANTENA_CMD(3); }, "SELANTENA_CMD: ", 'N', Hex("9C 03"));
        row("LED", [](TTComXDlg &l) { l.SET_LEDCONT(1, 2, 5); }, "SET_LEDCONT: ", 'N', Hex("55 01 02 05"));
        row("LED and buzzer: LEN 6", [](TTComXDlg &l) { l.CNT_LEDBUZ_CMD(1, 2, 3, 4, 5); }, "CNT_LEDBUZ_CMD: ", 'N',
            Hex("57 01 02 03 04 05"));
        row("error status", [](TTComXDlg &l) { l.GetErrorStatus(); }, "Get ERROR STATUS: ", 'O', Hex("80"));
        row("UID count", [](TTComXDlg &l) { l.GETUIDNUMBER_CMD(); }, "GETUIDNUMBER_CMD: ", 'O', Hex("53"));
        row("UID entry", [](TTComXDlg &l) { l.GETUIDDATA_CMD(2); }, "GETUIDDATA_CMD: ", 'O', Hex("54 02"));
        row("EEPROM init", [](TTComXDlg &l) { l.EEPROM_INIT_CMD(); }, "EEPROM_INIT_CMD: ", 'N', Hex("71"));
        row("current UID read", [](TTComXDlg &l) { l.UID_RDWR_CMD_RX(); }, "UID_RDWR_CMD: ", 'O', Hex("50"));
        row("current UID write", [](TTComXDlg &l) { l.UID_RDWR_CMD(kParamUid); }, "UID_RDWR_CMD: ", 'N',
            Hex("50 11 22 33 44 55 66 77 88"));
    }
    void sentFrames()
    {
        QFETCH(BuilderCall, call);
        QFETCH(QString, label);
        QFETCH(QByteArray, frame);
        // Index 2 of a frame holds its code letter, which must end up in LastCmdCode.
        expectSent(call, label, frame, frame[2]);
    }

    void readBacks_data()
    {
        QTest::addColumn<ReadBack>("call");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        // Forty "EE" bytes: what a refused 20-word read leaves in the buffer.
        const QString untouched40 = QString("EE ").repeated(39) + "EE";
        QTest::newRow("EEPROM, 20 words") << eepromRead(false, 1, 20, 40) << readRequest("70 01 14")
                                          << ack(Hex("70 01 14") + words(20)) << result(true, hexOf(Bytes(words(20))));
        // The ACK must echo the requested word count 14; an echo of 0A copies nothing, even when
        // the words that follow match it.
        QTest::newRow("EEPROM, other count echoed") << eepromRead(false, 1, 20, 40) << readRequest("70 01 14")
                                                    << ack(Hex("70 01 0A") + words(10)) << result(false, untouched40);
        QTest::newRow("EEPROM, other address echoed") << eepromRead(false, 1, 20, 40) << readRequest("70 01 14")
                                                      << ack(Hex("70 02 14") + words(20)) << result(false, untouched40);
        QTest::newRow("EEPROM, reply short of the words") << eepromRead(false, 1, 20, 40) << readRequest("70 01 14")
                                                          << ack(Hex("70 01 14") + words(19)) << result(false, untouched40);
        QTest::newRow("EEPROM area 2") << eepromRead(true, 1, 2, 4) << readRequest("72 01 02") << ack("72 01 02 0A 0B 0C 0D")
                                       << result(true, "0A 0B 0C 0D");
        // The ACK of an area-1 read (70) is passed over, and the 72 ACK that follows fills the
        // buffer.
        QTest::newRow("EEPROM area 2, area 1's ACK first") << eepromRead(true, 1, 2, 4) << readRequest("72 01 02")
                                                           << ack("70 01 02 0A 0B 0C 0D") + ack("72 01 02 1A 1B 1C 1D")
                                                           << result(true, "1A 1B 1C 1D");
        QTest::newRow("error rate") << ReadBack([](TTComXDlg &l) {
            std::uint32_t a = 7, b = 7;
            const bool ok = l.ERR_RATE_CMD_RX(a, b);
            return result(ok, QStringLiteral("%1 %2").arg(a).arg(b));
        }) << readRequest("60") << ack("60 01 00 00 00 02 00 00 00") << result(true, "1 2");
        QTest::newRow("error rate, least significant byte first") << ReadBack([](TTComXDlg &l) {
            std::uint32_t a = 7, b = 7;
            const bool ok = l.ERR_RATE_CMD_RX(a, b);
            return result(ok, QStringLiteral("%1 %2").arg(a).arg(b));
        }) << readRequest("60") << ack("60 78 56 34 12 FF FF FF FF") << result(true, "305419896 4294967295");
        QTest::newRow("parameter") << param(171) << readRequest("AB") << ack("AB 3C") << result(true, "3C");
        QTest::newRow("parameter, another number's ACK first") << param(5) << readRequest("05") << ack("06 3C") + ack("05 3D")
                                                                << result(true, "3D");
        // A 'D' tag frame before the ACK is passed over and does not end the wait.
        QTest::newRow("parameter, tag list first") << param(5) << readRequest("05") << Frame(0, 'D', Hex("41 42")) + ack("05 3D")
                                                   << result(true, "3D");
        QTest::newRow("parameter, NACK") << param(177) << readRequest("B1") << Frame(0, '1', Hex("44")) << result(false, "EE");
        // After sub-code 00 the three mode bytes are 01 22 33; the bytes after them do not change
        // the plain mode read.
        QTest::newRow("mode") << modeRead() << readRequest("00") << ack("00 01 22 33 01 00 05") << result(true, "01 22 33");
        QTest::newRow("mode, reply without the values") << modeRead() << readRequest("00") << ack("00") << result(false, "EE EE EE");
        QTest::newRow("mode and polling time") << modeAndPollingRead() << readRequest("00") << ack("00 01 22 33 01 01 23")
                                               << result(true, "01 22 33 0123");
        // A polling time needs the 01 marker and then two bytes; with only one byte after 01 the
        // optional is emptied.
        QTest::newRow("mode, reply without the polling time") << modeAndPollingRead() << readRequest("00")
                                                              << ack("00 01 22 33 01 01") << result(true, "01 22 33 none");
        QTest::newRow("mode and polling time, reply without the values") << modeAndPollingRead() << readRequest("00")
                                                                         << ack("00 01 22") << result(false, "EE EE EE eeee");
        // Marker 00 instead of 01 is not taken as a polling time, so it reads "none".
        QTest::newRow("mode, polling time only in the mode write's layout") << modeAndPollingRead() << readRequest("00")
                                                                            << ack("00 01 22 33 00 BE EF") << result(true, "01 22 33 none");
        // When the first mode byte is 51, the bytes after 01 are the block number, so they are not
        // reported as a polling time.
        QTest::newRow("mode, write test: its block number is no polling time") << modeAndPollingRead() << readRequest("00")
                                                                               << ack("00 51 22 33 01 07 00")
                                                                               << result(true, "51 22 33 none");
        QTest::newRow("mode, no echo test") << modeRead() << readRequest("00") << ack("10 01 22 33 01 00 05") << result(true, "01 22 33");
        // An automatic-scan 'd' frame ahead of the ACK is passed over.
        QTest::newRow("mode, automatic scan frame first") << modeRead() << readRequest("00")
                                                          << Frame(0, 'd', Hex("01 02 03 04 05 06 07 E0 41")) + ack("00 01 22 33 01 00 05")
                                                          << result(true, "01 22 33");
        QTest::newRow("S6700 mode") << s6700Read() << readRequest("09") << ack("09 D4") << result(true, "D4");
        // The S6700 read takes its byte without checking the echo: "AB 3C" yields 3C.
        QTest::newRow("S6700 mode, no echo test") << s6700Read() << readRequest("09") << ack("AB 3C") << result(true, "3C");
        QTest::newRow("S6700 mode, ACK without the byte") << s6700Read() << readRequest("09") << ack("09") << result(false, "EE");
        QTest::newRow("AFI") << ReadBack([](TTComXDlg &l) {
            std::uint8_t v = 0xEE;
            const bool ok = l.AFI_RDWR_CMD_RX(v);
            return result(ok, byteText(v));
        }) << readRequest("51") << ack("51 2A") << result(true, "2A");
        QTest::newRow("antenna") << ReadBack([](TTComXDlg &l) {
            std::uint8_t v = 0xEE;
            const bool ok = l.SELANTENA_CMD_RX(v);
            return result(ok, byteText(v));
        }) << readRequest("9C") << ack("9C 03") << result(true, "03");
        const ReadBack extRead = [](TTComXDlg &l) {
            std::uint8_t v = 0xEE;
            const bool ok = l.CNT_EXT2PORT_RX(v);
            return result(ok, byteText(v));
        };
        QTest::newRow("extension port") << extRead << readRequest("56") << ack("56 5A") << result(true, "5A");
        QTest::newRow("extension port, NACK") << extRead << readRequest("56") << Frame(0, '1', Hex("44")) << result(false, "EE");
        // The extension port read needs the echo 56; an ACK echoing 57 copies nothing.
        QTest::newRow("extension port, other setting echoed") << extRead << readRequest("56") << ack("57 5A") << result(false, "EE");
        const ReadBack extWrite = [](TTComXDlg &l) { return result(l.CNT_EXT2PORT(0x5A), QString()); };
        // The write goes out as 'N' 56 5A and succeeds on an ACK that echoes 56; a NACK makes it
        // fail.
        QTest::newRow("extension port write") << extWrite << Frame(0, 'N', Hex("56 5A")) << ack("56") << result(true, "");
        QTest::newRow("extension port write, NACK") << extWrite << Frame(0, 'N', Hex("56 5A")) << Frame(0, '1', Hex("41"))
                                                    << result(false, "");
    }
    void readBacks()
    {
        QFETCH(ReadBack, call);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(QString, outcome);
        answerNextRequest(reply);
        QCOMPARE(call(*link), outcome);
        QCOMPARE(lastRequest, request);
        // The last memo line is the NACK line exactly when the reply's code byte is '1'.
        QCOMPARE(memo.Lines().last() == QStringLiteral("NACK 受信"), reply[2] == '1');
    }

    void readBackTimesOutAndKeepsItsValue()
    {
        // The peer does not answer; the tick moves past the wait's end from inside the wait.
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(10000); });
        std::uint8_t value = 0x5A;
        // Parameter 160 gets no answer; the call returns false and leaves the caller's 0x5A as it
        // was.
        QVERIFY(!link->RXParamData(160, value));
        QCOMPARE(value, std::uint8_t(0x5A));
        QCOMPARE(memo.Lines().last(), QStringLiteral("レスポンス待ち　タイムオーバー"));
    }

    // An earlier request's answer is never this one's: a tag frame does not end the wait,
    // nor does an ACK echoing another sub-code; the wait times out with nothing copied.
    void readBackTakesNoOtherAnswer_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("tag list") << Frame(0, 'D', Hex("41 42"));
        QTest::newRow("ACK of another parameter") << ack("AB 3C");
    }
    void readBackTakesNoOtherAnswer()
    {
        QFETCH(QByteArray, reply);
        // A first exchange that succeeds, so the next frame reaches a link that has already
        // answered a request.
        answerNextRequest(ack("AB 3C"));
        std::uint8_t value = 0;
        QVERIFY(link->RXParamData(171, value));
        answerNextRequest(reply);
        QTimer expire; // once the frame is in, the wait's time is up
        expireOnceReceivedAfter(expire, link->Receiver.Received());
        std::uint8_t afi = 0xEE;
        // The AFI read must not take the row's frame as its answer, so afi keeps its seed.
        QVERIFY(!link->AFI_RDWR_CMD_RX(afi));
        QCOMPARE(afi, std::uint8_t(0xEE));
        QCOMPARE(memo.Lines().last(), QStringLiteral("レスポンス待ち　タイムオーバー"));
    }

    // A write whose caller does not wait is answered after the next request went out: that
    // ACK belongs to the write, and the read takes the one after it.
    void lateAckOfAWriteIsNotTheNextAnswer()
    {
        QByteArray got;
        QMetaObject::Connection answering;
        // The peer answers only after two frames have arrived, the write and then the read, so the
        // write's bare 09 ACK comes before the read's 09 D4.
        answering = QObject::connect(pipe, &InProcessTransport::FarEndReceived, pipe, [&] {
            got += pipe->TakeFarEndBytes();
            if (SplitFrames(got).size() < 2)
                return;
            // Disconnects after the first answer, so the peer answers only once.
            QObject::disconnect(answering);
            pipe->SendToLink(ack("09") + ack("09 D4"));
        });
        link->S6700ModeSet(0xD4, false);
        std::uint8_t mode = 0xEE;
        // The read passes over the write's ACK and takes D4 from the one after it.
        QVERIFY(link->S6700ModeSet_RX(mode));
        QCOMPARE(mode, std::uint8_t(0xD4));
    }

    void refusedRequestsSendNothing_data()
    {
        QTest::addColumn<BuilderCall>("call");
        QTest::addColumn<QString>("labelStart");
        static const QByteArray many(300, 'z');
        QTest::newRow("EEPROM write of 127 words") << BuilderCall([](TTComXDlg &l) {
            l.EEPROM_RDWR_CMD_TX(1, 127, Bytes(many));
        }) << "EEPROM_RDWR_CMD TX: ";
        // Three words need six bytes and only five are given.
        QTest::newRow("EEPROM write, buffer short") << BuilderCall([](TTComXDlg &l) {
            l.EEPROM_RDWR_CMD2_TX(1, 3, Bytes(Hex("01 02 03 04 05")));
        }) << "EEPROM_RDWR_CMD2 TX: ";
        // Twenty words need 40 bytes and the buffer holds 10; the read fails before anything is
        // sent.
        QTest::newRow("EEPROM read, buffer short") << BuilderCall([](TTComXDlg &l) {
            std::array<std::uint8_t, 10> buf{};
            QVERIFY(!l.EEPROM_RDWR_CMD_RX(1, 20, buf));
        }) << "EEPROM_RDWR_CMD RX: ";
        // Count 3 with two data bytes is refused.
        QTest::newRow("polling write, data short") << BuilderCall([](TTComXDlg &l) {
            l.PolWrite(0x23, 0, 0, 0, false, 0, 3, Bytes(Hex("41 42")), 0);
        }) << "PolWrite: ";
        QTest::newRow("polling write, 246 bytes") << BuilderCall([](TTComXDlg &l) {
            l.PolWrite(0x23, 0, 0, 0, false, 0, 246, Bytes(many), 0);
        }) << "PolWrite: ";
        QTest::newRow("polling write, addressed, 238 bytes") << BuilderCall([](TTComXDlg &l) {
            // With an address the frame would be 9 + 238 + 1 + 8 = 256 bytes, one over the 255
            // limit.
            l.PolWrite(0x23, 0, 0, 0, false, 0, 238, Bytes(many), 1);
        }) << "PolWrite: ";
    }
    void refusedRequestsSendNothing()
    {
        QFETCH(BuilderCall, call);
        QFETCH(QString, labelStart);
        // Seeding LastCmdCode lets the check after the call prove that a refused request leaves it
        // as it was.
        link->LastCmdCode = kEarlierCode;
        call(*link);
        QCOMPARE(memo.LineCount(), 1);
        QVERIFY(memo.Lines().first().startsWith(labelStart));
        QCOMPARE(char(link->LastCmdCode), kEarlierCode);
        // The next request is the first thing the reader gets.
        link->GetModeCmd(0x00);
        // A valid mode read afterwards is the first frame the peer gets, so the refused call wrote
        // no bytes.
        QCOMPARE(received(8), Frame(0, 'O', Hex("00")));
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(ParamBuilderTest)
#include "tst_parambuilders.moc"
