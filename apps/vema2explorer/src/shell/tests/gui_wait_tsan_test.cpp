// The GUI thread's waits: the work on its own thread while the thread's
// events go on, the work's results and exception handed back; seen by the
// ThreadSanitizer build too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "shell/gui_wait.h"

namespace {

using namespace std::chrono_literals;

TEST(GuiWait, EventsGoOnWhileTheWorkRunsAndItsResultsComeBack) {
  const std::thread::id gui = std::this_thread::get_id();
  std::atomic<int> ticks{0};
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(5);
  std::vector<int> made;
  std::thread::id worker;
  int ticksSeenByWork = -1;
  vema2explorer::runBesideEvents([&] {
    worker = std::this_thread::get_id();
    // The GUI thread's timer keeps firing while the work waits for it
    // (generous: a GUI thread that waits for the work never fires it).
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (ticks < 5 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    ticksSeenByWork = ticks;
    for (int i = 0; i < 1000; ++i) made.push_back(i);
  });
  timer.stop();
  EXPECT_NE(worker, gui);
  EXPECT_GE(ticksSeenByWork, 5);
  ASSERT_EQ(made.size(), 1000u);
  EXPECT_EQ(made.back(), 999);
}

TEST(GuiWait, TheWorksExceptionReachesTheCaller) {
  EXPECT_THROW(vema2explorer::runBesideEvents([] { throw std::runtime_error("no library"); }), std::runtime_error);
}

TEST(GuiWait, ATimedWaitHandlesEvents) {
  bool fired = false;
  QObject thisTest;  // a timer that never fired goes with the test
  QTimer::singleShot(10, &thisTest, [&fired] { fired = true; });
  const auto started = std::chrono::steady_clock::now();
  vema2explorer::waitWithEvents(60);
  EXPECT_TRUE(fired);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 55ms);
}

}  // namespace
