#include "korva_test/captured_dev_log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>

#include "RepeatedLogLines.h"

namespace korva_test {

class CapturedDevLog::Sink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<LogRecord> taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

 protected:
  // Called with the sink's mutex held.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    records_.push_back(LogRecord{static_cast<SpdLevel>(msg.level), std::string(msg.payload.data(), msg.payload.size()),
                                 msg.source.line, msg.source.funcname != nullptr ? msg.source.funcname : ""});
  }
  void flush_() override {}

 private:
  std::vector<LogRecord> records_;
};

CapturedDevLog::CapturedDevLog()
    : sink_(std::make_shared<Sink>()), savedLevel_(getApiLogLevel()), savedActive_(isLoggingActive()) {
  auto logger = std::make_shared<spdlog::logger>("D", sink_);
  logger->set_level(spdlog::level::trace);
  getDevLogger().detach();
  getDevLogger().bind(logger);
  // Each test's lines are its own: none is counted as a repeat of an
  // earlier test's.
  korva_log_testing::forgetRepeatedLines();
}

CapturedDevLog::CapturedDevLog(int apiLogLevel) : CapturedDevLog() { setLevel(apiLogLevel); }

CapturedDevLog::~CapturedDevLog() {
  getDevLogger().detach();
  setLevel(savedLevel_, savedActive_);
}

void CapturedDevLog::setLevel(int apiLogLevel, bool active) {
  korva_log_detail::storeApiLogLevel(apiLogLevel);
  korva_log_detail::storeLoggingActive(active);
}

void CapturedDevLog::unbind() { getDevLogger().detach(); }

std::vector<LogRecord> CapturedDevLog::records() const { return sink_->taken(); }

std::vector<LogRecord> CapturedDevLog::recordsAt(SpdLevel level) const {
  std::vector<LogRecord> matching;
  for (auto& r : sink_->taken()) {
    if (r.level == level) matching.push_back(std::move(r));
  }
  return matching;
}

std::vector<std::string> CapturedDevLog::texts() const {
  std::vector<std::string> result;
  for (auto& r : sink_->taken()) result.push_back(std::move(r.text));
  return result;
}

std::string CapturedDevLog::all() const {
  std::string text;
  for (const auto& r : sink_->taken()) text += r.text + "\n";
  return text;
}

}  // namespace korva_test
