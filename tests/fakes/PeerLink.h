#pragma once
// A link object joined to an in-process pipe whose far end plays the reader: tests read
// the requests from the far end and send the reader's replies through it.
#include "FakeLinkHost.h"
#include "InProcessTransport.h"
#include "LinkTraffic.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"
#include "platform/TickCount.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

struct PeerLink {
    QTemporaryDir dir;
    std::unique_ptr<FakeLinkHost> host;
    PlainLogMemo memo;
    std::unique_ptr<TTComXDlg> link;
    InProcessTransport *pipe = nullptr; // owned by the link
    std::unique_ptr<LinkTraffic> traffic;

    // The link open on the pipe; the log starts empty.
    bool openPeerLink()
    {
        host = std::make_unique<FakeLinkHost>(dir.filePath("qv5.ini"));
        link = std::make_unique<TTComXDlg>(*host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        host->attach(*link);
        auto transport = std::make_unique<InProcessTransport>();
        pipe = transport.get();
        link->SetTransport(std::move(transport));
        link->OpenLink();
        traffic = std::make_unique<LinkTraffic>(*link);
        memo.Clear();
        return link->fConnected == 1;
    }
    void closePeerLink()
    {
        traffic.reset();
        pipe = nullptr;
        link.reset();
    }

    // The bytes the far end got: at least atLeast, and everything the link has sent so far.
    QByteArray received(int atLeast)
    {
        QByteArray got;
        const bool all = QTest::qWaitFor([&] {
            got += pipe->TakeFarEndBytes();
            return got.size() >= atLeast && pipe->Delivered() == pipe->Written();
        }, 3000);
        if (!all)
            QTest::qFail("the far end did not get all the link sent", __FILE__, __LINE__);
        return got;
    }

    // LastCmdCode before each request of expectSent: no builder records it, so a builder
    // that leaves the code in place leaves this one.
    static constexpr char kEarlierCode = '?';

    // Runs call; checks that the far end got frame, that the label and hex lines were
    // logged, that the ACK kept from before is no longer judged, and that LastCmdCode
    // became lastCode.
    void expectSent(const std::function<void(TTComXDlg &)> &call, const QString &label, const QByteArray &frame,
                    char lastCode)
    {
        link->LastCmdCode = kEarlierCode;
        link->LastFrame[2] = '0';
        memo.Clear();
        call(*link);
        QCOMPARE(received(int(frame.size())), frame);
        QCOMPARE(memo.Lines(), (QStringList{label, QString(frame.toHex(' ').toUpper()) + " "}));
        QCOMPARE(int(link->LastFrame[2]), 0);
        QCOMPARE(char(link->LastCmdCode), lastCode);
    }

    // Once the link has received and dispatched every byte after since (a stream position
    // of its receiver), the tick moves past every wait's end: a wait that this does not end
    // times out.
    void expireOnceReceivedAfter(QTimer &timer, std::uint64_t since)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, since] {
            if (link->Receiver.Received() > since && link->Receiver.Unread() == 0)
                platform::SetTickOffsetForTest(10000);
        });
        timer.start(1);
    }

    // The next request the far end gets is answered with reply (once); the request is kept.
    void answerNextRequest(const QByteArray &reply)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(pipe, &InProcessTransport::FarEndReceived, pipe, [this, reply, connection] {
            lastRequest = pipe->TakeFarEndBytes();
            pipe->SendToLink(reply);
            QObject::disconnect(*connection);
        });
    }
    QByteArray lastRequest;
};
