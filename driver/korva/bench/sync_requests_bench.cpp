// Requests per second of KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES through plat's
// device I/O, as the device library polls a running ring: on the board
// driver that the device host starts over a simulated legacy board
// function, and the same loop on the driver's test double. In both a
// second thread sends the same request on the same file meanwhile, as a
// reader thread does beside the host's control thread. Beside them the
// request alone on the device host, and the one register read it makes
// (the engine's fill level) done directly on the simulated function: what
// the request path adds to the register access. And a register read by two
// callers at once beside the same two behind a plain mutex.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "KorvaDriverModel.h"
#include "MachineBuilder.h"
#include "devhost/DeviceHost.h"
#include "korva/korva_ioctl.h"
#include "korva/korva_results.h"
#include "korva/leg_hw_builder.h"
#include "pcisim/LegacyDma.h"
#include "pcisim/PciMachine.h"
#include "plat/device_host.h"
#include "plat/device_io.h"
#include "plat/memory.h"

namespace {

constexpr char kInstance[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&10";
constexpr std::uint32_t kScan = 8, kBlock = 1000, kBlocks = 4;

// A fresh platform root for one run, removed afterwards.
class PlatRoot {
 public:
  PlatRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    ::setenv("KORVA_PLAT_ROOT", path_.c_str(), 1);
    std::filesystem::create_directories(path_ / "machine");
  }
  ~PlatRoot() {
    ::unsetenv("KORVA_PLAT_ROOT");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

korva::t_ioctl_data record(std::uint32_t dataType, std::initializer_list<std::uint32_t> words) {
  korva::t_ioctl_data r{};
  r.set_u32(4, dataType);
  unsigned offset = 8;
  for (std::uint32_t w : words) {
    r.set_u32(offset, w);
    offset += 4;
  }
  return r;
}

// The request's answer code; 0xFFFFFFFF when the call itself failed.
std::uint32_t send(plat::HANDLE h, std::uint32_t code, korva::t_ioctl_data r) {
  plat::DWORD returned = 0;
  if (!plat::DeviceIoControl(h, code, &r, sizeof r, &r, sizeof r, &returned, nullptr)) return 0xFFFFFFFFu;
  return r.result();
}

// A running session of ring 0 on the device at `path`, as the library's
// ring set-up leaves it: buffer init, allocation, start.
class RunningRing {
 public:
  explicit RunningRing(const std::string& path) {
    h_ = plat::CreateDeviceFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, plat::OPEN_EXISTING, 0);
    memory_ = plat::VirtualAlloc(nullptr, kScan * kBlock * kBlocks, plat::MEM_COMMIT | plat::MEM_RESERVE,
                                 plat::PAGE_READWRITE);
    if (h_ == plat::INVALID_HANDLE_VALUE || !memory_) return;
    const auto address = reinterpret_cast<std::uint64_t>(memory_);
    ok_ = send(h_, korva::KORVA_SYNC_DMA_BUFFER_INIT,
               record(3, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), kScan, kBlock,
                          kBlocks, 0})) == korva::ApiSuccess &&
          send(h_, korva::KORVA_SYNC_DMA_ALLOC, record(16, {0})) == korva::ApiSuccess &&
          send(h_, korva::KORVA_SYNC_DMA_START, record(16, {0})) == korva::ApiSuccess && available();
  }
  ~RunningRing() {
    if (h_ != plat::INVALID_HANDLE_VALUE) {
      send(h_, korva::KORVA_SYNC_FINISH_ACQ_STOP, record(16, {0}));
      plat::CloseHandle(h_);
    }
    if (memory_) plat::VirtualFree(memory_, 0, plat::MEM_RELEASE);
  }
  bool ok() const { return ok_; }
  bool available() const {
    return send(h_, korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, record(4, {0})) == korva::ApiSuccess;
  }

 private:
  plat::HANDLE h_ = plat::INVALID_HANDLE_VALUE;
  void* memory_ = nullptr;
  bool ok_ = false;
};

