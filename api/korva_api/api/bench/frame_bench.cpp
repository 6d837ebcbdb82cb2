// Cost of the whole export frame: VeMaGetParam_i32 with a command that runs
// without the API lock, at LogOnError, in front of a numeric handler that
// answers at once, every step of the frame taken. Beside it the floor it is
// judged against: an uncontended mutex lock and unlock around an indirect
// call.
//
// This is not the poll a host makes of an acquiring board: at LogOnError
// the frame answers that poll early, from the ring commands' quiet answer,
// and polling_frame_bench measures it through the loaded library. The row
// here is the frame a polling command pays where that answer declines and
// the command goes on to its handler, the most a call without the lock
// costs.
//
// The front door is linked as it goes into the library and the numeric
// handler seam is filled with the immediate answer, so what is measured is
// the frame alone: trace scope, "Call" record check, start mark, the
// board's gate, lock decision, seam call, result line and trace exit. (The ring commands'
// quiet answer, which the frame asks first for 0x0025 at this level,
// declines at once without boards.)
//
// A second thread is alive for the whole run, as in a host's process (the
// library starts one in VeMaDriverInit); each row's label says so.
#include <benchmark/benchmark.h>

#include "ApiLog.h"
#include "CommandCodes.h"
#include "korva_core/BoardGates.h"
#include "korva_core/Seams.h"
#include "korva_test/bench_floor.h"
#include "korva_test/bench_logs.h"
#include "korva_test/bench_threads.h"
#include "vmpxi_api.h"

namespace {

const korva_test::SecondThread g_secondThread;

int answerPollAtOnce(int, int, int32_t* value) {
  *value = 4096;
  return 0;
}

// The floor: what any serialised call through a table costs.
void BM_MutexAroundIndirectCall(benchmark::State& state) {
  korva_test::lockAroundIndirectCall(state, &answerPollAtOnce, CMD_BUFFER_AVAIL_NO_SAMPLE);
}
BENCHMARK(BM_MutexAroundIndirectCall);

void runPollingFrame(benchmark::State& state, int level, int command) {
  korva_test::BenchLogs logs(level);
  korva_seams::getParam_i32.refill(&answerPollAtOnce);
  // The board gates open, as the driver's start leaves them: a polling
  // command passes board 0's gate instead of taking the lock.
  korva_api::openAllBoards();
  int32_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VeMaGetParam_i32(0, command, &value));
  }
  korva_api::retireAllBoards();
  korva_seams::getParam_i32.clear();
  state.SetLabel(korva_test::processLabel());
}

// The full frame of a polling command (no API lock) and, for comparison, a
// command that takes the API lock.
void BM_FullFrameOfAPollingCommandAtLogOnError(benchmark::State& state) {
  runPollingFrame(state, LogOnError, CMD_BUFFER_AVAIL_NO_SAMPLE);
}
void BM_LockedFrameAtLogOnError(benchmark::State& state) { runPollingFrame(state, LogOnError, CMD_OPEN_BOARD); }
BENCHMARK(BM_FullFrameOfAPollingCommandAtLogOnError);
BENCHMARK(BM_LockedFrameAtLogOnError);

}  // namespace
