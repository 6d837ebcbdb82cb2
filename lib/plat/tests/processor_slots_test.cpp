// Processor slots: a wait gives its thread's slot back and takes it again;
// a step that waited and finds every slot held by a step that waits for a
// lock the first one holds goes on without a slot instead of waiting for
// ever; a thread without slots waits as before.
#include "plat/processor_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "plat/system.h"

namespace {

void sleepMs(unsigned ms) { plat::sleepUntilMonotonic(plat::monotonicNanoseconds() + ms * 1'000'000ull); }

TEST(ProcessorSlots, AWaitGivesTheSlotToAnotherStep) {
  plat::ProcessorSlots slots(1);
  std::atomic<bool> secondWorked{false};
  std::thread first([&] {
    const plat::ProcessorSlots::Held held(slots);
    std::thread second([&] {
      const plat::ProcessorSlots::Held inner(slots);
      secondWorked = true;
    });
    // The second step works while the first one waits.
    while (!secondWorked) sleepMs(1);
    second.join();
  });
  first.join();
  EXPECT_TRUE(secondWorked);
  EXPECT_EQ(slots.peakWorking(), 1);
  EXPECT_GE(slots.peakWaits(), 1);
}

TEST(ProcessorSlots, AStepThatWaitedGoesOnWhenTheHolderWaitsForItsLock) {
  plat::ProcessorSlots slots(1);
  std::mutex shared;
  std::atomic<bool> holderWaiting{false};
  std::thread first([&] {
    const plat::ProcessorSlots::Held held(slots);
    std::unique_lock lock(shared);
    std::thread holder([&] {
      const plat::ProcessorSlots::Held inner(slots);
      holderWaiting = true;
      const std::lock_guard blocked(shared);  // holds the only slot meanwhile
    });
    while (!holderWaiting) sleepMs(1);
    sleepMs(5);  // the holder now waits for the lock, holding the slot
    lock.unlock();
    holder.join();
  });
  first.join();
  SUCCEED();
}

TEST(ProcessorSlots, WithoutSlotsAWaitChangesNothing) {
  const plat::WaitWithoutSlot wait;
  EXPECT_FALSE(wait.gaveSlotBack());
  sleepMs(1);
}

}  // namespace
