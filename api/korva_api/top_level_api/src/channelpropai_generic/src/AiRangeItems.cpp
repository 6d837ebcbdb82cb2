// The range items of an AI channel and the record operations behind them.
#include "AiRangeItems.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "AiExcitationItems.h"
#include "AiMemberRegistry.h"
#include "AiRangeChecks.h"
#include "AiValueNames.h"
#include "AiValueText.h"
#include "AmplifierRange.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "StringUtils.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "ValueUnit.h"

namespace {

// Sets, reads and derives the measuring range of an AI channel, all on the shared channel record.
// The text setter parses the host's value, settles the unit first and then passes the ends to the
// record setter, which checks and clamps them, updates the excitation and derives the amplifier
// range, repeating this while a clamp moves the ends. The getters only format what the record
// holds. Results above zero count as failures, while zero and warnings keep what was stored. The
// record setter may leave a refused range in the record; the text setter takes a snapshot and puts
// it back.
constexpr uint32_t kAutoRangingKind = 0x90000u;
constexpr uint32_t kModeResistance = 2;
constexpr uint32_t kModeBridge = 5;
// Each pass re-derives the logical range from a clamped amplifier range;
// three passes settle every clamp the checks make.
constexpr int kAdjustmentPasses = 3;

// 0, or the code for a board outside 0..128 or a channel outside 0..31.
int checkAddress(int board, int channel) {
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (channel < 0 || channel >= kAiChannelRecordCount) return ERR_AI_CHANNEL_NOT_VALID;
  return ERR_NONE;
}

// The excitation of resistance and bridge channels follows their range.
int excitationForRange(int board, int channel, uint32_t mode) {
  if (mode == kModeResistance) return _setExcitationForResistance(board, channel);
  if (mode == kModeBridge) return _setExcitationForBridge(board, channel);
  return ERR_NONE;
}

// A step's result, logged and merged into the result so far.
int merged(int result, int step) { return mergeErrorCode(result, korva_trace::logResult(step)); }

// The mode's range definition for a unit (the variant "range ..." whose
// unit is of the unit's kind); empty when the board or mode has none.
Prop::Property rangeDefinition(int board, int channel, uint32_t unit) {
  // Without a model or mode name the result is an empty property, and it is up to the caller to
  // notice: the unit setter refuses it because "Unit" is missing, while GetMaxRange leaves its
  // record alone and reports success.
  const auto object = getBoardMgr().part<BoardDocuments>(board);
  const std::shared_ptr<Prop::Board> model = object ? object->getPropBoard() : nullptr;
  const char* mode = GetChannelModeName(g_boardProps[board], channel, Prop::kChannelAI);
  if (!model || !mode) return {};
  return model->resolveProperty(channel, Prop::kChannelAI, mode, "range", unit);
}

// Also the test for a failed conversion: callers check the unit convertValueUnit returns, not its
// value.
bool hasRealUnit(uint32_t unit) { return unit != UNIT_NONE && unit != UNIT_NONE_MARKER; }

// Whether the definition is one the host may not set directly.
bool notConfigurable(const Prop::Property& node) {
  const Prop::ValueVariant* config = node.attributes.find("Config");
  if (!config) return false;
  const std::string text = config->toString();
  return StringUtils::equalsNoCase(text, "False") || StringUtils::equalsNoCase(text, "Derived");
}

// Serves "rangemin" and "rangemax". The bare keyword gives the value with its unit; any other item
// text, which the prefix rows let through, is taken as a request for another unit and gives the
// number alone.
int getRangeEnd(int board, int channel, const char* keyword, const char* item, std::string& sval, bool high) {
  if (const int rc = checkAddress(board, channel); rc != ERR_NONE) return rc;
  const BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(board, channel);
  // A channel without a range unit is no error: the call succeeds and leaves sval as the caller
  // passed it.
  if (stored.RangeUnit == UNIT_NONE_MARKER) return ERR_NONE;
  const VALUEUNIT value{high ? stored.RangeMax : stored.RangeMin, stored.RangeUnit};
  if (item && StringUtils::equalsNoCase(item, keyword)) {
    sval = formatValueUnit(value);
    return ERR_NONE;
  }
  float converted = 0.0f;
  if (valueForAsUnitItem(keyword, item, value, &converted) != ERR_NONE) {
    return korva_trace::logResult(ERR_COMMAND_INVALID);
  }
  sval = formatAiFloat(converted, kAiAnyKind);
  return ERR_NONE;
}

}  // namespace

