// Strict number readers for description texts: the whole text must be the
// number, without blanks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace description_text {

bool equalsNoCase(std::string_view a, std::string_view b);
// Optional "+" or "-", then decimal digits; nullopt outside int32.
std::optional<std::int32_t> parseSignedDecimal(std::string_view text);
// Decimal digits only; nullopt beyond 32 bits.
std::optional<std::uint32_t> parseUnsignedDecimal(std::string_view text);
// A finite floating-point number (no trailing exponent marker or sign).
std::optional<double> parseDouble(std::string_view text);
// "0x" or "0X" and hexadecimal digits; nullopt beyond 32 bits.
std::optional<std::uint32_t> parsePrefixedHex(std::string_view text);
// Hexadecimal digits with or without the prefix.
std::optional<std::uint32_t> parseHex(std::string_view text);

}  // namespace description_text
