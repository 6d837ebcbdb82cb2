// Cost of a host's polling frame through the exports: the library loaded
// with dlopen, as hosts load it, two simulated 4130 LV boards opened and
// configured as the demo host does (AI0 and AI1 used, a rate, the ring
// geometry, update all, the rings) and acquiring, at LogOnError. Timed are
// the scans waiting (0x0025), the read position (0x0026) and the free
// (0x0027), each alone and the three together as a host reads one block,
// and two calls of a host's loop that find nothing to do: the read
// position of a board not started and the free of 0 scans.
// Beside them, in the same process, the floor they are judged against: an
// uncontended mutex lock and unlock around an indirect call, measured with
// the library's own thread alive (VeMaDriverInit starts it). At
// LogOnError the frame answers these three from the ring commands' quiet
// answers, past the dispatch: they take what the first poll after the last
// configuration call found of the board (its poll record) and ask the
// simulated acquisition's quiet ring, which answers from what it published
// for the current block. Three more rows split the poll: 0x0025
// on an open board that is not started (the frame's quiet answer without
// the simulator), the one counter read a poll of an acquiring board makes
// (the simulator's test that the next block is not due yet), alone, and
// the clock read the simulator makes only a few times per block.
//
// Board 0 runs as the demo's boards do (10000 scans/s, rings of four
// blocks of 1000 scans): the poll of 0x0025 frees a block when one is
// waiting, so the ring never overflows, and such a free comes once in
// about a million polls. Board 1 (200000 scans/s, rings of 64 blocks of 100
// scans) serves the frees: each round first waits, untimed, until 32
// blocks are waiting, reads one untimed, then times the other 31 block
// reads (the two clock reads around them then add under 1 ns a read).
// A block read frees one block; the simulator's writing of the samples
// (the hardware's DMA on a real board) falls into the untimed wait.
//
// The rows of the block reads are timed by hand ("manual_time"): their CPU
// time would be the process's time over a whole round, the untimed wait
// included, divided by the rounds, which says nothing of a read, so the
// table leaves that column empty for them.
#include <benchmark/benchmark.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "bench_library.h"
#include "korva_test/bench_floor.h"
#include "korva_test/bench_threads.h"

namespace {

constexpr int kBoards = 2;

// The two boards' settings: AI0 and AI1 used.
constexpr korva_bench::BoardLayout kDemoBoard{10000, 1000, 4, 2};
constexpr korva_bench::BoardLayout kFreeBoard{200000, 100, 64, 2};
constexpr int kBlocksPerRound = 32;

// The library with two configured boards, loaded on first use and kept
// until the process ends.
class PolledLibrary : public korva_bench::BenchLibrary {
 public:
  PolledLibrary() : BenchLibrary("korva_polling_bench", kBoards, KORVA_API_LIBRARY) {
    layOut(0, kDemoBoard);
    layOut(1, kFreeBoard);
  }
};

PolledLibrary& library() {
  static PolledLibrary loaded;
  return loaded;
}

// A board acquiring for the length of one benchmark run: started at the
// beginning, stopped at the end (neither timed), so that no board runs
// unpolled into an overflow while another benchmark runs.
class Acquiring {
 public:
  explicit Acquiring(int board) : board_(board) { started_ = library().setI32(board_, CMD_START_ACQUISITION, 0) <= 0; }
  ~Acquiring() { library().setI32(board_, CMD_STOP_ACQUISITION, 0); }
  Acquiring(const Acquiring&) = delete;
  Acquiring& operator=(const Acquiring&) = delete;
  bool started() const { return started_; }

