#pragma once
#include "link/LinkTransport.h"

#include <QList>
#include <QPointer>

class QTcpSocket;

// What the TCP transports share: read events bounded by what the link takes, and a
// bounded socket read buffer, so a peer that sends faster than the link decodes is held
// back by TCP flow control instead of filling memory.
class SocketTransport : public LinkTransport {
    Q_OBJECT
public:
    static constexpr qint64 SocketReadBuffer = 64 * 1024;

    int Read(std::uint8_t *buf, int cap) override;
    void ResumeReads() override;

protected:
    using LinkTransport::LinkTransport;

    // A new connection's socket gets the bounded read buffer.
    static void boundReadBuffer(QTcpSocket *socket);
    // Read events of socket: one, and further ones at once while the link takes whole
    // caps and bytes are left. Bytes left because the ring is full wait for ResumeReads.
    void readEvents(QTcpSocket *socket);
    // Bytes a connection that ended still buffers are dropped.
    static void releaseBuffer(QTcpSocket *socket);
    // Called before each read event (the server logs it).
    virtual void announceRead() {}
    // The socket still belongs to a live connection of this transport.
    virtual bool holds(const QTcpSocket *socket) const = 0;

private:
    QTcpSocket *reading_ = nullptr;
    int asked_ = 0;
    QList<QPointer<QTcpSocket>> stalled_;
};
