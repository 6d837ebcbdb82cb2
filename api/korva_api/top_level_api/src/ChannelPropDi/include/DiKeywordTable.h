// The digital keyword table: the value names of the coded digital channel
// settings (modes, used, direction, IRIG, signal sources ...). A code holds
// the keyword kind in bits 31..16 and the value in bits 15..0; codes from
// 0x7FFF0000 up are markers of every kind.
#pragma once

#include <cstdint>

#include "ValueText.h"

// The 67 rows in table order, the last one the end row {0x7FFFF800, ""}.
const CodeNameRow* getDiKeywordTable();
inline constexpr int kDiKeywordRowCount = 67;

// As lookupCntKeywordCode, over this table.
uint32_t lookupDiKeywordCode(const char* text, uint32_t kindCode);
