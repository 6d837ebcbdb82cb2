#include "CNumeric.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <cstring>

namespace cnumeric {

namespace {

locale_t cLocale() {
  // Created once, never freed: it lives as long as the process.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// A plain decimal number (an optional '-', digits with an optional point and
// exponent) read by from_chars: the same correctly rounded value as strtof
// gives, without its locale and hex handling. Null when the text is of
// another form or out of the float range; strtof decides those.
const char* readPlainDecimalFloat(const char* text, float& out) {
  const bool negative = *text == '-';
  const char* digits = negative ? text + 1 : text;
  const bool startsNumber =
      (*digits >= '0' && *digits <= '9') || (*digits == '.' && digits[1] >= '0' && digits[1] <= '9');
  if (!startsNumber || (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) return nullptr;
  // Up to seven digits not followed by a point or an exponent (the usual
  // number of a property text) name an integer below 2^24, which a float
  // holds exactly.
  uint32_t whole = 0;
  const char* end = digits;
  while (end - digits < 8 && *end >= '0' && *end <= '9') whole = whole * 10 + static_cast<uint32_t>(*end++ - '0');
  if (end - digits <= 7 && *end != '.' && *end != 'e' && *end != 'E') {
    out = negative ? -static_cast<float>(whole) : static_cast<float>(whole);
    return end;
  }
  while (*end != '\0') ++end;
  float value = 0.0f;
  const auto res = std::from_chars(digits, end, value, std::chars_format::general);
  if (res.ec != std::errc()) return nullptr;
  out = negative ? -value : value;
  return res.ptr;
}

}  // namespace

const char* readFloat(const char* text, float& out) {
  if (const char* end = readPlainDecimalFloat(text, out)) return end;
  char* end = nullptr;
  const float value = strtof_l(text, &end, cLocale());
  if (end == text) {
    return nullptr;
  }
  out = value;
  return end;
}

std::string_view formatFixed(double value, int precision, char* buf, std::size_t size) {
  const auto res = std::to_chars(buf, buf + size, value, std::chars_format::fixed, precision);
  if (res.ec != std::errc()) {
    return {};
  }
  return {buf, static_cast<std::size_t>(res.ptr - buf)};
}

std::string_view formatG(double value, char* buf, std::size_t size) {
  // to_chars with the general format and a precision is "%.*g" in the C locale.
  const auto res = std::to_chars(buf, buf + size, value, std::chars_format::general, 6);
  if (res.ec != std::errc()) {
    return {};
  }
  for (char* p = buf; p != res.ptr; ++p) {
    if (*p >= 'a' && *p <= 'z') {
      *p = static_cast<char>(*p - 'a' + 'A');
    }
  }
  return {buf, static_cast<std::size_t>(res.ptr - buf)};
}

std::string_view trimTrailingZeros(std::string_view text) {
  if (text.find('.') == std::string_view::npos) {
    return text;
  }
  while (!text.empty() && text.back() == '0') {
    text.remove_suffix(1);
  }
  return text;
}

CText::CText(std::string_view part) : data_(small_) {
  if (part.size() >= sizeof(small_)) {
    data_ = new char[part.size() + 1];
  }
  std::memcpy(data_, part.data(), part.size());
  data_[part.size()] = '\0';
}

CText::~CText() {
  if (data_ != small_) {
    delete[] data_;
  }
}

}  // namespace cnumeric
