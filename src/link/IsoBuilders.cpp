// Builders of the ISO/IEC 15693 commands carried by "x" requests.
#include "link/ComXDlg.h"

#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;
using Uid = std::array<std::uint8_t, 8>;

// Only the low two bits are tested, and the UID is carried when they equal 01. For example, 0x21
// carries it, while 0x22 and 0x23 do not.
constexpr std::uint8_t kUidSelection = 0x03;
constexpr std::uint8_t kUidInRequest = 0x01;
constexpr std::uint8_t kOptionBit = 0x10;
} // namespace

// The current tag's UID when the flags ask for it in the request.
void TTComXDlg::appendUidWhenAddressed(std::vector<std::uint8_t> &data, std::uint8_t flags)
{
    if ((flags & kUidSelection) == kUidInRequest) {
        // The host's current UID is read at the moment of building.
        const Uid &uid = Host.Fields().CurrentUID;
        data.insert(data.end(), uid.begin(), uid.end());
    }
}

// Flags, then the current tag's UID when the flags ask for it in the request.
void TTComXDlg::appendFlags(std::vector<std::uint8_t> &data, std::uint8_t flags)
{
    // Flags and the UID come after whatever head bytes data already holds.
    data.push_back(flags);
    appendUidWhenAddressed(data, flags);
}

void TTComXDlg::takeOptionFlag(std::uint8_t flags)
{
    // Records bit 0x10 of this request's flags: 0x13 gives 1, 0x03 gives 0.
    fOptionFlag = (flags & kOptionBit) ? 1 : 0;
}

int TTComXDlg::sendIso(const char *label, std::vector<std::uint8_t> data)
{
    return SendRequest(QString::fromLatin1(label), 'x', data);
}

// data[0 .. n-1] of a write, or an empty vector (with a log line) when data holds fewer.
bool TTComXDlg::takeWriteData(const char *label, std::span<const std::uint8_t> data, int n, std::vector<std::uint8_t> &out)
{
    // A negative n or short data refuses without touching out. Otherwise exactly n bytes are
    // appended after what out already holds.
    if (n < 0 || data.size() < static_cast<size_t>(n)) {
        refuseRequest(QString::fromLatin1(label), QStringLiteral("書き込むデータが %1 バイトに足りません").arg(n));
        return false;
    }
    out.insert(out.end(), data.begin(), data.begin() + n);
    return true;
}

int TTComXDlg::ISO15693_CommCmd(std::uint8_t count, std::span<const std::uint8_t> bytes)
{
    const char *label = "ISO15693_CommCmd: ";
    Bytes d;
    // The built request is only the caller's bytes, with no command code added.
    if (!takeWriteData(label, bytes, count, d))
        return RequestRefused;
    return sendIso(label, d);
}

int TTComXDlg::ISO15693_Inventory(std::uint8_t flags)
{
    // Masking with 0xFC clears the two UID-addressing bits, so an inventory never carries the UID:
    // flags 0x27 become 0x24.
    return sendIso("ISO15693_Inventory: ", {0x01, static_cast<std::uint8_t>(flags & 0xFC)});
}

int TTComXDlg::ISO15693_Inventory2(std::uint8_t flags, std::uint8_t mode)
{
    return sendIso("ISO15693_Inventory2: ", {0xF0, static_cast<std::uint8_t>(flags & 0xFC), mode});
}

int TTComXDlg::StayQuiet(const Uid &uid, std::uint8_t flags)
{
    // Flags and the given UID are written directly. appendFlags is not used, so the current UID is
    // never added here.
    Bytes d{0x02, flags};
    d.insert(d.end(), uid.begin(), uid.end());
    return sendIso("StayQuiet: ", d);
}

int TTComXDlg::ISO15693_ReadSingleBlock(std::uint8_t block, std::uint8_t flags)
{
    // The option flag is recorded from this read's flags before the request is sent.
    takeOptionFlag(flags);
    return sendWithFlags("ISO15693_ReadSingleBlock: ", {0x20, block}, flags);
}

