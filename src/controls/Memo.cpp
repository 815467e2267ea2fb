#include "controls/Memo.h"

#include <utility>

namespace {
constexpr int kFrameMs = 16; // one frame of a 60 Hz screen
} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    connect(&frame_, &QTimer::timeout, this, &TMemo::Flush);
}

void TMemo::Clear()
{
    waiting_.clear();
    clearWaiting_ = true;
    lines_ = 0;
    showNextFrame();
}

void TMemo::AppendLine(const QString &line)
{
    waiting_.append(line);
    ++lines_;
    showNextFrame();
}

void TMemo::showNextFrame()
{
    if (!frame_.isActive())
        frame_.start();
}

void TMemo::Flush()
{
    frame_.stop();
    if (std::exchange(clearWaiting_, false))
        clear();
    // An empty document swallows empty lines appended to it one by one; so it does here.
    qsizetype first = 0;
    if (document()->isEmpty())
        while (first < waiting_.size() && waiting_[first].isEmpty())
            ++first;
    if (first < waiting_.size())
        appendPlainText(waiting_.sliced(first).join(QChar('\n')));
    waiting_.clear();
}

// A page switched to shows its lines at once.
void TMemo::showEvent(QShowEvent *event)
{
    Flush();
    QPlainTextEdit::showEvent(event);
}

QStringList TMemo::Lines()
{
    Flush();
    return lines_ == 0 ? QStringList() : toPlainText().split(QChar('\n'));
}
