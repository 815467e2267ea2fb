// Builders of the reader's extended block commands carried by "x" requests.
#include "link/ComXDlg.h"

#include <vector>

int TTComXDlg::ISO15693_Write2Blocks(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    const char *label = "ISO15693_Write2Blocks: ";
    std::vector<std::uint8_t> d{0xA2, block};
    if (!takeWriteData(label, data, 8, d))
        return 0;
    appendFlags(d, flags);
    return sendIso(label, d);
}

int TTComXDlg::ISO15693_Lock2Blocks(std::uint8_t block, std::uint8_t flags)
{
    return sendByteAndFlags("ISO15693_Lock2Blocks: ", 0xA3, block, flags);
}
