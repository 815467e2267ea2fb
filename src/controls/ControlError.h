#pragma once
#include <QString>

#include <stdexcept>

// Raised by a value-entry control asked for something it cannot do.
class EControlError : public std::runtime_error {
public:
    explicit EControlError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
};

// The Japanese text with a Japanese system locale, else the English one.
QString ByLocale(const QString &japanese, const QString &english);
