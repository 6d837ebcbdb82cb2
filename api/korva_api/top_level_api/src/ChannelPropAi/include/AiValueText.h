// The value texts of the AI items: floats and doubles printed as a marker's
// name or a number, the ';' list test of the board property document, and
// the sample list of an analog-output lookup table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
#include "PropertyValue.h"

// The kind mask that admits every kind: only the five markers have names.
inline constexpr uint32_t kAiAnyKind = 0xFFFF0000u;

// The name of the value's integer part (truncated toward zero) when the
// dictionary names it under kindMask, else the value with "%0.7G". Under
// the any-kind mask only the marker codes count as names, so a number that
// happens to equal a value code (65536) prints as a number; a value that is
// not finite or beyond 32 bits always prints as a number.
std::string formatAiFloat(float value, uint32_t kindMask);
// A number as "%0.7G", never a value name: the value of a field that holds
// a value with a unit.
std::string formatAiNumber(float value);
// The same for a double, the number with 17 significant digits ("%.*g").
std::string formatAiDouble(double value, uint32_t kindMask);

// The default of output coefficient index (0..8) of an output mode: the
// default value of the mode's "Coefficient<index>" as a float when it is
// numeric, else the not-used marker 2147482624.0.
float getCoefficientDefault(const Prop::PropertyMap& mode, int index);

// Whether the text of value, lower-cased, is one of the ';'-separated
// elements of the text of list, lower-cased.
bool valueListContains(const Prop::ValueVariant& list, const Prop::ValueVariant& value);

// Parses a lookup-table text: ';'-separated elements (empty ones skipped)
// in one format for the whole list: decimal integers, else hexadecimal
// ("0x" optional), else decimal floats. Integers must lie in the signed
// 24-bit range -8388608..8388607 (hexadecimal as a 32-bit pattern); floats
// in -1..1 become trunc(x * 8388607). false and an empty list when an
// element reads in no format or lies out of range.
bool parseLookupTable(std::vector<int32_t>& samples, std::string_view text);
