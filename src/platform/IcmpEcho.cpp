/*
 * Sends ICMP echo requests over one non-blocking socket and turns what comes back into Reply
 * signals. The constructor opens a datagram socket or else a raw one and connects a read notifier
 * to readSocket. Ping builds and sends one request, records its sequence number and target, and
 * arms the timeout. readSocket drains the queued packets and lets ReadEchoReply decide whether
 * each one answers the waiting request. finish is shared by a failed send, the timer and a match,
 * and clearing waiting_ there lets each Ping emit one Reply at most.
 */
#include "platform/IcmpEcho.h"

#include <QRandomGenerator>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kUnreachable = 3;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr int kHeaderSize = 8;
constexpr int kMinIpHeader = 20;
constexpr int kPayloadSize = 56;

// Error messages that carry the request they answer, and the status they give.
struct ErrorType {
    std::uint8_t type;
    int status;
};
// This table is searched only for raw sockets; on a datagram socket an error message never
// matches.
constexpr ErrorType kErrorTypes[] = {
    {kUnreachable, EchoReply::ErrorUnreachable},
    {kTimeExceeded, EchoReply::ErrorTTLExceeded},
};

// Ones' complement sum of big-endian 16-bit words, with an odd last byte taken as the high byte of
// a zero-padded word; carries are folded back until the sum fits, e.g. 0x1FFFE folds to 0xFFFF,
// and the complement is returned.
std::uint16_t checksum(const std::uint8_t *data, size_t size)
{
    std::uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += std::uint32_t(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += std::uint32_t(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint16_t word(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t longWord(const std::uint8_t *p)
{
    return std::uint32_t(word(p)) << 16 | word(p + 2);
}

constexpr int kIpDestination = 16; // offset of the destination address in an IPv4 header

} // namespace

int IcmpEcho::OpenIcmpSocket(int type)
{
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

IcmpEcho::IcmpEcho(const SocketOpener &open, QObject *parent) : QObject(parent)
{
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        EchoReply r;
        r.StatusType = EchoReply::TimeOut;
        r.SequenceId = sequence_;
        finish(r);
    });
    // The datagram socket is tried first; raw_ is set only when the raw fallback opens, and the
    // message below uses the errno left by the last attempt.
    fd_ = open(SOCK_DGRAM);
    if (fd_ < 0) {
        fd_ = open(SOCK_RAW);
        raw_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        problem_ = QStringLiteral("ICMPソケットを開けません（%1）。net.ipv4.ping_group_range の許可か root 権限が必要です")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Lies in 1..65535, never zero; a datagram socket replaces it with its bound port when the
    // bind below succeeds.
    id_ = static_cast<std::uint16_t>(QRandomGenerator::global()->bounded(1, 0x10000));
    if (!raw_) {
        // The kernel puts the socket's port in the identifier field.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        // Binding to port 0 lets the kernel pick the port, which getsockname reports; IP_RECVTTL
        // makes recvmsg carry the TTL that readSocket copies from the control data.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t len = sizeof local;
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &len) == 0)
            id_ = ntohs(local.sin_port);
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &IcmpEcho::readSocket);
}

IcmpEcho::~IcmpEcho()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void IcmpEcho::Ping(const QString &host, int timeoutMs)
{
    // Incremented before anything can fail, so even an immediate Error has its own number; it
    // wraps from 65535 to 0, and waiting_ is set so that finish emits.
    ++sequence_;
    waiting_ = true;
    EchoReply failed;
    failed.SequenceId = sequence_;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The host must be a literal dotted IPv4 address; a name is not resolved, and it emits Error
    // at once.
    if (fd_ < 0 || ::inet_pton(AF_INET, host.toLatin1().constData(), &to.sin_addr) != 1) {
        finish(failed);
        return;
    }
    target_ = ntohl(to.sin_addr.s_addr);
    // Type, code, zeroed checksum, then identifier and sequence in network order, followed by
    // payload bytes 0..55: 64 bytes in all.
    std::uint8_t packet[kHeaderSize + kPayloadSize] = {kEchoRequest, 0, 0, 0,
                                                      std::uint8_t(id_ >> 8), std::uint8_t(id_),
                                                      std::uint8_t(sequence_ >> 8), std::uint8_t(sequence_)};
    for (int i = 0; i < kPayloadSize; ++i)
        packet[kHeaderSize + i] = std::uint8_t(i);
    const std::uint16_t sum = checksum(packet, sizeof packet);
    packet[2] = std::uint8_t(sum >> 8);
    packet[3] = std::uint8_t(sum);
    sentAt_.start();
    if (::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0) {
        finish(failed);
        return;
    }
    // Armed only after a successful send; a failed send has already emitted Error.
    timeout_.start(timeoutMs);
}

namespace {

// The echo request with identifier id and sequence number sequence, or the copy of it an
// error message quotes (its first 8 bytes).
bool isRequestOf(const std::uint8_t *icmp, qsizetype size, bool raw, std::uint16_t id, std::uint16_t sequence)
{
    // On a datagram socket the kernel already picked the replies to our identifier.
    return size >= kHeaderSize && (!raw || word(icmp + 4) == id) && word(icmp + 6) == sequence;
}

} // namespace

std::optional<EchoReply> ReadEchoReply(std::span<const std::uint8_t> packet, bool raw, const EchoRequest &request,
                                       std::uint32_t from)
{
    const std::uint16_t id = request.id;
    const std::uint16_t sequence = request.sequence;
    const std::uint8_t *icmp = packet.data();
    qsizetype size = qsizetype(packet.size());
    EchoReply r;
    if (raw) {
        // The low nibble counts 32-bit words: 0x45 gives 20 bytes; an empty packet gives 0 and is
        // dropped.
        const int ipHeader = size > 0 ? (packet[0] & 0x0F) * 4 : 0;
        if (ipHeader < kMinIpHeader || size < ipHeader + kHeaderSize)
            return std::nullopt;
        // Byte 8 of an IPv4 header is its TTL.
        r.TimeToLive = packet[8];
        icmp += ipHeader;
        size -= ipHeader;
    }
    if (size < kHeaderSize)
        return std::nullopt;
    // Counts the ICMP message only: an 84-byte raw packet with a 20-byte IP header gives 64.
    r.BytesReceived = int(size);
    r.SequenceId = sequence;
    if (icmp[0] == kEchoReply && from == request.to && isRequestOf(icmp, size, raw, id, sequence)) {
        r.StatusType = EchoReply::Echo;
        return r;
    }
    // An error message quotes the request's IP header and its first 8 bytes.
    for (const ErrorType &e : kErrorTypes) {
        // The message needs its own header, a minimal quoted IP header and the 8 quoted ICMP
        // bytes: 36 bytes.
        if (!raw || icmp[0] != e.type || size < kHeaderSize + kMinIpHeader + kHeaderSize)
            continue;
        const int quotedHeader = (icmp[kHeaderSize] & 0x0F) * 4;
        if (quotedHeader < kMinIpHeader || size < kHeaderSize + quotedHeader + kHeaderSize)
            continue;
        const std::uint8_t *inner = icmp + kHeaderSize + quotedHeader;
        // The quoted destination, not the sender, ties the error to the target, since any router
        // may send it.
        const bool toTarget = longWord(icmp + kHeaderSize + kIpDestination) == request.to;
        if (toTarget && inner[0] == kEchoRequest && isRequestOf(inner, kHeaderSize, raw, id, sequence)) {
            r.StatusType = e.status;
            return r;
        }
    }
    return std::nullopt;
}

void IcmpEcho::readSocket()
{
    std::uint8_t buf[2048];
    char control[64];
    // Loops until recvmsg fails, as it does once the non-blocking socket is empty, so one
    // notification drains every queued packet.
    for (;;) {
        sockaddr_in from{};
        iovec iov{buf, sizeof buf};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &msg, 0);
        if (n < 0)
            return;
        // Packets arriving while no request waits are read and dropped.
        if (!waiting_)
            continue;
        std::optional<EchoReply> r = ReadEchoReply(std::span(buf, size_t(n)), raw_, {id_, sequence_, target_},
                                                   ntohl(from.sin_addr.s_addr));
        if (!r)
            continue;
        // A datagram socket strips the IP header, so the TTL comes from the IP_TTL control message
        // instead.
        if (!raw_) {
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                    std::memcpy(&r->TimeToLive, CMSG_DATA(c), sizeof r->TimeToLive);
            }
        }
        r->FromIpAddress = QString::fromLatin1(::inet_ntoa(from.sin_addr));
        r->MsRoundTripTime = int(sentAt_.elapsed());
        finish(*r);
    }
}

void IcmpEcho::finish(EchoReply reply)
{
    // Only the first outcome of a Ping is emitted; stopping the timer keeps a late timeout from
    // emitting a second one.
    if (!waiting_)
        return;
    waiting_ = false;
    timeout_.stop();
    Q_EMIT Reply(reply);
}

} // namespace platform
