// The board-level acquisition setters ("SampleRateDivider" ... "ClockSelect")
// and their text handlers. Each checks the board, refuses an item the
// board does not use, takes an unchanged value as done, validates against
// the board's property (programmable limits or allowed values) and stores
// into the acquisition block with the update-needed flag raised.
#include <atomic>
#include <cmath>
#include <string>

#include "AcqPropSupport.h"
#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "ValueText.h"
#include "ValueUnit.h"
#include "signatures/PropertyHandlerSignatures.h"

using namespace acqprop;

namespace {

using korva_trace::AcqSetterTrace;

// A coded board item validated against its allowed values.
struct BoardCodeItem {
  // The name the setter is traced under; property below is the key handed to acqProperty to find
  // the allowed values.
  const char* function;
  const char* property;
  // A member pointer, so that the same item picks its field both from the caller's record and from
  // the board's stored block. That lets one routine serve all the coded items.
  uint32_t BOARD_ACQUISITION_PROP::*field;
  // Returned when the stored value is kNotUsed, whatever was requested; notValid is returned when
  // the requested code is missing from the allowed values.
  int notUsed;
  int notValid;
  const char* notFound;
};

// 0 when stored, 1 when the value was already stored, else the code.
constexpr int kUnchanged = 1;

// Shared core of the coded setters. It leaves the record untouched on every path but the last, so
// a refused request keeps the old value and raises no flag. With shortcut set, an equal value
// answers kUnchanged, which callers must turn into ERR_NONE before returning, as it is an internal
// marker and no API code.
int storeBoardCode(AcqSetterTrace& trace, int nBoardNo, const BoardCodeItem& item, uint32_t requested, bool shortcut) {
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  // A reference into the board's own record: the assignment further down changes the live block
  // directly.
  uint32_t& stored = boardRecord(nBoardNo).AcqProp.*item.field;
  // Tested before the equality check, because a request of kNotUsed would otherwise match the
  // stored marker and pass as unchanged.
  if (stored == kNotUsed) return item.notUsed;
  if (shortcut && requested == stored) return kUnchanged;
  // The property is looked up only once a change is wanted, so with the shortcut an unchanged
  // value succeeds even if the description lacks the property.
  const Prop::Property* property = acqProperty(nBoardNo, item.property);
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", item.notFound);
    return ERR_INTERNAL_ERROR;
  }
  if (!listHolds(*property, requested)) return item.notValid;
  stored = requested;
  // Raised after the value is in place, so the flag stands for a change that has already been
  // stored.
  raise(boardRecord(nBoardNo).UpdateState.AcqUpdate);
  return ERR_NONE;
}

// The five items differ only in these tables. SetBoardOperationMode adds a slot check in front,
// the trigger and clock items go through setBoardCodeWithDefaults, and the remaining two are
// stored without the default control.
constexpr BoardCodeItem kOperationMode{"SetBoardOperationMode",
                                       "OperationMode",
                                       &BOARD_ACQUISITION_PROP::OperationMode,
                                       WARNING_OPERATIONMODE_NOT_USED,
                                       ERROR_OPERATIONMODE_NOT_VALID,
                                       "OperationMode not found"};
// For ExtTrigger, -190710 answers an unused item and 190712 a code outside the allowed values.
constexpr BoardCodeItem kExtTrigger{"SetBoardExtTrig", "ExtTrigger", &BOARD_ACQUISITION_PROP::ExtTrigger,
                                    -190710,           190712,       "ExtTrigger not found"};
constexpr BoardCodeItem kExtClk{"SetBoardExtClk", "ExtClk", &BOARD_ACQUISITION_PROP::ExtClk,
                                -190810,          190812,   "ExtClk not found"};
constexpr BoardCodeItem kStartCondition{
    "SetBoardStartCond",       "StartCondition", &BOARD_ACQUISITION_PROP::StartCondition, -190910, 190912,
    "StartCondition not found"};
constexpr BoardCodeItem kClockSelect{"SetBoardClockSelect",         "ClockSelect", &BOARD_ACQUISITION_PROP::ClockSelect,
                                     WARNING_CLOCK_SELECT_NOT_USED, 193312,        "ClockSelect not found"};

