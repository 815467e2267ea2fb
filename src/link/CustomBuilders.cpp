// Builders of the tag-IC custom commands, the reader's extended block and byte commands
// and its read loops, all carried by "x" requests.
#include "link/ComXDlg.h"

#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// The my-d block number goes as two bytes, the high one always 0.
constexpr std::uint8_t kMydBlockHigh = 0x00;
// The data length of one my-d block write; sendMydWrite hands it to takeWriteData as the byte
// count the data must supply.
constexpr int kMydBlockSize = 8;
// The byte count Write2Blocks asks takeWriteData for, the same eight bytes as a my-d block.
constexpr int kTwoBlocks = 8;

// Low byte of a 16-bit value, e.g. 0x01F4 gives 0xF4.
std::uint8_t lowByte(std::uint16_t v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

// High byte of a 16-bit value, e.g. 0x01F4 gives 0x01.
std::uint8_t highByte(std::uint16_t v)
{
    return static_cast<std::uint8_t>(v >> 8);
}

// Adds the bytes in their order at the end of the request being built, so the call order sets the
// field order.
void append(Bytes &d, std::span<const std::uint8_t> bytes)
{
    d.insert(d.end(), bytes.begin(), bytes.end());
}
} // namespace

// Request 0xA0, first byte index, byte count; the flags go to sendWithFlags together with these
// bytes.
int TTComXDlg::ISO15693_ReadBytes(std::uint8_t first, std::uint8_t count, std::uint8_t flags)
{
    return sendWithFlags("ISO15693_ReadBytes: ", {0xA0, first, count}, flags);
}

// Request 0xA1, first, n, then the data as takeWriteData takes it for n bytes, then what
// appendFlags adds. When takeWriteData refuses the data, nothing is sent and RequestRefused comes
// back.
int TTComXDlg::ISO15693_WriteBytes(std::uint8_t first, std::uint8_t n, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    const char *label = "ISO15693_WriteBytes: ";
    Bytes d{0xA1, first, n};
    if (!takeWriteData(label, data, n, d))
        return RequestRefused;
    appendFlags(d, flags);
    return sendIso(label, d);
}

// Built like WriteBytes, but with a block number instead of a byte range and a fixed data length
// of kTwoBlocks bytes.
int TTComXDlg::ISO15693_Write2Blocks(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    const char *label = "ISO15693_Write2Blocks: ";
    Bytes d{0xA2, block};
    if (!takeWriteData(label, data, kTwoBlocks, d))
        return RequestRefused;
    appendFlags(d, flags);
    return sendIso(label, d);
}

// Request 0xA3 followed by the block number; sendByteAndFlags places the block byte and the flags.
int TTComXDlg::ISO15693_Lock2Blocks(std::uint8_t block, std::uint8_t flags)
{
    return sendByteAndFlags("ISO15693_Lock2Blocks: ", 0xA3, block, flags);
}

// The TI and SLI inventory reads: never addressed, the AFI after the flags.
int TTComXDlg::TI_InventoryRead(std::uint8_t block, std::uint8_t flags, std::uint8_t afi)
{
    takeOptionFlag(flags);
    // The layout is code, block, flags, AFI; the flags byte is the one takeOptionFlag was given
    // just before.
    return sendIso("TI_InventoryRead: ", {0xA4, block, flags, afi});
}

int TTComXDlg::TI_InventoryMultiRead(std::uint8_t block, std::uint8_t count, std::uint8_t flags, std::uint8_t afi)
{
    takeOptionFlag(flags);
    // The same layout as TI_InventoryRead, with the block count between the block number and the
    // flags.
    return sendIso("TI_InventoryMultiRead: ", {0xA5, block, count, flags, afi});
}

int TTComXDlg::TI_InventoryGetSystemInfo(std::uint8_t flags, std::uint8_t afi)
{
    // Request 0xA6, flags, AFI: no block number, and no takeOptionFlag step before it.
    return sendIso("TI_InventoryGetSystemInfo: ", {0xA6, flags, afi});
}

