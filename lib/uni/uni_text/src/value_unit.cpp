// The value and unit splitter. The number is read with the C locale's rules
// whatever the user's locale: the pattern takes care of a decimal comma, and
// the conversion is std::from_chars, which no locale reaches (Boost's
// lexical_cast reads with the global locale, under which "12.5" is refused
// in a German one).
#include "uni/value_unit.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cctype>
#include <charconv>
#include <system_error>

namespace uni {
namespace {

const boost::regex& valueUnitPattern() {
  // Compiled once, on first use.
  static const boost::regex pattern(
      R"(\s*(?<value>[+-]?((\d+([\.,](\d+)?)?)|([\.,]\d+))([eE][+\-]?\d+)?)\s*(?<unit>.*?)\s*)", boost::regex::perl);
  return pattern;
}

// A unit that starts with a decimal mark and a digit is the rest of a number
// that held a thousands separator.
bool looksLikeSplitNumber(const std::string& unit) {
  return unit.size() >= 2 && (unit[0] == '.' || unit[0] == ',') && std::isdigit(static_cast<unsigned char>(unit[1]));
}

}  // namespace

bool splitValueAndUnit(const std::string& text, double& value, std::string& unit) {
  boost::smatch match;
  if (!boost::regex_match(text, match, valueUnitPattern())) return false;
  std::string number = match["value"].str();
  std::replace(number.begin(), number.end(), ',', '.');
  std::string rest = match["unit"].str();
  if (looksLikeSplitNumber(rest)) return false;
  // from_chars takes no plus sign; the pattern allows one.
  const char* first = number.data();
  const char* last = first + number.size();
  if (first != last && *first == '+') ++first;
  double converted = 0;
  const auto [end, error] = std::from_chars(first, last, converted);
  if (error != std::errc() || end != last) return false;
  value = converted;
  unit = std::move(rest);
  return true;
}

}  // namespace uni
