#pragma once
#include <cstdint>

class QWidget;

// The block number prompt of the single-block items; stores the number in blockNo on OK.
bool AskBlockNo(QWidget *owner, std::uint8_t &blockNo);

// The hexadecimal byte prompt "設定値の入力" of WriteAFI and WriteDSFID; its start value is
// the low byte of value, which takes the entered value on OK.
bool AskHexByte(QWidget *owner, std::uint16_t &value);
