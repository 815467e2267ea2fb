#pragma once
#include <QString>

#include <cstdint>

// A date and time as a count of days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// The date of year, month and day, kept inside the year: month 0 is December, months above
// 12 count on from January, day 0 is the last day of the month before (January's day 0 is
// 31 December of the same year), days beyond the month run into the next. All three 0, a year
// 0 or a year beyond 9999 give 0.0 (no date).
TDateTime EncodedDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// "yyyy/mm/dd" (also y/m/d, y/m, yyyymmdd and yymmdd; years 0..89 of a short text are 20xx,
// 90..99 are 19xx) to a date; 0.0 when the text names no date.
TDateTime YMDToDate(const QString &text);
QString DateToYMD(TDateTime date);

// "hh:mm:ss" (also h:m, hhmmss and hhmm) to seconds of the day; fields may overflow.
std::int32_t HMSToSecs(const QString &text);
// Seconds to a time of day; 86400 or more give 23:59:59.999, negative counts give 0.
TDateTime SecsToTime(std::int32_t secs);
TDateTime HMSToTime(const QString &text);
QString TimeToHMS(TDateTime time);
