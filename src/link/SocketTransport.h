#pragma once
#include "link/LinkTransport.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

// What the TCP transports share: read events bounded by what the link takes, and a
// bounded socket read buffer, so a peer that sends faster than the link decodes is held
// back by TCP flow control instead of filling memory. Under a burst the reads are
// moderated: bytes that come within ModerationMs of the last read event wait until that
// time is over and are taken in one go with what came meanwhile; the first bytes after a
// quiet spell or after a request was sent are read at once.
class SocketTransport : public LinkTransport {
    Q_OBJECT
public:
    static constexpr qint64 SocketReadBuffer = 64 * 1024;
    static constexpr int ModerationMs = 1;

    int Read(std::uint8_t *buf, int cap) override;
    void ResumeReads() override;

protected:
    explicit SocketTransport(QObject *parent = nullptr);

    // A new connection's socket gets the bounded read buffer.
    static void boundReadBuffer(QTcpSocket *socket);
    // Read events of socket: one, and further ones at once while the link takes whole
    // caps and bytes are left. Bytes left because the ring is full wait for ResumeReads.
    void readEvents(QTcpSocket *socket);
    // The socket has bytes (its readyRead): read events now, or moderated under a burst.
    void readSoon(QTcpSocket *socket);
    // Bytes were sent: the answer to them is read as soon as it comes.
    void requestSent() { lastArrival_.invalidate(); }
    // A connection ended: the bytes its socket still holds are taken in read events
    // (with receive passes where the ring is full) before the close is reported.
    void takeRest(QTcpSocket *socket);
    // Called before each read event (the server logs it).
    virtual void announceRead() {}
    // Inside a read event of socket (null: of no socket): at most cap bytes for the ring.
    virtual int readFrom(QTcpSocket *socket, std::uint8_t *buf, int cap);
    // Bytes a read event of socket could still hand to the link.
    virtual qint64 unread(const QTcpSocket *socket) const;
    // The socket still belongs to a live connection of this transport.
    virtual bool holds(const QTcpSocket *socket) const = 0;

private:
    void pause(QTcpSocket *socket);
    void readModerated();

    QTcpSocket *reading_ = nullptr;
    int asked_ = 0;
    QList<QPointer<QTcpSocket>> stalled_;
    QList<QPointer<QTcpSocket>> moderated_; // their bytes wait for the moderation timer
    QTimer moderation_;
    QElapsedTimer lastArrival_; // of the last read event not held by the moderation
};
