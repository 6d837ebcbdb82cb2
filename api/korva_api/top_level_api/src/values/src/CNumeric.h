// Number reading and writing under the "C" numeric conventions, whatever the
// process locale is. Private to the values module.
#pragma once

#include <cstddef>
#include <string_view>

namespace cnumeric {

// Reads a float the way "%f" of scanf does (leading white space, sign,
// decimal, exponent, hexadecimal, inf and nan forms) from a NUL-terminated
// text. Returns the position behind the number, or nullptr when the text does
// not start with a number.
const char* readFloat(const char* text, float& out);

// Formats like "%.*f" with the given precision. Returns the written view into
// buf (buf needs room for 330 + precision characters for any double).
std::string_view formatFixed(double value, int precision, char* buf, std::size_t size);

// Formats like "%G" (six significant digits, upper case exponent and letters).
std::string_view formatG(double value, char* buf, std::size_t size);

// Removes trailing '0' characters when the text contains a decimal point.
std::string_view trimTrailingZeros(std::string_view text);

// A NUL-terminated copy of a text part: on the stack for short parts.
class CText {
 public:
  explicit CText(std::string_view part);
  ~CText();
  CText(const CText&) = delete;
  CText& operator=(const CText&) = delete;
  const char* c_str() const { return data_; }

 private:
  char small_[96];
  char* data_;
};

}  // namespace cnumeric
