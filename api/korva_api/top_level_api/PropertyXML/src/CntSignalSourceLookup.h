// The value-name lookup of the counter signal sources' "Threshold" and
// "ReTrigger" values. Their values are numbers or the markers "Auto" and
// "Off"; every other name of the counter keyword table is refused. The
// counter table names "Auto" in its sub-channel input group, ahead of the
// marker, so a plain any-group lookup would answer 3 and the float reader
// would drop a documented "Auto"; this lookup answers the marker names
// first.
#pragma once

#include <cstdint>

// The marker of "PARAM_NOT_KNOWN", "PARAM_NOT_USED", "Auto" or "Off" (case
// ignored); otherwise the counter keyword lookup: the value (bits 15..0) of
// the first entry of that name in the group of context (0xFFFF0000: every
// group), 0x7FFFF800 for no name of the table.
uint32_t lookupCntSignalSourceCode(const char* name, uint32_t context);
