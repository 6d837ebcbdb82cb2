// The trace tests' fixture: the developer log taken into memory for each
// test, with the API log level set by the test.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "korva_test/captured_dev_log.h"

namespace trace_test {

using Record = korva_test::LogRecord;

class TraceFixture : public ::testing::Test {
 protected:
  void SetUp() override { log_.emplace(); }
  void TearDown() override { log_.reset(); }

  // Sets the API log level and marks logging active (or not).
  static void setLevel(int apiLogLevel, bool active = true) {
    korva_test::CapturedDevLog::setLevel(apiLogLevel, active);
  }
  // Takes the developer logger out of its handle: nothing can be written.
  void unbind() { log_->unbind(); }

  std::vector<Record> records() const { return log_->records(); }
  std::vector<std::string> texts() const { return log_->texts(); }

 private:
  std::optional<korva_test::CapturedDevLog> log_;
};

}  // namespace trace_test
