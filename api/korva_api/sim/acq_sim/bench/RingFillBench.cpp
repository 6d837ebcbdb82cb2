// Filling simulated rings: one analog board (32 channels of 24-bit samples at
// 100,000 scans per second) per generator kind, a full chassis of 17 such
// boards polled on one and on two threads, and the whole ring of a fast
// board pregenerated on the worker pool. Beside them, in the same run, a
// memcpy of the bytes one board poll writes and a plain loop that calls sin()
// per sample into the same ring, as the yardsticks of the generation speed.
//
// Every generation benchmark reports samples per second and "realtime": the
// seconds of acquisition generated per second of (CPU, or for the threaded
// ones wall) time. Run the chassis on two cores with `taskset -c 2,3`.
//
// Two more rows split a sine board's poll: the sine values alone (the runs
// of the kernel into plain memory, no ring) beside sin() per sample into
// the same memory. A second thread is alive for the whole run, as in a
// host's process; each row's label says so.
//
// The pair boardGeneration/sine : naiveSinOfBoardPoll, a sine board's poll
// against sin() per sample into the same ring, measures 9.6 to 10.0 times
// (ten repetitions on one core: 0.32 to 0.36 ms against 3.19 to 3.39 ms a
// poll), short of a goal of 10 in every repetition. It is the floor this
// pair measures, as the poll is built: every value equals the formula's
// trunc(sin(n step) A s) bit for bit, so the kernel bounds each value's
// error and anchors each run of 512 samples on the library's sine and
// cosine; those values alone
// (sineValuesOfBoardPoll) come at 14.8 times sin(). The rest is storing
// 256,000 three-byte samples into interleaved scans of 96 bytes, through a
// transposition and one byte shuffle per 16 bytes (about 0.1 ms, where a
// copy of the same bytes, memcpyOfBoardPoll, takes 0.025 ms). The kernel
// and a copy alone would be 13 times sin(); the turn of 32 columns of
// values into scans is what keeps the poll near 10.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "../src/RingAccess.h"
#include "../src/WaveRuns.h"
#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/MeasurementBuffer.h"
#include "acq_sim/ScanDescriptor.h"
#include "korva_test/bench_threads.h"
#include "uni/thread_pool.h"

namespace {

using namespace acq_sim;

const korva_test::SecondThread g_secondThread;

constexpr std::uint32_t kBenchChannels = 32;
constexpr std::uint32_t kBenchScanSize = kBenchChannels * 3;
constexpr std::uint32_t kBenchBlockSize = 1000;
constexpr std::uint32_t kBenchBlockCount = 64;
constexpr std::uint32_t kBenchRate = 100000;
constexpr std::uint32_t kBlocksPerPoll = 8;
constexpr std::uint64_t kScansPerPoll = std::uint64_t{kBlocksPerPoll} * kBenchBlockSize;
constexpr std::uint64_t kBenchTicksPerSecond = 10000000;
constexpr std::uint32_t kChassisBoards = 17;

// Samples per second and the multiple of real time for `scans` scans of
// `boards` boards.
void reportGeneration(benchmark::State& state, std::uint64_t scans, std::uint32_t boards) {
  const double samples = static_cast<double>(scans) * kBenchChannels * boards;
  state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(scans) / kBenchRate, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(scans * kBenchScanSize * boards));
  state.SetLabel(korva_test::processLabel());
}

// Boards of 32 channels of 24 bits, each with its own ring, on one
// simulated clock that the benchmarks move by hand.
struct BenchBoards {
  BenchBoards(std::uint32_t boards, const char* generator, std::uint32_t rate) : system(clock), count(boards) {
    system.setBoardCount(boards);
    for (std::uint32_t c = 0; c < kBenchChannels; ++c) {
      layout.addEntry(acq_common::ScanEntry(0, c, 24 * c, 0xFFFFFFull << ((24 * c) % 32) & 0xFFFFFFFFu, 24));
    }
    layout.setScanSize(kBenchScanSize);
    system.setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO");
    system.setPolicy("SET_OVERFLOW_ERROR_POLICY", "OVERFLOW_ERROR_IGNORE");
    system.setPolicy("SET_SAMPLE_GENERATION_BUFFER_POLICY", "GENERATE_WITH_TURN_AROUND");
    system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_DURING_ACQ");
    for (std::uint32_t b = 0; b < boards; ++b) {
      memory.emplace_back(std::size_t{kBenchScanSize} * kBenchBlockSize * kBenchBlockCount);
      rings.push_back(std::make_unique<MeasurementBuffer>());
      rings.back()->setup(kBenchScanSize, kBenchBlockSize, kBenchBlockCount, memory.back().data());
      system.setScanDescriptor(b, &layout);
      system.attachBuffer(b, false, rings.back().get());
      system.setSampleRate(b, rate);
      for (std::uint32_t c = 0; c < kBenchChannels; ++c) system.makeChannelGenerator(b, 0, c, generator);
    }
  }
  void start() {
    for (std::uint32_t b = 0; b < count; ++b) {
      system.prepare(b);
      system.start(b);
    }
  }
  // Lets one poll's worth of time pass.
  void advanceOnePoll() { clock->advance(kScansPerPoll * kBenchTicksPerSecond / kBenchRate); }
  void poll(std::uint32_t board) {
    std::uint32_t waiting = 0;
    benchmark::DoNotOptimize(system.availableScans(board, waiting));
  }

