/*
 * Turns parameter text into numbers and back. The parsers accept a text only if all of it is the
 * number, and otherwise throw a ParameterConversionError that quotes it; the 32-bit ones narrow
 * the 64-bit result of parseWhole.
 */
#include "acq_sim/GeneratorParameters.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace acq_sim {

namespace {

// Folds ASCII letters only, so the process locale has no say in which keys match.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

[[noreturn]] void unreadable(std::string_view text, const char* kind) {
  throw ParameterConversionError("'" + std::string(text) + "' is not " + kind);
}

}  // namespace

bool keyEquals(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (lower(left[i]) != lower(right[i])) return false;
  }
  return true;
}

std::int64_t parseWhole(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // The sizes differ only once a plus was removed. A second sign is refused here, or "+-5" would
  // be read as -5.
  if (digits.empty() || (digits.size() != text.size() && (digits.front() == '+' || digits.front() == '-'))) {
    unreadable(text, "a whole number");
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
  // Parsing stops at the first foreign character, so "12x" leaves end short of the text's end.
  if (error != std::errc() || end != digits.data() + digits.size()) unreadable(text, "a whole number");
  return value;
}

std::int32_t parseInt32(std::string_view text) {
  std::int64_t value = parseWhole(text);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    unreadable(text, "a 32-bit whole number");
  }
  return static_cast<std::int32_t>(value);
}

std::uint32_t parseUInt32(std::string_view text) {
  std::int64_t value = parseWhole(text);
  // Tested before the cast, which would turn -1 into 4294967295.
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) unreadable(text, "an unsigned 32-bit number");
  return static_cast<std::uint32_t>(value);
}

double parseReal(std::string_view text) {
  std::string_view number = text;
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  if (number.empty() || (number.size() != text.size() && (number.front() == '+' || number.front() == '-'))) {
    unreadable(text, "a real number");
  }
  double value = 0.0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  // Comes before the range test: "1e999x" is refused, while "1e999" goes on to become infinity.
  if (end != number.data() + number.size()) unreadable(text, "a real number");
  if (error == std::errc::result_out_of_range) {
    // Still a number, only beyond a double: the C library gives it as
    // infinity or zero with the sign kept.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod_l needs a terminating zero, which a string_view does not promise.
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
  }
  if (error != std::errc()) unreadable(text, "a real number");
  return value;
}

std::string formatWhole(std::int64_t value) { return std::to_string(value); }

std::string formatReal(double value) {
  char text[64];
  // 17 significant digits identify every finite double: 0.1 is written as 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.*g", 17, value);
  return text;
}

}  // namespace acq_sim
