/*
 * Supplies a 32-bit millisecond tick from a monotonic clock started on first use, plus a test
 * offset, and a two-mode timer built on it.
 */
#include "platform/TickCount.h"

#include <QElapsedTimer>

namespace platform {
namespace {
std::uint32_t tickOffset = 0;

const QElapsedTimer &monotonicClock()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}
} // namespace

std::uint32_t GetTickCount()
{
    return static_cast<std::uint32_t>(monotonicClock().elapsed()) + tickOffset;
}

int TickTimer(std::uint32_t &stored, int mode, std::uint32_t ms)
{
    switch (mode) {
    case 0:
        stored = GetTickCount();
        return 1;
    case 1:
        // Unsigned subtraction keeps spans right across the wrap: stored 0xFFFFFFF0 and tick 0x10
        // give 0x20, which is 32 ms.
        return GetTickCount() - stored >= ms ? 1 : 0; // modulo 2^32
    default:
        return 0;
    }
}

void SetTickOffsetForTest(std::uint32_t offset)
{
    tickOffset = offset;
}

} // namespace platform
