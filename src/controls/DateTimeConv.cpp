/*
 * Converts between day-count date-times (whole days since 1899-12-30, with the fraction as the
 * time of day) and fixed-form texts, calendar fields, seconds and Qt dates and times. The
 * fixed-form parsers read fields with LeadingNumber, Field and Pair, then pass year, month and day
 * to EncodedDateOf, which folds overflowing fields back into the year and returns none when the
 * fields name no date. The plain forms turn none into 0.0. Date and time separators are read from
 * FormatSettings on each call, except in the first formats, which read them once. TDateTimeFormats
 * holds settable Qt format strings and parses leniently by retrying looser variants of them.
 */
#include "controls/DateTimeConv.h"

#include "controls/FmtText.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono;

// Day 0 of TDateTime: a date-time is a day difference from this sys_days value, so 1900-01-01 is
// 2.
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
// 86399999 / 86400000, the last millisecond of a day, which SecsToTime gives for 86400 seconds or
// more.
constexpr TDateTime kLastMillisecond = 0.999999988425926;
constexpr std::int64_t kMsPerDay = 86400000;

// year_month_day_last yields the month's last day, leap years included: DaysInMonth(2024, 2) is
// 29.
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
    // Each step clamps at 65535, so the value never wraps; "  12/3" reads 12, and a text with no
    // leading digit reads 0.
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i)
        value = std::min(65535u, value * 10 + (text[i].unicode() - '0'));
    return std::uint16_t(value);
}

// Number after the n-th separator (n >= 1), or fallback when there is none.
std::uint16_t Field(const QString &text, QChar separator, int n, std::uint16_t fallback)
{
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        // Each search starts past the previous hit, so n = 2 on "2024/5/7" stops at the second '/'
        // and reads 7; an empty field after a separator reads 0, not fallback.
        at = text.indexOf(separator, at + 1);
        if (at < 0)
            return fallback;
    }
    return LeadingNumber(QStringView(text).mid(at + 1));
}

// Two characters of a digits-only text, each taken by its low four bits.
std::uint16_t Pair(const QString &text, int at)
{
    // '0'..'9' are 0x30..0x39, so the low four bits are the digit; the caller makes sure at + 1
    // lies inside the text.
    return std::uint16_t((text[at].unicode() & 0x0F) * 10 + (text[at + 1].unicode() & 0x0F));
}

} // namespace

std::optional<TDateTime> EncodedDateOf(std::uint16_t y, std::uint16_t m, std::uint16_t d)
{
    if ((y == 0 && m == 0 && d == 0) || y > 9999)
        return std::nullopt;
    unsigned mm = m == 0 ? 12 : m;
    // Month 14 becomes 2 and month 25 becomes 1; the year never moves.
    while (mm > 12)
        mm -= 12;
    unsigned dd = d;
    if (dd == 0) {
        // Day 0 steps back one month inside the same year: 2023/03/00 is 2023-02-28.
        mm = mm == 1 ? 12 : mm - 1;
        dd = DaysInMonth(y, mm);
    }
    // Extra days run on month by month, wrapping December to January of the same year: 2023/02/30
    // is 2023-03-02 and 2023/12/32 is 2023-01-01.
    while (dd > DaysInMonth(y, mm)) {
        dd -= DaysInMonth(y, mm);
        mm = mm == 12 ? 1 : mm + 1;
    }
    // Year 0 is refused only here, after the loops have already run for it.
    if (y == 0)
        return std::nullopt;
    const sys_days date{year{y} / month{mm} / day{dd}};
    // A whole day count with no fraction: 2024-01-01 gives 45292.
    return TDateTime((date - kEpoch).count());
}

TDateTime EncodedDate(std::uint16_t y, std::uint16_t m, std::uint16_t d)
{
    return EncodedDateOf(y, m, d).value_or(0.0);
}

