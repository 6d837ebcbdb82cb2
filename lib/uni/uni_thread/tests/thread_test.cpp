// The named thread as its owners use it: start and stop in every state, a
// body that throws, a body that must be woken, a body that stops itself, and
// the destruction of an object whose body ignores every wake-up.
#include "uni/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <boost/thread/exceptions.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "thread_test_support.h"
#include "uni/thread_name.h"

namespace {

using uni_test::eventually;

using namespace std::chrono_literals;
using uni_test::ThreadLogCapture;

// A body that runs until its hook wakes it.
class WakeableThread : public uni::Thread {
 public:
  explicit WakeableThread(const std::string& name) : uni::Thread(name, true) {}
  ~WakeableThread() override { stop(); }

  std::atomic<int> runs{0};
  std::atomic<bool> running{false};
  std::string seenName;  // written by the body, read after the join

 protected:
  void run() override {
    ++runs;
    seenName = uni::currentThreadName();
    std::unique_lock lock(mutex_);
    running = true;
    woken_.wait(lock, [this] { return wake_; });
    wake_ = false;
    running = false;
  }
  void onStopRequested() override {
    {
      std::lock_guard lock(mutex_);
      wake_ = true;
    }
    woken_.notify_all();
  }

 private:
  std::mutex mutex_;  // guards wake_
  std::condition_variable woken_;
  bool wake_ = false;
};

class ThrowingThread : public uni::Thread {
 public:
  ThrowingThread() : uni::Thread("thrower", true) {}
  ~ThrowingThread() override { stop(); }
  std::atomic<int> runs{0};

 protected:
  void run() override {
    ++runs;
    throw std::runtime_error("boom");
  }
};

TEST(NamedThread, ASecondStartMakesNoSecondThread) {
  ThreadLogCapture log;
  WakeableThread thread("twice");
  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.running.load(); }));
  thread.start();
  EXPECT_EQ(log.count("Thread 'twice' already running", UniLogSeverityLevel::warning), 1);
  thread.stop();
  EXPECT_EQ(thread.runs, 1);
  EXPECT_EQ(log.count("Starting thread 'twice'..."), 1);
  EXPECT_EQ(thread.seenName, "twice");
  EXPECT_EQ(thread.state(), uni::Thread::Stopped);
}

TEST(NamedThread, StopOfANeverStartedThreadOnlyLogs) {
  ThreadLogCapture log;
  WakeableThread thread("idle");
  thread.stop();
  EXPECT_EQ(log.count("Thread 'idle' already stopped", UniLogSeverityLevel::trace), 1);
  EXPECT_EQ(thread.state(), uni::Thread::Stopped);
}

TEST(NamedThread, AStopBeforeTheBodyBeganWinsOverTheBody) {
  // Whether the new thread gets to its body before the stop is up to the
  // scheduler: each try must end stopped and joined either way, and the
  // tries go on until a stop came first. A stop that never wins within
  // the time-out is a body that runs after it.
  ThreadLogCapture log;
  WakeableThread thread("racer");
  int neverRan = 0;
  constexpr int kTries = 200;
  constexpr auto kStopFirstTimeout = std::chrono::seconds(10);
  const auto deadline = std::chrono::steady_clock::now() + kStopFirstTimeout;
  int tries = 0;
  for (; tries < kTries || (neverRan == 0 && std::chrono::steady_clock::now() < deadline); ++tries) {
    const int before = thread.runs;
    thread.start();
    thread.stop();
    ASSERT_EQ(thread.state(), uni::Thread::Stopped);
    ASSERT_FALSE(thread.running);
    if (thread.runs == before) ++neverRan;
  }
  EXPECT_GT(neverRan, 0) << "no stop came before the body in " << tries << " tries, " << kStopFirstTimeout.count()
                         << " s";
  EXPECT_EQ(log.count("Stopped thread 'racer' ("), tries);
}

TEST(NamedThread, ABodyThatThrowsIsLoggedStoppedAndCanRunAgain) {
  ThreadLogCapture log;
  ThrowingThread thread;
  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.runs == 1 && thread.state() == uni::Thread::Stopped; }));
  EXPECT_EQ(log.count("Thread 'thrower': exception boom", UniLogSeverityLevel::error), 1);
  EXPECT_EQ(log.count("Thread 'thrower': execution ended"), 0);

  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.runs == 2 && thread.state() == uni::Thread::Stopped; }));
  thread.stop();
  EXPECT_EQ(log.count("Joining thread 'thrower' ("), 1);
  EXPECT_EQ(log.count("Thread 'thrower': exception boom", UniLogSeverityLevel::error), 2);
}

