// What the runs of the AI hardware checks and of the bridge mode checks
// read alike of the boards a host acquires on: their ring settings. (The
// background-measurement steps both share are in SelfMeasBackground.h.)
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BackgroundMeasurementState.h"
#include "BoardRings.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "PropertyTable.h"
#include "TraceResultLog.h"
#include "vmpxi_api_codes.h"

namespace selfmeas_run {

inline constexpr int kMaxBoardIndex = 128;

// The ring settings the averagers of a host-acquiring board count with,
// for each board with a scan layout. A sample rate that is no number
// throws.
template <class List>
void recordAppBoardAcqSettings(List& list, const std::vector<int>& appBoards) {
  for (const int b : appBoards) {
    std::int32_t blockSize = 0;
    korva_trace::logResult(InternalGetParam_i32(b, CMD_BUFFER_BLOCK_SIZE, &blockSize));
    std::string text;
    korva_trace::logResult(InternalGetParamStruct_str(fmt::format("BoardId{}/AcqProp", b), "SampleRate", text));
    float rate = 0.0f;
    const char* end = text.data() + text.size();
    const auto [last, ec] = std::from_chars(text.data(), end, rate);
    if (ec != std::errc() || last != end || !std::isfinite(rate))
      throw std::invalid_argument("SampleRate of board " + std::to_string(b) + " is no number: " + text);
    const auto rings = getBoardMgr().part<BoardRings>(b);
    if (rings && rings->getScanSize(0) != 0) list.setBoardAcqSettings(b, blockSize, rate);
  }
}

}  // namespace selfmeas_run