// The setters of ExtTrigger and ExtClk apply the default control after a
// change.
int setBoardCodeWithDefaults(const BoardCodeItem& item, int nBoardNo, int nTargetNo,
                             const BOARD_ACQUISITION_PROP& BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, item.function, nBoardNo, nTargetNo, BrdAcqProp);
  // item.field reads the requested code from the caller's record here, and selects the stored one
  // inside storeBoardCode.
  const int result = storeBoardCode(trace, nBoardNo, item, BrdAcqProp.*item.field, true);
  // An unchanged value ends here, so routing set since the last change is not overwritten by the
  // defaults.
  if (result == kUnchanged) return ERR_NONE;
  if (result != ERR_NONE) return result;
  // Must follow the store: SetDefaultAcqCtrl reads operation mode, trigger and clock back through
  // their getters and builds its mode key from them. If it fails, its code is returned but the new
  // value stays stored.
  return SetDefaultAcqCtrl(nBoardNo);
}

// The slot a board must sit in to be the timing board: its enclosure's
// star-hub slot, or 2 for a board outside the known enclosures.
int32_t expectedStarHubSlot(const BOARD_PROP& record) {
  KorvaEnclosureMgr& enclosures = getEnclosureMgr();
  // The conversion to unsigned turns a negative chassis number into a very large one, which then
  // fails the count check and takes the fallback slot.
  const auto enclosure = static_cast<uint32_t>(record.SystemInfo.ChassisNo);
  if (enclosure < enclosures.getEnclosureCount()) return enclosures.getStarHubSlotIndex(enclosure);
  return 2;
}

// Board-form text handlers of the coded items: a word of the item's kind.
int setBoardWord(int nBoardNo, int nTargetNo, const char* value, uint32_t kind, uint32_t BOARD_ACQUISITION_PROP::*field,
                 int (*setter)(int, int, BOARD_ACQUISITION_PROP)) {
  // Checked before the word is decoded, so an invalid board is reported ahead of an invalid word.
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  BOARD_ACQUISITION_PROP record = emptyAcqRecord();
  // Only this one field is filled in, as the setter called next takes its request from that field
  // alone. An unrecognised word is not singled out here; the resulting code goes to the setter,
  // whose list check decides.
  record.*field = wordCode(value, kind);
  return setter(nBoardNo, nTargetNo, record);
}

// Numeric counterpart of setBoardWord. The text is read first and the board is left to the setter,
// so an unreadable number answers ERR_PARAM_INVALID even for an invalid board.
int setBoardDecimal(int nBoardNo, int nTargetNo, const char* value, uint32_t BOARD_ACQUISITION_PROP::*field,
                    int (*setter)(int, int, BOARD_ACQUISITION_PROP)) {
  BOARD_ACQUISITION_PROP record = emptyAcqRecord();
  if (!readDecimal(value, record.*field)) return ERR_PARAM_INVALID;
  return setter(nBoardNo, nTargetNo, record);
}

}  // namespace

int SetAcqSampleRateDivider(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetAcqSampleRateDivider", nBoardNo, nTargetNo,
                       BrdAcqProp);
  // Has to come before boardRecord and acqProperty, which are both addressed by this board number.
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  BOARD_PROP& record = boardRecord(nBoardNo);
  // The field is handed over as a reference together with the address of the update flag, so
  // storeInRange does both the checking and the storing, and its result is the setter's answer.
  return storeInRange(trace, record.AcqProp.SampleRateDivider, BrdAcqProp.SampleRateDivider,
                      acqProperty(nBoardNo, "SampleRateDivider"), "AcqProp/SampleRateDivider", -190310, 190310, 190311,
                      &record.UpdateState.AcqUpdate);
}

int SetAcqStartCounter(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetAcqStartCounter", nBoardNo, nTargetNo, BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  BOARD_PROP& record = boardRecord(nBoardNo);
  // Follows the same path as the divider, with its own property and codes.
  return storeInRange(trace, record.AcqProp.StartCounter, BrdAcqProp.StartCounter,
                      acqProperty(nBoardNo, "StartCounter"), "StartCounter", -190410, 190410, 190411,
                      &record.UpdateState.AcqUpdate);
}

