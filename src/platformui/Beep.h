#pragma once

namespace platform {

// Sounds the toolkit's beep; every call is counted so tests can assert beeps.
void Beep();
int BeepCount();
void ResetBeepCount();

} // namespace platform
