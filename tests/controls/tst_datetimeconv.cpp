/*
 * Checks the free date and time conversions and the TDateTimeFormats class against day counts
 * whose day 0 is 1899/12/30, with the time of day as the fraction after the point. Each `_data`
 * slot builds rows of input and expected output, and its paired slot fetches each row and compares
 * results with QTEST or QCOMPARE. The rows cover digit-run and slash-separated texts, fields that
 * roll over instead of being refused, formatting back to text with round trips, clamping of
 * seconds to one day, and the rule that a blank format falls back to the default.
 */
#include "controls/DateTimeConv.h"

#include <QDate>
#include <QtTest>

namespace {

// Day count of a calendar date.
double Day(int y, int m, int d)
{
    // daysTo counts backwards as a negative number, so Day(1899, 12, 30) is 0 and Day(1899, 12,
    // 29) is -1.
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

} // namespace

class DateTimeConvTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ymdToDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("date");
        QTest::addColumn<bool>("named"); // false: the text names no date
        // Each short year is read through a window. These rows pin it: 95 and 90 land in the
        // 1900s, and 89 lands in the 2000s.
        QTest::newRow("yyyymmdd") << "20080215" << Day(2008, 2, 15) << true;
        QTest::newRow("yymmdd") << "080215" << Day(2008, 2, 15) << true;
        QTest::newRow("y/m/d") << "2008/2/15" << Day(2008, 2, 15) << true;
        QTest::newRow("template") << "2008/02/15" << Day(2008, 2, 15) << true;
        QTest::newRow("short year 95") << "95/1/1" << Day(1995, 1, 1) << true;
        QTest::newRow("short year 89") << "89/1/1" << Day(2089, 1, 1) << true;
        QTest::newRow("short year 90") << "90/1/1" << Day(1990, 1, 1) << true;
        QTest::newRow("no day") << "2008/2" << Day(2008, 2, 1) << true;
        QTest::newRow("four-digit year in eight characters") << "2008/2/1" << Day(2008, 2, 1) << true;
        // A day past the end of the month is not refused. It rolls into the next month, so
        // 2008/02/30 becomes 2008/03/01.
        QTest::newRow("day past the month") << "2008/02/30" << Day(2008, 3, 1) << true;
        // YMDToDate returns 0.0 both for 1899/12/30 and for text that names no date. Only the
        // has_value check on ParseYMD tells these apart.
        QTest::newRow("first day of the count") << "1899/12/30" << 0.0 << true;
        QTest::newRow("before the count starts") << "1899/12/29" << -1.0 << true;
        QTest::newRow("blank template") << "    /  /  " << 0.0 << false;
        QTest::newRow("no year") << "    /02/15" << 0.0 << false;
        QTest::newRow("other text") << "abc" << 0.0 << false;
    }
    void ymdToDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, named);
        // The plain double result and the optional result must agree on every row that names a
        // date.
        QTEST(YMDToDate(text), "date");
        QCOMPARE(ParseYMD(text).has_value(), named);
        if (named)
            QTEST(*ParseYMD(text), "date");
    }

    void encodedDate_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<double>("date");
        // A month past 12 wraps within the same year, so month 14 of 2008 is February 2008 and not
        // 2009. Day overflow in February still carries into March.
        QTest::newRow("month 14") << 2008 << 14 << 1 << Day(2008, 2, 1);
        QTest::newRow("30 February") << 2008 << 2 << 30 << Day(2008, 3, 1);
        QTest::newRow("29 February, no leap year") << 2007 << 2 << 29 << Day(2007, 3, 1);
        // Day 0 and month 0 also wrap within the year. Day 0 of January is 2008/12/31, and 32
        // December wraps back to 2008/01/01.
        QTest::newRow("day 0 of January stays in the year") << 2008 << 1 << 0 << Day(2008, 12, 31);
        QTest::newRow("day 0 of March") << 2008 << 3 << 0 << Day(2008, 2, 29);
        QTest::newRow("month 0") << 2008 << 0 << 5 << Day(2008, 12, 5);
        QTest::newRow("32 December runs into January") << 2008 << 12 << 32 << Day(2008, 1, 1);
        QTest::newRow("all zero") << 0 << 0 << 0 << 0.0;
        // Years 0 and 10000 both give 0.0, the same value as "all zero".
        QTest::newRow("year 0") << 0 << 1 << 1 << 0.0;
        QTest::newRow("year 10000") << 10000 << 1 << 1 << 0.0;
    }
    void encodedDate()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QTEST(EncodedDate(year, month, day), "date");
    }

    void dateToYmd()
    {
        QCOMPARE(DateToYMD(Day(2008, 2, 15)), QStringLiteral("2008/02/15"));
        // The time fraction is dropped, so 0.75 of a day later still formats as the same date.
        QCOMPARE(DateToYMD(Day(2008, 2, 15) + 0.75), QStringLiteral("2008/02/15"));
        QCOMPARE(DateToYMD(0.0), QStringLiteral("1899/12/30"));
    }

    void hmsToSecs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("secs");
        // Four digits are read as hhmm: 12*3600 + 30*60 = 45000.
        QTest::newRow("hhmm") << "1230" << 45000;
        QTest::newRow("hhmmss") << "123456" << 45296;
        QTest::newRow("hh:mm:ss") << "12:34:56" << 45296;
        QTest::newRow("h:m") << "1:2" << 3720;
        // Fields are not clamped: 99*3600 + 99*60 + 99 = 362439.
        QTest::newRow("overflowing fields") << "99:99:99" << 362439;
        QTest::newRow("blank template") << "  :  :  " << 0;
        // A text whose length fits neither digit form nor template reads as 0 seconds.
        QTest::newRow("other length") << "123" << 0;
    }
    void hmsToSecs()
    {
        QFETCH(QString, text);
        QTEST(HMSToSecs(text), "secs");
    }

    void secsToTime_data()
    {
        QTest::addColumn<int>("secs");
        QTest::addColumn<QString>("hms");
        QTest::newRow("noon") << 43200 << "12:00:00";
        // SecsToTime clamps. A full day or more shows as the last second, and a negative count
        // shows as midnight.
        QTest::newRow("one day") << 86400 << "23:59:59";
        QTest::newRow("more than a day") << 100000 << "23:59:59";
        QTest::newRow("negative") << -5 << "00:00:00";
    }
    void secsToTime()
    {
        QFETCH(int, secs);
        QTEST(TimeToHMS(SecsToTime(secs)), "hms");
    }

    void ymdhmsToDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("dateTime");
        QTest::addColumn<bool>("named"); // false: the text names no date-time
        // 45000/86400 is the fraction for 12:30:00, and 86399/86400 is the fraction for 23:59:59.
        const double noonAndHalf = 45000 / 86400.0;
        const double lastSecond = 86399 / 86400.0;
        QTest::newRow("separated, leap day") << "2008/02/29 23:59:59" << Day(2008, 2, 29) + lastSecond << true;
        QTest::newRow("separated, short fields") << "2008/2/29 12:30:00" << Day(2008, 2, 29) + noonAndHalf << true;
        // 2007 has no leap day, so 30 February carries two days into March.
        QTest::newRow("30 February runs into March") << "2007/02/30 00:00:00" << Day(2007, 3, 2) << true;
        QTest::newRow("yymmddhhmm") << "0802291230" << Day(2008, 2, 29) + noonAndHalf << true;
        QTest::newRow("yymmddhhmmss") << "991231235959" << Day(1999, 12, 31) + lastSecond << true;
        QTest::newRow("yyyymmddhhmmss") << "20001231123000" << Day(2000, 12, 31) + noonAndHalf << true;
        QTest::newRow("year end") << "9999/12/31 23:59:59" << Day(9999, 12, 31) + lastSecond << true;
        QTest::newRow("noon of the first day of the count") << "1899/12/30 12:00:00" << 0.5 << true;
        QTest::newRow("first day of the count, digits") << "18991230120000" << 0.5 << true;
        // Before day 0, the time moves the value further from zero. 1899/12/29 is -1, and noon
        // adds 0.5 of magnitude to give -1.5. In the same way, 1899/12/28 06:00 is -2 - 0.25 =
        // -2.25.
        QTest::newRow("noon of the day before the count") << "1899/12/29 12:00:00" << -1.5 << true;
        QTest::newRow("06:00 two days before") << "1899/12/28 06:00:00" << -2.25 << true;
        // A date without a time, an 8-digit run and an empty text all read as 0.0, and ParseYMDHMS
        // reports no value for them.
        QTest::newRow("date only") << "2008/02/29" << 0.0 << false;
        QTest::newRow("blank date part") << "    /  /   12:00:00" << 0.0 << false;
        QTest::newRow("other length") << "08022912" << 0.0 << false;
        QTest::newRow("empty") << "" << 0.0 << false;
    }
    void ymdhmsToDateTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, named);
        QTEST(YMDHMSToDateTime(text), "dateTime");
        QCOMPARE(ParseYMDHMS(text).has_value(), named);
    }

    void dateTimeTextReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("leap day") << "2008/02/29 23:59:59";
        QTest::newRow("noon of the first day of the count") << "1899/12/30 12:00:00";
        QTest::newRow("noon of the day before the count") << "1899/12/29 12:00:00";
        QTest::newRow("a minute past midnight, long before") << "1600/01/01 00:01:00";
    }
    void dateTimeTextReadsBack()
    {
        QFETCH(QString, text);
        // Text converted to a number and back must match exactly, including texts before day 0,
        // where the fraction sign rule applies.
        QCOMPARE(DateTimeToYMDHMS(YMDHMSToDateTime(text)), text);
    }

    void dateTimeTexts_data()
    {
        QTest::addColumn<double>("dateTime");
        QTest::addColumn<QString>("ymdhms");
        QTest::addColumn<QString>("yyyymmdd");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("secs");
        QTest::newRow("leap day noon") << Day(2008, 2, 29) + 0.5 << "2008/02/29 12:00:00" << "20080229"
                                       << int(Day(2008, 2, 29)) << 43200;
        // A fraction just below 1 still formats as 23:59:59 on the same day and gives 86399
        // seconds. It does not round up into the next day.
        QTest::newRow("last millisecond of a year") << Day(2008, 12, 31) + 0.999999988425926
                                                    << "2008/12/31 23:59:59" << "20081231" << int(Day(2008, 12, 31))
                                                    << 86399;
        QTest::newRow("first day of a century") << Day(2000, 1, 1) << "2000/01/01 00:00:00" << "20000101"
                                                << int(Day(2000, 1, 1)) << 0;
        // -1.25 splits into day -1 and a quarter day of 21600 seconds, matching the sign rule used
        // for parsing.
        QTest::newRow("before the day count starts") << -1.25 << "1899/12/29 06:00:00" << "18991229" << -1 << 21600;
    }
    void dateTimeTexts()
    {
        QFETCH(double, dateTime);
        QTEST(DateTimeToYMDHMS(dateTime), "ymdhms");
        QTEST(dtos(dateTime), "yyyymmdd");
        QTEST(DateToDays(dateTime), "days");
        QTEST(TimeToSecs(dateTime), "secs");
    }

    void secsToStr_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("secs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hms"); // SecsToHMS: always hh:mm:ss
        // An empty format falls back to HH:mm:ss, which gives two-digit hours.
        QTest::newRow("two-digit hours") << "" << 3600 << "01:00:00" << "01:00:00";
        // An H field with a one-digit hour is padded with a blank, not a zero. Single m and s
        // fields are left unpadded, as the " 0:0:1" row shows.
        QTest::newRow("one-digit hour gets a blank") << "H:mm:ss" << 3600 << " 1:00:00" << "01:00:00";
        QTest::newRow("two hour digits need none") << "H:mm:ss" << 36000 << "10:00:00" << "10:00:00";
        // Seconds of a full day or more are clamped to 23:59:59 before formatting.
        QTest::newRow("a day or more") << "H:mm:ss" << 86400 << "23:59:59" << "23:59:59";
        QTest::newRow("hh:mm:ss") << "" << 45296 << "12:34:56" << "12:34:56";
        QTest::newRow("one second") << "H:m:s" << 1 << " 0:0:1" << "00:00:01";
    }
    void secsToStr()
    {
        QFETCH(QString, format);
        QFETCH(int, secs);
        TDateTimeFormats formats;
        formats.SetLongTimeFormat(format);
        QTEST(SecsToStr(secs, formats), "text");
        QTEST(SecsToHMS(secs), "hms");
    }

    void strToSecs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("secs"); // -1: no time
        QTest::newRow("hh:mm:ss") << "12:34:56" << 45296;
        QTest::newRow("short fields") << "1:2:3" << 3723;
        QTest::newRow("no seconds") << "12:34" << 45240;
        QTest::newRow("no seconds, short fields") << "1:2" << 3720;
        // A time needs at least hours and minutes. Hour 24 is refused, while blanks around the
        // text are accepted.
        QTest::newRow("hours only") << "12" << -1;
        QTest::newRow("blanks around") << " 23:59:59 " << 86399;
        QTest::newRow("hour 24") << "24:00:00" << -1;
        QTest::newRow("no time") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void strToSecs()
    {
        QFETCH(QString, text);
        QFETCH(int, secs);
        const std::optional<std::int32_t> read = StrToSecs(text);
        // value_or(-1) folds "no time" into -1, a value no accepted text produces.
        QCOMPARE(read.value_or(-1), secs);
    }

    void strToDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("date"); // -1: no date
        QTest::newRow("leap day") << "2008/02/29" << Day(2008, 2, 29);
        QTest::newRow("short fields") << "2008/2/9" << Day(2008, 2, 9);
        // Unlike EncodedDate, StrToDate refuses impossible dates instead of rolling them over.
        QTest::newRow("no leap day") << "2007/02/29" << -1.0;
        QTest::newRow("month 13") << "2008/13/01" << -1.0;
        QTest::newRow("no date") << "abc" << -1.0;
    }
    void strToDate()
    {
        QFETCH(QString, text);
        QTEST(TDateTimeFormats().StrToDate(text).value_or(-1.0), "date");
    }

    void formatsFallBackToTheFirstOnes()
    {
        TDateTimeFormats formats;
        // Each setter returns the format that was in force before the call, starting from the
        // default yyyy/MM/dd.
        QCOMPARE(formats.SetShortDateFormat(QStringLiteral("dd.MM.yyyy")), QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(formats.DateToStr(Day(2008, 2, 29)), QStringLiteral("29.02.2008"));
        // A blank format is taken by the call, which returns the previous one, but the getter then
        // reports the default again. The time format behaves the same way with an empty string.
        QCOMPARE(formats.SetShortDateFormat(QStringLiteral("  ")), QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(formats.ShortDateFormat(), QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(formats.SetLongTimeFormat(QStringLiteral("H:mm")), QStringLiteral("HH:mm:ss"));
        QCOMPARE(formats.SetLongTimeFormat(QString()), QStringLiteral("H:mm"));
        QCOMPARE(formats.LongTimeFormat(), QStringLiteral("HH:mm:ss"));
    }

    void lastMillisecondOfTheDay()
    {
        // A full day maps to this fraction rather than 1.0, so it never reads as midnight of the
        // next day.
        QCOMPARE(SecsToTime(86400), 0.999999988425926);
        QCOMPARE(HMSToTime(QStringLiteral("01:02:03")), 3723 / 86400.0);
    }
};

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(DateTimeConvTest)
#include "tst_datetimeconv.moc"
