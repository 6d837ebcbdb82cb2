// What the runs of the AI hardware checks and of the bridge mode checks do
// alike to the boards they measure: their background-measurement records,
// their start and stop, a finished board leaving its master's list, and
// the ring settings of the boards a host acquires on.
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

inline BackgroundMeasurementState& blockOf(int board) {
  return getBoardMgr().getBoard(board)->getBackgroundMeasurementState();
}

inline void clearRegistration(BackgroundMeasurementState& block) {
  block.setFreeSamplesCallback(nullptr);
  block.setCompletion(nullptr, nullptr);
  block.setAbnormalTermination(nullptr, nullptr);
  block.setDrainFailureTermination(nullptr);
  block.setDataAcq(nullptr);
}

inline int stopBoard(int board) {
  return korva_trace::logResult(InternalSetParam_i32(board, CMD_STOP_ACQUISITION, 0, true));
}

// The addressed boards in order.
inline std::vector<int> expandBoards(int boardNo) {
  std::vector<std::int32_t> boards;
  expandBoardList(boards, boardNo, 0);
  return {boards.begin(), boards.end()};
}

// The board measured: its next completed average calls `completion` with
// the context, each free of its scans feeds the averaging record.
inline void registerBoard(int board, void* record, BackgroundMeasurementState::CompletionCallback completion,
                          void* context, BackgroundMeasurementState::AbnormalTerminationCallback fError, void* data,
                          BackgroundMeasurementState::FreeSamplesCallback fAcquisition) {
  BackgroundMeasurementState& block = blockOf(board);
  block.setDataAcq(record);
  block.setCompletion(completion, context);
  block.setAbnormalTermination(fError, data);
  block.setLastError(0);
  block.setFreeSamplesCallback(fAcquisition);
}

// The first master, from board 0 upward, whose list holds the board loses
// every occurrence of it.
inline void leaveMastersList(int board) {
  for (int m = 0; m < kMaxBoardIndex && getBoardMgr().isValidBoard(m); ++m) {
    BackgroundMeasurementState& master = blockOf(m);
    std::vector<std::int32_t> slaves = master.otherBoards();
    if (std::find(slaves.begin(), slaves.end(), board) == slaves.end()) continue;
    KORVA_LOG(LogDeveloperDebug, "removing Board {} from slave--list", board);
    slaves.erase(std::remove(slaves.begin(), slaves.end(), board), slaves.end());
    master.setOtherBoards(std::move(slaves));
    return;
  }
}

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
