// CAN FD frames through the exports, on the simulated CAN FD board and on
// the board driver (the same board carried by an Avalon 1172:0DE4 function
// of the device host), in one run. The host writes batches of 64 frames of
// `length` data bytes on channel 0 in loop-back (the core acknowledges its
// own frames and hands them back as received ones) as fast as the library
// takes them, with at most 16 batches not yet read back, and reads back
// what came, for a fixed wall time per iteration. The driver's frame DMA
// polls the board every 10 ms (CMD_ASYNC_POLLING_TIME; 100 ms by default). The library is loaded with dlopen as hosts
// load it, at LogOnError; its own threads are alive, and so is a second one of the benchmark's. Counters:
//   taken  frames a second the writes took (VeMaWriteCANEx)
//   back   frames a second read back (VeMaReadCANNg), status records aside
//   usPerFrame       wall time per frame read back, in µs
//   floorUsPerFrame  its floor: the bus's time per frame (a frame is on the
//                    bus 100 µs whatever its length, on the device host's
//                    bus and on the simulated board's), one channel
//   cpuUsPerFrame    the process's CPU time (every thread) per frame read
//                    back, in µs (the loop never sleeps: one thread's worth
//                    is the loop's own)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_library.h"
#include "korva_test/bench_threads.h"

namespace {

const korva_test::SecondThread g_secondThread;

constexpr char kCanFdBaseModel[] = "02000008";
constexpr int kBatch = 64;
constexpr double kInFlight = 16 * kBatch;
constexpr std::chrono::milliseconds kWindow{1000};
constexpr double kBusUsPerFrame = 100;

double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string avalonCanFdMachine() {
  return "<machine><class name='VELMARIS KORVA' guid='{4D36E97D-E325-11CE-BFC1-08002BE10318}'/>"
         "<device instance='PCI\\VEN_1172&amp;DEV_0DE4&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10' "
         "class='{4D36E97D-E325-11CE-BFC1-08002BE10318}' bus='3' address='131072' service='korva'>"
         "<board><KEY BaseModel='" +
         std::string(kCanFdBaseModel) +
         "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
         "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></board></device></machine>";
}

// The library on the simulated board or the driver, its CAN FD channels
// acknowledging their own frames, started; stopped and closed at the end.
class CanFdHost {
 public:
  CanFdHost(const char* name, bool onTheDriver)
      : library(name, 1, KORVA_API_LIBRARY, onTheDriver ? avalonCanFdMachine() : std::string(),
                "<Logger><LogLevel>LogOnError</LogLevel></Logger>", {}, kCanFdBaseModel) {
    korva_bench::BenchLibrary::check(library.setI32(0, CMD_OPEN_BOARD, 0), "open");
    library.setText(0, "CANFD0", "TxSelfAcknowledge", "True");
    korva_bench::BenchLibrary::check(library.setI32(0, CMD_UPDATE_PARAM_CANFD, 100000), "update");
    korva_bench::BenchLibrary::check(openCan(0), "open CAN");
    korva_bench::BenchLibrary::check(startCan(0, -1), "start CAN");
    korva_bench::BenchLibrary::check(library.setI32(0, CMD_START_ACQUISITION, 0), "start");
  }
  ~CanFdHost() {
    library.setI32(0, CMD_STOP_ACQUISITION, 0);
    stopCan(0, -1);
    closeCan(0);
  }
  CanFdHost(const CanFdHost&) = delete;
  CanFdHost& operator=(const CanFdHost&) = delete;

