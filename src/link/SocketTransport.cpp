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
    if (!reading_ || cap <= 0)
        return 0;
    // Asking for more than the socket buffers lets it read from the line again once its
    // bounded buffer has run empty.
    const qint64 n = reading_->read(reinterpret_cast<char *>(buf), cap);
    return n < 0 ? 0 : static_cast<int>(n);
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
        if (!guard || !holds(socket) || socket->bytesAvailable() == 0)
            return;
        if (asked_ < ReadCap()) { // the ring is full: the next receive pass makes room
            if (!stalled_.contains(guard))
                stalled_.append(guard);
            return;
        }
    }
}

void SocketTransport::readSoon(QTcpSocket *socket)
{
    const bool burst = moderation_.isActive() || (lastRead_.isValid() && lastRead_.nsecsElapsed() < ModerationMs * 1000000LL);
    if (!burst) {
        lastRead_.start();
        readEvents(socket);
        return;
    }
    if (!moderated_.contains(socket)) {
        // A read buffer no larger than what it holds stops the socket reading from the line
        // until the moderation timer restores it, so the bytes of the burst wake nobody.
        socket->setReadBufferSize(std::max<qint64>(1, socket->bytesAvailable()));
        moderated_.append(socket);
    }
    if (!moderation_.isActive())
        moderation_.start(static_cast<int>(std::max<qint64>(0, ModerationMs - lastRead_.elapsed())));
}

void SocketTransport::readModerated()
{
    lastRead_.start();
    const QList<QPointer<QTcpSocket>> sockets = std::exchange(moderated_, {});
    for (const QPointer<QTcpSocket> &socket : sockets) {
        if (!socket)
            continue;
        socket->setReadBufferSize(SocketReadBuffer);
        if (holds(socket) && socket->bytesAvailable() > 0)
            readEvents(socket);
    }
}

void SocketTransport::ResumeReads()
{
    const QList<QPointer<QTcpSocket>> stalled = std::exchange(stalled_, {});
    for (const QPointer<QTcpSocket> &socket : stalled)
        if (socket && holds(socket) && socket->bytesAvailable() > 0)
            readEvents(socket);
}

void SocketTransport::releaseBuffer(QTcpSocket *socket)
{
    socket->skip(socket->bytesAvailable());
}