// Reads the logical range from the stored record, not from a request, so new ends have to be
// stored before this is called.
int CalculateRangeForHW(int nBoardNo, int nChannelNo) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  return korva_trace::logResult(
      amplifierrange::LogicalRangeToAmplifierRange(nBoardNo, nChannelNo, aiChannelRecord(nBoardNo, nChannelNo)));
}

// Only RangeUnit of the request is used. The stored range ends keep their numbers and are not
// converted, so a caller has to write the new ends afterwards, as SetChannelPropAiRange_Str does.
// Every refusal comes before the first write, so a failed call leaves the record as it was.
int SetChannelPropAiRangeUnit(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const Prop::Property definition = rangeDefinition(nBoardNo, nChannelNo, request.RangeUnit);
  if (!definition.attributes.find("Unit")) return ERROR_AI_UNIT_NOT_VALID;
  const uint32_t unit = getPropertyUnitCode(definition);
  // Converting zero is a pure test of the units: the value is ignored, and a unit of another kind
  // shows by the result having no real unit.
  if (!hasRealUnit(request.RangeUnit) ||
      !hasRealUnit(convertValueUnit(VALUEUNIT{0.0f, request.RangeUnit}, unit).Unit)) {
    return ERROR_AI_UNIT_NOT_VALID;
  }
  BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  if (stored.RangeUnit != request.RangeUnit) {
    // The input offset is held in the range's unit: it keeps its value
    // (2000 mV become 2 V).
    if (hasRealUnit(stored.RangeUnit) && !isPropertyMarkerValue(stored.InputOffset)) {
      const VALUEUNIT offset = convertValueUnit(VALUEUNIT{stored.InputOffset, stored.RangeUnit}, request.RangeUnit);
      if (hasRealUnit(offset.Unit)) stored.InputOffset = offset.Val;
    }
    stored.RangeUnit = request.RangeUnit;
    aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  }
  return ERR_NONE;
}

// Takes the ends in the unit the record already has. RangeNotUsed is refused before anything
// changes, but the ends are stored before the range definition is looked up, so a later refusal
// leaves them in the record. A caller that needs the old range has to save it first.
int SetChannelPropAiRange(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  if (stored.RangeNotUsed) return WARNING_AI_RANGE_NOT_USED;
  // A working copy, because the checks clamp the ends in place and the request is const.
  BOARD_AI_CHANNEL_PROP wanted = request;
  aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  stored.RangeMax = wanted.RangeMax;
  stored.RangeMin = wanted.RangeMin;
  const Prop::Property node = airangechecks::FindRangeProp(nBoardNo, nChannelNo, wanted);
  if (node.isEmpty()) return ERROR_AI_RANGE_NOT_VALID;
  if (notConfigurable(node)) return ERROR_AI_RANGE_NOT_VALID;
  int result = ERR_NONE;
  for (int pass = 0; pass < kAdjustmentPasses; ++pass) {
    // The order inside a pass matters: the logical ends are clamped and stored first, because the
    // offset check, the excitation and the amplifier range all work from the stored record. The
    // amplifier limits come last, as they test what CalculateRangeForHW has just derived.
    result = merged(result, airangechecks::TestLogicalRange(node, wanted));
    // Ends the check adjusted are the range the amplifier must cover.
    stored.RangeMax = wanted.RangeMax;
    stored.RangeMin = wanted.RangeMin;
    result = merged(result, airangechecks::TestOffsetLimits(node, wanted, stored));
    result = merged(result, excitationForRange(nBoardNo, nChannelNo, stored.Mode));
    result = merged(result, CalculateRangeForHW(nBoardNo, nChannelNo));
    result = merged(result, airangechecks::TestAmplifierLimits(node, wanted, stored));
    // Only an adjustment calls for another pass. A plain success, any other warning and any error
    // end here.
    if (result != WARNING_AI_RANGE_ADJUSTED) return result;
    // The amplifier's clamped range is turned back into logical ends, which become the request of
    // the next pass, so that the stored range matches what the amplifier really covers.
    const int back = korva_trace::logResult(amplifierrange::AmplifierRangeToLogicalRange(nBoardNo, nChannelNo, stored));
    // The next pass starts from the warning and not from success, so the adjustment is carried on
    // into the merged result.
    result = mergeErrorCode(WARNING_AI_RANGE_ADJUSTED, back);
    wanted.RangeMax = stored.RangeMax;
    wanted.RangeMin = stored.RangeMin;
    if (result > 0) return result;
  }
  return result;
}

