#pragma once
#include <optional>

namespace platform {

// True when the system locale's language is Japanese (messages are then Japanese).
bool IsJapaneseLocale();

// Tests force one language or the other; std::nullopt returns to the system locale.
void SetJapaneseLocaleForTest(std::optional<bool> japanese);

} // namespace platform
