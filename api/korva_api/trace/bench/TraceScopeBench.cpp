// Cost of one traced call: at LogOnError a scope that logs nothing (the
// common case in the field), beside the same function without a scope, and
// at LogFuncCalls a level-3 scope that writes its entry and exit lines into
// a logger whose sink drops them. A second thread is alive for the whole
// run, as in a host's process (the library starts one in VeMaDriverInit);
// each row's label says so.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <string>

#include "korva_test/bench_threads.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "signatures/SharedSignatures.h"

namespace {

using namespace korva_trace;

const korva_test::SecondThread g_secondThread;

void bindNullLogger(int apiLogLevel) {
  auto logger = std::make_shared<spdlog::logger>("D", std::make_shared<spdlog::sinks::null_sink_mt>());
  logger->set_level(spdlog::level::trace);
  getDevLogger().detach();
  getDevLogger().bind(logger);
  korva_log_detail::storeApiLogLevel(apiLogLevel);
  korva_log_detail::storeLoggingActive(true);
}

// Both functions stay calls of their own, as trace sites are.
[[gnu::noinline]] int untracedSetter(int nBoardNo, int nChannelNo, const char* String) {
  benchmark::DoNotOptimize(String);
  return nBoardNo + nChannelNo;
}

[[gnu::noinline]] int tracedSetter(int nBoardNo, int nChannelNo, const char* String) {
  StringSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiRange_Str", nBoardNo, nChannelNo,
                          String);
  benchmark::DoNotOptimize(&trace);
  return nBoardNo + nChannelNo;
}

[[gnu::noinline]] int tracedNumbersOnly(int nBoardNo, int nChannelNo, const char* String) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "VeMaStartCAN", nBoardNo, nChannelNo);
  benchmark::DoNotOptimize(&trace);
  benchmark::DoNotOptimize(String);
  return nBoardNo + nChannelNo;
}

using SetterUnderTest = int (*)(int, int, const char*);

void runCalls(benchmark::State& state, int apiLogLevel, SetterUnderTest setter) {
  bindNullLogger(apiLogLevel);
  const std::string value = "10 V";
  for (auto _ : state) {
    benchmark::DoNotOptimize(setter(1, 2, value.c_str()));
  }
  getDevLogger().detach();
  state.SetLabel(korva_test::processLabel());
}

void BM_UntracedCall(benchmark::State& state) { runCalls(state, LogOnError, &untracedSetter); }
void BM_TracedCallAtLogOnError(benchmark::State& state) { runCalls(state, LogOnError, &tracedSetter); }
// The same call whose scope holds its two numbers only: what the scope costs
// without a text to copy.
void BM_TracedNumbersAtLogOnError(benchmark::State& state) { runCalls(state, LogOnError, &tracedNumbersOnly); }
void BM_TracedCallAtLogFuncCalls(benchmark::State& state) { runCalls(state, LogFuncCalls, &tracedSetter); }

BENCHMARK(BM_UntracedCall);
BENCHMARK(BM_TracedCallAtLogOnError);
BENCHMARK(BM_TracedNumbersAtLogOnError);
BENCHMARK(BM_TracedCallAtLogFuncCalls);

}  // namespace
