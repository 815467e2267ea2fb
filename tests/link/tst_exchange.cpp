// One exchange at a time: the link reports its exchanges, and a guarded poll timer skips
// its ticks while one runs. The link talks to the simulator in-process.
#include "FakeLinkHost.h"
#include "InProcessTransport.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "link/PollTimer.h"
#include "platform/LogMemo.h"

#include "ReaderDevice.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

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
        // Inside the outer wait a second handler waits for its own answer.
        QTimer::singleShot(0, this, [&] {
            link.SimpleReadCommand();
            pipe->SendToLink(QByteArray::fromHex("0200300003350D"));
            QVERIFY(link.WaitResponse());
            QVERIFY(link.ExchangeRunning());
        });
        QVERIFY(link.WaitResponse());
        QCOMPARE(exchanges, (QList<bool>{true, false}));
        QVERIFY(!link.ExchangeRunning());
    }
};

QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
