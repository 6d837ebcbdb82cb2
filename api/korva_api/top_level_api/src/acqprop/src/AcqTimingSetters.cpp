// The external filter setters, the timing setters ("AcqProp/Timing") and
// the system-time setters ("AcqProp/Timing/SystemTime"). The timing items
// are sub-properties of the "AcqProp" property "Timing"; every store but
// the system time's raises the acquisition update flag.
#include <cmath>
#include <string>

#include "AcqPropSupport.h"
#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "ValueText.h"
#include "ValueUnit.h"
#include "signatures/PropertyHandlerSignatures.h"

using namespace acqprop;

namespace {

using korva_trace::AcqSetterTrace;

// ---- filters -------------------------------------------------------------------

int setFilter(int nBoardNo, float value, const char* item, float BOARD_ACQUISITION_PROP::*field) {
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  const Prop::Property* property = acqProperty(nBoardNo, item);
  if (!property) {
    KORVA_LOG(LogOnError, "{} not found", item);
    return ERR_INTERNAL_ERROR;
  }
  BOARD_PROP& record = boardRecord(nBoardNo);
  uint8_t changed = 0;
  switch (AdjustFloatToLower(&changed, &(record.AcqProp.*field), value, *property)) {
    case ERR_NONE:
      break;
    case kValueAdjusted:
      if (changed) raise(record.UpdateState.AcqUpdate);
      return WARNING_FILTER_EXT_ADJUSTED;
    case kAdjustedTooHigh:
      if (changed) raise(record.UpdateState.AcqUpdate);
      return ERROR_FILTER_EXT_TOO_HIGH;
    case kAdjustedTooLow:
      if (changed) raise(record.UpdateState.AcqUpdate);
      return ERROR_FILTER_EXT_TOO_LOW;
    default:
      return ERR_INTERNAL_ERROR;
  }
  if (changed) raise(record.UpdateState.AcqUpdate);
  return ERR_NONE;
}

// "Off" the "Off" marker, a null text the not-used marker, else the number
// the text begins with, 0.0 for a text that begins with none (the rounding
// then refuses it as too low).
int setFilterText(const char* function, int nBoardNo, int nTargetNo, const char* value,
                  float BOARD_ACQUISITION_PROP::*field, int (*setter)(int, float)) {
  korva_trace::ExternalFilterSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, function, nBoardNo, nTargetNo,
                                               value);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (isNotUsed(boardRecord(nBoardNo).AcqProp.*field)) return WARNING_FILTER_EXT_NOT_USED;
  float requested = kFloatNotUsed;
  if (value && sameText(value, "Off")) {
    requested = kOffFloat;
  } else if (value) {
    requested = 0.0f;
    readLeadingNumber(value, requested);
  }
  return setter(nBoardNo, requested);
}

// ---- timing --------------------------------------------------------------------

struct TimingItem {
  const char* function;
  const char* item;
  int notUsed;
  int invalidOrHigh;  // NOT_VALID of a coded item, TOO_HIGH of a number
  int tooLow;
  const char* notFound;
};

template <class Field>
const Prop::Property* findTiming(AcqSetterTrace& trace, int nBoardNo, const TimingItem& item) {
  const Prop::Property* property = timingProperty(nBoardNo, item.item);
  if (!property) KORVA_TRACE_LOG(trace, LogOnError, "{}", item.notFound);
  return property;
}

int setTimingCode(const TimingItem& item, uint32_t BOARD_ACQUISITION_PROP::*field, int nBoardNo, int nTargetNo,
                  const BOARD_ACQUISITION_PROP& BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, item.function, nBoardNo, nTargetNo, BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  BOARD_PROP& record = boardRecord(nBoardNo);
  uint32_t& stored = record.AcqProp.*field;
  const uint32_t requested = BrdAcqProp.*field;
  if (stored == kNotUsed) return item.notUsed;
  if (requested == stored) return ERR_NONE;
  const Prop::Property* property = findTiming<uint32_t>(trace, nBoardNo, item);
  if (!property) return ERR_INTERNAL_ERROR;
  if (!listHolds(*property, requested)) return item.invalidOrHigh;
  stored = requested;
  raise(record.UpdateState.AcqUpdate);
  return ERR_NONE;
}

