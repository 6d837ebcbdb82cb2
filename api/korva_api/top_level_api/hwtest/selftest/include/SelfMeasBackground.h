// The background measurement as every AI self-measurement of hardware-check
// test cases drives it: the board's registration, the stop of a board the
// measurement started, and the averages of a step handed to its cases.
// Under the API lock, as the measurements run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "SelfTestTestList.h"

namespace background {
struct AvgDataAcq_tag;
}
class BackgroundMeasurementState;

namespace selfmeas {

// The callbacks a measurement registers: its block processing (context,
// reason, averaging state, the free-samples callback and the termination
// callback with its context), the averaging state's free-samples callback
// and the abnormal termination (context, board, code).
using FreeSamples = std::int32_t (*)(std::uint64_t, void*);
using Termination = void (*)(void*, std::int32_t, std::int32_t);
using Processing = std::int32_t (*)(void*, std::int32_t, void*, FreeSamples, Termination, void*);

// The board's background-measurement state; throws without board manager.
BackgroundMeasurementState& backgroundStateOf(int board);
// Every callback, the averaging state and the drain-failure hook cleared:
// the board takes no part in a background measurement any more.
void clearBackgroundRegistration(BackgroundMeasurementState& block);
// The board's next step armed: its averaging state, the processing with
// its context, the termination with its own, no error, the free samples.
void armBoard(int board, background::AvgDataAcq_tag& record, Processing processing, void* context,
              Termination termination, void* terminationContext, FreeSamples freeSamples);
// The board's averaging state emptied for a new run; startedHere: the
// measurement starts (and so stops) the board's acquisition itself.
background::AvgDataAcq_tag& freshAveragingState(int board, bool startedHere);
// CMD_START_ACQUISITION on each board still armed (one that finished
// while it was armed has been restored already); the boards started, in
// order. A board that cannot start delivers no samples: its registration
// is cleared and `failed` (board, the start's code) ends it, so that it
// holds neither this run nor every later one.
std::vector<int> startArmedBoards(const std::vector<int>& boards, const std::function<void(int, int)>& failed);
// The measured idle boards drained: by the frees of the first host board
// the measurement registered (then this returns at once; a host board
// without cases of its own would leave them acquiring for ever), else by
// a master chosen among them, whose drain runs here until the measurement
// ends and which is stopped then. Nothing when no board is idle.
void drainBoards(const std::vector<int>& hostBoards, const std::vector<int>& idle, const std::vector<int>& measured);
// CMD_STOP_ACQUISITION on the board; its result, logged.
int stopMeasuredBoard(int board);
// The board leaves the group of the master that drains it.
void leaveDrainingGroup(int board);
// Each averaged channel of the record to the first running case of its
// channel (an averager that saw no sample ends it SetupError); an Offset's
// average is also the zero reading of the pending measured Gain of its set
// value.
void updateTestsFromAverages(HWChecksAITestList& list, background::AvgDataAcq_tag& record);
// The boards of the board selector, in order.
std::vector<int> expandBoards(int boardNo);

}  // namespace selfmeas
