// The worker pool's naming, counting, waiting, resizing and its handling of
// tasks that throw.
#include "uni/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "uni/thread_name.h"

namespace {

// The full names of n workers: n tasks meet at a latch, so each of them
// occupies a different worker.
std::set<std::string> workerNames(uni::ThreadPool& pool, int n) {
  std::mutex mutex;  // guards names
  std::set<std::string> names;
  std::latch allStarted(n);
  for (int i = 0; i < n; ++i)
    pool.post([&] {
      {
        std::lock_guard lock(mutex);
        names.insert(uni::currentThreadName());
      }
      allStarted.arrive_and_wait();
    });
  pool.waitIdle();
  return names;
}

void postCounted(uni::ThreadPool& pool, std::atomic<int>& done, int count) {
  for (int i = 0; i < count; ++i)
    pool.post([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++done;
    });
}

TEST(ThreadPool, DefaultNameAndWorkerNames) {
  uni::ThreadPool pool;
  std::string expected = "uniThreadPool<" + std::to_string(reinterpret_cast<std::uintptr_t>(&pool)) + ">";
  EXPECT_EQ(pool.name(), expected);
  EXPECT_FALSE(pool.isRunning());

  ASSERT_TRUE(pool.start(3));
  EXPECT_TRUE(pool.isRunning());
  EXPECT_EQ(workerNames(pool, 3), (std::set<std::string>{expected + "-0", expected + "-1", expected + "-2"}));
}

TEST(ThreadPool, WaitIdleReturnsAfterEveryTask) {
  uni::ThreadPool pool("boards", 4);
  pool.waitIdle();  // nothing pending: returns at once
  std::atomic<int> done = 0;
  postCounted(pool, done, 8);
  pool.waitIdle();
  EXPECT_EQ(done, 8);
  EXPECT_EQ(pool.pendingCount(), 0u);
}

TEST(ThreadPool, ResizeDrainsQueueAndKeepsServing) {
  uni::ThreadPool pool("resize", 4);
  ASSERT_TRUE(pool.start(4));  // same count: nothing changes
  EXPECT_EQ(pool.workerCount(), 4u);

  std::atomic<int> done = 0;
  postCounted(pool, done, 40);
  pool.start(2);  // returns once the old workers have finished the queue
  EXPECT_EQ(done, 40);
  EXPECT_EQ(pool.workerCount(), 2u);

  postCounted(pool, done, 20);
  EXPECT_EQ(workerNames(pool, 2), (std::set<std::string>{"resize-0", "resize-1"}));
  EXPECT_EQ(done, 60);
}

TEST(ThreadPool, StopKeepsTasksQueuedUntilRestart) {
  for (int stopCount : {0, -3}) {  // a negative count stops like 0
    uni::ThreadPool pool("stop", 2);
    pool.start(stopCount);
    EXPECT_FALSE(pool.isRunning());
    EXPECT_EQ(pool.workerCount(), 0u);

    std::atomic<int> done = 0;
    pool.post([&] { ++done; });
    EXPECT_EQ(pool.pendingCount(), 1u);
    pool.start(1);
    pool.waitIdle();
    EXPECT_EQ(done, 1);
  }
}

TEST(ThreadPool, ThrowingTaskIsReportedAndCountedDone) {
  uni::ThreadPool pool("throwing", 3);
  std::mutex mutex;  // guards reports
  std::vector<std::string> reports;
  pool.setErrorReporter([&](const std::string& text) {
    std::lock_guard lock(mutex);
    reports.push_back(text);
  });
  std::atomic<int> done = 0;
  pool.post([] { throw std::runtime_error("board 3 failed"); });
  pool.post([] { throw 42; });
  postCounted(pool, done, 10);
  pool.waitIdle();  // would never return if a throwing task stayed pending

  EXPECT_EQ(done, 10);
  std::lock_guard lock(mutex);
  ASSERT_EQ(reports.size(), 2u);
  auto reported = [&](const char* text) {
    return std::any_of(reports.begin(), reports.end(),
                       [&](const std::string& r) { return r.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(reported("board 3 failed"));
  EXPECT_TRUE(reported("unknown exception"));
}

TEST(ThreadPool, DestructionFinishesQueuedTasks) {
  std::atomic<int> done = 0;
  {
    uni::ThreadPool pool("drain", 2);
    postCounted(pool, done, 20);
  }
  EXPECT_EQ(done, 20);
}

}  // namespace