  std::shared_ptr<ManualPerformanceCounter> clock = std::make_shared<ManualPerformanceCounter>(kBenchTicksPerSecond);
  AcqSystemSim system;
  std::uint32_t count;
  acq_common::ScanDescriptor layout;
  std::vector<std::vector<std::uint8_t>> memory;
  std::vector<std::unique_ptr<MeasurementBuffer>> rings;
};

// The phase steps of the default sine's channels on a bench board.
std::vector<double> boardSineSteps() {
  std::vector<double> steps;
  for (std::uint32_t c = 0; c < kBenchChannels; ++c) {
    const double frequency = kBenchRate / ((c % 2 == 1 ? 20u : 100u) * (c + 1));
    steps.push_back(2.0 * std::numbers::pi / (kBenchRate / frequency));
  }
  return steps;
}

// One board; each iteration is one poll that finds 8 blocks due.
void boardGeneration(benchmark::State& state, const char* generator) {
  BenchBoards board(1, generator, kBenchRate);
  board.start();
  std::uint64_t scans = 0;
  for (auto _ : state) {
    board.advanceOnePoll();
    board.poll(0);
    scans += kScansPerPoll;
  }
  reportGeneration(state, scans, 1);
}
BENCHMARK_CAPTURE(boardGeneration, sine, "DefaultAnalogSampleGenerator")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(boardGeneration, modulated, "ModulatedAnalogSampleGenerator")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(boardGeneration, triangle, "TriangularAnalogSampleGenerator")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(boardGeneration, sawtooth, "SawtoothAnalogSampleGenerator")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(boardGeneration, impulse, "ImpulseTrainAnalogSampleGenerator")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(boardGeneration, constant, "ConstantSignalAnalogSampleGenerator")->Unit(benchmark::kMillisecond);

// The chassis of sine boards, each poll reaching all 17: in turn on this
// thread (threads = 1), or one task per board on a worker pool.
void chassisGeneration(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(0));
  BenchBoards chassis(kChassisBoards, "DefaultAnalogSampleGenerator", kBenchRate);
  chassis.start();
  std::unique_ptr<uni::ThreadPool> pool;
  if (threads > 1) pool = std::make_unique<uni::ThreadPool>("benchChassis", threads);
  std::uint64_t scans = 0;
  for (auto _ : state) {
    chassis.advanceOnePoll();
    if (pool) {
      for (std::uint32_t b = 0; b < kChassisBoards; ++b) pool->post([&chassis, b] { chassis.poll(b); });
      pool->waitIdle();
    } else {
      for (std::uint32_t b = 0; b < kChassisBoards; ++b) chassis.poll(b);
    }
    scans += kScansPerPoll;
  }
  reportGeneration(state, scans, kChassisBoards);
}
BENCHMARK(chassisGeneration)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardsticks, over one board poll's bytes. memcpy: the same bytes moved
// from a second ring.
void memcpyOfBoardPoll(benchmark::State& state) {
  BenchBoards board(1, "ConstantSignalAnalogSampleGenerator", kBenchRate);
  std::vector<std::uint8_t> source(board.memory[0].size(), 0x5A);
  const std::size_t bytes = kScansPerPoll * kBenchScanSize;
  std::size_t at = 0;
  std::uint64_t scans = 0;
  for (auto _ : state) {
    std::memcpy(board.memory[0].data() + at, source.data() + at, bytes);
    benchmark::ClobberMemory();
    at = (at + bytes) % board.memory[0].size();
    scans += kScansPerPoll;
  }
  reportGeneration(state, scans, 1);
}
BENCHMARK(memcpyOfBoardPoll)->Unit(benchmark::kMillisecond);

