// The loading and look-up of an expression's board variables.
#include "AvailabilityChecker.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The whole text as a finite number; NaN otherwise.
double wholeNumber(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return kNoValue;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return kNoValue;
  return value;
}

}  // namespace

void AvailabilityChecker::setContext(const Prop::SettingMap& settings, int board) {
  for (const auto& [name, setting] : settings) {
    std::string target = "BoardID" + std::to_string(board) + "/" + setting.Type;
    if (!setting.Path.empty()) target += "/" + setting.Path;
    const std::string item = setting.Item + "[asUnit(" + setting.Unit + ")]";
    std::string text;
    values_[name] = reader_(target, item, text) == 0 ? wholeNumber(text) : kNoValue;
  }
}

double AvailabilityChecker::variableValue(std::string_view name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? kNoValue : found->second;
}
