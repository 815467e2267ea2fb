/*
 * Runs a telnet session over a QTcpSocket. Socket bytes go into libtelnet through Receive, and
 * libtelnet calls onEvent, which emits user data as DataAvailable and writes negotiation replies
 * and escaped outgoing data back to the socket. The libtelnet state is created only once the
 * socket reports connected, and it is freed on a new ConnectToHost and on destruction. Send
 * therefore works only while both that state and a connected socket exist.
 */
#include "platform/TelnetClient.h"

#include <QTcpSocket>

#include <libtelnet.h>

namespace platform {
namespace {

// We report our terminal type; the peer may echo and suppress go-ahead.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

} // namespace

TelnetClient::TelnetClient(const QString &terminalType, QObject *parent)
    : QObject(parent), terminalType_(terminalType.toLatin1()), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::connected, this, [this] {
        // BeginSession fails only when telnet_init returns null; the socket is then aborted so
        // that no connection stays open without a protocol state.
        if (!BeginSession()) {
            Q_EMIT Failed(QStringLiteral("telnet: out of memory"));
            socket_->abort();
            return;
        }
        Q_EMIT Connected();
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] { Receive(socket_->readAll()); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { Q_EMIT Disconnected(); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A peer that closes the line is reported through disconnected alone, not as a failure.
        if (error != QAbstractSocket::RemoteHostClosedError)
            Q_EMIT Failed(socket_->errorString());
    });
}

TelnetClient::~TelnetClient()
{
    // Cutting the socket's connections to this first keeps abort from emitting signals into a
    // client that is being destroyed.
    socket_->disconnect(this);
    socket_->abort();
    if (telnet_)
        telnet_free(telnet_);
}

void TelnetClient::ConnectToHost(const QString &host, quint16 port)
{
    // Dropping any earlier connection and its protocol state makes each connection negotiate
    // afresh in BeginSession.
    socket_->abort();
    if (telnet_) {
        telnet_free(telnet_);
        telnet_ = nullptr;
    }
    socket_->connectToHost(host, port);
}

void TelnetClient::Disconnect()
{
    socket_->disconnectFromHost();
}

bool TelnetClient::IsConnected() const
{
    return telnet_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool TelnetClient::Send(const QByteArray &bytes)
{
    if (!IsConnected())
        return false;
    telnet_send(telnet_, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

bool TelnetClient::BeginSession()
{
    if (telnet_)
        telnet_free(telnet_);
    // The client itself is passed as user data, so the static onEvent can cast it back.
    telnet_ = telnet_init(kOptions, &TelnetClient::onEvent, 0, this);
    return telnet_ != nullptr;
}

void TelnetClient::Receive(const QByteArray &bytes)
{
    if (telnet_)
        telnet_recv(telnet_, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TelnetClient::onEvent(telnet_t *telnet, telnet_event_t *event, void *self)
{
    auto *client = static_cast<TelnetClient *>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
        Q_EMIT client->DataAvailable(QByteArray(event->data.buffer, static_cast<qsizetype>(event->data.size)));
        break;
    case TELNET_EV_SEND:
        // Outgoing bytes are dropped when no socket is open, as when BeginSession runs without a
        // connection.
        if (client->socket_->isOpen())
            client->socket_->write(event->data.buffer, static_cast<qint64>(event->data.size));
        break;
    case TELNET_EV_TTYPE:
        // Only the peer's TTYPE SEND request is answered, with the Latin-1 name given to the
        // constructor.
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(telnet, client->terminalType_.constData());
        break;
    case TELNET_EV_ERROR:
        Q_EMIT client->Failed(QStringLiteral("telnet: %1").arg(QString::fromLocal8Bit(event->error.msg)));
        client->socket_->abort();
        break;
    default:
        break;
    }
}

} // namespace platform
