// The generic setters of the digital kind: the frame's code and
// value-with-unit setters on the line's record and update-needed flag.
#include "ApiErrorCodes.h"
#include "ChannelPropDi.h"
#include "ChannelPropSupport.h"
#include "PropBoard.h"

namespace {

uint8_t* diUpdateFlag(int board, int channel) {
  if (checkChannelAddress(board, channel, 64, ERR_DI_CHANNEL_NOT_VALID) != ERR_NONE) return nullptr;
  return &g_boardProps[board].UpdateState.DiChannel[channel];
}

}  // namespace

int setChannelPropGenericDi(int nBoardNo, int nChannelNo, const char* item, uint32_t requested, uint32_t* stored,
                            int base) {
  return setChannelPropGeneric(nBoardNo, nChannelNo, Prop::kChannelDiscret, item, &requested, stored, base,
                               diUpdateFlag(nBoardNo, nChannelNo));
}

int setChannelPropGenericDi(int nBoardNo, int nChannelNo, const char* item, const VALUEUNIT& requested,
                            VALUEUNIT* stored, int base) {
  return setChannelPropGenericValueUnit(nBoardNo, nChannelNo, Prop::kChannelDiscret, item, &requested, stored, base,
                                        diUpdateFlag(nBoardNo, nChannelNo));
}
