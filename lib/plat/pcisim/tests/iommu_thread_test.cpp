// The machine's IOMMU under its users at once: boards' engines writing
// into the rings their drivers mapped, the drivers mapping those rings
// again for each transfer, and other buffers mapped and unmapped
// meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "pcisim/Iommu.h"

namespace {

using pcisim::Iommu;
constexpr std::uint64_t kPage = Iommu::kPage;

// Page-aligned host memory.
struct HostBuffer {
  explicit HostBuffer(std::size_t bytes) : memory(bytes + kPage) {
    const auto at = reinterpret_cast<std::uintptr_t>(memory.data());
    data = memory.data() + (kPage - at % kPage) % kPage;
  }
  std::vector<std::uint8_t> memory;
  std::uint8_t* data;
};

TEST(IommuThreads, EnginesWriteWhileRingsAreMappedAgainAndOtherBuffersComeAndGo) {
  constexpr int kRings = 3;
  constexpr std::size_t kRingBytes = 6 * kPage;
  constexpr int kRounds = 300;
  Iommu iommu;
  std::vector<HostBuffer> rings;
  std::vector<std::vector<Iommu::Run>> runs(kRings);
  for (int r = 0; r < kRings; ++r) {
    rings.emplace_back(kRingBytes);
    ASSERT_TRUE(iommu.map(rings.back().data, kRingBytes, 32, &runs[r]));
  }
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  // Each engine fills its ring, run by run, with its round's byte.
  for (int r = 0; r < kRings; ++r) {
    threads.emplace_back([&, r] {
      std::vector<std::uint8_t> bytes(kRingBytes);
      for (int round = 0; round < kRounds; ++round) {
        std::memset(bytes.data(), static_cast<int>(r * 50 + round % 50), bytes.size());
        std::size_t at = 0;
        for (const Iommu::Run& run : runs[r]) {
          if (!iommu.write(run.busAddress, bytes.data() + at, run.length)) failed = true;
          at += run.length;
        }
        std::vector<std::uint8_t> back(kRingBytes);
        at = 0;
        for (const Iommu::Run& run : runs[r]) {
          if (!iommu.read(run.busAddress, back.data() + at, run.length)) failed = true;
          at += run.length;
        }
        if (back != bytes) failed = true;
      }
    });
  }
  // A driver maps its ring again for every transfer: the same bus runs.
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round) {
      const int r = round % kRings;
      std::vector<Iommu::Run> again;
      if (!iommu.map(rings[r].data, kRingBytes, 32, &again) || again.size() != runs[r].size()) {
        failed = true;
        continue;
      }
      for (std::size_t k = 0; k < again.size(); ++k)
        if (again[k].busAddress != runs[r][k].busAddress || again[k].length != runs[r][k].length) failed = true;
    }
  });
  // Another buffer is mapped and unmapped meanwhile.
  threads.emplace_back([&] {
    HostBuffer other(4 * kPage);
    for (int round = 0; round < kRounds; ++round) {
      std::vector<Iommu::Run> mapped;
      if (!iommu.map(other.data, 4 * kPage, 32, &mapped)) failed = true;
      iommu.unmap(other.data, 4 * kPage);
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(iommu.mappedPages(), kRings * kRingBytes / kPage);
}

}  // namespace
