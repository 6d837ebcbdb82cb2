// Numbers in the attribute and element texts of the device library's
// documents. A node may send any text there, so a text that is not wholly a
// number of its kind reads as 0, never as an unset or partly read value.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace exq {

// Hexadecimal digits with an optional "0x" or "0X" before them, blanks
// around allowed; 0 for anything else and for more than 32 bits.
std::uint32_t readHexNumber(std::string_view text);
// Decimal digits with an optional "+", blanks around allowed; 0 for
// anything else and for more than 32 bits.
std::uint32_t readUnsignedNumber(std::string_view text);
// Decimal digits with an optional sign, blanks around allowed; `fallback`
// for anything else and outside the signed 32-bit range.
std::int32_t readSignedNumber(std::string_view text, std::int32_t fallback = 0);
// A whole signed 32-bit decimal: an optional sign and digits, no blanks, no
// more; false (value untouched) for anything else.
bool parseWholeInt32(const std::string& text, std::int32_t& value);

}  // namespace exq