int TTComXDlg::TI_InventoryGetSecInfo(std::uint8_t block, std::uint8_t count, std::uint8_t flags, std::uint8_t afi)
{
    // Request 0xA7, first block, count, flags, AFI, also without a takeOptionFlag step.
    return sendIso("TI_InventoryGetSecInfo: ", {0xA7, block, count, flags, afi});
}

// The TI password commands carry the UID of their parameter whatever the flags say.
int TTComXDlg::TI_KillCommand(std::uint8_t flags, const Uid &uid, const Bytes4 &password)
{
    // Layout: 0xA8, flags, every byte of the UID, then every byte of the password, in this order.
    Bytes d{0xA8, flags};
    append(d, uid);
    append(d, password);
    return sendIso("TI_KillCommand: ", d);
}

int TTComXDlg::TI_WRSIBK_Psw(std::uint8_t flags, const Uid &uid, const Bytes4 &password, std::uint8_t block,
                             const Bytes4 &data)
{
    // Layout: 0xA9, flags, UID, password, the block number, then the block data.
    Bytes d{0xA9, flags};
    append(d, uid);
    append(d, password);
    d.push_back(block);
    append(d, data);
    return sendIso("TI_WRSIBK_Psw : ", d);
}

int TTComXDlg::Myd_ReadCommand(std::uint8_t block, std::uint8_t flags)
{
    // The block number goes as two bytes, the given block then kMydBlockHigh; sendWithFlags takes
    // the flags.
    return sendWithFlags("Myd_ReadCommand: ", {0xB0, block, kMydBlockHigh}, flags);
}

int TTComXDlg::Myd_WriteCommand(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    // Shares sendMydWrite with Myd_WriteRereadCommand; only the code byte 0xB1 differs.
    return sendMydWrite("Myd_WriteCommand: ", 0xB1, block, data, flags);
}

int TTComXDlg::Myd_WriteByteCommand(std::uint8_t block, std::uint8_t address, std::uint8_t data, std::uint8_t flags)
{
    // Request 0xB2, the two-byte block number, then the byte address inside the block and the one
    // byte to write.
    return sendWithFlags("Myd_WriteByteCommand: ", {0xB2, block, kMydBlockHigh, address, data}, flags);
}

int TTComXDlg::Myd_WriteRereadCommand(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    // The same write under code 0xB3, whose reply DecodeReplyX reads back as block data.
    return sendMydWrite("Myd_WriteRereadCommand: ", 0xB3, block, data, flags);
}

// Builds code, block, kMydBlockHigh, then kMydBlockSize data bytes through takeWriteData, then the
// flags; refused data sends nothing and returns RequestRefused.
int TTComXDlg::sendMydWrite(const char *label, std::uint8_t code, std::uint8_t block, std::span<const std::uint8_t> data,
                            std::uint8_t flags)
{
    Bytes d{code, block, kMydBlockHigh};
    if (!takeWriteData(label, data, kMydBlockSize, d))
        return RequestRefused;
    appendFlags(d, flags);
    return sendIso(label, d);
}

int TTComXDlg::LRI_ACTIVATEEAS(std::uint8_t flags)
{
    // Only the code byte and what sendFlagsOnly adds for the flags; each EAS and refresh command
    // below differs from this one only in its code.
    return sendFlagsOnly("LRI_ACTIVATEEAS: ", 0xB8, flags);
}

int TTComXDlg::LRI_DEACTIVATEEAS(std::uint8_t flags)
{
    return sendFlagsOnly("LRI_DEACTIVATEEAS: ", 0xB9, flags);
}

int TTComXDlg::LRI_POOLEAS(std::uint8_t flags)
{
    return sendFlagsOnly("LRI_POOLEAS: ", 0xBA, flags);
}

int TTComXDlg::SLI_InventoryRead(std::uint8_t block, std::uint8_t count, std::uint8_t flags, std::uint8_t afi)
{
    takeOptionFlag(flags);
    // The SLI reads use the TI layout with a count: code, block, count, flags, AFI.
    return sendIso("SLI_InventoryRead: ", {0xC0, block, count, flags, afi});
}

