// The checks of requested AI ranges against the allowed ranges of the
// board description and of the offsets against their limits.
#include "AiRangeChecks.h"

#include <cmath>
#include <limits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ReferenceNodes.h"
#include "StringUtils.h"
#include "signatures/RangeSignatures.h"

namespace {

constexpr float kRangeMarkerFloat = 2147482624.0f;

using korva_trace::OffsetLimitsRecordTrace;
using korva_trace::RangeBoardChannelTrace;
using korva_trace::RangePropertyRecordTrace;

// A step's non-zero result, through the function's trace scope.
template <class Scope>
void logRangeResult(Scope& trace, int code) {
  if (code < 0) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
  } else if (code > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  }
}

bool rangeUnitOf(const Prop::Property& p, uint32_t& unit) {
  const Prop::ValueVariant* attribute = p.findAttribute("Unit");
  if (!attribute) return false;
  unit = unitFromName(attribute->toString());
  return true;
}

const Prop::ValueVariant* selectedAttribute(const Prop::AttributeMap* selectedEntry, const Prop::Property& p,
                                            const char* name) {
  const Prop::ValueVariant* v = selectedEntry ? selectedEntry->find(name) : nullptr;
  return v ? v : p.findAttribute(name);
}

float attributeFloat(const Prop::AttributeMap* selectedEntry, const Prop::Property& p, const char* name) {
  const Prop::ValueVariant* v = selectedAttribute(selectedEntry, p, name);
  return v ? v->asFloat() : 0.0f;
}

// An amplifier limit in the base unit of its unit attribute; left as preset
// when no valid unit is given.
void amplifierLimit(float& limit, const Prop::AttributeMap* selectedEntry, const Prop::Property& p, const char* name,
                    const char* unitName) {
  const float number = attributeFloat(selectedEntry, p, name);
  VALUEUNIT unit{0.0f, UNIT_NONE};
  getUnitAttribute(&unit, p, selectedEntry, unitName);
  if (unit.Unit == UNIT_NONE || unit.Unit == UNIT_NONE_MARKER) return;
  limit = toBaseUnit(VALUEUNIT{number, unit.Unit}).Val;
}

bool isRangeMarker(float value) { return value == kRangeMarkerFloat; }

// The limits of the allowed value nearest at or above the range's magnitude.
int lookupRangeLimits(const Prop::Property& p, const BOARD_AI_CHANNEL_PROP& AiChnProp, OffsetLimits& limits) {
  uint32_t unit = 0;
  if (!rangeUnitOf(p, unit)) return ERROR_AI_RANGE_NOT_VALID;
  const float magnitude = std::max(std::fabs(AiChnProp.RangeMax), std::fabs(AiChnProp.RangeMin));
  const VALUEUNIT converted = convertValueUnit(VALUEUNIT{magnitude, AiChnProp.RangeUnit}, unit);
  if (!isValidValueUnit(converted)) return ERROR_AI_RANGE_NOT_VALID;
  const auto nearest = Prop::findNotBelow(p.values, Prop::ValueVariant(converted.Val));
  return getAIOffsetLimits(&limits, p, nearest != p.values.end() ? &nearest->attributes : nullptr);
}

float halfRangeOf(const BOARD_AI_CHANNEL_PROP& r) { return std::fabs((r.RangeMax - r.RangeMin) * 0.5f); }

// No number for a zero-width range, so that every comparison passes.
float outputOffsetOf(const BOARD_AI_CHANNEL_PROP& r) {
  const float h = halfRangeOf(r);
  if (h == 0.0f) return std::numeric_limits<float>::quiet_NaN();
  return (h - r.RangeMax) / h * 100.0f;
}

}  // namespace

int getUnitAttribute(VALUEUNIT* destination, const Prop::Property& rangeProperty,
                     const Prop::AttributeMap* selectedEntry, const char* name) {
  if (!destination || !name) return ERR_PARAM_INVALID;
  const Prop::ValueVariant* text = selectedAttribute(selectedEntry, rangeProperty, name);
  destination->Unit = text ? unitFromName(text->toString()) : UNIT_NONE;
  return ERR_NONE;
}

