#include "plat/processor_slots.h"

#include <algorithm>
#include <chrono>

namespace plat {
namespace {

// The slots the calling thread belongs to, and whether it holds one now.
thread_local ProcessorSlots* t_slots = nullptr;
thread_local bool t_holds = false;
thread_local int t_waitDepth = 0;

// How long a step that waited waits for a slot before it goes on without.
constexpr std::chrono::milliseconds kRetakePatience{20};

}  // namespace

ProcessorSlots::ProcessorSlots(int slots) : free_(std::max(slots, 1)) {}

ProcessorSlots::Held::Held(ProcessorSlots& slots) : slots_(slots) {
  t_slots = &slots_;
  t_holds = slots_.take(false);
}

ProcessorSlots::Held::~Held() {
  if (t_holds) slots_.give();
  t_slots = nullptr;
  t_holds = false;
}

bool ProcessorSlots::take(bool afterWait) {
  std::unique_lock lock(mutex_);
  const auto available = [this] { return free_ > 0; };
  if (afterWait) {
    if (!freed_.wait_for(lock, kRetakePatience, available)) return false;
  } else {
    freed_.wait(lock, available);
  }
  --free_;
  peakWorking_ = std::max(peakWorking_, ++working_);
  return true;
}

void ProcessorSlots::give() {
  {
    std::lock_guard lock(mutex_);
    ++free_;
    --working_;
  }
  freed_.notify_one();
}

void ProcessorSlots::waitBegins() {
  std::lock_guard lock(mutex_);
  peakWaits_ = std::max(peakWaits_, ++waits_);
}

void ProcessorSlots::waitEnds() {
  std::lock_guard lock(mutex_);
  --waits_;
}

int ProcessorSlots::peakWorking() const {
  std::lock_guard lock(mutex_);
  return peakWorking_;
}

int ProcessorSlots::peakWaits() const {
  std::lock_guard lock(mutex_);
  return peakWaits_;
}

WaitWithoutSlot::WaitWithoutSlot() noexcept {
  if (!t_slots || t_waitDepth++ > 0) return;
  slots_ = t_slots;
  slots_->waitBegins();
  if (t_holds) slots_->give();
  t_holds = false;
}

WaitWithoutSlot::~WaitWithoutSlot() {
  if (!t_slots) return;
  if (--t_waitDepth > 0 || !slots_) return;
  slots_->waitEnds();
  t_holds = slots_->take(true);
}

}  // namespace plat
