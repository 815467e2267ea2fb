#pragma once
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>

// A date and time as a count of days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// The date of year, month and day, kept inside the year: month 0 is December, months above
// 12 count on from January, day 0 is the last day of the month before (January's day 0 is
// 31 December of the same year), days beyond the month run into the next. All three 0, a year
// 0 or a year beyond 9999 name no date. 0.0 is also a real date (1899/12/30), so the Of / Parse
// forms tell "no date" apart; the plain forms give 0.0 for it.
std::optional<TDateTime> EncodedDateOf(std::uint16_t year, std::uint16_t month, std::uint16_t day);
TDateTime EncodedDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// "yyyy/mm/dd" (also y/m/d, y/m, yyyymmdd and yymmdd; years 0..89 of a short text are 20xx,
// 90..99 are 19xx) to a date.
std::optional<TDateTime> ParseYMD(const QString &text);
TDateTime YMDToDate(const QString &text);
QString DateToYMD(TDateTime date);

// "hh:mm:ss" (also h:m, hhmmss and hhmm) to seconds of the day; fields may overflow.
std::int32_t HMSToSecs(const QString &text);
// Seconds to a time of day; 86400 or more give 23:59:59.999, negative counts give 0.
TDateTime SecsToTime(std::int32_t secs);
TDateTime HMSToTime(const QString &text);
QString TimeToHMS(TDateTime time);

// Whole days of a date-time (truncated) and back.
std::int32_t DateToDays(TDateTime date);
TDateTime DaysToDate(std::int32_t days);
// Seconds of the day of a date-time (truncated).
std::int32_t TimeToSecs(TDateTime time);
QString SecsToHMS(std::int32_t secs);
// "yyyy/mm/dd hh:mm:ss" and back; the text may also be yymmddhhmm, yymmddhhmmss or
// yyyymmddhhmmss.
QString DateTimeToYMDHMS(TDateTime dateTime);
std::optional<TDateTime> ParseYMDHMS(const QString &text);
TDateTime YMDHMSToDateTime(const QString &text);
// "yyyymmdd".
QString dtos(TDateTime date);

// The calendar date and the time of day of a date-time (dates before 1899-12-30 are
// negative, their fraction still counts forward into the day), and back.
QDate DateOf(TDateTime dateTime);
QTime TimeOf(TDateTime dateTime);
TDateTime ToDateTime(QDate date, QTime time = QTime(0, 0));
// A whole day count and a time of day (0 <= t < 1) as one date-time: the magnitude of the
// fraction is the time of day, so before 1899-12-30 it is subtracted (-1.25 is 29 Dec 06:00).
TDateTime DatePlusTime(TDateTime day, TDateTime timeOfDay);
// Milliseconds of the day, 0..86399999.
std::int32_t MsOfDay(TDateTime time);

// Short date and long time formats (Qt's date and time format syntax) of the texts the
// date and time boxes show and read. They start as yyyy/MM/dd and HH:mm:ss.
class TDateTimeFormats {
public:
    TDateTimeFormats();

    QString ShortDateFormat() const { return shortDate_; }
    QString LongTimeFormat() const { return longTime_; }
    // Sets a format (a blank text brings back the first one); returns the one it replaced.
    QString SetShortDateFormat(const QString &format);
    QString SetLongTimeFormat(const QString &format);

    QString DateToStr(TDateTime date) const;
    QString TimeToStr(TDateTime time) const;
    // The date or time a text names in the format (numbers may drop their leading zeros).
    std::optional<TDateTime> StrToDate(const QString &text) const;
    std::optional<TDateTime> StrToTime(const QString &text) const;

private:
    QString shortDate_;
    QString longTime_;
};

// Seconds of the day a time text names; none when it names no time.
std::optional<std::int32_t> StrToSecs(const QString &text, const TDateTimeFormats &formats = TDateTimeFormats());
// The time text of secs, with a blank in front of a one-digit hour so the hour always
// takes two places.
QString SecsToStr(std::int32_t secs, const TDateTimeFormats &formats = TDateTimeFormats());
