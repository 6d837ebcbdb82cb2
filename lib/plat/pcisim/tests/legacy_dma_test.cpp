// The legacy function's DMA block and the IOMMU it writes through: bus
// runs as the fragmentation knob cuts them, engines moving FIFO bytes
// along their descriptors into host memory, the completion and overflow
// bits, the stuck CSR and the interrupt line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "board_fixture.h"
#include "pcisim/Iommu.h"
#include "pcisim/LegacyDma.h"

namespace {

using pcisim::Iommu;
using pcisim::LegacyDma;
constexpr std::uint64_t kPage = Iommu::kPage;

// Page-aligned host memory.
struct HostBuffer {
  explicit HostBuffer(std::size_t bytes) : bytes(bytes), memory(bytes + kPage) {
    const auto at = reinterpret_cast<std::uintptr_t>(memory.data());
    data = memory.data() + (kPage - at % kPage) % kPage;
  }
  std::size_t bytes;
  std::vector<std::uint8_t> memory;
  std::uint8_t* data;
};

std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
  return v;
}

TEST(PciIommu, TheKnobBoundsHowManyPagesLieTogether) {
  for (std::uint32_t knob : {1u, 4u, 16u, 64u}) {
    SCOPED_TRACE(knob);
    Iommu iommu;
    iommu.setFragmentation(knob);
    HostBuffer host(256 * kPage);
    std::vector<Iommu::Run> runs;
    ASSERT_TRUE(iommu.map(host.data, host.bytes, 32, &runs));
    std::uint64_t total = 0, longest = 0;
    for (const Iommu::Run& r : runs) {
      total += r.length;
      longest = std::max(longest, r.length);
      EXPECT_EQ(r.busAddress % kPage, 0u);
      EXPECT_GE(r.busAddress, Iommu::kWindowBase);
      EXPECT_LE(r.busAddress + r.length, Iommu::kWindowEnd);
    }
    EXPECT_EQ(total, host.bytes);
    EXPECT_EQ(longest, knob * kPage);
    EXPECT_EQ(runs.size(), 256u / knob);
    // Mapped again (a second transaction over the same locked pages): the
    // same bus addresses.
    std::vector<Iommu::Run> again;
    ASSERT_TRUE(iommu.map(host.data, host.bytes, 32, &again));
    ASSERT_EQ(again.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(again[i].busAddress, runs[i].busAddress);
  }
}

TEST(PciIommu, WritesReachTheHostPageBehindEachBusAddress) {
  Iommu iommu;
  iommu.setFragmentation(1);
  HostBuffer host(4 * kPage);
  std::vector<Iommu::Run> runs;
  // A range that starts inside its first page keeps the offset.
  ASSERT_TRUE(iommu.map(host.data + 100, 3 * kPage, 32, &runs));
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].busAddress % kPage, 100u);
  EXPECT_EQ(runs[0].length, kPage - 100);
  const std::vector<std::uint8_t> bytes = pattern(kPage, 3);
  // Across the end of the second run's page: only its own page is written.
  ASSERT_TRUE(iommu.write(runs[1].busAddress + kPage - 10, bytes.data(), 10));
  EXPECT_EQ(std::memcmp(host.data + 2 * kPage - 10, bytes.data(), 10), 0);
  // A write that runs into a page nobody mapped is refused whole.
  EXPECT_FALSE(iommu.write(runs[1].busAddress + kPage - 10, bytes.data(), 20));
  iommu.unmap(host.data, 4 * kPage);
  EXPECT_EQ(iommu.mappedPages(), 0u);
  EXPECT_FALSE(iommu.write(runs[0].busAddress, bytes.data(), 4));
  // Refused maps append nothing.
  std::vector<Iommu::Run> none;
  EXPECT_FALSE(iommu.map(host.data, 0, 32, &none));
  EXPECT_FALSE(iommu.map(host.data, kPage, 31, &none));
  EXPECT_TRUE(none.empty());
}

class PciLegacyDma : public testing::Test {
 protected:
  void SetUp() override {
    iommu.setFragmentation(1);
    ASSERT_TRUE(iommu.map(host.data, host.bytes, 32, &runs));
  }
  // Descriptors over the host buffer's runs: `pieces` of `each` bytes from
  // its start, the last one marked.
  void describe(std::uint32_t engine, std::uint32_t pieces, std::uint32_t each) {
    const std::uint32_t table = engine ? LegacyDma::kTable1 : LegacyDma::kTable0;
    for (std::uint32_t i = 0; i < pieces; ++i) {
      dma.write32(table + 8 * i, static_cast<std::uint32_t>(runs[i].busAddress));
      dma.write32(table + 8 * i + 4, each | 0x80000000u | (i + 1 == pieces ? 0x40000000u : 0));
    }
  }
  Iommu iommu;
  HostBuffer host{8 * kPage};
  std::vector<Iommu::Run> runs;
  LegacyDma dma{&iommu};
};

