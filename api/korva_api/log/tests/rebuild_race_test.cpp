// Writers on other threads while the loggers are rebuilt: no record may go
// into a logger that has been taken down.
#include <gtest/gtest.h>
#include <plat/system.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "log_test_support.h"

using namespace log_test;

namespace {

class RebuildRaceTest : public LogFixture {};

TEST_F(RebuildRaceTest, WritersRaceRebuildsOfEveryKind) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::vector<std::thread> writers;
  constexpr int kWriters = 4;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      while (!stop.load()) {
        KORVA_LOG(LogOnError, "writer {} record", w);
        LogCommandResult(0, plat::timeGetTime(), "Get_i32", w, 1, 0);
        getCommonLogger().logWithSource(KORVA_LOG_SOURCE, SpdLevel::info, "common record");
        written.fetch_add(1);
      }
    });
  }
  // Every rebuild is raced: the next one begins once a writer has written
  // a whole round of records after it, past the round each writer may
  // have been in (a generous deadline only ends a hang).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(0, setLogType(i % 3));
    EXPECT_EQ(0, setLogAppend(i % 2 == 0));
    EXPECT_EQ(0, setLogFileRotationSize(i % 2 ? 4096 : 0));
    EXPECT_EQ(0, setCmdLogFileLocation(i % 2 ? "race/cmd.log" : "cmd.log"));
    const int after = written.load() + kWriters;
    while (written.load() <= after && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GT(written.load(), after) << "nothing written after rebuild " << i;
  }
  stop.store(true);
  for (auto& t : writers) t.join();
  shutdownApiLogging();
  EXPECT_GT(written.load(), 0);
  EXPECT_FALSE(getDevLogger().isBound());
}

TEST_F(RebuildRaceTest, WritersRaceStartAndStop) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop.load()) KORVA_LOG(LogAlways, "racing a stop");
  });
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(0, initApiLogging());
    shutdownApiLogging();
  }
  stop.store(true);
  writer.join();
}

// The writer thread serves run after run; each stop returns only once
// every record of its run is in the files.
TEST_F(RebuildRaceTest, EveryRecordOfARunIsWrittenWhenTheStopReturns) {
  constexpr int kWriters = 3;
  constexpr int kRecords = 3000;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(0, initApiLogging());
    const std::string mark = "drained run " + std::to_string(run) + " ";
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&mark] {
        for (int i = 0; i < kRecords; ++i)
          getCommonLogger().logWithSource(KORVA_LOG_SOURCE, SpdLevel::info, mark + std::to_string(i));
      });
    }
    for (auto& t : writers) t.join();
    shutdownApiLogging();
    EXPECT_EQ(linesWith(devLogPath(), mark).size(), static_cast<std::size_t>(kWriters * kRecords));
    EXPECT_EQ(linesWith(cmdLogPath(), mark).size(), static_cast<std::size_t>(kWriters * kRecords));
  }
}

}  // namespace
