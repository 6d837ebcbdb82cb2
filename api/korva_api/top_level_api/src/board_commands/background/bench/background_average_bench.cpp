// The background averaging over a 32-channel ring of 24-bit samples: the
// library's BackgroundAvgAcq_v2 (ring geometry through the numeric switch,
// one pass per channel with a stride step) against a naive loop that walks
// the same scans sample by sample with a modulo wrap and a virtual add.
// Goal: 30 million samples per second on one core.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BackgroundAverage.h"
#include "BoardAccess.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "NumericTableBuilder.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace {

constexpr int kChannels = 32;
constexpr std::int32_t kStride = kChannels * 3 + 4;  // 24-bit samples and a status word
constexpr std::uint64_t kRingScans = 8192;
constexpr std::uint64_t kScansPerFree = 1000;

struct Ring {
  std::vector<unsigned char> memory = std::vector<unsigned char>(kRingScans * kStride);
  std::uint64_t readScan = 0;
  std::uint64_t start() const { return reinterpret_cast<std::uintptr_t>(memory.data()); }
};

// One open board; nothing else of the board is asked.
class OpenBoard final : public korva_dispatch::IfBoardAccess {
 public:
  bool isOpen(int) override { return true; }
  uint64_t barSize(int, uint32_t) override { return 0; }
  int32_t readRegister(int, uint32_t, uint32_t, uint32_t*) override { return 0; }
  int32_t writeRegister(int, uint32_t, uint32_t, uint32_t) override { return 0; }
  int32_t clearBufferError(int, int) override { return 0; }
  int32_t readByteI2C(int, uint8_t*, bool, bool) override { return 0; }
  int32_t writeByteI2C(int, uint8_t, bool, bool) override { return 0; }
  int32_t referenceValue(int) override { return 0; }
  void setReferenceValue(int, int32_t) override {}
  int32_t referenceMode(int) override { return 0; }
  void setReferenceMode(int, int32_t) override {}
};

Ring& ring() {
  static Ring r;
  return r;
}

void setUpLibrary() {
  static const bool done = [] {
    createBoardMgr();
    g_boardCount = 1;
    namespace s = korva_seams;
    s::boardAccess.refill(
        [access = std::make_shared<OpenBoard>()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    korva_dispatch::installNumericRows({[](korva_dispatch::NumericTableBuilder& b) {
      using korva_dispatch::Out64;
      b.get64(
          0x0020, [](int, int64_t* v) { return *v = int64_t(ring().start()), 0; }, Out64::Temporary);
      b.get64(
          0x0021, [](int, int64_t* v) { return *v = int64_t(ring().start() + ring().memory.size()), 0; },
          Out64::Temporary);
      b.get(0x0028, [](const korva_dispatch::GetCall& a) { return *a.value = int32_t(ring().memory.size()), 0; });
      b.get64(
          0x0026, [](int, int64_t* v) { return *v = int64_t(ring().start() + ring().readScan * kStride), 0; },
          Out64::Temporary);
    }});
    for (std::uint64_t i = 0; i < ring().memory.size(); ++i) ring().memory[i] = static_cast<unsigned char>(i * 7);
    for (int c = 0; c < kChannels; ++c) {
      g_boardProps[0].AiChnProp[c].RangeMin = -10.f;
      g_boardProps[0].AiChnProp[c].RangeMax = 10.f;
    }
    return true;
  }();
  (void)done;
}

background::AvgDataAcq_tag& makeRecord() {
  background::AvgDataAcq_tag& record = background::getBackgroundAvgState(0);
  record.channels.clear();
  record.admins.clear();
  for (int c = 0; c < kChannels; ++c) {
    const std::string name = "AI" + std::to_string(100 + c);
    background::BackGroundAvgState::assign(record.channels[name], c, kStride,
                                           {{static_cast<std::uint32_t>(c * 24), 24}});
    record.channels[name].measurementNeeded = ~std::uint64_t{0};
    record.admins[name] = {0, c, std::make_shared<background::Int64RawSampleAverager>(), false, 0, nullptr};
  }
  return record;
}

void BM_BackgroundAvgAcq(benchmark::State& st) {
  setUpLibrary();
  background::AvgDataAcq_tag& record = makeRecord();
  for (auto _ : st) {
    benchmark::DoNotOptimize(background::BackgroundAvgAcq_v2(kScansPerFree, &record));
    ring().readScan = (ring().readScan + kScansPerFree) % kRingScans;
  }
  st.SetItemsProcessed(st.iterations() * kScansPerFree * kChannels);
}
BENCHMARK(BM_BackgroundAvgAcq);

// The baseline: every sample located anew from its scan number, the ring
// wrap as a modulo, the overload test and the add through the interface.
void BM_NaiveSampleLoop(benchmark::State& st) {
  std::vector<std::shared_ptr<background::AveragerIf>> averagers;
  for (int c = 0; c < kChannels; ++c) averagers.push_back(std::make_shared<background::Int64RawSampleAverager>());
  std::vector<bool> overload(kChannels);
  std::uint64_t scan = 0;
  const unsigned char* base = ring().memory.data();
  for (auto _ : st) {
    for (std::uint64_t s = 0; s < kScansPerFree; ++s, ++scan) {
      for (int c = 0; c < kChannels; ++c) {
        const unsigned char* p = base + (scan % kRingScans) * kStride + c * 3;
        std::int32_t v = p[0] | p[1] << 8 | p[2] << 16;
        if (v & 0x800000) v -= 0x1000000;
        if (std::abs(double(v)) > 0.9 * 8388607.0) overload[c] = true;
        averagers[c]->add(v);
      }
    }
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kScansPerFree * kChannels);
}
BENCHMARK(BM_NaiveSampleLoop);

}  // namespace
