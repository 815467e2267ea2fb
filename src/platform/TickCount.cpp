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

void SetTickOffsetForTest(std::uint32_t offset)
{
    tickOffset = offset;
}

} // namespace platform
