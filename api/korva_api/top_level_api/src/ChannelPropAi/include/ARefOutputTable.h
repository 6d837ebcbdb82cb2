// The analog-reference output table: the mode names of an analog
// reference channel ("RefPosOutEn", "RefExtDiff" ...) in kind 2, then the
// markers of every kind.
#pragma once

#include <cstdint>

#include "ValueText.h"

// The 19 rows in table order, the last one the end row {0x7FFFF800, ""}.
const CodeNameRow* getARefOutputTable();
inline constexpr int kARefOutputRowCount = 19;

// The value (bits 15..0) of the first row of that name (case ignored) in
// the kind kindCode (0xFFFF0000: every kind), a marker whole, 0x7FFFF800
// for a null or unknown name.
uint32_t lookupARefKeywordCode(const char* text, uint32_t kindCode);
