/*
 * Wraps QDateTimeEdit as either a date box or a time box whose value is read and written as
 * TDateTime, day counts, seconds or texts. Every setter ends in the widget's own setDate or
 * setTime. Each change then fires dateTimeChanged, which runs Enforce to pull the value back
 * inside the limits of the box's kind. The display format is the custom format when one is set,
 * else the kind's format in formats_, and it is reapplied whenever either changes.
 */
#include "controls/DateTimeEdit.h"

#include "platformui/Beep.h"

#include <QKeyEvent>

namespace {

// The default upper time limit is the last millisecond of the day, so a new time box accepts any
// time.
constexpr std::int32_t kLastMs = 86399999;
// The widest range the box can show (its own default starts in 1752).
QDate firstDate()
{
    return QDate(100, 1, 1);
}
QDate lastDate()
{
    return QDate(9999, 12, 31);
}

} // namespace

TDateTimeEdit::TDateTimeEdit(QWidget *parent, TDateTimeKind kind)
    : QDateTimeEdit(parent)
    , kind_(kind)
    , maxMs_(kLastMs)
{
    // Times of day are kept without a time zone, so no day lacks an hour.
    setTimeSpec(Qt::UTC);
    setDateRange(firstDate(), lastDate());
    setCalendarPopup(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    ApplyFormat();
    // ApplyFormat runs first so the first value shows in the right format; a date box starts at
    // midnight today.
    setDateTime(QDateTime(QDate::currentDate(), kind == dtkTime ? QTime::currentTime() : QTime(0, 0), Qt::UTC));
    // Connected only after the first value is set, so that value is not checked; no limits are in
    // force yet anyway.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TDateTimeEdit::Enforce);
}

void TDateTimeEdit::SetCustomFormat(const QString &format)
{
    if (format == customFormat_)
        return;
    customFormat_ = format;
    ApplyFormat();
}

void TDateTimeEdit::SetFormats(const TDateTimeFormats &formats)
{
    formats_ = formats;
    ApplyFormat();
}

void TDateTimeEdit::ApplyFormat()
{
    if (!customFormat_.isEmpty())
        setDisplayFormat(customFormat_);
    else
        setDisplayFormat(kind_ == dtkTime ? formats_.LongTimeFormat() : formats_.ShortDateFormat());
}

TDateTime TDateTimeEdit::GetDate() const
{
    // date() drops the time of day, so the result is a whole day count.
    return ToDateTime(date());
}

bool TDateTimeEdit::SetDate(TDateTime date)
{
    const QDate day = DateOf(date);
    // Checked here, so a date outside the range is refused with false and never passed to setDate.
    if (day < firstDate() || day > lastDate())
        return false;
    setDate(day);
    return true;
}

TDateTime TDateTimeEdit::GetTime() const
{
    // The time is put on day 0, leaving only the fraction of the day.
    return ToDateTime(QDate(1899, 12, 30), time());
}

void TDateTimeEdit::SetTime(TDateTime time)
{
    setTime(TimeOf(time));
}

void TDateTimeEdit::SetMaxDate(TDateTime date)
{
    std::int32_t days = DateToDays(date);
    // Truncated to whole days; when both limits are set, the new maximum is raised to the minimum,
    // so min 100 and max 50 give max 100.
    if (days != 0 && minDate_ != 0)
        days = std::max(days, minDate_);
    maxDate_ = days;
    Enforce();
}

void TDateTimeEdit::SetMinDate(TDateTime date)
{
    std::int32_t days = DateToDays(date);
    // When both limits are set, the new minimum is lowered to the maximum.
    if (days != 0 && maxDate_ != 0)
        days = std::min(days, maxDate_);
    minDate_ = days;
    Enforce();
}

TDateTime TDateTimeEdit::GetMaxTime() const
{
    return ToDateTime(QDate(1899, 12, 30), QTime::fromMSecsSinceStartOfDay(maxMs_));
}

TDateTime TDateTimeEdit::GetMinTime() const
{
    return ToDateTime(QDate(1899, 12, 30), QTime::fromMSecsSinceStartOfDay(minMs_));
}

void TDateTimeEdit::SetMaxTime(TDateTime time)
{
    // Keeps minMs_ <= maxMs_, which the std::clamp in Enforce requires.
    maxMs_ = std::max(MsOfDay(time), minMs_);
    Enforce();
}

void TDateTimeEdit::SetMinTime(TDateTime time)
{
    minMs_ = std::min(MsOfDay(time), maxMs_);
    Enforce();
}

void TDateTimeEdit::Enforce()
{
    if (kind_ == dtkDate) {
        // A date box checks only its day limits and a time box only its time limits; since 0 means
        // no limit, 1899-12-30 itself cannot be a day limit.
        const std::int32_t day = DateToDays(GetDate());
        std::int32_t limit = day;
        if (minDate_ != 0 && day < minDate_)
            limit = minDate_;
        else if (maxDate_ != 0 && day > maxDate_)
            limit = maxDate_;
        if (limit != day) {
            platform::Beep();
            // This setDate fires dateTimeChanged again; that Enforce call finds the value inside
            // the limits and stops.
            SetDate(DaysToDate(limit));
        }
        return;
    }
    const std::int32_t ms = time().msecsSinceStartOfDay();
    const std::int32_t limit = std::clamp(ms, minMs_, maxMs_);
    if (limit != ms) {
        platform::Beep();
        setTime(QTime::fromMSecsSinceStartOfDay(limit));
    }
}

std::int32_t TDateTimeEdit::GetAsDays() const
{
    return DateToDays(GetDate());
}

std::int32_t TDateTimeEdit::GetAsSecs() const
{
    return TimeToSecs(GetTime());
}

QString TDateTimeEdit::GetAsString() const
{
    return kind_ == dtkTime ? formats_.TimeToStr(GetTime()) : formats_.DateToStr(GetDate());
}

QString TDateTimeEdit::GetAsYMDStr() const
{
    return DateToYMD(GetDate());
}

QString TDateTimeEdit::GetAsHMSStr() const
{
    return TimeToHMS(GetTime());
}

bool TDateTimeEdit::SetAsDays(std::int32_t days)
{
    return SetDate(DaysToDate(days));
}

void TDateTimeEdit::SetAsSecs(std::int32_t secs)
{
    SetTime(SecsToTime(secs));
}

bool TDateTimeEdit::SetAsString(const QString &text)
{
    if (kind_ == dtkTime) {
        const std::optional<TDateTime> time = formats_.StrToTime(text);
        // True means the text parsed; Enforce may still pull the value to a limit.
        if (time)
            SetTime(*time);
        return time.has_value();
    }
    const std::optional<TDateTime> date = formats_.StrToDate(text);
    return date && SetDate(*date);
}

bool TDateTimeEdit::SetAsYMDStr(const QString &text)
{
    const std::optional<TDateTime> date = ParseYMD(text);
    return date && SetDate(*date);
}

void TDateTimeEdit::SetAsHMSStr(const QString &text)
{
    // HMSToTime never fails, so unreadable text sets 00:00:00.
    SetTime(HMSToTime(text));
}

void TDateTimeEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && modes_.testFlag(dmEnterNext)) {
        event->accept();
        // The box's own focusNextChild moves between its sections.
        QWidget::focusNextPrevChild(true);
        return;
    }
    // Other keys, and Enter without dmEnterNext, go to QDateTimeEdit.
    QDateTimeEdit::keyPressEvent(event);
}
