// Bytes per second moved from the sync#0 FIFO of an Avalon board into a
// host ring of 4 MiB: the driver's channel and DMA controller over the
// Avalon function's FIFO and mSGDMA models (the engine reads sparse board
// memory and writes host memory through the IOMMU), on the manual clock,
// where the driver's busy waits cost nothing. The baseline is a plain
// memcpy of the same ring. In both a second thread is alive: it polls what
// waits (the channel's bytes_available, as a reader's request does) or,
// beside memcpy, an atomic, every 20 us.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "avalon_model_path.h"
#include "kos/clock.h"
#include "sample_fakes.h"

namespace {

constexpr std::uint64_t kRing = 4u << 20;
constexpr std::uint32_t kPacket = 1024;
constexpr std::uint32_t kPackets = kRing / kPacket;

class SecondThread {
 public:
  template <typename Poll>
  explicit SecondThread(Poll poll)
      : thread_([this, poll] {
          while (!stop_.load(std::memory_order_relaxed)) {
            poll();
            polls_.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
          }
        }) {}
  ~SecondThread() {
    stop_ = true;
    thread_.join();
  }
  std::uint64_t polls() const { return polls_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> polls_{0};
  std::thread thread_;
};

std::vector<std::uint8_t> ring_data() {
  std::vector<std::uint8_t> data(kRing);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + i / 4093);
  return data;
}

void BM_FifoToHostRing_AvalonChannel(benchmark::State& state) {
  kos::ManualClock clock;
  korva_test::AvalonModelPath path(0, 0xFFE0000);
  korva_test::LockedBuffer host(kRing);
  const std::vector<std::uint8_t> data = ring_data();
  path.ch()->ops->start_session(path.ch(), 4, kPacket, 1);
  korva::t_ring_chunks ring;
  ring.count = 1;
  ring.chunk[0] = {0, kRing};
  std::atomic<std::uint64_t> seen{0};
  SecondThread other([&] { seen.fetch_add(path.ch()->ops->bytes_available(path.ch()), std::memory_order_relaxed); });
  for (auto _ : state) {
    state.PauseTiming();
    const bool produced = path.produce(data.data(), kPackets, kPacket);
    state.ResumeTiming();
    if (!produced || !path.move(&host.mem, ring)) {
      state.SkipWithError("the ring did not move");
      break;
    }
  }
  if (std::memcmp(host.address, data.data(), kRing) != 0) state.SkipWithError("the ring holds other bytes");
  path.ch()->ops->stop_session(path.ch());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRing));
  state.counters["second_thread_polls"] = static_cast<double>(other.polls());
}
BENCHMARK(BM_FifoToHostRing_AvalonChannel)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FifoToHostRing_Memcpy(benchmark::State& state) {
  korva_test::LockedBuffer host(kRing);
  const std::vector<std::uint8_t> data = ring_data();
  std::atomic<std::uint64_t> level{0};
  SecondThread other([&] { benchmark::DoNotOptimize(level.load()); });
  for (auto _ : state) {
    std::memcpy(host.address, data.data(), kRing);
    benchmark::ClobberMemory();
    level.fetch_add(kRing, std::memory_order_relaxed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRing));
  state.counters["second_thread_polls"] = static_cast<double>(other.polls());
}
BENCHMARK(BM_FifoToHostRing_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
