// The API log level and the logging-active flag live in one word: a level
// set on one thread and the flag changed on another (a rebuild) never undo
// each other.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "log_test_support.h"

using namespace log_test;

namespace {

class LevelWordRaceTest : public LogFixture {};

TEST_F(LevelWordRaceTest, LevelAndActiveFlagChangedTogetherKeepBothHalves) {
  constexpr int kRounds = 20000;
  const int levels[] = {LogKernelCalls, LogCommand, LogOnError, LogOff, 0, LogAlways};
  std::atomic<int> lostLevels{0};
  std::atomic<int> lostFlags{0};
  std::thread levelSetter([&] {
    for (int i = 0; i < kRounds; ++i) {
      const int level = levels[i % std::size(levels)];
      setLogLevel(level);
      if (getApiLogLevel() != level) lostLevels.fetch_add(1);
    }
  });
  std::thread flagSetter([&] {
    for (int i = 0; i < kRounds; ++i) {
      const bool active = i % 2 == 0;
      korva_log_detail::storeLoggingActive(active);
      if (isLoggingActive() != active) lostFlags.fetch_add(1);
    }
  });
  levelSetter.join();
  flagSetter.join();
  EXPECT_EQ(lostLevels.load(), 0);
  EXPECT_EQ(lostFlags.load(), 0);
  EXPECT_EQ(getApiLogLevel(), levels[(kRounds - 1) % std::size(levels)]);
  EXPECT_FALSE(isLoggingActive());
  // An inactive word lets no statement and no result line through, at any level.
  EXPECT_FALSE(isLogWritten(LogAlways));
  EXPECT_FALSE(isResultLineWritten(1));
  korva_log_detail::storeLoggingActive(true);
  EXPECT_TRUE(isLogWritten(LogAlways));
  korva_log_detail::storeLoggingActive(false);
}

}  // namespace
