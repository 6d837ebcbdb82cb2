// The floor of the benchmarks of the export frame: what any serialised
// call through a table costs, a lock around an indirect call. Each program
// times it beside its own rows, in its own process (see bench_threads.h).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>

#include "korva_test/bench_threads.h"

namespace korva_test {

using PollHandler = int (*)(int board, int command, std::int32_t* value);

// One iteration: the lock taken, `handler` called through a pointer the
// compiler cannot see through, with `command` for board 0. The row is
// labelled with processLabel().
inline void lockAroundIndirectCall(benchmark::State& state, PollHandler handler, int command) {
  static std::mutex mutex;
  const PollHandler volatile call = handler;
  std::int32_t value = 0;
  for (auto _ : state) {
    std::lock_guard lock(mutex);
    benchmark::DoNotOptimize(call(0, command, &value));
  }
  state.SetLabel(processLabel());
}

}  // namespace korva_test
