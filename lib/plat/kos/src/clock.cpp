// Real and manual time, and the timer service. Armed timers form one list
// under the service's mutex; in real time a service thread fires them, in
// manual time the thread that moves the clock (or that would block in a
// wait) does.
#include "kos/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kos/sync.h"
#include "lock_budget.h"

namespace kos {

namespace {
std::atomic<bool> manualActive{false};
std::atomic<std::uint64_t> manualNow{0};      // 100 ns units
std::atomic<std::uint64_t> manualStalled{0};  // microseconds
std::atomic<bool> realTimeStalls{true};

std::uint64_t realNow() {
  using namespace std::chrono;
  // Steady time never runs backwards. One unit is 100 ns, so 1 ms is 10,000 units.
  return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100);
}
}  // namespace

std::uint64_t interruptTime() { return manualActive ? manualNow.load() : realNow(); }

void stallUs(std::uint32_t microseconds) {
  // Under manual time a stall only moves the clock: 5 microseconds add 50 units and nobody sleeps.
  // Timers it passes don't fire here; they are overdue until the next fireEarliest().
  if (manualActive) {
    manualNow += static_cast<std::uint64_t>(microseconds) * 10;
    manualStalled += microseconds;
    detail::noteStall(microseconds);
    return;
  }
  if (!realTimeStalls.load(std::memory_order_relaxed)) return;
  const std::uint64_t end = realNow() + static_cast<std::uint64_t>(microseconds) * 10;
  // Spins without giving up the thread.
  while (realNow() < end) {
  }
}

void setRealTimeStalls(bool wait) { realTimeStalls.store(wait, std::memory_order_relaxed); }

class TimerService {
 public:
  ~TimerService() {
    {
      // Setting quit_ under the mutex keeps run() from missing it between its check and its wait.
      // The join comes after the unlock because run() needs the mutex to finish.
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void start(Timer* timer, std::uint32_t milliseconds) {
    std::lock_guard lock(mutex_);
    // Restarting an armed timer moves it; linking it twice would corrupt the list.
    unlink(timer);
    timer->due_ = interruptTime() + static_cast<std::uint64_t>(milliseconds) * 10000;
    timer->armed_ = true;
    timer->next_ = armed_;
    armed_ = timer;
    // The thread is created by the first start in real time.
    if (!manualActive && !thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
  }

  // Answers whether the timer was still armed. Once its callback has begun the answer is false,
  // because fire() unlinks first, unless the timer was started again.
  bool stop(Timer* timer, bool wait) {
    std::unique_lock lock(mutex_);
    const bool was = timer->armed_;
    unlink(timer);
    if (wait) {
      // A callback that stops its own timer must not wait for itself.
      changed_.wait(lock, [&] { return timer->running_ == 0 || runningOn_ == std::this_thread::get_id(); });
    }
    return was;
  }

  // Fires the earliest timer due at `limit` (any when limit is max); under
  // manual time the clock moves to its due time first.
  bool fireEarliest(std::uint64_t limit) {
    std::unique_lock lock(mutex_);
    Timer* earliest = nullptr;
    // The list is unsorted, so this scans all of it. Of two timers due together the one started
    // last wins, as start() pushes at the head.
    for (Timer* t = armed_; t; t = t->next_)
      if (!earliest || t->due_ < earliest->due_) earliest = t;
    if (!earliest || earliest->due_ > limit) return false;
    // Moves forward only: a stall may already have carried the clock past the due time.
    if (manualActive && manualNow < earliest->due_) manualNow = earliest->due_;
    fire(earliest, lock);
    return true;
  }

 private:
  void unlink(Timer* timer) {
    for (Timer** link = &armed_; *link; link = &(*link)->next_) {
      if (*link == timer) {
        *link = timer->next_;
        break;
      }
    }
    timer->next_ = nullptr;
    timer->armed_ = false;
  }

  // Enter with the mutex held; it is held again on return. The callback runs unlocked and after
  // the unlink, so it can start or stop timers, its own included.
  void fire(Timer* timer, std::unique_lock<std::mutex>& lock) {
    unlink(timer);
    ++timer->running_;
    // A callback that moves the manual clock nests another fire(); restoring the previous id lets
    // the outer callback still be recognised.
    const auto previous = runningOn_;
    runningOn_ = std::this_thread::get_id();
    lock.unlock();
    {
      IrqlScope level(Irql::Dispatch);
      timer->callback_(timer->context_);
    }
    lock.lock();
    runningOn_ = previous;
    --timer->running_;
    changed_.notify_all();
  }

  void run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      Timer* earliest = nullptr;
      for (Timer* t = armed_; t; t = t->next_)
        if (!earliest || t->due_ < earliest->due_) earliest = t;
      // Under manual time this thread stays idle and leaves firing to whoever moves the clock.
      if (!earliest || manualActive) {
        changed_.wait(lock);
        continue;
      }
      const std::uint64_t now = realNow();
      if (earliest->due_ > now) {
        // Sleeps until the due time, or less if start() notifies; either way the list is scanned
        // afresh.
        changed_.wait_for(lock, std::chrono::nanoseconds((earliest->due_ - now) * 100));
        continue;
      }
      fire(earliest, lock);
    }
  }

  std::mutex mutex_;  // guards the list, the timers' due, armed and running fields
  std::condition_variable changed_;
  Timer* armed_ = nullptr;
  std::thread::id runningOn_;
  bool quit_ = false;
  std::thread thread_;
};

namespace {
TimerService& service() {
  static TimerService instance;
  return instance;
}
}  // namespace

Timer::Timer(Callback callback, void* context) : callback_(callback), context_(context) {}
// Waits out a callback running on another thread, which would otherwise use a destroyed timer.
Timer::~Timer() { stop(true); }
void Timer::start(std::uint32_t milliseconds) { service().start(this, milliseconds); }
bool Timer::stop(bool wait) { return service().stop(this, wait); }

ManualClock::ManualClock() {
  manualNow = 0;
  manualStalled = 0;
  detail::resetLockHoldRecord();
  // Switched on last, so manual time is first seen already reset to zero.
  manualActive = true;
}

ManualClock::~ManualClock() { manualActive = false; }

std::uint64_t ManualClock::nowUs() const { return manualNow / 10; }

void ManualClock::advanceUs(std::uint64_t microseconds) {
  const std::uint64_t target = manualNow + microseconds * 10;
  // Timers restarted by their callbacks count too: a 10 ms timer that re-arms itself fires at 10
  // and 20 ms during a 25 ms advance, and the clock ends at 25.
  while (service().fireEarliest(target)) {
  }
  if (manualNow < target) manualNow = target;
}

std::uint64_t ManualClock::stalledUs() const { return manualStalled; }
std::uint64_t ManualClock::lockHoldBreaches() const { return detail::lockHoldBreaches(); }
std::uint64_t ManualClock::longestLockHoldUs() const { return detail::longestLockHoldUs(); }
void ManualClock::clearLockHoldBreaches() { detail::resetLockHoldRecord(); }

bool manualClockActive() { return manualActive; }

// With no limit the clock jumps to the earliest due time, however far; false when nothing is
// armed.
bool fireNextManualTimer() { return service().fireEarliest(UINT64_MAX); }

}  // namespace kos
