/*
 * Keeps a process-wide counter that each Beep raises before the toolkit beep; tests read it and
 * reset it.
 */
#include "platformui/Beep.h"

#include <QApplication>

namespace platform {
namespace {
int beeps = 0;
}

void Beep()
{
    ++beeps;
    QApplication::beep();
}

int BeepCount()
{
    return beeps;
}

void ResetBeepCount()
{
    beeps = 0;
}

} // namespace platform
