// Whole-text number reads for document values.
#include "exq/number_text.h"

#include <cctype>
#include <charconv>

namespace exq {
namespace {

// Without the C library's white space at both ends.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// from_chars over the whole of `digits`, which must begin with a digit of
// the base (from_chars itself would take a leading minus).
template <typename Number>
bool readWhole(std::string_view digits, int base, Number& value) {
  if (digits.empty() || digits.front() == '-' || digits.front() == '+') return false;
  const char* last = digits.data() + digits.size();
  const auto [end, error] = std::from_chars(digits.data(), last, value, base);
  return error == std::errc() && end == last;
}

}  // namespace

std::uint32_t readHexNumber(std::string_view text) {
  text = trimmed(text);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  std::uint32_t value = 0;
  return readWhole(text, 16, value) ? value : 0;
}

std::uint32_t readUnsignedNumber(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint32_t value = 0;
  return readWhole(text, 10, value) ? value : 0;
}

std::int32_t readSignedNumber(std::string_view text, std::int32_t fallback) {
  text = trimmed(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
  // The magnitude as 64 bits, so that the lowest value reads too.
  std::int64_t magnitude = 0;
  if (!readWhole(text, 10, magnitude)) return fallback;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return fallback;
  return static_cast<std::int32_t>(value);
}

bool parseWholeInt32(const std::string& text, std::int32_t& value) {
  const std::size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  // from_chars takes a minus but no plus.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  std::int32_t read = 0;
  const auto [end, error] = std::from_chars(first, last, read);
  if (error != std::errc() || end != last) return false;
  value = read;
  return true;
}

}  // namespace exq
