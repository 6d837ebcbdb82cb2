// Benchmark rows on one or two processors: the callers of a row pin
// themselves to the first processors the process started with.
#pragma once
#include <sched.h>

namespace kos_bench {

// The processors the process started with.
inline const cpu_set_t& startProcessors() {
  static const cpu_set_t set = [] {
    cpu_set_t s;
    CPU_ZERO(&s);
    ::sched_getaffinity(0, sizeof s, &s);
    return s;
  }();
  return set;
}

// Pins the calling thread to the first `count` of them (all of them for a
// count at least their number).
inline void pinTo(int count) {
  const cpu_set_t& all = startProcessors();
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (!CPU_ISSET(cpu, &all)) continue;
    CPU_SET(cpu, &set);
    ++taken;
  }
  ::sched_setaffinity(0, sizeof set, &set);
}

}  // namespace kos_bench
