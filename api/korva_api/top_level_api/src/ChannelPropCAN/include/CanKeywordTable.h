// The CAN keyword table: the value names of the CAN and CAN FD channel
// properties ("HighSpeed", "True", "10 MHzCount", "OnPoll" ...). A code is
// (group << 16) | value; codes from 0x7FFF0000 up are markers of every group.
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
