// The per-board records and their reset.
#include "BoardProp.h"

#include <utility>

BOARD_PROP g_boardProps[kBoardPropCount];

void initBoardProp(KorvaBoardMgr* /*manager*/, BOARD_PROP& record) {
  BOARD_SIG_ROUTE_PROP keptRoute = record.SigRouteProp;
  auto keptConstants = std::move(record.AoConstantValues);
  auto keptPattern = std::move(record.AoPatternMemory);

  record = BOARD_PROP{};
  record.SigRouteProp.TriggerSource = keptRoute.TriggerSource;
  record.SigRouteProp.Divider = keptRoute.Divider;
  record.SigRouteProp.InvertedInput = keptRoute.InvertedInput;
  record.SigRouteProp.StartSync = keptRoute.StartSync;
  // The ARef record resets to all zero, unit code included.
  record.ARefChnProp.Value.unit = 0;
  record.AoConstantValues = std::move(keptConstants);
  record.AoPatternMemory = std::move(keptPattern);
}
