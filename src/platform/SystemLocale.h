#pragma once
#include <optional>

class QCoreApplication;
class QTranslator;

namespace platform {

// True when the system locale's language is Japanese (messages are then Japanese).
bool IsJapaneseLocale();

// With a Japanese system locale, installs Qt's own Japanese texts of its standard dialogs
// (file dialogs, message-box buttons) into app and returns the translator (owned by app).
// Returns nullptr for another language or when the translation is not installed.
QTranslator *InstallQtTranslation(QCoreApplication &app);

// Tests force one language or the other; std::nullopt returns to the system locale.
void SetJapaneseLocaleForTest(std::optional<bool> japanese);

} // namespace platform
