// Requests per second of KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES through plat's
// device I/O, as the device library polls a running ring: on the board
// driver that the device host starts over a simulated legacy board
// function, and the same loop on the driver's test double. In both a
// second thread sends the same request on the same file meanwhile, as a
// reader thread does beside the host's control thread. Beside them the
// request alone on the device host, and the one register read it makes
// (the engine's fill level) done directly on the simulated function: what
// the request path adds to the register access. And a register read by 2
// to 16 callers at once on one or two processors beside the same callers
// behind a plain mutex. And a register read while another process sends
// diagnostic waits back to back, beside the same with waits of 0.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KorvaDriverModel.h"
#include "MachineBuilder.h"
#include "devhost/DeviceHost.h"
#include "korva/korva_ioctl.h"
#include "korva/korva_results.h"
#include "korva/leg_hw_builder.h"
#include "pcisim/LegacyDma.h"
#include "pcisim/PciMachine.h"
#include "pinned_processors.h"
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

using kos_bench::pinTo;

// BAR 1's acquisition control word read back to back by `callers` callers,
// the thread of the benchmark and others, each on its own handle of the
// same device, as the threads of hosts do, all pinned to `cores`
// processors (0: those of the process). With `behindAMutex` every caller
// first takes one plain mutex: a caller just served may take it again
// before a woken waiter runs, so the queue behind it never has a caller
// waiting (the order a plain mutex gate keeps, the baseline of the
// queue's first come, first served).
void readRegisters(benchmark::State& state, const std::string& path, int callers, int cores, bool behindAMutex) {
  const auto open = [&] {
    return plat::CreateDeviceFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, plat::OPEN_EXISTING, 0);
  };
  std::vector<plat::HANDLE> handles;
  for (int c = 0; c < callers; ++c) handles.push_back(open());
  std::mutex gate;
  const auto read = [&](plat::HANDLE h) {
    std::unique_lock<std::mutex> held(gate, std::defer_lock);
    if (behindAMutex) held.lock();
    return send(h, korva::KORVA_BAR_GET, record(2, {1, 0x7C})) == korva::ApiSuccess;
  };
  const bool opened =
      std::none_of(handles.begin(), handles.end(), [](plat::HANDLE h) { return h == plat::INVALID_HANDLE_VALUE; });
  if (!opened || !read(handles[0])) {
    state.SkipWithError("the device did not open");
  } else {
    if (cores > 0) pinTo(cores);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> others{0};
    std::vector<std::thread> threads;
    for (int c = 1; c < callers; ++c) {
      threads.emplace_back([&, c] {
        if (cores > 0) pinTo(cores);
        while (!stop.load(std::memory_order_relaxed))
          if (read(handles[static_cast<std::size_t>(c)])) others.fetch_add(1, std::memory_order_relaxed);
      });
    }
    const auto begin = std::chrono::steady_clock::now();
    const std::uint64_t othersBefore = others.load();
    for (auto _ : state) {
      if (!read(handles[0])) {
        state.SkipWithError("a request failed");
        break;
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const std::uint64_t othersDuring = others.load() - othersBefore;
    stop = true;
    for (std::thread& t : threads) t.join();
    if (cores > 0) pinTo(CPU_SETSIZE);
    state.SetItemsProcessed(state.iterations());
    // Every caller's requests a second.
    state.counters["all"] = static_cast<double>(state.iterations() + othersDuring) / seconds;
  }
  for (plat::HANDLE h : handles)
    if (h != plat::INVALID_HANDLE_VALUE) plat::CloseHandle(h);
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
  onTheDeviceHost([&](const std::string& path) { readRegisters(state, path, 1, 0, false); });
}
BENCHMARK(BM_BarGet_DeviceHostAlone)->UseRealTime();

// Rows by processors, then callers: the queue's gate beside the same
// callers behind a plain mutex (`all` is every caller's requests a second).
void callerRows(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cores", "callers"});
  for (int cores : {1, 2})
    for (int callers : {2, 4, 8, 16}) b->Args({cores, callers});
  b->UseRealTime();
}

void BM_BarGet_DeviceHostCallers(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) {
    readRegisters(state, path, static_cast<int>(state.range(1)), static_cast<int>(state.range(0)), false);
  });
}
BENCHMARK(BM_BarGet_DeviceHostCallers)->Apply(callerRows);

void BM_BarGet_DeviceHostCallersBehindAPlainMutex(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) {
    readRegisters(state, path, static_cast<int>(state.range(1)), static_cast<int>(state.range(0)), true);
  });
}
BENCHMARK(BM_BarGet_DeviceHostCallersBehindAPlainMutex)->Apply(callerRows);

// BAR 1's acquisition control word read by this program while another
// process sends the driver's longest-used diagnostic busy waits (150 ms)
// back to back on its own file, as a test program beside a host does; the
// baseline row's other process sends waits of 0. The waits run beside the
// request queue, so no read waits for one: the figures a host feels are
// the mean and the longest read.
void readBesideAnotherProcessesWaits(benchmark::State& state, const std::string& path, std::uint32_t waitUs) {
  constexpr plat::DWORD kOtherProcess = 4711;
  const auto open = [&] {
    return plat::CreateDeviceFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, plat::OPEN_EXISTING, 0);
  };
  const plat::HANDLE mine = open();
  plat::HANDLE other = plat::INVALID_HANDLE_VALUE;
  {
    plat::ScopedCallerProcess as(kOtherProcess);
    other = open();
  }
  const auto read = [&] { return send(mine, korva::KORVA_BAR_GET, record(2, {1, 0x7C})) == korva::ApiSuccess; };
  if (mine == plat::INVALID_HANDLE_VALUE || other == plat::INVALID_HANDLE_VALUE || !read()) {
    state.SkipWithError("the device did not open");
  } else {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> waits{0};
    std::thread flood([&] {
      plat::ScopedCallerProcess as(kOtherProcess);
      while (!stop.load(std::memory_order_relaxed))
        if (send(other, korva::KORVA_OS_TEST_UDELAY, record(5, {waitUs})) == korva::ApiSuccess)
          waits.fetch_add(1, std::memory_order_relaxed);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a wait runs
    double longestMs = 0;
    for (auto _ : state) {
      const auto begin = std::chrono::steady_clock::now();
      if (!read()) {
        state.SkipWithError("a request failed");
        break;
      }
      longestMs = std::max(longestMs,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    stop = true;
    flood.join();
    state.counters["longest_ms"] = longestMs;
    state.counters["waits"] = static_cast<double>(waits.load());
  }
  for (plat::HANDLE h : {mine, other})
    if (h != plat::INVALID_HANDLE_VALUE) plat::CloseHandle(h);
}

void BM_BarGet_BesideAnotherProcessesWaits(benchmark::State& state) {
  onTheDeviceHost([&](const std::string& path) {
    readBesideAnotherProcessesWaits(state, path, static_cast<std::uint32_t>(state.range(0)));
  });
}
BENCHMARK(BM_BarGet_BesideAnotherProcessesWaits)
    ->ArgName("wait_us")
    ->Arg(0)
    ->Arg(150000)
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