 private:
  int board_;
  bool started_ = false;
};

void labelled(benchmark::State& state) { state.SetLabel(korva_test::processLabel()); }

int answerAtOnce(int, int, int32_t* value) {
  *value = kDemoBoard.blockScans;
  return 0;
}

// The floor: what any serialised call through a table costs.
void BM_MutexAroundIndirectCall(benchmark::State& state) {
  library();
  korva_test::lockAroundIndirectCall(state, &answerAtOnce, CMD_BUFFER_AVAIL_NO_SAMPLE);
}
BENCHMARK(BM_MutexAroundIndirectCall);

// Scans waiting on board 0; a waiting block is freed (once a million polls).
void BM_ScansWaiting_0x0025(benchmark::State& state) {
  PolledLibrary& api = library();
  Acquiring running(0);
  int32_t waiting = 0;
  int failures = 0;
  for (auto _ : state) {
    failures += api.getI32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != 0;
    if (waiting >= kDemoBoard.blockScans) failures += api.setI32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting) != 0;
  }
  if (!running.started() || failures != 0) state.SkipWithError("the polls failed");
  labelled(state);
}
BENCHMARK(BM_ScansWaiting_0x0025);

// Scans waiting on board 0 opened and configured but not started: the
// frame's quiet answer with the board's checks and running test, without
// the simulator's part of the poll.
void BM_ScansWaitingNotStarted_0x0025(benchmark::State& state) {
  PolledLibrary& api = library();
  int32_t waiting = -1;
  int failures = 0;
  for (auto _ : state) failures += api.getI32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != 0;
  if (failures != 0 || waiting != 0) state.SkipWithError("the polls failed");
  labelled(state);
}
BENCHMARK(BM_ScansWaitingNotStarted_0x0025);

// The counter read of a poll on an acquiring board, alone: the simulator's
// test that the next block is certainly not due yet (the processor's
// time-stamp counter). The frame marks its start only where the level
// writes the line of a successful call, and lends that reading to the test.
void BM_ClockReadOfAPoll(benchmark::State& state) {
  library();
  for (auto _ : state) {
#if defined(__x86_64__)
    benchmark::DoNotOptimize(__rdtsc());
#endif
  }
  labelled(state);
}
BENCHMARK(BM_ClockReadOfAPoll);

// The reading of the monotonic clock that a poll between blocks made
// before the simulator tested the counter instead.
void BM_MonotonicClockRead(benchmark::State& state) {
  library();
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
  labelled(state);
}
BENCHMARK(BM_MonotonicClockRead);

// The read position of board 0's ring, after the scans waiting were asked
// once, as a host asks them before it reads.
void BM_ReadPosition_0x0026(benchmark::State& state) {
  PolledLibrary& api = library();
  Acquiring running(0);
  int64_t position = 0;
  int32_t waiting = 0;
  int failures = api.getI32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != 0;
  for (auto _ : state) failures += api.getI64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position) != 0;
  if (!running.started() || failures != 0 || position == 0) state.SkipWithError("the reads failed");
  labelled(state);
}
BENCHMARK(BM_ReadPosition_0x0026);

// The read position of board 0 opened and configured but not started: 0,
// from the frame's quiet answer as the simulator's stopped ring gives it.
void BM_ReadPositionNotStarted_0x0026(benchmark::State& state) {
  PolledLibrary& api = library();
  int64_t position = -1;
  int failures = 0;
  for (auto _ : state) failures += api.getI64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position) != 0;
  if (failures != 0 || position != 0) state.SkipWithError("the reads failed");
  labelled(state);
}
BENCHMARK(BM_ReadPositionNotStarted_0x0026);

// The free of 0 scans on acquiring board 0, as a host's loop sends what it
// found when nothing was waiting.
void BM_FreeNothing_0x0027(benchmark::State& state) {
  PolledLibrary& api = library();
  Acquiring running(0);
  int failures = 0;
  for (auto _ : state) failures += api.setI32(0, CMD_BUFFER_FREE_NO_SAMPLE, 0) != 0;
  if (!running.started() || failures != 0) state.SkipWithError("the frees failed");
  labelled(state);
}
BENCHMARK(BM_FreeNothing_0x0027);

