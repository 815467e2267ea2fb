#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QSocketNotifier;

namespace platform {

// The outcome of one echo request.
struct EchoReply {
    enum Status { Echo = 0, Error = 1, TimeOut = 2, ErrorUnreachable = 3, ErrorTTLExceeded = 4 };
    int StatusType = Error;
    int BytesReceived = 0;      // ICMP message, header included
    QString FromIpAddress;
    int SequenceId = 0;
    int TimeToLive = 0;
    int MsRoundTripTime = 0;
};

// The echo request a reply must answer: identifier, sequence number and the IPv4 address
// it went to (host byte order).
struct EchoRequest {
    std::uint16_t id = 0;
    std::uint16_t sequence = 0;
    std::uint32_t to = 0;
};

// What one received packet (IP header first on a raw socket), which came from the IPv4
// address from (host byte order), says about request: nothing when it does not answer it.
// An echo reply counts only from the addressed host; an error message (from any router)
// only when the request it quotes went to that host. A datagram socket's replies carry the
// kernel's identifier, so only raw ones are checked.
std::optional<EchoReply> ReadEchoReply(std::span<const std::uint8_t> packet, bool raw, const EchoRequest &request,
                                       std::uint32_t from);

// ICMP echo over an ICMP datagram socket where the system allows it
// (net.ipv4.ping_group_range), else over a raw socket (root). A reply counts only when it
// answers the request waiting for it (see ReadEchoReply).
class IcmpEcho : public QObject {
    Q_OBJECT
public:
    // Opens a socket of type SOCK_DGRAM or SOCK_RAW for ICMP; -1 with errno on failure.
    using SocketOpener = std::function<int(int type)>;
    static int OpenIcmpSocket(int type);

    explicit IcmpEcho(const SocketOpener &open = &IcmpEcho::OpenIcmpSocket, QObject *parent = nullptr);
    ~IcmpEcho() override;

    // False when no ICMP socket could be opened; Problem() says why.
    bool IsAvailable() const { return fd_ >= 0; }
    QString Problem() const { return problem_; }
    bool UsesRawSocket() const { return raw_; }

    // Sends one echo request to a dotted IPv4 address. Reply follows: at once with Error when
    // it cannot be sent, with TimeOut when nothing matching came within timeoutMs.
    void Ping(const QString &host, int timeoutMs);

Q_SIGNALS:
    void Reply(const platform::EchoReply &reply);

private:
    void readSocket();
    void finish(EchoReply reply);

    int fd_ = -1;
    bool raw_ = false;
    QString problem_;
    std::uint16_t id_ = 0;
    std::uint16_t sequence_ = 0;
    std::uint32_t target_ = 0; // address of the request waiting, host byte order
    bool waiting_ = false;
    QElapsedTimer sentAt_;
    QTimer timeout_;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace platform
