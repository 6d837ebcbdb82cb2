// Cost of a host's read loop over ring 0 through the exports: scans
// waiting (0x0025), the oldest unread scan (0x0026, 64-bit) and the free of
// the scans (0x0027), at LogOnError, over a device layer that answers at
// once (simulator entries that hand out a fixed count and position). What
// is measured is the library: export frame, lock decision, numeric switch
// and ring handler. The entries publish no quiet answers, so the frame's
// quiet answers decline and every call takes the dispatch, as over a
// device that publishes nothing. Beside it the floor it is judged against: an
// uncontended mutex lock and unlock around an indirect call. A second
// thread is alive for the whole run, as in a host's process (the library
// starts one in VeMaDriverInit); each row's label says so.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "AcqBuffer.h"
#include "ApiLog.h"
#include "BoardRings.h"
#include "CommandCodes.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "korva_main/Wiring.h"
#include "korva_test/bench_logs.h"
#include "korva_test/bench_threads.h"
#include "sim_entries_double.h"
#include "vmpxi_api.h"

namespace {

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

// One open, running board whose ring 0 is built, in simulation.
class RunningRing {
 public:
  RunningRing() {
    korva_driver::wireLibrary();
    // No background measurement in this run: the free runs without the
    // API lock, as a host's reader thread sends it.
    korva_seams::backgroundMeasurementRegistered.refill([](int) { return false; });
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    BOARD_PROP& record = g_boardProps[0];
    record.Opened = true;
    record.AcqRunning = true;
    record.hDevice = reinterpret_cast<plat::HANDLE>(std::uintptr_t{0x1000});
    // At 100 kscans/s a free refreshes the sample position once per million
    // scans.
    record.SampleRateInfo[0].SampleRate = 100000.0f;
    BoardRings& board = *getBoardMgr().partAt<BoardRings>(0);
    auto ring = std::make_shared<AcqBuffer>();
    ring->allocate(1 << 16);
    board.setDmaBuffers({ring, std::make_shared<AcqBuffer>()});
    board.setDmaOpen(0, true);
    sim::installSimulatorDeviceAccess(
        std::make_shared<ImmediateRing>(reinterpret_cast<std::uintptr_t>(ring->address())));
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    korva_core::setDriverStarted(true);
  }
  ~RunningRing() {
    korva_core::setDriverStarted(false);
    korva_dma::devCloseDma(0);
    getBoardMgr().partAt<BoardRings>(0)->setDmaBuffers({});
    g_boardProps[0] = BOARD_PROP{};
    g_boardCount = 0;
    releaseBoardMgr();
    korva_seams::clearAllSeams();
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    sim::installSimulatorDeviceAccess(nullptr);
  }
};

int answerAtOnce(int, int, int32_t* value) {
  *value = static_cast<int32_t>(kScansWaiting);
  return 0;
}

// The floor: what any serialised call through a table costs.
std::mutex g_floorMutex;
int (*volatile g_floorHandler)(int, int, int32_t*) = &answerAtOnce;

void BM_MutexAroundIndirectCall(benchmark::State& state) {
  int32_t value = 0;
  for (auto _ : state) {
    std::lock_guard lock(g_floorMutex);
    benchmark::DoNotOptimize(g_floorHandler(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &value));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_MutexAroundIndirectCall);

// One round of the read loop is three commands; items are commands, so the
// time per item is the library time per command.
void BM_RingReadLoopThroughTheExports(benchmark::State& state) {
  korva_test::BenchLogs logs(LogOnError);
  RunningRing ring;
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
