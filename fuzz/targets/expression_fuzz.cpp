// Fuzzes the availability expressions of the board descriptions: the
// parser, then the evaluation over a checker whose settings read a number,
// a word and a failure.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "AvailabilityChecker.h"
#include "math_expr/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  math_expr::parse(text);
  Prop::SettingMap settings;
  settings["Range"] = Prop::Setting{"AI0", "", "rangemax", "V"};
  settings["Mode"] = Prop::Setting{"AI0", "", "Mode", "NoUnit"};
  settings["Gone"] = Prop::Setting{"AI9", "", "Mode", "NoUnit"};
  AvailabilityChecker checker([](const std::string& target, const std::string& item, std::string& value) {
    if (target != "BoardID0/AI0") return 100008;
    value = item.rfind("rangemax", 0) == 0 ? "10" : "Voltage";
    return 0;
  });
  checker.setContext(settings, 0);
  try {
    checker.evaluate(text);
  } catch (const std::runtime_error&) {
    // an unknown function of one to three arguments: the caller's to report
  }
  return 0;
}
