/*
 * Runs one tag exchange around a caller-supplied send, optionally timing and logging it, and
 * routes refusal messages to the link's log when a link exists.
 */
#include "commands/CommandGroup.h"

#include "link/ComXDlg.h"

#include <algorithm>

namespace {

// "nn:ss:zz" of an exchange: minutes, seconds and milliseconds.
QString elapsedText(const QDateTime &start, const QDateTime &end)
{
    // A negative span is clamped to 0, and minutes wrap at 60: 3725004 ms gives 02:05:004.
    const qint64 ms = std::max<qint64>(0, start.msecsTo(end));
    return QStringLiteral("%1:%2:%3")
        .arg((ms / 60000) % 60, 2, 10, QChar('0'))
        .arg((ms / 1000) % 60, 2, 10, QChar('0'))
        .arg(ms % 1000, 3, 10, QChar('0'));
}

} // namespace

bool CommandGroup::RunTagCommand(std::uint8_t flags, TagExchange how, const std::function<int(std::uint8_t)> &send)
{
    TTComXDlg *link = Link();
    if (!link)
        return false;
    // The start is taken before send, so the logged time covers building, sending and the wait.
    const bool timed = how.timed && Option.fTimeOut;
    if (timed)
        CmdStartTime = QDateTime::currentDateTime();
    if (send(flags) == TTComXDlg::RequestRefused)
        return false;
    // Without wait the result is false even when the request went out.
    const bool acked = how.wait && link->WaitAck();
    if (timed) {
        CmdEndTime = QDateTime::currentDateTime();
        AddLog(QStringLiteral("実行時間: ") + elapsedText(CmdStartTime, CmdEndTime));
    }
    return acked;
}

void CommandGroup::LogRefusal(const QString &text) const
{
    if (TTComXDlg *link = Link())
        link->DispLog(text);
    else
        AddLog(text);
}
