// What logging adds to a numeric export call: the command result line at
// LogOnError for a successful call (nothing written) and at LogCommand (one
// line, asynchronous).
#include <benchmark/benchmark.h>
#include <plat/system.h>

#include <cstdlib>
#include <filesystem>

#include "ApiLog.h"
#include "ApiLogSettings.h"

namespace {

class LoggingSession {
 public:
  explicit LoggingSession(int level) {
    root_ = std::filesystem::temp_directory_path() / ("korva_log_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
    initApiLogging();
    setLogLevel(level);
  }
  ~LoggingSession() {
    shutdownApiLogging();
    setLogLevel(0);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::filesystem::path root_;
};

void BM_ResultLine_LogOnError_Success(benchmark::State& state) {
  LoggingSession session(LogOnError);
  int value = 0;
  for (auto _ : state) {
    LogCommandResult(0, plat::timeGetTime(), "Set_i32", 1, 0x0001, ++value);
  }
}
BENCHMARK(BM_ResultLine_LogOnError_Success);

void BM_ResultLine_LogCommand(benchmark::State& state) {
  LoggingSession session(LogCommand);
  int value = 0;
  for (auto _ : state) {
    LogCommandResult(0, plat::timeGetTime(), "Set_i32", 1, 0x0001, ++value);
  }
}
BENCHMARK(BM_ResultLine_LogCommand);

void BM_DevStatement_Filtered(benchmark::State& state) {
  LoggingSession session(LogOnError);
  int value = 0;
  for (auto _ : state) {
    KORVA_LOG(LogDeveloperDebug, "value {}", ++value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_DevStatement_Filtered);

}  // namespace
