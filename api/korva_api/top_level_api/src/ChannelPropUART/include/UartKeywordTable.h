// The UART keyword table: the value names of the UART (GNSS receiver port)
// channel properties ("NMEA", "tc20", "1 MHzcount", "Glide", "EGNOS" ...).
// A code is (group << 16) | value; codes from 0x7FFF0000 up are markers of
// every group. Group 0x00 holds "NoConfig" of the NMEA update rates.
#pragma once

#include <cstdint>

#include "ValueText.h"

// The entries in table order, the last one the end entry {0x7FFFF800, ""}.
const CodeNameRow* getUARTKeywordTable();
inline constexpr int kUartKeywordCount = 62;

// The value (bits 15..0) of the first entry of that name (case ignored) in
// the group of context (context = group << 16; 0xFFFF0000: every group); a
// marker whole; 0x7FFFF800 for a name the group does not hold. Group
// entries come before the markers, so "Auto" of group 0x0E is its value 2.
uint32_t lookupUARTKeywordCode(const char* name, uint32_t context);
