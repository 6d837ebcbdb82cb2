// The programmable limits of unsigned settings: "ProgMin" and "ProgMax" as
// numbers, or for a "Calculated" property as expressions over board
// settings read at the time of the check.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <regex>

#include "ApiStrCommands.h"
#include "AvailabilityChecker.h"
#include "ChannelPropSupport.h"

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();

std::optional<double> wholeDouble(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A limit text as a number. A whole 32-bit integer keeps its bits as an
// unsigned number, as descriptions write "-1" for the largest value; any
// other number (a fraction such as "125000.5") counts as written.
std::optional<double> limitNumber(const std::string& text) {
  std::size_t digits = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  const bool integer = digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos;
  if (integer) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != ERANGE && value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max()) {
      return static_cast<double>(static_cast<uint32_t>(static_cast<int32_t>(value)));
    }
  }
  return wholeDouble(text);
}

ProgLimitPair orderedPair(double first, double second) {
  if (second < first) std::swap(first, second);
  return {{static_cast<float>(first), UNIT_NONE_MARKER}, {static_cast<float>(second), UNIT_NONE_MARKER}};
}

bool listHoldsValue(const Prop::Property& property, uint32_t value) {
  // The list is looked up with the float of the value; a list written with
  // unsigned entries is asked in their form as well.
  return Prop::indexOf(property.values, Prop::ValueVariant(static_cast<float>(value))) >= 0 ||
         Prop::indexOf(property.values, Prop::ValueVariant(value)) >= 0;
}

}  // namespace

bool isCalculated(const Prop::Property* property) {
  return property && property->findAttribute("Calculated") != nullptr;
}

ProgLimitPair getProgMinMax(int board, const Prop::Property* property) {
  if (!property) return {};
  if (isCalculated(property)) return evaluateProgLimits(board, "ProgMin", "ProgMax", property);
  const Prop::ValueVariant* low = property->findAttribute("ProgMin");
  const Prop::ValueVariant* high = property->findAttribute("ProgMax");
  if (!low || !high) return {};
  const std::optional<double> lowValue = limitNumber(low->toString());
  const std::optional<double> highValue = limitNumber(high->toString());
  if (!lowValue || !highValue) return {};
  return orderedPair(*lowValue, *highValue);
}

bool checkProgMinMax(int board, const Prop::Property* property, uint32_t value) {
  if (!property) return false;
  const float x = static_cast<float>(value);
  bool withinLimits = false;
  if (HasProgMinMax(*property)) {
    const ProgLimitPair limits = getProgMinMax(board, property);
    // Units are not compared; a NaN limit refuses nothing.
    if (x < limits.low.Val || x > limits.high.Val) return false;
    withinLimits = true;
  }
  return withinLimits || listHoldsValue(*property, value);
}

ProgLimitPair evaluateProgLimits(int board, const char* minName, const char* maxName, const Prop::Property* property) {
  if (!property || !minName || !maxName) return {};
  const Prop::ValueVariant* minAttribute = property->findAttribute(minName);
  const Prop::ValueVariant* maxAttribute = property->findAttribute(maxName);
  if (!minAttribute || !maxAttribute) return {};
  const std::string minText = minAttribute->toString();
  const std::string maxText = maxAttribute->toString();
  Prop::SettingMap referenced;
  collectReferencedSettings(property, referenced, minText);
  collectReferencedSettings(property, referenced, maxText);
  AvailabilityChecker checker(InternalGetParamStruct_str);
  checker.setContext(referenced, board);
  const double low = evaluateLimitExpression(checker, minText);
  const double high = evaluateLimitExpression(checker, maxText);
  if (std::isnan(low) || std::isnan(high)) {
    return {{static_cast<float>(low), UNIT_NONE_MARKER}, {static_cast<float>(high), UNIT_NONE_MARKER}};
  }
  return orderedPair(low, high);
}

void collectReferencedSettings(const Prop::Property* property, Prop::SettingMap& into, std::string_view text) {
  if (!property) return;
  for (const auto& [name, setting] : property->settings) {
    if (into.find(name)) continue;
    const std::string quoted = "'" + name + "'";
    if (text.find(quoted) != std::string_view::npos) into[name] = setting;
  }
}

double evaluateLimitExpression(const AvailabilityChecker& checker, const std::string& text) {
  static const char* const kLimitExpression = R"((min|max)\('([a-zA-Z0-9_]*)',\s+([0-9]*)\))";
  const std::regex pattern(kLimitExpression, std::regex::ECMAScript);
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) return wholeDouble(text).value_or(kNoLimit);
  const std::string constantText = match[3].str();
  const double constant = constantText.empty() ? kNoLimit : std::strtod(constantText.c_str(), nullptr);
  const double variable = checker.getValue(match[2].str());
  // A setting the board could not answer leaves the description's
  // constant as the limit: a NaN limit would refuse nothing.
  if (std::isnan(constant)) return kNoLimit;
  if (std::isnan(variable)) return constant;
  return match[1].str() == "min" ? std::min(constant, variable) : std::max(constant, variable);
}
