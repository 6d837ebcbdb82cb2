// The input rings of simulated boards as the library sets them up, and the
// synchronised start and stop of a group beside boards that are not in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "input_ring_fixture.h"

namespace sim::testing {
namespace {

TEST_F(InputRingTest, SetUpAgainWhileAcquiringIsRefused) {
  installRingBoards(1);
  std::vector<std::uint8_t> first(kRingBytes, 0xAB), second(kRingBytes, 0xAB);
  ASSERT_EQ(layRing(0, first), ApiSuccess);
  ASSERT_EQ(startAlone(0), ApiSuccess);

  EXPECT_EQ(layRing(0, second), ApiFailed);
  EXPECT_EQ(layRing(0, first, kRingScanBytes, kRingBlockScans, 2), ApiFailed);  // not even over the same memory
  EXPECT_EQ(ringAddress(0), reinterpret_cast<std::uint64_t>(first.data()));
  counter->advance(kRingBlockTicks);
  EXPECT_EQ(waitingScans(0), kRingBlockScans);  // the running ring carries on where it was
  std::uint64_t read = 0;
  ASSERT_EQ(system->inputReadPosition(0, 0, &read), ApiSuccess);
  EXPECT_EQ(read, reinterpret_cast<std::uint64_t>(first.data()));
  EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](std::uint8_t byte) { return byte == 0xAB; }));

  ASSERT_EQ(system->stopAcquisition(0), ApiSuccess);
  ASSERT_EQ(layRing(0, second), ApiSuccess);  // stopped: the ring moves to the new memory
  EXPECT_EQ(ringAddress(0), reinterpret_cast<std::uint64_t>(second.data()));
  EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](std::uint8_t byte) { return byte == 0; }));
}

TEST_F(InputRingTest, ZeroGeometryOverMemoryIsRefused) {
  installRingBoards(1);
  std::vector<std::uint8_t> memory(kRingBytes);
  const struct {
    std::uint32_t scanBytes, blockScans, blocks;
  } geometries[] = {{0, kRingBlockScans, kRingBlocks}, {kRingScanBytes, 0, kRingBlocks}, {kRingScanBytes, 8, 0}};
  for (const auto& g : geometries) {
    ASSERT_EQ(layRing(0, memory), ApiSuccess);
    EXPECT_EQ(layRing(0, memory, g.scanBytes, g.blockScans, g.blocks), ApiFailed)
        << g.scanBytes << "x" << g.blockScans << "x" << g.blocks;
    EXPECT_FALSE(KorvaSystemSim::ringOf(system->getBoardSim(0), 0)->isSetUp());
    EXPECT_EQ(ringAddress(0), 0u);
  }
  // Without memory the geometry alone is still taken, as the library sets it
  // before it has a ring.
  EXPECT_EQ(system->initDmaBuffer(0, 0, 0, kRingScanBytes, kRingBlockScans, 0), ApiSuccess);
}

// Board 2 runs on its own and board 3 was never armed; the group of boards 0
// and 1 starts and stops beside them.
TEST_F(InputRingTest, GroupStartAndStopLeaveOtherBoardsAlone) {
  installBoardsWithRings(4);
  makeGroupOfZeroAndOne();
  ASSERT_EQ(startAlone(2), ApiSuccess);
  counter->advance(kRingBlockTicks);
  ASSERT_EQ(waitingScans(2), kRingBlockScans);

  for (std::int32_t b : {0, 1}) ASSERT_EQ(system->prepareAcquisition(b), ApiSuccess);
  ASSERT_EQ(system->startAcquisition(1), ApiSuccess);
  EXPECT_TRUE(acquires(0));
  EXPECT_TRUE(acquires(1));
  EXPECT_FALSE(acquires(3));
  EXPECT_EQ(waitingScans(2), kRingBlockScans);  // its scans are still waiting

  counter->advance(kRingBlockTicks);
  EXPECT_EQ(waitingScans(1), kRingBlockScans);
  EXPECT_EQ(waitingScans(0), kRingBlockScans);  // on the leader's time
  ASSERT_EQ(system->stopAcquisition(1), ApiSuccess);
  EXPECT_FALSE(acquires(0));
  EXPECT_FALSE(acquires(1));
  EXPECT_TRUE(acquires(2));
  EXPECT_EQ(waitingScans(2), 2 * kRingBlockScans);
}

}  // namespace
}  // namespace sim::testing
