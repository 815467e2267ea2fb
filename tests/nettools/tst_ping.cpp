// The ICMP echo and the ping sweep, on loopback only.
#include "ModalDriver.h"
#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "controls/Memo.h"
#include "nettools/PingDlg.h"
#include "platform/IcmpEcho.h"
#include "platform/TickCount.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <sys/socket.h>

Q_DECLARE_METATYPE(platform::EchoReply)

namespace {

// Neither an ICMP datagram socket nor a raw socket is permitted.
int refuseSocket(int)
{
    // The refusal carries EPERM in errno, the way a failing socket call reports it;
    // noSocketPermitted then expects the client's problem text to mention ping_group_range.
    errno = EPERM;
    return -1;
}

// Only a raw socket (as for root without ping_group_range).
int rawOnly(int type)
{
    // Only the datagram request is refused, with EACCES, so a client built on this opener is
    // available only if it falls back to a raw socket.
    if (type == SOCK_DGRAM) {
        errno = EACCES;
        return -1;
    }
    // Every other socket type goes to the real opener, so whether a raw socket opens still depends
    // on the machine's permissions.
    return platform::IcmpEcho::OpenIcmpSocket(type);
}

constexpr quint32 kHost = 0x7F000001;  // 127.0.0.1
constexpr quint32 kOther = 0x7F000063; // 127.0.0.99

// Runs one sweep of the dialog over 127.0.0.first-last; the dialog is shown modally.
QStringList sweep(TPingDlg &dlg, int first, int last, bool detail = false)
{
    // The first three octets are fixed at 127.0.0, so every probe stays on loopback; first and
    // last only pick the range of the fourth octet.
    dlg.EdTCPIP1[0]->SetText(QStringLiteral("127"));
    dlg.EdTCPIP1[1]->SetText(QStringLiteral("0"));
    dlg.EdTCPIP1[2]->SetText(QStringLiteral("0"));
    dlg.EdSTART->SetText(QString::number(first));
    dlg.EdEnd->SetText(QString::number(last));
    dlg.CheckBox1->setChecked(detail);
    // OKBtnClick runs the whole sweep before it returns, so Memo1 already holds every line the
    // sweep wrote when it is read here.
    dlg.OKBtnClick();
    return dlg.Memo1->Lines();
}

} // namespace

class PingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function, so a clock shifted by one test never makes the probes of the
    // next one time out.
    void cleanup() { platform::SetTickOffsetForTest(0); }

    void echoFromLoopback_data()
    {
        QTest::addColumn<bool>("raw");
        QTest::newRow("first permitted socket") << false;
        QTest::newRow("raw socket") << true;
    }
    void echoFromLoopback()
    {
        QFETCH(bool, raw);
        // The raw row forces the fallback through rawOnly; the other row uses whichever socket the
        // platform opener gets first.
        platform::IcmpEcho echo(raw ? &rawOnly : &platform::IcmpEcho::OpenIcmpSocket);
        if (!echo.IsAvailable())
            QSKIP(qPrintable(QStringLiteral("no ICMP socket here (the refused path is tested below): ") + echo.Problem()));
        QSignalSpy replies(&echo, &platform::IcmpEcho::Reply);
        // Two pings on one client check that the sequence number counts up from 1, one per
        // request.
        for (int seq = 1; seq <= 2; ++seq) {
            echo.Ping(QStringLiteral("127.0.0.1"), 1000);
            // Ping returns before the answer arrives, so QTRY_COMPARE spins the event loop until
            // the spy has seen the reply for this round.
            QTRY_COMPARE(replies.size(), seq);
            const auto reply = replies.last().first().value<platform::EchoReply>();
            QCOMPARE(reply.StatusType, int(platform::EchoReply::Echo));
            QCOMPARE(reply.SequenceId, seq);
            QCOMPARE(reply.FromIpAddress, QStringLiteral("127.0.0.1"));
            QCOMPARE(reply.BytesReceived, 64);
            QVERIFY(reply.TimeToLive > 0);
        }
        // On a raw socket the outgoing request loops back as well; the count staying at 2 shows it
        // was not taken for a reply.
        QCOMPARE(replies.size(), 2); // the request itself (seen on a raw socket) is no reply
    }

    void noSocketPermitted()
    {
        platform::IcmpEcho echo(&refuseSocket);
        QVERIFY(!echo.IsAvailable());
        QVERIFY(echo.Problem().contains(QStringLiteral("ping_group_range")));
        QSignalSpy replies(&echo, &platform::IcmpEcho::Reply);
        // On an unavailable client, Ping still emits exactly one Reply with Error status, and it
        // does so before returning, since no event loop runs before the count is checked.
        echo.Ping(QStringLiteral("127.0.0.1"), 100);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().first().value<platform::EchoReply>().StatusType, int(platform::EchoReply::Error));

        TPingDlg dlg(nullptr, &refuseSocket);
        const QStringList lines = sweep(dlg, 1, 3);
        // Sweeping three addresses gives a single line: the socket problem is reported once and no
        // address is probed.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("PINGを実行できません: ICMPソケットを開けません")));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Pingの実行"));
    }

    void presets()
    {
        TPingDlg dlg(nullptr, &refuseSocket);
        // These are the values the dialog sets up at construction, before any sweep.
        QCOMPARE(dlg.EdSTART->GetText(), QStringLiteral("1"));
        QCOMPARE(dlg.EdEnd->GetText(), QStringLiteral("255"));
        QCOMPARE(dlg.EdTime->GetValue(), 200);
        QCOMPARE(dlg.EdTCPIP1[0]->GetText() + dlg.EdTCPIP1[1]->GetText() + dlg.EdTCPIP1[2]->GetText(),
                 QStringLiteral("19216810"));
        // BtReset sets the third octet to 0, and BtBoard sets it back to 10.
        dlg.BtReset->click();
        QCOMPARE(dlg.EdTCPIP1[2]->GetText(), QStringLiteral("0"));
        dlg.BtBoard->click();
        QCOMPARE(dlg.EdTCPIP1[2]->GetText(), QStringLiteral("10"));
    }

    // Which received packets answer the request waiting (identifier 0x1234, sequence 1).
    void replyMatching_data()
    {
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("status"); // -1: no reply
        QTest::addColumn<quint32>("from"); // the packet's source (the request went to 127.0.0.1)
        // This is the 20-byte IP header that a raw socket puts before the ICMP message;
        // replyMatching subtracts the same 20 from BytesReceived.
        const QByteArray ip = QByteArray::fromHex("4500005400000000400100007f0000017f000001");
        const QByteArray echo = QByteArray::fromHex("0000000012340001") + QByteArray(56, '\x5a');
        const QByteArray request = QByteArray::fromHex("0800000012340001");
        const QByteArray unreachable = QByteArray::fromHex("0301000000000000");
        QTest::newRow("datagram echo") << false << echo << int(platform::EchoReply::Echo) << kHost;
        // On a datagram socket, a different identifier still matches, while the raw row below with
        // the same identifier gives no reply.
        QTest::newRow("datagram echo, other identifier (the kernel's)")
            << false << QByteArray::fromHex("0000000099990001") << int(platform::EchoReply::Echo) << kHost;
        QTest::newRow("datagram echo, other sequence") << false << QByteArray::fromHex("0000000012340002") << -1 << kHost;
        // A packet cut to seven bytes is shorter than the eight-byte ICMP part of the other rows,
        // and it gives no reply.
        QTest::newRow("datagram, 7 bytes") << false << echo.left(7) << -1 << kHost;
        QTest::newRow("raw echo") << true << ip + echo << int(platform::EchoReply::Echo) << kHost;
        QTest::newRow("raw echo, other identifier") << true << ip + QByteArray::fromHex("0000000099990001") << -1 << kHost;
        // This row covers the request looping back on a raw socket, which echoFromLoopback also
        // relies on.
        QTest::newRow("raw, the request itself") << true << ip + request << -1 << kHost;
        QTest::newRow("raw, IP header cut") << true << ip.left(19) << -1 << kHost;
        QByteArray shortHeader = echo; // header length field 0: no IP header to skip
        shortHeader[0] = char(0x40);
        QTest::newRow("raw, IP header length 0") << true << shortHeader << -1 << kHost;
        // An error message is matched through the request it quotes, so the quoted identifier,
        // sequence and destination decide the match.
        QTest::newRow("raw unreachable quoting the request")
            << true << ip + unreachable + ip + request << int(platform::EchoReply::ErrorUnreachable) << kHost;
        QTest::newRow("raw time exceeded quoting the request")
            << true << ip + QByteArray::fromHex("0b00000000000000") + ip + request
            << int(platform::EchoReply::ErrorTTLExceeded) << kHost;
        QTest::newRow("raw unreachable, quoted request cut")
            << true << ip + unreachable + ip + request.left(7) << -1 << kHost;
        QTest::newRow("raw unreachable quoting another request")
            << true << ip + unreachable + ip + QByteArray::fromHex("0800000012340002") << -1 << kHost;
        // The same error packet read from a datagram socket is ignored, which leaves the error to
        // the socket itself.
        QTest::newRow("datagram unreachable (the kernel reports it as an error)")
            << false << unreachable + ip + request << -1 << kHost;
        // Only the addressed host's echo counts, not one from .99 with the right numbers.
        const QByteArray otherIp = QByteArray::fromHex("4500005400000000400100007f0000637f000001");
        QTest::newRow("datagram echo from another address") << false << echo << -1 << kOther;
        QTest::newRow("raw echo from another address") << true << otherIp + echo << -1 << kOther;
        // An error may come from a router rather than from the host, so the sender's address does
        // not matter; the quoted request's destination does, as the next row shows.
        QTest::newRow("raw unreachable from a router, quoting the request to the host")
            << true << otherIp + unreachable + ip + request << int(platform::EchoReply::ErrorUnreachable) << kOther;
        const QByteArray toOther = QByteArray::fromHex("4500005400000000400100007f0000017f000063");
        QTest::newRow("raw unreachable quoting a request to another address")
            << true << ip + unreachable + toOther + request << -1 << kHost;
    }

    void replyMatching()
    {
        QFETCH(bool, raw);
        QFETCH(QByteArray, packet);
        QFETCH(int, status);
        QFETCH(quint32, from);
        // The span views the QByteArray's storage without copying it, and packet outlives it
        // within this function.
        const std::span bytes(reinterpret_cast<const std::uint8_t *>(packet.constData()), size_t(packet.size()));
        // The braces give the waiting request as identifier, sequence and addressed host; from is
        // the packet's source address.
        const std::optional<platform::EchoReply> reply = platform::ReadEchoReply(bytes, raw, {0x1234, 1, kHost}, from);
        QCOMPARE(reply ? reply->StatusType : -1, status);
        if (reply) {
            QCOMPARE(reply->SequenceId, 1);
            // On a raw socket BytesReceived counts only what follows the 20-byte IP header, while
            // on a datagram socket it counts the whole packet.
            QCOMPARE(reply->BytesReceived, int(packet.size()) - (raw ? 20 : 0));
            if (raw)
                QCOMPARE(reply->TimeToLive, 64);
        }
    }

    void repliesListed()
    {
        TPingDlg dlg;
        if (!dlg.IdIcmpClient1->IsAvailable())
            QSKIP("no ICMP socket here (the refused path is tested above)");
        // Each loopback address answers, and EdSTART is left at the last address probed.
        QCOMPARE(sweep(dlg, 1, 3), (QStringList{"  Find : 127.0.0.1", "  Find : 127.0.0.2", "  Find : 127.0.0.3"}));
        QCOMPARE(dlg.EdSTART->GetText(), QStringLiteral("3"));
        // The title gains trailing dots once a sweep runs, but not when the socket is refused (see
        // noSocketPermitted).
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Pingの実行..."));
        // The sweep adds to the lines already there, so clearing the memo leaves only the detailed
        // sweep's lines.
        dlg.Memo1->Clear();
        const QStringList detail = sweep(dlg, 2, 2, true);
        QCOMPARE(detail.size(), 4);
        QCOMPARE(detail[0], QStringLiteral("Pinging 127.0.0.2"));
        QCOMPARE(detail[1], QStringLiteral("    ReplyStatusType: Echo"));
        // The time shows as "<1" for 0 ms and "=N" otherwise (see replyLines), so the pattern
        // accepts both.
        QVERIFY2(QRegularExpression(QStringLiteral("^        64 bytes from 127\\.0\\.0\\.2: icmp_seq=\\d+ ttl=\\d+ time(<1|=\\d+) ms$"))
                     .match(detail[2]).hasMatch(), qPrintable(detail[2]));
        QCOMPARE(detail[3], QStringLiteral("  Find : 127.0.0.2"));
    }

    // No reply event for any host: each probe times out (through the tick hook) and the sweep ends.
    void noHostAnswers()
    {
        TPingDlg dlg(nullptr, &rawOnly);
        if (!dlg.IdIcmpClient1->IsAvailable())
            QSKIP("needs an ICMP socket to start the sweep");
        // Cutting every connection from the client to the dialog means no reply is handled, and
        // only a timeout can end a probe.
        dlg.IdIcmpClient1->disconnect(&dlg); // replies never reach the dialog
        QTimer expire;
        std::uint32_t offset = 0;
        // Each 1 ms timer tick moves the tick count 2500 forward, far past the 200 ms preset wait,
        // so each probe times out without real waiting.
        QObject::connect(&expire, &QTimer::timeout, [&] { platform::SetTickOffsetForTest(offset += 2500); });
        expire.start(1);
        QCOMPARE(sweep(dlg, 1, 3), QStringList(3, QStringLiteral("レスポンス待ち　タイムオーバー")));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Pingの実行..."));
    }

    // A Wait Time above 2000 ms is waited for: a reply 2500 ms after the request still counts.
    void replyWithinALongWaitTime()
    {
        TPingDlg dlg(nullptr, &rawOnly);
        if (!dlg.IdIcmpClient1->IsAvailable())
            QSKIP("needs an ICMP socket to start the sweep");
        dlg.IdIcmpClient1->disconnect(&dlg); // only the reply below reaches the dialog
        // With a 5000 wait, the first timer tick moves the clock 2500 on and the next one delivers
        // a reply directly; 2500 is still inside the wait, so the address is found.
        dlg.EdTime->SetValue(5000);
        QTimer late;
        int step = 0;
        QObject::connect(&late, &QTimer::timeout, [&] {
            if (step++ == 0)
                platform::SetTickOffsetForTest(2500);
            else
                dlg.IdIcmpClient1Reply({platform::EchoReply::Echo, 64, QStringLiteral("127.0.0.1"), 1, 64, 2500});
        });
        late.start(1);
        QCOMPARE(sweep(dlg, 1, 1), QStringList{QStringLiteral("  Find : 127.0.0.1")});
    }

    // Octets typed with leading zeros are numbers: the address is built from them.
    void leadingZerosInTheNetwork()
    {
        TPingDlg dlg;
        if (!dlg.IdIcmpClient1->IsAvailable())
            QSKIP("no ICMP socket here");
        dlg.EdTCPIP1[0]->SetText(QStringLiteral("127"));
        dlg.EdTCPIP1[1]->SetText(QStringLiteral("00"));
        dlg.EdTCPIP1[2]->SetText(QStringLiteral("000"));
        dlg.EdSTART->SetText(QStringLiteral("01"));
        dlg.EdEnd->SetText(QStringLiteral("001"));
        dlg.CheckBox1->setChecked(true);
        dlg.OKBtnClick();
        const QStringList lines = dlg.Memo1->Lines();
        QCOMPARE(lines.first(), QStringLiteral("Pinging 127.0.0.1"));
        QCOMPARE(lines.last(), QStringLiteral("  Find : 127.0.0.1"));
    }

    void networkOctetThatIsNoNumber()
    {
        TPingDlg dlg(nullptr, &refuseSocket);
        // The bad octet is reported instead of the socket problem that refuseSocket would cause,
        // so the octet check comes before the socket is used.
        dlg.EdTCPIP1[1]->SetText(QStringLiteral("x"));
        dlg.OKBtnClick();
        QCOMPARE(dlg.Memo1->Lines(), QStringList{QStringLiteral("IPアドレスには 0 ～ 255 の数を入力してください")});
    }

    // While a sweep runs, Search is grey and neither it nor Enter starts another sweep.
    void searchDuringASweepDoesNothing()
    {
        TPingDlg dlg(nullptr, &rawOnly);
        if (!dlg.IdIcmpClient1->IsAvailable())
            QSKIP("needs an ICMP socket to start the sweep");
        dlg.IdIcmpClient1->disconnect(&dlg); // replies never reach the dialog: each probe times out
        dlg.show();
        bool grey = false;
        int tries = 0;
        std::uint32_t offset = 0;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            // The first two ticks try all three ways of starting a sweep while one runs; after
            // that each tick advances the clock so the probes time out.
            if (tries++ < 2) {
                grey = !dlg.OKBtn->isEnabled();
                QTest::keyClick(&dlg, Qt::Key_Return);
                dlg.OKBtn->click();
                dlg.OKBtnClick();
            } else {
                platform::SetTickOffsetForTest(offset += 2500);
            }
        });
        during.start(1);
        // Exactly two timeout lines show that none of the extra starts added a sweep.
        QCOMPARE(sweep(dlg, 1, 2), QStringList(2, QStringLiteral("レスポンス待ち　タイムオーバー")));
        during.stop();
        QVERIFY(grey);
        QCOMPARE(dlg.EdSTART->GetText(), QStringLiteral("2"));
        // The button is enabled again once the sweep has ended.
        QVERIFY(dlg.OKBtn->isEnabled());
    }

    void replyLines_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("echo <1") << 0 << 0
                                 << QStringList{"    ReplyStatusType: Echo", "        64 bytes from 127.0.0.9: icmp_seq=7 ttl=64 time<1 ms"};
        QTest::newRow("echo 5") << 0 << 5
                                << QStringList{"    ReplyStatusType: Echo", "        64 bytes from 127.0.0.9: icmp_seq=7 ttl=64 time=5 ms"};
        QTest::newRow("timeout") << 2 << 0 << QStringList{"    ReplyStatusType: TimeOut"};
        QTest::newRow("ttl") << 4 << 0 << QStringList{"    ReplyStatusType: ErrorTTLExceeded"};
        QTest::newRow("unknown") << 9 << 0 << QStringList{"    ReplyStatusType: ???"};
    }
    void replyLines()
    {
        QFETCH(int, status);
        QFETCH(int, ms);
        QFETCH(QStringList, lines);
        TPingDlg dlg(nullptr, &refuseSocket);
        // Setting fDetail directly and calling the reply slot gives the detail lines without
        // running a sweep.
        dlg.fDetail = 1;
        dlg.IdIcmpClient1Reply({status, 64, QStringLiteral("127.0.0.9"), 7, 64, ms});
        QCOMPARE(dlg.Memo1->Lines(), lines);
        // fFound becomes 1 for every status in the rows, including TimeOut and an unknown status.
        QCOMPARE(dlg.fFound, 1);
        QCOMPARE(dlg.LastStatusType, status);
    }

    void firstAfterLast()
    {
        TPingDlg dlg(nullptr, &rawOnly);
        // A first address above the last probes nothing and writes no line, but the title still
        // shows that a sweep ran.
        QVERIFY(sweep(dlg, 5, 4).isEmpty());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Pingの実行..."));
    }

    // Cancel during a sweep stops it after the current address and closes the dialog.
    void cancelStopsSweep()
    {
        TPingDlg dlg(nullptr, &rawOnly);
        if (!dlg.IdIcmpClient1->IsAvailable())
            QSKIP("needs an ICMP socket to start the sweep");
        dlg.IdIcmpClient1->disconnect(&dlg); // the first probe waits
        dlg.EdTCPIP1[0]->SetText(QStringLiteral("127"));
        dlg.EdTCPIP1[1]->SetText(QStringLiteral("0"));
        dlg.EdTCPIP1[2]->SetText(QStringLiteral("0"));
        dlg.EdEnd->SetText(QStringLiteral("200"));
        // The driver presses OKBtn once the dialog runs modally; 50 ms later Cancel is clicked
        // while the first probe is still waiting.
        qv5test::ModalDriver driver;
        driver.Next([](qv5test::ModalDialog &d) {
            d.Press(QStringLiteral("OKBtn"));
        });
        QTimer::singleShot(50, &dlg, [&dlg] { dlg.CancelBtn->click(); });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(driver.WaitDone());
        // EdSTART staying at 1 shows the sweep of 1 to 200 stopped after its first address, and
        // fAbort records the cancel.
        QCOMPARE(dlg.EdSTART->GetText(), QStringLiteral("1"));
        QCOMPARE(dlg.fAbort, 1);
    }
};

// QTEST_MAIN sets up a full application object, which the dialogs and key clicks in these tests
// need.
QTEST_MAIN(PingTest)
#include "tst_ping.moc"
