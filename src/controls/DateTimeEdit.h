#pragma once
#include "controls/DateTimeConv.h"

#include <QDateTimeEdit>

#include <cstdint>

// Date or time box with up/down stepping. Its value is kept inside MinDate..MaxDate (whole
// days; 0 = no limit) as a date box and inside MinTime..MaxTime (times of day) as a time box:
// every change that passes a limit is set back to it with a beep. CustomFormat is the
// display format (Qt's syntax); empty shows the short date or long time format of Formats().
class TDateTimeEdit : public QDateTimeEdit {
    Q_OBJECT

public:
    enum TDateTimeKind { dtkDate, dtkTime };
    enum TDateTimeEditMode {
        dmEnterNext = 0x1, // Enter moves the focus to the next control
    };
    Q_DECLARE_FLAGS(TDateTimeEditModes, TDateTimeEditMode)

    explicit TDateTimeEdit(QWidget *parent = nullptr, TDateTimeKind kind = dtkDate);

    TDateTimeKind Kind() const { return kind_; }
    QString CustomFormat() const { return customFormat_; }
    void SetCustomFormat(const QString &format);
    TDateTimeEditModes EditModes() const { return modes_; }
    void SetEditModes(TDateTimeEditModes modes) { modes_ = modes; }
    const TDateTimeFormats &Formats() const { return formats_; }
    void SetFormats(const TDateTimeFormats &formats);

    // The whole days of the value, and its date part. The box holds the dates from
    // 0100/01/01 to 9999/12/31; SetDate refuses (false, value kept) a date outside them.
    TDateTime GetDate() const;
    bool SetDate(TDateTime date);
    // The time of day of the value, and its time part.
    TDateTime GetTime() const;
    void SetTime(TDateTime time);

    TDateTime GetMaxDate() const { return DaysToDate(maxDate_); }
    TDateTime GetMinDate() const { return DaysToDate(minDate_); }
    // A limit set beyond the other one stops at it; 0 removes the limit.
    void SetMaxDate(TDateTime date);
    void SetMinDate(TDateTime date);
    TDateTime GetMaxTime() const;
    TDateTime GetMinTime() const;
    // Only the time of day counts; a limit set beyond the other one stops at it.
    void SetMaxTime(TDateTime time);
    void SetMinTime(TDateTime time);
    std::int32_t GetMaxSecs() const { return maxMs_ / 1000; }
    std::int32_t GetMinSecs() const { return minMs_ / 1000; }
    void SetMaxSecs(std::int32_t secs) { SetMaxTime(SecsToTime(secs)); }
    void SetMinSecs(std::int32_t secs) { SetMinTime(SecsToTime(secs)); }

    virtual std::int32_t GetAsDays() const;
    virtual std::int32_t GetAsSecs() const;
    // The time (time box) or date (date box) in Formats().
    virtual QString GetAsString() const;
    virtual QString GetAsYMDStr() const;
    virtual QString GetAsHMSStr() const;
    virtual bool SetAsDays(std::int32_t days);
    virtual void SetAsSecs(std::int32_t secs);
    // These return false, and change nothing, for a text that names no time or date or a
    // date the box cannot hold.
    virtual bool SetAsString(const QString &text);
    virtual bool SetAsYMDStr(const QString &text);
    virtual void SetAsHMSStr(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Sets a value beyond a limit back to it, with a beep.
    void Enforce();
    void ApplyFormat();

    TDateTimeKind kind_;
    QString customFormat_;
    TDateTimeEditModes modes_;
    TDateTimeFormats formats_;
    std::int32_t maxDate_ = 0;
    std::int32_t minDate_ = 0;
    std::int32_t maxMs_;
    std::int32_t minMs_ = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDateTimeEdit::TDateTimeEditModes)

class TDateEdit : public TDateTimeEdit {
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *parent = nullptr)
        : TDateTimeEdit(parent, dtkDate)
    {
    }
};

class TTimeEdit : public TDateTimeEdit {
    Q_OBJECT

public:
    explicit TTimeEdit(QWidget *parent = nullptr)
        : TDateTimeEdit(parent, dtkTime)
    {
    }
};
