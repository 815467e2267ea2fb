#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the system tick count.
std::uint32_t GetTickCount();

// A tick timer over stored: mode 0 stores the tick and gives 1; mode 1 gives 1 once ms have
// passed since (across the wrap-around); any other mode gives 0.
int TickTimer(std::uint32_t &stored, int mode, std::uint32_t ms);

// Tests shift the tick to reach the wrap-around without waiting for it.
void SetTickOffsetForTest(std::uint32_t offset);

} // namespace platform