TEST_F(PciLegacyDma, AnEngineWalksItsDescriptorsAndRaisesItsCompletion) {
  describe(0, 3, 1000);
  dma.write32(LegacyDma::kInterruptEnable, 0x80000013);
  const std::vector<std::uint8_t> bytes = pattern(5000, 9);
  // Bytes before the start wait in the FIFO.
  EXPECT_EQ(dma.pushFifo(0, bytes.data(), 1500), 1500u);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 1500u);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel1), 0u);
  dma.write32(LegacyDma::kCsr, 0x1);
  EXPECT_EQ(dma.read32(LegacyDma::kCsr), 0x8u);  // taken, on
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 0u);
  EXPECT_EQ(dma.read32(LegacyDma::kInterruptPending), 0u);
  EXPECT_FALSE(dma.interruptAsserted());
  // The rest completes the chain; what follows stays for the next one.
  EXPECT_EQ(dma.pushFifo(0, bytes.data() + 1500, 3500), 3500u);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 2000u);
  EXPECT_EQ(dma.read32(LegacyDma::kInterruptPending), 0x1u);
  EXPECT_TRUE(dma.interruptAsserted());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(host.data + i * kPage, bytes.data() + i * 1000, 1000), 0) << i;
  EXPECT_EQ(host.data[1000], 0u);  // nothing past a descriptor's count
  EXPECT_EQ(dma.busFaults(), 0u);
  // Acknowledged with a 1; the driver stops the engine.
  dma.write32(LegacyDma::kInterruptPending, 0x1);
  EXPECT_FALSE(dma.interruptAsserted());
  dma.write32(LegacyDma::kCsr, 0x2);
  EXPECT_EQ(dma.read32(LegacyDma::kCsr), 0u);
}

TEST_F(PciLegacyDma, AFullFifoDropsTheRestAndRaisesTheOverflow) {
  dma.setKnobs({false, 4096});
  const std::vector<std::uint8_t> bytes = pattern(6000, 1);
  EXPECT_EQ(dma.pushFifo(1, bytes.data(), 6000), 4096u);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel1), 4096u);
  EXPECT_EQ(dma.read32(LegacyDma::kInterruptPending), 0x20u);
  // A running engine drains as the bytes arrive: no overflow for what it
  // moves on.
  describe(1, 4, 4096);
  dma.write32(LegacyDma::kInterruptPending, 0x20);
  dma.write32(LegacyDma::kCsr, 0x10);
  EXPECT_EQ(dma.pushFifo(1, bytes.data(), 6000), 6000u);
  EXPECT_EQ(dma.read32(LegacyDma::kInterruptPending), 0u);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel1), 0u);
}

// Bytes an engine could not take yet leave the FIFO in the order they came,
// however the chains and the pushes split them.
TEST_F(PciLegacyDma, KeptBytesOpenTheNextChainsInOrder) {
  const std::vector<std::uint8_t> bytes = pattern(6000, 5);
  for (std::size_t at = 0; at < 2500; at += 500) ASSERT_EQ(dma.pushFifo(0, bytes.data() + at, 500), 500u);
  describe(0, 1, 1000);
  dma.write32(LegacyDma::kCsr, 0x1);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 1500u);
  EXPECT_EQ(std::memcmp(host.data, bytes.data(), 1000), 0);
  // More arrives behind what is kept, then a longer chain takes all of it.
  EXPECT_EQ(dma.pushFifo(0, bytes.data() + 2500, 1000), 1000u);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 2500u);
  describe(0, 4, 1000);
  dma.write32(LegacyDma::kCsr, 0x1);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 0u);
  EXPECT_EQ(dma.pushFifo(0, bytes.data() + 3500, 2000), 2000u);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 500u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::memcmp(host.data + i * kPage, bytes.data() + 1000 + i * 1000, 1000), 0) << i;
  EXPECT_EQ(dma.busFaults(), 0u);
}

