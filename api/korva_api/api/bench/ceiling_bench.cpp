// The configuration ceiling through the exports: 128 simulated 4130 LV
// boards, all eight analog inputs of each at 200000 scans/s (204.8 million
// samples a second), read by one polling host thread as a host reads them:
// per board the scans waiting (0x0025), and for each whole block the read
// position (0x0026), a copy of the block out of the ring (in two pieces
// where it wraps at the ring's end) and the free (0x0027). The library is
// loaded with dlopen as hosts load it, at LogOnError, with the start's
// emulated bus and settle times off; its own thread is alive, and so is a
// second one of the benchmark's.
//
// The simulator writes the samples inside the polls (the boards' DMA), so
// the polling thread pays for the generation and the copy both. Each
// iteration acquires for a fixed wall time and reports:
//   delivered  scans copied / scans the boards' clocks made due in the
//              window (whole blocks, each board from its start on); after
//              the window one more sweep takes what was due at its end;
//   overruns   polls answered with an error (a board whose ring ran full
//              answers so from then on and is not polled again);
//   core       the polling thread's CPU time / wall time (1 = one core);
//              the thread sweeps all boards once a millisecond and sleeps
//              out the rest of it, so a core share of 1 means it never
//              slept.
// Keeping up means 100 % delivered, no overrun, and a core share that
// leaves room for the host's own work.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_library.h"
#include "korva_test/bench_threads.h"

namespace {

const korva_test::SecondThread g_secondThread;

constexpr int kBoards = 128;
constexpr int kRate = 200000;
constexpr int kBlockScans = 1000;  // 5 ms of acquisition
constexpr int kBlocks = 32;        // 160 ms of slack in each ring
constexpr std::chrono::microseconds kSweep{1000};

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Another build of the library (with its listings beside it) may be
// measured the same way: KORVA_CEILING_LIBRARY names it.
const char* measuredLibrary() {
  const char* other = std::getenv("KORVA_CEILING_LIBRARY");
  return other != nullptr && other[0] != '\0' ? other : KORVA_API_LIBRARY;
}

// The library with every board opened and configured, loaded on first use
// and kept until the process ends; each board's ring as its read needs it.
class CeilingLibrary : public korva_bench::BenchLibrary {
 public:
  CeilingLibrary() : BenchLibrary("korva_ceiling_bench", kBoards, measuredLibrary()) {
    rings_.resize(kBoards);
    for (int b = 0; b < kBoards; ++b) configure(b);
  }

  struct Ring {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t scanSize = 0;
  };
  const Ring& ring(int board) const { return rings_[static_cast<std::size_t>(board)]; }
  int channels() const { return channels_; }

 private:
  void configure(int board) {
    channels_ = layOut(board, {kRate, kBlockScans, kBlocks});
    Ring& ring = rings_[static_cast<std::size_t>(board)];
    check(getI64(board, CMD_BUFFER_START_POINTER, &ring.start), "ring start");
    check(getI64(board, CMD_BUFFER_END_POINTER, &ring.end), "ring end");
    check(getI32(board, CMD_BUFFER_ONE_SCAN_SIZE, &ring.scanSize), "scan size");
    if (ring.scanSize <= 0 || ring.end - ring.start != std::int64_t{ring.scanSize} * kBlockScans * kBlocks) {
      throw std::runtime_error("unexpected ring geometry");
    }
  }

  std::vector<Ring> rings_;
  int channels_ = 0;
};

CeilingLibrary& library() {
  static CeilingLibrary loaded;
  return loaded;
}

using Clock = std::chrono::steady_clock;

// One board as the polling thread sees it.
struct PolledBoard {
  Clock::time_point started;
  std::uint64_t copied = 0;
  bool failed = false;
};

// The scans waiting on `board`, at most `limit` of them, copied out in whole
// blocks (the last sweep takes any rest) and freed; false on an error.
bool readBoard(CeilingLibrary& api, int board, PolledBoard& state, std::uint8_t* copy, std::uint64_t limit,
               bool wholeBlocks) {
  int32_t waiting = 0;
  if (api.getI32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != 0) return false;
  std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(waiting), limit);
  if (wholeBlocks) take -= take % kBlockScans;
  if (take == 0) return true;
  std::int64_t position = 0;
  if (api.getI64(board, CMD_BUFFER_ACT_SAMPLE_POS, &position) != 0) return false;
  const CeilingLibrary::Ring& ring = api.ring(board);
  const auto bytes = static_cast<std::int64_t>(take) * ring.scanSize;
  const std::int64_t first = std::min(bytes, ring.end - position);
  std::memcpy(copy, reinterpret_cast<const void*>(position), static_cast<std::size_t>(first));
  if (first < bytes) {
    std::memcpy(copy + first, reinterpret_cast<const void*>(ring.start), static_cast<std::size_t>(bytes - first));
  }
  benchmark::ClobberMemory();
  if (api.setI32(board, CMD_BUFFER_FREE_NO_SAMPLE, static_cast<int32_t>(take)) != 0) return false;
  state.copied += take;
  return true;
}

// The blocks `board` made due from its start to `end`.
std::uint64_t dueScans(const PolledBoard& board, Clock::time_point end) {
  const double seconds = std::chrono::duration<double>(end - board.started).count();
  const auto scans = static_cast<std::uint64_t>(seconds * kRate);
  return scans - scans % kBlockScans;
}

