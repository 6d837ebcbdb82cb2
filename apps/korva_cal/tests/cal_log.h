// Collects the records of the server's "CAL_LOG" channel while it lives.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "uni/log_forwarder.h"

namespace korva_cal_test {

// Registers a receiver with the log forwarder for as long as the object lives and keeps the text
// of the CAL_LOG records in the order they arrive. Tests read them back through messages() and
// find(), which work on copies.
class CalLog {
 public:
  CalLog() : receiver_(std::make_shared<Receiver>()) {
    uni::log::prepareLogging();
    sink_ = uni::log::addForwarderSink(receiver_);
  }
  ~CalLog() { uni::log::removeForwarderSink(sink_); }
  // A copy would hold the same sink handle and remove that sink a second time.
  CalLog(const CalLog&) = delete;
  CalLog& operator=(const CalLog&) = delete;

  std::vector<std::string> messages() const { return receiver_->messages(); }
  // The messages that contain `part`.
  std::vector<std::string> find(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& message : messages())
      if (message.find(part) != std::string::npos) found.push_back(message);
    return found;
  }

 private:
  class Receiver : public uni::log::UniLogReceiver {
   public:
    void receive(const uni::log::UniLogRecord& record) override {
      if (record.channel() != "CAL_LOG") return;
      std::lock_guard lock(mutex_);
      messages_.push_back(record.message());
    }
    std::vector<std::string> messages() const {
      // A worker thread may log while the test polls, so the vector is copied under the lock; the
      // caller's copy does not change afterwards.
      std::lock_guard lock(mutex_);
      return messages_;
    }

   private:
    mutable std::mutex mutex_;  // guards messages_
    std::vector<std::string> messages_;
  };
  std::shared_ptr<Receiver> receiver_;
  uni::log::ForwarderSinkHandle sink_;
};

}  // namespace korva_cal_test
