// The device library's logs for a benchmark: started on the default files
// in a fresh platform root of their own, at one API log level, and taken
// down with the root afterwards.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ApiLog.h"
#include "ApiLogSettings.h"

namespace korva_test {

class BenchLogs {
 public:
  explicit BenchLogs(int level) {
    root_ = std::filesystem::temp_directory_path() / ("korva_bench_logs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
    initApiLogging();
    setLogLevel(level);
  }
  ~BenchLogs() {
    shutdownApiLogging();
    setLogLevel(0);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  BenchLogs(const BenchLogs&) = delete;
  BenchLogs& operator=(const BenchLogs&) = delete;

 private:
  std::filesystem::path root_;
};

}  // namespace korva_test
