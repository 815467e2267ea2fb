/*
 * Builds the request-flags byte of a tag command from the read, write or plain settings, and lets
 * Prog15693FLAG replace it for overridable commands.
 */
#include "commands/RequestFlags.h"

#include "commands/OptionSettings.h"

std::uint8_t RequestFlags(const OptionSettings &option, FlagKind kind, bool overridable)
{
    std::uint8_t flags = 0;
    switch (kind) {
    case FlagKind::Read:
        // The option flag goes to bit 4 and the UID flag's low two bits go to bits 0–1, so
        // ReadOptionFlag 1 with ReadUidFlag 1 gives 0x10 | 0x01 = 0x11.
        flags = static_cast<std::uint8_t>(((option.ReadOptionFlag & 1) << 4) | (option.ReadUidFlag & 3));
        break;
    case FlagKind::Write:
        flags = static_cast<std::uint8_t>(((option.WriteOptionFlag & 1) << 4) | (option.WriteUidFlag & 3));
        break;
    case FlagKind::Plain:
        flags = static_cast<std::uint8_t>(option.UidFlag & 3);
        break;
    }
    // The override replaces the whole byte, not just some of its bits.
    if (overridable && option.fUSESetOption)
        flags = static_cast<std::uint8_t>(option.Prog15693FLAG);
    return flags;
}