TEST(NamedThread, StoppingARunningBodyWakesWaitsAndJoins) {
  ThreadLogCapture log;
  WakeableThread thread("sleeper");
  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.running.load(); }));
  thread.stop();
  EXPECT_FALSE(thread.running);
  EXPECT_EQ(thread.state(), uni::Thread::Stopped);
  EXPECT_EQ(log.count("Stopping and joining thread 'sleeper' ("), 1);
  EXPECT_GE(log.count("Waiting for terminating thread 'sleeper' ("), 1);
  EXPECT_EQ(log.count("Thread 'sleeper': execution ended"), 1);
  EXPECT_EQ(log.count("Stopped thread 'sleeper' ("), 1);

  // A new run after a completed stop, under the same name.
  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.running.load(); }));
  thread.stop();
  EXPECT_EQ(thread.runs, 2);
}

// A body that stops its own thread and then returns.
class SelfStoppingThread : public uni::Thread {
 public:
  SelfStoppingThread() : uni::Thread("quitter", true) {}
  ~SelfStoppingThread() override { stop(); }
  std::atomic<bool> stopReturned{false};
  std::atomic<int> hookCalls{0};

 protected:
  void run() override {
    stop();
    stopReturned = true;
  }
  void onStopRequested() override { ++hookCalls; }
};

TEST(NamedThread, AStopFromTheBodyReturnsAndTheOwnersStopJoins) {
  ThreadLogCapture log;
  SelfStoppingThread thread;
  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.stopReturned.load(); }));
  EXPECT_EQ(thread.hookCalls, 1);
  EXPECT_EQ(log.count("Thread 'quitter': stop from its own body", UniLogSeverityLevel::warning), 1);
  thread.stop();
  EXPECT_EQ(thread.state(), uni::Thread::Stopped);
  EXPECT_EQ(log.count("Stopped thread 'quitter' ("), 1);
}

// Everything the stubborn body touches outlives the object.
struct StubbornState {
  std::atomic<bool> started{false};
  std::atomic<bool> mayEnd{false};
  std::atomic<bool> ended{false};
};

// A body that ignores its hook and interruption alike, and whose owner
// forgets to stop it.
class StubbornThread : public uni::Thread {
 public:
  explicit StubbornThread(StubbornState& state) : uni::Thread("stubborn", true), state_(state) {}

 protected:
  void run() override {
    // Taken once: the object's own members end with its destructor.
    StubbornState& state = state_;
    state.started = true;
    while (!state.mayEnd) std::this_thread::sleep_for(5ms);  // no interruption point
    state.ended = true;
  }

 private:
  StubbornState& state_;
};

TEST(NamedThread, ADestroyedObjectIsNeverFreedUnderItsBody) {
  ThreadLogCapture log;
  StubbornState state;
  auto* thread = new StubbornThread(state);
  thread->start();
  ASSERT_TRUE(eventually([&] { return state.started.load(); }));
  // Released well after the cleanup's two half-second waits.
  std::thread releaser([&] {
    std::this_thread::sleep_for(1300ms);
    state.mayEnd = true;
  });
  delete thread;
  EXPECT_TRUE(state.ended) << "the destructor returned while the body still ran";
  releaser.join();
  EXPECT_EQ(log.count("Cleanup of thread 'stubborn': interrupting"), 1);
  EXPECT_EQ(log.count("Cleanup of thread 'stubborn': joining"), 1);
}

// Run in a process of its own: it makes every new thread's stack too large
// to map, so that the OS refuses the thread.
TEST(NamedThread, AThreadTheSystemRefusesLeavesTheObjectStartable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ThreadLogCapture log;
        WakeableThread thread("unborn");
        pthread_attr_t defaults;
        std::size_t usual = 0;
        if (pthread_getattr_default_np(&defaults) != 0 || pthread_attr_getstacksize(&defaults, &usual) != 0)
          std::_Exit(2);
        pthread_attr_setstacksize(&defaults, std::size_t{1} << 46);
        pthread_setattr_default_np(&defaults);
        bool refused = false;
        try {
          thread.start();
        } catch (const boost::thread_resource_error&) {
          refused = true;
        }
        const bool stopped = thread.state() == uni::Thread::Stopped;
        pthread_attr_setstacksize(&defaults, usual);
        pthread_setattr_default_np(&defaults);
        thread.start();
        const bool ran = eventually([&] { return thread.running.load(); });
        thread.stop();
        std::_Exit(refused && stopped && ran ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
