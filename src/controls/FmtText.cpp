/*
 * Parses and formats number text using the system locale's separators. FormatSettings reads the
 * locale once, and each parser and formatter here that needs a decimal or thousands separator
 * takes it from there. CStrToFloat and CStrToLong read a leading number the way the C library
 * does. TextToFloat and TextToInt build on them and accept a text only when all of it, once
 * trimmed, is a number. FixedText writes a number with a fixed fraction, and InsertThousands
 * groups the integer digits of a text that is already written.
 */
#include "controls/FmtText.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Space and the C blanks \t, \n, \v, \f and \r (codes 9 to 13), as isspace takes them in the C
// locale.
bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// Copies the digits from i on into out; returns how many there were.
int TakeDigits(QStringView text, qsizetype &i, std::string &out)
{
    // i is advanced by reference past the digits, so the caller goes on from the first non-digit.
    int count = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i, ++count)
        out += char(text[i].unicode());
    return count;
}

bool IsSign(QChar c)
{
    return c == u'+' || c == u'-';
}

} // namespace

const TFormatSettings &FormatSettings()
{
    // Built on the first call and kept from then on, so later changes to the system locale are not
    // seen. A separator of several characters gives only its first one, and an empty one falls
    // back to ',' or '.'.
    static const TFormatSettings settings = [] {
        const QLocale locale = QLocale::system();
        const QString group = locale.groupSeparator();
        const QString decimal = locale.decimalPoint();
        return TFormatSettings{group.isEmpty() ? QChar(u',') : group[0],
                               decimal.isEmpty() ? QChar(u'.') : decimal[0], QChar(u'/'),
                               QChar(u':')};
    }();
    return settings;
}

double CStrToFloat(QStringView text, qsizetype *end)
{
    const QChar decimal = FormatSettings().DecimalSeparator;
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // The accepted characters are copied into number in the form std::from_chars reads, with '.'
    // in place of the locale's separator.
    std::string number;
    if (i < text.size() && IsSign(text[i]))
        number += char(text[i++].unicode());

    int digits = TakeDigits(text, i, number);
    if (i < text.size() && text[i] == decimal) {
        qsizetype j = i + 1;
        std::string fraction = ".";
        const int more = TakeDigits(text, j, fraction);
        // A separator counts only with a digit on one side of it: "5." and ".5" are read, but a
        // lone "." is not, and i stays before it.
        if (digits + more > 0) {
            number += fraction;
            digits += more;
            i = j;
        }
    }
    // With no digit before or after the separator nothing is read, and *end is 0 even when blanks
    // or a sign came first.
    if (digits == 0) {
        if (end)
            *end = 0;
        return 0.0;
    }
    // The exponent is taken only when a digit follows the "e" or its sign. In "2e+" reading stops
    // at the "e", with end 1.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && IsSign(text[j]))
            exponent += char(text[j++].unicode());
        if (TakeDigits(text, j, exponent) > 0) {
            number += exponent;
            i = j;
        }
    }
    if (end)
        *end = i;

    // The sign is skipped here and applied to the result, since from_chars would not accept a
    // leading '+'.
    const bool negative = number[0] == '-';
    const char *first = number.data() + ((negative || number[0] == '+') ? 1 : 0);
    double value = 0.0;
    const auto result = std::from_chars(first, number.data() + number.size(), value);
    // A magnitude outside double's range is reported as result_out_of_range and becomes infinity,
    // with the text's sign.
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    return negative ? -value : value;
}

std::int32_t CStrToLong(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && IsSign(text[i]))
        ++i;
    std::int64_t value = 0;
    // The negative limit is one larger, so "-2147483648" reads exactly. Clamping after every digit
    // keeps value small enough that value * 10 cannot overflow 64 bits; "99999999999" stops at
    // 2147483647.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i)
        value = std::min(limit, value * 10 + (text[i].unicode() - '0'));
    return std::int32_t(negative ? -value : value);
}

QString FixedText(double value, int decimals)
{
    // QString::number always writes '.', hence the replace. A negative decimals count writes no
    // fraction.
    QString s = QString::number(value, 'f', std::max(0, decimals));
    s.replace(u'.', FormatSettings().DecimalSeparator);
    return s;
}

void InsertThousands(QString &s, qsizetype integerEnd)
{
    const QChar separator = FormatSettings().ThousandSeparator;
    // Separators go in from the right, so the positions still to come, further left, do not shift.
    // "-123456" with integerEnd 7 gets one at 4, giving "-123,456", and the loop stops at 1 rather
    // than part the sign from its digits.
    for (qsizetype i = integerEnd - 3; i > 0; i -= 3) {
        if (i == 1 && IsSign(s[0]))
            break;
        s.insert(i, separator);
    }
}

std::optional<double> TextToFloat(QStringView text)
{
    // CStrToFloat skips leading blanks itself, but trailing ones must go for end to reach the
    // size. Texts such as "." or "1e" stop early and give nullopt.
    const QStringView trimmed = text.trimmed();
    qsizetype end = 0;
    const double value = CStrToFloat(trimmed, &end);
    if (trimmed.isEmpty() || end != trimmed.size())
        return std::nullopt;
    return value;
}

bool IsDigitlessNumber(QStringView text, bool point)
{
    const QStringView t = text.trimmed();
    // "-", "+" and, with point, "." or "-." give true. An empty or all-blank text gives false,
    // because i stays 0.
    qsizetype i = !t.isEmpty() && IsSign(t[0]) ? 1 : 0;
    if (point && i < t.size() && t[i] == FormatSettings().DecimalSeparator)
        ++i;
    return i > 0 && i == t.size();
}

std::optional<std::int32_t> TextToInt(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // Only ASCII digits may follow the optional sign, so inner blanks, a separator or an exponent
    // are refused here; CStrToLong would simply stop at them.
    qsizetype i = IsSign(trimmed.isEmpty() ? QChar() : trimmed[0]) ? 1 : 0;
    if (i == trimmed.size())
        return std::nullopt;
    for (qsizetype j = i; j < trimmed.size(); ++j) {
        if (!IsAsciiDigit(trimmed[j]))
            return std::nullopt;
    }
    // CStrToLong clamps, so "2147483648" gives 2147483647 while CStrToFloat reads 2147483648.0 and
    // the text is refused; "2147483647" itself compares equal and is kept.
    const std::int32_t value = CStrToLong(trimmed);
    // A saturated value means the text was beyond 32 bits.
    if ((value == 2147483647 || value == std::numeric_limits<std::int32_t>::min())
        && CStrToFloat(trimmed) != double(value))
        return std::nullopt;
    return value;
}
