/*
 * Runs the Qt event loop until a predicate holds or a tick deadline passes. Between passes it
 * sleeps inside processEvents rather than spinning. A single-shot timer, restarted with the time
 * still left, wakes that sleep at the deadline.
 */
#include "link/EventPump.h"

#include "platform/TickCount.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// ms left of a deadline, or none.
using Remaining = std::function<std::optional<std::uint32_t>()>;

bool pump(const std::function<bool()> &done, const Remaining &remaining)
{
    QTimer wake; // ends the sleep at the deadline when nothing else happens
    wake.setSingleShot(true);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (;;) {
        if (done())
            return true;
        const std::optional<std::uint32_t> left = remaining();
        // Compares false when there is no deadline, so an unbounded wait never ends here.
        if (left == 0u)
            return false;
        if (left)
            wake.start(static_cast<int>(*left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

bool PumpEventsUntil(const std::function<bool()> &done, const std::uint32_t &startTick, std::uint32_t ms)
{
    // startTick is read by reference on every pass, so moving it lengthens the wait.
    return pump(done, [&startTick, ms]() -> std::optional<std::uint32_t> {
        // Unsigned subtraction survives tick wrap: a start of 0xFFFFFF00 and a current tick of
        // 0x100 give an elapsed time of 512.
        const std::uint32_t elapsed = platform::GetTickCount() - startTick; // modulo 2^32
        return elapsed >= ms ? 0u : ms - elapsed;
    });
}

bool PumpEventsUntil(const std::function<bool()> &done, std::optional<std::uint32_t> ms)
{
    if (!ms)
        return pump(done, [] { return std::optional<std::uint32_t>(); });
    const std::uint32_t start = platform::GetTickCount();
    return PumpEventsUntil(done, start, *ms);
}
