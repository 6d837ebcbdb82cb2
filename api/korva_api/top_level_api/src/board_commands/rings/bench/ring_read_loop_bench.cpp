// Cost of a host's read loop over ring 0 through the exports: scans
// waiting (0x0025), the oldest unread scan (0x0026, 64-bit) and the free of
// the scans (0x0027), at LogOnError, over a device layer that answers at
// once (simulator entries that hand out a fixed count and position) in
// place of the simulated board's, which the library's start made. What
// is measured is the library: export frame, lock decision, numeric switch
// and ring handler. The entries publish no quiet answers, so the frame's
// quiet answers decline and every call takes the dispatch, as over a
// device that publishes nothing. Beside it the floor it is judged against: an
// uncontended mutex lock and unlock around an indirect call. A second
// thread is alive for the whole run, as in a host's process (the library
// starts one in VeMaDriverInit); each row's label says so.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "CommandCodes.h"
#include "DataFolders.h"
#include "DocumentCache.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/BoardGates.h"
#include "korva_core/Wiring.h"
#include "korva_main/Wiring.h"
#include "korva_test/bench_floor.h"
#include "korva_test/bench_logs.h"
#include "korva_test/bench_threads.h"
#include "sim_entries_double.h"
#include "system_sim/InstallSystemSimulator.h"
#include "vmpxi_api.h"

namespace {

namespace fs = std::filesystem;

const korva_test::SecondThread g_secondThread;

constexpr std::uint32_t kScansWaiting = 16;

// A device layer with scans always waiting at the ring's start.
class ImmediateRing : public board_commands_test::AnsweringSimEntries {
 public:
  explicit ImmediateRing(std::uint64_t start) : AnsweringSimEntries(ApiSuccess), start_(start) {}
  std::int32_t SimDevGetAvailSampleCount(plat::HANDLE, int, std::uint32_t* count) override {
    *count = kScansWaiting;
    return ApiSuccess;
  }
  std::int32_t SimDevGetCurrentStartPos(plat::HANDLE, int, std::uint64_t* position) override {
    *position = start_;
    return ApiSuccess;
  }

 private:
  std::uint64_t start_;
};

// A change of the device layer, made as the library makes its changes:
// under the API lock, with every board's gate retired, so that no poll
// holds what it found of the old one.
void swapDeviceLayer(std::shared_ptr<IfSimDeviceEntries> entries) {
  std::lock_guard lock(korva_api::apiMutex());
  korva_api::retireAllBoards();
  sim::installSimulatorDeviceAccess(std::move(entries));
  korva_api::openAllBoards();
}

int setText(std::string target, std::string item, std::string value) {
  return VeMaSetParamStruct_str(target.data(), item.data(), value.data());
}

// One open, acquiring simulated 4130 LV, made and released by the
// library's own start and stop in a platform root of the run's own, with
// the device layer swapped for the immediate ring while it runs. At 100
// kscans/s a free refreshes the sample position once per million scans.
class RunningRing {
 public:
  RunningRing() {
    // The library's modules wired as the shared library wires them, once.
    korva_core::setLibraryWiring(&korva_driver::wireLibrary);
    korva_core::ensureWired();
    std::string pattern = (fs::temp_directory_path() / "korva-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      failed_ = "no platform root";
      return;
    }
    root_ = pattern;
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
    std::string data;
    if (getDataFolder(data) != 0) {
      failed_ = "no data folder";
      return;
    }
    fs::create_directories(data);
    std::ofstream(fs::path(data) / "vmpxi_api_config.xml") << kConfiguration;
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    std::int32_t boards = 0;
    int64_t start = 0;
    // No bus pacing or settle waits in the set-up.
    const Step steps[] = {
        {"bus pacing", [] { return setText("driver/api/config/i2c_sim", "limit_speed", "false"); }},
        {"settle waits", [] { return setText("driver/api/config/sleeps", "skip", "true"); }},
        {"start", [&] { return VeMaDriverInit(&boards) != 0 || boards != -1; }},
        {"open", [] { return VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0); }},
        {"rate", [] { return setText("BoardId0/AcqProp", "SampleRate", "100000"); }},
        {"channel", [] { return setText("BoardId0/AI0", "Used", "True"); }},
        {"block size", [] { return VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 1024); }},
        {"block count", [] { return VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 64); }},
        {"update", [] { return VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0); }},
        {"rings", [] { return std::max(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), 0); }},
        {"ring start", [&] { return VeMaGetParam_i64(0, CMD_BUFFER_START_POINTER, &start); }},
        {"acquisition", [] { return std::max(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), 0); }},
    };
    for (const Step& step : steps) {
      if (const int result = step.run(); result != 0) {
        failed_ = std::string(step.name) + " answered " + std::to_string(result);
        return;
      }
    }
    swapDeviceLayer(std::make_shared<ImmediateRing>(static_cast<std::uint64_t>(start)));
    running_ = true;
  }
  ~RunningRing() {
    if (running_) swapDeviceLayer(sim::simulatorDeviceEntries());
    VeMaDriverDeInit();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  RunningRing(const RunningRing&) = delete;
  RunningRing& operator=(const RunningRing&) = delete;

  bool running() const { return running_; }
  // The set-up step that failed, when it did.
  const std::string& failed() const { return failed_; }

 private:
  static constexpr const char* kConfiguration =
      "<vmpxi_api_config><Configuration><Logger><LogLevel>LogOnError</LogLevel></Logger>"
      "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
      "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures><SimulatedBoards><ID0>"
      "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
      "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></ID0></SimulatedBoards></Simulation></Configuration>"
      "</vmpxi_api_config>\n";
  struct Step {
    const char* name;
    std::function<int()> run;
  };
  fs::path root_;
  bool running_ = false;
  std::string failed_;
};

int answerAtOnce(int, int, int32_t* value) {
  *value = static_cast<int32_t>(kScansWaiting);
  return 0;
}

// The floor: what any serialised call through a table costs.
void BM_MutexAroundIndirectCall(benchmark::State& state) {
  korva_test::lockAroundIndirectCall(state, &answerAtOnce, CMD_BUFFER_AVAIL_NO_SAMPLE);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MutexAroundIndirectCall);

// One round of the read loop is three commands; items are commands, so the
// time per item is the library time per command.
void BM_RingReadLoopThroughTheExports(benchmark::State& state) {
  korva_test::BenchLogs logs(LogOnError);
  RunningRing ring;
  if (!ring.running()) {
    state.SkipWithError(("the board did not come up: " + ring.failed()).c_str());
    return;
  }
  int32_t waiting = 0;
  int64_t position = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VeMaGetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting));
    benchmark::DoNotOptimize(VeMaGetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position));
    benchmark::DoNotOptimize(VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting));
  }
  if (waiting != static_cast<int32_t>(kScansWaiting) || position == 0) state.SkipWithError("the loop did not run");
  state.SetItemsProcessed(3 * state.iterations());
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_RingReadLoopThroughTheExports);

}  // namespace