std::optional<TDateTime> ParseYMD(const QString &text)
{
    const QChar separator = FormatSettings().DateSeparator;
    // With these defaults, a text of any other length and no separator keeps year 0 and so names
    // no date.
    std::uint16_t y = 0, m = 1, d = 1;
    bool shortYear = false;
    if (text.contains(separator)) {
        y = LeadingNumber(text);
        m = Field(text, separator, 1, 1);
        d = Field(text, separator, 2, 1);
        // The year counts as short only when the whole text is at most eight long, as in "24/5/7";
        // "0024/05/07" keeps year 24.
        shortYear = text.size() <= 8;
    } else if (text.size() == 8) {
        // yyyymmdd: two pairs make the year, so "20240507" is 2024/05/07.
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
    return EncodedDateOf(y, m, d);
}

TDateTime YMDToDate(const QString &text)
{
    return ParseYMD(text).value_or(0.0);
}

QString DateToYMD(TDateTime date)
{
    // trunc rounds toward zero, so -1.25 lands on day -1, 1899-12-29, the same split DatePlusTime
    // uses.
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
    // Fields are read as int64 and the sum is capped at the int32 maximum.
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
    // Fields overflow into the next: "1:90" is 3600 + 5400 = 9000 seconds, which is 02:30:00.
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

std::int32_t MsOfDay(TDateTime time)
{
    // fabs takes the magnitude of the fraction, so -1.25 gives 0.25, which is 21600000 ms or
    // 06:00.
    const double fraction = std::fabs(time - std::trunc(time));
    // Rounding a fraction just below 1 can reach 86400000, so the result is capped at the day's
    // last millisecond.
    return std::int32_t(std::min<std::int64_t>(std::llround(fraction * kMsPerDay), kMsPerDay - 1));
}

QString TimeToHMS(TDateTime time)
{
    // Milliseconds are truncated to whole seconds, so 23:59:59.999 shows as 23:59:59.
    const std::int64_t secs = MsOfDay(time) / 1000;
    const QChar separator = FormatSettings().TimeSeparator;
    return QStringLiteral("%1%2%3%4%5")
        .arg(int(secs / 3600), 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(int(secs / 60 % 60), 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(int(secs % 60), 2, 10, QChar(u'0'));
}

std::int32_t DateToDays(TDateTime date)
{
    return std::int32_t(std::trunc(date));
}

TDateTime DaysToDate(std::int32_t days)
{
    return TDateTime(days);
}

std::int32_t TimeToSecs(TDateTime time)
{
    return MsOfDay(time) / 1000;
}

QString SecsToHMS(std::int32_t secs)
{
    return TimeToHMS(SecsToTime(secs));
}

QString DateTimeToYMDHMS(TDateTime dateTime)
{
    return DateToYMD(dateTime) + u' ' + TimeToHMS(dateTime);
}

std::optional<TDateTime> ParseYMDHMS(const QString &text)
{
    const TFormatSettings &settings = FormatSettings();
    const bool date = text.contains(settings.DateSeparator);
    const bool time = text.contains(settings.TimeSeparator);
    const qsizetype space = text.indexOf(u' ');
    // The separated form needs both separators and a space, and the date part is everything before
    // the first space.
    const bool spaced = date && time && space >= 0;
    // The date part and the time part.
    QString datePart, timePart;
    if (spaced) {
        datePart = text.left(space);
        // At most eight characters of time are read, which is enough for hh:mm:ss.
        timePart = text.mid(space + 1, 8);
    } else if (!date && !time && (text.size() == 10 || text.size() == 12 || text.size() == 14)) {
        // 14 characters are yyyymmdd plus hhmmss; 10 and 12 are yymmdd plus hhmm or hhmmss, so
        // "2401021530" is 2024/01/02 15:30.
        const qsizetype split = text.size() == 14 ? 8 : 6;
        datePart = text.left(split);
        timePart = text.mid(split);
    } else {
        // A date without a time, or a time without a date, names nothing here.
        return std::nullopt;
    }
    const std::optional<TDateTime> day = ParseYMD(datePart);
    if (!day)
        return std::nullopt;
    // Only the date can fail; HMSToTime turns an unreadable time into midnight.
    return DatePlusTime(*day, HMSToTime(timePart));
}

TDateTime YMDHMSToDateTime(const QString &text)
{
    return ParseYMDHMS(text).value_or(0.0);
}

QString dtos(TDateTime date)
{
    return DateOf(date).toString(QStringLiteral("yyyyMMdd"));
}

QDate DateOf(TDateTime dateTime)
{
    return QDate(1899, 12, 30).addDays(DateToDays(dateTime));
}

QTime TimeOf(TDateTime dateTime)
{
    return QTime::fromMSecsSinceStartOfDay(MsOfDay(dateTime));
}

TDateTime ToDateTime(QDate date, QTime time)
{
    // daysTo gives a signed day count, and the milliseconds become a fraction below 1 for
    // DatePlusTime.
    return DatePlusTime(double(QDate(1899, 12, 30).daysTo(date)), time.msecsSinceStartOfDay() / double(kMsPerDay));
}

TDateTime DatePlusTime(TDateTime day, TDateTime timeOfDay)
{
    return day < 0 ? day - timeOfDay : day + timeOfDay;
}

namespace {

const QString &FirstDateFormat()
{
    // Being a function-local static, the separator is read on first use only, so later
    // FormatSettings changes do not reach the first formats.
    static const QString format = QStringLiteral("yyyy%1MM%1dd").arg(FormatSettings().DateSeparator);
    return format;
}

const QString &FirstTimeFormat()
{
    static const QString format = QStringLiteral("HH%1mm%1ss").arg(FormatSettings().TimeSeparator);
    return format;
}

// The format with its two-letter number fields made one-letter (which read one or two digits).
QString LooseFormat(QString format)
{
    // "yyyy/MM/dd" becomes "yyyy/M/d", so "2024/5/7" also parses; the year field is left as it is.
    for (const char *field : {"MM", "dd", "HH", "hh", "mm", "ss"})
        format.replace(QLatin1String(field), QLatin1String(field, 1));
    return format;
}

// The format without its seconds field and the separator before it.
QString WithoutSeconds(QString format)
{
    // Matches an optional separator before the seconds and any fraction after them: "HH:mm:ss"
    // becomes "HH:mm".
    static const QRegularExpression seconds(QStringLiteral("[^A-Za-z']?s+(\\.z+)?"));
    return format.remove(seconds);
}

QString Replace(QString &current, const QString &format, const QString &first)
{
    const QString previous = current;
    current = format.trimmed().isEmpty() ? first : format;
    return previous;
}

} // namespace

TDateTimeFormats::TDateTimeFormats()
    : shortDate_(FirstDateFormat())
    , longTime_(FirstTimeFormat())
{
}

QString TDateTimeFormats::SetShortDateFormat(const QString &format)
{
    return Replace(shortDate_, format, FirstDateFormat());
}

QString TDateTimeFormats::SetLongTimeFormat(const QString &format)
{
    return Replace(longTime_, format, FirstTimeFormat());
}

QString TDateTimeFormats::DateToStr(TDateTime date) const
{
    return DateOf(date).toString(shortDate_);
}

QString TDateTimeFormats::TimeToStr(TDateTime time) const
{
    return TimeOf(time).toString(longTime_);
}

std::optional<TDateTime> TDateTimeFormats::StrToDate(const QString &text) const
{
    const QString trimmed = text.trimmed();
    // The exact format is tried first, then the loose one, so leading zeros are optional.
    for (const QString &format : {shortDate_, LooseFormat(shortDate_)}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid())
            return ToDateTime(date);
    }
    return std::nullopt;
}

std::optional<TDateTime> TDateTimeFormats::StrToTime(const QString &text) const
{
    const QString trimmed = text.trimmed();
    // The seconds may be left out ("12:34" is 12:34:00).
    for (const QString &format : {longTime_, LooseFormat(longTime_), WithoutSeconds(LooseFormat(longTime_))}) {
        const QTime time = QTime::fromString(trimmed, format);
        if (time.isValid())
            return ToDateTime(QDate(1899, 12, 30), time);
    }
    return std::nullopt;
}

std::optional<std::int32_t> StrToSecs(const QString &text, const TDateTimeFormats &formats)
{
    const std::optional<TDateTime> time = formats.StrToTime(text);
    if (!time)
        return std::nullopt;
    return TimeToSecs(*time);
}

QString SecsToStr(std::int32_t secs, const TDateTimeFormats &formats)
{
    const QString text = formats.TimeToStr(SecsToTime(secs));
    // A digit followed by a non-digit means a one-digit hour, as with "H:mm:ss": 9:05:00 becomes "
    // 9:05:00".
    const bool oneDigitHour = text.size() > 1 && IsAsciiDigit(text[0]) && !IsAsciiDigit(text[1]);
    return oneDigitHour ? u' ' + text : text;
}