int SetChannelPropAiRange_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  // The whole record is saved, not just the ends, because setting the unit may convert the input
  // offset and setting the range may change the excitation.
  const BOARD_AI_CHANNEL_PROP before = stored;
  // Refused before the unit could change.
  if (stored.RangeNotUsed) return WARNING_AI_RANGE_NOT_USED;
  if (!value) return ERROR_AI_RANGE_NOT_VALID;
  ValueUnitRange range;
  bool ok = false;
  parseValueUnitRange(&range, value, getAIPropertyCodeFromName, &ok);
  if (!ok) return ERROR_AI_RANGE_NOT_VALID;
  // Both ends in the low end's unit: "-500 mV..1 V" is -500..1000 mV.
  const uint32_t unit = unitFromName(unitName(range.first.Unit));
  // The low end is taken as it stands, since its unit is the one the channel will use. The high
  // end is converted only when both ends have a real unit; otherwise its number is used unchanged.
  request.RangeMin = range.first.Val;
  request.RangeMax = hasRealUnit(range.second.Unit) && hasRealUnit(range.first.Unit)
                         ? convertValueUnit(range.second, range.first.Unit).Val
                         : range.second.Val;
  BOARD_AI_CHANNEL_PROP unitRequest;
  initAiChannelPropValues(unitRequest);
  unitRequest.RangeUnit = unit;
  // The unit goes first because the range setter looks at the ends in the record's unit. The
  // specific code is replaced by the general range error, and no restore is needed, as a refused
  // unit has changed nothing.
  if (SetChannelPropAiRangeUnit(nBoardNo, nChannelNo, unitRequest) != ERR_NONE) {
    KORVA_LOG(LogDeveloperDebug, "RangeUnit setting failed");
    return ERROR_AI_RANGE_NOT_VALID;
  }
  request.RangeUnit = stored.RangeUnit;
  // A channel module's ranges are the list its description offers: a range
  // outside it is refused as on any channel.
  const int result = SetChannelPropAiRange(nBoardNo, nChannelNo, request);
  if (result == ERROR_AI_RANGE_NOT_VALID) {
    // A configuration document the board loads was saved of the board as it
    // was, perhaps before the channel's module was fitted or with another
    // one: its range moves to the largest the module takes, with a warning,
    // as the open's default does.
    const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
    const bool loading = board && board->loadingConfiguration();
    // Outside a configuration load the list is empty, so the loop is skipped and the refusal
    // stands. Otherwise the module's ranges are tried in list order and the first one accepted
    // wins.
    for (const double full : loading ? board->channelModuleRanges(nChannelNo) : std::vector<double>()) {
      // A refused attempt has already written its ends, so each try starts again from the saved
      // record.
      stored = before;
      BOARD_AI_CHANNEL_PROP moved = request;
      // A module range is a single number and is tried symmetrically: 10 becomes -10..10.
      moved.RangeMax = static_cast<float>(full);
      moved.RangeMin = -static_cast<float>(full);
      const int taken = SetChannelPropAiRange(nBoardNo, nChannelNo, moved);
      if (taken <= 0) {
        KORVA_LOG(LogOnWarning, "AI{}: the channel's module has no range {}, the loaded configuration takes {}",
                  nChannelNo, value, full);
        // The caller gets the adjusted warning even when the replacement range was taken without
        // complaint, because it is not the range that was asked for.
        return mergeErrorCode(WARNING_AI_RANGE_ADJUSTED, taken);
      }
    }
  }
  // Warnings do not restore: a clamped range stays in force.
  if (result > 0) stored = before;
  return result;
}

