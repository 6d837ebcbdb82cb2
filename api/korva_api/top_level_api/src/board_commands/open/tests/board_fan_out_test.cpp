// The all-boards fan-out on a worker pool and on the calling thread: the
// same answer either way, every board run exactly once, exceptions carried
// back; on the pool the boards' waits run side by side while no more boards
// than the pool has workers work at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "BoardFanOut.h"
#include "plat/processor_slots.h"
#include "plat/system.h"
#include "uni/thread_pool.h"

namespace {

struct Recorder {
  explicit Recorder(int count) : runs(static_cast<std::size_t>(count)), threads(static_cast<std::size_t>(count)) {}
  std::vector<std::atomic<int>> runs;
  std::vector<std::thread::id> threads;  // each written by its board's task only
};

TEST(BoardFanOut, TheLastFailingBoardInBoardOrderIsTheAnswerOnEitherPath) {
  struct Case {
    const char* name;
    std::vector<int> results;
    int expected;
  };
  const Case cases[] = {
      {"all succeed", {0, 0, 0, 0}, 0},
      {"one error", {0, 776, 0, 0}, 776},
      {"the later of two", {775, 0, 776, 0}, 776},
      {"a warning after an error", {776, 0, 0, -1}, -1},
  };
  uni::ThreadPool pool("fanout", 3);
  for (const Case& c : cases) {
    for (uni::ThreadPool* chosen : {static_cast<uni::ThreadPool*>(nullptr), &pool}) {
      SCOPED_TRACE(std::string(c.name) + (chosen ? " on the pool" : " in order"));
      const int count = static_cast<int>(c.results.size());
      Recorder recorder(count);
      const int answer = board_fanout::forEachBoard(count, chosen, [&](int board) {
        ++recorder.runs[static_cast<std::size_t>(board)];
        recorder.threads[static_cast<std::size_t>(board)] = std::this_thread::get_id();
        return c.results[static_cast<std::size_t>(board)];
      });
      EXPECT_EQ(answer, c.expected);
      for (int board = 0; board < count; ++board) {
        EXPECT_EQ(recorder.runs[static_cast<std::size_t>(board)].load(), 1) << "board " << board;
        if (!chosen) {
          EXPECT_EQ(recorder.threads[static_cast<std::size_t>(board)], std::this_thread::get_id());
        }
      }
    }
  }
}

TEST(BoardFanOut, AStoppedPoolLeavesTheBoardsToTheCallingThread) {
  uni::ThreadPool stopped("stopped");
  ASSERT_FALSE(stopped.isRunning());
  Recorder recorder(3);
  const int answer = board_fanout::forEachBoard(3, &stopped, [&](int board) {
    ++recorder.runs[static_cast<std::size_t>(board)];
    recorder.threads[static_cast<std::size_t>(board)] = std::this_thread::get_id();
    return board == 2 ? 258 : 0;
  });
  EXPECT_EQ(answer, 258);
  for (int board = 0; board < 3; ++board) {
    EXPECT_EQ(recorder.runs[static_cast<std::size_t>(board)].load(), 1);
    EXPECT_EQ(recorder.threads[static_cast<std::size_t>(board)], std::this_thread::get_id());
  }
}

TEST(BoardFanOut, OnlyTheBoardsTheFilterTakesRunAndAnExceptionComesBackAfterAll) {
  uni::ThreadPool pool("fanout", 2);
  Recorder recorder(4);
  EXPECT_THROW(board_fanout::forEachBoard(
                   4, &pool,
                   [&](int board) {
                     ++recorder.runs[static_cast<std::size_t>(board)];
                     if (board == 0) throw std::runtime_error("board 0 failed");
                     return 0;
                   },
                   [](int board) { return board != 1; }),
               std::runtime_error);
  EXPECT_EQ(recorder.runs[0].load(), 1);
  EXPECT_EQ(recorder.runs[1].load(), 0) << "not taken by the filter";
  EXPECT_EQ(recorder.runs[2].load(), 1);
  EXPECT_EQ(recorder.runs[3].load(), 1);
}

// Twelve boards on two workers, each waiting three times (a sleep of
// 100 ms inside a wait of its own: the inner one gives nothing back twice):
// the boards wait side by side and at most two hold a slot at once. The
// first wait ends only once more boards wait than the pool has workers,
// which only boards that gave their slots back can reach (a generous
// deadline ends a hang).
TEST(BoardFanOut, TheBoardsWaitSideBySideAndWorkWithinThePoolsWorkers) {
  constexpr int kBoards = 12, kWorkers = 2;
  uni::ThreadPool pool("fanout", kWorkers);
  Recorder recorder(kBoards);
  board_fanout::FanOutWaits waits;
  std::mutex gateMutex;
  std::condition_variable gateOpened;
  int waitingAtTheGate = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const int answer = board_fanout::forEachBoard(
      kBoards, &pool,
      [&](int board) {
        {
          const plat::WaitWithoutSlot outer;
          std::unique_lock lock(gateMutex);
          ++waitingAtTheGate;
          gateOpened.notify_all();
          gateOpened.wait_until(lock, giveUp, [&] { return waitingAtTheGate > kWorkers; });
        }
        for (int round = 1; round < 3; ++round) {
          const plat::WaitWithoutSlot outer;
          plat::sleepUntilMonotonic(plat::monotonicNanoseconds() + 100'000'000u);
        }
        ++recorder.runs[static_cast<std::size_t>(board)];
        recorder.threads[static_cast<std::size_t>(board)] = std::this_thread::get_id();
        return board == 5 ? 776 : 0;
      },
      {}, &waits);
  EXPECT_EQ(answer, 776);
  for (int board = 0; board < kBoards; ++board)
    EXPECT_EQ(recorder.runs[static_cast<std::size_t>(board)].load(), 1) << "board " << board;
  EXPECT_GT(waits.waiting, kWorkers);
  EXPECT_LE(waits.waiting, kBoards);
  EXPECT_GE(waits.working, 1);
  EXPECT_LE(waits.working, kWorkers);
  // The boards ran on threads of their own, none on the calling one.
  for (const std::thread::id& id : recorder.threads) EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace
