// What one round trip of an event through the queue costs (post, wait, read,
// release, on one thread), for 8-byte and 4 KiB events, beside a plain
// mutex-guarded deque of byte vectors doing the same; measured with a second
// thread alive, as the explorer's queues always are.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "korva_test/bench_threads.h"
#include "uni/event_queue.h"

namespace {

void BM_EventQueueRoundTrip(benchmark::State& state) {
  korva_test::SecondThread second;
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> out(size, 0x5a);
  std::vector<std::uint8_t> in(size);
  uni::EventQueue queue;
  for (auto _ : state) {
    queue.postEvent(7, out.data(), size);
    std::int32_t id;
    std::uint32_t length;
    queue.waitEvent(id, length, -1);
    benchmark::DoNotOptimize(queue.readEventData(in.data(), length));
    queue.releaseEvent(0);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_EventQueueRoundTrip)->Arg(8)->Arg(4096);

// The baseline: a lock around a deque of copies, taken twice per event.
void BM_MutexDequeRoundTrip(benchmark::State& state) {
  korva_test::SecondThread second;
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> out(size, 0x5a);
  std::vector<std::uint8_t> in(size);
  std::mutex mutex;
  std::deque<std::pair<std::int32_t, std::vector<std::uint8_t>>> events;
  for (auto _ : state) {
    {
      std::lock_guard lock(mutex);
      events.emplace_back(7, out);
    }
    {
      std::lock_guard lock(mutex);
      auto& event = events.front();
      std::copy(event.second.begin(), event.second.end(), in.begin());
      benchmark::DoNotOptimize(in.data());
      events.pop_front();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_MutexDequeRoundTrip)->Arg(8)->Arg(4096);

}  // namespace
