/*
 * Captures the developer log in memory while a test runs. SetUp saves the global level and active
 * flag and binds a logger with a recording sink; TearDown detaches the logger and puts both
 * globals back. records() and texts() read from the sink and not the logger, so they still work
 * after unbind().
 */
#include "trace_test_support.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace trace_test {

class CapturingSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<Record> taken() {
    // base_sink holds this same mutex while it calls sink_it_, so the copy cannot overlap a write.
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // The payload is copied because a log_msg only refers to its text. A missing function name
    // becomes an empty string.
    records_.push_back(Record{static_cast<SpdLevel>(msg.level), std::string(msg.payload.data(), msg.payload.size()),
                              msg.source.line, msg.source.funcname != nullptr ? msg.source.funcname : ""});
  }
  void flush_() override {}

 private:
  std::vector<Record> records_;
};

void TraceFixture::SetUp() {
  savedLevel_ = korva_log_detail::g_apiLogLevel.load();
  savedActive_ = korva_log_detail::g_loggingActive.load();
  sink_ = std::make_shared<CapturingSink>();
  auto logger = std::make_shared<spdlog::logger>("D", sink_);
  // Lets every level through, so that filtering is left to the API level the test sets.
  logger->set_level(spdlog::level::trace);
  getDevLogger().detach();
  getDevLogger().bind(logger);
}

void TraceFixture::TearDown() {
  getDevLogger().detach();
  korva_log_detail::g_apiLogLevel.store(savedLevel_);
  korva_log_detail::g_loggingActive.store(savedActive_);
}

void TraceFixture::setLevel(int apiLogLevel, bool active) {
  korva_log_detail::g_apiLogLevel.store(apiLogLevel);
  korva_log_detail::g_loggingActive.store(active);
}

void TraceFixture::unbind() { getDevLogger().detach(); }

std::vector<Record> TraceFixture::records() const { return sink_->taken(); }

std::vector<std::string> TraceFixture::texts() const {
  std::vector<std::string> result;
  for (const auto& r : sink_->taken()) {
    result.push_back(r.text);
  }
  return result;
}

}  // namespace trace_test
