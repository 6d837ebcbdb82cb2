// A capturing developer log for the trace tests: binds a logger with a
// recording sink to the "D" handle and sets the API log level.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApiLog.h"

namespace trace_test {

struct Record {
  SpdLevel level;
  std::string text;
  int line;
  std::string function;
};

class CapturingSink;

class TraceFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the API log level and marks logging active (or not).
  static void setLevel(int apiLogLevel, bool active = true);
  // Takes the developer logger out of its handle: nothing can be written.
  void unbind();

  std::vector<Record> records() const;
  std::vector<std::string> texts() const;

 private:
  std::shared_ptr<CapturingSink> sink_;
  int savedLevel_ = 0;
  bool savedActive_ = false;
};

}  // namespace trace_test