// Works in two units: the request is converted to the property's unit for the list, resolution and
// limit checks, while the stored value stays in the caller's unit where possible. A value that had
// to be moved to a resolution step is still stored, and is answered with a warning instead of
// ERR_NONE.
int SetAcqStartDelay(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetAcqStartDelay", nBoardNo, nTargetNo, BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  BOARD_PROP& record = boardRecord(nBoardNo);
  const VALUEUNIT stored = asValueUnit(record.AcqProp.StartDelay);
  const VALUEUNIT requested = asValueUnit(BrdAcqProp.StartDelay);
  // The marker sits in the value part, so the unit plays no role in telling whether the board uses
  // the item.
  if (stored.Val == kFloatNotUsed) return -320410;
  // Equality counts only if the stored delay is itself valid; otherwise the request goes through
  // the full checks.
  if (isValidValueUnit(stored) && valueUnitEqual(stored, requested)) return ERR_NONE;
  const Prop::Property* property = acqProperty(nBoardNo, "StartDelay");
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "Property not found");
    return ERR_INTERNAL_ERROR;
  }
  const Prop::ValueVariant* unitAttribute = property->findAttribute("Unit");
  // Without a unit the numbers in the property cannot be compared with the request, so the delay
  // is refused rather than assumed to match.
  if (!unitAttribute) return ERROR_STARTDELAY_NOT_VALID;
  const uint32_t unit = unitFromName(unitAttribute->toString());
  const VALUEUNIT converted = convertValueUnit(requested, unit);
  // Catches both a unit that could not be converted and a value that is infinite or not a number,
  // before either reaches the comparisons below.
  if (converted.Unit == UNIT_NONE || !std::isfinite(converted.Val)) return ERROR_STARTDELAY_NOT_VALID;
  // A value named in the property's list is accepted as it stands: neither resolution nor limits
  // are applied to it, and the caller's own value and unit are stored.
  if (listHoldsFloat(*property, converted.Val)) {
    record.AcqProp.StartDelay = asStored(requested);
    raise(record.UpdateState.AcqUpdate);
    return ERR_NONE;
  }
  double v = converted.Val;
  bool adjusted = false;
  // A resolution of 0 (or one that is no number) leaves the value as it is.
  // A value on a step is taken as written: "3 ms" in steps of 10 us is 300
  // steps, though the float of 0.003 is no whole multiple of that of 1e-5.
  if (const Prop::ValueVariant* resolution = property->findAttribute("Resolution")) {
    // Computed in double from here on, to keep the step arithmetic finer than the float it started
    // from.
    const double r = resolution->asFloat();
    if (std::isfinite(r) && r > 0.0) {
      const ResolutionSteps steps = resolutionSteps(v, r);
      // If the quotient is not finite, the value passes on unrounded and counts as not adjusted.
      if (std::isfinite(steps.steps)) {
        adjusted = !steps.onStep;
        // The value is rebuilt from the step count. With a resolution of 0.5 and a count of 12 it
        // becomes 6.0; had the request not been on a step, adjusted is set and the caller gets the
        // warning.
        v = r * steps.steps;
      }
    }
  }
  // Runs on the rounded value, since moving to a step can carry a delay across a limit. The two
  // refusals return before anything is stored.
  switch (checkLimits(*property, v)) {
    case Limits::TooHigh:
      return ERROR_STARTDELAY_TOO_HIGH;
    case Limits::TooLow:
      return ERROR_STARTDELAY_TOO_LOW;
    // A property without limits does not restrict the delay, so this case is accepted like an
    // inside value.
    case Limits::Missing:
    case Limits::Inside:
      break;
  }
  // Rounding was done in the property's unit; converting back lets a delay requested in ms be
  // stored in ms again.
  const VALUEUNIT back = convertValueUnit(VALUEUNIT{static_cast<float>(v), unit}, requested.Unit);
  // Stores the request itself when nothing was adjusted, which avoids the float error of
  // converting there and back and lets the same request match as unchanged next time.
  if (!adjusted) {
    record.AcqProp.StartDelay = asStored(requested);
  } else {
    // When the way back yields no unit, the rounded value is kept in the property's unit, so value
    // and unit still belong together.
    record.AcqProp.StartDelay = asStored(back.Unit == UNIT_NONE ? VALUEUNIT{static_cast<float>(v), unit} : back);
  }
  raise(record.UpdateState.AcqUpdate);
  // The warning does not mean a refusal: the adjusted delay is stored and the update flag is
  // raised in both cases.
  return adjusted ? WARNING_STARTDELAY_ADJUSTED : ERR_NONE;
}

