// Wrong requests, one table per device kind: each is refused as the device refuses it
// (NACK class and code, or no answer at all), and the right request beside it is
// answered, so that a refusal is not a device that answers nothing.
#include "BoardConsole.h"
#include "SimRig.h"

using namespace simtest;

namespace {

// The field of the reader rows; every request addresses its tag.
constexpr const char *Iso = "uid=E004010000000001,blocks=8,locked=6";
constexpr const char *Mb89 = "uid=E008000000000001,ic=mb89,blocks=4";
constexpr const char *Light = "uid=E007000000000002,ic=tilight";
constexpr const char *TagIt = "uid=E007000000000003,ic=tagit,id4=A1B2C3D4,icref=21,text=WXYZ";
constexpr const char *IsoUid = "01 00 00 00 00 01 04 E0";
constexpr const char *Mb89Uid = "01 00 00 00 00 00 08 E0";
constexpr const char *LightUid = "02 00 00 00 00 00 07 E0";
constexpr const char *TagItId = "D4 C3 B2 A1";

QByteArray join(std::initializer_list<const char *> parts)
{
    QByteArray out;
    for (const char *p : parts)
        out += hex(p);
    return out;
}

constexpr quint8 GateId = 5;

// The host's end of a telnet connection to the board console, as plain bytes.
struct ConsoleRig {
    BoardConsole board;
    TcpServerTransport server{&board};
    QTcpSocket socket;
    QByteArray received;      // at the host
    qsizetype taken = 0;      // bytes the console has taken in
    QByteArray answered;      // what the console sent since the last line

    explicit ConsoleRig(BoardOptions options) : board(std::move(options))
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&server, &Transport::received, [this](const QByteArray &b) { taken += b.size(); });
        QObject::connect(&server, &Transport::sent, [this](const QByteArray &b) { answered += b; });
    }
    bool connectHost()
    {
        return connectLoopback(server, socket) && waitUntil([this] { return received.contains("PASSWORD:"); });
    }
    void sendLine(const QByteArray &line)
    {
        received.clear();
        answered.clear();
        socket.write(line + "\r\n");
    }
    // Until the console has taken in everything sent so far.
    bool allTaken(qsizetype sent)
    {
        return waitUntil([&] { return taken >= sent; });
    }
};

} // namespace

class SimRefusalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reader, tag ICs and Tag-it: "1 41" is the reader's refusal of the request's layout or
    // a value out of its range, "1 05 nn" the tag's ISO/IEC 15693 error.
    void reader_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("answer");
        auto row = [](const char *name, char code, const QByteArray &request, const char *answer) {
            QTest::newRow(name) << code << request << QString::fromLatin1(answer);
        };
        // Reader-level requests: fixed bytes must be as laid out.
        row("data write, leading bytes not 00", 'J', hex("00 00 01 00 41 42"), "1 41");
        row("data write", 'J', hex("00 00 00 00 41 42"), "0");
        row("RAM write, padding not 00", 'N', hex("92 00 10 02 AA BB 00 00 01 00"), "1 41");
        row("RAM write", 'N', hex("92 00 10 02 AA BB 00 00 00 00"), "0 92");
        // Tag-it: flags bits 0-1 say whether the 4-byte ID follows; GetVersion the other way round.
        row("Tag-it get block, flags 00 with an ID", 'u', join({"01 00 00", TagItId}), "1 41");
        row("Tag-it get block, flags 01 without an ID", 'u', hex("01 00 01"), "1 41");
        row("Tag-it get block, flags 01 with the ID", 'u', join({"01 00 01", TagItId}), "0 01 57 58 59 5A");
        row("Tag-it put block, flags 02 with an ID", 'u', join({"05 02 61 62 63 64 02", TagItId}), "1 41");
        row("Tag-it quiet, flags 01 without an ID", 'u', hex("0B 01"), "1 41");
        row("Tag-it get version, flags 01 with an ID", 'u', join({"03 01", TagItId}), "1 41");
        row("Tag-it get version, flags 00 without an ID", 'u', hex("03 00"), "1 41");
        row("Tag-it get version, flags 00 with the ID", 'u', join({"03 00", TagItId}), "0 03 D4 C3 B2 A1 21");
        row("Tag-it SID poll, flags announce an ID", 'u', hex("0A 01 08 D4 00 00 00"), "1 41");
        row("Tag-it SID poll, mask longer than the ID", 'u', hex("0A 00 21 D4 00 00 00"), "1 41");
        // Fields the tag checks.
        row("MB89 write EAS, on and flags swapped", 'x', join({"C9 02 01", Mb89Uid}), "1 05 02");
        row("MB89 write EAS, on", 'x', join({"C9 01 01", Mb89Uid}), "0 C9");
        row("get system info with the option flag", 'x', join({"2B 11", IsoUid}), "1 05 03");
        row("get security status with the option flag", 'x', join({"2C 00 01 11", IsoUid}), "1 05 03");
        row("reset to ready with the option flag", 'x', join({"26 11", IsoUid}), "1 05 03");
        row("read block with the option flag", 'x', join({"20 06 11", IsoUid}), "0 20 01 00 00 00 00");
        row("read block past the tag", 'x', join({"20 08 01", IsoUid}), "1 05 10");
        row("lock a locked block", 'x', join({"22 06 01", IsoUid}), "1 05 11");
        // TI write with password: always 4 data bytes.
        row("TI write with password, 8 data bytes", 'x',
            join({"A9 11", LightUid, "00 00 00 00 03 41 42 43 44 45 46 47 48"}), "1 41");
        row("TI write with password, block past the tag", 'x',
            join({"A9 11", LightUid, "00 00 00 00 0C 41 42 43 44"}), "1 05 10");
        row("inventory, flags announce a UID", 'x', hex("01 01"), "1 41");
        row("inventory", 'x', hex("01 40"), "1 03"); // several tags in one slot
        row("inventory 2, flags announce a UID", 'x', hex("F0 01 00"), "1 41");
        row("TI inventory read, flags announce a UID", 'x', hex("A4 00 41 00"), "1 41");
        row("SLI inventory read, flags announce a UID", 'x', hex("C0 00 00 01 00"), "1 41");
        row("read bytes, none", 'x', join({"A0 00 00 01", IsoUid}), "1 41");
        row("write bytes, none", 'x', join({"A1 00 00 01", IsoUid}), "1 41");
        // Byte-range lock.
        row("lock bytes, no block", 'x', join({"F3 00 00 01", IsoUid}), "1 41");
        row("lock bytes past the tag", 'x', join({"F3 07 02 01", IsoUid}), "1 05 10");
        row("lock bytes over a locked block", 'x', join({"F3 05 02 01", IsoUid}), "1 05 11");
        row("lock bytes, flags announce a UID not sent", 'x', hex("F3 00 01 01"), "1 41");
        row("lock bytes", 'x', join({"F3 00 02 01", IsoUid}), "0 F3");
        // Read loops.
        row("inventory loop, mask too long for sixteen slots", 'x', hex("F1 00 00 00 3D 00 00 00 00 00 00 00 00"), "1 41");
        row("inventory loop, flags announce a UID", 'x', hex("F1 00 01 00 00 00 00 00 00 00 00 00 00"), "1 41");
        row("inventory loop, AFI missing", 'x', hex("F1 00 20 00 00 00 00 00 00 00 00 00"), "1 41");
        row("read loop, no data length", 'x', join({"F2 00 01 00 00 00", IsoUid}), "1 41");
        row("read loop, data longer than a frame", 'x', join({"F2 00 01 00 F7 00", IsoUid}), "1 41");
        row("read loop without the UID", 'x', hex("F2 00 00 00 04 00"), "1 41");
        row("polling loop, no polling time", 'x', hex("F4 00 00 00 00 00 04 00"), "1 41");
        row("polling loop, flags announce a UID not sent", 'x', hex("F4 01 00 64 00 00 04 00"), "1 41");
        row("polling data with a parameter", 'x', hex("F5 00"), "1 41");
    }
    void reader()
    {
        QFETCH(char, code);
        QFETCH(QByteArray, request);
        QFETCH(QString, answer);
        SimRig rig({Iso, Mb89, Light, TagIt});
        QVERIFY(rig.connectHost());
        QCOMPARE(rig.host.ask(code, request), answer);
    }

    // The data length of the TI write with password does not follow the block size setting.
    void tiWriteWithPasswordIgnoresTheBlockSize()
    {
        SimRig rig({Light});
        QVERIFY(rig.connectHost());
        QVERIFY(rig.talk({
            {'N', "AC 08", "0 AC"},
            {'x', "A9 11 02 00 00 00 00 00 07 E0 00 00 00 00 03 41 42 43 44", "0 A9"},
        }));
        QCOMPARE(rig.tag(0xE007000000000002)->contents().memory.mid(12, 4), QByteArray("ABCD"));
    }

    // Gate: the device-level functions go to reader ID 00, the others to the gate's own ID;
    // the other one is the ID error 0x43. A frame for a third ID is not answered.
    void gate_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("answer");
        const QByteArray record = hex("28") + QByteArray(GateDevice::Count2Size, '\0');
        QTest::newRow("firmware-write mode to the gate's ID") << int(GateId) << hex("9B 35 38 33 39 32 30 34 31 37") << "1 43";
        QTest::newRow("firmware-write mode to ID 00") << 0 << hex("9B 35 38 33 39 32 30 34 31 37") << "0 9B";
        QTest::newRow("speed set to the gate's ID") << int(GateId) << hex("9C 01") << "1 43";
        QTest::newRow("restart to the gate's ID") << int(GateId) << hex("9D") << "1 43";
        QTest::newRow("speed read to the gate's ID") << int(GateId) << hex("9E") << "1 43";
        QTest::newRow("speed read to ID 00") << 0 << hex("9E") << "0 9E 00";
        QTest::newRow("melody pass-through to the gate's ID") << int(GateId) << hex("2A 02 00 00 00 96 00") << "1 43";
        QTest::newRow("IO board pass-through to the gate's ID") << int(GateId) << hex("91") << "1 43";
        QTest::newRow("count record write to ID 00") << 0 << record << "1 43";
        QTest::newRow("count record write to the gate's ID") << int(GateId) << record << "0 28";
        QTest::newRow("mode read to ID 00") << 0 << hex("00") << "1 43";
        QTest::newRow("ROM version to ID 00") << 0 << hex("90 00") << "1 43";
        QTest::newRow("another ID: no answer") << 7 << hex("00") << "";
        QTest::newRow("volume out of range") << int(GateId) << hex("29 10") << "1 41";
        QTest::newRow("EEPROM past its end") << int(GateId) << hex("01 1F 02") << "1 41";
        QTest::newRow("firmware-write mode, wrong code") << 0 << hex("9B 30 30 30 30 30 30 30 30 30") << "1 41";
        QTest::newRow("count record longer than the record") << int(GateId) << record + '\0' << "1 41";
    }
    void gate()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, request);
        QFETCH(QString, answer);
        GateRig rig(GateOptions{GateId});
        QVERIFY(rig.connectHost());
        if (answer.isEmpty()) {
            rig.host.send('G', request, quint8(id));
            QCOMPARE(rig.host.ask('G', "00", GateId), QStringLiteral("0 00 11")); // answered after silence
            return;
        }
        QCOMPARE(rig.host.ask('G', request, quint8(id)), answer);
    }

    // Board console after login: set commands with values the item does not take, and
    // lines it does not know, are answered "NG" and change nothing.
    void board_data()
    {
        QTest::addColumn<QByteArray>("line");
        for (const char *line : {"l_ip=192.168.10", "l_ip=192.168.10.256", "l_pt=65536", "mask=33", "conn=2", "bps=18",
                                 "keep=-1", "madr=02-5E-7A-00-00", "timv=+5", "speed=16", "SAVE"})
            QTest::newRow(line) << QByteArray(line);
    }
    void board()
    {
        QFETCH(QByteArray, line);
        ConsoleRig rig(BoardOptions{});
        QVERIFY(rig.connectHost());
        rig.sendLine("ZUQ");
        QVERIFY(waitUntil([&] { return rig.board.loggedIn(); }));
        rig.sendLine(line);
        QVERIFY(waitUntil([&] { return rig.received.endsWith("\r\n>NG\r\n"); }));
        QCOMPARE(rig.board.values(), BoardConsole::defaultValues());
    }

    // Board console: a wrong password is refused with "NG" and no prompt follows, whatever
    // the client sends next.
    void boardWrongPassword()
    {
        BoardOptions options;
        options.password = QStringLiteral("ABC");
        options.repromptAfterWrongPassword = false;
        ConsoleRig rig(options);
        QVERIFY(rig.connectHost());
        rig.sendLine("ZUQ");
        QVERIFY(waitUntil([&] { return rig.received.contains("NG"); }));
        QVERIFY(!rig.received.contains("PASSWORD:"));
        rig.sendLine(QByteArray());
        rig.socket.write("bps\r\nABC\r\n"); // not even the right one now
        QVERIFY(rig.allTaken(5 + 2 + 10));
        QCOMPARE(rig.answered, QByteArray());
        QVERIFY(!rig.board.loggedIn());
        QVERIFY(rig.board.lines().isEmpty());
    }

    // The default console asks again after a wrong password.
    void boardAsksAgainAfterAWrongPassword()
    {
        ConsoleRig rig(BoardOptions{});
        QVERIFY(rig.connectHost());
        rig.sendLine("ZUX");
        QVERIFY(waitUntil([&] { return rig.received.contains("NG\r\nPASSWORD:"); }));
        rig.sendLine("ZUQ");
        rig.sendLine("bps");
        QVERIFY(waitUntil([&] { return rig.received.contains(">16\r\n"); }));
    }

    // A board that drops the connection when an item is set: the values before it are
    // taken, the item is not, and the host sees the connection end.
    void boardHangsUpMidWrite()
    {
        BoardOptions options;
        options.hangUpAt = QStringLiteral("l_pt");
        ConsoleRig rig(options);
        QVERIFY(rig.connectHost());
        rig.sendLine("ZUQ");
        rig.sendLine("l_pt"); // reading the item does not hang up
        QVERIFY(waitUntil([&] { return rig.received.contains(">10777\r\n"); }));
        rig.sendLine("l_ip=10.0.0.2");
        QVERIFY(waitUntil([&] { return rig.received.contains(">OK\r\n"); }));
        rig.sendLine("l_pt=1234");
        QVERIFY(waitUntil([&] { return rig.socket.state() == QAbstractSocket::UnconnectedState; }));
        QVERIFY(!rig.received.contains(">"));
        QCOMPARE(rig.board.value("l_ip"), QStringLiteral("10.0.0.2"));
        QCOMPARE(rig.board.value("l_pt"), QStringLiteral("10777"));
    }

    // A board that repeats an answer: it comes again just before the echo of the next line.
    void boardRepeatsAnAnswer()
    {
        BoardOptions options;
        options.repeated = {QStringLiteral("f_pt")};
        ConsoleRig rig(options);
        QVERIFY(rig.connectHost());
        rig.sendLine("ZUQ");
        QVERIFY(waitUntil([&] { return rig.received == "\r\n"; })); // logged in
        rig.sendLine("f_pt");
        QVERIFY(waitUntil([&] { return rig.received.endsWith(">3335\r\n"); }));
        QCOMPARE(rig.received, QByteArray("f_pt\r\n>3335\r\n"));
        rig.sendLine("mask");
        QVERIFY(waitUntil([&] { return rig.received.endsWith(">16\r\n"); }));
        QCOMPARE(rig.received, QByteArray(">3335\r\nmask\r\n>16\r\n"));
    }

    // A board that answers late: the echo comes at once, the answer after the delay.
    void boardAnswersLate()
    {
        BoardOptions options;
        options.answerDelayMs = 500;
        ConsoleRig rig(options);
        QVERIFY(rig.connectHost());
        rig.sendLine("ZUQ");
        QVERIFY(waitUntil([&] { return rig.received == "\r\n"; })); // logged in
        rig.sendLine("mask");
        QVERIFY(waitUntil([&] { return rig.received.startsWith("mask\r\n"); }));
        QVERIFY(!rig.received.contains('>'));
        QVERIFY(waitUntil([&] { return rig.received == "mask\r\n>16\r\n"; }));
    }
};

QTEST_GUILESS_MAIN(SimRefusalsTest)
#include "tst_simrefusals.moc"
