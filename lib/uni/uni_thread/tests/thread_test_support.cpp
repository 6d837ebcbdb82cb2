// The capture of the thread module's log lines for the tests.
#include "thread_test_support.h"

#include <algorithm>

namespace uni_test {

// Collects one channel's log records so that tests can inspect them while other threads still log.
// The constructor prepares logging and registers the receiver as a sink, receive() then stores
// matching records, and the destructor unregisters the sink. Queries work on a snapshot, so two
// calls in a row may give different results.
class ThreadLogCapture::Receiver : public uni::log::UniLogReceiver {
 public:
  void receive(const uni::log::UniLogRecord& record) override {
    if (record.channel() != "UNI_THREAD") return;
    std::lock_guard lock(mutex_);
    lines_.push_back({record.severity(), record.message()});
  }
  std::vector<ThreadLogLine> lines() const {
    std::lock_guard lock(mutex_);
    // The copy is finished before the lock is released, so later records cannot disturb the
    // caller's vector.
    return lines_;
  }

 private:
  mutable std::mutex mutex_;  // guards lines_: records come from every thread
  std::vector<ThreadLogLine> lines_;
};

ThreadLogCapture::ThreadLogCapture() : receiver_(std::make_shared<Receiver>()) {
  uni::log::prepareLogging();
  sink_ = uni::log::addForwarderSink(receiver_);
}

ThreadLogCapture::~ThreadLogCapture() { uni::log::removeForwarderSink(sink_); }

std::vector<ThreadLogLine> ThreadLogCapture::lines() const { return receiver_->lines(); }

int ThreadLogCapture::count(const std::string& prefix) const {
  const auto all = lines();
  // An empty prefix matches every line and so gives the total.
  return static_cast<int>(std::count_if(all.begin(), all.end(),
                                        [&](const ThreadLogLine& line) { return line.message.starts_with(prefix); }));
}

int ThreadLogCapture::count(const std::string& prefix, UniLogSeverityLevel::T severity) const {
  const auto all = lines();
  return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const ThreadLogLine& line) {
    return line.severity == severity && line.message.starts_with(prefix);
  }));
}

}  // namespace uni_test
