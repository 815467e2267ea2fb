// One exchange at a time: the link reports its exchanges, and a guarded poll timer skips
// its ticks while one runs. The link talks to the simulator in-process.
#include "FakeLinkHost.h"
#include "InProcessTransport.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "link/PollTimer.h"
#include "platform/LogMemo.h"
#include "platform/TickCount.h"

#include "FrameBytes.h"
#include "GateDevice.h"
#include "ReaderDevice.h"
#include "TagText.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// A link joined in-process to a simulated device.
struct DeviceLink {
    QTemporaryDir dir;
    FakeLinkHost host{dir.filePath("qv5.ini")};
    PlainLogMemo memo;
    TTComXDlg link{host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0};
    InProcessTransport *pipe = nullptr;
    std::unique_ptr<ReceiveTick> tick;

    explicit DeviceLink(qv5sim::Device *device)
    {
        auto transport = device ? std::make_unique<InProcessTransport>(device) : std::make_unique<InProcessTransport>();
        pipe = transport.get();
        link.SetTransport(std::move(transport));
        link.OpenLink();
        tick = std::make_unique<ReceiveTick>(link);
    }
};

// Moves the tick on by ms the first time the link runs an exchange after a request went out
// without anything further being written (a wait, or the hold before the next request).
class TickOnWhileQuiet : public QObject {
public:
    TickOnWhileQuiet(TTComXDlg &link, InProcessTransport &pipe, std::uint32_t ms) : link_(link), pipe_(pipe), ms_(ms)
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (done_ || !link_.ExchangeRunning() || pipe_.Written() != written_)
                return;
            done_ = true;
            platform::SetTickOffsetForTest(ms_);
        });
    }
    // From now on, with what has been written so far.
    void Arm()
    {
        written_ = pipe_.Written();
        done_ = false;
        timer_.start(1);
    }
    bool Done() const { return done_; }

private:
    TTComXDlg &link_;
    InProcessTransport &pipe_;
    std::uint32_t ms_;
    QTimer timer_;
    qint64 written_ = 0;
    bool done_ = true;
};

using LinkCall = std::function<bool(TTComXDlg &)>;
using ReaderCall = std::function<bool(TTComXDlg &, qv5sim::ReaderDevice &)>;

qv5sim::ReaderOptions oneTagReader()
{
    qv5sim::ReaderOptions options;
    options.pollUnitMs = 2;
    options.tags = {*qv5sim::parseTag(QStringLiteral("uid=E004010000000001,blocks=8,size=4,text=ABCD"), 0, nullptr)};
    return options;
}

} // namespace

Q_DECLARE_METATYPE(LinkCall)
Q_DECLARE_METATYPE(ReaderCall)

class ExchangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pollDuringAWaitIsSkipped()
    {
        QTemporaryDir dir;
        FakeLinkHost host(dir.filePath("qv5.ini"));
        PlainLogMemo memo;
        qv5sim::ReaderOptions options;
        options.romVersion = QStringLiteral("121A");
        qv5sim::ReaderDevice reader(options);
        TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        auto transport = std::make_unique<InProcessTransport>(&reader);
        InProcessTransport *pipe = transport.get();
        link.SetTransport(std::move(transport));
        link.OpenLink();
        QCOMPARE(link.fConnected, 1);
        ReceiveTick tick(link);

        QList<bool> exchanges;
        connect(&link, &TTComXDlg::ExchangeRunningChanged, this, [&](bool running) { exchanges.append(running); });
        GuardedPollTimer poll(link, 1);
        int polls = 0;
        int pollsInExchange = 0;
        connect(&poll, &GuardedPollTimer::Poll, this, [&] {
            ++polls;
            pollsInExchange += link.ExchangeRunning() ? 1 : 0;
            link.SimpleReadCommand(); // a request of its own would reset what the handler judges
        });
        // The reply is held until the timer has ticked during the handler's wait.
        pipe->Hold();
        QTimer release;
        connect(&release, &QTimer::timeout, this, [&] {
            if (poll.SkippedTicks() >= 3)
                pipe->Release();
        });
        release.start(1);
        poll.Start();

        link.GetRomVerCmd();
        QVERIFY(link.WaitAck());
        QCOMPARE(link.RomVersion, QString("121A"));
        QCOMPARE(char(link.LastCmdCode), 'O');
        QCOMPARE(polls, 0);
        QVERIFY(poll.SkippedTicks() >= 3);
        QCOMPARE(exchanges, (QList<bool>{true, false}));

        // Once the exchange is over the poll runs again.
        QTRY_VERIFY(polls > 0);
        QCOMPARE(pollsInExchange, 0);
        poll.Stop();
    }

    void nestedWaitsAreOneExchange()
    {
        QTemporaryDir dir;
        FakeLinkHost host(dir.filePath("qv5.ini"));
        TTComXDlg link(host, nullptr, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        auto transport = std::make_unique<InProcessTransport>();
        InProcessTransport *pipe = transport.get();
        link.SetTransport(std::move(transport));
        link.OpenLink();
        ReceiveTick tick(link);
        QList<bool> exchanges;
        connect(&link, &TTComXDlg::ExchangeRunningChanged, this, [&](bool running) { exchanges.append(running); });
        // Inside the outer wait a second handler waits for its own answer; the reader
        // answers both in turn.
        link.SimpleReadCommand();
        QTimer::singleShot(0, this, [&] {
            link.SimpleReadCommand();
            pipe->SendToLink(QByteArray::fromHex("0200300003350D0200300003350D"));
            QVERIFY(link.WaitResponse());
            QVERIFY(link.ExchangeRunning());
        });
        QVERIFY(link.WaitResponse());
        QCOMPARE(exchanges, (QList<bool>{true, false}));
        QVERIFY(!link.ExchangeRunning());
    }

    // The NACKs a read loop sends after its empty cycles are the loop's: a write sent
    // meanwhile reports its own ACK.
    void writeDuringALoopTakesItsOwnAck()
    {
        qv5sim::ReaderDevice reader(oneTagReader());
        DeviceLink rig(&reader);
        int nacks = 0;
        connect(&reader, &qv5sim::Device::transmit, this, [&](const QByteArray &bytes) {
            for (const QByteArray &f : SplitFrames(bytes)) {
                nacks += f[2] == '1' ? 1 : 0;
                if (f[2] == '0' && f[4] == 0x21) // the write's ACK: everything held comes now
                    QTimer::singleShot(0, rig.pipe, [&rig] { rig.pipe->Release(); });
            }
        });
        rig.host.fields.CurrentUID = {0x99, 0, 0, 0, 0, 0x01, 0x04, 0xE0}; // no such tag: each cycle reads nothing
        constexpr std::uint8_t kNackWhenNothingRead = 0x02;
        rig.link.ReadLoopCommand(kNackWhenNothingRead, 0x01, 0, 4, 0);
        QVERIFY(rig.link.WaitAck());
        rig.pipe->Hold();
        QTRY_VERIFY(nacks >= 2);
        const std::uint8_t data[] = {'W', 'X', 'Y', 'Z'};
        QVERIFY(rig.link.ISO15693_WriteSingleBlock(0, data, 0x00) > 0);
        QVERIFY(rig.link.WaitAck());
        QCOMPARE(rig.link.LastFrame[4], std::uint8_t(0x21));
        QVERIFY(!rig.memo.Lines().contains(QStringLiteral("NACK 受信")));
        QVERIFY(rig.memo.Lines().contains(QStringLiteral("タグからの応答なし"))); // the loop's, shown as they came
    }

    void cleanup() { platform::SetTickOffsetForTest(0); }

    // One answer is lost: its request times out, the line settles, and every later
    // request takes its own answer, of the same kind or another.
    void oneLostAnswerThenEachRequestTakesItsOwn_data()
    {
        QTest::addColumn<LinkCall>("lost");
        QTest::addColumn<QList<LinkCall>>("next");
        const LinkCall rom = [](TTComXDlg &l) {
            l.RomVersion.clear();
            return l.GetRomVerCmd() > 0 && l.WaitAck() && l.RomVersion == QStringLiteral("125");
        };
        const LinkCall mode = [](TTComXDlg &l) {
            std::uint8_t m1 = 0xEE, m2 = 0xEE, m3 = 0xEE;
            return l.DousaModeSet_RX(m1, m2, m3) && m1 == 0x00;
        };
        const LinkCall rate = [](TTComXDlg &l) {
            std::uint32_t a = 7, b = 7;
            return l.ERR_RATE_CMD_RX(a, b);
        };
        const LinkCall port = [](TTComXDlg &l) {
            std::uint8_t p = 0xEE;
            return l.PortReadCommand(p);
        };
        const LinkCall readBlock = [](TTComXDlg &l) {
            return l.ISO15693_ReadSingleBlock(0, 0x00) > 0 && l.WaitAck();
        };
        const std::uint8_t abcd[] = {'W', 'X', 'Y', 'Z'};
        const LinkCall writeBlock = [abcd](TTComXDlg &l) {
            return l.ISO15693_WriteSingleBlock(1, abcd, 0x00) > 0 && l.WaitAck();
        };
        QTest::newRow("then the same kind") << rom << QList<LinkCall>{rom, rom, rom, rom};
        QTest::newRow("then other kinds") << rom << QList<LinkCall>{mode, rate, port, rom};
        QTest::newRow("a write after a lost read") << readBlock << QList<LinkCall>{writeBlock, readBlock};
    }
    void oneLostAnswerThenEachRequestTakesItsOwn()
    {
        QFETCH(LinkCall, lost);
        QFETCH(QList<LinkCall>, next);
        qv5sim::ReaderOptions options = oneTagReader();
        options.startMode = 0x00;
        qv5sim::ReaderDevice reader(options);
        DeviceLink rig(&reader);
        reader.dropAnswers(1);
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(2100); }); // past the wait
        QVERIFY(!lost(rig.link));
        // The next request is held, without going out, until the second wait time is over.
        TickOnWhileQuiet settle(rig.link, *rig.pipe, 4100);
        settle.Arm();
        for (const LinkCall &call : next)
            QVERIFY(call(rig.link));
        QVERIFY(settle.Done());
        const QStringList log = rig.memo.Lines();
        QCOMPARE(log.filter(QStringLiteral("タイムオーバー")).size(), 1);
        QVERIFY2(log.filter(QStringLiteral("前のコマンドの応答")).isEmpty(), qPrintable(log.join('|')));
    }

    // The answer to an earlier request comes once that request has expired: a mode read
    // sent then, whose reader does not test the echo, does not take it.
    void anExpiredAnswerIsNoModeRead()
    {
        qv5sim::ReaderOptions options;
        options.startMode = 0x00;
        qv5sim::ReaderDevice reader(options);
        DeviceLink rig(&reader);
        rig.pipe->Hold();
        QVERIFY(rig.link.GetRomVerCmd() > 0);
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(4100); }); // past both wait times
        QVERIFY(!rig.link.WaitAck());
        QObject::connect(rig.pipe, &InProcessTransport::FarEndReceived, rig.pipe, [&] { rig.pipe->Release(); });
        std::uint8_t m1 = 0xEE, m2 = 0xEE, m3 = 0xEE;
        QVERIFY(rig.link.DousaModeSet_RX(m1, m2, m3));
        QCOMPARE((QList<int>{m1, m2, m3}), (QList<int>{reader.operatingMode(), 0x00, reader.sysMode()}));
        QVERIFY(rig.memo.Lines().contains(QStringLiteral("要求していない応答（表示のみ）")));
    }

    // A device sends one answer twice, the copy's end only after the next request went
    // out: the next request takes its own answer, not the copy.
    void aRepeatedAnswerIsNotTheNextOnes()
    {
        qv5sim::ReaderDevice reader(oneTagReader());
        DeviceLink rig(&reader);
        reader.repeatNextAnswer(20);
        QVERIFY(rig.link.ISO15693_ReadSingleBlock(0, 0x00) > 0);
        QVERIFY(rig.link.WaitAck());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&rig.link.LastReadData[1]), 4), QByteArray("ABCD"));
        reader.setAnswerDelayMs(60); // after the copy's end, as a device sends in order
        QVERIFY(rig.link.ISO15693_ReadSingleBlock(1, 0x00) > 0);
        QVERIFY(rig.link.WaitAck());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&rig.link.LastReadData[1]), 4), QByteArray(4, '\0'));
        QTRY_VERIFY(rig.memo.Lines().contains(QStringLiteral("要求していない応答（表示のみ）")));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&rig.link.LastReadData[1]), 4), QByteArray(4, '\0'));
    }

    // An answer already taken comes again once the next request has gone out (a device
    // that repeats an ACK, much later): a request whose reader does not test the echo
    // (a mode read) or that has no sub-code (a tag write) takes its own answer, not the copy.
    void aRepeatedAnswerIsNotAnUncheckedOnes_data()
    {
        QTest::addColumn<LinkCall>("earlier");
        QTest::addColumn<ReaderCall>("next"); // true when it took its own answer
        const LinkCall rom = [](TTComXDlg &l) { return l.GetRomVerCmd() > 0 && l.WaitAck(); };
        const LinkCall port = [](TTComXDlg &l) {
            std::uint8_t value = 0;
            return l.PortReadCommand(value);
        };
        const LinkCall block = [](TTComXDlg &l) { return l.ISO15693_ReadSingleBlock(0, 0x00) > 0 && l.WaitAck(); };
        const ReaderCall mode = [](TTComXDlg &l, qv5sim::ReaderDevice &reader) {
            std::uint8_t m1 = 0xEE, m2 = 0xEE, m3 = 0xEE;
            return l.DousaModeSet_RX(m1, m2, m3)
                && QList<int>{m1, m2, m3} == QList<int>{reader.operatingMode(), 0x00, reader.sysMode()};
        };
        const ReaderCall tagWrite = [](TTComXDlg &l, qv5sim::ReaderDevice &) {
            const QByteArray text(40, 'W'); // more than the tag holds: its own answer is a NACK
            return l.DataWriteCmd(std::uint16_t(text.size()), Bytes(text)) > 0 && !l.WaitAck();
        };
        const LinkCall storeMode = [](TTComXDlg &l) { return l.DousaModeSet(0x00, 0x00, 0x18, 5, true) > 0 && l.WaitAck(); };
        QTest::newRow("mode read after a ROM version read") << rom << mode;
        QTest::newRow("mode read after a mode write to EEPROM") << storeMode << mode;
        QTest::newRow("mode read after a port read") << port << mode;
        QTest::newRow("mode read after a block read") << block << mode;
        QTest::newRow("tag write after a block read") << block << tagWrite;
    }
    void aRepeatedAnswerIsNotAnUncheckedOnes()
    {
        QFETCH(LinkCall, earlier);
        QFETCH(ReaderCall, next);
        qv5sim::ReaderOptions options = oneTagReader();
        options.startMode = 0x00;
        qv5sim::ReaderDevice reader(options);
        DeviceLink rig(&reader);
        QVERIFY(earlier(rig.link));
        const QByteArray copy(reinterpret_cast<const char *>(rig.link.Answer().data()), qsizetype(rig.link.Answer().size()));
        // The copy arrives after the next request went out, ahead of that request's answer.
        bool repeated = false;
        connect(&rig.link, &TTComXDlg::ExchangeRunningChanged, rig.pipe, [&](bool running) {
            if (running && !std::exchange(repeated, true))
                rig.pipe->SendToLink(copy);
        });
        QVERIFY(next(rig.link, reader));
        QVERIFY(repeated);
    }

    // A device whose mode read leads with the EEPROM mark instead of the echo: a mode
    // write to EEPROM whose answer was lost, then (the line settled) a mode read, which
    // takes its own answer.
    void aModeReadLeadingWithTheSubCodeOfALostWrite()
    {
        qv5sim::ReaderOptions options;
        options.startMode = 0x00;
        qv5sim::ReaderDevice reader(options);
        DeviceLink rig(&reader);
        reader.setModeReadLead(0x10);
        reader.dropAnswers(1);
        QVERIFY(rig.link.DousaModeSet(0x00, 0x00, 0x18, 5, true) > 0);
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(4100); }); // past both wait times
        QVERIFY(!rig.link.WaitAck());
        // Once the mode read's answer is in, a wait it did not end times out.
        const std::uint64_t before = rig.link.Receiver.Received();
        QTimer answered;
        connect(&answered, &QTimer::timeout, [&] {
            if (rig.link.Receiver.Received() > before && rig.link.Receiver.Unread() == 0)
                platform::SetTickOffsetForTest(10000);
        });
        answered.start(1);
        std::uint8_t m1 = 0xEE, m2 = 0xEE, m3 = 0xEE;
        QVERIFY2(rig.link.DousaModeSet_RX(m1, m2, m3), qPrintable(rig.memo.Lines().join('|')));
        QCOMPARE((QList<int>{m1, m2, m3}), (QList<int>{reader.operatingMode(), 0x00, reader.sysMode()}));
    }

    // An inventory of sixteen slots is answered with one ACK per tag: each is the
    // inventory's answer, shown as such, and the UID the reader found last is the
    // current one, as the reader's own.
    void eachTagOfAnInventoryIsItsAnswer()
    {
        qv5sim::ReaderOptions options;
        options.tags.clear();
        for (const char *tag : {"uid=E004010000000001,blocks=8,size=4", "uid=E004010000000002,blocks=8,size=4"})
            options.tags.append(*qv5sim::parseTag(QString::fromLatin1(tag), int(options.tags.size()), nullptr));
        qv5sim::ReaderDevice reader(options);
        DeviceLink rig(&reader);
        int acks = 0;
        connect(&reader, &qv5sim::Device::transmit, this, [&](const QByteArray &bytes) {
            for (const QByteArray &f : SplitFrames(bytes))
                acks += f[2] == '0' ? 1 : 0;
        });
        QVERIFY(rig.link.ISO15693_Inventory(0x00) > 0);
        QVERIFY(rig.link.WaitAck());
        QTRY_COMPARE(rig.memo.Lines().filter(QStringLiteral("ISO15693_Inventory受信")).size(), 2);
        QCOMPARE(acks, 2);
        QVERIFY2(rig.memo.Lines().filter(QStringLiteral("要求していない応答")).isEmpty(), qPrintable(rig.memo.Lines().join('|')));
        quint64 current = 0;
        for (int i = 7; i >= 0; --i)
            current = current << 8 | rig.host.fields.CurrentUID[size_t(i)];
        QCOMPARE(current, reader.currentUid());
    }

    // The answer to a request that timed out comes while the next request, of another
    // command, waits for the line to settle: it is still decoded as its own request's.
    void aLateAnswerDuringTheHoldIsDecodedAsItsOwn()
    {
        qv5sim::ReaderDevice reader(oneTagReader());
        DeviceLink rig(&reader);
        rig.pipe->Hold();
        QVERIFY(rig.link.GetRomVerCmd() > 0);
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(2100); }); // past its wait, within the second
        QVERIFY(!rig.link.WaitAck());
        QVERIFY(rig.link.RomVersion.isEmpty());
        QObject::connect(&rig.link, &TTComXDlg::ExchangeRunningChanged, rig.pipe, [&rig](bool running) {
            if (running) // the hold: the late answer comes
                rig.pipe->Release();
        });
        rig.memo.Clear();
        QVERIFY(rig.link.ISO15693_ReadSingleBlock(0, 0x00) > 0);
        QVERIFY(rig.link.WaitAck());
        const QStringList log = rig.memo.Lines();
        QVERIFY2(log.contains(QStringLiteral("前のコマンドの応答")), qPrintable(log.join('|')));
        QCOMPARE(rig.link.RomVersion, QStringLiteral("125"));
        QVERIFY2(log.contains(QStringLiteral("ROMバージョン取得")), qPrintable(log.join('|')));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&rig.link.LastReadData[1]), 4), QByteArray("ABCD"));
    }

    // The gate restarts without answering; the next command gets its own answer.
    void gateCommandAfterAnUnansweredRestart()
    {
        qv5sim::GateDevice gate(qv5sim::GateOptions{3});
        gate.restartsSilently = true;
        gate.mode = 0x21;
        DeviceLink rig(&gate);
        rig.link.IDNo = 3;
        QVERIFY(rig.link.GateReStartComad() > 0);
        QTRY_COMPARE(gate.restarts, 1);
        std::uint8_t mode = 0;
        QVERIFY(rig.link.G_GetModeCmd(mode));
        QCOMPARE(mode, std::uint8_t(0x21));
    }

    // A request whose answer never came is over once the link closes: the first request
    // after the reopening takes its own answer.
    void reopenEndsTheRequestsSentBefore()
    {
        qv5sim::ReaderDevice reader;
        DeviceLink rig(&reader);
        rig.link.IDNo = 0x5A; // another reader's ID: no answer
        QVERIFY(rig.link.DousaModeSet(0x00, 0x00, 0x00, 5, false) > 0);
        rig.link.IDNo = 0;
        rig.link.ClosePort();
        rig.link.OpenPort();
        QVERIFY(rig.link.GetRomVerCmd() > 0);
        QVERIFY(rig.link.WaitAck());
        QCOMPARE(rig.link.RomVersion, QString("125"));
    }

    // A line that drops (the reader's connection closes) ends the requests sent on it:
    // once the reader is back, the first request takes its own answer.
    void droppedLineEndsTheRequestsSentOnIt()
    {
        qv5sim::ReaderDevice reader;
        DeviceLink rig(&reader);
        rig.link.IDNo = 0x5A; // another reader's ID: no answer
        QVERIFY(rig.link.DousaModeSet(0x00, 0x00, 0x00, 5, false) > 0);
        rig.link.IDNo = 0;
        rig.pipe->Close(); // dropped by the far end, not closed by the link
        QCOMPARE(rig.link.fConnected, 0);
        rig.pipe->Open();
        QCOMPARE(rig.link.fConnected, 1);
        QVERIFY(rig.link.GetRomVerCmd() > 0);
        QVERIFY(rig.link.WaitAck());
        QCOMPARE(rig.link.RomVersion, QString("125"));
    }

    // A wait whose line drops, or that the link closes under, ends at once: no answer can come.
    void waitEndsWhenTheLineGoes_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("dropped by the far end") << true;
        QTest::newRow("closed by the link") << false;
    }
    void waitEndsWhenTheLineGoes()
    {
        QFETCH(bool, dropped);
        qv5sim::ReaderDevice reader;
        DeviceLink rig(&reader);
        rig.link.IDNo = 0x5A; // another reader's ID: no answer
        QVERIFY(rig.link.GetRomVerCmd() > 0);
        QTimer::singleShot(0, &rig.link, [&] { dropped ? rig.pipe->Close() : rig.link.ClosePort(); });
        QVERIFY(!rig.link.WaitAck());
        QCOMPARE(rig.memo.Lines().last(), QStringLiteral("回線が閉じられたため、応答を待ちません"));
        QVERIFY(rig.memo.Lines().filter(QStringLiteral("タイムオーバー")).isEmpty());
    }

    // The simple read waits for its own answer: a UID frame pushed first is shown in the
    // grid and ends nothing.
    void simpleReadWaitsForItsOwnAnswer()
    {
        DeviceLink rig(nullptr);
        const QByteArray uid = Hex("01 00 00 00 00 01 04 E0");
        bool answered = false;
        connect(&rig.link, &TTComXDlg::TagRecordChanged, this, [&] {
            if (!std::exchange(answered, true))
                rig.pipe->SendToLink(Frame(0x00, 'd', uid + "ABCD"));
        });
        QVERIFY(rig.link.SimpleReadCommand() > 0);
        rig.pipe->SendToLink(Frame(0x00, 'L', uid + "XY"));
        QVERIFY(rig.link.WaitResponse());
        const QByteArray answer(reinterpret_cast<const char *>(rig.link.Answer().data()), qsizetype(rig.link.Answer().size()));
        QCOMPARE(answer, Frame(0x00, 'd', uid + "ABCD"));
        QCOMPARE(rig.link.TagRecCnt, 2); // both frames shown in the grid
    }

    // The port byte comes from the port read's own answer: an answer without it reads
    // nothing, and the byte an earlier read gave is not taken for it.
    void portReadTakesOnlyItsOwnAnswer()
    {
        DeviceLink rig(nullptr);
        std::uint8_t port = 0;
        rig.pipe->SendToLink(Frame(0x00, '0', Hex("9F 12")));
        QVERIFY(rig.link.PortReadCommand(port));
        QCOMPARE(port, std::uint8_t(0x12));
        port = 0;
        rig.pipe->SendToLink(Frame(0x00, '0', Hex("9F")));
        QVERIFY(!rig.link.PortReadCommand(port));
        QCOMPARE(port, std::uint8_t(0));
    }
};

QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
