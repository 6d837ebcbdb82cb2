// The AI value-name dictionary: the names of the coded AI property values
// (modes, input types, filter characteristics, output sources ...). A code
// is (kind << 16) | n; kind 0x7FFF holds the markers of every kind.
#pragma once

#include <cstdint>

#include "ValueText.h"

// Built once on the first call, then only read.
const ValueNameDictionary& aiValueNames();

// The name of code | kindMask (kindMask 0 or 0xFFFF0000: the code alone);
// "" when no entry has that code.
const char* getAIPropertyCodeName(uint32_t code, uint32_t kindMask);

// The n of the first entry of that name (case ignored) in the kind of
// kindMask (0xFFFF0000: any kind, first in name order), a marker whole, or
// 0x7FFFF800 for a null or unknown name or none of that kind.
uint32_t getAIPropertyCodeFromName(const char* name, uint32_t kindMask);
