/*
 * Drives TTimeEdit and TDateEdit, either on their own or inside a ControlHost that can take focus
 * and has a control after them. Keys go in through qv5test::Keys scripts, and the shown text, the
 * typed getters and the platform beep count are checked. The beep counter is reset in init, and
 * key-driven slots reset it again after setup so that only the keys' beeps count. The rows cover
 * min/max clamping while spinning and setting, how setters handle inverted limits, accessors for
 * several text forms, the range of dates the box accepts, custom display formats, and Enter moving
 * focus.
 */
#include "ControlHost.h"
#include "KeyScript.h"

#include "controls/DateTimeEdit.h"
#include "platformui/Beep.h"

#include <QtTest>

namespace {

double Day(int y, int m, int d)
{
    // The same day count as in the conversion tests, so 1899/12/30 is 0.
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

} // namespace

class DateTimeEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt calls init before every test function and every data row, so counts never leak between
    // rows.
    void init() { platform::ResetBeepCount(); }

    void timeLimits_data()
    {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        QTest::newRow("hour up inside") << "08:00:00" << "12:00:00" << "10:30:00" << "{Up}" << "11:30:00" << 0;
        // Stepping past the maximum clamps to it and beeps once. Landing exactly on the maximum
        // does not beep.
        QTest::newRow("hour up past the maximum") << "08:00:00" << "12:00:00" << "11:30:00" << "{Up}" << "12:00:00" << 1;
        QTest::newRow("hour down past the minimum") << "08:00:00" << "12:00:00" << "08:15:00" << "{Down}" << "08:00:00" << 1;
        QTest::newRow("the maximum itself") << "08:00:00" << "12:00:00" << "11:00:00" << "{Up}" << "12:00:00" << 0;
        // Six Right presses move the caret to the seconds field. Up at the last second of the day
        // leaves the value as it is and stays silent.
        QTest::newRow("seconds past the last second") << "00:00:00" << "23:59:59" << "23:59:59"
                                                       << "{Right}{Right}{Right}{Right}{Right}{Right}{Up}"
                                                       << "23:59:59" << 0;
    }
    void timeLimits()
    {
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        ControlHost<TTimeEdit> host;
        // Limits are set here before the start value. dateLimits sets them after it, so both
        // orders are exercised.
        host.control->SetMinSecs(HMSToSecs(min));
        host.control->SetMaxSecs(HMSToSecs(max));
        host.control->SetAsHMSStr(start);
        QVERIFY(host.Focus());
        // Focusing can itself beep, so the counter is cleared only once setup is done.
        platform::ResetBeepCount();
        qv5test::Keys(host.control, keys);
        QTEST(host.control->GetAsHMSStr(), "shown");
        QTEST(host.control->text(), "shown");
        QTEST(platform::BeepCount(), "beeps");
    }

