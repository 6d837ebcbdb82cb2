// The channel levels of the counters: the effective-level checks and the
// "threshold" and "retrigger" items of the counter kind.
#include <strings.h>

#include <cmath>
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "CntKeywordTable.h"
#include "CntThresHold.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "ValueText.h"
#include "signatures/ChannelFrameSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

constexpr int kCntRecords = 16;

int checkCntAddress(int board, int channel) {
  return checkChannelAddress(board, channel, kCntRecords, ERR_CNT_CHANNEL_NOT_VALID);
}

// The input range of the analog input with the counter's index when the
// counter's "SignalSource" names an analog input first.
bool cntAiFedRange(int board, int channel, float& low, float& high) {
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!model) return false;
  const Prop::Property* source = model->findChannelProperty(channel, Prop::kChannelCNT, "SignalSource");
  if (!source || source->values.empty()) return false;
  const std::string text = source->values.front().value.toString();
  if (text.size() < 2 || strncasecmp(text.c_str(), "AI", 2) != 0) return false;
  if (channel >= static_cast<int>(std::size(g_boardProps[board].AiChnProp))) return false;
  const BOARD_AI_CHANNEL_PROP& ai = g_boardProps[board].AiChnProp[channel];
  low = ai.RangeMin;
  high = ai.RangeMax;
  return true;
}

float clampTo(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

BOARD_CNT_CHANNEL_PROP& cntRecord(int board, int channel) { return g_boardProps[board].CntChnProp[channel]; }
uint8_t* cntUpdateFlag(int board, int channel) { return &g_boardProps[board].UpdateState.CntChannel[channel]; }

// One of the two levels: its field, entry, codes and the partner it keeps
// on the right side of itself.
struct CntLevel {
  const char* recordSetterName;
  const char* entry;
  float BOARD_CNT_CHANNEL_PROP::*field;
  ChannelItemCodes codes;
};

constexpr CntLevel kThresholdLevel{
    "SetChannelPropCntThreshold",
    "Threshold",
    &BOARD_CNT_CHANNEL_PROP::Threshold,
    {ERROR_CNT_THRESHOLD_TO_HIGH, ERROR_CNT_THRESHOLD_TO_LOW, ERROR_CNT_THRESHOLD_NOT_VALID,
     WARNING_CNT_THRESHOLD_NOT_USED, WARNING_CNT_THRESHOLD_ADJUSTED}};
constexpr CntLevel kRetriggerLevel{
    "SetChannelPropCntReTrigger",
    "ReTrigger",
    &BOARD_CNT_CHANNEL_PROP::ReTrigger,
    {ERROR_CNT_RETRIGGER_TO_HIGH, ERROR_CNT_RETRIGGER_TO_LOW, ERROR_CNT_RETRIGGER_NOT_VALID,
     WARNING_CNT_RETRIGGER_NOT_USED, WARNING_CNT_RETRIGGER_ADJUSTED}};

// Stores one level: the entry below the channel's mode with its limits
// (an "AI_Range" limit taken from the same-index AI range), else the
// rounding to the entry's values.
int storeCntLevel(const CntLevel& level, int board, int channel, float value) {
  korva_trace::CntRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, level.recordSetterName, board, channel,
                                          channel);
  if (const int check = checkCntAddress(board, channel); check != ERR_NONE) return check;
  const Prop::Property* node = findChannelItemNode(board, channel, Prop::kChannelCNT, level.entry, true);
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return ERR_INTERNAL_ERROR;
  }
  if (const int marker = refuseUnlistedMarker(value, *node, level.codes.notValid); marker != ERR_NONE) return marker;
  float* stored = &(cntRecord(board, channel).*level.field);
  uint8_t* flag = cntUpdateFlag(board, channel);
  const Prop::Property limits = substituteAiRangeLimits(board, channel, *node);
  int kind = CheckProgMinMax(flag, stored, value, limits);
  if (kind == kNoProgLimits) kind = AdjustFloatToHigher(flag, stored, value, *node);
  return mapResultKind(kind, level.codes);
}

using StringSetterTrace = korva_trace::StringSetterTrace;
using StringGetterTrace = korva_trace::StringGetterTrace;

int setCntLevelText(const CntLevel& level, int board, int channel, const char* text,
                    int (*recordSetter)(int, int, BOARD_CNT_CHANNEL_PROP)) {
  if (const int check = checkCntAddress(board, channel); check != ERR_NONE) return check;
  if (isNotUsedFloat(cntRecord(board, channel).*level.field)) return level.codes.notUsed;
  BOARD_CNT_CHANNEL_PROP requested{};
  if (!parseCntFloat(text, requested.*level.field)) return level.codes.notValid;
  return recordSetter(board, channel, requested);
}

}  // namespace

std::string formatCntFloat(float value) { return formatChannelFloat(getCntKeywordTable(), value); }

bool parseCntFloat(const char* text, float& value) {
  return parseChannelFloat(getCntKeywordTable(), text, 1, value) == ERR_NONE;
}

int CheckThreshHold(float fThreshold, float fReTrigger, float* pEffThresHold) {
  float effective = fThreshold;
  if (!isPropertyMarkerValue(fThreshold) && !isPropertyMarkerValue(fReTrigger) && !(fThreshold > fReTrigger))
    effective = fReTrigger + fReTrigger;
  if (pEffThresHold) *pEffThresHold = effective;
  return 0;
}

