// Threads that write the same traced failure at once: each kind of line is
// written once within its second, whichever thread comes first, and the
// counts are written at the end without a race on the table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RepeatedLogLines.h"

namespace {

TEST(RepeatedLinesRace, EachKindIsWrittenOnceASecondWhicheverThreadComesFirst) {
  korva_log_testing::forgetRepeatedLines();
  constexpr int kThreads = 4, kLines = 2000;
  std::atomic<int> written{0};
  const auto begin = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string own = "Entering poll( int board = " + std::to_string(t) + ",) : ERR_BUFFER_OVERWRITE";
      for (int i = 0; i < kLines; ++i) {
        if (!korva_log_detail::countedTraceLine(SpdLevel::err, "Entering poll( int board = 9,) : shared")) ++written;
        if (!korva_log_detail::countedTraceLine(SpdLevel::err, own)) ++written;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begin);
  korva_log_testing::writeRepeatedCounts();
  // The shared kind and each thread's own, once, and again for every
  // second that passed.
  EXPECT_GE(written.load(), 1 + kThreads);
  EXPECT_LE(written.load(), (1 + kThreads) * (1 + static_cast<int>(seconds.count())));
}

}  // namespace
