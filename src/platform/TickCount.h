#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the system tick count.
std::uint32_t GetTickCount();

// Tests shift the tick to reach the wrap-around without waiting for it.
void SetTickOffsetForTest(std::uint32_t offset);

} // namespace platform