int TTComXDlg::ISO15693_WriteSingleBlock(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    const char *label = "ISO15693_WriteSingleBlock: ";
    Bytes d{0x21, block};
    // The data length is the host's TagBlockSize; the data goes between the block number and the
    // flags.
    if (!takeWriteData(label, data, Host.Fields().TagBlockSize, d))
        return RequestRefused;
    appendFlags(d, flags);
    return sendIso(label, d);
}

int TTComXDlg::ISO15693_LockBlock(std::uint8_t block, std::uint8_t flags)
{
    return sendWithFlags("ISO15693_LockBlock: ", {0x22, block}, flags);
}

int TTComXDlg::ISO15693_ReadMultiBlock(std::uint8_t first, std::uint8_t count, std::uint8_t flags)
{
    takeOptionFlag(flags);
    return sendWithFlags("ISO15693_ReadMultiBlock: ", {0x23, first, count}, flags);
}

int TTComXDlg::ISO15693_WriteMultiBlock(std::uint8_t first, std::uint8_t count, std::span<const std::uint8_t> data,
                                        std::uint8_t flags)
{
    const char *label = "ISO15693_WriteMultiBlock: ";
    Bytes d{0x24, first, count};
    // count is one less than the number of blocks: a count of 3 with 4-byte blocks needs 16 bytes.
    if (!takeWriteData(label, data, (count + 1) * Host.Fields().TagBlockSize, d))
        return RequestRefused;
    appendFlags(d, flags);
    return sendIso(label, d);
}

int TTComXDlg::ISO15693_SelectTag(const Uid &uid, std::uint8_t flags)
{
    // The UID follows the flags unconditionally, whatever the flag bits.
    Bytes d{0x25, flags};
    d.insert(d.end(), uid.begin(), uid.end());
    return sendIso("ISO15693_SelectTag: ", d);
}

int TTComXDlg::sendWithFlags(const char *label, std::initializer_list<std::uint8_t> head, std::uint8_t flags)
{
    // Head bytes come first, then the flags and the conditional UID.
    Bytes d(head);
    appendFlags(d, flags);
    return sendIso(label, d);
}

int TTComXDlg::sendFlagsOnly(const char *label, std::uint8_t code, std::uint8_t flags)
{
    return sendWithFlags(label, {code}, flags);
}

int TTComXDlg::sendByteAndFlags(const char *label, std::uint8_t code, std::uint8_t value, std::uint8_t flags)
{
    return sendWithFlags(label, {code, value}, flags);
}

int TTComXDlg::ISO15693_ResetToReady(std::uint8_t flags)
{
    return sendFlagsOnly("ISO15693_ResetToReady: ", 0x26, flags);
}

int TTComXDlg::ISO15693_WriteAFI(std::uint8_t afi, std::uint8_t flags)
{
    return sendByteAndFlags("ISO15693_WriteAFI: ", 0x27, afi, flags);
}

int TTComXDlg::ISO15693_LockAFI(std::uint8_t flags)
{
    return sendFlagsOnly("ISO15693_LockAFI: ", 0x28, flags);
}

int TTComXDlg::ISO15693_WrietDSFID(std::uint8_t dsfid, std::uint8_t flags)
{
    return sendByteAndFlags("ISO15693_WrietDSFID: ", 0x29, dsfid, flags);
}

int TTComXDlg::ISO15693_LockDSFID(std::uint8_t flags)
{
    return sendFlagsOnly("ISO15693_LockDSFID: ", 0x2A, flags);
}

int TTComXDlg::ISO15693_GetSystemInfo(std::uint8_t flags)
{
    return sendFlagsOnly("ISO15693_GetSystemInfo: ", 0x2B, flags);
}

int TTComXDlg::ISO15693_GetMBlockSecSt(std::uint8_t first, std::uint8_t count, std::uint8_t flags)
{
    return sendWithFlags("ISO15693_GetMBlockSecSt: ", {0x2C, first, count}, flags);
}
