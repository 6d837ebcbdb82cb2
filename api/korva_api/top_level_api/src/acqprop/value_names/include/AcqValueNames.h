// The acquisition value-name table: the words hosts and the board property
// document use for the coded acquisition settings ("Master", "PosEdge",
// "TRIG3", "True" ...). A code holds the value kind in bits 31..16 and the
// value in bits 15..0; codes from 0x7FFF0000 up are markers of every kind.
#pragma once

#include <cstdint>
#include <string>

#include "ValueText.h"

// The 113 entries in table order, the last one the end entry
// {0x7FFFF800, ""}. Built on the first call; the same array afterwards.
const CodeNameRow* getAcqValueNameTable();
inline constexpr int kAcqValueNameCount = 113;

// The value (bits 15..0) of the first entry of that name (case ignored) in
// the kind kindMask (0xFFFF0000: every kind); a marker whole; 0x7FFFF800
// for an unknown name. A null name gives 0xFFFF.
uint32_t getAcqValueCode(const char* name, uint32_t kindMask);

// The name of the first entry (table order) that is the marker code, or
// whose code is the value code in the kind kindMask (0: the code whole;
// 0xFFFF0000: only markers); "" when none is. As codeToName on the table.
const char* getAcqValueName(uint32_t code, uint32_t kindMask);

// The kind in which a named routing element's text is looked up: "Source"
// 0x50000; "Inverted", "GlitchFilt", "Divider", "DivHigh", "Inverted_Input"
// and "StartSync" 0x60000; any other name 0xFFFF0000. Case is ignored.
uint32_t getRouteItemValueKind(const char* elementName);

// The name of a float value in the kind kindMask when it has one (the
// value truncated to an integer; with 0xFFFF0000 only the markers have
// names), else the value printed with "%0.7G". A value that is not finite
// or lies beyond 32 bits has no name.
std::string formatAcqValue(float value, uint32_t kindMask);
