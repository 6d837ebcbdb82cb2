// What the tests of threads and queues share: the records of the channel
// "UNI_THREAD" taken through a forwarder sink, and a patient poll.
#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uni/log_forwarder.h"

namespace uni_test {

struct ThreadLogLine {
  UniLogSeverityLevel::T severity;
  std::string message;
};

class ThreadLogCapture {
 public:
  ThreadLogCapture();
  ~ThreadLogCapture();
  ThreadLogCapture(const ThreadLogCapture&) = delete;
  ThreadLogCapture& operator=(const ThreadLogCapture&) = delete;

  std::vector<ThreadLogLine> lines() const;
  // How many lines begin with `prefix` (at `severity` when it is given).
  int count(const std::string& prefix) const;
  int count(const std::string& prefix, UniLogSeverityLevel::T severity) const;

 private:
  class Receiver;
  std::shared_ptr<Receiver> receiver_;
  uni::log::ForwarderSinkHandle sink_;
};

// Polls `done` for up to five seconds: the bodies end in microseconds, a
// loaded machine may take far longer to schedule them.
template <typename Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace uni_test