// Polls board 1 untimed until `blocks` blocks are waiting.
bool gatherBlocks(PolledLibrary& api, int blocks) {
  int32_t waiting = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waiting < blocks * kFreeBoard.blockScans) {
    if (api.getI32(1, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != 0) return false;
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

// Per iteration: an untimed gather of 32 blocks and one untimed `round`
// (after the gather's polls the free's code and data are out of the
// caches, and a host that reads block after block keeps them there), then
// the other 31 rounds timed. The time per iteration is the time per round.
template <class Round>
void timeRounds(benchmark::State& state, Round&& round) {
  PolledLibrary& api = library();
  Acquiring running(1);
  int failures = running.started() ? 0 : 1;
  for (auto _ : state) {
    if (!gatherBlocks(api, kBlocksPerRound)) {
      ++failures;
      break;
    }
    failures += round(api);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 1; i < kBlocksPerRound; ++i) failures += round(api);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count() / (kBlocksPerRound - 1));
  }
  if (failures != 0) state.SkipWithError("the block reads failed");
  labelled(state);
}

// The free of one block on board 1.
void BM_FreeOneBlock_0x0027(benchmark::State& state) {
  timeRounds(state, [](PolledLibrary& api) {
    return api.setI32(1, CMD_BUFFER_FREE_NO_SAMPLE, kFreeBoard.blockScans) != 0 ? 1 : 0;
  });
}
BENCHMARK(BM_FreeOneBlock_0x0027)->UseManualTime()->Iterations(200);

// One block read as a host does it: scans waiting, read position, free.
void BM_BlockRead_0x0025_0x0026_0x0027(benchmark::State& state) {
  timeRounds(state, [](PolledLibrary& api) {
    int32_t waiting = 0;
    int64_t position = 0;
    int failed = api.getI32(1, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != 0;
    failed += api.getI64(1, CMD_BUFFER_ACT_SAMPLE_POS, &position) != 0;
    failed += waiting < kFreeBoard.blockScans || position == 0;
    failed += api.setI32(1, CMD_BUFFER_FREE_NO_SAMPLE, kFreeBoard.blockScans) != 0;
    return failed;
  });
}
BENCHMARK(BM_BlockRead_0x0025_0x0026_0x0027)->UseManualTime()->Iterations(200);

// The console table, with the CPU column left empty on the rows timed by
// hand; every other row as the library prints it.
class ConsoleWithoutManualCpu : public benchmark::ConsoleReporter {
 public:
  ConsoleWithoutManualCpu() : ConsoleReporter(OO_Tabular) {}

 protected:
  void PrintRunData(const Run& run) override {
    if (run.run_name.time_type != "manual_time" || run.error_occurred || run.report_big_o || run.report_rms) {
      ConsoleReporter::PrintRunData(run);
      return;
    }
    std::ostream& out = GetOutputStream();
    const std::string name = run.benchmark_name();
    out << name << std::string(name.size() < name_field_width_ ? name_field_width_ - name.size() : 0, ' ') << ' ';
    char field[64];
    if (run.run_type == Run::RT_Aggregate && run.aggregate_unit == benchmark::kPercentage) {
      std::snprintf(field, sizeof field, "%10.2f %-4s", 100 * run.real_accumulated_time, "%");
    } else {
      const double time = run.GetAdjustedRealTime();
      // The library's own alignment of the decimal places.
      const char* const format = time < 1     ? "%10.3f %-4s"
                                 : time < 10  ? "%10.2f %-4s"
                                 : time < 100 ? "%10.1f %-4s"
                                              : "%10.0f %-4s";
      std::snprintf(field, sizeof field, format, time, benchmark::GetTimeUnitString(run.time_unit));
    }
    // The CPU column's width, empty: the number and its unit.
    out << field << ' ' << std::string(10 + 1 + 4, ' ') << ' ';
    std::snprintf(field, sizeof field, "%10lld", static_cast<long long>(run.iterations));
    out << field;
    if (!run.report_label.empty()) out << ' ' << run.report_label;
    out << '\n';
  }
};

}  // namespace

// The library's main, but for the console table: any other format asked
// for on the command line is printed by the library's own reporter.
int main(int argc, char** argv) {
  bool console = true;
  for (int i = 1; i < argc; ++i) {
    const char* const flag = "--benchmark_format=";
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
      console = std::strcmp(argv[i] + std::strlen(flag), "console") == 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (console) {
    ConsoleWithoutManualCpu table;
    benchmark::RunSpecifiedBenchmarks(&table);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