void poll(benchmark::State& state, const std::string& path, bool secondThread) {
  RunningRing ring(path);
  if (!ring.ok()) {
    state.SkipWithError("the ring did not start");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> second{0};
  std::thread other([&] {
    while (secondThread && !stop.load(std::memory_order_relaxed))
      if (ring.available()) second.fetch_add(1, std::memory_order_relaxed);
  });
  for (auto _ : state) {
    if (!ring.available()) {
      state.SkipWithError("a request failed");
      break;
    }
  }
  stop = true;
  other.join();
  state.SetItemsProcessed(state.iterations());
  if (secondThread)
    state.counters["second_thread"] =
        benchmark::Counter(static_cast<double>(second.load()), benchmark::Counter::kIsRate);
}

// BAR 1's acquisition control word read back to back by the thread of the
// benchmark and, with `second`, by another thread on another handle of the
// same device, as two callers of a host do. With `behindAMutex` both
// callers first take one plain mutex: a caller just served may take it
// again before a woken waiter runs, so the queue behind it never has a
// caller waiting (the order a plain mutex gate keeps, the baseline of the
// queue's first come, first served).
void readRegisters(benchmark::State& state, const std::string& path, bool second, bool behindAMutex) {
  const auto open = [&] {
    return plat::CreateDeviceFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, plat::OPEN_EXISTING, 0);
  };
  const plat::HANDLE mine = open(), theirs = open();
  std::mutex gate;
  const auto read = [&](plat::HANDLE h) {
    std::unique_lock<std::mutex> held(gate, std::defer_lock);
    if (behindAMutex) held.lock();
    return send(h, korva::KORVA_BAR_GET, record(2, {1, 0x7C})) == korva::ApiSuccess;
  };
  if (mine == plat::INVALID_HANDLE_VALUE || theirs == plat::INVALID_HANDLE_VALUE || !read(mine)) {
    state.SkipWithError("the device did not open");
  } else {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> other{0};
    std::thread caller([&] {
      while (second && !stop.load(std::memory_order_relaxed))
        if (read(theirs)) other.fetch_add(1, std::memory_order_relaxed);
    });
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
      if (!read(mine)) {
        state.SkipWithError("a request failed");
        break;
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    stop = true;
    caller.join();
    state.SetItemsProcessed(state.iterations());
    // Both callers' requests a second.
    state.counters["both"] = static_cast<double>(state.iterations() + other.load()) / seconds;
  }
  if (mine != plat::INVALID_HANDLE_VALUE) plat::CloseHandle(mine);
  if (theirs != plat::INVALID_HANDLE_VALUE) plat::CloseHandle(theirs);
}

bool attachInProcess(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops) {
  devhost::BackendMakers makers;
  makers.legacy = korva::leg_hw_builder_new;
  return devhost::DeviceHost::attach(services, ops, KORVA_LISTING_FOLDER, makers);
}

// The machine description of the one board, in a fresh root.
void describeBoard(const PlatRoot& root) {
  std::string instance;
  for (char c : std::string(kInstance)) instance += c == '&' ? std::string("&amp;") : std::string(1, c);
  std::ofstream(root.path() / "machine" / "devices.xml")
      << "<machine><device instance='" << instance << "' class='" << korva_test::MachineBuilder::kBoardClassGuid
      << "' bus='3' address='0x20000' service='korva'><board><KEY BaseModel='02000001' BaseVersion='01000' "
         "ConModel='FFFFFFFF' FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></board>"
         "</device></machine>";
}

// `measure` on the board of the device host in this process.
template <class Measure>
void onTheDeviceHost(Measure&& measure) {
  PlatRoot root;
  describeBoard(root);
  plat::setDeviceLogSink([](std::string_view) {});
  plat::useDeviceHost(attachInProcess);
  measure(korva_test::MachineBuilder::boardPath(kInstance));
  plat::resetDeviceHost();
  plat::setDeviceLogSink(nullptr);
}

void BM_GetAvailSamples_DeviceHost(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) { poll(state, path, true); });
}
BENCHMARK(BM_GetAvailSamples_DeviceHost)->UseRealTime();

void BM_GetAvailSamples_DeviceHostAlone(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) { poll(state, path, false); });
}
BENCHMARK(BM_GetAvailSamples_DeviceHostAlone)->UseRealTime();

void BM_BarGet_DeviceHostAlone(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) { readRegisters(state, path, false, false); });
}
BENCHMARK(BM_BarGet_DeviceHostAlone)->UseRealTime();

void BM_BarGet_DeviceHostTwoCallers(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) { readRegisters(state, path, true, false); });
}
BENCHMARK(BM_BarGet_DeviceHostTwoCallers)->UseRealTime();

void BM_BarGet_DeviceHostTwoCallersBehindAPlainMutex(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) { readRegisters(state, path, true, true); });
}
BENCHMARK(BM_BarGet_DeviceHostTwoCallersBehindAPlainMutex)->UseRealTime();

// The register read of the request, on the running function directly.
void BM_FillLevelRead_Function(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) {
    RunningRing ring(path);
    devhost::DeviceHost* host = devhost::DeviceHost::current();
    pcisim::PciFunction* function = host ? host->machine().find(kInstance) : nullptr;
    if (!ring.ok() || !function) {
      state.SkipWithError("the ring did not start");
      return;
    }
    std::uint32_t level = 0;
    for (auto _ : state) {
      if (!function->read32(0, pcisim::LegacyDma::kFillLevel0, level)) {
        state.SkipWithError("the read failed");
        break;
      }
      benchmark::DoNotOptimize(level);
    }
    state.SetItemsProcessed(state.iterations());
  });
}
BENCHMARK(BM_FillLevelRead_Function)->UseRealTime();

void BM_GetAvailSamples_TestDouble(benchmark::State& state) {
  PlatRoot root;
  korva_test::MachineBuilder().withBoardClass().board(kInstance, 3, 2).write();
  auto model = korva_test::KorvaDriverModel::install();
  model->addBoard(kInstance);
  poll(state, korva_test::MachineBuilder::boardPath(kInstance), true);
  korva_test::KorvaDriverModel::uninstall();
}
BENCHMARK(BM_GetAvailSamples_TestDouble)->UseRealTime();

}  // namespace
