// Requests per second through the queue's gate with 1 to 16 callers
// sending back to back, pinned to one or two processors (the first
// argument), beside a plain mutex (which lets a caller take it again
// before a woken waiter runs, so it keeps no order) and beside a gate that
// wakes every waiter at each release. The work inside stands for a
// register read's request, about 0.3 µs.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "fifo_gate.h"
#include "pinned_processors.h"

namespace {

// The ticket gate that wakes every waiter per release.
class WakeAllGate {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
  }
  void unlock() {
    {
      std::lock_guard guard(mutex_);
      ++serving_;
    }
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ = 0, serving_ = 0;
};

std::uint64_t request(std::uint64_t seed) {
  for (int i = 0; i < 150; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    benchmark::DoNotOptimize(seed);
  }
  return seed;
}

using kos_bench::pinTo;

template <class Gate>
void BM_Requests(benchmark::State& state) {
  pinTo(static_cast<int>(state.range(0)));
  static Gate gate;
  static std::uint64_t shared = 1;  // guarded by the gate
  for (auto _ : state) {
    std::lock_guard held(gate);
    shared = request(shared);
  }
  state.SetItemsProcessed(state.iterations());
  pinTo(CPU_SETSIZE);
}

// The rows by processors, then callers: the gate beside the mutex.
void callers(benchmark::internal::Benchmark* b) {
  b->ArgName("cores")->Arg(1)->Arg(2);
  for (int n : {1, 2, 4, 8, 16}) b->Threads(n);
  b->UseRealTime();
}

BENCHMARK_TEMPLATE(BM_Requests, kos::FifoGate)->Apply(callers);
BENCHMARK_TEMPLATE(BM_Requests, std::mutex)->Apply(callers);
BENCHMARK_TEMPLATE(BM_Requests, WakeAllGate)->Arg(1)->Arg(2)->Threads(2)->UseRealTime();

}  // namespace