  korva_bench::BenchLibrary library;
  const decltype(&VeMaOpenCAN) openCan = library.resolved<decltype(&VeMaOpenCAN)>("VeMaOpenCAN");
  const decltype(&VeMaStartCAN) startCan = library.resolved<decltype(&VeMaStartCAN)>("VeMaStartCAN");
  const decltype(&VeMaStopCAN) stopCan = library.resolved<decltype(&VeMaStopCAN)>("VeMaStopCAN");
  const decltype(&VeMaCloseCAN) closeCan = library.resolved<decltype(&VeMaCloseCAN)>("VeMaCloseCAN");
  const decltype(&VeMaWriteCANEx) write = library.resolved<decltype(&VeMaWriteCANEx)>("VeMaWriteCANEx");
  const decltype(&VeMaReadCANNg) read = library.resolved<decltype(&VeMaReadCANNg)>("VeMaReadCANNg");
};

void frames(benchmark::State& state, bool onTheDriver) {
  const auto length = static_cast<uint32_t>(state.range(0));
  CanFdHost host(onTheDriver ? "canfd_rate_driver" : "canfd_rate_sim", onTheDriver);
  korva_bench::BenchLibrary& library = host.library;
  const auto write = host.write;
  const auto read = host.read;
  // The driver moves received frames into the host's ring every poll
  // period: the shortest one, so that the board's receive FIFO does not run
  // over at these rates.
  korva_bench::BenchLibrary::check(library.setI32(0, CMD_ASYNC_POLLING_TIME, 10), "poll time");

  std::vector<BOARD_CAN_FD_FRAME> batch(kBatch);
  uint32_t next = 1;
  std::vector<BOARD_CAN_FD_FRAME_NG> records(4 * kBatch);
  double taken = 0, back = 0, seconds = 0, cpu = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = processCpuSeconds();
    const auto end = begin + kWindow;
    for (auto now = begin; now < end; now = std::chrono::steady_clock::now()) {
      for (BOARD_CAN_FD_FRAME& f : batch) {
        f = BOARD_CAN_FD_FRAME{};
        f.Id = next++ & 0x1FFFFFFF;
        f.Extended = 1;
        f.DataLength = length;
        f.Flags = length > 8 ? BOARD_CAN_FLAG_FD : 0;
        for (uint32_t i = 0; i < length; ++i) f.Data[i] = static_cast<uint8_t>(f.Id + i);
      }
      // At most a few batches in flight, as a host keeps its receive ring
      // from running over.
      if (taken - back < kInFlight) {
        int32_t written = 0;
        const int wrote = write(0, batch.data(), kBatch, &written);
        if (wrote > 0 && wrote != ERR_BUFFER_NO_SPACE_LEFT) throw std::runtime_error("write: " + std::to_string(wrote));
        taken += written;
      }
      // What came back, until a read leaves room in its records.
      for (int32_t count = static_cast<int32_t>(records.size()); count == static_cast<int32_t>(records.size());) {
        korva_bench::BenchLibrary::check(read(0, records.data(), count, &count), "read");
        for (int32_t i = 0; i < count; ++i)
          if (records[static_cast<std::size_t>(i)].Id != 0xFFFFFFFFu) ++back;
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    cpu += processCpuSeconds() - cpuBegin;
  }
  state.counters["taken"] = benchmark::Counter(taken / seconds);
  state.counters["back"] = benchmark::Counter(back / seconds);
  state.counters["usPerFrame"] = back > 0 ? 1e6 * seconds / back : 0.0;
  state.counters["floorUsPerFrame"] = kBusUsPerFrame;
  state.counters["cpuUsPerFrame"] = back > 0 ? 1e6 * cpu / back : 0.0;
  state.SetLabel(korva_test::processLabel());
}

// The host's pace instead of the library's: 8 frames of 8 bytes every 4 ms
// (2,000 a second, a fifth of the bus), read back between the batches, for
// two seconds an iteration. Counters: `offered` and `taken` frames a second
// and `takenShare`, the share of the offered frames the writes took (what
// the transmitter could not take is answered no-space and sent again with
// the next batch).
void paced(benchmark::State& state, bool onTheDriver) {
  CanFdHost host(onTheDriver ? "canfd_paced_driver" : "canfd_paced_sim", onTheDriver);
  const auto write = host.write;
  const auto read = host.read;
  constexpr int kPacedBatch = 8;
  std::vector<BOARD_CAN_FD_FRAME> batch(kPacedBatch);
  std::vector<BOARD_CAN_FD_FRAME_NG> records(64);
  uint32_t next = 1;
  double offered = 0, taken = 0, seconds = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    auto due = begin;
    while (due < begin + std::chrono::seconds(2)) {
      for (BOARD_CAN_FD_FRAME& f : batch) {
        f = BOARD_CAN_FD_FRAME{};
        f.Id = (next++) & 0x1FFFFFFF;
        f.Extended = 1;
        f.DataLength = 8;
      }
      int32_t written = 0;
      const int wrote = write(0, batch.data(), kPacedBatch, &written);
      if (wrote != ERR_NONE && wrote != ERR_BUFFER_NO_SPACE_LEFT)
        throw std::runtime_error("write: " + std::to_string(wrote));
      next -= static_cast<uint32_t>(kPacedBatch - written);
      offered += kPacedBatch;
      taken += written;
      due += std::chrono::milliseconds(4);
      do {
        int32_t count = static_cast<int32_t>(records.size());
        korva_bench::BenchLibrary::check(read(0, records.data(), count, &count), "read");
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      } while (std::chrono::steady_clock::now() < due);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  state.counters["offered"] = benchmark::Counter(offered / seconds);
  state.counters["taken"] = benchmark::Counter(taken / seconds);
  state.counters["takenShare"] = offered > 0 ? taken / offered : 0.0;
  state.SetLabel(korva_test::processLabel());
}

void BM_CanFdOnTheSimulatedBoard(benchmark::State& state) { frames(state, false); }
void BM_CanFdOnTheDriver(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_CanFdOnTheSimulatedBoard)->Arg(8)->Arg(64)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanFdOnTheDriver)->Arg(8)->Arg(64)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CanFdAtTwoThousandASecondOnTheSimulatedBoard(benchmark::State& state) { paced(state, false); }
void BM_CanFdAtTwoThousandASecondOnTheDriver(benchmark::State& state) { paced(state, true); }

BENCHMARK(BM_CanFdAtTwoThousandASecondOnTheSimulatedBoard)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanFdAtTwoThousandASecondOnTheDriver)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
