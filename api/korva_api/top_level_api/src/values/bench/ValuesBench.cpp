// Parsing a value text and converting it: the common road of every property set.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Scalar.h"
#include "ValueText.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The counting operator new below hands out malloc memory, so its delete frees
// it; GCC cannot see that the pair matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Reports the heap allocations per iteration next to the time.
template <typename Body>
void measure(benchmark::State& state, Body&& body) {
  const long before = g_allocations.load();
  for (auto _ : state) {
    body();
  }
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_ParseAndConvertValueUnit(benchmark::State& state) {
  const char* texts[] = {"1.5 mV", "-10 V", "2.5kHz", "250 uA"};
  const uint32_t targets[] = {0x00010000, 0x00011003, 0x00040000, 0x00021003};
  std::size_t i = 0;
  measure(state, [&] {
    const VALUEUNIT v = parseValueUnit(texts[i % 4]);
    benchmark::DoNotOptimize(convertValueUnit(v, targets[i % 4]));
    ++i;
  });
}
BENCHMARK(BM_ParseAndConvertValueUnit);

void BM_ParseValueUnitRange(benchmark::State& state) {
  measure(state, [&] {
    ValueUnitRange r;
    bool ok = false;
    parseValueUnitRange(&r, "-10 mV..1 V", nullptr, &ok);
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_ParseValueUnitRange);

void BM_ParseAndConvertRational(benchmark::State& state) {
  const char* texts[] = {"1/3 kHz", "  -1.25mV", "12 V", "0.125 ms"};
  const uint32_t targets[] = {0x00040000, 0x00010000, 0x00011003, 0x00071006};
  std::size_t i = 0;
  measure(state, [&] {
    const Scalar s = parseRationalScalarText(texts[i % 4]);
    benchmark::DoNotOptimize(s.convertTo(targets[i % 4]));
    ++i;
  });
}
BENCHMARK(BM_ParseAndConvertRational);

void BM_StepsOfResolution(benchmark::State& state) {
  const Scalar value = parseRationalScalarText("1.05 V");
  const Scalar step = parseRationalScalarText("100 mV");
  measure(state, [&] { benchmark::DoNotOptimize(Scalar::divide(value, step).toScalar() == value); });
}
BENCHMARK(BM_StepsOfResolution);

}  // namespace
