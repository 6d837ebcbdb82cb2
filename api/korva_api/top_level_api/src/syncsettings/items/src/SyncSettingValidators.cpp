// The parts of the synchronisation setting validators that do not depend on
// the direction.
#include "SyncSettingValidators.h"

#include <boost/lexical_cast.hpp>
#include <cmath>
#include <exception>
#include <limits>
#include <string_view>

int indexOfOrAlias(const Prop::IDElementVec& allowed, const Prop::ValueVariant& request, Prop::ValueVariant& aliasOf,
                   uint32_t kindCode, const CodeNameRow* valueNames) {
  const int index = Prop::indexOf(allowed, request);
  if (index != -1) return index;
  for (const Prop::IDElement& value : allowed) {
    const Prop::ValueVariant* alias = value.attributes.find("Alias");
    if (alias == nullptr) continue;
    uint32_t code = nameToCode(alias->toString().c_str(), kindCode, valueNames);
    if (code < 0x7FFF0000u) code &= 0xFFFFu;
    if (Prop::ValueVariant(code) == request) {
      aliasOf = value.value;
      break;
    }
  }
  return -1;
}

int checkScalarSetting(const ScalarSteps& request, const Prop::Property& setting) {
  if (!request.step.hasUnit()) return 12;
  const Prop::ValueVariant* unitName = setting.findAttribute("Unit");
  if (unitName == nullptr) return -99;
  const uint32_t unit = unitFromName(unitName->toString());
  if (!request.step.hasSameUnitKind(unit)) return 12;
  return checkProgMinMax(RationalScalar(request.toScalar().convertTo(unit)), setting);
}

bool parseFloatText(const std::string& text, float& out, float fallback) {
  try {
    out = boost::lexical_cast<float>(text);
    return true;
  } catch (const boost::bad_lexical_cast&) {
    out = fallback;
    return false;
  }
}

FloatSteps wholeStepsRequest(const std::string& text, bool& cut) {
  FloatSteps request;
  float number = 0.0f;
  cut = false;
  if (!parseFloatText(text, number, 0.0f)) {
    request.step = std::numeric_limits<float>::quiet_NaN();
    return request;
  }
  // No count holds an infinity, NaN or a number beyond the counts: one step
  // of it keeps its size and sign for the range check, which refuses it.
  constexpr float kCountLimit = 9.2e18f;  // below 2^63
  if (!std::isfinite(number) || std::fabs(number) >= kCountLimit) {
    request.count = 1;
    request.step = number;
    return request;
  }
  request.count = static_cast<int64_t>(std::trunc(number));
  cut = std::trunc(number) != number;
  return request;
}

ScalarSteps exactStepsRequest(const std::string& text) {
  ScalarSteps request;
  try {
    const Scalar value = parseRationalScalarText(text);
    request.count = value.numerator();
    request.step = Scalar(1, value.denominator(), value.unit());
    request.sourceUnit = value.unit();
  } catch (const std::exception&) {
    request.step = Scalar();
  }
  return request;
}

std::optional<BeyondExactRequest> beyondExactRequest(const std::string& text) {
  double number = 0.0;
  std::string_view rest;
  if (!splitNumberText(text, number, rest) || std::isnan(number)) return std::nullopt;
  const uint32_t unit = unitFromName(rest);
  // Below 2^63: a numerator of every number up to here exists.
  constexpr double kExactLimit = 9.2e18;
  if (unit == UNIT_NONE || (!std::isinf(number) && std::fabs(number) < kExactLimit)) return std::nullopt;
  return BeyondExactRequest{number > 0.0 ? 1 : -1, unit};
}

int beyondExactAnswer(const BeyondExactRequest& request, const Prop::Property& setting, const SettingErrorCodes& codes,
                      std::optional<int32_t> missingLimits) {
  const Prop::ValueVariant* unitName = setting.findAttribute("Unit");
  if (unitName == nullptr) return settingAnswer(missingLimits ? missingLimits : codes.notValid);
  const uint32_t unit = unitFromName(unitName->toString());
  if (unit == UNIT_NONE || unitKindOf(unit) != unitKindOf(request.unit)) return settingAnswer(codes.notValid);
  // Far beyond any limit in the setting's own unit, yet small enough that
  // the limits' fractions compare with it exactly.
  constexpr int64_t kBeyondAnyLimit = 1'000'000'000'000'000;
  const int check = checkProgMinMax(RationalScalar(Scalar(request.sign * kBeyondAnyLimit, 1, unit)), setting);
  if (check != kAdjustedTooHigh && check != kAdjustedTooLow && check != ERR_NONE)
    return rangeAnswer(check, codes, missingLimits);
  return settingAnswer(request.sign > 0 ? codes.tooHigh : codes.tooLow);
}
