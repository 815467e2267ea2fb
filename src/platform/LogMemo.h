#pragma once
#include <QString>
#include <QStringList>

// A memo that log lines are appended to (the main window's log, a dialog's memo).
class ILogMemo {
public:
    virtual ~ILogMemo() = default;
    virtual int LineCount() const = 0;
    virtual void Clear() = 0;
    virtual void AppendLine(const QString &line) = 0;
};

// The memo without a widget: keeps its lines in memory.
class PlainLogMemo : public ILogMemo {
public:
    int LineCount() const override { return lines_.size(); }
    void Clear() override { lines_.clear(); }
    void AppendLine(const QString &line) override { lines_.append(line); }

    const QStringList &Lines() const { return lines_; }

private:
    QStringList lines_;
};
