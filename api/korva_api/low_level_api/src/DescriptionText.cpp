/*
 * Compares words and reads numbers in description texts, refusing a number that does not use up
 * the text to its last character. The integer readers settle signs and prefixes themselves and
 * leave digits and range to parseWhole. A caller gets nullopt, never a partial value.
 */
#include "DescriptionText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace description_text {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <typename T>
std::optional<T> parseWhole(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::optional<std::int32_t> parseSignedDecimal(std::string_view text) {
  // from_chars takes a "-" but no "+".
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this, "+-5" would lose its plus and be read as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  return parseWhole<std::int32_t>(text, 10);
}

std::optional<std::uint32_t> parseUnsignedDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '-') return std::nullopt;
  return parseWhole<std::uint32_t>(text, 10);
}

std::optional<double> parseDouble(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.front() == '\t') return std::nullopt;
  // strtod needs a terminated string, which a view does not promise.
  std::string copy(text);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  // Refuses trailing text such as "1.5x", and also "inf", "nan" or an overflow such as "1e999".
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> parsePrefixedHex(std::string_view text) {
  // Three characters at least, so a bare "0x" is refused.
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  text.remove_prefix(2);
  if (text.front() == '-' || text.front() == '+') return std::nullopt;
  return parseWhole<std::uint32_t>(text, 16);
}

std::optional<std::uint32_t> parseHex(std::string_view text) {
  // "0x1F" and "1F" both give 31; a prefixed number that is too large fails again below, at the x.
  if (auto prefixed = parsePrefixedHex(text)) return prefixed;
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  return parseWhole<std::uint32_t>(text, 16);
}

}  // namespace description_text
