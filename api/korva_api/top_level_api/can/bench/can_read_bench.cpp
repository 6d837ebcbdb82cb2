// Cost of a host's CAN read loop through the exports: the library loaded
// with dlopen, as hosts load it, a simulated KORVA-CAN-4 open, its channels
// started with channel 0 looping its frames back, and the acquisition
// running, at LogOnError. Timed is VeMaReadCANNg at 64 records a read, the
// read a host loop makes: on a ring that holds frames (60 a read, the
// other 4 places kept for the status records, which are off here), and
// beside it, in the same process, on an empty ring, the same call finding
// nothing. Frames are looped back in untimed pauses between rounds of reads,
// by writes whose frames the simulator receives at the next read, which is
// not timed either, so each timed read of the first row takes 60 frames that wait in the ring (fewer
// where the ring's end cuts the run) and gives them back. The rows carry frames/s and the second thread the
// library starts keeps the process multi-threaded, as a host's is.
//
// Run pinned, for example: taskset -c 8-11 can_read_bench
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "korva_test/bench_threads.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kMax = 64;
constexpr int32_t kFramesPerRead = kMax - 4;
constexpr int kReadsPerRound = 200;  // 12,000 frames, well inside the ring

template <class F>
F resolved(void* library, const char* name) {
  void* symbol = ::dlsym(library, name);
  if (!symbol) throw std::runtime_error(std::string("no export ") + name);
  return reinterpret_cast<F>(symbol);
}

class CanLibrary {
 public:
  CanLibrary() : root_(fs::temp_directory_path() / ("korva_can_bench_" + std::to_string(::getpid()))) {
    const fs::path data = root_ / "PublicDocuments" / "Velmaris" / "Korva";
    fs::create_directories(data);
    std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary)
        << "<vmpxi_api_config><Configuration><Logger><LogLevel>LogOnError</LogLevel></Logger>"
           "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedBoards><ID0>"
           "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
           "</ID0></SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);

    library_ = ::dlopen(KORVA_API_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library_) throw std::runtime_error(::dlerror());
    init_ = resolved<decltype(&VeMaDriverInit)>(library_, "VeMaDriverInit");
    deinit_ = resolved<decltype(&VeMaDriverDeInit)>(library_, "VeMaDriverDeInit");
    setStr_ = resolved<decltype(&VeMaSetParamStruct_str)>(library_, "VeMaSetParamStruct_str");
    setI32_ = resolved<decltype(&VeMaSetParam_i32)>(library_, "VeMaSetParam_i32");
    const auto openCan = resolved<decltype(&VeMaOpenCAN)>(library_, "VeMaOpenCAN");
    const auto startCan = resolved<decltype(&VeMaStartCAN)>(library_, "VeMaStartCAN");
    closeCan_ = resolved<decltype(&VeMaCloseCAN)>(library_, "VeMaCloseCAN");
    readNg = resolved<decltype(&VeMaReadCANNg)>(library_, "VeMaReadCANNg");
    write_ = resolved<decltype(&VeMaWriteCAN)>(library_, "VeMaWriteCAN");

    setSetting("driver/api/config/i2c_sim", "limit_speed", "false");
    setSetting("driver/api/config/sleeps", "skip", "true");
    int32_t boards = 0;
    if (init_(&boards) > 0 || boards != -1) throw std::runtime_error("the start did not bring up the board");
    check(setI32_(0, CMD_OPEN_BOARD, 0), "open");
    setSetting("BoardId0/CAN0", "Loopback", "True");
    check(openCan(0), "VeMaOpenCAN");
    check(startCan(0, -1), "VeMaStartCAN");
    check(setI32_(0, CMD_START_ACQUISITION, 0), "start");
    frames_.resize(kFramesPerRead * kReadsPerRound);
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      frames_[i].Id = static_cast<uint32_t>(i);
      frames_[i].DataLength = 8;
    }
  }
  ~CanLibrary() {
    setI32_(0, CMD_STOP_ACQUISITION, 0);
    closeCan_(0);
    setI32_(0, CMD_CLOSE_BOARD, 0);
    deinit_();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  CanLibrary(const CanLibrary&) = delete;
  CanLibrary& operator=(const CanLibrary&) = delete;

  // Frames for one round of reads, received at the next read.
  void loopBackRound() {
    int32_t written = 0;
    check(write_(0, frames_.data(), static_cast<int32_t>(frames_.size()), &written), "VeMaWriteCAN");
  }
  // Reads until the ring is empty.
  void drain() {
    BOARD_CAN_FD_FRAME_NG records[kMax];
    int32_t count = 0;
    do {
      check(readNg(0, records, kMax, &count), "VeMaReadCANNg");
    } while (count > 0);
  }

  decltype(&VeMaReadCANNg) readNg = nullptr;

 private:
  static void check(int32_t result, const std::string& what) {
    if (result > 0) throw std::runtime_error(what + ": " + std::to_string(result));
  }
  void setSetting(std::string target, std::string item, std::string value) {
    check(setStr_(target.data(), item.data(), value.data()), target + " " + item);
  }

  fs::path root_;
  void* library_ = nullptr;
  decltype(&VeMaDriverInit) init_ = nullptr;
  decltype(&VeMaDriverDeInit) deinit_ = nullptr;
  decltype(&VeMaSetParamStruct_str) setStr_ = nullptr;
  decltype(&VeMaSetParam_i32) setI32_ = nullptr;
  decltype(&VeMaCloseCAN) closeCan_ = nullptr;
  decltype(&VeMaWriteCAN) write_ = nullptr;
  std::vector<BOARD_CAN_FRAME> frames_;
};

CanLibrary& library() {
  static CanLibrary loaded;
  return loaded;
}

// The library's own thread runs from VeMaDriverInit on; this one keeps the
// baseline's process the same should the library ever start none.
korva_test::SecondThread& secondThread() {
  static korva_test::SecondThread thread;
  return thread;
}

// The timed loop of both rows: from an empty ring, one read of kMax
// records an iteration; with `rounds`, every kReadsPerRound reads begin
// with a round of looped-back frames and the read that receives them, not
// timed (on a real board the DMA receives them). The frames the timed
// reads took.
int64_t timedReads(benchmark::State& state, bool rounds) {
  CanLibrary& api = library();
  secondThread();
  api.drain();
  BOARD_CAN_FD_FRAME_NG records[kMax];
  int32_t count = 0;
  int64_t frames = 0;
  int left = 0;
  for (auto _ : state) {
    if (rounds && left == 0) {
      state.PauseTiming();
      api.drain();
      api.loopBackRound();
      api.readNg(0, records, kMax, &count);
      left = kReadsPerRound - 1;
      state.ResumeTiming();
    }
    api.readNg(0, records, kMax, &count);
    frames += count;
    --left;
  }
  state.SetLabel(korva_test::processLabel());
  return frames;
}

void BM_ReadCanFramesAt64(benchmark::State& state) {
  const int64_t frames = timedReads(state, true);
  // A read takes 60 frames, fewer where the ring's end cuts the run (the
  // driver hands out no run across it; the next read starts at the front).
  if (frames < static_cast<int64_t>(state.iterations()) * (kFramesPerRead - 1))
    state.SkipWithError("the reads took fewer frames than were waiting");
  state.SetItemsProcessed(frames);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadCanFramesAt64);

void BM_ReadCanEmptyRingAt64(benchmark::State& state) {
  if (timedReads(state, false) != 0) state.SkipWithError("the empty ring delivered frames");
}
BENCHMARK(BM_ReadCanEmptyRingAt64);

}  // namespace
