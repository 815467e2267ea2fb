#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One way of carrying bytes between the link and a reader (TCP server, TCP client,
// serial port, USB). The link owns exactly one and reads from it when it reports bytes.
class LinkTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts listening, connecting or opening; the outcome arrives as signals.
    virtual void Open() = 0;
    // Ends every connection; nothing is reported afterwards until the next Open.
    virtual void Close() = 0;
    // Bytes handed to the line, 0 when nothing could be sent.
    virtual int Write(std::span<const std::uint8_t> bytes) = 0;
    // Inside a read event: takes at most cap bytes of that event's source.
    virtual int Read(std::uint8_t *buf, int cap) = 0;
    // The most one read event hands to the receive ring.
    virtual int ReadCap() const = 0;
    // Read events again for sources whose bytes the full ring left behind; the link
    // calls it after each receive pass.
    virtual void ResumeReads() = 0;
    // Called at the start of each receive pass: a polled transport (USB) reads here.
    virtual void Poll() {}
    virtual bool IsOpen() const = 0;
    // The connection a Write now goes to, where the transport holds several (0 otherwise).
    virtual std::uint64_t CurrentLine() const { return 0; }
    // The request just written: a transport that hands frames over only once they are
    // whole marks those begun by now as earlier than it.
    virtual void RequestWentOut(std::uint64_t request) { Q_UNUSED(request); }
    // Where the frames among the bytes the last Read gave came from, for a transport that
    // holds several connections and hands frames over whole: the offset of each one's
    // STX, its connection, and the first request it began before (if it began before one).
    struct FrameOrigin {
        int offset;
        std::uint64_t line;
        std::optional<std::uint64_t> begunBefore;
    };
    virtual std::vector<FrameOrigin> FrameOrigins() const { return {}; }

Q_SIGNALS:
    // A read event: the link takes what the ring has room for with Read.
    void BytesReady();
    // The line closed with bytes the full ring cannot take yet: the link runs a receive
    // pass at once so that they are taken before the close is reported.
    void RingFull();
    void Connected();
    // A connection ended; IsOpen tells whether the transport still holds another.
    void Disconnected();
    // Connection line (as CurrentLine named it) ended; reported before its Disconnected.
    void LineEnded(std::uint64_t line);
    // Line status bits of the serial port (8 framing, 2 overrun, 4 parity).
    void LineError(int errorState);
    // A line of the link's event log.
    void EventLog(const QString &line);
    // Open could not open the device; reason is the transport's own text.
    void OpenFailed(const QString &reason);
    // The device went away (unplugged, hung up): the transport has logged it and closed
    // itself; it stays closed until the next Open.
    void LineLost();
};
