// A step that must end without anything more from the test (a thread woken
// and joined, a wait told to stop): one that hangs ends the test program
// with its name after a generous patience instead of holding the whole run.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace shell_test {

// Generous: a loaded machine under the sanitizers is slow, but a step
// nothing wakes never ends.
inline constexpr std::chrono::seconds kStepPatience{60};

template <class Step>
void endsWithinPatience(const char* what, Step&& step) {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (ended.wait_for(lock, kStepPatience, [&] { return done; })) return;
    std::fprintf(stderr, "%s did not end within %lld s\n", what, static_cast<long long>(kStepPatience.count()));
    std::abort();
  });
  step();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  ended.notify_all();
  watchdog.join();
}

}  // namespace shell_test