int getAIOffsetLimits(OffsetLimits* limits, const Prop::Property& p, const Prop::AttributeMap* selectedEntry) {
  if (!limits) return ERR_PARAM_INVALID;
  limits->MinInputOffset = attributeFloat(selectedEntry, p, "MinInputOffset");
  limits->MaxInputOffset = attributeFloat(selectedEntry, p, "MaxInputOffset");
  limits->MinOutputOffset = attributeFloat(selectedEntry, p, "MinOutputOffset");
  limits->MaxOutputOffset = attributeFloat(selectedEntry, p, "MaxOutputOffset");
  limits->MinTotalOffset = attributeFloat(selectedEntry, p, "MinTotalOffset");
  limits->MaxTotalOffset = attributeFloat(selectedEntry, p, "MaxTotalOffset");
  amplifierLimit(limits->AmplRangeMin, selectedEntry, p, "AmplRangeMin", "AmplRangeMinUnit");
  amplifierLimit(limits->AmplRangeMax, selectedEntry, p, "AmplRangeMax", "AmplRangeMaxUnit");
  return ERR_NONE;
}

namespace airangechecks {

Prop::Property selectRangeProp(const Prop::PropertyMap& modeProperties, uint32_t rangeUnit, const std::string& type) {
  const Prop::Property* selected = findFirstPrefixed(modeProperties, "range ", [&](const Prop::Property& candidate) {
    if (rangeUnit != UNIT_NONE) {
      const Prop::ValueVariant* unit = candidate.findAttribute("Unit");
      if (!unit || !isSameUnitKind(VALUEUNIT{0.0f, unitFromName(unit->toString())}, rangeUnit)) return false;
    }
    if (!type.empty()) {
      const Prop::ValueVariant* candidateType = candidate.findAttribute("Type");
      if (!candidateType || !StringUtils::equalsNoCase(candidateType->toString(), type)) return false;
    }
    return true;
  });
  if (selected) return *selected;
  KORVA_LOG(LogDeveloperDebug, "No valid range found");
  return {};
}

Prop::Property FindRangeProp(int boardno, int channelno, const BOARD_AI_CHANNEL_PROP& AiChnProp) {
  RangeBoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "airangechecks::FindRangeProp", boardno,
                               channelno);
  KorvaBoardMgr& manager = getBoardMgr();
  if (boardno < 0 || boardno >= kBoardPropCount || channelno < 0 || channelno >= 32) return {};
  const BOARD_AI_CHANNEL_PROP& stored = g_boardProps[boardno].AiChnProp[channelno];
  const char* mode = GetChannelModeName(g_boardProps[boardno], channelno, Prop::kChannelAI);
  const std::shared_ptr<Prop::Board> model = manager.getBoard(boardno)->getPropBoard();
  if (!model || !mode) return {};
  const Prop::PropertyMap* modeMap = model->findModePropertyMap(channelno, Prop::kChannelAI, mode);
  if (!modeMap) return {};
  return selectRangeProp(*modeMap, AiChnProp.RangeUnit, GetRangeType(*modeMap, stored));
}

std::string GetRangeType(const Prop::PropertyMap& modeMap, const BOARD_AI_CHANNEL_PROP& AiChnSettings) {
  const Prop::Property* referencing = getReferenceNodeType(modeMap, "range");
  if (!referencing) return {};
  const Prop::ValueVariant current = getAiChannelMember(AiChnSettings, getReferenceNodeUnit(modeMap, "range"));
  const auto selected = Prop::find(referencing->values, current);
  if (selected == referencing->values.end()) return {};
  const Prop::ValueVariant* type = selected->attributes.find("Type");
  return type ? type->toString() : std::string();
}

int TestLogicalRange(const Prop::Property& p, BOARD_AI_CHANNEL_PROP& AiChnProp) {
  RangePropertyRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "airangechecks::TestLogicalRange", p,
                                 AiChnProp);
  const int result = testRangeLimits(p, AiChnProp);
  logRangeResult(trace, result);
  return result;
}

