// The gate of a sequential queue: it presents its holders one at a time in
// the order they came, as a device's queue presents the requests of every
// handle and thread. A caller that was just served and sends again lines
// up behind the requests already waiting (a plain mutex lets it take the
// gate again before a woken waiter runs).
//
// Each caller draws a ticket; the gate serves the tickets in order, and a
// release hands the gate to the next ticket alone. Only the next ticket
// may spin, and only while the holder runs on another processor: every
// caller in the gate (the holder and its waiters) can have a processor of
// its own and the holder took the gate on another one than the waiter's
// (a request usually takes well under a woken sleeper's wake-up).
// Otherwise, or once it has spun about a tenth of a millisecond, it sleeps, as every ticket behind it does, on the slot
// its ticket maps to (a spinning waiter would take the processor the holder needs; one that offers its processor hands
// it to any other program of a busy machine for a whole time slice). A release wakes the new holder and the ticket
// after it, each only where it sleeps, so that the next ticket spins from then on where it may.
#pragma once
#include <sched.h>

#include <atomic>
#include <cstdint>

namespace kos {

class FifoGate {
 public:
  void lock() {
    const std::uint64_t ticket = next_.fetch_add(1, std::memory_order_acq_rel);
    if (serving_.load(std::memory_order_acquire) != ticket) wait(ticket);
    holderProcessor_.store(::sched_getcpu(), std::memory_order_relaxed);
  }

  void unlock() {
    const std::uint64_t following = serving_.load(std::memory_order_relaxed) + 1;
    serving_.store(following, std::memory_order_seq_cst);
    // A waiter that is awake sees the turn on its own.
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    // The new holder (when it slept) and the ticket after it, which is to
    // wait awake from now on.
    wake(following);
    wake(following + 1);
  }

  // The holders waiting for their turn, not counting the one that runs.
  std::uint64_t waiting() const {
    const std::uint64_t serving = serving_.load(std::memory_order_acquire);
    const std::uint64_t next = next_.load(std::memory_order_acquire);
    return next > serving + 1 ? next - serving - 1 : 0;
  }

 private:
  static constexpr unsigned kSpins = 4000;  // up to about a tenth of a millisecond of pauses
  static constexpr unsigned kOffers = 20;
  static constexpr unsigned kSlots = 64;

  [[gnu::noinline]] void wait(std::uint64_t ticket) {
    const unsigned processors = processorsOfThisThread();
    unsigned spins = 0, offers = 0;
    for (;;) {
      const std::uint64_t serving = serving_.load(std::memory_order_acquire);
      if (serving == ticket) return;
      if (ticket - serving == 1) {
        const std::uint64_t inGate = next_.load(std::memory_order_relaxed) - serving;
        // The holder and every waiter have a processor each, and the holder
        // took the gate on another processor than this one's: it runs while
        // this one spins.
        if (inGate <= processors && spins < kSpins &&
            ((spins & 63) != 0 || holderProcessor_.load(std::memory_order_relaxed) != ::sched_getcpu())) {
          ++spins;
          relax();
          continue;
        }
        // The holder may wait for this processor: it is offered a few
        // times before the waiter sleeps.
        if (offers < kOffers) {
          ++offers;
          ::sched_yield();
          continue;
        }
      }
      sleep(ticket, ticket - serving == 1 ? 0 : 1);
      spins = offers = 0;
    }
  }

  // Sleeps while more than `behind` tickets are ahead of this one, until a
  // release that may concern it. The release looks at the sleepers after
  // it moved the turn on, the sleeper at the turn after it counted itself:
  // one of them sees the other.
  void sleep(std::uint64_t ticket, std::uint64_t behind) {
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    std::atomic<std::uint32_t>& slot = slots_[ticket % kSlots].turns;
    const std::uint32_t seen = slot.load(std::memory_order_seq_cst);
    const std::uint64_t serving = serving_.load(std::memory_order_seq_cst);
    if (ticket - serving > behind) slot.wait(seen, std::memory_order_seq_cst);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
  }

  void wake(std::uint64_t ticket) {
    std::atomic<std::uint32_t>& slot = slots_[ticket % kSlots].turns;
    slot.fetch_add(1, std::memory_order_seq_cst);
    slot.notify_all();  // the sleepers of this slot's tickets; with few waiters, one
  }

  // The processors the calling thread may run on (those of the process
  // unless it pinned itself).
  static unsigned processorsOfThisThread() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
  }

  static void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    ::sched_yield();
#endif
  }

  struct alignas(64) Slot {
    std::atomic<std::uint32_t> turns{0};  // counts the wake-ups of this slot's tickets
  };

  alignas(64) std::atomic<std::uint64_t> next_{0};      // the ticket the next caller draws
  alignas(64) std::atomic<std::uint64_t> serving_{0};   // the ticket whose holder runs
  alignas(64) std::atomic<std::uint32_t> sleepers_{0};  // waiters asleep or about to sleep
  std::atomic<int> holderProcessor_{-1};                // where the holder took the gate
  Slot slots_[kSlots];
};

}  // namespace kos
