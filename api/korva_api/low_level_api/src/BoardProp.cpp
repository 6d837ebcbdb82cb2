// The per-board records and their reset.
#include "BoardProp.h"

#include <utility>

BOARD_PROP g_boardProps[kBoardPropCount];

namespace {

// The record as a reset leaves it, made once: a copy of it is one pass over
// the record, where a new value-initialised record is zero-filled first and
// then moved in a second pass.
const BOARD_PROP& freshBoardProp() {
  static const BOARD_PROP fresh{};
  return fresh;
}

}  // namespace

void initBoardProp(KorvaBoardMgr* /*manager*/, BOARD_PROP& record) {
  // The frequency outputs' trigger source and divider survive a reset.
  BOARD_FREQ_OUT_PROP keptFreqOut[2] = {record.SigRouting.FreqOut[0], record.SigRouting.FreqOut[1]};
  auto keptConstants = std::move(record.AoConstantValues);
  auto keptPattern = std::move(record.AoPatternMemory);

  record = freshBoardProp();
  for (int i = 0; i < 2; ++i) {
    record.SigRouting.FreqOut[i].TrigSource = keptFreqOut[i].TrigSource;
    record.SigRouting.FreqOut[i].Divider = keptFreqOut[i].Divider;
  }
  // The ARef record resets to all zero, unit code included.
  record.ARefChnProp.Value.unit = 0;
  record.AoConstantValues = std::move(keptConstants);
  record.AoPatternMemory = std::move(keptPattern);
}
