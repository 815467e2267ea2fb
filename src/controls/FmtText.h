#pragma once
#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Separators of number, date and time texts. Thousands and decimal separators follow the
// system locale; dates and times are always written yyyy/mm/dd and hh:mm:ss.
struct TFormatSettings {
    QChar ThousandSeparator;
    QChar DecimalSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
};
const TFormatSettings &FormatSettings();

// Reads a number the way the C library does: leading blanks, a sign, digits with an optional
// decimal separator and exponent, up to the first character that does not fit; 0 when no
// digit is read. *end (when given) receives the index where reading stopped.
double CStrToFloat(QStringView text, qsizetype *end = nullptr);

// Reads a decimal integer the same way, saturating to -2147483648..2147483647.
std::int32_t CStrToLong(QStringView text);

// The whole text (blanks around it allowed) as a floating-point number.
std::optional<double> TextToFloat(QStringView text);

// The whole text (blanks around it allowed) as a 32-bit decimal integer.
std::optional<std::int32_t> TextToInt(QStringView text);

// A number with no digit: a lone sign, and with point also a lone decimal separator or a sign
// with one. The C library reads it as 0.
bool IsDigitlessNumber(QStringView text, bool point);

// value with decimals digits after the locale's decimal separator ("%.*f").
QString FixedText(double value, int decimals);

// Puts the locale's thousands separator between each three digits of s before integerEnd
// (a leading sign stays on its own).
void InsertThousands(QString &s, qsizetype integerEnd);

// '0'..'9' only (no other digit forms).
inline bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}
