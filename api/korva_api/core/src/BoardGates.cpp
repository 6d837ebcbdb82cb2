// The board gates: the retirement's wait, the sleepers' wake and the
// driver's gates.
#include "korva_core/BoardGates.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korva_api {

constinit std::array<BoardGate, detail::kBoardGates> detail::g_boardGates;

namespace {

// The sleepers' wake: every retirement counts one under the mutex and wakes
// them all; few sleep at once, and a retirement is rare. Never destroyed,
// so a host's static destructors that stop the driver still find it.
struct Wake {
  std::mutex mutex;
  std::condition_variable condition;
  std::uint64_t retirements = 0;  // guarded by mutex
};
Wake& wake() {
  static Wake& shared = *new Wake;
  return shared;
}

thread_local BoardVisit* t_visit = nullptr;

}  // namespace

void BoardGate::retire() noexcept {
  std::uint64_t word = word_.fetch_add(kRetirement, std::memory_order_acq_rel) + kRetirement;
  // A sleeper that left before the unit was added is outside and not
  // waited for, but it should come back now and find the gate retired.
  {
    const std::lock_guard lock(wake().mutex);
    ++wake().retirements;
  }
  wake().condition.notify_all();
  // The calls inside hold no lock and wait for nothing the releaser holds:
  // each leaves within its own call.
  while ((word & (kRetirement - 1)) != 0) {
    std::this_thread::yield();
    word = word_.load(std::memory_order_acquire);
  }
}

bool BoardVisit::sleepOutside(std::chrono::microseconds duration) noexcept {
  if (!inside_) return false;
  {
    std::unique_lock lock(wake().mutex);
    const std::uint64_t seen = wake().retirements;
    gate_.leave();
    inside_ = false;
    // A retirement whose unit came before this look is not slept through;
    // one after it counts under the mutex this wait releases, and wakes it.
    if (!gate_.retired()) wake().condition.wait_for(lock, duration, [&] { return wake().retirements != seen; });
  }
  inside_ = gate_.enter();
  return inside_;
}

VisitOfThisThread::VisitOfThisThread(BoardVisit& visit) noexcept : previous_(t_visit) { t_visit = &visit; }
VisitOfThisThread::~VisitOfThisThread() { t_visit = previous_; }
BoardVisit* visitOfThisThread() noexcept { return t_visit; }

namespace {
// Whether the driver's start opened the gates; changed under the API lock.
bool g_driverGatesOpen = false;
}  // namespace

void retireAllBoards() noexcept {
  if (!g_driverGatesOpen) return;
  g_driverGatesOpen = false;
  for (BoardGate& gate : detail::g_boardGates) gate.retire();
}

void openAllBoards() noexcept {
  if (g_driverGatesOpen) return;
  g_driverGatesOpen = true;
  for (BoardGate& gate : detail::g_boardGates) gate.reopen();
}

}  // namespace korva_api
