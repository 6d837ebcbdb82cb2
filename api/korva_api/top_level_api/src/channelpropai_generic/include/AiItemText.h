// The value texts the AI item handlers read and print: a number item takes
// a number or a marker name, an enumerated item a name of its own kind (or
// a marker name), and a number is the whole text, never a prefix of it
// ("12abc" is no number). The getters print a number, a code's name or a
// value with its unit.
#pragma once

#include <cstdint>
#include <string>

#include "Property.h"
#include "ValueUnit.h"

// The name mask of the marker names alone ("Auto", "Off", "On",
// "PARAM_NOT_USED", "PARAM_NOT_KNOWN").
inline constexpr uint32_t kAiMarkerNamesOnly = 0x7FFF0000u;

// Whether a float field holds a marker code (its integer part is 0x7FFFxxxx).
bool isAiMarkerFloat(float value);

// Whether the text is a marker name ("Auto", "PARAM_NOT_USED", ...); its
// whole code into code.
bool readAiMarkerText(const char* text, uint32_t& code);
// A marker name (its code whole, as a float), else a finite decimal number
// that is the whole text after optional leading white space.
bool readAiNumberText(const char* text, float& value);
// A filter frequency: readAiNumberText, or a number in Hz or another unit
// of frequency ("300 Hz", "1.5 kHz").
bool readAiFrequencyText(const char* text, float& value);
// A marker name (its code whole), else a decimal integer in the 32-bit
// signed range that is the whole text after optional leading white space,
// kept as its unsigned pattern ("-1" gives 4294967295).
bool readAiIntegerText(const char* text, uint32_t& value);
// A name of the kind of kindMask (its n) or a marker name (its code whole);
// else, when numbers is set, an integer as readAiIntegerText reads it.
bool readAiCodeText(const char* text, uint32_t kindMask, bool numbers, uint32_t& value);
// An optional "+" or "-" and decimal digits, nothing before or after, in
// the 32-bit signed range.
bool readAiStrictInteger(const char* text, int32_t& value);

// The name of (stored | kindMask), or of the stored code itself for kindMask
// 0; "" when the dictionary names neither.
std::string aiCodeText(uint32_t stored, uint32_t kindMask);
// A marker by its name, any other value as a number.
std::string aiNumberText(float value);
// "PARAM_NOT_USED" for the marker, else the unsigned decimal number.
std::string aiUnsignedText(uint32_t stored);
// A value with a real unit as "%.6f" without trailing zeros, a blank and
// the unit's name; without a real unit the number alone. false when the
// unit has no name (text untouched).
bool aiValueUnitText(const VALUEUNIT& value, std::string& text);

// Whether the definition lists the value: a marker (or a value without a
// real unit) by its number, a value with unit converted into the
// definition's "Unit" (or as the value with unit itself).
bool aiListHoldsValueUnit(const Prop::Property& property, const VALUEUNIT& value);
