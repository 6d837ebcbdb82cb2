// Logical range -> amplifier range, one conversion per group of measurement
// modes, and the board entry point.
#include <cmath>

#include "AiRangeChecks.h"
#include "AmplifierRangeSupport.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "Linearization.h"
#include "korva_core/Seams.h"
#include "signatures/RangeSignatures.h"

namespace amplifierrange {
namespace {

struct AmplifierSide {
  float low = 0.0f;
  float high = 0.0f;
  float offset = 0.0f;
};

void storeAmplifierSide(BOARD_AI_CHANNEL_PROP& record, const AmplifierSide& side) {
  record.HWRangeMin = side.low;
  record.HWRangeMax = side.high;
  record.HWInputOffset = side.offset;
}

bool logicalEndsIn(const BOARD_AI_CHANNEL_PROP& record, uint32_t unit, float& low, float& high) {
  return convertInto(VALUEUNIT{record.RangeMin, record.RangeUnit}, unit, low) &&
         convertInto(VALUEUNIT{record.RangeMax, record.RangeUnit}, unit, high);
}

int LogicalVoltageToAmplifier(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalVoltageToAmplifier", record);
  float low = 0.0f;
  float high = 0.0f;
  if (!logicalEndsIn(record, kUnitV, low, high)) return ERROR_AI_RANGE_NOT_VALID;
  if (!context.haveBoards) return ERR_INTERNAL_ERROR;
  const bool iepeBias =
      context.archetype == kArchetype43xxMulti && record.Mode == kModeIepe && record.InputType == kInputTypeIepeBias;
  const float x = iepeBias ? 1.0f / 11.0f : 1.0f;
  storeAmplifierSide(record, {low * x, high * x, inputOffsetIn(record, kUnitV)});
  return ERR_NONE;
}

int LogicalOhmToAmplifier(BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalOhmToAmplifier", record);
  float current = 0.0f;
  if (!convertInto(excitationOf(record), kUnitA, current)) return ERROR_AI_EXCITATION_NOT_VALID;
  float low = 0.0f;
  float high = 0.0f;
  if (!logicalEndsIn(record, kUnitOhm, low, high)) return ERROR_AI_RANGE_NOT_VALID;
  AmplifierSide side;
  side.high = current * high;
  side.low = std::fabs(low) == std::fabs(high) ? -side.high : current * low;
  side.offset = current * inputOffsetIn(record, kUnitOhm);
  storeAmplifierSide(record, side);
  return ERR_NONE;
}

// The bridge range is read as mV whatever its unit; the unit only has to
// match the excitation's kind.
int bridgeExcitation(const BOARD_AI_CHANNEL_PROP& record, float& e) {
  const VALUEUNIT excitation = excitationOf(record);
  if (isOfKind(excitation, kUnitV)) {
    if (record.RangeUnit != kUnitMilliVPerV) return ERROR_AI_RANGE_NOT_VALID;
    return convertInto(excitation, kUnitV, e) ? ERR_NONE : ERROR_AI_EXCITATION_NOT_VALID;
  }
  if (isOfKind(excitation, kUnitA)) {
    if (record.RangeUnit != kUnitMilliVPerMilliA) return ERROR_AI_RANGE_NOT_VALID;
    return convertInto(excitation, kUnitMilliA, e) ? ERR_NONE : ERROR_AI_EXCITATION_NOT_VALID;
  }
  return ERROR_AI_EXCITATION_NOT_VALID;
}

int LogicalBridgeToAmplifier(BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalBridgeToAmplifier", record);
  float e = 0.0f;
  if (const int result = bridgeExcitation(record, e); result != ERR_NONE) return result;
  float low = record.RangeMin;
  float high = record.RangeMax;
  float offset = record.InputOffset == 2147482624.0f ? 0.0f : record.InputOffset;
  if (record.Excitation != 0.0f) {
    low *= e;
    high *= e;
    offset *= e;
  }
  const auto volts = [](float mV) { return convertValueUnit(VALUEUNIT{mV, kUnitMilliV}, kUnitV).Val; };
  storeAmplifierSide(record, {volts(low), volts(high), volts(offset)});
  return ERR_NONE;
}

int LogicalPotentiometerToAmplifier(BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalPotentiometerToAmplifier", record);
  float low = 0.0f;
  float high = 0.0f;
  // A range or excitation of another kind is refused, not taken as 0.
  if (!logicalEndsIn(record, kUnitPercent, low, high)) return ERROR_AI_RANGE_NOT_VALID;
  float e = 0.0f;
  if (!convertInto(excitationOf(record), kUnitV, e)) return ERROR_AI_EXCITATION_NOT_VALID;
  // The offset in percent of the excitation, as the range ends are.
  storeAmplifierSide(record, {low * e / 100.0f - e * 0.5f, high * e / 100.0f - e * 0.5f,
                              inputOffsetIn(record, kUnitPercent) * e / 100.0f});
  return ERR_NONE;
}

int LogicalExcVoltToAmplifier(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalExcVoltToAmplifier", record);
  float low = 0.0f;
  float high = 0.0f;
  if (!logicalEndsIn(record, kUnitV, low, high)) return ERROR_AI_RANGE_NOT_VALID;
  float f = 1.0f;
  if (getExcVoltFactor(context, record, f) != ERR_NONE) return ERR_INTERNAL_ERROR;
  storeAmplifierSide(record, {low * f, high * f, inputOffsetIn(record, kUnitV) * f});
  return ERR_NONE;
}

int currentToAmplifierWithShunt(const AmplifierRangeContext& context, float minimum, float maximum,
                                BOARD_AI_CHANNEL_PROP& record) {
  float r = 0.0f;
  if (!convertInto(valueOf(record.ShuntResistance), kUnitOhm, r)) return ERROR_AI_RANGE_NOT_VALID;
  if (!context.haveBoards) return ERR_INTERNAL_ERROR;
  const bool monitor = (context.archetype == kArchetype43xxMulti || context.archetype == kArchetype5212Multi ||
                        context.archetype == kArchetype43xxAcc) &&
                       record.Mode == kModeExcCurrentMonitor;
  const float k = monitor ? 50.0f : 1.0f;
  AmplifierSide side;
  side.high = r * maximum;
  side.low = std::fabs(maximum) == std::fabs(minimum) ? -side.high : r * minimum;
  side.low *= k;
  side.high *= k;
  side.offset = r * inputOffsetIn(record, kUnitA) * k;
  storeAmplifierSide(record, side);
  return ERR_NONE;
}

// The amplifier measures the current itself: the range in A, and no
// offset left over from an earlier conversion.
int currentToAmplifierWithoutShunt(float minimum, float maximum, BOARD_AI_CHANNEL_PROP& record) {
  storeAmplifierSide(record, {minimum, maximum, 0.0f});
  return ERR_NONE;
}

int LogicalCurrentToAmplifier(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalCurrentToAmplifier", record);
  if (context.usesShuntResult != ERR_NONE) return context.usesShuntResult;
  float low = 0.0f;
  float high = 0.0f;
  if (!logicalEndsIn(record, kUnitA, low, high)) return ERROR_AI_RANGE_NOT_VALID;
  return context.usesShunt ? currentToAmplifierWithShunt(context, low, high, record)
                           : currentToAmplifierWithoutShunt(low, high, record);
}

}  // namespace

// The gain of the output modes without shunt: "AmplRangeMax" over
// "ProgMax" (in the range unit, taken in A); false when either is missing
// or the quotient is no number.
bool outputCurrentGain(const BOARD_AI_CHANNEL_PROP& record, const Prop::Property& rangeProperty, float& gain) {
  const Prop::ValueVariant* amplMax = rangeProperty.findAttribute("AmplRangeMax");
  const Prop::ValueVariant* progMax = rangeProperty.findAttribute("ProgMax");
  if (!amplMax || !progMax) return false;
  float progMaxA = 0.0f;
  if (!convertInto(VALUEUNIT{progMax->asFloat(), record.RangeUnit}, kUnitA, progMaxA) || progMaxA == 0.0f) {
    return false;
  }
  gain = amplMax->asFloat() / progMaxA;
  return std::isfinite(gain) && gain != 0.0f;
}

namespace {

int LogicalCurrentToAmplifierNoShunt(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalCurrentToAmplifierNoShunt", record);
  float low = 0.0f;
  float high = 0.0f;
  if (!logicalEndsIn(record, kUnitA, low, high)) return ERROR_AI_RANGE_NOT_VALID;
  if (!context.haveBoards) return ERR_INTERNAL_ERROR;
  float g = 0.0f;
  if (!outputCurrentGain(record, context.rangeProperty, g)) return ERROR_AI_RANGE_NOT_VALID;
  storeAmplifierSide(record, {low * g, high * g, inputOffsetIn(record, kUnitA)});
  return ERR_NONE;
}

int LogicalTemperatureToAmplifier(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalTemperatureToAmplifier", record);
  float current = 0.0f;
  if (!convertInto(excitationOf(record), kUnitA, current)) return ERROR_AI_EXCITATION_NOT_VALID;
  if (!context.rtdElectricalBounds) return ERR_FUNCTION_NOT_IMPLEMENTED;
  const double offset = record.InputOffset == 2147482624.0f ? 0.0 : record.InputOffset;
  double rLow = 0.0;
  double rHigh = 0.0;
  double res0 = 0.0;
  const int lookup = context.rtdElectricalBounds(record.RangeMin + offset, record.RangeMax + offset, rLow, rHigh, res0);
  if (lookup != ERR_NONE) return lookup;
  float r0 = 0.0f;
  // A table or sensor without nominal resistance would divide by zero.
  if (!convertInto(valueOf(record.SensorRes0), kUnitOhm, r0) || res0 == 0.0 || !std::isfinite(res0)) {
    return ERR_INTERNAL_ERROR;
  }
  storeAmplifierSide(
      record, {static_cast<float>(current * rLow / res0 * r0), static_cast<float>(current * rHigh / res0 * r0), 0.0f});
  return ERR_NONE;
}

// The KAD charge (pC) and voltage (V) forms.
int LogicalKADToAmplifierRange(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record, bool charge) {
  korva_trace::AmplifierBoardRecordTrace trace(
      getDevLogger(), 4, __FILE__, __LINE__,
      charge ? "amplifierrange::LogicalKADChargeToAmplifierRange" : "amplifierrange::LogicalKADVoltageToAmplifierRange",
      context.board, context.channel, record);
  if (context.adapterResult != ERR_NONE) return context.adapterResult;
  const IfKADData* adapter = context.adapter.get();
  if (!adapter) return WARNING_AI_MODE_KAD_NO_KAD_DATA;
  const uint32_t unit = charge ? kUnitPicoC : kUnitV;
  int result = ERR_NONE;
  VALUEUNIT inputMin{};
  VALUEUNIT inputMax{};
  float inMin = 0.0f;
  float inMax = 0.0f;
  float upper = 0.0f;
  float lower = 0.0f;
  double hwHigh = 0.0;
  double hwLow = 0.0;
  const float offset = charge ? 0.0f : (record.InputOffset == 2147482624.0f ? 0.0f : record.InputOffset);
  if (charge ? !adapter->isChargeAdapter() : !adapter->isVoltageAdapter()) {
    result = ERROR_AI_MODE_NOT_VALID;
  } else if (!getKADInputRange(inputMin, inputMax, adapter->getType()) || !convertInto(inputMin, unit, inMin) ||
             !convertInto(inputMax, unit, inMax)) {
    result = ERR_INTERNAL_ERROR;
  } else if (!convertInto(VALUEUNIT{record.RangeMax + offset, record.RangeUnit}, unit, upper) ||
             !convertInto(VALUEUNIT{record.RangeMin + offset, record.RangeUnit}, unit, lower)) {
    result = ERR_INTERNAL_ERROR;
  } else if (!lineThrough(inMin, adapter->getMinPhysVal(), inMax, adapter->getMaxPhysVal(), upper, hwHigh) ||
             !lineThrough(inMin, adapter->getMinPhysVal(), inMax, adapter->getMaxPhysVal(), lower, hwLow)) {
    result = ERR_INTERNAL_ERROR;
  } else {
    storeAmplifierSide(record, {static_cast<float>(hwLow), static_cast<float>(hwHigh), 0.0f});
  }
  logConversionResult(trace, result);
  return result;
}

int LogicalKADTableToAmplifierRange(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record, bool rtd) {
  korva_trace::AmplifierBoardRecordTrace trace(
      getDevLogger(), 4, __FILE__, __LINE__,
      rtd ? "amplifierrange::LogicalTempKADRTDToAmplifierRange" : "amplifierrange::LogicalTempKADTermToAmplifierRange",
      context.board, context.channel, record);
  if (context.adapterResult != ERR_NONE) return context.adapterResult;
  const IfKADData* adapter = context.adapter.get();
  if (rtd && !adapter) return WARNING_AI_MODE_KAD_NO_KAD_DATA;
  if (adapter && (rtd ? !adapter->isRTDAdapter() : !adapter->isThermocoupleAdapter())) return ERROR_AI_MODE_NOT_VALID;
  if (!context.kadLinearizedRange) return ERR_FUNCTION_NOT_IMPLEMENTED;
  BOARD_AI_CHANNEL_PROP converted = record;
  const int result = context.kadLinearizedRange(converted, adapter);
  if (result <= 0) {
    storeAmplifierSide(record, {converted.HWRangeMin, converted.HWRangeMax, converted.HWInputOffset});
  }
  if (result == ERR_NONE && !adapter) return WARNING_AI_MODE_KAD_NO_KAD_DATA;
  return result;
}

bool rangeIsOfVoltageKind(const BOARD_AI_CHANNEL_PROP& record) {
  return isOfKind(VALUEUNIT{record.RangeMin, record.RangeUnit}, kUnitV);
}

}  // namespace

int convertLogicalToAmplifier(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::LogicalRangeToAmplifierRange", record);
  int result = ERR_NONE;
  bool logHere = false;
  switch (conversionOfMode(record, true)) {
    case RangeConversion::None:
      return ERR_NONE;
    case RangeConversion::Voltage:
      result = LogicalVoltageToAmplifier(context, record);
      logHere = true;
      break;
    case RangeConversion::Resistance:
      result = LogicalOhmToAmplifier(record);
      logHere = true;
      break;
    case RangeConversion::RtdTemperature:
      result = LogicalTemperatureToAmplifier(context, record);
      break;
    case RangeConversion::Bridge:
      result = LogicalBridgeToAmplifier(record);
      logHere = true;
      break;
    case RangeConversion::Current:
      result = LogicalCurrentToAmplifier(context, record);
      logHere = record.Mode == kModeIepe;
      break;
    case RangeConversion::Potentiometer:
      result = LogicalPotentiometerToAmplifier(record);
      break;
    case RangeConversion::ExcVoltMonitor:
      result = LogicalExcVoltToAmplifier(context, record);
      break;
    case RangeConversion::KadThermocouple:
      result = LogicalKADTableToAmplifierRange(context, record, false);
      break;
    case RangeConversion::KadRtd:
      result = LogicalKADTableToAmplifierRange(context, record, true);
      break;
    case RangeConversion::KadVoltage:
      result = LogicalKADToAmplifierRange(context, record, false);
      break;
    case RangeConversion::KadCharge:
      result = LogicalKADToAmplifierRange(context, record, true);
      break;
    case RangeConversion::VoltageOrCurrent: {
      korva_trace::AmplifierRecordTrace part(getDevLogger(), 4, __FILE__, __LINE__,
                                             "amplifierrange::LogicalVoltageOrCurrentToAmplifier", record);
      result = rangeIsOfVoltageKind(record) ? LogicalVoltageToAmplifier(context, record)
                                            : LogicalCurrentToAmplifierNoShunt(context, record);
      logHere = true;
      break;
    }
    case RangeConversion::NoWay:
    case RangeConversion::NotBuilt:
      result = ERR_INTERNAL_ERROR;
      logHere = true;
      break;
  }
  if (logHere) logConversionResult(trace, result);
  {
    korva_trace::AmplifierRecordTrace finalStep(getDevLogger(), 4, __FILE__, __LINE__,
                                                "amplifierrange::DeterminFinalAmpliferRange", record);
    record.AmplRange = std::max(std::fabs(record.HWInputOffset + record.HWRangeMax),
                                std::fabs(record.HWInputOffset + record.HWRangeMin));
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Amplifiersettings");
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " float AiChnProp.HWRangeMax = {:f},", record.HWRangeMax);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " float AiChnProp.HWRangeMin = {:f},", record.HWRangeMin);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " float AiChnProp.HWInputOffset = {:f},", record.HWInputOffset);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " float AiChnProp.AmplRange = {:f},", record.AmplRange);
  return result;
}

