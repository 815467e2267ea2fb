#pragma once
#include <QString>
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

// The texts of a code table as strings, converted once, for texts logged at a high rate.
template <size_t N>
class CodeTextStrings {
public:
    explicit CodeTextStrings(const CodeText (&table)[N]) : table_(table)
    {
        for (size_t i = 0; i < N; ++i)
            texts_[i] = QString::fromUtf8(table[i].text);
    }
    // The text of code, or nullptr.
    const QString *Find(std::uint8_t code) const
    {
        for (size_t i = 0; i < N; ++i)
            if (table_[i].code == code)
                return &texts_[i];
        return nullptr;
    }

private:
    const CodeText (&table_)[N];
    std::array<QString, N> texts_;
};
