#pragma once
#include <cstdint>
#include <functional>
#include <optional>

// Lets the event loop run (the receive tick, transport events, the user interface) until
// done() holds, sleeping until each next event, never spinning. With ms, gives up after
// ms milliseconds of tick time (platform::GetTickCount). done() is first asked after the
// events already pending have run. True when done() held.
bool PumpEventsUntil(const std::function<bool()> &done, std::optional<std::uint32_t> ms = std::nullopt);

// The same with a deadline measured from the tick startTick (a wait whose start another
// wait may move, as the link's shared timer does).
bool PumpEventsUntil(const std::function<bool()> &done, const std::uint32_t &startTick, std::uint32_t ms);
