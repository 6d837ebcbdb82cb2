// Many legacy 4130 LV boards at full rate, once through the board driver
// (PCI functions of a machine description, simulation off: every sample
// goes library -> request -> driver -> simulated function -> DMA into the
// ring, on the device host's clock, which follows the real one) and once
// on the library's direct simulation, in the same binary and on the same
// clock: all eight inputs of every board at 200000 scans/s, rings of 64
// blocks of 1000 scans, one host thread reading every whole block each
// millisecond (scans waiting, read position, a copy of the block out of the
// ring, free), beside a control thread that starts the boards.
//
// Each row is one start (VeMaDriverInit), the boards opened and laid out,
// an acquisition window of the given milliseconds, the stop and the end of
// the library. It reports:
//   delivered%  scans copied / scans the boards' clocks made due in the
//               window (whole blocks, each board from its start on; after
//               the window one more sweep takes what was due at its end,
//               waiting for it at most kLatency);
//   overruns    boards whose poll answered an error (a ring that ran full);
//   MS/s        mega-samples a second copied;
//   cpuPerMS    the process's CPU seconds (every thread, from getrusage)
//               per mega-sample copied, over the window (the starts too);
//   streamingCpuPerMS  the same from the sweep that first finds every
//               board started to the window's end;
//   startS      the wall time of VeMaDriverInit;
//   required settle ms  the settle waits the boards' bring-up asked for
//               during that start (the library's waits, which it keeps for
//               boards it takes as hardware: the floor of startS on the
//               driver; skipped for the simulated boards);
//   acqStartsMs the wall time of starting every board's acquisition, one
//               after the other on a control thread, while the reading
//               thread sweeps the boards already started (or, with
//               "startsFirst", waits until every board is started, as a
//               host that starts all boards and then reads).
// The start runs at the developer log level, which writes the settle waits;
// the acquisition at "LogOnError", the level a host runs.
// Run it on few cores as a loaded host would: `taskset -c 0-2`.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_library.h"
#include "vmpxi_api_codes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 200000;
constexpr int kBlockScans = 1000;
constexpr int kBlocks = 64;
constexpr std::chrono::microseconds kSweep{1000};
// How long after its board's clock made it due a scan may take to reach
// the ring: on the driver the device host's clock step and the service of
// the block's interrupt.
constexpr std::chrono::milliseconds kLatency{20};

double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The machine description of `boards` legacy 4130 LV functions, as the
// demo's, in slots 2, 3, ... of enclosure 0.
std::string machineOf(int boards) {
  std::string text = "<machine><class name='VELMARIS KORVA' guid='{4D36E97D-E325-11CE-BFC1-08002BE10318}'/>";
  for (int i = 0; i < boards; ++i) {
    char instance[128];
    std::snprintf(instance, sizeof instance,
                  "PCI\\VEN_1172&amp;DEV_0006&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;%X", 0x10 + 8 * i);
    char address[16];
    std::snprintf(address, sizeof address, "0x%X", 0x20000 + 0x10000 * i);
    text += std::string("<device instance='") + instance +
            "' class='{4D36E97D-E325-11CE-BFC1-08002BE10318}' bus='3' address='" + address +
            "' service='korva'><board><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
            "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>" +
            std::to_string(i + 2) + "</SlotNumber></board></device>";
  }
  return text + "</machine>\n";
}

// The library started on `boards` boards of the board driver (`driver`)
// or of the simulation, every board opened and laid out, with each ring's
// geometry; torn down with the object.
// The start logs the settle waits the boards' bring-up asked for (the
// developer log's debug level, every record written at once).
constexpr char kSettleLogger[] = "<Logger><LogLevel>LogDeveloperDebug</LogLevel><LogType>crashsafe</LogType></Logger>";
constexpr char kSettleLine[] = "DriverInit() settle waits of the boards: ";

std::vector<korva_bench::Setting> poolSettings(int workers) {
  if (workers == 0) return {};
  return {{"driver/api/config/thread", "enabled", "true"},
          {"driver/api/config/thread", "poolsize", std::to_string(workers)}};
}

