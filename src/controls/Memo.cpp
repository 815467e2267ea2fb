#include "controls/Memo.h"

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TMemo::Clear()
{
    clear();
    lines_ = 0;
}

void TMemo::AppendLine(const QString &line)
{
    appendPlainText(line);
    ++lines_;
}

QStringList TMemo::Lines() const
{
    return lines_ == 0 ? QStringList() : toPlainText().split(QChar('\n'));
}
