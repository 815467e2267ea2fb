#pragma once
// Counts the bytes a link hands to its transport, so a test waits until the other end got
// all of them (or sees that none went out) instead of waiting a while.
#include "link/ComXDlg.h"
#include "link/TcpClientTransport.h"
#include "link/TcpServerTransport.h"

#include <QObject>
#include <QSet>
#include <QTcpSocket>

class LinkTraffic {
public:
    explicit LinkTraffic(TTComXDlg &link)
        : link_(link), writtenAtStart_(writtenBy(link))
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
        if (link_.Transport() && link_.Transport()->property("written").isValid())
            return writtenBy(link_) - writtenAtStart_; // an in-process transport counts them itself
        Hook();
        qint64 sent = flushed_;
        for (QTcpSocket *socket : Sockets())
            sent += socket->bytesToWrite();
        return sent;
    }

private:
    static qint64 writtenBy(const TTComXDlg &link)
    {
        return link.Transport() ? link.Transport()->property("written").toLongLong() : 0;
    }
    QList<QTcpSocket *> Sockets() const
    {
        if (const auto *server = qobject_cast<const TcpServerTransport *>(link_.Transport()))
            return server->ServerConnections;
        if (const auto *client = qobject_cast<const TcpClientTransport *>(link_.Transport()))
            return {client->ClientSocket1};
        return {};
    }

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
    const qint64 writtenAtStart_;
    QSet<QTcpSocket *> hooked_;
    QList<QMetaObject::Connection> connections_;
    qint64 flushed_ = 0;
};
