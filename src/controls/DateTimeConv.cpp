#include "controls/DateTimeConv.h"

#include "controls/FmtText.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr TDateTime kLastMillisecond = 0.999999988425926;
constexpr std::int64_t kMsPerDay = 86400000;

unsigned DaysInMonth(int y, unsigned m)
{
    return unsigned(year_month_day_last{year{y}, month_day_last{month{m}}}.day());
}

// Decimal number at the start of text (after blanks), saturating at 65535.
std::uint16_t LeadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    unsigned value = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i)
        value = std::min(65535u, value * 10 + (text[i].unicode() - '0'));
    return std::uint16_t(value);
}

// Number after the n-th separator (n >= 1), or fallback when there is none.
std::uint16_t Field(const QString &text, QChar separator, int n, std::uint16_t fallback)
{
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(separator, at + 1);
        if (at < 0)
            return fallback;
    }
    return LeadingNumber(QStringView(text).mid(at + 1));
}

// Two characters of a digits-only text, each taken by its low four bits.
std::uint16_t Pair(const QString &text, int at)
{
    return std::uint16_t((text[at].unicode() & 0x0F) * 10 + (text[at + 1].unicode() & 0x0F));
}

} // namespace

TDateTime EncodedDate(std::uint16_t y, std::uint16_t m, std::uint16_t d)
{
    if ((y == 0 && m == 0 && d == 0) || y > 9999)
        return 0.0;
    unsigned mm = m == 0 ? 12 : m;
    while (mm > 12)
        mm -= 12;
    unsigned dd = d;
    if (dd == 0) {
        mm = mm == 1 ? 12 : mm - 1;
        dd = DaysInMonth(y, mm);
    }
    while (dd > DaysInMonth(y, mm)) {
        dd -= DaysInMonth(y, mm);
        mm = mm == 12 ? 1 : mm + 1;
    }
    if (y == 0)
        return 0.0;
    const sys_days date{year{y} / month{mm} / day{dd}};
    return TDateTime((date - kEpoch).count());
}

TDateTime YMDToDate(const QString &text)
{
    const QChar separator = FormatSettings().DateSeparator;
    std::uint16_t y = 0, m = 1, d = 1;
    bool shortYear = false;
    if (text.contains(separator)) {
        y = LeadingNumber(text);
        m = Field(text, separator, 1, 1);
        d = Field(text, separator, 2, 1);
        shortYear = text.size() <= 8;
    } else if (text.size() == 8) {
        y = std::uint16_t(Pair(text, 0) * 100 + Pair(text, 2));
        m = Pair(text, 4);
        d = Pair(text, 6);
    } else if (text.size() == 6) {
        y = Pair(text, 0);
        m = Pair(text, 2);
        d = Pair(text, 4);
        shortYear = true;
    }
    if (shortYear && y < 100)
        y += y < 90 ? 2000 : 1900;
    return EncodedDate(y, m, d);
}

QString DateToYMD(TDateTime date)
{
    const year_month_day ymd{kEpoch + days{std::int64_t(std::trunc(date))}};
    const QChar separator = FormatSettings().DateSeparator;
    return QStringLiteral("%1%2%3%4%5")
        .arg(int(ymd.year()), 4, 10, QChar(u'0'))
        .arg(separator)
        .arg(unsigned(ymd.month()), 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(unsigned(ymd.day()), 2, 10, QChar(u'0'));
}

std::int32_t HMSToSecs(const QString &text)
{
    const QChar separator = FormatSettings().TimeSeparator;
    std::int64_t h = 0, m = 0, s = 0;
    if (text.contains(separator)) {
        h = LeadingNumber(text);
        m = Field(text, separator, 1, 0);
        s = Field(text, separator, 2, 0);
    } else if (text.size() == 6 || text.size() == 4) {
        h = Pair(text, 0);
        m = Pair(text, 2);
        s = text.size() == 6 ? Pair(text, 4) : 0;
    }
    return std::int32_t(std::min<std::int64_t>(h * 3600 + m * 60 + s, 2147483647));
}

TDateTime SecsToTime(std::int32_t secs)
{
    if (secs < 0)
        return 0.0;
    if (secs >= 86400)
        return kLastMillisecond;
    return secs / 86400.0;
}

TDateTime HMSToTime(const QString &text)
{
    return SecsToTime(HMSToSecs(text));
}

QString TimeToHMS(TDateTime time)
{
    const double fraction = std::fabs(time - std::trunc(time));
    const std::int64_t ms = std::min<std::int64_t>(std::llround(fraction * kMsPerDay), kMsPerDay - 1);
    const std::int64_t secs = ms / 1000;
    const QChar separator = FormatSettings().TimeSeparator;
    return QStringLiteral("%1%2%3%4%5")
        .arg(int(secs / 3600), 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(int(secs / 60 % 60), 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(int(secs % 60), 2, 10, QChar(u'0'));
}