class Library : public korva_bench::BenchLibrary {
 public:
  // With `workers`, the start prepares the boards on that many workers of
  // the library's pool ("thread/enabled"), else one after the other.
  Library(int boards, bool driver, int workers)
      : BenchLibrary("korva_many_boards_bench", boards, KORVA_API_LIBRARY, driver ? machineOf(boards) : std::string(),
                     kSettleLogger, poolSettings(workers)) {
    settleMs = settleWaitsOfTheStart();
    setLogLevel("LogOnError");
    rings.resize(static_cast<std::size_t>(boards));
    for (int b = 0; b < boards; ++b) {
      channels = layOut(b, {kRate, kBlockScans, kBlocks});
      Ring& ring = rings[static_cast<std::size_t>(b)];
      check(getI64(b, CMD_BUFFER_START_POINTER, &ring.start), "ring start");
      check(getI64(b, CMD_BUFFER_END_POINTER, &ring.end), "ring end");
      check(getI32(b, CMD_BUFFER_ONE_SCAN_SIZE, &ring.scanSize), "scan size");
      if (ring.scanSize <= 0 || ring.end - ring.start != std::int64_t{ring.scanSize} * kBlockScans * kBlocks)
        throw std::runtime_error("unexpected ring geometry");
    }
  }

  struct Ring {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t scanSize = 0;
  };
  std::vector<Ring> rings;
  int channels = 0;
  // The milliseconds of settle waits the start asked for.
  double settleMs = 0;

 private:
  // From the developer log ("ApiDev(<program>)_<time>.LOG").
  double settleWaitsOfTheStart() const {
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder() / "LogFiles")) {
      if (entry.path().filename().string().rfind("ApiDev", 0) != 0) continue;
      std::ifstream log(entry.path(), std::ios::binary);
      for (std::string line; std::getline(log, line);) {
        const std::size_t at = line.find(kSettleLine);
        if (at != std::string::npos) return std::atof(line.c_str() + at + std::strlen(kSettleLine));
      }
    }
    throw std::runtime_error("the start logged no settle waits");
  }
};

struct PolledBoard {
  Clock::time_point started;
  std::uint64_t copied = 0;
  bool failed = false;
};

// The scans waiting on `board`, at most `limit`, copied out in whole blocks
// (the last sweep takes any rest) and freed; false on an error.
bool readBoard(Library& api, int board, PolledBoard& state, std::uint8_t* copy, std::uint64_t limit, bool wholeBlocks) {
  int32_t waiting = 0;
  if (api.getI32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != 0) return false;
  std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(waiting), limit);
  if (wholeBlocks) take -= take % kBlockScans;
  if (take == 0) return true;
  std::int64_t position = 0;
  if (api.getI64(board, CMD_BUFFER_ACT_SAMPLE_POS, &position) != 0) return false;
  const Library::Ring& ring = api.rings[static_cast<std::size_t>(board)];
  const auto bytes = static_cast<std::int64_t>(take) * ring.scanSize;
  const std::int64_t first = std::min(bytes, ring.end - position);
  std::memcpy(copy, reinterpret_cast<const void*>(position), static_cast<std::size_t>(first));
  if (first < bytes)
    std::memcpy(copy + first, reinterpret_cast<const void*>(ring.start), static_cast<std::size_t>(bytes - first));
  benchmark::ClobberMemory();
  if (api.setI32(board, CMD_BUFFER_FREE_NO_SAMPLE, static_cast<int32_t>(take)) != 0) return false;
  state.copied += take;
  return true;
}

std::uint64_t dueScans(const PolledBoard& board, Clock::time_point end) {
  const double seconds = std::chrono::duration<double>(end - board.started).count();
  const auto scans = static_cast<std::uint64_t>(seconds * kRate);
  return scans - scans % kBlockScans;
}

