/*
 * Picks the Japanese or English text by the system locale.
 */
#include "controls/ControlError.h"

#include "platform/SystemLocale.h"

QString ByLocale(const QString &japanese, const QString &english)
{
    return platform::IsJapaneseLocale() ? japanese : english;
}
