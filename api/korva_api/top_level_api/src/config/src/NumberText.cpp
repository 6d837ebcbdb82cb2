#include "NumberText.h"

#include <cctype>
#include <limits>

namespace config_detail {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool parseHex32(const std::string& text, uint32_t& value) {
  std::size_t i = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
  if (i == text.size()) return false;
  uint64_t result = 0;
  for (; i < text.size(); ++i) {
    int digit = hexDigit(text[i]);
    if (digit < 0) return false;
    result = result * 16 + static_cast<uint64_t>(digit);
    if (result > std::numeric_limits<uint32_t>::max()) return false;
  }
  value = static_cast<uint32_t>(result);
  return true;
}

bool parseUnsigned64(const std::string& text, uint64_t& value) {
  if (text.empty()) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (result > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

bool parseUnsigned32(const std::string& text, uint32_t& value) {
  uint64_t wide = 0;
  if (!parseUnsigned64(text, wide) || wide > std::numeric_limits<uint32_t>::max()) return false;
  value = static_cast<uint32_t>(wide);
  return true;
}

bool parseSigned32(const std::string& text, int32_t& value) {
  bool negative = !text.empty() && text[0] == '-';
  std::string digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? text.substr(1) : text;
  uint64_t magnitude = 0;
  if (!parseUnsigned64(digits, magnitude)) return false;
  uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > limit) return false;
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return true;
}

uint64_t leadingUnsigned(const std::string& text) {
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (result > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::numeric_limits<uint64_t>::max();
    result = result * 10 + digit;
  }
  return result;
}

}  // namespace config_detail
