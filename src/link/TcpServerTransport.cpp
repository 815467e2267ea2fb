/*
 * Listens for readers and holds up to MaxConnections of them, giving each a line number that is
 * never reused. Bytes from every socket pass through merger_, which the ring reads as one stream
 * of whole frames, while requests are written to the newest connection only. A connection ends
 * through its disconnect handler, closeOldest or Close, and forget then drops its merger state and
 * emits LineEnded. Poll and RequestWentOut pass straight to the merger, and FrameOrigins reports
 * where the last take's frames came from.
 */
#include "link/TcpServerTransport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <array>
#include <utility>

TcpServerTransport::TcpServerTransport(int port, QObject *parent)
    : SocketTransport(parent), ServerSocket1(new QTcpServer(this)), port_(port)
{
    connect(ServerSocket1, &QTcpServer::newConnection, this, &TcpServerTransport::ServerSocket1ClientConnect);
    connect(ServerSocket1, &QTcpServer::acceptError, this, &TcpServerTransport::ServerSocket1AcceptError);
}

TcpServerTransport::~TcpServerTransport()
{
    // No connection's event may reach a half-destroyed transport.
    for (QTcpSocket *socket : std::as_const(ServerConnections))
        socket->disconnect(this);
}

void TcpServerTransport::Open()
{
    if (ServerSocket1->listen(QHostAddress::Any, static_cast<quint16>(port_)))
        Q_EMIT EventLog(QStringLiteral("ServerSocket1Listen"));
    else
        Q_EMIT EventLog(QStringLiteral("ServerSocket1Listen: ") + ServerSocket1->errorString());
}

void TcpServerTransport::Close()
{
    // Each abort reports its disconnect at once, so walk a list the handler cannot change.
    const QList<QTcpSocket *> connections = std::exchange(ServerConnections, {});
    for (QTcpSocket *socket : connections)
        socket->abort();
    ServerSocket1->close();
    // Cleared only after the aborts, so the disconnect handler each abort runs can still find its
    // socket in lineOf_ and end that line.
    merger_.Clear();
    lineOf_.clear();
}

std::vector<LinkTransport::FrameOrigin> TcpServerTransport::FrameOrigins() const
{
    std::vector<FrameOrigin> frames;
    // Each origin of the merger's last Take is copied into a FrameOrigin, field for field.
    for (const FrameMerger::Origin &f : merger_.OriginsInLastTake())
        frames.push_back({f.offset, f.peer, f.before});
    return frames;
}

std::uint64_t TcpServerTransport::CurrentLine() const
{
    // The newest connection is the one Write sends to; 0 means no connection, a value lastLine_
    // never hands out since lines start at 1.
    return ServerConnections.isEmpty() ? 0 : lineOf_.value(ServerConnections.last());
}

void TcpServerTransport::forget(QTcpSocket *socket)
{
    // A socket not in lineOf_ is ignored, so LineEnded goes out at most once for each line.
    if (const auto line = lineOf_.find(socket); line != lineOf_.end()) {
        merger_.Drop(*line);
        // The line is copied before erase invalidates the iterator.
        const std::uint64_t ended = *line;
        lineOf_.erase(line);
        Q_EMIT LineEnded(ended);
    }
}

int TcpServerTransport::Write(std::span<const std::uint8_t> bytes)
{
    if (ServerConnections.isEmpty())
        return 0;
    // Only the newest connection receives requests; older ones still feed the merger.
    QTcpSocket *socket = ServerConnections.last();
    const qint64 sent = socket->write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    socket->flush();
    requestSent();
    return sent < 0 ? 0 : static_cast<int>(sent);
}

