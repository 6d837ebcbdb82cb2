// The results store written by a measurement thread while a worker formats
// answers from it, as the server runs them: under ThreadSanitizer any
// access outside the store's lock is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "meas_details.h"
#include "meas_results.h"
#include "measurement_job.h"

namespace korva_cal {
namespace {

TEST(ResultsConcurrency, WritingAndFormattingOnTwoThreads) {
  auto results = std::make_shared<MeasResults>();
  auto details = std::make_shared<MeasDetails>();
  details->blockSize = 50;
  details->filterPoints = 3;
  // Two 16-bit channels in 4-byte scans.
  std::vector<std::uint8_t> block(50 * 4);
  for (std::size_t i = 0; i < 50; ++i) {
    block[i * 4] = static_cast<std::uint8_t>(i);
    block[i * 4 + 2] = static_cast<std::uint8_t>(50 - i);
  }
  ScanEntry first;
  first.bitSize = 16;
  ScanEntry second = first;
  second.bitOffset = 16;
  second.index = 1;
  const MeasLog quiet = [](const std::string&) {};

  // The writer goes on until the reader has met a record it wrote (a
  // record's answer, not "No result"), so the two threads really overlap
  // however they are scheduled; a reader that never meets one ends the
  // writer at the deadline and fails below.
  constexpr auto kPatience = std::chrono::seconds(20);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::atomic<bool> met{false};
  std::atomic<bool> done{false};
  std::thread measurement([&] {
    for (int round = 0; round < 100 || (!met && std::chrono::steady_clock::now() < deadline); ++round) {
      KorvaCalAnalogJob a("AI0", first, 1, 0, details, results, true, quiet);
      KorvaCalAnalogJob b("AI1", second, 1, 0, details, results, true, quiet);
      for (int i = 0; i < 5; ++i) {
        a.evaluate(block, 4, 50);
        b.evaluate(block, 4, 50);
        results->setValid(true);
      }
      results->resetChannels("AI", round % 2 ? 1 : MeasResults::kAllChannels);
      results->clear();
      details->firstTaken.clear();
      details->triggered.clear();
    }
    done = true;
  });
  while (!done) {
    for (const char* keyword : {"ACT", "MIN", "PHASE", "TRIG", "DIFF"}) {
      if (results->isValid() && results->resultText("AI1", keyword) != MeasResults::kNoResult) met = true;
    }
    if (results->specialSamplesText("AI0") != MeasResults::kNoResult) met = true;
    results->referenceChannel();
    // A worker answers one line at a time; spinning would only starve the
    // writer of the lock.
    std::this_thread::yield();
  }
  measurement.join();
  EXPECT_TRUE(met) << "the reader never met a record the writer wrote";
}

}  // namespace
}  // namespace korva_cal