int testRangeLimits(const Prop::Property& p, BOARD_AI_CHANNEL_PROP& AiChnProp) {
  RangePropertyRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "airangechecks::testRangeLimits", p, AiChnProp);
  uint32_t unit = 0;
  if (!rangeUnitOf(p, unit)) return ERROR_AI_RANGE_NOT_VALID;
  const VALUEUNIT lower = convertValueUnit(VALUEUNIT{AiChnProp.RangeMin, AiChnProp.RangeUnit}, unit);
  const VALUEUNIT upper = convertValueUnit(VALUEUNIT{AiChnProp.RangeMax, AiChnProp.RangeUnit}, unit);
  if (lower.Unit != upper.Unit || !isValidValueUnit(lower) || !isValidValueUnit(upper)) {
    return ERROR_AI_RANGE_NOT_VALID;
  }
  const Prop::ValueSpan span = valueUnitGreater(absValueUnit(lower), absValueUnit(upper))
                                   ? Prop::ValueSpan{lower.Val, upper.Val}
                                   : Prop::ValueSpan{upper.Val, lower.Val};
  if (Prop::indexOf(p.values, Prop::ValueVariant(span)) >= 0) return ERR_NONE;
  if (!HasProgMinMax(p)) {
    logRangeResult(trace, ERROR_AI_RANGE_NOT_VALID);
    return ERROR_AI_RANGE_NOT_VALID;
  }
  VALUEUNIT newLower{};
  VALUEUNIT newUpper{};
  const int lowerResult = LimitRangeValue(p, VALUEUNIT{AiChnProp.RangeMin, AiChnProp.RangeUnit}, newLower);
  logRangeResult(trace, lowerResult);
  const int upperResult = LimitRangeValue(p, VALUEUNIT{AiChnProp.RangeMax, AiChnProp.RangeUnit}, newUpper);
  logRangeResult(trace, upperResult);
  const int result = mergeErrorCode(lowerResult, upperResult);
  if (result > 0) return result;
  AiChnProp.RangeMin = convertValueUnit(newLower, AiChnProp.RangeUnit).Val;
  AiChnProp.RangeMax = convertValueUnit(newUpper, AiChnProp.RangeUnit).Val;
  return result;
}

int LimitRangeValue(const Prop::Property& p, VALUEUNIT value, VALUEUNIT& result) {
  uint32_t unit = 0;
  if (!rangeUnitOf(p, unit)) return ERROR_AI_RANGE_NOT_VALID;
  const VALUEUNIT converted = convertValueUnit(value, unit);
  if (!isValidValueUnit(converted)) return ERROR_AI_RANGE_NOT_VALID;
  float limited = converted.Val;
  switch (CheckProgMinMax(nullptr, &limited, converted.Val, p)) {
    case kNoProgLimits:
    case kValueNotValid:
      return ERROR_AI_RANGE_NOT_VALID;
    case ERR_NONE:
      result = value;
      return ERR_NONE;
    case kAdjustedTooHigh:
    case kAdjustedTooLow:
      result = convertValueUnit(VALUEUNIT{limited, unit}, value.Unit);
      return WARNING_AI_RANGE_ADJUSTED;
    default:
      return ERR_INTERNAL_ERROR;
  }
}

int TestAmplifierLimits(const Prop::Property& p, const BOARD_AI_CHANNEL_PROP& AiChnProp,
                        BOARD_AI_CHANNEL_PROP& AiChnSettings) {
  RangePropertyRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "airangechecks::TestAmplifierLimits", p,
                                 AiChnProp);
  OffsetLimits limits;
  if (const int lookup = lookupRangeLimits(p, AiChnProp, limits); lookup != ERR_NONE) return lookup;
  const bool maxIsLarger = std::fabs(AiChnSettings.HWRangeMax) > std::fabs(AiChnSettings.HWRangeMin);
  const bool tie = std::fabs(AiChnSettings.HWRangeMax) == std::fabs(AiChnSettings.HWRangeMin);
  float& end = maxIsLarger ? AiChnSettings.HWRangeMax : AiChnSettings.HWRangeMin;
  const float magnitude = std::fabs(end);
  float newMagnitude = magnitude;
  if (limits.AmplRangeMin > magnitude) newMagnitude = limits.AmplRangeMin;
  if (magnitude > limits.AmplRangeMax) newMagnitude = limits.AmplRangeMax;
  if (newMagnitude == magnitude) return ERR_NONE;
  if (tie) {
    AiChnSettings.HWRangeMax = std::copysign(newMagnitude, AiChnSettings.HWRangeMax);
    AiChnSettings.HWRangeMin = std::copysign(newMagnitude, AiChnSettings.HWRangeMin);
  } else {
    end = std::copysign(newMagnitude, end);
  }
  logRangeResult(trace, WARNING_AI_RANGE_ADJUSTED);
  return WARNING_AI_RANGE_ADJUSTED;
}

int TestOffsetLimits(const Prop::Property& p, BOARD_AI_CHANNEL_PROP& AiChnProp, BOARD_AI_CHANNEL_PROP& AiChnSettings) {
  RangePropertyRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "airangechecks::TestOffsetLimits", p,
                                 AiChnProp);
  OffsetLimits limits;
  if (const int lookup = lookupRangeLimits(p, AiChnProp, limits); lookup != ERR_NONE) return lookup;
  const int result = CheckOffsetRanges(limits, AiChnProp, AiChnSettings);
  logRangeResult(trace, result);
  return result;
}

