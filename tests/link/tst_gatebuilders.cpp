// The gate device builders ("G"): frames as they leave the link, the reader ID byte, and
// the copies from the gate's ACK with their echo and length tests.
#include "FrameBytes.h"
#include "PeerLink.h"
#include "platform/TickCount.h"

#include <QtTest>
#include <functional>

using GateCall = std::function<QString(TTComXDlg &)>; // result and out values as text
Q_DECLARE_METATYPE(GateCall)

namespace {

// Reader ID that init puts into IDNo; gate() frames addressed to it and every ACK built by ack()
// carry it, while the program-mode, bit-rate, restart and GateCommCmd frames are expected with ID
// 0 whatever IDNo holds.
constexpr std::uint8_t kId = 0x05;

// Renders bytes as upper-case hex pairs split by spaces, e.g. {0x0A, 0x0B} gives "0A 0B", so out
// buffers compare as text.
QString hexOf(std::span<const std::uint8_t> bytes)
{
    return QString(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex(' ').toUpper());
}

// Prefixes "true " or "false " to the out values; with no values the text keeps its trailing
// space, which is what plain() produces and the write rows expect.
QString result(bool ok, const QString &values = QString())
{
    return (ok ? QStringLiteral("true ") : QStringLiteral("false ")) + values;
}

// Upper-case hex without padding: 0x5A gives "5A", 8 gives "8", 0x0102 gives "102". This is why
// count outcomes read "102 304 506" and why an untouched value seeded with 0xEE reads "EE"
// whatever its width.
QString num(std::uint32_t v) { return QString::number(v, 16).toUpper(); }

// The mode starts as 0xEE, so a refused reply leaves "EE" in the outcome and shows that nothing
// was copied.
GateCall modeRead()
{
    return [](TTComXDlg &l) {
        std::uint8_t m = 0xEE;
        const bool ok = l.G_GetModeCmd(m);
        return result(ok, num(m));
    };
}

// The buffer holds 2 * count bytes because count is in words; for count 2 a refused reply shows
// "EE EE EE EE".
GateCall eepromRead(std::uint8_t address, std::uint8_t count)
{
    return [=](TTComXDlg &l) {
        std::vector<std::uint8_t> buf(2 * count, 0xEE);
        const bool ok = l.GateGetEEPROMCmd(address, count, buf);
        return result(ok, hexOf(buf));
    };
}

// The out values are seeded with 0xEE, not all-ones, so an untouched 32-bit or 16-bit value both
// print as "EE".
GateCall countValues()
{
    return [](TTComXDlg &l) {
        std::uint32_t c1 = 0xEE, c2 = 0xEE;
        std::uint16_t t1 = 0xEE, t2 = 0xEE;
        const bool ok = l.GateRmcountvaluCmd(c1, c2, t1, t2);
        return result(ok, QStringList{num(c1), num(c2), num(t1), num(t2)}.join(' '));
    };
}

GateCall countModes()
{
    return [](TTComXDlg &l) {
        std::uint16_t m1 = 0xEE, m2 = 0xEE, m3 = 0xEE;
        const bool ok = l.GateRmcountmodeCmd(m1, m2, m3);
        return result(ok, QStringList{num(m1), num(m2), num(m3)}.join(' '));
    };
}

// The outcome gives the copied count and the buffer's last byte. In the LEN 60 row, 59 bytes
// 01..3B follow the sub-code, count is 49 and the last byte is 31, so the copy reached the
// buffer's end. In the LEN 37 row only 36 bytes arrive, so the last byte stays EE. A refused reply
// leaves count at 0xEE, which prints as 238 in decimal.
GateCall countValues2()
{
    return [](TTComXDlg &l) {
        std::vector<std::uint8_t> buf(TTComXDlg::GateCount2Max, 0xEE);
        std::uint8_t count = 0xEE;
        const bool ok = l.GateRmcountvaluCmd2(buf, count);
        return result(ok, QStringLiteral("%1 bytes, last %2").arg(count).arg(num(buf.back())));
    };
}

// Takes a member pointer, so one helper serves each builder that reads two bytes into an array;
// both bytes start as EE.
GateCall twoBytes(bool (TTComXDlg::*read)(std::array<std::uint8_t, 2> &))
{
    return [read](TTComXDlg &l) {
        std::array<std::uint8_t, 2> b{0xEE, 0xEE};
        const bool ok = (l.*read)(b);
        return result(ok, hexOf(b));
    };
}

// Same as twoBytes for builders with a single byte out value; the byte is printed with num, so 8
// shows as "8".
GateCall oneByte(bool (TTComXDlg::*read)(std::uint8_t &))
{
    return [read](TTComXDlg &l) {
        std::uint8_t b = 0xEE;
        const bool ok = (l.*read)(b);
        return result(ok, num(b));
    };
}

// Wraps builders that have no out value; the outcome is only "true " or "false ".
GateCall plain(const std::function<bool(TTComXDlg &)> &call)
{
    return [call](TTComXDlg &l) { return result(call(l)); };
}

// A 'G' request frame to the given ID with its data given as hex text.
QByteArray gate(std::uint8_t id, const char *data) { return Frame(id, 'G', Hex(data)); }
// An ACK ('0') frame from reader kId whose first data byte is the echoed sub-code.
QByteArray ack(const QByteArray &data) { return Frame(kId, '0', data); }
// n bytes counting up from first, e.g. bytes(3) gives 01 02 03; used as payloads whose position
// shows in the outcome.
QByteArray bytes(int n, int first = 1)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(first + i));
    return b;
}

} // namespace

