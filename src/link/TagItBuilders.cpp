// Builders of the Tag-it HF commands carried by "u" requests.
#include "link/ComXDlg.h"

#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kUidSelection = 0x03;
constexpr std::uint8_t kIdInRequest = 0x01;
constexpr int kTagItBlockSize = 4;

// Only the low two flag bits decide: flags 0x21 masks to 0x01 and counts as addressed, while 0x03
// stays 0x03 and does not.
bool addressed(std::uint8_t flags)
{
    return (flags & kUidSelection) == kIdInRequest;
}
} // namespace

void TTComXDlg::appendTagItId(std::vector<std::uint8_t> &data)
{
    // The host's whole CurrentID4 is appended in the order it is stored.
    const auto &id = Host.Fields().CurrentID4;
    data.insert(data.end(), id.begin(), id.end());
}

// Flags, then the current tag's ID when the flags ask for it in the request.
void TTComXDlg::appendTagItFlags(std::vector<std::uint8_t> &data, std::uint8_t flags)
{
    data.push_back(flags);
    if (addressed(flags))
        appendTagItId(data);
}

int TTComXDlg::sendTagItWithFlags(const char *label, std::initializer_list<std::uint8_t> head, std::uint8_t flags)
{
    // The head bytes come first, e.g. {0x01, block} for a get-block request, followed by the flags
    // and any ID.
    Bytes d(head);
    appendTagItFlags(d, flags);
    return sendTagIt(label, d);
}

// Every builder ends here, sending its bytes as a 'u' request under the label.
int TTComXDlg::sendTagIt(const char *label, std::vector<std::uint8_t> data)
{
    return SendRequest(QString::fromLatin1(label), 'u', data);
}

// op, block, four data bytes, flags [, ID]
int TTComXDlg::sendTagItBlock(const char *label, std::uint8_t op, std::uint8_t block, std::span<const std::uint8_t> data,
                              std::uint8_t flags)
{
    Bytes d{op, block};
    // A block that takeWriteData refuses stops here, and the method returns RequestRefused without
    // sending.
    if (!takeWriteData(label, data, kTagItBlockSize, d))
        return RequestRefused;
    appendTagItFlags(d, flags);
    return sendTagIt(label, d);
}

int TTComXDlg::TAGIT_GETBLOCK_CMD(std::uint8_t block, std::uint8_t flags)
{
    return sendTagItWithFlags("TAGIT_GETBLOCK_CMD: ", {0x01, block}, flags);
}

// The ID goes with the requests that are not addressed.
int TTComXDlg::TAGIT_GETVERSION_CMD(std::uint8_t flags)
{
    // This is the reverse of the other builders: the ID is appended when the flags are not
    // addressed, so flags 0x00 give 03 00 followed by the ID.
    Bytes d{0x03, flags};
    if (!addressed(flags))
        appendTagItId(d);
    return sendTagIt("TAGIT_GETVERSION_CMD: ", d);
}

int TTComXDlg::TAGIT_PUTBLOCK_CMD(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    return sendTagItBlock("TAGIT_PUTBLOCK_CMD: ", 0x05, block, data, flags);
}

int TTComXDlg::TAGIT_PUTBLOCKLOCK_CMD(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    return sendTagItBlock("TAGIT_PUTBLOCKLOCK_CMD: ", 0x07, block, data, flags);
}

int TTComXDlg::TAGIT_LOCKBLOCK_CMD(std::uint8_t block, std::uint8_t flags)
{
    return sendTagItWithFlags("TAGIT_LOCKBLOCK_CMD: ", {0x08, block}, flags);
}

// Never addressed; the mask goes least significant byte first.
int TTComXDlg::TAGIT_SID_POLL_CMD(std::uint8_t maskLength, std::uint32_t mask, std::uint8_t flags)
{
    Bytes d{0x0A, flags, maskLength};
    // The mask goes out as four bytes, least significant first: mask 0x12345678 follows the mask
    // length as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        d.push_back(static_cast<std::uint8_t>(mask >> (8 * i)));
    return sendTagIt("TAGIT_SID_POLL_CMD: ", d);
}

int TTComXDlg::TAGIT_QUIET_CMD(std::uint8_t flags)
{
    return sendTagItWithFlags("TAGIT_QUIET_CMD: ", {0x0B}, flags);
}
