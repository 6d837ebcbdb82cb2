// The registrations of the AI, analog-reference and analog-output property
// tables with the library's property table build.
#pragma once

#include <cstdint>

class PropertyTableBuilder;

// The kind of the analog-output coefficient row, which no target selects.
inline constexpr int32_t kAoCoefficientKind = 7;

// The AI table (kind 2): 109 rows.
void registerAiProperties(PropertyTableBuilder& tables);
// The analog-reference table (kind 13, "mode" and "value") and the one-row
// tables of the kinds 5 ("const"), 6 ("lookupcsv") and 7 ("coefficient").
void registerARefProperties(PropertyTableBuilder& tables);