// Checks the slot, stores the mode and then applies the routing of the new role. If the routing
// fails, the mode remains stored.
int SetBoardOperationMode(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetBoardOperationMode", nBoardNo, nTargetNo, BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  const BOARD_PROP& record = boardRecord(nBoardNo);
  // Mode 3 is bound to one slot. For a board outside the known enclosures slot 2 passes and slot 5
  // is refused. The test precedes storeBoardCode, so a wrong slot is reported even if the board
  // does not use the item.
  if (BrdAcqProp.OperationMode == 3 && record.SystemInfo.SlotNo != expectedStarHubSlot(record)) {
    return ERROR_OPERATIONMODE_NOT_VALID;
  }
  // Validated and applied again even when unchanged.
  const int result = storeBoardCode(trace, nBoardNo, kOperationMode, BrdAcqProp.OperationMode, false);
  // With the shortcut off, kUnchanged cannot come back, so no mapping to ERR_NONE is needed.
  // Setting the same mode again therefore reapplies the default routing.
  if (result != ERR_NONE) return result;
  return SetDefaultAcqCtrl(nBoardNo);
}

int SetBoardExtTrig(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setBoardCodeWithDefaults(kExtTrigger, nBoardNo, nTargetNo, BrdAcqProp);
}

int SetBoardExtClk(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  return setBoardCodeWithDefaults(kExtClk, nBoardNo, nTargetNo, BrdAcqProp);
}

int SetBoardStartCond(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, kStartCondition.function, nBoardNo, nTargetNo,
                       BrdAcqProp);
  const int result = storeBoardCode(trace, nBoardNo, kStartCondition, BrdAcqProp.StartCondition, true);
  // No default control follows, as SetDefaultAcqCtrl selects its routing from operation mode,
  // trigger and clock and does not read the start condition.
  return result == kUnchanged ? ERR_NONE : result;
}

int SetBoardClockSelect(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, kClockSelect.function, nBoardNo, nTargetNo, BrdAcqProp);
  const int result = storeBoardCode(trace, nBoardNo, kClockSelect, BrdAcqProp.ClockSelect, true);
  if (result == kUnchanged) return ERR_NONE;
  // The clock choice also needs the signal routing updated, on top of the acquisition flag that
  // storeBoardCode raises. An unchanged or refused value leaves both flags alone.
  if (result == ERR_NONE) raise(boardRecord(nBoardNo).UpdateState.SigRouteUpdate);
  return result;
}

// Serves both analog directions: bs picks the entry of SampleRateInfo and key names the property
// to validate against. The two must be passed as a matching pair, "ResolutionAI" with 0 and
// "ResolutionAO" with 1, as the text handlers do.
int SetBoardResolutionAnalog(int nBoardNo, int nTargetNo, const char* key, uint32_t resolution, int bs) {
  korva_trace::AnalogResolutionTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetBoardResolutionAnalog", nBoardNo,
                                           nTargetNo, resolution, bs);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // A board index that names no found board has no record behind its
  // board object: nothing is touched.
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(nBoardNo)->getRawBoard();
  // The index check protects the two-way choice in SampleRateInfo below; a missing record and a
  // bad index share one answer.
  if (!record || bs < 0 || bs > 1) return ERR_BOARD_NO_NOT_VALID;
  uint32_t& stored = record->SampleRateInfo[bs].Resolution;
  if (stored == kNotUsed) return WARNING_RESOLUTIONAI_NOT_USED;
  // Comes after the not-used test for the same reason as in storeBoardCode.
  if (stored == resolution) return ERR_NONE;
  // A null key is replaced by empty text here and in the log line, so the pointer itself is never
  // read.
  const Prop::Property* property = acqProperty(nBoardNo, key ? key : "");
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "Property not found const char* key = '{}' ({}),", key ? key : "",
                    static_cast<const void*>(key));
    return ERR_INTERNAL_ERROR;
  }
  if (!listHolds(*property, resolution)) return ERROR_RESOLUTIONAI_NOT_VALID;
  stored = resolution;
  raise(record->UpdateState.AcqUpdate);
  return ERR_NONE;
}

// ---- text handlers -----------------------------------------------------------

