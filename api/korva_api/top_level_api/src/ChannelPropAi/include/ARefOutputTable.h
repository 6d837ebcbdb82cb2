// The analog-reference output table: the mode names of an analog
// reference channel ("RefPosOutEn", "RefExtDiff" ...) in kind 2, then the
// markers of every kind.
#pragma once

#include <cstdint>
#include <string>

#include "ValueText.h"

// The 19 rows in table order, the last one the end row {0x7FFFF800, ""}.
const CodeNameRow* getARefOutputTable();
inline constexpr int kARefOutputRowCount = 19;

// The value (bits 15..0) of the first row of that name (case ignored) in
// the kind kindCode (0xFFFF0000: every kind), a marker whole, 0x7FFFF800
// for a null or unknown name.
uint32_t lookupARefKeywordCode(const char* text, uint32_t kindCode);

// The mode names of a code: codeToName over the table, where unit (a unit
// code; its kind filters the rows, 0 admits all) is or-ed into value; ""
// for a code the table lacks.
std::string aRefOutputCodeToName(int value, int unit);
// nameToCode over the table: a marker code whole, any other code reduced
// to its value (bits 15..0).
int32_t aRefOutputNameToCode(const char* name, int unit);
// The name of the code a whole number names, else the number with
// "%0.7G": a fraction (2.5), a value beyond the codes and a value that is
// not finite ("NAN", "INF") print as numbers.
std::string aRefOutputValueToText(float value, int unit);