int CheckThresholdExtDep(int nBoardNo, int nChannelNo, float fThreshold, float* pEffThreshold) {
  if (const int rc = checkCntAddress(nBoardNo, nChannelNo)) return rc;
  if (pEffThreshold) *pEffThreshold = fThreshold;
  float low = 0.0f, high = 0.0f;
  if (!cntAiFedRange(nBoardNo, nChannelNo, low, high)) return 0;
  if (pEffThreshold) *pEffThreshold = clampTo(fThreshold, low, high);
  return WARNING_CNT_THRESHOLD_ADJUSTED;
}

int CheckRetriggerExtDep(int nBoardNo, int nChannelNo, float fThreshold, float fReTrigger, float* pEffRetrigger) {
  if (const int rc = checkCntAddress(nBoardNo, nChannelNo)) return rc;
  if (pEffRetrigger) *pEffRetrigger = fReTrigger;
  float low = 0.0f, high = 0.0f;
  if (!cntAiFedRange(nBoardNo, nChannelNo, low, high)) return 0;
  float effective = fReTrigger;
  if (fReTrigger > high) effective = fThreshold == 0.0f ? high : fReTrigger / fThreshold * high;
  if (fReTrigger < low) effective = fThreshold == 0.0f ? low : fReTrigger / fThreshold * low;
  // The scaled level can still lie outside the range (a retrigger level
  // above a threshold that lies above the range): it is kept inside too.
  if (pEffRetrigger) *pEffRetrigger = clampTo(effective, low, high);
  return WARNING_CNT_RETRIGGER_ADJUSTED;
}

Prop::Property substituteAiRangeLimits(int board, int channel, const Prop::Property& entry) {
  Prop::Property copy = entry;
  if (!HasProgMinMax(copy)) return copy;
  if (board < 0 || board >= kBoardPropCount || channel < 0 ||
      channel >= static_cast<int>(std::size(g_boardProps[board].AiChnProp)))
    return copy;
  const BOARD_AI_CHANNEL_PROP& ai = g_boardProps[board].AiChnProp[channel];
  const auto substitute = [&copy](const char* name, float limit) {
    if (strcasecmp(copy.findAttribute(name)->toString().c_str(), "AI_Range") == 0)
      copy.attributes.setText(name, formatCntFloat(limit));
  };
  substitute("ProgMin", ai.RangeMin);
  substitute("ProgMax", ai.RangeMax);
  return copy;
}

int SetChannelPropCntThreshold(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp) {
  int result = storeCntLevel(kThresholdLevel, nBoardNo, nChannelNo, CntChnProp.Threshold);
  if (result != ERR_NONE && result != WARNING_CNT_THRESHOLD_ADJUSTED) return result;
  const BOARD_CNT_CHANNEL_PROP& stored = cntRecord(nBoardNo, nChannelNo);
  const float t = stored.Threshold;
  if (t < stored.ReTrigger) {
    // The retrigger level goes below the threshold, on its side of zero.
    CntChnProp.ReTrigger = t < 0.0f ? t * 2.0f : t * 0.5f;
    (void)SetChannelPropCntReTrigger(nBoardNo, nChannelNo, CntChnProp);
    result = WARNING_CNT_RETRIGGER_ADJUSTED;
  }
  return result;
}

int SetChannelPropCntReTrigger(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp) {
  const int result = storeCntLevel(kRetriggerLevel, nBoardNo, nChannelNo, CntChnProp.ReTrigger);
  if (result != ERR_NONE) return result;
  const BOARD_CNT_CHANNEL_PROP& stored = cntRecord(nBoardNo, nChannelNo);
  const float g = stored.ReTrigger;
  if (g > stored.Threshold) {
    CntChnProp.Threshold = g < 0.0f ? g * 0.5f : g * 2.0f;
    (void)SetChannelPropCntThreshold(nBoardNo, nChannelNo, CntChnProp);
    return WARNING_CNT_THRESHOLD_ADJUSTED;
  }
  return result;
}

int SetChannelPropCntThreshold_Str(int nBoardNo, int nChannelNo, const char* text) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropCntThreshold_Str", nBoardNo, nChannelNo,
                          text);
  return setCntLevelText(kThresholdLevel, nBoardNo, nChannelNo, text, &SetChannelPropCntThreshold);
}

int SetChannelPropCntReTrigger_Str(int nBoardNo, int nChannelNo, const char* text) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropCntReTrigger_Str", nBoardNo, nChannelNo,
                          text);
  return setCntLevelText(kRetriggerLevel, nBoardNo, nChannelNo, text, &SetChannelPropCntReTrigger);
}

int GetChannelPropCntThreshold_Str(int nBoardNo, int nChannelNo, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropCntThreshold_Str", nBoardNo, nChannelNo,
                          text);
  if (const int check = checkCntAddress(nBoardNo, nChannelNo); check != ERR_NONE) return check;
  const BOARD_CNT_CHANNEL_PROP& stored = cntRecord(nBoardNo, nChannelNo);
  float effective = stored.Threshold;
  CheckThreshHold(stored.Threshold, stored.ReTrigger, &effective);
  (void)CheckThresholdExtDep(nBoardNo, nChannelNo, effective, &effective);
  text = formatCntFloat(effective);
  return ERR_NONE;
}

int GetChannelPropCntReTrigger_Str(int nBoardNo, int nChannelNo, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropCntReTrigger_Str", nBoardNo, nChannelNo,
                          text);
  if (const int check = checkCntAddress(nBoardNo, nChannelNo); check != ERR_NONE) return check;
  const BOARD_CNT_CHANNEL_PROP& stored = cntRecord(nBoardNo, nChannelNo);
  float effective = stored.ReTrigger;
  (void)CheckRetriggerExtDep(nBoardNo, nChannelNo, stored.Threshold, stored.ReTrigger, &effective);
  text = formatCntFloat(effective);
  return ERR_NONE;
}
