// Number texts of the calibration documents, read the way the C library's
// atof, atol and "%lf" scans read them but without regard to the host's C
// locale: a host that calls setlocale must not turn "0.5" into 0.
#pragma once
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace cal::text {

namespace detail {
// The start of the number: leading white space and a '+' skipped.
inline const char* numberStart(const char* text) {
  while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '+' && text[1] != '-' && text[1] != '+') ++text;
  return text;
}
}  // namespace detail

// The number at the start of the text; false (out unchanged) when there is
// none, as a "%lf" scan that converts no value.
template <typename Number>
bool scanLeading(const char* text, Number& out) {
  if (text == nullptr) return false;
  const char* begin = detail::numberStart(text);
  Number value{};
  const auto [end, error] = std::from_chars(begin, begin + std::strlen(begin), value);
  if (error != std::errc() || end == begin) return false;
  out = value;
  return true;
}

// atof: the leading number, 0 when there is none.
inline double leadingDouble(const char* text) {
  double value = 0.0;
  return scanLeading(text, value) ? value : 0.0;
}

// atol: the leading decimal integer, 0 when there is none.
inline long leadingLong(const char* text) {
  long value = 0;
  return scanLeading(text, value) ? value : 0;
}

// A whole decimal integer with an optional sign and nothing else (the rule
// of a lexical conversion); false for any other text.
inline bool wholeInt(const char* text, int& out) {
  if (text == nullptr || *text == '\0') return false;
  const char* begin = (*text == '+' && text[1] != '-') ? text + 1 : text;
  const char* last = text + std::strlen(text);
  int value = 0;
  const auto [end, error] = std::from_chars(begin, last, value);
  if (error != std::errc() || end != last || end == begin) return false;
  out = value;
  return true;
}

// n of a range element's name "ID<n>" (as "ID%d" reads it); false for any
// other name.
inline bool rangeId(const char* name, std::int32_t& id) {
  int value = 0;
  if (std::sscanf(name, "ID%d", &value) != 1) return false;
  id = value;
  return true;
}

}  // namespace cal::text
