#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "acq_sim/MeasurementBuffer.h"

namespace acq_sim {
namespace {

// 4 blocks of 2 scans of 8 bytes: 64 bytes.
class RingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ring.setup(8, 2, 4, memory.data(), memory.size())); }
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(64);
  MeasurementBuffer ring;
};

TEST_F(RingTest, FillsAndEmptiesAcrossTheFullRing) {
  EXPECT_EQ(ring.writeCursor().position, ring.base());
  EXPECT_EQ(ring.readCursor().position, ring.base());
  EXPECT_TRUE(ring.lastMoveWasRead());
  EXPECT_EQ(ring.freeSpace(), 64);
  EXPECT_EQ(ring.freeScans(), 8u);
  EXPECT_EQ(ring.usedBlocks(), 0u);

  ring.advanceWritePosition(3);
  EXPECT_EQ(ring.freeScans(), 5u);
  EXPECT_EQ(ring.freeBlocks(), 3);  // one whole block used
  EXPECT_EQ(ring.usedBlocks(), 1u);
  EXPECT_EQ(ring.blocksToEnd(), 2u);  // 40 bytes to the end hold two whole blocks

  ring.advanceWritePosition(5);  // equal positions, flag set: full
  EXPECT_EQ(ring.writeCursor().position, ring.readCursor().position);
  EXPECT_EQ(ring.freeSpace(), 0);
  EXPECT_EQ(ring.freeScans(), 0u);
  EXPECT_EQ(ring.usedBlocks(), 4u);
  EXPECT_EQ(ring.freeBlocks(), 0);

  ring.advanceReadPosition(8);
  EXPECT_EQ(ring.freeSpace(), 64);
  EXPECT_EQ(ring.usedBlocks(), 0u);

  ring.advanceReadPosition(5);
  EXPECT_EQ(ring.readBlockIndex(), 2u);
  ring.setReadPosition(ring.base());  // the flag stays as the last advance left it
  EXPECT_TRUE(ring.lastMoveWasRead());
}

TEST_F(RingTest, AdvanceWrapsIntoTheRingForAnyStep) {
  struct Case {
    std::uint64_t from, step, expected;
  };
  const Case cases[] = {
      {0, 8, 8}, {56, 8, 0}, {48, 24, 8}, {63, 1, 0}, {8, 64, 8}, {8, 64 * 3 + 40, 48}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    MeasurementBuffer::Cursor cursor{&ring, ring.base() + c.from};
    EXPECT_EQ(MeasurementBuffer::advance(cursor, c.step) - ring.base(), static_cast<std::ptrdiff_t>(c.expected))
        << "from " << c.from << " by " << c.step;
  }
}

TEST(RingSetup, RefusedSetUpsLeaveNoUsableRing) {
  std::vector<std::uint8_t> memory(64);
  MeasurementBuffer ring;
  EXPECT_FALSE(ring.isSetUp());

  EXPECT_FALSE(ring.setup(8, 2, 4, memory.data(), 63));
  EXPECT_EQ(ring.capacity(), 0u);
  EXPECT_EQ(ring.scanSize(), 8u);  // the geometry stays
  EXPECT_EQ(ring.blockCount(), 4u);

  EXPECT_FALSE(ring.setup(8, 2, 4, nullptr, 64));
  EXPECT_FALSE(ring.isSetUp());

  // A product beyond 64 bits is no capacity at all.
  EXPECT_FALSE(ring.setup(1ull << 32, 1ull << 32, 2, memory.data(), memory.size()));
  EXPECT_EQ(ring.capacity(), 0u);

  // A ring that was usable and is then refused must not keep its memory with
  // no capacity: its users would otherwise step through it forever.
  ASSERT_TRUE(ring.setup(8, 2, 4, memory.data()));
  EXPECT_TRUE(ring.isSetUp());
  EXPECT_FALSE(ring.setup(8, 2, 8, memory.data(), memory.size()));
  EXPECT_FALSE(ring.isSetUp());
  ring.advanceWritePosition(3);
  EXPECT_EQ(ring.writeCursor().position, nullptr);

  EXPECT_TRUE(ring.setup(0, 0, 0, nullptr, 0));  // an empty ring without memory is accepted
  EXPECT_FALSE(ring.isSetUp());
}

