/*
 * Helpers for the reader's operating mode. They build the caption lists for the mode and speed
 * lists, apply a parity bit to a mode byte, and read the current mode. That read also stores the
 * reader's SysMode and polling time in OptionSettings, so later writes start from what the reader
 * holds.
 */
#include "readercfg/ReaderModes.h"

#include "commands/OptionSettings.h"
#include "link/ComXDlg.h"

#include <bit>

QStringList OperatingModeCaptions()
{
    QStringList captions;
    for (const OperatingModeEntry &m : kOperatingModes)
        captions.append(QString::fromUtf8(m.caption));
    return captions;
}

QStringList SpeedCaptions(bool ver121)
{
    QStringList captions{QStringLiteral("19.2Kbps"), QStringLiteral("9600bps")};
    if (ver121)
        captions.append(QStringLiteral("38.4kbps"));
    return captions;
}

std::uint8_t AddModeParity(std::uint8_t mode)
{
    // For example, mode 0x03 keeps bits 1-6 as 0x02, which has one set bit, so the result is 0x82.
    // Mode 0x07 keeps 0x06, which has two set bits, so the result stays 0x06.
    const auto bits1to6 = static_cast<std::uint8_t>(mode & 0x7E);
    const auto parity = static_cast<std::uint8_t>(std::popcount(bits1to6) % 2 ? 0x80 : 0x00);
    return static_cast<std::uint8_t>(bits1to6 | parity);
}

bool ReadReaderMode(TTComXDlg &link, OptionSettings &option, std::uint8_t &mode, std::uint8_t &param)
{
    std::uint8_t sys = 0;
    std::optional<std::uint16_t> pollTime;
    // If the read fails, the function returns before option is touched.
    if (!link.DousaModeSet_RX(mode, param, sys, pollTime))
        return false;
    option.SysMode = sys;
    if (pollTime)
        option.PolingTime = *pollTime; // a device that reports none keeps the one last entered
    return true;
}
