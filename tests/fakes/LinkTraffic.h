#pragma once
// Counts the bytes a link hands to its TCP sockets, so a test waits until the other end got
// all of them (or sees that none went out) instead of waiting a while.
#include "link/ComXDlg.h"

#include <QObject>
#include <QSet>
#include <QTcpSocket>

class LinkTraffic {
public:
    explicit LinkTraffic(TTComXDlg &link)
        : link_(link)
    {
        Hook();
    }
    ~LinkTraffic()
    {
        for (const QMetaObject::Connection &connection : std::as_const(connections_))
            QObject::disconnect(connection);
    }
    LinkTraffic(const LinkTraffic &) = delete;
    LinkTraffic &operator=(const LinkTraffic &) = delete;

    // Bytes the link wrote since it was hooked: gone out, or still in a socket's buffer.
    qint64 Sent()
    {
        Hook();
        qint64 sent = flushed_;
        for (QTcpSocket *socket : Sockets())
            sent += socket->bytesToWrite();
        return sent;
    }

private:
    QList<QTcpSocket *> Sockets() const { return link_.ServerConnections + QList<QTcpSocket *>{link_.ClientSocket1}; }

    // Counts the flushed bytes of every socket the link has now (a connection may come later).
    void Hook()
    {
        for (QTcpSocket *socket : Sockets()) {
            if (hooked_.contains(socket))
                continue;
            hooked_.insert(socket);
            connections_ << QObject::connect(socket, &QTcpSocket::bytesWritten, [this](qint64 n) { flushed_ += n; });
        }
    }

    TTComXDlg &link_;
    QSet<QTcpSocket *> hooked_;
    QList<QMetaObject::Connection> connections_;
    qint64 flushed_ = 0;
};
