// The CY22150 divider search runs under the API lock on every rate query
// of the legacy clock paths: the search as the driver runs it beside the
// plain candidate-by-candidate walk (the baseline), for an exact and an
// inexact rate. Goal: below 50 ms per inexact query on one core.
#include <benchmark/benchmark.h>

#include "cy22150_search.h"

namespace {

void runSearch(benchmark::State& state, bool plain, double rate, std::uint32_t overClock) {
  pll::Cy22150Choice choice;
  for (auto _ : state) {
    const bool found =
        plain ? pll::searchCy22150Plain(rate, overClock, choice) : pll::searchCy22150(rate, overClock, choice);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(choice);
  }
}

void BM_Baseline_Exact_10000Hz_k256(benchmark::State& state) { runSearch(state, true, 10000.0, 256); }
void BM_Driver_Exact_10000Hz_k256(benchmark::State& state) { runSearch(state, false, 10000.0, 256); }
void BM_Baseline_Inexact_1234_5Hz_k64(benchmark::State& state) { runSearch(state, true, 1234.5, 64); }
void BM_Driver_Inexact_1234_5Hz_k64(benchmark::State& state) { runSearch(state, false, 1234.5, 64); }

BENCHMARK(BM_Baseline_Exact_10000Hz_k256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Driver_Exact_10000Hz_k256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_Inexact_1234_5Hz_k64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Driver_Inexact_1234_5Hz_k64)->Unit(benchmark::kMicrosecond);

}  // namespace
