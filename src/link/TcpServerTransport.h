#pragma once
#include "link/SocketTransport.h"
#include "protocol/FrameMerger.h"

#include <QAbstractSocket>
#include <QHash>
#include <QList>

class QTcpServer;

// The link listens; readers connect. Requests go to the newest connection left. Each
// connection frames its own bytes: the ring gets only whole frames (and the bytes between
// them), so what one peer sends never lands inside another's frame.
class TcpServerTransport : public SocketTransport {
    Q_OBJECT
public:
    static constexpr int ServerReadCap = 256;
    // Connections held at once; a newer one closes the oldest beyond this.
    static constexpr int MaxConnections = 16;
    // Pause before accepting again after an accept failed (for example out of file handles).
    static constexpr int AcceptPauseMs = 1000;

    explicit TcpServerTransport(int port, QObject *parent = nullptr);
    ~TcpServerTransport() override;

    void Open() override;
    void Close() override;
    int Write(std::span<const std::uint8_t> bytes) override;
    int ReadCap() const override { return ServerReadCap; }
    void ResumeReads() override;
    // Counts the receive pass for the connections' unfinished frames.
    void Poll() override { merger_.Pass(); }
    bool IsOpen() const override { return !ServerConnections.isEmpty(); }
    std::uint64_t CurrentLine() const override;
    void RequestWentOut(std::uint64_t request) override { merger_.RequestWentOut(request); }
    std::vector<FrameOrigin> FrameOrigins() const override;

    QTcpServer *ServerSocket1;
    QList<QTcpSocket *> ServerConnections; // in the order they connected

private:
    void ServerSocket1ClientConnect();
    void ServerSocket1ClientDisconnect(QTcpSocket *socket);
    void ServerSocket1ClientError(QTcpSocket *socket);
    void ServerSocket1ClientRead(QTcpSocket *socket);
    void ServerSocket1AcceptError(QAbstractSocket::SocketError error);
    void closeOldest();
    // The connection is gone: its unfinished frame with it, and the requests sent on it.
    void forget(QTcpSocket *socket);
    void announceRead() override;
    bool holds(const QTcpSocket *socket) const override;
    int readFrom(QTcpSocket *socket, std::uint8_t *buf, int cap) override;
    qint64 unread(const QTcpSocket *socket) const override;
    // The merger knows each connection by its line.
    FrameMerger::PeerId peerOf(const QTcpSocket *socket) const { return lineOf_.value(socket); }

    int port_;
    FrameMerger merger_;
    QHash<const QTcpSocket *, std::uint64_t> lineOf_; // each connection's line, never reused
    std::uint64_t lastLine_ = 0;
};
