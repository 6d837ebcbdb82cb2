// Cost of one traced call: at LogOnError a scope that logs nothing (the
// common case in the field) and at LogFuncCalls a level-3 scope that writes
// its entry and exit lines into a logger whose sink drops them.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <string>

#include "signatures/PropertyHandlerSignatures.h"

namespace {

using namespace korva_trace;

void bindNullLogger(int apiLogLevel) {
  auto logger = std::make_shared<spdlog::logger>("D", std::make_shared<spdlog::sinks::null_sink_mt>());
  logger->set_level(spdlog::level::trace);
  getDevLogger().detach();
  getDevLogger().bind(logger);
  korva_log_detail::g_apiLogLevel.store(apiLogLevel);
  korva_log_detail::g_loggingActive.store(true);
}

int tracedSetter(int nBoardNo, int nChannelNo, const char* String) {
  StringSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiRange_Str", nBoardNo, nChannelNo,
                          String);
  benchmark::DoNotOptimize(&trace);
  return nBoardNo + nChannelNo;
}

void runTracedCalls(benchmark::State& state, int apiLogLevel) {
  bindNullLogger(apiLogLevel);
  const std::string value = "10 V";
  for (auto _ : state) {
    benchmark::DoNotOptimize(tracedSetter(1, 2, value.c_str()));
  }
  getDevLogger().detach();
}

void BM_TracedCallAtLogOnError(benchmark::State& state) { runTracedCalls(state, LogOnError); }
void BM_TracedCallAtLogFuncCalls(benchmark::State& state) { runTracedCalls(state, LogFuncCalls); }

BENCHMARK(BM_TracedCallAtLogOnError);
BENCHMARK(BM_TracedCallAtLogFuncCalls);

}  // namespace