// range(0): boards; range(1): 1 through the board driver, 0 simulated
// directly; range(2): the acquisition window in milliseconds; range(3): 1
// when the reading starts only after every board's acquisition started;
// range(4): the workers that prepare the boards during the start (0: the
// default, one board after the other on the starting thread).
void BM_ManyBoardsAtFullRate(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  const bool driver = state.range(1) != 0;
  const auto window = std::chrono::milliseconds(state.range(2));
  const bool startsFirst = state.range(3) != 0;
  const int workers = static_cast<int>(state.range(4));
  double delivered = 0, overruns = 0, rate = 0, cpuPerMs = 0, streamingCpuPerMs = 0, start = 0, settle = 0, starts = 0;
  int runs = 0;
  int channels = 0;
  for (auto _ : state) {
    Library api(boards, driver, workers);
    channels = api.channels;
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(api.rings[0].end - api.rings[0].start));
    std::vector<PolledBoard> polled(static_cast<std::size_t>(boards));
    // A control thread starts the boards one after the other while the
    // reading thread already sweeps those started, as a host's two threads
    // do: a board's ring fills from its start on, whatever the others do.
    const Clock::time_point begin = Clock::now();
    const double cpuBegin = processCpuSeconds();
    const Clock::time_point end = begin + window;
    std::atomic<int> startedBoards{0};
    std::atomic<bool> startFailed{false};
    double startsTook = 0;
    std::thread control([&] {
      for (int b = 0; b < boards; ++b) {
        if (api.setI32(b, CMD_START_ACQUISITION, 0) > 0) {
          startFailed = true;
          return;
        }
        polled[static_cast<std::size_t>(b)].started = Clock::now();
        startedBoards.store(b + 1, std::memory_order_release);
      }
      startsTook = std::chrono::duration<double>(Clock::now() - begin).count();
    });
    std::uint64_t failures = 0;
    // The process's CPU time and the scans copied when every board streams.
    double cpuStreaming = -1;
    std::uint64_t copiedStreaming = 0;
    for (Clock::time_point sweep = begin; sweep < end;) {
      const int sweeping = startedBoards.load(std::memory_order_acquire);
      if (startsFirst && sweeping < boards && !startFailed) {
        std::this_thread::sleep_until(sweep + kSweep);
        sweep = Clock::now();
        continue;
      }
      if (sweeping == boards && cpuStreaming < 0) {
        cpuStreaming = processCpuSeconds();
        for (const PolledBoard& board : polled) copiedStreaming += board.copied;
      }
      for (int b = 0; b < sweeping; ++b) {
        PolledBoard& board = polled[static_cast<std::size_t>(b)];
        if (board.failed) continue;
        if (!readBoard(api, b, board, copy.data(), ~std::uint64_t{0}, true)) {
          board.failed = true;
          ++failures;
        }
      }
      std::this_thread::sleep_until(sweep + kSweep);
      sweep = Clock::now();
    }
    control.join();
    if (startFailed || startedBoards.load() != boards) {
      state.SkipWithError("a board did not start");
      return;
    }
    starts += startsTook;
    std::uint64_t due = 0, copied = 0;
    const Clock::time_point lastChance = Clock::now() + kLatency;
    for (int b = 0; b < boards; ++b) {
      PolledBoard& board = polled[static_cast<std::size_t>(b)];
      const std::uint64_t owed = dueScans(board, end);
      due += owed;
      while (!board.failed && owed > board.copied) {
        if (!readBoard(api, b, board, copy.data(), owed - board.copied, false)) {
          board.failed = true;
          ++failures;
        } else if (owed > board.copied && Clock::now() < lastChance) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          continue;
        }
        break;
      }
      copied += std::min(board.copied, owed);
    }
    const double cpuEnd = processCpuSeconds();
    const double cpu = cpuEnd - cpuBegin;
    std::uint64_t copiedEnd = 0;
    for (const PolledBoard& board : polled) copiedEnd += board.copied;
    const double streamedMegaSamples =
        cpuStreaming < 0 ? 0.0 : static_cast<double>(copiedEnd - copiedStreaming) * channels / 1e6;
    if (streamedMegaSamples > 0) streamingCpuPerMs += (cpuEnd - cpuStreaming) / streamedMegaSamples;
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    for (int b = 0; b < boards; ++b) api.setI32(b, CMD_STOP_ACQUISITION, 0);
    const double megaSamples = static_cast<double>(copied) * channels / 1e6;
    delivered += due == 0 ? 0.0 : 100.0 * static_cast<double>(copied) / static_cast<double>(due);
    overruns += static_cast<double>(failures);
    rate += megaSamples / wall;
    cpuPerMs += megaSamples > 0 ? cpu / megaSamples : 0.0;
    start += api.startSeconds();
    settle += api.settleMs;
    ++runs;
  }
  if (runs == 0) return;
  state.counters["delivered%"] = delivered / runs;
  state.counters["overruns"] = overruns / runs;
  state.counters["MS/s"] = rate / runs;
  state.counters["cpuPerMS"] = cpuPerMs / runs;
  state.counters["streamingCpuPerMS"] = streamingCpuPerMs / runs;
  state.counters["startS"] = start / runs;
  state.counters["required settle ms"] = settle / runs;
  state.counters["acqStartsMs"] = 1e3 * starts / runs;
  state.SetLabel(std::string(driver ? "board driver" : "direct simulation") + ", " + std::to_string(boards) +
                 " boards x " + std::to_string(channels) + " AI" + (startsFirst ? ", read after the starts" : "") +
                 (workers != 0 ? ", prepared by " + std::to_string(workers) + " workers" : ""));
}
BENCHMARK(BM_ManyBoardsAtFullRate)
    ->ArgNames({"boards", "driver", "ms", "startsFirst", "workers"})
    ->ArgsProduct({{8, 16, 32}, {0, 1}, {4000}, {0, 1}, {0}})
    ->ArgsProduct({{8, 16, 32}, {0, 1}, {4000}, {1}, {8, 32}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
