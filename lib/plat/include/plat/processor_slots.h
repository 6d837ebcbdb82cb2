// Processor slots for steps that mostly wait. A fan-out runs each step on a
// thread of its own; the step holds one of a few slots while it works and
// gives it back for every wait (a WaitWithoutSlot around the wait: the
// platform's sleeps and the library's delays hold one), so the steps' waits
// run side by side however few slots there are, while no more steps than
// slots use a processor at once.
#pragma once
#include <condition_variable>
#include <mutex>

namespace plat {

class ProcessorSlots {
 public:
  // `slots` below 1 counts as 1.
  explicit ProcessorSlots(int slots);
  ProcessorSlots(const ProcessorSlots&) = delete;
  ProcessorSlots& operator=(const ProcessorSlots&) = delete;

  // A slot held by the calling thread for its lifetime (taken at once when
  // one is free, else once one is given back). Not nested.
  class Held {
   public:
    explicit Held(ProcessorSlots& slots);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    ProcessorSlots& slots_;
  };

  // The most slots taken at once, and the most waits of holders in progress
  // at once, so far.
  int peakWorking() const;
  int peakWaits() const;

 private:
  friend class WaitWithoutSlot;
  // Takes a slot; after a wait, gives up waiting for one after a while (a
  // holder may wait for a lock the waiting step holds) and goes on without.
  bool take(bool afterWait);
  void give();
  void waitBegins();
  void waitEnds();

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable freed_;
  int free_;
  int working_ = 0;
  int peakWorking_ = 0;
  int waits_ = 0;
  int peakWaits_ = 0;
};

// Around a wait of the calling thread: a slot the thread holds is given back
// for the wait and taken again after it. Waits nest: the outermost one
// gives the slot back. Without a slot it does nothing.
class WaitWithoutSlot {
 public:
  WaitWithoutSlot() noexcept;
  ~WaitWithoutSlot();
  WaitWithoutSlot(const WaitWithoutSlot&) = delete;
  WaitWithoutSlot& operator=(const WaitWithoutSlot&) = delete;
  // Whether this wait gave a slot back: a short wait of such a thread
  // sleeps rather than spins, as the processor belongs to the holders.
  bool gaveSlotBack() const { return slots_ != nullptr; }

 private:
  ProcessorSlots* slots_ = nullptr;
};

}  // namespace plat
