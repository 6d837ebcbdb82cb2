// The CAN and CAN FD keyword tables: the value names of the CAN and CAN FD
// channel properties ("HighSpeed", "True", "10 MHzCount", "OnPoll" ...). A
// code is (group << 16) | value; codes from 0x7FFF0000 up are markers of
// every group. The CAN FD table is a table of its own with the same rows;
// its group 9 names the self-acknowledge switch.
#pragma once

#include <cstdint>

#include "ValueText.h"

// The entries in table order, the last one the end entry {0x7FFFF800, ""}.
const CodeNameRow* getCANKeywordTable();
inline constexpr int kCanKeywordCount = 23;

// The value (bits 15..0) of the first entry of that name (case ignored) in
// the group of context (context = group << 16; 0xFFFF0000: every group); a
// marker whole; 0x7FFFF800 for a name the group does not hold.
uint32_t lookupCANKeywordCode(const char* name, uint32_t context);
// The name of (context | code) in the group of context, or of a marker equal
// to code; "" when no entry names it.
const char* lookupCANKeywordName(uint32_t code, uint32_t context);

// The one mode of the CAN kind, "HighSpeed" in group 1.
inline constexpr uint32_t kCanModeHighSpeed = 0;

const CodeNameRow* getCANFDKeywordTable();
uint32_t lookupCANFDKeywordCode(const char* name, uint32_t context);
const char* lookupCANFDKeywordName(uint32_t code, uint32_t context);