// Drives each gate builder against the in-process peer that PeerLink provides, then checks the
// bytes sent, the memo lines and the values copied.
class GateBuilderTest : public QObject, PeerLink {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Every test starts on a freshly opened peer link, so no reply or log line is carried over
        // from the last test.
        QVERIFY(openPeerLink());
        link->IDNo = kId;
    }
    void cleanup()
    {
        closePeerLink();
        // Puts the tick offset back to 0 so that a test that moved the clock does not shorten the
        // next test's waits.
        platform::SetTickOffsetForTest(0);
    }

    // Each request against a NACK: its bytes, its label and its reader ID.
    void sentFrames_data()
    {
        QTest::addColumn<GateCall>("call");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("frame");
        // Each row wraps its call with plain(); label must be the first memo line and frame the
        // exact bytes the peer receives.
        auto row = [](const char *label, const QByteArray &frame, const std::function<bool(TTComXDlg &)> &call) {
            QTest::newRow(label) << plain(call) << QString::fromUtf8(label) << frame;
        };
        std::uint8_t b = 0;
        std::array<std::uint8_t, 2> b2{};
        std::array<std::uint8_t, 3> b3{};
        std::uint16_t w = 0;
        std::uint32_t d = 0;
        row("G_GetModeCmd: ", gate(kId, "00"), [&](TTComXDlg &l) { return l.G_GetModeCmd(b); });
        row("G_SetModeCmd: ", gate(kId, "20 4A"), [](TTComXDlg &l) { return l.G_SetModeCmd(0x4A); });
        // Seven words need a 14-byte buffer; the frame carries the address and then the word
        // count.
        row("GateGetEEPROMCmd: ", gate(kId, "01 01 07"), [](TTComXDlg &l) {
            std::array<std::uint8_t, 14> buf{};
            return l.GateGetEEPROMCmd(1, 7, buf);
        });
        // Two words send 2 * 2 = 4 data bytes, so the fifth byte EE is never sent.
        row("GateSetEEPROMCmd: ", gate(kId, "21 03 02 0A 0B 0C 0D"),
            [](TTComXDlg &l) { return l.GateSetEEPROMCmd(3, 2, Bytes(Hex("0A 0B 0C 0D EE"))); });
        row("GateGetDispOutStateCmd: ", gate(kId, "02"), [&](TTComXDlg &l) { return l.GateGetDispOutStateCmd(b2); });
        row("GateSetDispOutStateCmd: ", gate(kId, "22 81 42"),
            [](TTComXDlg &l) { return l.GateSetDispOutStateCmd({0x81, 0x42}); });
        row("GateGetSwSensorCmd: ", gate(kId, "03"), [&](TTComXDlg &l) { return l.GateGetSwSensorCmd(b2); });
        row("GateGetIoSensorCmd: ", gate(kId, "04"), [&](TTComXDlg &l) { return l.GateGetIoSensorCmd(b); });
        row("GateGetPersonSensorCmd: ", gate(kId, "05"), [&](TTComXDlg &l) { return l.GateGetPersonSensorCmd(b); });
        row("GateRmcountmodeCmd: ", gate(kId, "06"), [&](TTComXDlg &l) { return l.GateRmcountmodeCmd(w, w, w); });
        row("GateRmcountvaluCmd: ", gate(kId, "07"), [&](TTComXDlg &l) { return l.GateRmcountvaluCmd(d, d, w, w); });
        // Each value goes out as two bytes, least significant first: 0x0102 becomes 02 01 and 0
        // becomes 00 00.
        row("GateWmcountmodeCmd: ", gate(kId, "23 02 01 03 00 00 00"),
            [](TTComXDlg &l) { return l.GateWmcountmodeCmd(0x0102, 3, 0); });
        // The 32-bit counts also go least significant first: 0x01020304 becomes 04 03 02 01.
        row("GateWmcountvaluCmd: ", gate(kId, "24 04 03 02 01 08 07 06 05 0A 09 0C 0B"),
            [](TTComXDlg &l) { return l.GateWmcountvaluCmd(0x01020304, 0x05060708, 0x090A, 0x0B0C); });
        row("GateWadjusttimeCmd: ", gate(kId, "25"), [](TTComXDlg &l) { return l.GateWadjusttimeCmd(); });
        row("GateGetDispOutStateCmd2: ", gate(kId, "08"), [&](TTComXDlg &l) { return l.GateGetDispOutStateCmd2(b3); });
        row("GateRmcountvaluCmd2: ", gate(kId, "0B"), [](TTComXDlg &l) {
            std::uint8_t n = 0;
            std::array<std::uint8_t, TTComXDlg::GateCount2Max> buf{};
            return l.GateRmcountvaluCmd2(buf, n);
        });
        // With count 3 only the first three of the four given bytes are sent.
        row("GateWmcountmodeCmd2: ", gate(kId, "28 01 02 03"),
            [](TTComXDlg &l) { return l.GateWmcountmodeCmd2(Bytes(Hex("01 02 03 04")), 3); });
        row("GateGetSPKVolumeCmd: ", gate(kId, "0C"), [&](TTComXDlg &l) { return l.GateGetSPKVolumeCmd(b); });
        row("GateSetSPKVolumeCmd: ", gate(kId, "29 08"), [](TTComXDlg &l) { return l.GateSetSPKVolumeCmd(8); });
        // These two builders return nothing; their label is the text itself with no ": " suffix,
        // and the row reports true.
        row("ＲＯＭのバージョン情報", gate(kId, "90 00"), [](TTComXDlg &l) { l.GateGetRomVerCmd(); return true; });
        row("機種名（ModelName）の取得", gate(kId, "93"), [](TTComXDlg &l) { l.GateGetModelNameCmd(); return true; });
        row("GateProgModeComad: ", gate(0, "9B 35 38 33 39 32 30 34 31 37"),
            [](TTComXDlg &l) { return l.GateProgModeComad(); });
        row("GateGetBPSSpeedComad: ", gate(0, "9E"), [&](TTComXDlg &l) { return l.GateGetBPSSpeedComad(b); });
        row("GateSetBPSSpeedComad: ", gate(0, "9C 02"), [](TTComXDlg &l) { return l.GateSetBPSSpeedComad(2); });
        // Count 7 takes the first seven bytes as the whole data of a 'G' frame to ID 0, so the
        // trailing FF stays behind.
        row("GateCommCmd: ", gate(0, "2A 06 01 00 00 96 00"),
            [](TTComXDlg &l) { return l.GateCommCmd(7, Bytes(Hex("2A 06 01 00 00 96 00 FF"))); });
    }
    void sentFrames()
    {
        QFETCH(GateCall, call);
        QFETCH(QString, label);
        QFETCH(QByteArray, frame);
        // The NACK ends any wait that the call makes; this test checks only what was sent and
        // logged, not the result.
        answerNextRequest(Frame(kId, '1', Hex("44")));
        // Seeding LastCmdCode with 'x' makes the last check prove that the request itself set it
        // to 'G'.
        link->LastCmdCode = 'x';
        call(*link);
        QCOMPARE(lastRequest, frame);
        // The second memo line is the frame in upper-case hex with a trailing space.
        QCOMPARE(memo.Lines().mid(0, 2), (QStringList{label, QString(frame.toHex(' ').toUpper()) + " "}));
        QCOMPARE(char(link->LastCmdCode), 'G');
    }

    // With the link closed each request is logged with why it was not sent, once, without
    // its frame, and nothing waits for an answer.
    void notSentSaysWhy_data()
    {
        // Reuses the sentFrames rows; here only the call and the label matter.
        sentFrames_data();
    }
    void notSentSaysWhy()
    {
        QFETCH(GateCall, call);
        QFETCH(QString, label);
        QFETCH(QByteArray, frame);
        // The port is closed first and the memo cleared after, so only the lines from this call
        // are counted.
        link->ClosePort();
        memo.Clear();
        call(*link);
        QCOMPARE(memo.Lines(), (QStringList{label, QStringLiteral("送信できません: 接続しているクライアントがありません")}));
        QVERIFY(!link->WaitAck());
        QCOMPARE(memo.LineCount(), 2);
    }

    void replies_data()
    {
        QTest::addColumn<GateCall>("call");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        const QByteArray nack = Frame(kId, '1', Hex("44"));
        // The ACK echoes sub-code 00 and then the mode byte 5A; a refused ACK or a NACK leaves the
        // seeded EE.
        QTest::newRow("mode") << modeRead() << ack(Hex("00 5A")) << result(true, "5A");
        // The mode read takes its byte even when the echoed sub-code (77 here) differs from the
        // request's.
        QTest::newRow("mode, no echo test") << modeRead() << ack(Hex("77 5A")) << result(true, "5A");
        QTest::newRow("mode, ACK without the byte") << modeRead() << ack(Hex("00")) << result(false, "EE");
        QTest::newRow("mode, NACK") << modeRead() << nack << result(false, "EE");
        // The EEPROM ACK must echo both the address (01) and the word count (02) before 2 * 2
        // bytes are copied; a wrong address or one byte short of the words copies nothing.
        QTest::newRow("EEPROM") << eepromRead(1, 2) << ack(Hex("01 01 02 0A 0B 0C 0D")) << result(true, "0A 0B 0C 0D");
        QTest::newRow("EEPROM, other address echoed") << eepromRead(1, 2) << ack(Hex("01 02 02 0A 0B 0C 0D"))
                                                      << result(false, "EE EE EE EE");
        QTest::newRow("EEPROM, short of the words") << eepromRead(1, 2) << ack(Hex("01 01 02 0A 0B 0C"))
                                                    << result(false, "EE EE EE EE");
        QTest::newRow("display and output") << twoBytes(&TTComXDlg::GateGetDispOutStateCmd) << ack(Hex("02 81 42"))
                                            << result(true, "81 42");
        QTest::newRow("switches, one byte short") << twoBytes(&TTComXDlg::GateGetSwSensorCmd) << ack(Hex("03 01"))
                                                  << result(false, "EE EE");
        QTest::newRow("count modes, least significant byte first")
            << countModes() << ack(Hex("06 02 01 04 03 06 05")) << result(true, "102 304 506");
        QTest::newRow("count modes, another request's ACK first")
            << countModes() << ack(Hex("07 02 01 04 03 06 05")) + ack(Hex("06 0B 0A 0D 0C 0F 0E"))
            << result(true, "A0B C0D E0F");
        QTest::newRow("count values") << countValues() << ack(Hex("07 04 03 02 01 08 07 06 05 0A 09 0C 0B"))
                                      << result(true, "1020304 5060708 90A B0C");
        // Thirteen bytes are needed (sub-code plus 4 + 4 + 2 + 2), so twelve are refused and all
        // four values stay EE.
        QTest::newRow("count values, LEN 12") << countValues() << ack(Hex("07 04 03 02 01 08 07 06 05 0A 09 0C"))
                                              << result(false, "EE EE EE EE");
        QTest::newRow("count values 2, LEN 60: 49 bytes") << countValues2() << ack(Hex("0B") + bytes(59))
                                                          << result(true, "49 bytes, last 31");
        QTest::newRow("count values 2, LEN 37") << countValues2() << ack(Hex("0B") + bytes(36))
                                                << result(true, "36 bytes, last EE");
        // LEN 37 (sub-code plus 36 bytes) is accepted and LEN 36 is refused, so the least accepted
        // length of data is 36 bytes.
        QTest::newRow("count values 2, LEN 36") << countValues2() << ack(Hex("0B") + bytes(35))
                                                << result(false, "238 bytes, last EE");
        QTest::newRow("volume") << oneByte(&TTComXDlg::GateGetSPKVolumeCmd) << ack(Hex("0C 08")) << result(true, "8");
        QTest::newRow("volume, LEN 1") << oneByte(&TTComXDlg::GateGetSPKVolumeCmd) << ack(Hex("0C")) << result(false, "EE");
        QTest::newRow("bit rate, another request's ACK first")
            << oneByte(&TTComXDlg::GateGetBPSSpeedComad) << ack(Hex("9C 01")) + ack(Hex("9E 02")) << result(true, "2");
        QTest::newRow("count mode write") << plain([](TTComXDlg &l) { return l.GateWmcountmodeCmd(1, 2, 3); })
                                          << ack(Hex("23")) << result(true);
        QTest::newRow("count mode write, another request's ACK, then NACK")
            << plain([](TTComXDlg &l) { return l.GateWmcountmodeCmd(1, 2, 3); }) << ack(Hex("24")) + nack << result(false);
        // An unrequested 'G' frame with sub-code 80 arrives before the ACK; it is passed over and
        // the wait ends on the ACK that follows.
        QTest::newRow("count mode write, pushed record first")
            << plain([](TTComXDlg &l) { return l.GateWmcountmodeCmd(1, 2, 3); })
            << gate(kId, "80 01 00 00 00 02 00 00 00 03 00 04 00") + ack(Hex("23")) << result(true);
        QTest::newRow("mode, pushed record first") << modeRead() << gate(kId, "80 01 00 00 00 02 00 00 00 03 00 04 00")
                                                                        + ack(Hex("00 85"))
                                                   << result(true, "85");
        QTest::newRow("mode write, NACK") << plain([](TTComXDlg &l) { return l.G_SetModeCmd(1); }) << nack
                                          << result(false);
    }
    void replies()
    {
        QFETCH(GateCall, call);
        QFETCH(QByteArray, reply);
        QFETCH(QString, outcome);
        // The whole byte run, which may hold several frames, reaches the link as the answer to the
        // next request.
        answerNextRequest(reply);
        QCOMPARE(call(*link), outcome);
    }

    // An ACK that does not echo the sub-code answers another request: the wait goes on
    // and times out; nothing is copied.
    void ackOfAnotherRequestIsNoAnswer_data()
    {
        QTest::addColumn<GateCall>("call");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("count modes") << countModes() << ack(Hex("07 02 01 04 03 06 05")) << result(false, "EE EE EE");
        QTest::newRow("bit rate") << oneByte(&TTComXDlg::GateGetBPSSpeedComad) << ack(Hex("9C 01")) << result(false, "EE");
        QTest::newRow("count mode write") << plain([](TTComXDlg &l) { return l.GateWmcountmodeCmd(1, 2, 3); })
                                          << ack(Hex("24")) << result(false);
        // An ACK with no data has no sub-code to echo, so it cannot end the time-adjust wait.
        QTest::newRow("time adjust, empty ACK") << plain([](TTComXDlg &l) { return l.GateWadjusttimeCmd(); })
                                                << ack(QByteArray()) << result(false);
    }
    void ackOfAnotherRequestIsNoAnswer()
    {
        QFETCH(GateCall, call);
        QFETCH(QByteArray, reply);
        QFETCH(QString, outcome);
        answerNextRequest(reply);
        QTimer expire; // once the ACK is in, the wait's time is up
        expireOnceReceivedAfter(expire, link->Receiver.Received());
        QCOMPARE(call(*link), outcome);
        // The last memo line must be the link's timeout line, which shows that the wait ran out
        // rather than ending on the ACK.
        QCOMPARE(memo.Lines().last(), QStringLiteral("レスポンス待ち　タイムオーバー"));
    }

    void romVersionLogsItsOkLine()
    {
        // The ACK echoes 90; the builder's log then ends with its label followed by the ok text.
        answerNextRequest(ack(Hex("90 31 32 35")));
        link->GateGetRomVerCmd();
        QCOMPARE(memo.Lines().last(), QStringLiteral("ＲＯＭのバージョン情報 取得ＯＫ"));
    }

    void restartDoesNotWait()
    {
        // GateReStartComad returns 8, the same number of bytes the peer takes as the restart frame
        // to ID 0; no exchange is left running, so nothing waits for an ACK.
        QCOMPARE(link->GateReStartComad(), 8);
        QVERIFY(!link->ExchangeRunning());
        QCOMPARE(received(8), gate(0, "9D"));
    }

    void displayStateTwoWaitsForAnAck()
    {
        answerNextRequest(ack(Hex("26")));
        // The three state bytes follow sub-code 26, and the ACK echoing 26 makes the call return
        // true.
        QVERIFY(link->GateSetDispOutStateCmd2({1, 2, 3}));
        QCOMPARE(lastRequest, gate(kId, "26 01 02 03"));
    }

    void commandTooLongIsRefused_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("held");
        // The rows are a count above the 37 that longestCommandIsSent accepts, a count larger than
        // the bytes held (5 of 4), and a negative count.
        QTest::newRow("38 bytes") << 38 << 60;
        QTest::newRow("more than given") << 5 << 4;
        QTest::newRow("negative") << -1 << 4;
    }
    void commandTooLongIsRefused()
    {
        QFETCH(int, count);
        QFETCH(int, held);
        const QByteArray data = bytes(held);
        // Each refused call writes exactly one memo line, which starts with the builder's name,
        // and nothing reaches the peer.
        QVERIFY(!link->GateCommCmd(count, Bytes(data)));
        QCOMPARE(memo.Lines().size(), 1);
        QVERIFY(memo.Lines().first().startsWith(QStringLiteral("GateCommCmd: 送信しません")));
        // Handles pending events so that anything the link wrote would reach the far end before
        // the emptiness check.
        QCoreApplication::processEvents();
        QVERIFY(pipe->TakeFarEndBytes().isEmpty());
    }

    void longestCommandIsSent()
    {
        const QByteArray data = bytes(37);
        // The ACK echoes the first data byte (01) as its sub-code, which ends the wait.
        answerNextRequest(ack(data.left(1)));
        QVERIFY(link->GateCommCmd(37, Bytes(data)));
        QCOMPARE(lastRequest, Frame(0, 'G', data));
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(GateBuilderTest)
#include "tst_gatebuilders.moc"