TEST_F(PciLegacyDma, ResetsStuckBitsAndUnmappedMemory) {
  // The stuck CSR: the bits stay set, the engine never runs.
  dma.setKnobs({true, 1 << 20});
  dma.write32(LegacyDma::kCsr, 0x300 | 0x1);
  EXPECT_EQ(dma.read32(LegacyDma::kCsr), 0x301u);
  dma.write32(LegacyDma::kCsr, 0x302);
  EXPECT_EQ(dma.read32(LegacyDma::kCsr), 0x303u);
  EXPECT_FALSE(dma.engineOn(0));
  // The engine reset clears them (and reads back done).
  dma.setKnobs({});
  dma.write32(LegacyDma::kEngineReset, 1);
  EXPECT_EQ(dma.read32(LegacyDma::kEngineReset), 0u);
  EXPECT_EQ(dma.read32(LegacyDma::kCsr), 0x300u);
  // An engine reset bit stops a running engine; the converter engine's
  // FIFO is emptied, the frame engine keeps the frames it received.
  describe(0, 1, 64);
  dma.write32(LegacyDma::kCsr, 0x301);
  EXPECT_TRUE(dma.engineOn(0));
  const std::vector<std::uint8_t> kept = pattern(96, 3);
  dma.pushFifo(0, kept.data(), 96);
  dma.pushFifo(1, kept.data(), 40);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 32u);
  dma.write32(LegacyDma::kCsr, 0x10300);
  EXPECT_FALSE(dma.engineOn(0));
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel0), 0u);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel1), 40u);
  dma.write32(LegacyDma::kEngineReset, 1);
  EXPECT_EQ(dma.read32(LegacyDma::kFillLevel1), 40u);
  // A descriptor at an address nobody mapped: the bytes are lost, counted.
  dma.write32(LegacyDma::kCsr, 0x300);
  dma.write32(LegacyDma::kTable0, 0x0F000000);
  dma.write32(LegacyDma::kCsr, 0x301);
  const std::vector<std::uint8_t> bytes = pattern(64, 5);
  dma.pushFifo(0, bytes.data(), 64);
  EXPECT_EQ(dma.busFaults(), 1u);
  EXPECT_EQ(dma.read32(LegacyDma::kInterruptPending), 0x1u);
}

// Through the function: a completion raises the line once; the handler's
// clearing of the global enable lowers it.
class PciLegacyFunction : public pcisim::testing::MachineFixture {};

TEST_F(PciLegacyFunction, TheInterruptLineFollowsTheEnabledPendingBits) {
  ASSERT_TRUE(loadBoard());
  pcisim::PciFunction& f = function();
  int services = 0;
  f.interrupt().connect([&] { ++services; });
  HostBuffer host(kPage);
  std::vector<Iommu::Run> runs;
  ASSERT_TRUE(machine.iommu().map(host.data, kPage, 32, &runs));
  ASSERT_TRUE(f.write32(0, LegacyDma::kTable0, static_cast<std::uint32_t>(runs[0].busAddress)));
  ASSERT_TRUE(f.write32(0, LegacyDma::kTable0 + 4, 0xC0000000u | 256));
  ASSERT_TRUE(f.write32(0, LegacyDma::kInterruptEnable, 0x80000013));
  ASSERT_TRUE(f.write32(0, LegacyDma::kCsr, 0x1));
  const std::vector<std::uint8_t> bytes = pattern(256, 2);
  EXPECT_EQ(f.pushFifo(0, bytes.data(), 256), 256u);
  EXPECT_EQ(services, 1);
  EXPECT_TRUE(f.interrupt().isRaised());
  EXPECT_EQ(std::memcmp(host.data, bytes.data(), 256), 0);
  // The handler masks, acknowledges and restores: the line falls and does
  // not rise again for the acknowledged bit.
  ASSERT_TRUE(f.write32(0, LegacyDma::kInterruptEnable, 0x13));
  EXPECT_FALSE(f.interrupt().isRaised());
  ASSERT_TRUE(f.write32(0, LegacyDma::kInterruptPending, 0x1));
  ASSERT_TRUE(f.write32(0, LegacyDma::kInterruptEnable, 0x80000013));
  EXPECT_EQ(services, 1);
  // An overflow while enabled raises it again.
  f.withBoard([](pcisim::BoardModel* b) { b->dma().setKnobs({false, 16}); });
  ASSERT_TRUE(f.write32(0, LegacyDma::kCsr, 0x2));
  EXPECT_EQ(f.pushFifo(0, bytes.data(), 32), 16u);
  EXPECT_EQ(services, 2);
  f.interrupt().disconnect();
}

}  // namespace
