// The effective trigger levels of a counter channel: the threshold kept
// above the retrigger level, and both kept inside the input range of the
// analog input that feeds the counter.
#include <strings.h>

#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateChannelCnt.h"
#include "PropBoard.h"
#include "Property.h"
#include "ValueText.h"

namespace {

constexpr int kCheckedCntChannels = 16;

// 0 when the board and channel are valid.
int checkCntLevelTarget(int board, int channel) {
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (channel < 0 || channel >= kCheckedCntChannels) return ERR_CNT_CHANNEL_NOT_VALID;
  return 0;
}

// The input range of the analog input with the counter's index when the
// counter's "SignalSource" names an analog input.
bool cntAiFedRange(int board, int channel, float& low, float& high) {
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!model) return false;
  const Prop::Property* source = model->findChannelProperty(channel, Prop::kChannelCNT, "SignalSource");
  if (!source || source->values.empty()) return false;
  const std::string text = source->values.front().value.toString();
  if (text.size() < 2 || strncasecmp(text.c_str(), "AI", 2) != 0) return false;
  const BOARD_AI_CHANNEL_PROP& ai = g_boardProps[board].AiChnProp[channel];
  low = ai.RangeMin;
  high = ai.RangeMax;
  return true;
}

}  // namespace

int CheckThreshHold(float fThreshold, float fReTrigger, float* pEffThresHold) {
  float effective = fThreshold;
  if (!isPropertyMarkerValue(fThreshold) && !isPropertyMarkerValue(fReTrigger) && !(fThreshold > fReTrigger))
    effective = fReTrigger + fReTrigger;
  if (pEffThresHold) *pEffThresHold = effective;
  return 0;
}

int CheckThresholdExtDep(int nBoardNo, int nChannelNo, float fThreshold, float* pEffThreshold) {
  if (const int rc = checkCntLevelTarget(nBoardNo, nChannelNo)) return rc;
  if (pEffThreshold) *pEffThreshold = fThreshold;
  float low = 0.0f, high = 0.0f;
  if (!cntAiFedRange(nBoardNo, nChannelNo, low, high)) return 0;
  float effective = fThreshold;
  if (effective < low) effective = low;
  if (effective > high) effective = high;
  if (pEffThreshold) *pEffThreshold = effective;
  return WARNING_CNT_THRESHOLD_ADJUSTED;
}

int CheckRetriggerExtDep(int nBoardNo, int nChannelNo, float fThreshold, float fReTrigger, float* pEffRetrigger) {
  if (const int rc = checkCntLevelTarget(nBoardNo, nChannelNo)) return rc;
  if (pEffRetrigger) *pEffRetrigger = fReTrigger;
  float low = 0.0f, high = 0.0f;
  if (!cntAiFedRange(nBoardNo, nChannelNo, low, high)) return 0;
  float effective = fReTrigger;
  if (fReTrigger > high) effective = fThreshold == 0.0f ? high : fReTrigger / fThreshold * high;
  if (fReTrigger < low) effective = fThreshold == 0.0f ? low : fReTrigger / fThreshold * low;
  if (pEffRetrigger) *pEffRetrigger = effective;
  return WARNING_CNT_RETRIGGER_ADJUSTED;
}
