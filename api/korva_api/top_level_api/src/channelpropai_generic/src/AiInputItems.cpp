// The input offset and the automatic range switching items of an AI channel.
#include "AiInputItems.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "AiExcitationItems.h"
#include "AiItemText.h"
#include "AiRangeChecks.h"
#include "AiValueNames.h"
#include "AiValueText.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelPropAiGeneric.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/ChannelEepromSignatures.h"

namespace {

constexpr uint32_t kAutoRangingCodeKind = 0x90000u;

// The offset limits of the allowed range at or above the channel's range.
bool offsetLimitsOf(const Prop::Property& definition, const BOARD_AI_CHANNEL_PROP& rec, OffsetLimits& limits) {
  if (definition.isEmpty()) return false;
  const auto range = Prop::findNotBelow(definition.values, Prop::ValueVariant(rec.RangeMax));
  limits = OffsetLimits{};
  getAIOffsetLimits(&limits, definition, range != definition.values.end() ? &range->attributes : nullptr);
  return true;
}

}  // namespace

int GetChannelPropAiInputOffset_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::AiValueGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiInputOffset_Str",
                                        nBoardNo, nChannelNo, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  const Prop::Property range =
      model.board ? model.board->resolveProperty(nChannelNo, Prop::kChannelAI, model.mode, "range", rec.RangeUnit)
                  : Prop::Property();
  if (!range.findAttribute("Unit")) return ERR_INTERNAL_ERROR;
  if (isPropertyMarkerValue(rec.InputOffset)) {
    sval = formatAiFloat(rec.InputOffset, kAiAnyKind);
    return ERR_NONE;
  }
  sval = formatAiFloat(rec.InputOffset, kAiAnyKind) + " " + unitName(rec.RangeUnit);
  return ERR_NONE;
}

int SetChannelPropAiInputOffset_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  uint32_t code = 0;
  if (readAiMarkerText(value, code)) {
    request.InputOffset = static_cast<float>(code);
  } else {
    const VALUEUNIT parsed = parseValueUnit(value);
    if (!isValidValueUnit(parsed) || !std::isfinite(parsed.Val)) return ERROR_AI_INPUTOFFSET_NOT_VALID;
    const VALUEUNIT stored = convertValueUnit(parsed, aiChannelRecord(nBoardNo, nChannelNo).RangeUnit);
    if (!isValidValueUnit(stored)) return ERROR_AI_INPUTOFFSET_NOT_VALID;
    request.InputOffset = stored.Val;
  }
  return SetChannelPropAiInputOffset(nBoardNo, nChannelNo, request);
}

int SetChannelPropAiInputOffset(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiInputOffset",
                                          nBoardNo, nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  OffsetLimits limits;
  if (!offsetLimitsOf(airangechecks::FindRangeProp(nBoardNo, nChannelNo, rec), rec, limits)) {
    return ERROR_AI_RANGE_NOT_VALID;
  }
  aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  rec.InputOffset = request.InputOffset;
  const int input = korva_trace::logResult(trace, airangechecks::InputOffsetCheck(limits, rec, rec));
  const int total = korva_trace::logResult(trace, airangechecks::TotalOffsetCheck(limits, rec, rec));
  const int result = mergeErrorCode(mergeErrorCode(ERR_NONE, input), total);
  if (result > 0) return result;
  return fitAmplifierRange(nBoardNo, nChannelNo, result, false);
}

int SetChannelPropAutoRanging_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  if (rec.AutoRanging == kMarkerParamNotUsed) return WARNING_AI_AUTORANGING_NOT_USED;
  const uint32_t code = getAIPropertyCodeFromName(value, kAutoRangingCodeKind);
  return setChannelPropGenericReferenceNode(nBoardNo, nChannelNo, "AutoRanging", &code, &rec.AutoRanging,
                                            -WARNING_AI_AUTORANGING_NOT_USED, ERROR_AI_AUTORANGING_NOT_VALID, {},
                                            kAutoRangingCodeKind);
}

int SetChannelPropSmallRangeSampleCount_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  float count = 0.0f;
  if (!readAiNumberText(value, count)) return ERROR_SMALL_RANGE_SAMPLE_COUNT_NOT_VALID;
  return setChannelPropGeneric(nBoardNo, nChannelNo, "SmallRangeSampleCount", &count,
                               &aiChannelRecord(nBoardNo, nChannelNo).SmallRangeSampleCount,
                               ERROR_SMALL_RANGE_SAMPLE_COUNT_NOT_USED);
}
