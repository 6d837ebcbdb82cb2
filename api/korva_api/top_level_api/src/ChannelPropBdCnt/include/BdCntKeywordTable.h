// The board-counter keyword table: the counter's kinds and value names,
// with the board counter's own signal sources in kind 0x02. A code holds
// the keyword kind in bits 31..16 and the value in bits 15..0; codes from
// 0x7FFF0000 up are markers of every kind.
#pragma once

#include <cstdint>

#include "ValueText.h"

// The 83 rows in table order, the last one the end row {0x7FFFF800, ""}.
const CodeNameRow* getBdCntKeywordTable();
inline constexpr int kBdCntKeywordRowCount = 83;

// As lookupCntKeywordCode, over this table.
uint32_t lookupBdCntKeywordCode(const char* text, uint32_t kindCode);

// For the float value lists: a marker name gives its marker first.
uint32_t lookupBdCntFloatKeywordCode(const char* text, uint32_t kindCode);