int setTimingNumber(const TimingItem& item, float BOARD_ACQUISITION_PROP::*field, int nBoardNo, int nTargetNo,
                    const BOARD_ACQUISITION_PROP& BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, item.function, nBoardNo, nTargetNo, BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  BOARD_PROP& record = boardRecord(nBoardNo);
  float& stored = record.AcqProp.*field;
  const float requested = BrdAcqProp.*field;
  if (isNotUsed(stored)) return item.notUsed;
  if (requested == stored) return ERR_NONE;
  const Prop::Property* property = findTiming<float>(trace, nBoardNo, item);
  if (!property) return ERR_INTERNAL_ERROR;
  float checked = stored;
  switch (CheckProgMinMax(nullptr, &checked, requested, *property)) {
    case ERR_NONE:
      break;
    case kAdjustedTooHigh:
      return item.invalidOrHigh;
    case kAdjustedTooLow:
      return item.tooLow;
    case kNoProgLimits:
      KORVA_TRACE_LOG(trace, LogOnError, "Timing.{}: ProgMin or ProgMax missing", item.item);
      return ERR_INTERNAL_ERROR;
    default:
      return ERR_PARAM_INVALID;
  }
  stored = requested;
  raise(record.UpdateState.AcqUpdate);
  return ERR_NONE;
}

int setTimingWordText(int nBoardNo, int nTargetNo, const char* value, uint32_t kind,
                      uint32_t BOARD_ACQUISITION_PROP::*field, int (*setter)(int, int, BOARD_ACQUISITION_PROP)) {
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  BOARD_ACQUISITION_PROP record = emptyAcqRecord();
  record.*field = wordCode(value, kind);
  return setter(nBoardNo, nTargetNo, record);
}

int setTimingNumberText(int nBoardNo, int nTargetNo, const char* value, bool negativeTaken,
                        float BOARD_ACQUISITION_PROP::*field, int (*setter)(int, int, BOARD_ACQUISITION_PROP)) {
  BOARD_ACQUISITION_PROP record = emptyAcqRecord();
  float number = 0.0f;
  if (!readLeadingNumber(value, number)) return ERR_PARAM_INVALID;
  if (number < 0.0f && !negativeTaken) return ERR_PARAM_INVALID;
  record.*field = number;
  return setter(nBoardNo, nTargetNo, record);
}

constexpr TimingItem kTimeSource{"SetTimingTimeSource",        "TimeSource", -191010, 191012, 0,
                                 "Timing.TimeSource not found"};
constexpr TimingItem kOptionIrig{"SetTimingOptionIrig",        "OptionIrig", -191110, 191112, 0,
                                 "Timing.OptionIrig not found"};
constexpr TimingItem kOptionGPS{"SetTimingOptionGPS", "OptionGPS", -191210, 191212, 0, "Timing.OptionGPS not found"};
constexpr TimingItem kExtClkSrc{
    "SetTimingExtClkSrc", "OptionExtClkSrc", -191510, 191512, 0, "Timing.OptionExtClkSrc not found"};
constexpr TimingItem kIrigOut{"SetTimingIrigOut", "IrigOut", -191610, 191612, 0, "Timing.IrigOut not found"};
constexpr TimingItem kEnable{"SetTimingEnable", "Enable", -191710, 191712, 0, "Timing.Enable not found"};
constexpr TimingItem kPropCoef{"SetTimingPropCoef", "PropCoeff", -191810, 191810, 191811, "Timing.PropCoef not found"};
constexpr TimingItem kIntCoef{"SetTimingIntCoef", "IntCoeff", -191910, 191910, 191911, "Timing.IntCoef not found"};
constexpr TimingItem kControlValue{"SetTimingControlValue",        "ControlValue", -192010, 192010, 191011,
                                   "Timing.ControlValue not found"};
constexpr TimingItem kExtClkDiv{
    "SetTimingExtClkDiv", "OptionExtClkDiv", -191410, 191410, 191411, "Timing.OptionExtClkDiv not found"};
constexpr TimingItem kDelayComp{"SetTimingDelayCompValue",   "DelayComp", -192310, 192310, 192311,
                                "Timing.DelayComp not found"};
