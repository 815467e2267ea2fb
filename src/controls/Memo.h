#pragma once
#include "platform/LogMemo.h"

#include <QPlainTextEdit>

// A read-only multi-line log that counts its lines.
class TMemo : public QPlainTextEdit, public ILogMemo {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    int LineCount() const override { return lines_; }
    void Clear() override;
    void AppendLine(const QString &line) override;
    QStringList Lines() const;

private:
    int lines_ = 0;
};
