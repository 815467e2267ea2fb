#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
struct telnet_t;
union telnet_event_t;

namespace platform {

// A telnet client over one TCP connection: libtelnet speaks the protocol (option
// negotiation, the terminal type, IAC escaping); the socket runs on the caller's event
// loop, so every signal comes on the thread that owns the client.
class TelnetClient : public QObject {
    Q_OBJECT
public:
    explicit TelnetClient(const QString &terminalType = QStringLiteral("dumb"), QObject *parent = nullptr);
    ~TelnetClient() override;

    // Starts connecting; Connected or Failed follows.
    void ConnectToHost(const QString &host, quint16 port);
    void Disconnect();
    bool IsConnected() const;
    // Sends bytes as user data (an IAC byte is escaped); false when not connected.
    bool Send(const QByteArray &bytes);

    // Starts the protocol; done once connected. Without a connection (tests, fuzzing) the
    // answers of the negotiation go nowhere. False when out of memory.
    bool BeginSession();
    // Bytes from the peer, as the socket delivers them: user data comes out as DataAvailable.
    void Receive(const QByteArray &bytes);

Q_SIGNALS:
    void Connected();
    void Disconnected();
    // The connection could not be made, or the protocol broke; text says why.
    void Failed(const QString &text);
    // User data from the peer, negotiation removed.
    void DataAvailable(const QByteArray &bytes);

private:
    static void onEvent(::telnet_t *telnet, ::telnet_event_t *event, void *self);

    QByteArray terminalType_;
    QTcpSocket *socket_;
    telnet_t *telnet_ = nullptr;
};

} // namespace platform
