// The effective threshold of a board counter.
#include "BdCntThreshold.h"

#include <bit>
#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "signatures/ChannelEepromSignatures.h"

namespace {

// The threshold and the retrigger level follow the record's mode word.
constexpr int kBdCntThresholdWord = 3;
constexpr int kBdCntReTriggerWord = 4;

float bdCntLevel(const BOARD_CNT_CHANNEL_PROP& record, int word) { return std::bit_cast<float>(record.Words[word]); }

}  // namespace

int CheckBdCntThreshHold(int nBoardNo, int nChannelNo, float* pEffThresHold) {
  korva_trace::BdCntThresholdTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CheckBdCntThreshHold", nBoardNo,
                                         nChannelNo, pEffThresHold);
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (nChannelNo < 0 || nChannelNo > 15) return ERR_CNT_CHANNEL_NOT_VALID;
  if (!pEffThresHold) return ERR_PARAM_INVALID;
  // A board holds one board-counter record, which every channel number reads.
  const BOARD_CNT_CHANNEL_PROP& record = g_boardProps[nBoardNo].BdCntChnProp;
  const float threshold = bdCntLevel(record, kBdCntThresholdWord);
  const float reTrigger = bdCntLevel(record, kBdCntReTriggerWord);
  *pEffThresHold = threshold > reTrigger ? threshold : 2.0f * reTrigger;
  return ERR_NONE;
}
