/*
 * Keeps one outgoing TCP connection to a listening reader, and connects again after an error or a
 * close from the far side for as long as Open's wanted_ holds. The constructor wires the socket's
 * signals. Connect and disconnect are reported as Connected and Disconnected, and read events go
 * to the base's readSoon. Both the error path and the disconnect path end in retrySoon.
 */
#include "link/TcpClientTransport.h"

#include <QTcpSocket>
#include <QTimer>

TcpClientTransport::TcpClientTransport(const QString &hostAddr, int port, QObject *parent)
    : SocketTransport(parent), ClientSocket1(new QTcpSocket(this)), hostAddr_(hostAddr), port_(port)
{
    boundReadBuffer(ClientSocket1);
    connect(ClientSocket1, &QTcpSocket::connected, this, &TcpClientTransport::ClientSocket1Connect);
    connect(ClientSocket1, &QTcpSocket::disconnected, this, &TcpClientTransport::ClientSocket1Disconnect);
    connect(ClientSocket1, &QTcpSocket::errorOccurred, this, &TcpClientTransport::ClientSocket1Error);
    connect(ClientSocket1, &QTcpSocket::readyRead, this, &TcpClientTransport::ClientSocket1Read);
}

TcpClientTransport::~TcpClientTransport()
{
    // The socket is a child of this object and outlives this destructor body; cutting its signals
    // here keeps its last events from reaching a transport that is being destroyed.
    ClientSocket1->disconnect(this);
}

void TcpClientTransport::Open()
{
    wanted_ = true;
    ClientSocket1->connectToHost(hostAddr_, static_cast<quint16>(port_));
}

void TcpClientTransport::Close()
{
    // wanted_ is cleared before the abort, because the disconnect that abort reports would
    // otherwise schedule a new attempt.
    wanted_ = false;
    ClientSocket1->abort();
}

int TcpClientTransport::Write(std::span<const std::uint8_t> bytes)
{
    const qint64 sent = ClientSocket1->write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    ClientSocket1->flush();
    requestSent();
    // A failed write (-1) is reported as 0 bytes sent.
    return sent < 0 ? 0 : static_cast<int>(sent);
}

bool TcpClientTransport::IsOpen() const
{
    return ClientSocket1->state() == QAbstractSocket::ConnectedState;
}

void TcpClientTransport::ClientSocket1Connect()
{
    Q_EMIT EventLog(QStringLiteral("ClientSocket1Connect"));
    Q_EMIT Connected();
}

// The reader closed the connection (a reboot): it is tried again as after an error.
void TcpClientTransport::ClientSocket1Disconnect()
{
    // takeRest runs before Disconnected is emitted, while the socket still passes holds().
    takeRest(ClientSocket1);
    Q_EMIT EventLog(QStringLiteral("ClientSocket1Disconnect"));
    Q_EMIT Disconnected();
    if (!wanted_)
        return;
    Q_EMIT EventLog(QStringLiteral("リーダーとの接続が切れました。接続し直します"));
    retrySoon();
}

void TcpClientTransport::ClientSocket1Error()
{
    if (ClientSocket1->error() == QAbstractSocket::RemoteHostClosedError)
        return; // an orderly close: reported by the disconnect event
    Q_EMIT EventLog(QStringLiteral("ClientSocket1Error"));
    ClientSocket1->abort();
    retrySoon();
}

void TcpClientTransport::retrySoon()
{
    QTimer::singleShot(RetryMs, this, [this] {
        // Both checks are made when the timer fires: a Close in the meantime or an attempt already
        // under way or connected cancels this one, so retries never stack up.
        if (wanted_ && ClientSocket1->state() == QAbstractSocket::UnconnectedState)
            ClientSocket1->connectToHost(hostAddr_, static_cast<quint16>(port_));
    });
}

void TcpClientTransport::ClientSocket1Read()
{
    readSoon(ClientSocket1);
}