// A plain per-sample loop: the default sine's values by sin() for each
// channel and scan, stored as three bytes at the sample's place.
void naiveSinOfBoardPoll(benchmark::State& state) {
  BenchBoards board(1, "ConstantSignalAnalogSampleGenerator", kBenchRate);
  std::uint8_t* ring = board.memory[0].data();
  const std::size_t ringScans = std::size_t{kBenchBlockSize} * kBenchBlockCount;
  const std::vector<double> steps = boardSineSteps();
  std::uint64_t scans = 0;
  for (auto _ : state) {
    for (std::uint32_t c = 0; c < kBenchChannels; ++c) {
      for (std::uint64_t s = 0; s < kScansPerPoll; ++s) {
        const std::uint64_t n = scans + s;
        const auto value = static_cast<std::int32_t>(std::sin(static_cast<double>(n) * steps[c]) * 0x7FFFFF * 0.8);
        std::uint8_t* place = ring + (n % ringScans) * kBenchScanSize + 3 * c;
        place[0] = static_cast<std::uint8_t>(value);
        place[1] = static_cast<std::uint8_t>(value >> 8);
        place[2] = static_cast<std::uint8_t>(value >> 16);
      }
    }
    benchmark::ClobberMemory();
    scans += kScansPerPoll;
  }
  reportGeneration(state, scans, 1);
}
BENCHMARK(naiveSinOfBoardPoll)->Unit(benchmark::kMillisecond);

// The sine values of one board poll alone: each channel's samples in runs
// of the kernel, into memory that stays in the cache.
void sineValuesOfBoardPoll(benchmark::State& state) {
  const std::vector<double> steps = boardSineSteps();
  std::vector<detail::SineSteps> tables(kBenchChannels);
  std::vector<std::int32_t> values(detail::kColumnRun);
  std::uint64_t scans = 0;
  for (auto _ : state) {
    for (std::uint32_t c = 0; c < kBenchChannels; ++c) {
      for (std::uint64_t s = 0; s < kScansPerPoll; s += detail::kColumnRun) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(detail::kColumnRun, kScansPerPoll - s));
        detail::sineValues(detail::SampleRun{scans + s, 1, count}, tables[c], steps[c], 0x7FFFFF, 0.8, values.data());
        benchmark::DoNotOptimize(values.data());
      }
    }
    benchmark::ClobberMemory();
    scans += kScansPerPoll;
  }
  reportGeneration(state, scans, 1);
}
BENCHMARK(sineValuesOfBoardPoll)->Unit(benchmark::kMillisecond);

// The same values by sin() per sample.
void naiveSinValuesOfBoardPoll(benchmark::State& state) {
  const std::vector<double> steps = boardSineSteps();
  std::vector<std::int32_t> values(detail::kColumnRun);
  std::uint64_t scans = 0;
  for (auto _ : state) {
    for (std::uint32_t c = 0; c < kBenchChannels; ++c) {
      for (std::uint64_t s = 0; s < kScansPerPoll; ++s) {
        const std::uint64_t n = scans + s;
        values[s % detail::kColumnRun] =
            static_cast<std::int32_t>(std::sin(static_cast<double>(n) * steps[c]) * 0x7FFFFF * 0.8);
        if (s % detail::kColumnRun == detail::kColumnRun - 1) benchmark::DoNotOptimize(values.data());
      }
    }
    benchmark::ClobberMemory();
    scans += kScansPerPoll;
  }
  reportGeneration(state, scans, 1);
}
BENCHMARK(naiveSinValuesOfBoardPoll)->Unit(benchmark::kMillisecond);

// The whole ring filled before the start of a fast board.
void pregeneration(benchmark::State& state) {
  BenchBoards board(1, "DefaultAnalogSampleGenerator", 1000000);
  board.system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_PREINIT");
  const std::uint64_t ringScans = std::uint64_t{kBenchBlockSize} * kBenchBlockCount;
  std::uint64_t scans = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(board.system.getBoard(0)->prepare());
    scans += ringScans;
  }
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(scans) * kBenchChannels, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(scans * kBenchScanSize));
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(pregeneration)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
