/*
 * Converts between 32-bit integers and digit text in radices 2 to 36. stol parses: a positive
 * radix saturates at the unsigned limit, while a negative radix or 0 saturates at the signed one,
 * and radix 0 lets a prefix pick the base. ltos writes text back, with a '-' only for a negative
 * radix. Both hold the value as an unsigned 32-bit word, so an unsigned value above 2147483647
 * travels as the same bits in std::int32_t.
 */
#include "controls/IntConv.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint32_t kSignedLimit = 2147483647u;
constexpr std::uint32_t kUnsignedLimit = 4294967295u;
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

bool IsAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    // Only reached for characters IsAsciiAlnum accepts. Digits map to 0..9 and letters of either
    // case to 10..35; 'A' is 65, hence the 55.
    if (u < 'A')
        return u - '0';
    return (u >= 'a' ? u - 'a' + 'A' : u) - 55;
}

QChar At(QStringView text, qsizetype i)
{
    return i < text.size() ? text[i] : QChar();
}

bool HasHexPrefix(QStringView text, qsizetype i)
{
    return At(text, i) == u'0' && (At(text, i + 1) == u'x' || At(text, i + 1) == u'X');
}

int BaseFromPrefix(QStringView text, qsizetype i)
{
    if (HasHexPrefix(text, i) || At(text, i) == u'$')
        return 16;
    if (At(text, i) == u'0')
        return 8;
    return 10;
}

} // namespace

std::int32_t stol(QStringView text, qsizetype *end, int radix)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const QChar first = At(text, i);
    if (first == u'+' || first == u'-')
        ++i;

    // With radix 0 the prefix picks the base, and since the radix is not positive the signed limit
    // applies.
    int base = std::abs(radix);
    if (base == 0)
        base = BaseFromPrefix(text, i);
    if (base == 16) {
        if (HasHexPrefix(text, i))
            i += 2;
        else if (At(text, i) == u'$')
            ++i;
    }

    std::uint32_t value = 0;
    if (base >= 2 && base <= 36) {
        const std::uint32_t limit = radix > 0 ? kUnsignedLimit : kSignedLimit;
        for (; i < text.size() && IsAsciiAlnum(text[i]); ++i) {
            const int digit = DigitValue(text[i]);
            if (digit >= base)
                break;
            // Checked before multiplying, so nothing wraps. On overflow value becomes the limit
            // and i stays at that digit: radix -10 "2147483648" gives 2147483647 with end 9.
            if (value > limit / base || std::uint32_t(digit) > limit - value * std::uint32_t(base)) {
                value = limit;
                break;
            }
            value = value * base + digit;
        }
    }
    if (end)
        *end = i;
    // Negated in unsigned arithmetic, so "-5" gives -5 and a saturated signed text gives
    // -2147483647.
    if (first == u'-')
        value = 0u - value;
    return std::int32_t(value);
}

QString ltos(std::int32_t value, int radix)
{
    const int base = std::abs(radix);
    const bool negative = radix < 0 && value < 0;
    QString text;
    if (base >= 2 && base <= 36) {
        // 0u - value yields the magnitude even for -2147483648, which has no positive int32.
        std::uint32_t magnitude = negative ? 0u - std::uint32_t(value) : std::uint32_t(value);
        // A do-while loop, so 0 still writes "0". Digits come least significant first, the sign is
        // added last and the whole text is reversed: -26 in radix -16 builds "A1-" and returns
        // "-1A".
        do {
            text += QLatin1Char(kDigits[magnitude % base]);
            magnitude /= base;
        } while (magnitude != 0);
    }
    if (negative)
        text += u'-';
    std::reverse(text.begin(), text.end());
    return text;
}
