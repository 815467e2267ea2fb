/*
 * Connects a Device to a host link. Transport forwards the device's transmit signal to write only
 * while connected, feeds host bytes to the device through deliver, and raises received and sent
 * for observers. SocketTransport holds at most one QTcpSocket. adopt replaces the previous socket
 * and calls attach so the device resets its link; when the socket disconnects, it reports
 * disconnected and then calls onSocketGone. TcpServerTransport adopts every pending connection, so
 * the newest one wins. TcpClientTransport creates one socket per attempt and, while running,
 * restarts a single-shot retry timer whenever an attempt fails or an adopted connection ends.
 */
#include "Transports.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace qv5sim {

Transport::Transport(Device *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
    connect(device, &Device::transmit, this, &Transport::onTransmit);
    connect(device, &Device::hangUp, this, [this] { dropByDevice(); });
}

void Transport::attach()
{
    if (m_device)
        m_device->linkReset();
    Q_EMIT connected();
}

void Transport::deliver(const QByteArray &bytes)
{
    // received is emitted before the device sees the bytes, so observers log a request before any
    // reply it causes.
    Q_EMIT received(bytes);
    if (m_device)
        m_device->receive(bytes);
}

// Without a host the bytes are lost, as on an unplugged line.
void Transport::onTransmit(const QByteArray &bytes)
{
    if (!isConnected())
        return;
    write(bytes);
    Q_EMIT sent(bytes);
}

bool SocketTransport::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void SocketTransport::drop()
{
    if (!m_socket)
        return;
    // Cutting the signals first keeps abort's disconnected signal away from the handler set in
    // adopt, so a replaced or stopped connection is neither reported nor retried.
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void SocketTransport::adopt(QTcpSocket *socket)
{
    drop();
    m_socket = socket;
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { deliver(socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        socket->disconnect(this);
        socket->deleteLater();
        Q_EMIT disconnected();
        onSocketGone();
    });
    attach();
}

void SocketTransport::write(const QByteArray &bytes)
{
    m_socket->write(bytes);
}

// What was written goes out first; the host then sees the connection end.
void SocketTransport::dropByDevice()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

TcpServerTransport::TcpServerTransport(Device *device, QObject *parent)
    : SocketTransport(device, parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server->nextPendingConnection())
            adopt(s);
    });
}

bool TcpServerTransport::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 TcpServerTransport::port() const
{
    return m_server->serverPort();
}

QString TcpServerTransport::errorString() const
{
    return m_server->errorString();
}

TcpClientTransport::TcpClientTransport(Device *device, QObject *parent)
    : SocketTransport(device, parent)
{
    // Single-shot, because onSocketGone arms it again after each failed or ended connection, so
    // attempts never overlap.
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, &TcpClientTransport::tryConnect);
}

void TcpClientTransport::start(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
    m_running = true;
    tryConnect();
}

void TcpClientTransport::stop()
{
    m_running = false;
    m_retry.stop();
    if (m_attempt) {
        m_attempt->disconnect(this);
        m_attempt->abort();
        m_attempt->deleteLater();
    }
    drop();
}

void TcpClientTransport::tryConnect()
{
    if (!m_running)
        return;
    auto *socket = new QTcpSocket(this);
    m_attempt = socket;
    // Its handlers are removed before adopt, so a later error on the live connection goes through
    // adopt's disconnected handler rather than this retry path.
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        socket->disconnect(this);
        adopt(socket);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        socket->disconnect(this);
        socket->deleteLater();
        onSocketGone();
    });
    socket->connectToHost(m_host, m_port);
}

void TcpClientTransport::onSocketGone()
{
    if (m_running)
        m_retry.start();
}

} // namespace qv5sim
