// The records of one channel while one of these lives; records reach only
// the sinks the tests add.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "uni/log_forwarder.h"

namespace support_test {

class ChannelLog {
 public:
  explicit ChannelLog(std::string channel) : receiver_(std::make_shared<Receiver>(std::move(channel))) {
    uni::log::prepareLogging();
    sink_ = uni::log::addForwarderSink(receiver_);
  }
  ~ChannelLog() { uni::log::removeForwarderSink(sink_); }
  ChannelLog(const ChannelLog&) = delete;
  ChannelLog& operator=(const ChannelLog&) = delete;

  // The messages of the severity, in order.
  std::vector<std::string> messages(UniLogSeverityLevel::T severity) const {
    std::lock_guard lock(receiver_->mutex);
    std::vector<std::string> found;
    for (const auto& [level, text] : receiver_->records)
      if (level == severity) found.push_back(text);
    return found;
  }

 private:
  struct Receiver : uni::log::UniLogReceiver {
    explicit Receiver(std::string name) : channel(std::move(name)) {}
    void receive(const uni::log::UniLogRecord& record) override {
      if (record.channel() != channel) return;
      std::lock_guard lock(mutex);
      records.emplace_back(record.severity(), record.message());
    }
    const std::string channel;
    std::mutex mutex;  // guards records
    std::vector<std::pair<UniLogSeverityLevel::T, std::string>> records;
  };
  std::shared_ptr<Receiver> receiver_;
  uni::log::ForwarderSinkHandle sink_;
};

}  // namespace support_test