// Memory with no ring on it is refused like memory that is too short: a ring
// that counted as set up with no capacity would be divided by a zero scan
// size and never advance.
TEST(RingSetup, ZeroGeometryOverMemoryIsRefused) {
  std::vector<std::uint8_t> memory(64);
  const struct {
    std::uint64_t scanSize, blockSize, blockCount;
  } geometries[] = {{0, 2, 4}, {8, 0, 4}, {8, 2, 0}, {0, 0, 0}};
  for (const auto& g : geometries) {
    MeasurementBuffer ring;
    ASSERT_TRUE(ring.setup(8, 2, 4, memory.data()));
    EXPECT_FALSE(ring.setup(g.scanSize, g.blockSize, g.blockCount, memory.data(), memory.size()))
        << g.scanSize << "x" << g.blockSize << "x" << g.blockCount;
    EXPECT_FALSE(ring.isSetUp());
    EXPECT_EQ(ring.capacity(), 0u);
    EXPECT_EQ(ring.blockSize(), g.blockSize);  // the geometry stays
    EXPECT_FALSE(ring.setup(g.scanSize, g.blockSize, g.blockCount, memory.data()));
    EXPECT_FALSE(ring.isSetUp());
    // Without memory the same geometry only records the numbers.
    EXPECT_TRUE(ring.setup(g.scanSize, g.blockSize, g.blockCount, nullptr, 0));
    EXPECT_FALSE(ring.isSetUp());
  }
}

TEST(RingSetup, ClearZeroesTheWholeCapacity) {
  std::vector<std::uint8_t> memory(40, 0xAA);
  MeasurementBuffer ring;
  ASSERT_TRUE(ring.setup(4, 2, 4, memory.data(), memory.size()));
  ring.clear();
  EXPECT_EQ(std::count(memory.begin(), memory.begin() + 32, 0), 32);
  EXPECT_EQ(memory[32], 0xAA);  // beyond the capacity
}

// Both rings sit inside guard bytes; the copy must take every unread scan
// exactly once and write nothing outside the destination ring.
TEST(RingCopy, CopiesWrappedDataIntoWrappedRoomExactlyOnce) {
  constexpr std::size_t kGuard = 16;
  constexpr std::uint8_t kFence = 0xEE;
  std::vector<std::uint8_t> source(kGuard + 5 * 4 + kGuard, kFence);
  std::vector<std::uint8_t> target(kGuard + 7 * 4 + kGuard, kFence);
  MeasurementBuffer from, to;
  ASSERT_TRUE(from.setup(4, 1, 5, source.data() + kGuard));
  ASSERT_TRUE(to.setup(4, 1, 7, target.data() + kGuard));

  // Source holds scans 1..4 from scan slot 3 on, wrapping after slot 4.
  from.advanceWritePosition(3);
  from.advanceReadPosition(3);
  for (std::uint8_t scan = 1; scan <= 4; ++scan) {
    std::uint8_t* at = from.writeCursor().position;
    std::fill(at, at + 4, scan);
    from.advanceWritePosition(1);
  }
  // Destination has slots 1..3 unread and 4 free slots from slot 4 on,
  // wrapping after slot 6.
  to.advanceWritePosition(4);
  to.advanceReadPosition(1);
  ASSERT_EQ(to.freeScans(), 4u);

  const std::uint8_t* sourceRead = from.readCursor().position;
  const std::uint8_t* targetWrite = to.writeCursor().position;
  EXPECT_EQ(from.copyTo(to), 4u);
  const std::uint8_t* ring = target.data() + kGuard;
  const std::size_t slots[] = {4, 5, 6, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t b = 0; b < 4; ++b) EXPECT_EQ(ring[slots[i] * 4 + b], i + 1) << "slot " << slots[i];
  }
  EXPECT_EQ(std::count(target.begin(), target.begin() + kGuard, kFence), static_cast<long>(kGuard));
  EXPECT_EQ(std::count(target.end() - kGuard, target.end(), kFence), static_cast<long>(kGuard));
  EXPECT_EQ(from.readCursor().position, sourceRead);  // no cursor moved
  EXPECT_EQ(to.writeCursor().position, targetWrite);

  // A destination with fewer free scans takes only what fits.
  to.advanceWritePosition(4);
  EXPECT_EQ(from.copyTo(to), 0u);
}

TEST(RingCopy, NarrowerDestinationScansAreNeverOverrun) {
  std::vector<std::uint8_t> source(4 * 8, 0x11);
  std::vector<std::uint8_t> target(16 + 2 * 6 + 16, 0xEE);
  MeasurementBuffer from, to;
  ASSERT_TRUE(from.setup(8, 1, 4, source.data()));
  ASSERT_TRUE(to.setup(2, 1, 6, target.data() + 16));  // 12 bytes: one 8-byte scan fits
  from.advanceWritePosition(4);
  EXPECT_EQ(from.copyTo(to), 1u);
  EXPECT_EQ(std::count(target.begin() + 16 + 12, target.end(), 0xEE), 16);
}

}  // namespace
}  // namespace acq_sim
