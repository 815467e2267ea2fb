#pragma once
// A link object serving a peer socket that plays the reader: tests read the requests from
// the peer and write the reader's replies into it.
#include "FakeLinkHost.h"
#include "LinkTraffic.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

struct PeerLink {
    QTemporaryDir dir;
    std::unique_ptr<FakeLinkHost> host;
    PlainLogMemo memo;
    std::unique_ptr<TTComXDlg> link;
    std::unique_ptr<QTcpSocket> peer;
    std::unique_ptr<LinkTraffic> traffic;
    qint64 peerRead = 0; // bytes the peer read since traffic counts

    // The link as TCP server and the peer connected to it; the log starts empty.
    bool openPeerLink()
    {
        host = std::make_unique<FakeLinkHost>(dir.filePath("qv5.ini"));
        link = std::make_unique<TTComXDlg>(*host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        link->OpenLink();
        peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, link->ServerSocket1->serverPort());
        const bool connected = QTest::qWaitFor([this] { return link->fConnected == 1; }, 5000);
        traffic = std::make_unique<LinkTraffic>(*link);
        peerRead = 0;
        memo.Clear();
        return connected;
    }
    void closePeerLink()
    {
        traffic.reset();
        peer.reset();
        link.reset();
    }

    // What the peer has to read now, counted.
    QByteArray readPeer()
    {
        const QByteArray bytes = peer->readAll();
        peerRead += bytes.size();
        return bytes;
    }

    // The bytes the peer got: at least atLeast, and everything the link has sent so far.
    QByteArray received(int atLeast)
    {
        QByteArray got;
        const bool all = QTest::qWaitFor([&] {
            got += readPeer();
            return got.size() >= atLeast && peerRead >= traffic->Sent();
        }, 3000);
        if (!all)
            QTest::qFail("the peer did not get all the link sent", __FILE__, __LINE__);
        return got;
    }

    // Runs call; checks that the peer got frame, that the label and hex lines were logged,
    // and that RespKind was cleared and LastCmdCode became lastCode.
    void expectSent(const std::function<void(TTComXDlg &)> &call, const QString &label, const QByteArray &frame,
                    char lastCode)
    {
        link->LastCmdCode = 'x';
        link->RespKind = rkAck;
        memo.Clear();
        call(*link);
        QCOMPARE(received(int(frame.size())), frame);
        QCOMPARE(memo.Lines(), (QStringList{label, QString(frame.toHex(' ').toUpper()) + " "}));
        QCOMPARE(int(link->RespKind), int(rkNone));
        QCOMPARE(char(link->LastCmdCode), lastCode);
    }

    // The next request the peer gets is answered with reply (once); the request is kept.
    void answerNextRequest(const QByteArray &reply)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(peer.get(), &QTcpSocket::readyRead, peer.get(), [this, reply, connection] {
            lastRequest = readPeer();
            peer->write(reply);
            QObject::disconnect(*connection);
        });
    }
    QByteArray lastRequest;
};
