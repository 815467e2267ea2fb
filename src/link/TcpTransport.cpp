// The link's transports: opening and closing, sending, and the TCP/IP socket events
// that feed the receive ring.
#include "link/ComXDlg.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {
// Pause before a client connection that failed is tried again, so that a peer that
// refuses at once does not make the link spin.
constexpr int kClientRetryMs = 250;
} // namespace

void TTComXDlg::OpenLink()
{
    if (LinkMode == lmTCPIP)
        openTcp();
}

void TTComXDlg::OpenPort()
{
    ClosePort();
    Receiver.Reset();
    if (LinkMode == lmTCPIP)
        openTcp();
}

void TTComXDlg::ReOpenPort(std::uint8_t comPort)
{
    ClosePort();
    Receiver.Reset();
    if (LinkMode == lmTCPIP)
        openTcp();
    else if (LinkMode == lmCOM)
        CommX1->PortNo = comPort;
}

void TTComXDlg::ClosePort()
{
    if (LinkMode == lmTCPIP)
        closeTcp();
    fConnected = 0;
}

void TTComXDlg::FormCloseQuery()
{
    SaveIni();
    if (LinkMode == lmTCPIP)
        closeTcp();
    fConnected = 0;
}

void TTComXDlg::openTcp()
{
    if (fServer) {
        if (ServerSocket1->listen(QHostAddress::Any, static_cast<quint16>(ServerPort)))
            DispLog(QStringLiteral("ServerSocket1Listen"));
        else
            DispLog(QStringLiteral("ServerSocket1Listen: ") + ServerSocket1->errorString());
        return;
    }
    clientWanted_ = true;
    ClientSocket1->connectToHost(HostAddr, static_cast<quint16>(ClientPort));
    WaitConnect();
}

void TTComXDlg::closeTcp()
{
    clientWanted_ = false;
    if (fServer) {
        // Each abort reports its disconnect at once, so walk a list the handler cannot change.
        const QList<QTcpSocket *> connections = std::exchange(ServerConnections, {});
        for (QTcpSocket *socket : connections)
            socket->abort();
        ServerSocket1->close();
    } else {
        ClientSocket1->abort();
    }
}

int TTComXDlg::SendData(const std::uint8_t *buf, int len)
{
    if (LinkMode != lmTCPIP || !fConnected)
        return 0;
    QTcpSocket *socket = fServer ? (ServerConnections.isEmpty() ? nullptr : ServerConnections.last()) : ClientSocket1;
    if (!socket)
        return 0;
    const qint64 sent = socket->write(reinterpret_cast<const char *>(buf), len);
    socket->flush();
    return sent < 0 ? 0 : static_cast<int>(sent);
}

void TTComXDlg::connectSocketSignals()
{
    connect(ServerSocket1, &QTcpServer::newConnection, this, &TTComXDlg::ServerSocket1ClientConnect);
    connect(ClientSocket1, &QTcpSocket::connected, this, &TTComXDlg::ClientSocket1Connect);
    connect(ClientSocket1, &QTcpSocket::disconnected, this, &TTComXDlg::ClientSocket1Disconnect);
    connect(ClientSocket1, &QTcpSocket::errorOccurred, this, &TTComXDlg::ClientSocket1Error);
    connect(ClientSocket1, &QTcpSocket::readyRead, this, &TTComXDlg::ClientSocket1Read);
}

void TTComXDlg::ServerSocket1ClientConnect()
{
    while (QTcpSocket *socket = ServerSocket1->nextPendingConnection()) {
        ServerConnections.append(socket);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ServerSocket1ClientDisconnect(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                ServerSocket1ClientError(socket);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ServerSocket1ClientRead(socket); });
        DispLog(QStringLiteral("ServerSocket1ClientConnect"));
        DispLog(QStringLiteral("ActiveConnections: %1").arg(ServerConnections.size()));
        fConnected = 1;
    }
}

void TTComXDlg::ServerSocket1ClientDisconnect(QTcpSocket *socket)
{
    ServerConnections.removeOne(socket);
    socket->deleteLater();
    DispLog(QStringLiteral("ServerSocket1ClientDisconnect"));
    fConnected = 0;
}

void TTComXDlg::ServerSocket1ClientError(QTcpSocket *socket)
{
    DispLog(QStringLiteral("ServerSocket1ClientError"));
    socket->abort(); // the disconnect handler removes it
}

void TTComXDlg::ServerSocket1ClientRead(QTcpSocket *socket)
{
    DispLog(QStringLiteral("ServerSocket1ClientRead"));
    if (takeFromSocket(socket, ServerReadCap))
        QMetaObject::invokeMethod(this, [this, socket] {
            if (ServerConnections.contains(socket))
                ServerSocket1ClientRead(socket);
        }, Qt::QueuedConnection);
}

void TTComXDlg::ClientSocket1Connect()
{
    DispLog(QStringLiteral("ClientSocket1Connect"));
    fConnected = 1;
}

void TTComXDlg::ClientSocket1Disconnect()
{
    DispLog(QStringLiteral("ClientSocket1Disconnect"));
    fConnected = 0;
}

void TTComXDlg::ClientSocket1Error()
{
    if (ClientSocket1->error() == QAbstractSocket::RemoteHostClosedError)
        return; // an orderly close: reported by the disconnect event
    DispLog(QStringLiteral("ClientSocket1Error"));
    ClientSocket1->abort();
    QTimer::singleShot(kClientRetryMs, this, [this] {
        if (clientWanted_ && ClientSocket1->state() == QAbstractSocket::UnconnectedState)
            ClientSocket1->connectToHost(HostAddr, static_cast<quint16>(ClientPort));
    });
}

void TTComXDlg::ClientSocket1Read()
{
    if (takeFromSocket(ClientSocket1, ClientReadCap))
        QMetaObject::invokeMethod(this, &TTComXDlg::ClientSocket1Read, Qt::QueuedConnection);
}

// Moves at most cap bytes, and never more than the ring can take, into the ring.
// True when bytes stayed behind that a further read event should take; bytes left
// because the ring is full are taken by the next receive pass instead.
bool TTComXDlg::takeFromSocket(QTcpSocket *socket, int cap)
{
    std::uint8_t buf[ClientReadCap];
    const int room = std::min(cap, Receiver.FreeRoom());
    const qint64 n = socket->read(reinterpret_cast<char *>(buf), std::min<qint64>(room, socket->bytesAvailable()));
    if (n > 0) {
        Receiver.Append(buf, static_cast<int>(n));
        receiveSoon();
    }
    const bool left = socket->bytesAvailable() > 0;
    ringWasFull_ = ringWasFull_ || (left && room < cap);
    return left && room == cap;
}

// Bytes that the full ring left in a socket come in once a receive pass made room, as
// a further read event would bring them.
void TTComXDlg::pullPendingTransportBytes()
{
    if (LinkMode != lmTCPIP || !ringWasFull_)
        return;
    ringWasFull_ = false;
    if (fServer) {
        const QList<QTcpSocket *> connections = ServerConnections;
        for (QTcpSocket *socket : connections)
            if (socket->bytesAvailable() > 0)
                ServerSocket1ClientRead(socket);
    } else if (ClientSocket1->bytesAvailable() > 0) {
        ClientSocket1Read();
    }
}

// A receive pass right after bytes arrived, so answers do not wait for the next tick.
void TTComXDlg::receiveSoon()
{
    if (receiveQueued_)
        return;
    receiveQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            receiveQueued_ = false;
            if (Receiver.Unread() > 0)
                ReceiveFrame();
        },
        Qt::QueuedConnection);
}