void BM_CeilingOnePollingThread(benchmark::State& state) {
  CeilingLibrary& api = library();
  const auto window = std::chrono::milliseconds(state.range(0));
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(api.ring(0).end - api.ring(0).start));
  double delivered = 0, overruns = 0, core = 0, lagBlocks = 0;
  // A ring holds kBlocks blocks (160 ms): a sweep or a wake-up that takes
  // longer loses scans whatever the generation costs.
  double longestSweepMs = 0, longestSweepCpuMs = 0, latestWakeMs = 0;
  int runs = 0;
  for (auto _ : state) {
    std::vector<PolledBoard> boards(kBoards);
    for (int b = 0; b < kBoards; ++b) {
      if (api.setI32(b, CMD_START_ACQUISITION, 0) > 0) {
        state.SkipWithError("a board did not start");
        return;
      }
      boards[static_cast<std::size_t>(b)].started = Clock::now();
    }
    const Clock::time_point begin = Clock::now();
    const double cpuBegin = threadCpuSeconds();
    const Clock::time_point end = begin + window;
    std::uint64_t failures = 0;
    // A sweep over every board each millisecond, sleeping out the rest of
    // it: a host's loop, whose idle time is the room left for its own work
    // (a sweep that takes longer is followed by the next at once).
    double sweepWall = 0, sweepCpu = 0, lateWake = 0;
    for (Clock::time_point sweep = begin; sweep < end;) {
      const double sweepCpuBegin = threadCpuSeconds();
      for (int b = 0; b < kBoards; ++b) {
        PolledBoard& board = boards[static_cast<std::size_t>(b)];
        if (board.failed) continue;
        if (!readBoard(api, b, board, copy.data(), ~std::uint64_t{0}, true)) {
          board.failed = true;
          ++failures;
        }
      }
      const Clock::time_point swept = Clock::now();
      sweepWall = std::max(sweepWall, std::chrono::duration<double>(swept - sweep).count());
      sweepCpu = std::max(sweepCpu, threadCpuSeconds() - sweepCpuBegin);
      std::this_thread::sleep_until(sweep + kSweep);
      const Clock::time_point next = Clock::now();
      lateWake = std::max(lateWake, std::chrono::duration<double>(next - std::max(swept, sweep + kSweep)).count());
      sweep = next;
    }
    // What was due at the window's end, and how far behind the boards were.
    std::uint64_t due = 0, copied = 0, behind = 0;
    for (int b = 0; b < kBoards; ++b) {
      PolledBoard& board = boards[static_cast<std::size_t>(b)];
      const std::uint64_t owed = dueScans(board, end);
      due += owed;
      behind = std::max(behind, owed > board.copied ? owed - board.copied : 0);
      if (!board.failed && owed > board.copied && !readBoard(api, b, board, copy.data(), owed - board.copied, false)) {
        board.failed = true;
        ++failures;
      }
      copied += std::min(board.copied, owed);
    }
    const double cpu = threadCpuSeconds() - cpuBegin;
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    for (int b = 0; b < kBoards; ++b) api.setI32(b, CMD_STOP_ACQUISITION, 0);
    delivered += due == 0 ? 0.0 : 100.0 * static_cast<double>(copied) / static_cast<double>(due);
    overruns += static_cast<double>(failures);
    core += cpu / wall;
    lagBlocks += static_cast<double>(behind) / kBlockScans;
    longestSweepMs = std::max(longestSweepMs, 1e3 * sweepWall);
    longestSweepCpuMs = std::max(longestSweepCpuMs, 1e3 * sweepCpu);
    latestWakeMs = std::max(latestWakeMs, 1e3 * lateWake);
    ++runs;
  }
  if (runs == 0) return;
  state.counters["delivered%"] = delivered / runs;
  state.counters["overruns"] = overruns / runs;
  state.counters["core"] = core / runs;
  state.counters["lagBlocks"] = lagBlocks / runs;    // the most a board was behind at the window's end
  state.counters["sweepMs"] = longestSweepMs;        // the longest sweep, wall time
  state.counters["sweepCpuMs"] = longestSweepCpuMs;  // the most CPU time of a sweep
  state.counters["lateWakeMs"] = latestWakeMs;       // the latest wake-up after a sleep
  state.counters["MS/s"] = static_cast<double>(kBoards) * api.channels() * kRate / 1e6;
  state.SetLabel(std::string(korva_test::processLabel()) + ", " + std::to_string(kBoards) + " boards x " +
                 std::to_string(api.channels()) + " AI, scan " + std::to_string(api.ring(0).scanSize) + " bytes");
}
BENCHMARK(BM_CeilingOnePollingThread)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same thread copying the same bytes out of rings of the same size
// without any export: the host's own part of the loop, as its floor.
void BM_CopyOfTheCeilingsBytes(benchmark::State& state) {
  CeilingLibrary& api = library();
  const auto ringBytes = static_cast<std::size_t>(api.ring(0).end - api.ring(0).start);
  std::vector<std::vector<std::uint8_t>> rings(kBoards, std::vector<std::uint8_t>(ringBytes, 0x5A));
  std::vector<std::uint8_t> copy(ringBytes);
  const std::size_t block = std::size_t{kBlockScans} * static_cast<std::size_t>(api.ring(0).scanSize);
  std::size_t at = 0;
  std::uint64_t scans = 0;
  for (auto _ : state) {
    for (auto& ring : rings) std::memcpy(copy.data(), ring.data() + at, block);
    benchmark::ClobberMemory();
    at = (at + block) % ringBytes;
    scans += std::uint64_t{kBoards} * kBlockScans;
  }
  // The share of a core the copy of the ceiling's stream takes.
  const double secondsOfAcquisition = static_cast<double>(scans) / kBoards / kRate;
  state.counters["core"] =
      benchmark::Counter(secondsOfAcquisition, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_CopyOfTheCeilingsBytes)->Unit(benchmark::kMillisecond);

}  // namespace
