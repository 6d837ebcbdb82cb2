// Filling a simulated ring: the generators of a typical analog board (32
// channels of 24-bit samples) write one poll's worth of blocks, and the whole
// ring is pregenerated on the worker pool.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/MeasurementBuffer.h"
#include "acq_sim/ScanDescriptor.h"

namespace {

using namespace acq_sim;

constexpr std::uint32_t kChannels = 32;
constexpr std::uint32_t kScanSize = kChannels * 3;
constexpr std::uint32_t kBlockSize = 1000;
constexpr std::uint32_t kBlockCount = 64;

struct Board {
  explicit Board(const char* generator, std::uint32_t rate) : system(clock) {
    system.setBoardCount(1);
    for (std::uint32_t c = 0; c < kChannels; ++c) {
      layout.addEntry(acq_common::ScanEntry(0, c, 24 * c, 0xFFFFFFull << ((24 * c) % 32) & 0xFFFFFFFFu, 24));
    }
    layout.setScanSize(kScanSize);
    ring.setup(kScanSize, kBlockSize, kBlockCount, memory.data());
    system.setScanDescriptor(0, &layout);
    system.attachBuffer(0, false, &ring);
    system.setSampleRate(0, rate);
    system.setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO");
    system.setPolicy("SET_OVERFLOW_ERROR_POLICY", "OVERFLOW_ERROR_IGNORE");
    system.setPolicy("SET_SAMPLE_GENERATION_BUFFER_POLICY", "GENERATE_WITH_TURN_AROUND");
    system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_DURING_ACQ");
    for (std::uint32_t c = 0; c < kChannels; ++c) system.makeChannelGenerator(0, 0, c, generator);
  }
  std::shared_ptr<ManualPerformanceCounter> clock = std::make_shared<ManualPerformanceCounter>(10000000);
  AcqSystemSim system;
  acq_common::ScanDescriptor layout;
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(std::size_t{kScanSize} * kBlockSize * kBlockCount);
  MeasurementBuffer ring;
};

// Each iteration is one poll that finds 8 blocks due.
void pollGeneration(benchmark::State& state, const char* generator) {
  constexpr std::uint32_t kRate = 100000;
  Board board(generator, kRate);
  board.system.prepare(0);
  board.system.start(0);
  const std::uint64_t ticksPerPoll = 8ull * kBlockSize * 10000000 / kRate;
  std::uint64_t scans = 0;
  for (auto _ : state) {
    board.clock->advance(ticksPerPoll);
    std::uint32_t waiting = 0;
    benchmark::DoNotOptimize(board.system.availableScans(0, waiting));
    scans += 8 * kBlockSize;
  }
  state.counters["scans/s"] = benchmark::Counter(static_cast<double>(scans), benchmark::Counter::kIsRate);
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(scans) * kChannels, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(scans * kScanSize));
}
BENCHMARK_CAPTURE(pollGeneration, sine, "DefaultAnalogSampleGenerator")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pollGeneration, sawtooth, "SawtoothAnalogSampleGenerator")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pollGeneration, constant, "ConstantSignalAnalogSampleGenerator")->Unit(benchmark::kMillisecond);

// The whole ring filled before the start of a fast board.
void pregeneration(benchmark::State& state) {
  Board board("DefaultAnalogSampleGenerator", 1000000);
  board.system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_PREINIT");
  const std::uint64_t ringScans = std::uint64_t{kBlockSize} * kBlockCount;
  std::uint64_t scans = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(board.system.getBoard(0)->prepare());
    scans += ringScans;
  }
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(scans) * kChannels, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(scans * kScanSize));
}
BENCHMARK(pregeneration)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
