#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

// A text chosen by a one-byte code.
struct CodeText {
    std::uint8_t code;
    const char *text;
};

// The text of code in the table, or nullptr.
template <size_t N>
const char *FindCodeText(const CodeText (&table)[N], std::uint8_t code)
{
    for (const CodeText &entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

// Copies a fixed-size field only when the bytes hold all of it.
template <size_t N>
bool CopyWhole(std::array<std::uint8_t, N> &to, std::span<const std::uint8_t> from)
{
    if (from.size() < N)
        return false;
    std::copy_n(from.begin(), N, to.begin());
    return true;
}