int TTComXDlg::SLI_FastInventoryRead(std::uint8_t block, std::uint8_t count, std::uint8_t flags, std::uint8_t afi)
{
    takeOptionFlag(flags);
    return sendIso("SLI_FastInventoryRead: ", {0xC1, block, count, flags, afi});
}

int TTComXDlg::SLI_SetEASCommand(std::uint8_t flags)
{
    return sendFlagsOnly("SLI_SetEASCommand: ", 0xC2, flags);
}

int TTComXDlg::SLI_ResetEASCommand(std::uint8_t flags)
{
    return sendFlagsOnly("SLI_ResetEASCommand: ", 0xC3, flags);
}

int TTComXDlg::SLI_LockEASCommand(std::uint8_t flags)
{
    return sendFlagsOnly("SLI_LockEASCommand: ", 0xC4, flags);
}

int TTComXDlg::SLI_EASAlarmCommand(std::uint8_t flags)
{
    return sendFlagsOnly("SLI_EASAlarmCommand: ", 0xC5, flags);
}

int TTComXDlg::MB89_EASCommand(std::uint8_t flags)
{
    return sendFlagsOnly("MB89_EASCommand: ", 0xC8, flags);
}

// The switch goes before the flags although it is the second parameter.
int TTComXDlg::MB89_WriteEASCommand(std::uint8_t flags, std::uint8_t on)
{
    return sendByteAndFlags("MB89_WriteEASCommand: ", 0xC9, on, flags);
}

int TTComXDlg::MB89_RefreshCommand(std::uint8_t flags)
{
    return sendFlagsOnly("MB89_RefreshCommand: ", 0xCA, flags);
}

int TTComXDlg::MB89_RDMULIBLOCKSCommand(std::uint8_t first, std::uint8_t count, std::uint8_t flags)
{
    // Request 0xCB, first block, block count, with the flags through sendWithFlags.
    return sendWithFlags("MB89_RDMULIBLOCKSCommand: ", {0xCB, first, count}, flags);
}

int TTComXDlg::ReadLoopCommand_16Slots(std::uint8_t memSw, std::uint8_t flags, std::uint8_t afi, std::uint8_t maskLength,
                                       const Mask8 &mask)
{
    // Layout: 0xF1, memory switch, flags, AFI, mask length, then every byte of the mask whatever
    // maskLength says.
    Bytes d{0xF1, memSw, flags, afi, maskLength};
    append(d, mask);
    return sendIso("Read Loop Command: ", d);
}

// The current UID always goes with it, whatever the flags say.
int TTComXDlg::ReadLoopCommand(std::uint8_t memSw, std::uint8_t flags, std::uint8_t block, std::uint8_t length,
                               std::uint8_t afi)
{
    // Layout: 0xF2, memory switch, flags, block, length, AFI, then the UID a decoder last stored
    // in CurrentUID.
    Bytes d{0xF2, memSw, flags, block, length, afi};
    append(d, Host.Fields().CurrentUID);
    return sendIso("Read Loop Command: ", d);
}

int TTComXDlg::ISO15693_LockBytes(std::uint8_t first, std::uint8_t count, std::uint8_t flags)
{
    // Request 0xF3 with first byte and count; its reply is one DecodeReplyX only logs by name.
    return sendWithFlags("ISO15693_LockBytes: ", {0xF3, first, count}, flags);
}

// The UID of an addressed request follows the last value, not the flags.
int TTComXDlg::RDLoopPolCommand(std::uint8_t flags, std::uint8_t memSw, std::uint16_t pollTime, std::uint8_t block,
                                std::uint8_t length, std::uint8_t afi)
{
    // The poll time goes low byte first: a poll time of 500 (0x01F4) is sent as 0xF4, 0x01.
    Bytes d{0xF4, flags, memSw, lowByte(pollTime), highByte(pollTime), block, length, afi};
    appendUidWhenAddressed(d, flags);
    return sendIso("RDLoopPol Command: ", d);
}

int TTComXDlg::RDLoopPolGetCommand()
{
    // Only the code 0xF5: no flags, UID or parameters.
    return sendIso("RDLoopPolGet Command: ", {0xF5});
}
