/*
 * Converts the hex text of the command prompts into numbers and bytes, and copies text into fixed
 * zero-padded byte fields. IsHexText accepts only blanks between pairs, while HexTextToBytes skips
 * any character below 33 before each pair.
 */
#include "dialogs/HexText.h"

#include "platform/CodePage.h"

#include <algorithm>

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Characters below 33: blanks and control characters between the pairs.
qsizetype SkipSeparators(QStringView text, qsizetype i)
{
    // Line breaks count as separators here, unlike in IsHexText.
    while (i < text.size() && text[i].unicode() < 33)
        ++i;
    return i;
}

} // namespace

std::uint32_t HexToInt(QStringView text)
{
    std::uint32_t value = 0;
    std::uint32_t weight = 1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        // Walks from the last digit up: "0A" gives 10, and "1Z" gives 16 because Z counts as 0.
        value += std::uint32_t(std::max(0, HexDigit(text[i]))) * weight;
        weight *= 16;
    }
    return value;
}

bool IsHexText(QStringView text)
{
    qsizetype i = 0;
    int pairs = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i == text.size())
            return pairs > 0;
        // A lone last digit, as in "0A 1", fails here.
        if (i + 1 >= text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0)
            return false;
        i += 2;
        ++pairs;
    }
}

int HexTextToBytes(QStringView text, std::span<std::uint8_t> buffer)
{
    std::size_t count = 0;
    qsizetype i = SkipSeparators(text, 0);
    // "02 00 7" yields two bytes; the trailing "7" is ignored.
    while (text.size() - i >= 2 && count < buffer.size()) {
        buffer[count++] = std::uint8_t(HexToInt(text.mid(i, 2)));
        i = SkipSeparators(text, i + 2);
    }
    return int(count);
}

QByteArray HexTextToBytes(QStringView text)
{
    // Half the length bounds the byte count; truncate drops the unused tail.
    QByteArray bytes(text.size() / 2, '\0');
    const int count = HexTextToBytes(text, std::span(reinterpret_cast<std::uint8_t *>(bytes.data()),
                                                     std::size_t(bytes.size())));
    bytes.truncate(count);
    return bytes;
}

void StrToFixedBuf(const QByteArray &text, std::span<std::uint8_t> buffer)
{
    // Zeroing first pads a short text; a longer one is cut at buffer.size().
    std::fill(buffer.begin(), buffer.end(), std::uint8_t(0));
    const std::size_t n = std::min(buffer.size(), std::size_t(text.size()));
    std::copy_n(reinterpret_cast<const std::uint8_t *>(text.constData()), n, buffer.begin());
}

void StrToFixedBuf(const QString &text, std::span<std::uint8_t> buffer)
{
    StrToFixedBuf(platform::EncodeCp932(text), buffer);
}
