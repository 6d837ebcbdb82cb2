// The order of commands and accepted settings at the boards.
#include "korva_cal/settings_gate.h"

namespace korva_cal {

std::unique_lock<std::mutex> SettingsGate::holdForCommand() {
  std::unique_lock hold(commandMutex_);
  // Sleeps without the lock, which the settings take meanwhile.
  done_.wait(hold, [this] { return !waiting_.load(); });
  return hold;
}

SettingsGate::Outcome SettingsGate::tryApply(const std::function<void()>& apply) {
  std::unique_lock hold(commandMutex_, std::try_to_lock);
  if (!hold.owns_lock()) return waiting_.exchange(true) ? Outcome::StillWaiting : Outcome::WaitBegun;
  apply();
  const bool waited = waiting_.exchange(false);
  hold.unlock();
  done_.notify_all();
  return waited ? Outcome::AppliedAfterWait : Outcome::Applied;
}

void SettingsGate::giveUp() {
  {
    std::lock_guard hold(commandMutex_);
    waiting_.store(false);
  }
  done_.notify_all();
}

}  // namespace korva_cal