    void dateLimits_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        const double min = Day(2008, 1, 1), max = Day(2008, 2, 29);
        QTest::newRow("year up past the maximum") << min << max << "2008/02/15" << "{Up}" << "2008/02/29" << 1;
        QTest::newRow("year down past the minimum") << min << max << "2008/02/15" << "{Down}" << "2008/01/01" << 1;
        // A limit of 0.0 means no limit, even though 0.0 is also 1899/12/30. One year up from
        // 2008/02/29 becomes 2009/02/28, the last day of that February.
        QTest::newRow("no limits") << 0.0 << 0.0 << "2008/02/29" << "{Up}" << "2009/02/28" << 0;
        QTest::newRow("minimum only") << min << 0.0 << "2008/02/29" << "{Up}" << "2009/02/28" << 0;
        // Eight Right presses reach the day field. The leap day is inside the limits, so no beep.
        QTest::newRow("day up to the leap day") << min << max << "2008/02/28"
                                                << "{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Up}"
                                                << "2008/02/29" << 0;
    }
    void dateLimits()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        ControlHost<TDateEdit> host;
        host.control->SetAsYMDStr(start);
        host.control->SetMinDate(min);
        host.control->SetMaxDate(max);
        QVERIFY(host.Focus());
        platform::ResetBeepCount();
        qv5test::Keys(host.control, keys);
        QTEST(host.control->GetAsYMDStr(), "shown");
        QTEST(platform::BeepCount(), "beeps");
    }

    void limitSetters()
    {
        TDateEdit edit;
        edit.SetAsYMDStr(QStringLiteral("2008/02/15"));
        edit.SetMinDate(Day(2008, 2, 1));
        // A maximum below the minimum is raised to the minimum, and the current value 2008/02/15
        // is clamped down to that new maximum.
        edit.SetMaxDate(Day(2008, 1, 1));
        QCOMPARE(edit.GetMaxDate(), Day(2008, 2, 1));
        QCOMPARE(edit.GetAsYMDStr(), QStringLiteral("2008/02/01"));
        edit.SetMaxDate(0.0);
        QCOMPARE(edit.GetMaxDate(), 0.0);

        TTimeEdit time;
        // By default the time runs from 0 to the fraction of the last millisecond of the day.
        QCOMPARE(time.GetMaxTime(), 0.999999988425926);
        QCOMPARE(time.GetMinTime(), 0.0);
        time.SetMinSecs(3600);
        // As with dates, a maximum below the minimum is raised to it: 1800 becomes 3600.
        time.SetMaxSecs(1800);
        QCOMPARE(time.GetMaxSecs(), 3600);
        // Only the time fraction counts. 0.75 of a day is 64800 seconds, and the date part is
        // ignored.
        time.SetMaxTime(Day(2020, 5, 5) + 0.75);
        QCOMPARE(time.GetMaxSecs(), 64800);
    }

    void settingAValueBeyondALimitBeeps()
    {
        TTimeEdit edit;
        edit.SetMaxSecs(43200);
        platform::ResetBeepCount();
        // Setting a value beyond a limit clamps it and beeps even without focus or keys.
        edit.SetAsSecs(50000);
        QCOMPARE(edit.GetAsSecs(), 43200);
        QCOMPARE(platform::BeepCount(), 1);
    }

    void typedAccessors()
    {
        TDateEdit date;
        QVERIFY(date.SetAsYMDStr(QStringLiteral("20080229")));
        QCOMPARE(date.GetAsDays(), int(Day(2008, 2, 29)));
        QCOMPARE(date.GetAsString(), QStringLiteral("2008/02/29"));
        // SetAsString accepts one-digit fields. A failed setter returns false and keeps the
        // previous value, as the check after "abc" shows.
        QVERIFY(date.SetAsString(QStringLiteral("2000/1/31")));
        QCOMPARE(date.GetAsYMDStr(), QStringLiteral("2000/01/31"));
        QVERIFY(!date.SetAsString(QStringLiteral("2001/02/29")));
        QVERIFY(!date.SetAsYMDStr(QStringLiteral("abc")));
        QCOMPARE(date.GetAsYMDStr(), QStringLiteral("2000/01/31"));
        date.SetAsDays(int(Day(1999, 12, 31)));
        QCOMPARE(date.text(), QStringLiteral("1999/12/31"));

        TTimeEdit time;
        // Four digits are read as hhmm, and 86400 seconds is clamped to 23:59:59.
        time.SetAsHMSStr(QStringLiteral("1230"));
        QCOMPARE(time.GetAsSecs(), 45000);
        QCOMPARE(time.GetAsString(), QStringLiteral("12:30:00"));
        QVERIFY(time.SetAsString(QStringLiteral("1:02:03")));
        QCOMPARE(time.GetAsHMSStr(), QStringLiteral("01:02:03"));
        time.SetAsSecs(86400);
        QCOMPARE(time.GetAsHMSStr(), QStringLiteral("23:59:59"));
    }

    // Every date the box can show is taken as it is; one it cannot is refused, the value kept.
    void datesAtTheEdgesOfTheRange_data()
    {
        QTest::addColumn<QString>("ymd");
        QTest::addColumn<bool>("taken");
        QTest::newRow("first day of the day count") << "1899/12/30" << true;
        QTest::newRow("day before it") << "1899/12/29" << true;
        QTest::newRow("before the box's own default range") << "1600/01/01" << true;
        QTest::newRow("year 100") << "0100/01/01" << true;
        QTest::newRow("year 99") << "0099/12/31" << false;
        QTest::newRow("last day") << "9999/12/31" << true;
    }
    void datesAtTheEdgesOfTheRange()
    {
        QFETCH(QString, ymd);
        QFETCH(bool, taken);
        TDateEdit date;
        // A known valid start lets refused rows check that the previous value is kept.
        QVERIFY(date.SetAsYMDStr(QStringLiteral("2008/02/29")));
        QCOMPARE(date.SetAsYMDStr(ymd), taken);
        QCOMPARE(date.GetAsYMDStr(), taken ? ymd : QStringLiteral("2008/02/29"));
        // The shown text is parsed with QDate and formatted again, so it must name the same date
        // as the getter.
        const QDate shown = QDate::fromString(date.text(), QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(shown.toString(QStringLiteral("yyyy/MM/dd")), date.GetAsYMDStr());
        // Setting by day count must accept and refuse exactly the same dates as setting by text.
        // Year 100 is taken and year 99 is not.
        QCOMPARE(date.SetAsDays(DateToDays(YMDToDate(ymd))), taken);
    }

    void timeWithoutSeconds()
    {
        TTimeEdit time;
        QVERIFY(time.SetAsString(QStringLiteral("12:34")));
        QCOMPARE(time.GetAsHMSStr(), QStringLiteral("12:34:00"));
        // Hours alone are refused and the value from the previous call stays.
        QVERIFY(!time.SetAsString(QStringLiteral("12")));
        QCOMPARE(time.GetAsHMSStr(), QStringLiteral("12:34:00"));
    }

    void customFormat()
    {
        TDateEdit edit;
        edit.SetAsYMDStr(QStringLiteral("2008/02/09"));
        edit.SetCustomFormat(QStringLiteral("d.M.yyyy"));
        QCOMPARE(edit.text(), QStringLiteral("9.2.2008"));
        // An empty custom format brings back the default yyyy/MM/dd display.
        edit.SetCustomFormat(QString());
        QCOMPARE(edit.text(), QStringLiteral("2008/02/09"));
    }

    void enterMovesToTheNextControl()
    {
        ControlHost<TDateEdit> host;
        host.control->SetEditModes(TDateTimeEdit::dmEnterNext);
        QVERIFY(host.Focus());
        qv5test::Keys(host.control, QStringLiteral("{Enter}"));
        // Focus moves through the event loop, so QTRY_VERIFY polls until it arrives.
        QTRY_VERIFY(host.after->hasFocus());
    }
};

QTEST_MAIN(DateTimeEditTest)
#include "tst_datetimeedit.moc"