int SetAcqSampleRateDivider_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setBoardDecimal(nBoardNo, nTargetNo, value, &BOARD_ACQUISITION_PROP::SampleRateDivider,
                         &SetAcqSampleRateDivider);
}

int SetAcqStartCounter_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setBoardDecimal(nBoardNo, nTargetNo, value, &BOARD_ACQUISITION_PROP::StartCounter, &SetAcqStartCounter);
}

int SetAcqStartDelay_Str(int nBoardNo, int nTargetNo, const char* value) {
  const VALUEUNIT parsed = parseValueUnit(value);
  // Text that gives no valid value with unit stops here, ahead of the setter's board check.
  if (!isValidValueUnit(parsed)) return ERROR_STARTDELAY_NOT_VALID;
  BOARD_ACQUISITION_PROP record = emptyAcqRecord();
  record.StartDelay = asStored(parsed);
  // The setter repeats the unit conversion, rounding and limit checks, so its adjustment warning
  // can also be the answer to a text request.
  return SetAcqStartDelay(nBoardNo, nTargetNo, record);
}

int SetBoardResolutionAI_Str(int nBoardNo, int nTargetNo, const char* value) {
  uint32_t resolution = 0;
  if (!readSignedDecimal(value, resolution)) return ERROR_RESOLUTIONAI_NOT_VALID;
  return SetBoardResolutionAnalog(nBoardNo, nTargetNo, "ResolutionAI", resolution, 0);
}

int SetBoardResolutionAO_Str(int nBoardNo, int nTargetNo, const char* value) {
  uint32_t resolution = 0;
  if (!readSignedDecimal(value, resolution)) return ERROR_RESOLUTIONAI_NOT_VALID;
  return SetBoardResolutionAnalog(nBoardNo, nTargetNo, "ResolutionAO", resolution, 1);
}

int SetBoardOperationMode_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setBoardWord(nBoardNo, nTargetNo, value, 0x10000u, &BOARD_ACQUISITION_PROP::OperationMode,
                      &SetBoardOperationMode);
}

int SetBoardExtTrig_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setBoardWord(nBoardNo, nTargetNo, value, 0x20000u, &BOARD_ACQUISITION_PROP::ExtTrigger, &SetBoardExtTrig);
}

int SetBoardExtClk_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setBoardWord(nBoardNo, nTargetNo, value, 0x30000u, &BOARD_ACQUISITION_PROP::ExtClk, &SetBoardExtClk);
}

int SetBoardStartCond_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setBoardWord(nBoardNo, nTargetNo, value, 0x40000u, &BOARD_ACQUISITION_PROP::StartCondition,
                      &SetBoardStartCond);
}

int SetBoardClockSelect_Str(int nBoardNo, int nTargetNo, const char* value) {
  return setBoardWord(nBoardNo, nTargetNo, value, 0xF0000u, &BOARD_ACQUISITION_PROP::ClockSelect, &SetBoardClockSelect);
}

// The sync-DMA enable: a word of its list ("False", "True"), else 100007.
int SetBoardEnableSyncDma_Str(int nBoardNo, int /*nTargetNo*/, const char* value) {
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  const uint32_t code = wordCode(value, 0xE0000u);
  // Both codes stand for a word without a usable value, and are refused before the property is
  // even looked up.
  if (code == kNameUnknown || code == 0xFFFFu) return ERR_PARAM_INVALID;
  // The allowed words are those of the "DMABuffer0Enabled" property, though the value is stored in
  // syncDmaEnabled.
  const Prop::Property* property = acqProperty(nBoardNo, "DMABuffer0Enabled");
  if (!property) {
    KORVA_LOG(LogOnError, "DMABuffer0Enabled not found");
    return ERR_INTERNAL_ERROR;
  }
  if (!listHolds(*property, code)) return ERR_PARAM_INVALID;
  BOARD_PROP& record = boardRecord(nBoardNo);
  // Read by the polls without the lock (the not-assigned answer).
  std::atomic_ref<std::uint32_t>(record.AcqProp.syncDmaEnabled)
      .store(static_cast<std::uint32_t>(code), std::memory_order_relaxed);
  // There is no unchanged shortcut here: storing the same value again raises the flag again.
  raise(record.UpdateState.AcqUpdate);
  return ERR_NONE;
}
