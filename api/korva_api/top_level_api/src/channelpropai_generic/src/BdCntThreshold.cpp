// The effective threshold of a board counter.
#include "BdCntThreshold.h"

#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "signatures/ChannelEepromSignatures.h"

int CheckBdCntThreshHold(int nBoardNo, int nChannelNo, float* pEffThresHold) {
  korva_trace::BdCntThresholdTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CheckBdCntThreshHold", nBoardNo,
                                         nChannelNo, pEffThresHold);
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (nChannelNo < 0 || nChannelNo > 15) return ERR_CNT_CHANNEL_NOT_VALID;
  if (!pEffThresHold) return ERR_PARAM_INVALID;
  // A board holds one board-counter record, which every channel number reads.
  const BOARD_CNT_CHANNEL_PROP& record = g_boardProps[nBoardNo].BdCntChnProp;
  const float threshold = record.Threshold;
  const float reTrigger = record.ReTrigger;
  *pEffThresHold = threshold > reTrigger ? threshold : 2.0f * reTrigger;
  return ERR_NONE;
}
