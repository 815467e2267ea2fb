/*
 * Connects the timer's timeout to tick, which asks the link whether an exchange runs before
 * emitting Poll and counts each tick it skips; PollSoon queues that same check.
 */
#include "link/PollTimer.h"

#include "link/ComXDlg.h"

GuardedPollTimer::GuardedPollTimer(const TTComXDlg &link, int intervalMs, QObject *parent)
    : QObject(parent), link_(link)
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &GuardedPollTimer::tick);
}

void GuardedPollTimer::tick()
{
    if (link_.ExchangeRunning()) {
        ++skipped_;
        return;
    }
    Q_EMIT Poll();
}

void GuardedPollTimer::PollSoon()
{
    QTimer::singleShot(0, this, &GuardedPollTimer::tick);
}
