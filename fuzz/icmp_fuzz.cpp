// Feeds one arbitrary packet to the echo client's reply reading, as a datagram socket or
// a raw socket (IP header first) delivers it, and shows what it made of it the way the
// ping sweep logs a reply.
#include "FuzzApp.h"
#include "controls/Memo.h"
#include "nettools/PingDlg.h"
#include "platform/IcmpEcho.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

int noSocket(int)
{
    errno = EPERM;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureOffscreenApp();
    static TPingDlg *const sweep = [] {
        auto *dialog = new TPingDlg(nullptr, &noSocket);
        dialog->fDetail = 1;
        return dialog;
    }();
    if (size < 5)
        return 0;
    // Header: the socket kind and whether the packet came from the addressed host (bit 1
    // clear) or another one, the identifier and sequence number of the waiting request.
    const bool raw = data[0] & 1;
    constexpr std::uint32_t host = 0x7F000001;
    const std::uint32_t from = (data[0] & 2) ? 0x7F000063 : host;
    const auto id = std::uint16_t(data[1] << 8 | data[2]);
    const auto sequence = std::uint16_t(data[3] << 8 | data[4]);
    const std::span<const std::uint8_t> packet(data + 5, size - 5);

    std::optional<platform::EchoReply> reply = platform::ReadEchoReply(packet, raw, {id, sequence, host}, from);
    if (!reply)
        return 0;
    check(reply->StatusType != platform::EchoReply::Echo || from == host);
    check(reply->BytesReceived >= 8 && reply->BytesReceived <= int(packet.size()));
    check(reply->SequenceId == sequence);
    check(reply->StatusType == platform::EchoReply::Echo || raw);
    reply->FromIpAddress = QStringLiteral("%1.%2.%3.%4").arg(data[1]).arg(data[2]).arg(data[3]).arg(data[4]);
    sweep->Memo1->Clear();
    sweep->IdIcmpClient1Reply(*reply);
    check(sweep->fFound == 1);
    return 0;
}
