#pragma once
#include "Device.h"

#include <QHostAddress>
#include <QPointer>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace qv5sim {

// Carries bytes between a host connection and a device personality.
class Transport : public QObject {
    Q_OBJECT
public:
    explicit Transport(Device *device, QObject *parent = nullptr);

    Device *device() const { return m_device; }
    virtual bool isConnected() const = 0;

Q_SIGNALS:
    void connected();
    void disconnected();
    void received(const QByteArray &bytes); // host -> device
    void sent(const QByteArray &bytes);     // device -> host

protected:
    // A host connection began: the device forgets partial input.
    void attach();
    void deliver(const QByteArray &bytes);
    virtual void write(const QByteArray &bytes) = 0;
    // The device hung up; a line that cannot be dropped ignores it.
    virtual void dropByDevice() {}

private:
    void onTransmit(const QByteArray &bytes);

    QPointer<Device> m_device;
};

// A transport over one TCP connection at a time.
class SocketTransport : public Transport {
    Q_OBJECT
public:
    using Transport::Transport;
    bool isConnected() const override;

protected:
    // Takes over the socket (and its ownership); a previous one is closed.
    void adopt(QTcpSocket *socket);
    // Closes the current connection without reporting it.
    void drop();
    void write(const QByteArray &bytes) override;
    void dropByDevice() override;
    virtual void onSocketGone() {}

private:
    QPointer<QTcpSocket> m_socket;
};

// The program connects as a TCP client; a newer connection replaces an older one.
class TcpServerTransport : public SocketTransport {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 10777;

    explicit TcpServerTransport(Device *device, QObject *parent = nullptr);
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = DefaultPort);
    quint16 port() const;
    QString errorString() const;

private:
    QTcpServer *m_server;
};

// Connects to the program's TCP server, as the reader's network board does,
// and tries again until stopped whenever the connection fails or ends.
class TcpClientTransport : public SocketTransport {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 3335;

    explicit TcpClientTransport(Device *device, QObject *parent = nullptr);
    void start(const QString &host = QStringLiteral("127.0.0.1"), quint16 port = DefaultPort);
    void stop();
    void setRetryInterval(int ms) { m_retry.setInterval(ms); }

protected:
    void onSocketGone() override;

private:
    void tryConnect();

    QPointer<QTcpSocket> m_attempt;
    QString m_host;
    quint16 m_port = DefaultPort;
    QTimer m_retry;
    bool m_running = false;
};

} // namespace qv5sim
