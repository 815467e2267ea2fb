#include "controls/DateTimeConv.h"

#include <QDate>
#include <QtTest>

namespace {

// Day count of a calendar date.
double Day(int y, int m, int d)
{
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
        QTest::newRow("yyyymmdd") << "20080215" << Day(2008, 2, 15);
        QTest::newRow("yymmdd") << "080215" << Day(2008, 2, 15);
        QTest::newRow("y/m/d") << "2008/2/15" << Day(2008, 2, 15);
        QTest::newRow("template") << "2008/02/15" << Day(2008, 2, 15);
        QTest::newRow("short year 95") << "95/1/1" << Day(1995, 1, 1);
        QTest::newRow("short year 89") << "89/1/1" << Day(2089, 1, 1);
        QTest::newRow("short year 90") << "90/1/1" << Day(1990, 1, 1);
        QTest::newRow("no day") << "2008/2" << Day(2008, 2, 1);
        QTest::newRow("four-digit year in eight characters") << "2008/2/1" << Day(2008, 2, 1);
        QTest::newRow("day past the month") << "2008/02/30" << Day(2008, 3, 1);
        QTest::newRow("blank template") << "    /  /  " << 0.0;
        QTest::newRow("no year") << "    /02/15" << 0.0;
        QTest::newRow("other text") << "abc" << 0.0;
    }
    void ymdToDate()
    {
        QFETCH(QString, text);
        QTEST(YMDToDate(text), "date");
    }

    void encodedDate_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<double>("date");
        QTest::newRow("month 14") << 2008 << 14 << 1 << Day(2008, 2, 1);
        QTest::newRow("30 February") << 2008 << 2 << 30 << Day(2008, 3, 1);
        QTest::newRow("29 February, no leap year") << 2007 << 2 << 29 << Day(2007, 3, 1);
        QTest::newRow("day 0 of January stays in the year") << 2008 << 1 << 0 << Day(2008, 12, 31);
        QTest::newRow("day 0 of March") << 2008 << 3 << 0 << Day(2008, 2, 29);
        QTest::newRow("month 0") << 2008 << 0 << 5 << Day(2008, 12, 5);
        QTest::newRow("32 December runs into January") << 2008 << 12 << 32 << Day(2008, 1, 1);
        QTest::newRow("all zero") << 0 << 0 << 0 << 0.0;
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
        QCOMPARE(DateToYMD(Day(2008, 2, 15) + 0.75), QStringLiteral("2008/02/15"));
        QCOMPARE(DateToYMD(0.0), QStringLiteral("1899/12/30"));
    }

    void hmsToSecs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("secs");
        QTest::newRow("hhmm") << "1230" << 45000;
        QTest::newRow("hhmmss") << "123456" << 45296;
        QTest::newRow("hh:mm:ss") << "12:34:56" << 45296;
        QTest::newRow("h:m") << "1:2" << 3720;
        QTest::newRow("overflowing fields") << "99:99:99" << 362439;
        QTest::newRow("blank template") << "  :  :  " << 0;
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
        QTest::newRow("one day") << 86400 << "23:59:59";
        QTest::newRow("more than a day") << 100000 << "23:59:59";
        QTest::newRow("negative") << -5 << "00:00:00";
    }
    void secsToTime()
    {
        QFETCH(int, secs);
        QTEST(TimeToHMS(SecsToTime(secs)), "hms");
    }

    void lastMillisecondOfTheDay()
    {
        QCOMPARE(SecsToTime(86400), 0.999999988425926);
        QCOMPARE(HMSToTime(QStringLiteral("01:02:03")), 3723 / 86400.0);
    }
};

QTEST_MAIN(DateTimeConvTest)
#include "tst_datetimeconv.moc"
