// The splitter of result texts such as "12,5 mV" into a number and a unit,
// for the report formatters that add and subtract such values.
#pragma once
#include <string>

namespace uni {

// True when the whole text is a number (sign, decimal point or comma,
// exponent) optionally followed by a unit; then `value` and `unit` (without
// the blanks around it) are written. False, with neither written, for any
// other text, and for a number written with a thousands separator
// ("1,234.5 V"): its reading would be a wrong number with a unit that begins
// with the rest of it.
bool splitValueAndUnit(const std::string& text, double& value, std::string& unit);

}  // namespace uni
