#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>

// Number text of the integer edit. A negative radix reads and writes signed values
// (-2147483647..2147483647, "-" for negatives), a positive radix unsigned ones
// (0..4294967295, stored in the same 32 bits). Digits are 0-9 then A-Z.

// Reads leading blanks, a sign, a radix prefix ("0x" or "$" for 16; with radix 0 the prefix
// chooses 16, 8 or 10) and digits up to the first character that is no digit of the radix.
// A value beyond the limit saturates to it and reading stops at the digit that overflowed.
// A leading "-" negates the result. *end (when given) receives the index where reading stopped.
std::int32_t stol(QStringView text, qsizetype *end, int radix);

// The text of value in radix 2..36 (magnitude -2..-36 for signed); empty for another radix.
QString ltos(std::int32_t value, int radix);
