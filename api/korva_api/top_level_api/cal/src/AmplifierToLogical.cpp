// Amplifier range -> logical range: the way back of the forward conversion,
// used when the amplifier limits moved the amplifier range.
#include <cmath>
#include <utility>

#include "AiRangeChecks.h"
#include "AmplifierRangeSupport.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "signatures/RangeSignatures.h"

namespace amplifierrange {

// Computes the logical range ends RangeMin and RangeMax of a channel record from its amplifier
// ends HWRangeMin and HWRangeMax, undoing the scaling of the channel's mode.
// AmplifierRangeToLogicalRange builds a context, convertAmplifierToLogical picks one converter by
// mode, and that converter divides by shunt, gain or excitation, or follows the adapter's line.
// The converters store their ends after their checks have passed, so an error return leaves the
// computed range unwritten. After ERR_NONE the ends are compared with the ranges listed for the
// channel and pulled onto them, which needs the new range to be in the record already.
bool outputCurrentGain(const BOARD_AI_CHANNEL_PROP& record, const Prop::Property& rangeProperty, float& gain);

namespace {

// Both ends from the base unit of a kind into the range unit; false when
// the range unit is of another kind.
bool storeLogicalEnds(BOARD_AI_CHANNEL_PROP& record, float low, float high, uint32_t unit) {
  // Both ends are converted into locals before either is stored, so a failing second conversion
  // cannot leave a record with one new and one old end.
  float lowOut = 0.0f;
  float highOut = 0.0f;
  if (!convertInto(VALUEUNIT{low, unit}, record.RangeUnit, lowOut) ||
      !convertInto(VALUEUNIT{high, unit}, record.RangeUnit, highOut)) {
    return false;
  }
  record.RangeMin = lowOut;
  record.RangeMax = highOut;
  return true;
}

// Takes the amplifier ends as volts and divides them by the input factor x. A RangeUnit that is
// not a voltage makes storeLogicalEnds fail, which is reported as ERROR_AI_RANGE_NOT_VALID. It
// also serves the VoltageOrCurrent case of the dispatcher.
int AmplifierToLocicalVolt(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmplifierToLocicalVolt", record);
  if (!context.haveBoards) return ERR_INTERNAL_ERROR;
  const bool iepeBias =
      context.archetype == kArchetype43xxMulti && record.Mode == kModeIepe && record.InputType == kInputTypeIepeBias;
  // Dividing by 1/11 widens the range elevenfold: an amplifier end of 0.5 V becomes a logical end
  // of 5.5 V. In the other modes x is 1 and the ends pass unscaled.
  const float x = iepeBias ? 1.0f / 11.0f : 1.0f;
  if (!storeLogicalEnds(record, record.HWRangeMin / x, record.HWRangeMax / x, kUnitV)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Wrong Amplifier-To-Logical-Converter used?");
    return ERROR_AI_RANGE_NOT_VALID;
  }
  return ERR_NONE;
}

// With a shunt the amplifier ends are volts across it, so the current is the voltage divided by
// the monitor factor k and the resistance r. For example, 5 V over 10 Ohm gives 0.5 A, and with k
// = 50 it gives 0.01 A.
int AmplifierToLocicalCurrent(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmplifierToLocicalCurrent", record);
  if (!context.haveBoards) return ERR_INTERNAL_ERROR;
  // The shunt is divided out only when the calibration access said one is used.
  if (context.usesShuntResult != ERR_NONE) return context.usesShuntResult;
  // Without a shunt there is nothing to divide out: the amplifier ends are taken as amperes
  // already.
  if (!context.usesShunt) {
    return storeLogicalEnds(record, record.HWRangeMin, record.HWRangeMax, kUnitA) ? ERR_NONE : ERROR_AI_RANGE_NOT_VALID;
  }
  const bool monitor = (context.archetype == kArchetype43xxMulti || context.archetype == kArchetype5212Multi ||
                        context.archetype == kArchetype43xxAcc) &&
                       record.Mode == kModeExcCurrentMonitor;
  const float k = monitor ? 50.0f : 1.0f;
  float r = 0.0f;
  // Written as !(r > 0) so that a NaN resistance is refused together with zero and negative ones;
  // r is the divisor below.
  if (!convertInto(valueOf(record.ShuntResistance), kUnitOhm, r) || !(r > 0.0f)) return ERR_INTERNAL_ERROR;
  return storeLogicalEnds(record, record.HWRangeMin / k / r, record.HWRangeMax / k / r, kUnitA)
             ? ERR_NONE
             : ERROR_AI_RANGE_NOT_VALID;
}

// Used by the VoltageOrCurrent case when the range unit is not a voltage. The gain comes from
// outputCurrentGain and the channel's range property instead of a shunt: an end of 5 with a gain
// of 100 becomes 0.05 A.
int AmplifierToLogicalCurrentNoShunt(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmplifierToLogicalCurrentNoShunt", record);
  if (!context.haveBoards) return ERR_INTERNAL_ERROR;
  float g = 0.0f;
  if (!outputCurrentGain(record, context.rangeProperty, g)) return ERROR_AI_RANGE_NOT_VALID;
  return storeLogicalEnds(record, record.HWRangeMin / g, record.HWRangeMax / g, kUnitA) ? ERR_NONE
                                                                                        : ERROR_AI_RANGE_NOT_VALID;
}

// The excitation current in A; refused when it is of another kind or zero,
// which the way back would divide by.
int excitationCurrent(const BOARD_AI_CHANNEL_PROP& record, float& current) {
  if (!convertInto(excitationOf(record), kUnitA, current) || current == 0.0f) {
    return ERROR_AI_EXCITATION_NOT_VALID;
  }
  return ERR_NONE;
}

// Ohm's law with the excitation current: an end of 1 V at 0.001 A becomes 1000 Ohm. An unusable
// excitation keeps its own error code, apart from the one for a range unit that is no resistance.
int AmplifierToLocicalOhm(BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmplifierToLocicalOhm", record);
  float current = 0.0f;
  if (const int result = excitationCurrent(record, current); result != ERR_NONE) return result;
  return storeLogicalEnds(record, record.HWRangeMin / current, record.HWRangeMax / current, kUnitOhm)
             ? ERR_NONE
             : ERROR_AI_RANGE_NOT_VALID;
}

// Works in two steps: voltage over excitation current gives the resistance ends, then the
// context's rtdPhysicalBounds turns those into the physical ends. The bounds are stored as the
// callback delivers them, with no conversion into RangeUnit here.
int AmplifierToLogicalTemperature(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmplifierToLogicalTemperature", record);
  float current = 0.0f;
  if (const int result = excitationCurrent(record, current); result != ERR_NONE) return result;
  // The callback may be unset. The excitation is checked first, so a bad excitation is reported
  // even when no callback exists.
  if (!context.rtdPhysicalBounds) return ERR_FUNCTION_NOT_IMPLEMENTED;
  double low = 0.0;
  double high = 0.0;
  const int result = context.rtdPhysicalBounds(static_cast<double>(record.HWRangeMin) / current,
                                               static_cast<double>(record.HWRangeMax) / current, low, high);
  if (result != ERR_NONE) return result;
  record.RangeMin = static_cast<float>(low);
  record.RangeMax = static_cast<float>(high);
  return ERR_NONE;
}

// The logical range is a ratio: the amplifier ends in mV over the excitation, in V for voltage
// supply and in mA for current supply. An end of 0.01 V at 5 V excitation gives 10 / 5 = 2 mV/V.
// RangeUnit has to be exactly the matching ratio unit, because the ends are stored without a
// further conversion.
int AmplifierToLogicalBridge(BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmplifierToLogicalBridge", record);
  const VALUEUNIT excitation = excitationOf(record);
  float e = 0.0f;
  if (isOfKind(excitation, kUnitV)) {
    if (record.RangeUnit != kUnitMilliVPerV) return ERROR_AI_RANGE_NOT_VALID;
    convertInto(excitation, kUnitV, e);
  } else if (isOfKind(excitation, kUnitA)) {
    if (record.RangeUnit != kUnitMilliVPerMilliA) return ERROR_AI_RANGE_NOT_VALID;
    convertInto(excitation, kUnitMilliA, e);
  } else {
    return ERROR_AI_EXCITATION_NOT_VALID;
  }
  const float lower = convertValueUnit(VALUEUNIT{record.HWRangeMin, kUnitV}, kUnitMilliV).Val;
  const float upper = convertValueUnit(VALUEUNIT{record.HWRangeMax, kUnitV}, kUnitMilliV).Val;
  // With zero excitation the ends stay in plain mV instead of being divided by zero. The test of e
  // covers the divisor actually used, which is the converted value.
  const bool scaled = record.Excitation != 0.0f && e != 0.0f;
  record.RangeMin = scaled ? lower / e : lower;
  record.RangeMax = scaled ? upper / e : upper;
  return ERR_NONE;
}

// The amplifier range is centred on half the excitation, so 0 V means 50 percent. At 5 V
// excitation, -2.5 V gives (2.5 - 2.5) * 100 / 5 = 0 percent, 1 V gives 70 percent and 2.5 V gives
// 100 percent.
int AmplifierToLogicalPotentiometer(BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmplifierToLogicalPotentiometer", record);
  float e = 0.0f;
  if (!convertInto(excitationOf(record), kUnitV, e) || e == 0.0f) return ERROR_AI_EXCITATION_NOT_VALID;
  if (!isOfKind(VALUEUNIT{0.0f, record.RangeUnit}, kUnitPercent)) return ERROR_AI_RANGE_NOT_VALID;
  return storeLogicalEnds(record, (e * 0.5f + record.HWRangeMin) * 100.0f / e,
                          (e * 0.5f + record.HWRangeMax) * 100.0f / e, kUnitPercent)
             ? ERR_NONE
             : ERROR_AI_RANGE_NOT_VALID;
}

// Divides by the factor that getExcVoltFactor supplies. Whatever code that lookup fails with, the
// caller sees ERR_INTERNAL_ERROR.
int AmpliferToLogicalExcVolt(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmpliferToLogicalExcVolt", record);
  float f = 1.0f;
  if (getExcVoltFactor(context, record, f) != ERR_NONE) return ERR_INTERNAL_ERROR;
  return storeLogicalEnds(record, record.HWRangeMin / f, record.HWRangeMax / f, kUnitV) ? ERR_NONE
                                                                                        : ERROR_AI_RANGE_NOT_VALID;
}

// Maps the amplifier ends back through the adapter: the line from its physical limits to its input
// limits is evaluated at HWRangeMin and HWRangeMax. With physical limits of -5 to 5 and input
// limits of -50 to 50, an end of 2.5 becomes 25. The charge flag selects both the adapter kind
// required and the unit, pC or V.
int AmplifierToLogicalKAD(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record, bool charge) {
  korva_trace::AmplifierBoardRecordTrace trace(
      getDevLogger(), 4, __FILE__, __LINE__,
      charge ? "amplifierrange::AmpifierToLogicalKADCharge" : "amplifierrange::AmplifierToLocicalKADVoltage",
      context.board, context.channel, record);
  // A failed adapter lookup is reported with its own code, ahead of the mode error for a null or
  // unsuitable adapter.
  if (context.adapterResult != ERR_NONE) return context.adapterResult;
  const IfKADData* adapter = context.adapter.get();
  if (!adapter || (charge ? !adapter->isChargeAdapter() : !adapter->isVoltageAdapter())) return ERROR_AI_MODE_NOT_VALID;
  const uint32_t unit = charge ? kUnitPicoC : kUnitV;
  VALUEUNIT inputMin{};
  VALUEUNIT inputMax{};
  float inMin = 0.0f;
  float inMax = 0.0f;
  double high = 0.0;
  double low = 0.0;
  int result = ERR_NONE;
  if (!getKADInputRange(inputMin, inputMax, adapter->getType()) || !convertInto(inputMin, unit, inMin) ||
      !convertInto(inputMax, unit, inMax)) {
    result = ERR_INTERNAL_ERROR;
  } else if (!lineThrough(adapter->getMinPhysVal(), inMin, adapter->getMaxPhysVal(), inMax, record.HWRangeMax, high) ||
             !lineThrough(adapter->getMinPhysVal(), inMin, adapter->getMaxPhysVal(), inMax, record.HWRangeMin, low)) {
    result = ERR_INTERNAL_ERROR;
  } else {
    // Ends and unit are written together, after both line evaluations succeeded. Unlike the other
    // converters this one replaces RangeUnit, so the caller's previous unit is not kept.
    record.RangeMax = static_cast<float>(high);
    record.RangeMin = static_cast<float>(low);
    record.RangeUnit = unit;
  }
  logConversionResult(trace, result);
  return result;
}

// Checks the adapter but has no conversion: a thermocouple adapter yields
// ERR_FUNCTION_NOT_IMPLEMENTED, another one ERROR_AI_MODE_NOT_VALID. The record is const and stays
// as it was.
int AmplifierToLocicalTempKADTerm(const AmplifierRangeContext& context, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierBoardRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                               "amplifierrange::AmplifierToLocicalTempKADTerm", context.board,
                                               context.channel, record);
  if (context.adapterResult != ERR_NONE) return context.adapterResult;
  if (!context.adapter || !context.adapter->isThermocoupleAdapter()) return ERROR_AI_MODE_NOT_VALID;
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

}  // namespace

int convertAmplifierToLogical(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::AmplifierRecordTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "amplifierrange::AmplifierRangeToLogicalRange", record);
  int result = ERR_NONE;
  // Cleared where the result is not to be logged at the end: the KAD voltage and charge converter
  // logs for itself, while resistance and potentiometer results are returned without this log
  // entry.
  bool logHere = true;
  // There is no default label, so a new RangeConversion value needs a case of its own; without
  // one, result would stay ERR_NONE although nothing was converted.
  switch (conversionOfMode(record, false)) {
    case RangeConversion::Voltage:
      result = AmplifierToLocicalVolt(context, record);
      break;
    case RangeConversion::Resistance:
      result = AmplifierToLocicalOhm(record);
      logHere = false;
      break;
    case RangeConversion::RtdTemperature:
      result = AmplifierToLogicalTemperature(context, record);
      break;
    case RangeConversion::Bridge:
      result = AmplifierToLogicalBridge(record);
      break;
    case RangeConversion::Current:
      result = AmplifierToLocicalCurrent(context, record);
      break;
    case RangeConversion::Potentiometer:
      result = AmplifierToLogicalPotentiometer(record);
      logHere = false;
      break;
    case RangeConversion::ExcVoltMonitor:
      result = AmpliferToLogicalExcVolt(context, record);
      break;
    case RangeConversion::KadThermocouple:
      result = AmplifierToLocicalTempKADTerm(context, record);
      break;
    case RangeConversion::KadVoltage:
      result = AmplifierToLogicalKAD(context, record, false);
      logHere = false;
      break;
    case RangeConversion::KadCharge:
      result = AmplifierToLogicalKAD(context, record, true);
      logHere = false;
      break;
    case RangeConversion::NotBuilt:
    case RangeConversion::KadRtd:
      return ERR_FUNCTION_NOT_IMPLEMENTED;
    // The braces limit the scope of the extra trace object; without them the later case labels
    // would jump over its initialization, which C++ forbids.
    case RangeConversion::VoltageOrCurrent: {
      korva_trace::AmplifierRecordTrace part(getDevLogger(), 4, __FILE__, __LINE__,
                                             "amplifierrange::AmplifiertoLogicalVoltageOrCurrent", record);
      // The range unit decides, not the mode. A unit that is neither voltage nor current takes the
      // current branch and is refused when the ends are stored.
      result = isOfKind(VALUEUNIT{record.RangeMin, record.RangeUnit}, kUnitV)
                   ? AmplifierToLocicalVolt(context, record)
                   : AmplifierToLogicalCurrentNoShunt(context, record);
      break;
    }
    case RangeConversion::None:
    case RangeConversion::NoWay:
      result = ERR_INTERNAL_ERROR;
      break;
  }
  if (logHere) logConversionResult(trace, result);
  return result;
}

