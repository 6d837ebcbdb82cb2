// The counter keyword table: the value names of the coded counter settings
// (modes, signal sources, "False"/"True", encoder modes ...). A code holds
// the keyword kind in bits 31..16 and the value in bits 15..0; codes from
// 0x7FFF0000 up are markers of every kind.
#pragma once

#include <cstdint>

#include "ValueText.h"

// The 84 rows in table order, the last one the end row {0x7FFFF800, ""}.
// A constant array: the same one on every call.
const CodeNameRow* getCntKeywordTable();
inline constexpr int kCntKeywordRowCount = 84;

// The value (bits 15..0) of the first row of that name (case ignored) in
// the kind kindCode (0xFFFF0000: every kind), a marker whole, 0x7FFFF800
// for an unknown name. A null name gives 0xFFFFFFFF.
uint32_t lookupCntKeywordCode(const char* text, uint32_t kindCode);

// The lookup rule of every channel keyword table: the first row of that
// name in the kind (or a marker row) gives its value, a marker whole.
uint32_t lookupKeywordTableCode(const CodeNameRow* table, const char* text, uint32_t kindCode);

// The marker code of "PARAM_NOT_USED", "Auto" or "Off" (case ignored), else
// 0 (also for "PARAM_NOT_KNOWN", whose code means "no such name").
uint32_t propertyMarkerCodeOf(const char* text);

// For the float value lists: a marker name gives its marker, any other name
// its lookupCntKeywordCode. Without this, "Auto" in every kind would be the
// sub-channel input 3 and the float converter would drop it.
uint32_t lookupCntFloatKeywordCode(const char* text, uint32_t kindCode);
