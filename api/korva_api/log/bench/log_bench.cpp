// What logging adds to a numeric export call: the command result line at
// LogOnError for a successful call (nothing written), beside no call at
// all, and at LogCommand (one line, asynchronous); and the two ways of
// taking the start of a call: the millisecond tick, and the mark the export
// frames take, which becomes a tick only for a line that is written.
#include <benchmark/benchmark.h>
#include <plat/call_clock.h>
#include <plat/system.h>

#include "ApiLog.h"
#include "korva_test/bench_logs.h"

namespace {

using LoggingSession = korva_test::BenchLogs;

void BM_NoResultLine(benchmark::State& state) {
  LoggingSession session(LogOnError);
  int value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(++value);
  }
}
BENCHMARK(BM_NoResultLine);

void BM_ResultLine_LogOnError_Success(benchmark::State& state) {
  LoggingSession session(LogOnError);
  int value = 0;
  const std::uint32_t startTick = plat::timeGetTime();
  for (auto _ : state) {
    LogCommandResult(0, startTick, "Set_i32", 1, 0x0001, ++value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ResultLine_LogOnError_Success);

void BM_StartTick(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(plat::timeGetTime());
  }
}
BENCHMARK(BM_StartTick);

void BM_StartMark(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(plat::markCallStart());
  }
}
BENCHMARK(BM_StartMark);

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
