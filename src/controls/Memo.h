#pragma once
#include "platform/LogMemo.h"

#include <QPlainTextEdit>
#include <QTimer>

// A read-only multi-line log that counts its lines. A line counts from the moment it is
// appended, but reaches the text document with the others of its screen frame, so that a
// flood of lines is laid out and painted once per frame instead of once per line.
class TMemo : public QPlainTextEdit, public ILogMemo {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    int LineCount() const override { return lines_; }
    void Clear() override;
    void AppendLine(const QString &line) override;
    // The lines as the document holds them, once the waiting ones are in.
    QStringList Lines();
    // Puts the lines waiting for the next frame into the document now.
    void Flush();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showNextFrame();

    int lines_ = 0;
    QStringList waiting_;
    bool clearWaiting_ = false;
    QTimer frame_;
};