int GetChannelPropAiRange_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  const std::string unit = unitName(stored.RangeUnit);
  KORVA_LOG(LogDeveloperDebug, " VALUEUNIT vuHigh = {}, ", valueUnitTraceText({stored.RangeMax, stored.RangeUnit}));
  KORVA_LOG(LogDeveloperDebug, " VALUEUNIT vuLow = {}, ", valueUnitTraceText({stored.RangeMin, stored.RangeUnit}));
  // A channel without a usable range gives a bare number and no unit: the not-used marker when the
  // range is unused, otherwise whatever RangeMax holds.
  if (stored.RangeNotUsed || stored.RangeUnit == UNIT_NONE_MARKER) {
    sval = formatAiFloat(stored.RangeNotUsed ? kNotUsedFloat : stored.RangeMax, kAiAnyKind);
    return ERR_NONE;
  }
  // The ends are values in the range's unit, whatever marker they equal.
  const std::string low = formatAiNumber(stored.RangeMin);
  const std::string high = formatAiNumber(stored.RangeMax);
  // The printed texts are compared, not the floats, so ends that differ only beyond the printed
  // digits count as equal. -10..10 V reads "10 V", while -500..1000 mV reads "-500..1000 mV".
  if (std::fabs(std::atof(low.c_str())) != std::fabs(std::atof(high.c_str()))) {
    sval = low + ".." + high + " " + unit;
  } else {
    sval = high + " " + unit;
  }
  return ERR_NONE;
}

int GetChannelPropAiRangeUnit_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = unitName(aiChannelRecord(nBoardNo, nChannelNo).RangeUnit);
  return ERR_NONE;
}

int GetChannelPropAiRangeMin_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return getRangeEnd(nBoardNo, nChannelNo, "rangemin", pcItem, sval, false);
}

int GetChannelPropAiRangeMax_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return getRangeEnd(nBoardNo, nChannelNo, "rangemax", pcItem, sval, true);
}

int GetChannelPropAiScaleValue_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  double steps = 0.0;
  // The resolution is the board's, from its first sample rate entry, so all channels of a board
  // share the same step count. Any resolution but 16, 24 or 32 bits clears the text and fails.
  switch (g_boardProps[nBoardNo].SampleRateInfo[0].Resolution) {
    case 16:
      steps = 65535.0;
      break;
    case 24:
      steps = 16777215.0;
      break;
    case 32:
      steps = 4294967295.0;
      break;
    default:
      sval.clear();
      return ERR_INVALID_VALUE;
  }
  const BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  // The value of one step is the span over the highest code: -10..10 at 16 bits gives 20 / 65535,
  // about 0.000305, in the range's unit.
  sval = formatAiDouble(static_cast<double>(stored.RangeMax - stored.RangeMin) / steps, kAiAnyKind);
  return ERR_NONE;
}

int GetChannelPropAiScaleOffset_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  // The middle of the range: 0 for -10..10 and 5 for 0..10.
  sval = formatAiFloat(stored.RangeMax - (stored.RangeMax - stored.RangeMin) * 0.5f, kAiAnyKind);
  return ERR_NONE;
}

int GetChannelPropAutoRanging_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = getAIPropertyCodeName(aiChannelRecord(nBoardNo, nChannelNo).AutoRanging, kAutoRangingKind);
  return ERR_NONE;
}

int GetChannelPropSmallRangeSampleCount_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = formatAiFloat(aiChannelRecord(nBoardNo, nChannelNo).SmallRangeSampleCount, kAiAnyKind);
  return ERR_NONE;
}