constexpr TimingItem kGpsUart{"SetTimingOptionGPSUart",        "OptionGPSUart", -191310, 191310, 191311,
                              "Timing.OptionGPSUart not found"};
constexpr TimingItem kCorrLimit{"SetTimingCorrLimitValue",   "CorrLimit", -192110, 192110, 192111,
                                "Timing.CorrLimit not found"};

// ---- system time ---------------------------------------------------------------

int setSystemTime(const char* function, int nBoardNo, int nTargetNo, const char* value,
                  float BOARD_ACQUISITION_PROP::*field, bool (*inRange)(float), int notUsed, int notValid) {
  float number = 0.0f;
  const bool read = readLeadingNumber(value, number);
  BOARD_ACQUISITION_PROP request = emptyAcqRecord();
  request.*field = number;
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, function, nBoardNo, nTargetNo, request);
  if (!read) return ERR_PARAM_INVALID;
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  float& stored = boardRecord(nBoardNo).AcqProp.*field;
  if (isNotUsed(stored)) return notUsed;
  if (number == stored) return ERR_NONE;
  if (!inRange(number)) return notValid;
  stored = number;
  return ERR_NONE;
}

}  // namespace

int SetFilterExtClk(int nBoardNo, float value) {
  return setFilter(nBoardNo, value, "FilterExtClk", &BOARD_ACQUISITION_PROP::FilterExtClk);
}

int SetFilterExtTrg(int nBoardNo, float value) {
  return setFilter(nBoardNo, value, "FilterExtTrg", &BOARD_ACQUISITION_PROP::FilterExtTrg);
}

int SetFilterExtClk_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setFilterText("SetFilterExtClk_Str", nBoardNo, nTargetNo, value, &BOARD_ACQUISITION_PROP::FilterExtClk,
                       &SetFilterExtClk);
}

int SetFilterExtTrg_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setFilterText("SetFilterExtTrg_Str", nBoardNo, nTargetNo, value, &BOARD_ACQUISITION_PROP::FilterExtTrg,
                       &SetFilterExtTrg);
}

