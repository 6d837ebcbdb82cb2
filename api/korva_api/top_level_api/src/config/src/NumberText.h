// Whole-text number readers of the configuration texts. Each takes the
// whole text or fails; the callers apply their own fallbacks.
#pragma once
#include <cstdint>
#include <string>

namespace config_detail {

// Hexadecimal with or without "0x"/"0X", at most 32 bits.
bool parseHex32(const std::string& text, uint32_t& value);
// Decimal with an optional sign, 32-bit.
bool parseSigned32(const std::string& text, int32_t& value);
// Decimal digits only, 32-bit unsigned.
bool parseUnsigned32(const std::string& text, uint32_t& value);
// Decimal digits only, 64-bit unsigned, no overflow.
bool parseUnsigned64(const std::string& text, uint64_t& value);
// The leading decimal digits of text (0 when there are none), 64-bit
// unsigned, saturating.
uint64_t leadingUnsigned(const std::string& text);

}  // namespace config_detail
