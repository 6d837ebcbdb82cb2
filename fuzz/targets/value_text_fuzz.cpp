// Fuzzes the value texts: numbers with units, numbers in an item's unit,
// ranges, bounds, plain numbers and exact rational values with their unit
// texts.
#include <boost/rational.hpp>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Scalar.h"
#include "ValueText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* c = text.c_str();  // up to the first NUL, as the exports pass it
  VALUEUNIT value{};
  parseValueUnitChecked(&value, c);
  float number = 0;
  parseFloatOrKeyword(&number, c);
  float lo = 0;
  float hi = 0;
  parseFloatRange(&lo, &hi, c);
  ValueUnitRange range;
  bool ok = false;
  parseValueUnitRange(&range, c, nullptr, &ok);
  VALUEUNIT low{};
  VALUEUNIT high{};
  parseValueUnitBounds(&low, &high, c);
  float converted = 0;
  valueForAsUnitItem("Range", c, value, &converted);
  double inUnit = 0;
  readNumberInUnit(c, "Hz", inUnit);
  readNumberInUnit(c, "bit/s", inUnit);
  try {
    const std::size_t blank = text.find(' ');
    const Scalar scalar = blank == std::string::npos ? parseRationalScalarText(text)
                                                     : parseRationalScalar(std::string_view(text).substr(0, blank),
                                                                           std::string_view(text).substr(blank + 1));
    std::ostringstream out;
    out << scalar << scalarAsFraction << scalar;
  } catch (const boost::bad_rational&) {
    // a zero denominator is refused by the type itself
  }
  return 0;
}
