// The CY22150 divider search runs under the API lock on every rate query
// of the legacy clock paths: the search as the driver runs it beside the
// plain candidate-by-candidate walk, for an exact and an inexact rate.
#include <benchmark/benchmark.h>

#include "cy22150_search.h"

namespace {

template <bool (*Search)(double, std::uint32_t, pll::Cy22150Choice&)>
void BM_Search(benchmark::State& state, double rate, std::uint32_t overClock) {
  pll::Cy22150Choice choice;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Search(rate, overClock, choice));
    benchmark::DoNotOptimize(choice);
  }
}

BENCHMARK_CAPTURE(BM_Search<pll::searchCy22150Plain>, Plain_Exact_10000Hz_k256, 10000.0, 256)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search<pll::searchCy22150>, Driver_Exact_10000Hz_k256, 10000.0, 256)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search<pll::searchCy22150Plain>, Plain_Inexact_1234_5Hz_k64, 1234.5, 64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search<pll::searchCy22150>, Driver_Inexact_1234_5Hz_k64, 1234.5, 64)
    ->Unit(benchmark::kMillisecond);

}  // namespace
