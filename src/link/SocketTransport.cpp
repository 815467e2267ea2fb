#include "link/SocketTransport.h"

#include <QTcpSocket>
#include <algorithm>
#include <utility>

SocketTransport::SocketTransport(QObject *parent) : LinkTransport(parent)
{
    moderation_.setSingleShot(true);
    moderation_.setTimerType(Qt::PreciseTimer);
    connect(&moderation_, &QTimer::timeout, this, &SocketTransport::readModerated);
}

void SocketTransport::boundReadBuffer(QTcpSocket *socket)
{
    socket->setReadBufferSize(SocketReadBuffer);
}

int SocketTransport::Read(std::uint8_t *buf, int cap)
{
    asked_ = cap;
    return cap > 0 ? readFrom(reading_, buf, cap) : 0;
}

int SocketTransport::readFrom(QTcpSocket *socket, std::uint8_t *buf, int cap)
{
    if (!socket)
        return 0;
    // Asking for more than the socket buffers lets it read from the line again once its
    // bounded buffer has run empty.
    const qint64 n = socket->read(reinterpret_cast<char *>(buf), cap);
    return n < 0 ? 0 : static_cast<int>(n);
}

qint64 SocketTransport::unread(const QTcpSocket *socket) const
{
    return socket ? socket->bytesAvailable() : 0;
}

void SocketTransport::readEvents(QTcpSocket *socket)
{
    const QPointer<QTcpSocket> guard(socket);
    for (;;) {
        announceRead();
        reading_ = socket;
        asked_ = 0;
        Q_EMIT BytesReady();
        reading_ = nullptr;
        if (socket && (!guard || !holds(socket)))
            return;
        if (unread(socket) == 0)
            return;
        if (asked_ < ReadCap()) { // the ring is full: the next receive pass makes room
            if (socket && !stalled_.contains(guard))
                stalled_.append(guard);
            return;
        }
    }
}

void SocketTransport::readSoon(QTcpSocket *socket)
{
    if (moderation_.isActive())
        return pause(socket);
    constexpr qint64 moderationNs = ModerationMs * 1000000LL;
    const qint64 sinceLast = lastArrival_.isValid() ? lastArrival_.nsecsElapsed() : moderationNs;
    lastArrival_.start();
    if (sinceLast >= moderationNs)
        return readEvents(socket);
    pause(socket);
    moderation_.start(static_cast<int>((moderationNs - sinceLast + 500000) / 1000000)); // to the nearest ms
}

// A read buffer no larger than what it holds stops the socket reading from the line until
// the moderation timer restores it, so the bytes of the burst wake nobody meanwhile.
void SocketTransport::pause(QTcpSocket *socket)
{
    if (moderated_.contains(socket))
        return;
    socket->setReadBufferSize(std::max<qint64>(1, socket->bytesAvailable()));
    moderated_.append(socket);
}

void SocketTransport::readModerated()
{
    const QList<QPointer<QTcpSocket>> sockets = std::exchange(moderated_, {});
    for (const QPointer<QTcpSocket> &socket : sockets) {
        if (!socket)
            continue;
        socket->setReadBufferSize(SocketReadBuffer);
        if (holds(socket) && unread(socket) > 0)
            readEvents(socket);
    }
}

void SocketTransport::ResumeReads()
{
    const QList<QPointer<QTcpSocket>> stalled = std::exchange(stalled_, {});
    for (const QPointer<QTcpSocket> &socket : stalled)
        if (socket && holds(socket) && unread(socket) > 0)
            readEvents(socket);
}

void SocketTransport::takeRest(QTcpSocket *socket)
{
    qint64 left = socket->isOpen() ? unread(socket) : 0; // one closed by this side has nothing more
    while (left > 0 && holds(socket)) {
        readEvents(socket);
        if (unread(socket) > 0)
            Q_EMIT RingFull();
        const qint64 now = unread(socket);
        if (now == left)
            break; // the link takes nothing more
        left = now;
    }
    stalled_.removeAll(socket);
    moderated_.removeAll(socket);
    if (socket->isOpen())
        socket->skip(socket->bytesAvailable());
}
