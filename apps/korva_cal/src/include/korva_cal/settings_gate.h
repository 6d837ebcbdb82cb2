// The order of commands and accepted settings: the boards are opened anew
// only between two commands. The worker holds the gate for the run of each
// command; the GUI thread's settings take it when no command runs, or wait
// for the running one, and a command that comes meanwhile sleeps until
// they took effect or were given up.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace korva_cal {

class SettingsGate {
 public:
  // What a try of the settings did.
  enum class Outcome {
    Applied,           // no command ran: applied at once
    AppliedAfterWait,  // applied after they waited for a command
    WaitBegun,         // a command runs: they wait for it from now on
    StillWaiting,      // a command still runs: the next try may apply them
  };

  // The worker's hold for the run of one command; settings that wait for
  // the last command go first.
  std::unique_lock<std::mutex> holdForCommand();
  // The GUI thread's try: runs apply unless a command runs; tried again
  // until it returns Applied or AppliedAfterWait, or giveUp() is called.
  Outcome tryApply(const std::function<void()>& apply);
  // Waiting settings are not applied any more (the program quits); a
  // command that waits for them runs. Waits for a command that runs: the
  // quit ends the worker's run first.
  void giveUp();
  bool waiting() const { return waiting_.load(); }

 private:
  // Held while a command runs, and while the settings are applied.
  std::mutex commandMutex_;
  // Set while accepted settings wait; cleared only under commandMutex_, so
  // that done_ cannot be notified between a command's check and its sleep.
  std::atomic<bool> waiting_{false};
  std::condition_variable done_;
};

}  // namespace korva_cal
