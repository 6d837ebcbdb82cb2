// The records of the system model's "EXQ" channel while one of these lives;
// records reach only the sinks the tests add.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "uni/log_forwarder.h"

namespace exq_test {

class ExqLog {
 public:
  ExqLog() : receiver_(std::make_shared<Receiver>()) {
    uni::log::prepareLogging();
    sink_ = uni::log::addForwarderSink(receiver_);
  }
  ~ExqLog() { uni::log::removeForwarderSink(sink_); }
  ExqLog(const ExqLog&) = delete;
  ExqLog& operator=(const ExqLog&) = delete;

  // The warning messages, in order.
  std::vector<std::string> warnings() const {
    std::lock_guard lock(receiver_->mutex);
    return receiver_->warnings;
  }

 private:
  struct Receiver : uni::log::UniLogReceiver {
    void receive(const uni::log::UniLogRecord& record) override {
      if (record.channel() != "EXQ" || record.severity() != UniLogSeverityLevel::warning) return;
      std::lock_guard lock(mutex);
      warnings.push_back(record.message());
    }
    std::mutex mutex;  // guards warnings
    std::vector<std::string> warnings;
  };
  std::shared_ptr<Receiver> receiver_;
  uni::log::ForwarderSinkHandle sink_;
};

}  // namespace exq_test