namespace {

// Whether two ends agree within the rounding a float product and its
// quotient leave (a few units in the last place).
bool withinRounding(float a, float b) {
  // The tolerance scales with the larger magnitude: near 1000 it is about 0.001, so 999.9999
  // matches 1000. A listed end of 0 is matched by 0 alone, and NaN matches nothing.
  constexpr float kRelative = 1e-6f;
  return std::fabs(a - b) <= kRelative * std::fmax(std::fabs(a), std::fabs(b));
}

// The way back divides what the way forth multiplied, each in float: a
// listed range comes back a unit in the last place off, and set after set
// it drifts (1000 Ohm to 999.9999 Ohm), to a value no definition lists and
// a saved configuration cannot set again. An end within that rounding of
// an end of a listed range of the channel's definition takes the listed end.
void snapToListedRange(int board, int channel, BOARD_AI_CHANNEL_PROP& record) {
  const Prop::Property definition = airangechecks::FindRangeProp(board, channel, record);
  const Prop::ValueVariant* unitName = definition.findAttribute("Unit");
  // Without a Unit attribute the listed numbers cannot be compared with the record, so the
  // computed ends stand.
  if (!unitName) return;
  const uint32_t unit = unitFromName(unitName->toString());
  // Each end is matched separately, so the two may take their values from different list entries.
  for (float* end : {&record.RangeMin, &record.RangeMax}) {
    float value = 0.0f;
    // Leaves the function rather than this end alone, since both ends share RangeUnit and the
    // other would meet the same unit mismatch.
    if (!convertInto(VALUEUNIT{*end, record.RangeUnit}, unit, value)) return;
    for (const Prop::IDElement& entry : definition.values) {
      const int32_t tag = entry.value.tag();
      if (tag != Prop::ValueVariant::Float && tag != Prop::ValueVariant::Span) continue;
      const Prop::ValueSpan listed = entry.value.asSpan();
      float snapped = 0.0f;
      for (const float listedEnd : {listed.high, listed.low}) {
        // An end that already equals a listed one is skipped, which spares it a conversion into
        // the list's unit and back that could itself round.
        if (listedEnd == value || !withinRounding(value, listedEnd)) continue;
        if (convertInto(VALUEUNIT{listedEnd, unit}, record.RangeUnit, snapped)) *end = snapped;
      }
    }
  }
}

}  // namespace

// The context is built before the conversion, from the record as passed in. Snapping is tied to
// ERR_NONE because after an error the range ends are not results of this conversion.
int AmplifierRangeToLogicalRange(int board, int channel, BOARD_AI_CHANNEL_PROP& record) {
  const AmplifierRangeContext context = makeAmplifierRangeContext(board, channel, record, false);
  const int result = convertAmplifierToLogical(context, record);
  if (result == ERR_NONE) snapToListedRange(board, channel, record);
  return result;
}

}  // namespace amplifierrange