int SetTimingTimeSource(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingCode(kTimeSource, &BOARD_ACQUISITION_PROP::TimeSource, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingOptionIrig(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingCode(kOptionIrig, &BOARD_ACQUISITION_PROP::OptionIrig, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingOptionGPS(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingCode(kOptionGPS, &BOARD_ACQUISITION_PROP::OptionGPS, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingExtClkSrc(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingCode(kExtClkSrc, &BOARD_ACQUISITION_PROP::OptionExtClkSrc, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingIrigOut(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingCode(kIrigOut, &BOARD_ACQUISITION_PROP::IrigOut, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingEnable(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingCode(kEnable, &BOARD_ACQUISITION_PROP::Enable, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingPropCoef(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingNumber(kPropCoef, &BOARD_ACQUISITION_PROP::PropCoeff, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingIntCoef(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingNumber(kIntCoef, &BOARD_ACQUISITION_PROP::IntCoeff, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingControlValue(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingNumber(kControlValue, &BOARD_ACQUISITION_PROP::ControlValue, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingExtClkDiv(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingNumber(kExtClkDiv, &BOARD_ACQUISITION_PROP::OptionExtClkDiv, nBoardNo, nTargetNo, BrdAcqProp);
}
int SetTimingDelayCompValue(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setTimingNumber(kDelayComp, &BOARD_ACQUISITION_PROP::DelayComp, nBoardNo, nTargetNo, BrdAcqProp);
}

// The receiver's serial speed: rounded down to an allowed value.
int SetTimingOptionGPSUart(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, kGpsUart.function, nBoardNo, nTargetNo, BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  BOARD_PROP& record = boardRecord(nBoardNo);
  float& stored = record.AcqProp.OptionGPSUart;
  if (isNotUsed(stored)) return kGpsUart.notUsed;
  if (BrdAcqProp.OptionGPSUart == stored) return ERR_NONE;
  const Prop::Property* property = findTiming<float>(trace, nBoardNo, kGpsUart);
  if (!property) return ERR_INTERNAL_ERROR;
  float rounded = stored;
  const int kind = AdjustFloatToLower(nullptr, &rounded, BrdAcqProp.OptionGPSUart, *property);
  if (kind == kAdjustedTooHigh) return kGpsUart.invalidOrHigh;
  if (kind == kAdjustedTooLow) return kGpsUart.tooLow;
  stored = rounded;
  raise(record.UpdateState.AcqUpdate);
  return ERR_NONE;
}

// The correction limit, a value with unit: an allowed value is stored as it
// came; otherwise rounded up to the resolution and checked against the
// programmable limits in the property's unit.
int SetTimingCorrLimitValue(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, kCorrLimit.function, nBoardNo, nTargetNo, BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  BOARD_PROP& record = boardRecord(nBoardNo);
  const VALUEUNIT stored = asValueUnit(record.AcqProp.CorrLimit);
  VALUEUNIT requested = asValueUnit(BrdAcqProp.CorrLimit);
  if (stored.Val == kFloatNotUsed) return kCorrLimit.notUsed;
  if (isValidValueUnit(stored) && valueUnitEqual(stored, requested)) return ERR_NONE;
  const Prop::Property* property = findTiming<float>(trace, nBoardNo, kCorrLimit);
  if (!property) return ERR_INTERNAL_ERROR;
  const Prop::ValueVariant* unitAttribute = property->findAttribute("Unit");
  if (!unitAttribute) return ERROR_CORRLIMIT_NOT_VALID;
  const uint32_t unit = unitFromName(unitAttribute->toString());
  const VALUEUNIT converted = convertValueUnit(requested, unit);
  if (converted.Unit == UNIT_NONE || !std::isfinite(converted.Val)) return ERROR_CORRLIMIT_NOT_VALID;
  const auto store = [&](const VALUEUNIT& value) {
    if (!isValidValueUnit(stored) || !valueUnitEqual(stored, value)) raise(record.UpdateState.AcqUpdate);
    record.AcqProp.CorrLimit = BoardValueWithUnit{value.Val, value.Unit};
  };
  if (listHoldsFloat(*property, converted.Val)) {
    store(requested);
    return ERR_NONE;
  }
  bool rounded = false;
  const Prop::ValueVariant* resolution = property->findAttribute("Resolution");
  const Prop::ValueVariant* resolutionUnit = property->findAttribute("ResolutionUnit");
  if (resolution && resolutionUnit) {
    const float r = resolution->asFloat();
    const uint32_t ru = unitFromName(resolutionUnit->toString());
    const VALUEUNIT inResolution = convertValueUnit(requested, ru);
    if (std::isfinite(r) && r > 0.0f && inResolution.Unit != UNIT_NONE && std::isfinite(inResolution.Val) &&
        std::fmod(inResolution.Val, r) != 0.0f) {
      const VALUEUNIT up{std::ceil(inResolution.Val / r) * r, ru};
      const VALUEUNIT back = convertValueUnit(up, requested.Unit);
      if (back.Unit != UNIT_NONE) {
        requested = back;
        rounded = true;
      }
    }
  }
  float checked = 0.0f;
  switch (CheckProgMinMax(nullptr, &checked, convertValueUnit(requested, unit).Val, *property)) {
    case ERR_NONE:
      break;
    case kAdjustedTooHigh:
      return ERROR_CORRLIMIT_TOO_HIGH;
    case kAdjustedTooLow:
      return ERROR_CORRLIMIT_TOO_LOW;
    case kNoProgLimits:
      KORVA_TRACE_LOG(trace, LogOnError, "Timing.CorrLimit: ProgMin or ProgMax missing");
      return ERR_INTERNAL_ERROR;
    default:
      return ERROR_CORRLIMIT_NOT_VALID;
  }
  store(requested);
  return rounded ? WARNING_CORRLIMIT_ADJUSTED : ERR_NONE;
}

int SetTimingTimeSource_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingWordText(nBoardNo, nTargetNo, value, 0x70000u, &BOARD_ACQUISITION_PROP::TimeSource,
                           &SetTimingTimeSource);
}
int SetTimingOptionIrig_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingWordText(nBoardNo, nTargetNo, value, 0x80000u, &BOARD_ACQUISITION_PROP::OptionIrig,
                           &SetTimingOptionIrig);
}
int SetTimingOptionGPS_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingWordText(nBoardNo, nTargetNo, value, 0x90000u, &BOARD_ACQUISITION_PROP::OptionGPS,
                           &SetTimingOptionGPS);
}
int SetTimingExtClkSrc_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingWordText(nBoardNo, nTargetNo, value, 0xA0000u, &BOARD_ACQUISITION_PROP::OptionExtClkSrc,
                           &SetTimingExtClkSrc);
}
int SetTimingIrigOut_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingWordText(nBoardNo, nTargetNo, value, 0x60000u, &BOARD_ACQUISITION_PROP::IrigOut, &SetTimingIrigOut);
}
int SetTimingEnable_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingWordText(nBoardNo, nTargetNo, value, 0x60000u, &BOARD_ACQUISITION_PROP::Enable, &SetTimingEnable);
}
int SetTimingPropCoef_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingNumberText(nBoardNo, nTargetNo, value, false, &BOARD_ACQUISITION_PROP::PropCoeff, &SetTimingPropCoef);
}
int SetTimingIntCoef_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingNumberText(nBoardNo, nTargetNo, value, false, &BOARD_ACQUISITION_PROP::IntCoeff, &SetTimingIntCoef);
}
int SetTimingControlValue_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingNumberText(nBoardNo, nTargetNo, value, false, &BOARD_ACQUISITION_PROP::ControlValue,
                             &SetTimingControlValue);
}
int SetTimingExtClkDiv_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingNumberText(nBoardNo, nTargetNo, value, false, &BOARD_ACQUISITION_PROP::OptionExtClkDiv,
                             &SetTimingExtClkDiv);
}
int SetTimingDelayCompValue_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingNumberText(nBoardNo, nTargetNo, value, true, &BOARD_ACQUISITION_PROP::DelayComp,
                             &SetTimingDelayCompValue);
}
int SetTimingOptionGPSUart_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setTimingNumberText(nBoardNo, nTargetNo, value, false, &BOARD_ACQUISITION_PROP::OptionGPSUart,
                             &SetTimingOptionGPSUart);
}
int SetTimingCorrLimitValue_Str(int nBoardNo, int nTargetNo, const char* value) {
  const VALUEUNIT parsed = parseValueUnit(value);
  if (!isValidValueUnit(parsed)) return ERROR_CORRLIMIT_NOT_VALID;
  BOARD_ACQUISITION_PROP record = emptyAcqRecord();
  record.CorrLimit = BoardValueWithUnit{parsed.Val, parsed.Unit};
  return SetTimingCorrLimitValue(nBoardNo, nTargetNo, record);
}

int SetTimingSysTimeYear(int nBoardNo, int nTargetNo, const char* value) {
  return setSystemTime(
      "SetTimingSysTimeYear", nBoardNo, nTargetNo, value, &BOARD_ACQUISITION_PROP::Year,
      [](float year) { return year >= 2000.0f; }, WARNING_SYSTIME_YEAR_NOT_USED, ERROR_SYSTIME_YEAR_NOT_VALID);
}

// Days count from 1 (1 January); 0 is taken as well.
int SetTimingSysTimeDay(int nBoardNo, int nTargetNo, const char* value) {
  return setSystemTime(
      "SetTimingSysTimeDay", nBoardNo, nTargetNo, value, &BOARD_ACQUISITION_PROP::Day,
      [](float day) { return day >= 0.0f && std::trunc(day) <= 366.0f; }, WARNING_SYSTIME_DAY_NOT_USED,
      ERROR_SYSTIME_DAY_NOT_VALID);
}

int SetTimingSysTimeSecond(int nBoardNo, int nTargetNo, const char* value) {
  return setSystemTime(
      "SetTimingSysTimeSecond", nBoardNo, nTargetNo, value, &BOARD_ACQUISITION_PROP::Second,
      [](float second) { return second >= 0.0f && std::trunc(second) <= 86400.0f; }, WARNING_SYSTIME_SECOND_NOT_USED,
      192712);
}