int OutputOffsetCheck(const OffsetLimits& OffLimits, BOARD_AI_CHANNEL_PROP& AiChnProp) {
  OffsetLimitsRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "airangechecks::OutputOffsetCheck", OffLimits,
                                AiChnProp);
  const float o = outputOffsetOf(AiChnProp);
  if (!(o > OffLimits.MaxOutputOffset || o < -OffLimits.MaxOutputOffset)) return ERR_NONE;
  const float q = std::fabs(OffLimits.MaxOutputOffset) / 100.0f;
  const bool minIsLarger = std::fabs(AiChnProp.RangeMin) > std::fabs(AiChnProp.RangeMax);
  const float k = minIsLarger ? AiChnProp.RangeMin : AiChnProp.RangeMax;
  float& other = minIsLarger ? AiChnProp.RangeMax : AiChnProp.RangeMin;
  other = (q - 1.0f) * k / (q + 1.0f);
  return WARNING_AI_RANGE_OUTPUT_OFFSET_ADJUSTED;
}

float InputOffsetPercentage(const BOARD_AI_CHANNEL_PROP& AiChnProp, const BOARD_AI_CHANNEL_PROP& AiChnSettings,
                            float& halfRange) {
  if (isRangeMarker(AiChnSettings.InputOffset)) return 0.0f;
  const float upper = toBaseUnit(VALUEUNIT{AiChnProp.RangeMax, AiChnProp.RangeUnit}).Val;
  const float lower = toBaseUnit(VALUEUNIT{AiChnProp.RangeMin, AiChnProp.RangeUnit}).Val;
  halfRange = std::fabs((upper - lower) * 0.5f);
  const float offset = toBaseUnit(VALUEUNIT{AiChnSettings.InputOffset, AiChnSettings.RangeUnit}).Val;
  return offset / halfRange * 100.0f;
}

int InputOffsetCheck(const OffsetLimits& OffLimits, const BOARD_AI_CHANNEL_PROP& AiChnProp,
                     BOARD_AI_CHANNEL_PROP& AiChnSettings) {
  OffsetLimitsRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "airangechecks::InputOffsetCheck", OffLimits,
                                AiChnProp);
  if (isRangeMarker(AiChnSettings.InputOffset)) return ERR_NONE;
  float halfRange = 0.0f;
  const float i = InputOffsetPercentage(AiChnProp, AiChnSettings, halfRange);
  float factor = 0.0f;
  if (i > OffLimits.MaxInputOffset) {
    factor = std::fabs(OffLimits.MaxInputOffset / 100.0f);
  } else if (i < OffLimits.MinInputOffset) {
    factor = OffLimits.MinInputOffset / 100.0f;
  } else {
    return ERR_NONE;
  }
  // The clamped offset is in the base unit; the field holds the range unit.
  const uint32_t base = makeUnitCode(unitKindOf(AiChnSettings.RangeUnit), 0);
  const VALUEUNIT clamped = convertValueUnit(VALUEUNIT{factor * halfRange, base}, AiChnSettings.RangeUnit);
  AiChnSettings.InputOffset = isValidValueUnit(clamped) ? clamped.Val : factor * halfRange;
  return WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED;
}

int TotalOffsetCheck(const OffsetLimits& OffLimits, const BOARD_AI_CHANNEL_PROP& AiChnProp,
                     const BOARD_AI_CHANNEL_PROP& AiChnSettings) {
  float halfRange = 0.0f;
  const float total = InputOffsetPercentage(AiChnProp, AiChnSettings, halfRange) + outputOffsetOf(AiChnProp);
  if (total > OffLimits.MaxTotalOffset || total < OffLimits.MinTotalOffset) return ERROR_AI_RANGE_TOTAL_OFFSET;
  return ERR_NONE;
}

int CheckOffsetRanges(const OffsetLimits& OffLimits, BOARD_AI_CHANNEL_PROP& AiChnProp,
                      BOARD_AI_CHANNEL_PROP& AiChnSettings) {
  OffsetLimitsRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "airangechecks::CheckOffsetRanges", OffLimits,
                                AiChnProp);
  const int r1 = OutputOffsetCheck(OffLimits, AiChnProp);
  BOARD_AI_CHANNEL_PROP clamped = AiChnSettings;
  const int r2 = InputOffsetCheck(OffLimits, AiChnProp, clamped);
  const int r3 = TotalOffsetCheck(OffLimits, AiChnProp, clamped);
  AiChnSettings.RangeMax = AiChnProp.RangeMax;
  AiChnSettings.RangeMin = AiChnProp.RangeMin;
  logRangeResult(trace, r1);
  logRangeResult(trace, r2);
  logRangeResult(trace, r3);
  return mergeErrorCode(mergeErrorCode(r1, r2), r3);
}

}  // namespace airangechecks
