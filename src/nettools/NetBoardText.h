#pragma once
#include <QString>

#include <array>
#include <optional>

// The network board's answers and settings as text.

// Hexadecimal digits, last one weighted 1; any other character counts as 0; "" gives 0.
int HexStrToInt(const QString &text);

// "a.b.c.d" (or "-" between): the four octets, first one first; all 0 when fewer than three
// delimiters follow the first character. Nothing when a part is not a decimal number.
std::optional<std::array<int, 4>> SplitIPAddr(const QString &text);
// Six hexadecimal octets separated by "-" or "."; all 0 when fewer than five delimiters.
std::array<int, 6> SplitMacAddr(const QString &text);

// The board's RS-232C speed code ("bps" item) of a speed index (0 9600, 1 19200, 2 38400),
// and back: the index of a known code.
int SpeedCode(int speedIndex);
std::optional<int> SpeedIndexOfCode(int code);
