// The gate of a sequential queue: it presents its holders one at a time in
// the order they came, as a device's queue presents the requests of every
// handle and thread. A caller that was just served and sends again lines
// up behind the requests already waiting (a plain mutex lets it take the
// gate again before a woken waiter runs).
//
// Each caller draws a ticket; the gate serves the tickets in order. A
// release hands the gate to the next ticket alone: the holder of that
// ticket spins a while (a request usually takes well under that: a woken
// sleeper would cost each hand-over the scheduler's wake-up), offers its
// processor a few times (the holder may be waiting for one), then sleeps
// on the slot its ticket maps to, and a release wakes that slot only, not
// every waiter.
#pragma once
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace kos {

class FifoGate {
 public:
  void lock() {
    const std::uint64_t ticket = next_.fetch_add(1, std::memory_order_acq_rel);
    if (serving_.load(std::memory_order_acquire) == ticket) return;
    // On one processor the holder cannot run while this one spins.
    static const unsigned spins = processors() > 1 ? kSpins : 0;
    for (unsigned i = 0; i < spins; ++i) {
      relax();
      if (serving_.load(std::memory_order_acquire) == ticket) return;
    }
    // The holder may wait for a processor: this one is offered to it.
    for (unsigned i = 0; i < kYields; ++i) {
      std::this_thread::yield();
      if (serving_.load(std::memory_order_acquire) == ticket) return;
    }
    // Sleeps until a release hands the gate to this ticket. The release
    // looks at the sleepers after it moved the turn on, the sleeper at the
    // turn after it counted itself: one of them sees the other.
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    std::atomic<std::uint32_t>& slot = slots_[ticket % kSlots].turns;
    for (;;) {
      const std::uint32_t seen = slot.load(std::memory_order_seq_cst);
      if (serving_.load(std::memory_order_seq_cst) == ticket) break;
      slot.wait(seen, std::memory_order_seq_cst);
    }
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
  }

  void unlock() {
    const std::uint64_t following = serving_.load(std::memory_order_relaxed) + 1;
    serving_.store(following, std::memory_order_seq_cst);
    // A waiter that still spins sees the turn on its own.
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    std::atomic<std::uint32_t>& slot = slots_[following % kSlots].turns;
    slot.fetch_add(1, std::memory_order_seq_cst);
    slot.notify_all();  // the sleepers of this slot's tickets; with few waiters, one
  }

  // The holders waiting for their turn, not counting the one that runs.
  std::uint64_t waiting() const {
    const std::uint64_t serving = serving_.load(std::memory_order_acquire);
    const std::uint64_t next = next_.load(std::memory_order_acquire);
    return next > serving + 1 ? next - serving - 1 : 0;
  }

 private:
  // Up to about half a millisecond of spinning before a waiter yields,
  // then sleeps.
  static constexpr unsigned kSpins = 20000;
  static constexpr unsigned kYields = 20;
  static constexpr unsigned kSlots = 64;

  // The processors the calling thread may run on (those of the process
  // unless it pinned itself).
  static unsigned processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
  }

  static void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }

  struct alignas(64) Slot {
    std::atomic<std::uint32_t> turns{0};  // counts the hand-overs to this slot's tickets
  };

  alignas(64) std::atomic<std::uint64_t> next_{0};      // the ticket the next caller draws
  alignas(64) std::atomic<std::uint64_t> serving_{0};   // the ticket whose holder runs
  alignas(64) std::atomic<std::uint32_t> sleepers_{0};  // waiters that gave up spinning
  Slot slots_[kSlots];
};

}  // namespace kos