// The record is both input and output: RangeUnit says which unit is wanted, and the ends are
// overwritten with the largest range in that unit. The channel's stored record is not consulted
// for the unit.
int GetMaxRange(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP* record) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  if (!record) return ERR_INVALID_VALUE;
  const Prop::Property definition = rangeDefinition(nBoardNo, nChannelNo, record->RangeUnit);
  if (!definition.attributes.find("Unit")) return ERR_NONE;
  const uint32_t unit = getPropertyUnitCode(definition);
  float high = 0.0f;
  float low = 0.0f;
  const auto largest = Prop::findLargest(definition.values);
  // A definition without values leaves both ends at zero, and that 0..0 is written with a success
  // code.
  if (largest != definition.values.end()) {
    // A span brings its own two ends and may be one-sided; a single value of 10 means -10..10.
    if (largest->value.tag() == Prop::ValueVariant::Span) {
      const Prop::ValueSpan span = largest->value.asSpan();
      high = span.high;
      low = span.low;
    } else {
      high = std::fabs(largest->value.asFloat());
      low = -high;
    }
    // The definition's numbers are in its own unit: 10 with a definition in V becomes 10000 for a
    // record in mV.
    high = convertValueUnit(VALUEUNIT{high, unit}, record->RangeUnit).Val;
    low = convertValueUnit(VALUEUNIT{low, unit}, record->RangeUnit).Val;
  }
  record->RangeMax = high;
  record->RangeMin = low;
  KORVA_LOG(LogDeveloperDebug, " float pProp->RangeMin = {:f},", record->RangeMin);
  KORVA_LOG(LogDeveloperDebug, " float pProp->RangeMax = {:f},", record->RangeMax);
  return ERR_NONE;
}

int GetMaxOffsetRange(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP* record) {
  if (const int rc = checkAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  if (!record) return ERR_INVALID_VALUE;
  const Prop::Property definition = rangeDefinition(nBoardNo, nChannelNo, record->RangeUnit);
  OffsetLimits limits;
  getAIOffsetLimits(&limits, definition, nullptr);
  const float minIO = limits.MinInputOffset;
  const float maxIO = limits.MaxInputOffset;
  // Half the distance between the ends' magnitudes, used for ranges that lie wholly on one side of
  // zero: 2..10 gives 4.
  const float half = std::fabs(std::fabs(record->RangeMax) - std::fabs(record->RangeMin)) * 0.5f;
  float high = 0.0f;
  // For a negative upper end the share of the half span is added to that end: -10..-2 at 50 gives
  // 2 - 2 = 0. An upper end of zero borrows the lower end's size, so -10..0 at 50 gives 5.
  if (record->RangeMax > 0.0f) {
    high = maxIO / 100.0f * record->RangeMax;
  } else if (record->RangeMax < 0.0f) {
    high = maxIO / 100.0f * half + record->RangeMax;
  } else {
    high = maxIO / 100.0f * -record->RangeMin;
  }
  float low = 0.0f;
  // The lower end mirrors this: 2..10 with a limit of -50 gives -2 + 2 = 0. For a lower end of
  // zero, the upper end is recovered from high: 0..10 with limits of -50 and 50 has high 5, which
  // leads back to 10 and gives -5.
  if (record->RangeMin < 0.0f) {
    low = std::fabs(minIO) / 100.0f * record->RangeMin;
  } else if (record->RangeMin > 0.0f) {
    low = minIO / 100.0f * half + record->RangeMin;
  } else if (maxIO != 0.0f) {
    // Without an upper offset limit there is no span to scale by.
    low = std::fabs(minIO) / 100.0f * (-high / (maxIO / 100.0f));
  }
  // Written only now, since both results are computed from the original ends.
  record->RangeMax = high;
  record->RangeMin = low;
  KORVA_LOG(LogDeveloperDebug, " float pProp->RangeMin = {:f},", record->RangeMin);
  KORVA_LOG(LogDeveloperDebug, " float pProp->RangeMax = {:f},", record->RangeMax);
  return ERR_NONE;
}
