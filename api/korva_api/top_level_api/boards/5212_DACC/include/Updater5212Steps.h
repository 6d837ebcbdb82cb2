// The small steps the AI updaters of the 5212 dACC and dSTG take alike on a
// channel's record: its markers read as integers, results logged as they
// merge, and the board's record reached or refused.
#pragma once
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "BoardIdentity.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai::updater5212 {

// The float truncated to an integer; -1 for NaN and values beyond 64 bits,
// which are no marker.
inline std::int64_t truncated(float value) {
  if (std::isnan(value) || std::fabs(value) > 9.0e18f) return -1;
  return static_cast<std::int64_t>(value);
}

inline int logMerge(korva_trace::ChannelnoTrace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

inline BOARD_PROP& boardRecord(int board) {
  BOARD_PROP* raw = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!raw) throw std::out_of_range("board has no record");
  return *raw;
}

}  // namespace paramupdateai::updater5212
