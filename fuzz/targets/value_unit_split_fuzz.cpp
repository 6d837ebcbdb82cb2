// Fuzzes the splitter of result texts into a number and a unit: whatever the
// text, a split is either refused with both outputs untouched, or gives a
// finite or infinite number and a unit without blanks at either end that is
// a piece of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "uni/value_unit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double value = 42.0;
  std::string unit = "untouched";
  if (!uni::splitValueAndUnit(text, value, unit)) {
    if (value != 42.0 || unit != "untouched") std::abort();
    return 0;
  }
  if (value != value) std::abort();  // no text the pattern accepts reads as NaN
  if (text.find(unit) == std::string::npos) std::abort();
  if (!unit.empty() && (unit.front() == ' ' || unit.back() == ' ')) std::abort();
  return 0;
}
