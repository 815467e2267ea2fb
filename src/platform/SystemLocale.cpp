#include "platform/SystemLocale.h"

#include <QLocale>

namespace platform {
namespace {
std::optional<bool> forcedJapanese;
}

bool IsJapaneseLocale()
{
    if (forcedJapanese)
        return *forcedJapanese;
    return QLocale::system().language() == QLocale::Japanese;
}

void SetJapaneseLocaleForTest(std::optional<bool> japanese)
{
    forcedJapanese = japanese;
}

} // namespace platform
