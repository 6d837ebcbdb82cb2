// The driver's Avalon DMA path over the Avalon function's own FIFO and
// engine models: both sides follow one register map, so the packets the
// board's acquisition pushes reach host memory through the IOMMU, whole
// and in order, across the board ring's end, with either engine, and the
// function gives back the board memory the driver has moved.
#include "avalon_model_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kos/clock.h"
#include "kos/test_fatal.h"
#include "sample_fakes.h"

namespace {

TEST(AvalonModelPath, PacketsReachHostMemoryWholeAndInOrderAcrossTheRingEnd) {
  for (bool sgdma : {false, true}) {
    SCOPED_TRACE(sgdma ? "SGDMA" : "mSGDMA");
    kos::ManualClock clock;
    kos::FatalTrap trap;
    constexpr std::uint32_t kRingBytes = 0x3000, kPacket = 64, kPackets = 40, kRounds = 10;
    korva_test::AvalonModelPath path(0, kRingBytes - 1, sgdma);
    korva_test::LockedBuffer host(kRounds * kPackets * kPacket);
    path.ch()->ops->start_session(path.ch(), 4, kPacket, 1);
    std::vector<std::uint8_t> sent;
    for (std::uint32_t round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      std::vector<std::uint8_t> packets(kPackets * kPacket);
      for (std::size_t i = 0; i < packets.size(); ++i)
        packets[i] = static_cast<std::uint8_t>(sent.size() + i + (sent.size() + i) / 251);
      ASSERT_TRUE(path.produce(packets.data(), kPackets, kPacket));
      sent.insert(sent.end(), packets.begin(), packets.end());
      ASSERT_EQ(path.ch()->ops->bytes_available(path.ch()), packets.size());
      korva::t_ring_chunks r;
      r.count = 1;
      r.chunk[0] = {round * packets.size(), packets.size()};
      ASSERT_TRUE(path.move(&host.mem, r));
      EXPECT_EQ(path.fifo_reg(korva::FIFO_DRIVER_PTR), (round + 1) * packets.size() % kRingBytes);
      EXPECT_EQ(path.ch()->ops->bytes_available(path.ch()), 0u);
      EXPECT_EQ(path.pages_held(), 0u);  // moved, so given back
    }
    EXPECT_EQ(0, std::memcmp(host.address, sent.data(), sent.size()));
    EXPECT_EQ(path.completions, kRounds);
    EXPECT_EQ(path.dma.busFaults(), 0u);
    path.ch()->ops->stop_session(path.ch());
    EXPECT_EQ(clock.lockHoldBreaches(), 0u);
  }
}

}  // namespace
