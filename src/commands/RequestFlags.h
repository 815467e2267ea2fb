#pragma once
#include <cstdint>

struct OptionSettings;

// Which settings make up a command's request-flags byte.
enum class FlagKind { Read, Write, Plain };

// The request-flags byte of a tag command; an overridable one is replaced by Prog15693FLAG
// while fUSESetOption is on.
std::uint8_t RequestFlags(const OptionSettings &option, FlagKind kind, bool overridable);
