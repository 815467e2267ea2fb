/*
 * Decides whether messages are Japanese, from the system locale unless a test has forced an
 * answer, and in that case loads Qt's own Japanese strings into the application.
 */
#include "platform/SystemLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

QTranslator *InstallQtTranslation(QCoreApplication &app)
{
    if (!IsJapaneseLocale())
        return nullptr;
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // On a failed load or install the translator is deleted rather than left parented to app,
        // so nothing stays behind.
        delete translator;
        return nullptr;
    }
    return translator;
}

void SetJapaneseLocaleForTest(std::optional<bool> japanese)
{
    forcedJapanese = japanese;
}

} // namespace platform
