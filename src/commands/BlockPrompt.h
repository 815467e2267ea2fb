#pragma once
#include <cstdint>

class QWidget;

// The block number prompt of the single-block items; stores the number in blockNo on OK.
bool AskBlockNo(QWidget *owner, std::uint8_t &blockNo);
