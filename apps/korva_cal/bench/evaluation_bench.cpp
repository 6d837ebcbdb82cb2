// The measurement thread evaluates the measured board's block between two
// reads of its ring: this is one block of 1000 scans of 8 analog channels
// (24-bit samples) evaluated through the eight analog jobs with their four
// evaluators each, beside the baseline that only converts the same
// samples and sums them. A second thread stays alive throughout, answering
// result queries as the command worker does, so the store's lock takes its
// contended path.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "meas_details.h"
#include "meas_results.h"
#include "measurement_job.h"

namespace {

constexpr int kChannels = 8;
constexpr std::uint32_t kScans = 1000;
// 8 samples of 3 bytes and a 4-byte counter, as a small board's scan.
constexpr std::int32_t kStride = kChannels * 3 + 4;

std::vector<std::uint8_t> makeBlock() {
  std::vector<std::uint8_t> block(kScans * kStride);
  for (std::uint32_t s = 0; s < kScans; ++s)
    for (int c = 0; c < kChannels; ++c) {
      const auto raw = static_cast<std::int32_t>(4000000 * std::sin(2 * 3.14159265 * (s / 100.0 + c / 16.0)));
      std::uint8_t* at = &block[s * kStride + static_cast<std::uint32_t>(c) * 3];
      at[0] = static_cast<std::uint8_t>(raw);
      at[1] = static_cast<std::uint8_t>(raw >> 8);
      at[2] = static_cast<std::uint8_t>(raw >> 16);
    }
  return block;
}

// The command worker: a result query now and then.
class Worker {
 public:
  explicit Worker(std::shared_ptr<korva_cal::MeasResults> results) {
    thread_ = std::thread([this, results] {
      while (!stop_) {
        benchmark::DoNotOptimize(results->resultText("AI3", "RMS"));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~Worker() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_JobsAndEvaluators(benchmark::State& state) {
  const std::vector<std::uint8_t> block = makeBlock();
  auto results = std::make_shared<korva_cal::MeasResults>();
  auto details = std::make_shared<korva_cal::MeasDetails>();
  details->blockSize = static_cast<std::int32_t>(kScans);
  details->filterPoints = 10;
  std::vector<std::unique_ptr<korva_cal::KorvaCalAnalogJob>> jobs;
  for (int c = 0; c < kChannels; ++c) {
    korva_cal::ScanEntry entry;
    entry.index = c;
    entry.bitOffset = c * 24;
    entry.bitSize = 24;
    jobs.push_back(std::make_unique<korva_cal::KorvaCalAnalogJob>("AI" + std::to_string(c), entry, 1e-6, 0, details,
                                                                  results, true, [](const std::string&) {}));
  }
  Worker worker(results);
  for (auto _ : state) {
    for (auto& job : jobs) benchmark::DoNotOptimize(job->evaluate(block, kStride, kScans));
    results->setValid(true);
  }
  state.SetItemsProcessed(state.iterations() * kScans * kChannels);
}
BENCHMARK(BM_JobsAndEvaluators)->UseRealTime();

// Converts and sums the same samples, nothing else.
void BM_PlainConvertAndSum(benchmark::State& state) {
  const std::vector<std::uint8_t> block = makeBlock();
  auto results = std::make_shared<korva_cal::MeasResults>();
  Worker worker(results);
  for (auto _ : state) {
    double sums[kChannels] = {};
    for (std::uint32_t s = 0; s < kScans; ++s)
      for (int c = 0; c < kChannels; ++c) {
        const std::uint8_t* at = &block[s * kStride + static_cast<std::uint32_t>(c) * 3];
        const std::uint32_t u = at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16);
        sums[c] += (static_cast<std::int32_t>(u << 8) >> 8) * 1e-6;
      }
    benchmark::DoNotOptimize(sums);
  }
  state.SetItemsProcessed(state.iterations() * kScans * kChannels);
}
BENCHMARK(BM_PlainConvertAndSum)->UseRealTime();

}  // namespace