AmplifierRangeContext makeAmplifierRangeContext(int board, int channel, const BOARD_AI_CHANNEL_PROP& record,
                                                bool toAmplifier) {
  AmplifierRangeContext context;
  context.board = board;
  context.channel = channel;
  KorvaBoardMgr* manager = nullptr;
  try {
    manager = &getBoardMgr();
  } catch (const std::runtime_error&) {
    context.haveBoards = false;
    return context;
  }
  context.archetype = manager->getBoard(board)->getArchetype();
  const RangeConversion conversion = conversionOfMode(record, toAmplifier);
  switch (conversion) {
    case RangeConversion::Current:
      context.usesShuntResult = korva_seams::calAccessUsesShunt(board, channel, context.usesShunt);
      break;
    case RangeConversion::VoltageOrCurrent:
      context.rangeProperty = airangechecks::FindRangeProp(board, channel, record);
      break;
    case RangeConversion::KadVoltage:
    case RangeConversion::KadCharge:
    case RangeConversion::KadRtd:
    case RangeConversion::KadThermocouple:
      context.adapterResult = korva_seams::kadAdapterData(board, channel, context.adapter);
      context.kadLinearizedRange = [board, channel](BOARD_AI_CHANNEL_PROP& r, const IfKADData* adapter) {
        return KorvaLinearization::kadLinearizedRange(board, channel, r, adapter);
      };
      break;
    case RangeConversion::RtdTemperature:
      context.rtdElectricalBounds = [board, &record](double low, double high, double& rLow, double& rHigh,
                                                     double& res0) {
        return KorvaLinearization::rtdElectricalBoundsOfBoard(board, record, low, high, rLow, rHigh, res0);
      };
      context.rtdPhysicalBounds = [board, &record](double rLow, double rHigh, double& low, double& high) {
        return KorvaLinearization::rtdPhysicalBoundsOfBoard(board, record, rLow, rHigh, low, high);
      };
      break;
    default:
      break;
  }
  return context;
}

int LogicalRangeToAmplifierRange(int board, int channel, BOARD_AI_CHANNEL_PROP& record) {
  const AmplifierRangeContext context = makeAmplifierRangeContext(board, channel, record, true);
  return convertLogicalToAmplifier(context, record);
}

}  // namespace amplifierrange
