// Commands and accepted settings at the boards from the threads that run
// them in the program: the worker's command thread, the GUI thread that
// applies settings and tries again while a command runs, and the quit that
// gives waiting settings up. Also runs under ThreadSanitizer.
#include "korva_cal/settings_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace korva_cal_test {
namespace {

using korva_cal::SettingsGate;
using Outcome = SettingsGate::Outcome;
using namespace std::chrono_literals;

// Far above any run here: a thread still busy then is stuck.
constexpr auto kBound = 20s;

// The boards as the settings leave them: plain data, read by commands and
// written by the settings, so only the gate keeps them apart.
struct Boards {
  int generation = 0;  // the settings that opened them
  int opened = 0;      // each settings' open writes its generation here too
};

// A stuck thread cannot be joined: the run ends with a message instead.
template <typename T>
void finishWithin(std::future<T>& done, std::thread& thread, const char* what) {
  if (done.wait_for(kBound) != std::future_status::ready) {
    std::fprintf(stderr, "%s still runs after %lld s\n", what, static_cast<long long>(kBound.count()));
    std::abort();
  }
  thread.join();
}

// A command that holds the gate until it is let go (a long wait).
class LongCommand {
 public:
  explicit LongCommand(SettingsGate& gate) {
    std::promise<void> holding;
    auto held = holding.get_future();
    thread_ = std::thread([&gate, this, holding = std::move(holding)]() mutable {
      const auto hold = gate.holdForCommand();
      holding.set_value();
      release_.get_future().wait();
      done_.set_value();
    });
    held.wait();
  }
  ~LongCommand() { end(); }
  void end() {
    if (!thread_.joinable()) return;
    release_.set_value();
    auto done = done_.get_future();
    finishWithin(done, thread_, "the long command");
  }

 private:
  std::promise<void> release_;
  std::promise<void> done_;
  std::thread thread_;
};

// The next command, sent while the long one ran: which settings it met.
class NextCommand {
 public:
  NextCommand(SettingsGate& gate, const Boards& boards) {
    thread_ = std::thread([&] {
      arrived_.store(true);
      const auto hold = gate.holdForCommand();
      seen_.set_value(boards.generation);
    });
    while (!arrived_.load()) std::this_thread::yield();
    // Gives it time to reach the gate's lock before anybody else moves.
    std::this_thread::sleep_for(20ms);
  }
  ~NextCommand() {
    if (thread_.joinable()) thread_.join();
  }
  int seenGeneration() {
    auto seen = seen_.get_future();
    finishWithin(seen, thread_, "the next command");
    return seen.get();
  }

 private:
  std::atomic<bool> arrived_{false};
  std::promise<int> seen_;
  std::thread thread_;
};

void openAnew(Boards& boards) {
  ++boards.generation;
  boards.opened = boards.generation;
}

// The server's gate and the boards behind it.
class SettingsGateTest : public testing::Test {
 protected:
  // Accepted settings, tried once as the GUI thread tries them.
  Outcome tryOpen() {
    return gate.tryApply([this] { openAnew(boards); });
  }

  // The GUI thread's timer: tries again until the settings took effect.
  Outcome applyWhenFree() {
    const auto until = std::chrono::steady_clock::now() + kBound;
    for (;;) {
      const Outcome outcome = tryOpen();
      if (outcome == Outcome::Applied || outcome == Outcome::AppliedAfterWait) return outcome;
      if (std::chrono::steady_clock::now() > until) {
        std::fprintf(stderr, "the settings still wait after %lld s\n", static_cast<long long>(kBound.count()));
        std::abort();
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  SettingsGate gate;
  Boards boards;
};

TEST_F(SettingsGateTest, SettingsWithoutARunningCommandTakeEffectAtOnce) {
  EXPECT_EQ(tryOpen(), Outcome::Applied);
  EXPECT_EQ(boards.generation, 1);
  EXPECT_FALSE(gate.waiting());
}

TEST_F(SettingsGateTest, SettingsWaitForTheRunningCommandAndGoBeforeTheNext) {
  LongCommand running(gate);
  EXPECT_EQ(tryOpen(), Outcome::WaitBegun);
  EXPECT_EQ(tryOpen(), Outcome::StillWaiting);
  EXPECT_TRUE(gate.waiting());
  EXPECT_EQ(boards.generation, 0) << "the boards were opened anew under the running command";

  // The next line comes at once after the long command's answer, before
  // the settings' next try.
  running.end();
  NextCommand next(gate, boards);
  EXPECT_EQ(applyWhenFree(), Outcome::AppliedAfterWait);
  EXPECT_EQ(next.seenGeneration(), 1) << "the next command ran on the boards the settings were to replace";
  EXPECT_FALSE(gate.waiting());
}

TEST_F(SettingsGateTest, AQuitGivesWaitingSettingsUpAndTheWaitingCommandRuns) {
  {
    LongCommand running(gate);
    EXPECT_EQ(tryOpen(), Outcome::WaitBegun);
  }
  NextCommand next(gate, boards);
  gate.giveUp();
  EXPECT_EQ(next.seenGeneration(), 0);
  EXPECT_FALSE(gate.waiting());
  // Nothing waits any more: new settings are a change of their own.
  EXPECT_EQ(tryOpen(), Outcome::Applied);
  EXPECT_EQ(boards.generation, 1);
}

// The program's three parts at once: the worker runs command after command
// (some long), the GUI thread accepts settings again and again and retries
// each until it took effect, and the quit stops the worker and gives the
// last settings up. No command may see the boards change under it.
TEST_F(SettingsGateTest, CommandsSettingsAndQuitFromTheirThreads) {
  std::atomic<bool> stop{false};
  std::atomic<int> commands{0};
  std::atomic<int> torn{0};
  std::promise<void> workerDone;
  auto workerEnded = workerDone.get_future();
  std::thread worker([&] {
    int lastSeen = 0;
    for (int n = 0; !stop.load(); ++n) {
      const auto hold = gate.holdForCommand();
      const int before = boards.generation;
      if (boards.opened != before || before < lastSeen) torn.fetch_add(1);
      if (n % 16 == 0) std::this_thread::sleep_for(2ms);  // a command that waits for its results
      if (boards.generation != before) torn.fetch_add(1);
      lastSeen = before;
      commands.fetch_add(1);
    }
    workerDone.set_value();
  });

  // The worker serves before the first settings come, and they come
  // spread over its run as a user accepts them; past the first kChanges
  // they go on until one of them met a running command, or the bound.
  while (commands.load() == 0) std::this_thread::yield();
  constexpr int kChanges = 150;
  int afterWait = 0;
  const auto until = std::chrono::steady_clock::now() + kBound;
  for (int change = 0; change < kChanges || (afterWait == 0 && std::chrono::steady_clock::now() < until); ++change) {
    std::this_thread::sleep_for(200us);
    if (applyWhenFree() == Outcome::AppliedAfterWait) ++afterWait;
    EXPECT_EQ(boards.generation, change + 1);
  }
  // The last settings meet a running command; then the quit.
  const auto lastUntil = std::chrono::steady_clock::now() + kBound;
  while (tryOpen() == Outcome::Applied && std::chrono::steady_clock::now() < lastUntil) std::this_thread::yield();
  stop.store(true);
  gate.giveUp();
  finishWithin(workerEnded, worker, "the worker");

  EXPECT_EQ(torn.load(), 0) << "a command saw the boards opened anew under it";
  EXPECT_GT(afterWait, 0) << "no settings ever met a running command";
  EXPECT_FALSE(gate.waiting());
}

}  // namespace
}  // namespace korva_cal_test
