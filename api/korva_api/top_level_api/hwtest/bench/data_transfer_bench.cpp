// Cost of the data-transfer test's check of a board's ring: ten batches of
// 20000 one-word scans read in place in a ring of the process's memory,
// through the acquisition loop of the test (its calls answered at once, its
// pauses on a manual clock). Beside it the floor it is judged against: the
// same ten batches copied out of the ring and checked for steps of one in
// a plain loop, the cost a copying reader has at least (besides the copy's
// 80 KB per batch). Both give the scans back to the same simulated board,
// which writes the next round. The goal: the in-place check stays within
// twice the floor; at 200000 scans/s a batch fills in 100 ms. A second thread is
// alive for the whole run, as in a host's process; each row's label says so.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "HardwareChecksBoardTests.h"
#include "ManualWaitClock.h"
#include "fake_check_calls.h"
#include "korva_test/bench_threads.h"
#include "vmpxi_api_codes.h"

namespace {

const korva_test::SecondThread g_secondThread;

constexpr int kBoard = 3;
constexpr std::int32_t kBatch = 20000;
constexpr int kBatches = 10;
constexpr std::size_t kRingWords = 100000;

// A ring that always holds one batch at the reader's position, the counter
// rising by one from word to word across the ring's end.
struct Ring {
  Ring() : memory(kRingWords) {}
  void fill() {
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::int32_t>(i);
    read = 0;
  }
  void attach(korva_test::FakeCheckCalls& calls) {
    calls.onGet = [this](int, std::uint32_t command, std::int32_t& value) {
      if (command == CMD_ACQ_STATE) value = 1;
      if (command == CMD_BUFFER_AVAIL_NO_SAMPLE) value = kBatch;
      if (command == CMD_BUFFER_TOTAL_MEM_SIZE) value = static_cast<std::int32_t>(memory.size() * 4);
      if (command == CMD_BUFFER_ONE_SCAN_SIZE) value = 4;
      return 0;
    };
    calls.onPtr = [this](int, std::uint32_t command, void*& value) {
      value = command == CMD_BUFFER_END_POINTER ? memory.data() + memory.size() : memory.data() + read % memory.size();
      return 0;
    };
    calls.onSet = [this](int, std::uint32_t command, std::int32_t value) {
      if (command == CMD_BUFFER_FREE_NO_SAMPLE) free(value);
      return 0;
    };
  }
  // The board writes the next round into the freed scans.
  void free(std::int32_t scans) {
    for (std::int32_t i = 0; i < scans; ++i, ++read)
      memory[read % memory.size()] = static_cast<std::int32_t>(read + memory.size());
  }
  std::vector<std::int32_t> memory;
  std::size_t read = 0;
};

void defineTest() {
  pugi::xml_document document;
  document.load_string("<T Type='Command' CMD='DataTransferCheck' Size='800000'>transfer</T>");  // 200000 values
  std::vector<CommandTest>& tests = testListsOf(kBoard).commandTests;
  tests.clear();
  tests.emplace_back(document.document_element());
  DataTransferLayout& layout = dataTransferLayoutOf(kBoard);
  layout = DataTransferLayout{};
  layout.boardCounterFlags = {4, 0};
}

void BM_InPlaceCheck(benchmark::State& state) {
  korva_test::ManualWaitClock clock;
  Ring ring;
  for (auto _ : state) {
    state.PauseTiming();
    defineTest();
    ring.fill();
    korva_test::FakeCheckCalls calls;
    ring.attach(calls);
    state.ResumeTiming();
    dt_test::doAcquisition({kBoard}, 100, calls);
    if (testListsOf(kBoard).commandTests.front().state != 3) state.SkipWithError("the check did not pass");
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kBatches);
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_InPlaceCheck)->Unit(benchmark::kMicrosecond);

void BM_CopyAndCheckBaseline(benchmark::State& state) {
  Ring ring;
  std::vector<std::int32_t> copy(kBatch);
  for (auto _ : state) {
    state.PauseTiming();
    ring.fill();
    state.ResumeTiming();
    bool steady = true;
    std::int32_t previous = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
      const std::size_t first = ring.read % ring.memory.size();
      const std::size_t head = std::min<std::size_t>(kBatch, ring.memory.size() - first);
      std::memcpy(copy.data(), ring.memory.data() + first, head * 4);
      std::memcpy(copy.data() + head, ring.memory.data(), (kBatch - head) * 4);
      for (std::int32_t j = 0; j < kBatch; ++j) {
        if ((batch != 0 || j != 0) && copy[static_cast<std::size_t>(j)] - previous != 1) steady = false;
        previous = copy[static_cast<std::size_t>(j)];
      }
      ring.free(kBatch);
    }
    benchmark::DoNotOptimize(steady);
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kBatches);
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_CopyAndCheckBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
