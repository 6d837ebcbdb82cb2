// Fixture and file helpers of the logging tests.
#pragma once
#include <korva_test/plat_root.h>

#include <string>
#include <vector>

#include "ApiLog.h"
#include "ApiLogSettings.h"

namespace log_test {

// A fresh platform root per test; the logging settings back at their
// initial values before and after, logging stopped afterwards.
class LogFixture : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  static std::string logFolder();
  static std::string cmdLogPath();  // default command log in the log-files folder
  static std::string devLogPath();  // default developer log
};

void resetLogSettings();
std::string readFile(const std::string& path);
// The file split at CR LF (the line end of every record).
std::vector<std::string> readLines(const std::string& path);
// Lines that contain `needle`.
std::vector<std::string> linesWith(const std::string& path, const std::string& needle);

}  // namespace log_test
