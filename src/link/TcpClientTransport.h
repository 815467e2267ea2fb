#pragma once
#include "link/SocketTransport.h"

#include <QString>

// The link connects to a reader that listens; a failed or ended connection is tried again.
class TcpClientTransport : public SocketTransport {
    Q_OBJECT
public:
    static constexpr int ClientReadCap = 1024;
    // Pause before a failed or ended connection is tried again, so that a peer that
    // refuses at once does not make the link spin.
    static constexpr int RetryMs = 250;

    TcpClientTransport(const QString &hostAddr, int port, QObject *parent = nullptr);
    ~TcpClientTransport() override;

    void Open() override;
    void Close() override;
    int Write(std::span<const std::uint8_t> bytes) override;
    int ReadCap() const override { return ClientReadCap; }
    bool IsOpen() const override;

    QTcpSocket *ClientSocket1;

private:
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();
    void ClientSocket1Error();
    void ClientSocket1Read();
    // A new connection attempt after RetryMs, unless the link was closed meanwhile.
    void retrySoon();
    bool holds(const QTcpSocket *socket) const override { return wanted_ && socket == ClientSocket1; }

    QString hostAddr_;
    int port_;
    bool wanted_ = false; // a failed or ended connection is tried again
};