void TcpServerTransport::ServerSocket1ClientConnect()
{
    while (QTcpSocket *socket = ServerSocket1->nextPendingConnection()) {
        // With 16 connections held, a 17th closes the oldest first, so no more than MaxConnections
        // stay open.
        if (ServerConnections.size() >= MaxConnections)
            closeOldest();
        boundReadBuffer(socket);
        ServerConnections.append(socket);
        // Lines only grow from 1 upward, so a line number never names two connections.
        lineOf_.insert(socket, ++lastLine_);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ServerSocket1ClientDisconnect(socket); });
        // An orderly close from the peer is left to the disconnected signal, so that socket is not
        // aborted as a failure.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                ServerSocket1ClientError(socket);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ServerSocket1ClientRead(socket); });
        Q_EMIT EventLog(QStringLiteral("ServerSocket1ClientConnect"));
        Q_EMIT EventLog(QStringLiteral("ActiveConnections: %1").arg(ServerConnections.size()));
        Q_EMIT Connected();
    }
}

// The oldest connection makes room for a new one; requests never went to it.
void TcpServerTransport::closeOldest()
{
    QTcpSocket *oldest = ServerConnections.takeFirst();
    forget(oldest);
    // Its signals are cut before the abort, so the disconnect that abort reports does not run the
    // disconnect handler for a socket already forgotten and queued for deletion.
    oldest->disconnect(this);
    oldest->abort();
    oldest->deleteLater();
    Q_EMIT EventLog(QStringLiteral("ServerSocket1ClientClose: %1 connections at most").arg(MaxConnections));
}

void TcpServerTransport::ServerSocket1ClientDisconnect(QTcpSocket *socket)
{
    // takeRest runs before the socket leaves ServerConnections and lineOf_, which holds and peerOf
    // consult.
    takeRest(socket);
    ServerConnections.removeOne(socket);
    forget(socket);
    socket->deleteLater();
    Q_EMIT EventLog(QStringLiteral("ServerSocket1ClientDisconnect"));
    Q_EMIT Disconnected();
}

void TcpServerTransport::ServerSocket1ClientError(QTcpSocket *socket)
{
    Q_EMIT EventLog(QStringLiteral("ServerSocket1ClientError"));
    socket->abort(); // the disconnect handler removes it
}

void TcpServerTransport::ServerSocket1ClientRead(QTcpSocket *socket)
{
    readSoon(socket);
}

void TcpServerTransport::announceRead()
{
    Q_EMIT EventLog(QStringLiteral("ServerSocket1ClientRead"));
}

bool TcpServerTransport::holds(const QTcpSocket *socket) const
{
    return ServerConnections.contains(socket);
}

// The socket's bytes join the merged stream; the ring takes from that stream's front.
int TcpServerTransport::readFrom(QTcpSocket *socket, std::uint8_t *buf, int cap)
{
    // The socket is read only while the merger holds fewer than cap bytes, and only up to the gap:
    // with cap 256 and 100 queued, at most 156 are read. A null socket only takes from the merger.
    if (socket && merger_.Queued() < cap) {
        std::array<std::uint8_t, ServerReadCap> raw;
        const int want = std::min(cap - merger_.Queued(), ServerReadCap);
        const int n = SocketTransport::readFrom(socket, raw.data(), want);
        merger_.Add(peerOf(socket), std::span<const std::uint8_t>(raw.data(), static_cast<size_t>(n)));
    }
    return merger_.Take(buf, cap);
}

qint64 TcpServerTransport::unread(const QTcpSocket *socket) const
{
    // Bytes already merged count as unread, together with what the socket still buffers.
    return merger_.Queued() + SocketTransport::unread(socket);
}

// Whole frames a closed connection left in the merged stream go on with a read event of
// their own.
void TcpServerTransport::ResumeReads()
{
    SocketTransport::ResumeReads();
    // A null socket makes readFrom take only from the merger.
    if (merger_.Queued() > 0)
        readEvents(nullptr);
}

// Accepting fails when the process is out of file handles: pause, then try again.
void TcpServerTransport::ServerSocket1AcceptError(QAbstractSocket::SocketError)
{
    Q_EMIT EventLog(QStringLiteral("ServerSocket1AcceptError: ") + ServerSocket1->errorString());
    ServerSocket1->pauseAccepting();
    QTimer::singleShot(AcceptPauseMs, this, [this] {
        // Accepting resumes only if the server still listens, so a Close during the pause stays in
        // effect.
        if (ServerSocket1->isListening())
            ServerSocket1->resumeAccepting();
    });
}
