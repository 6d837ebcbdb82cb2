// The byte ring as the data client drives it: commits and consumes around
// the end, overflow, resizes, and the counts after every step.
#include "uni/ring_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

void expectConsistent(const uni::RingBuffer& ring) {
  EXPECT_EQ(ring.freeSpace() + ring.used(), ring.capacity());
  if (ring.capacity() == 0) return;
  EXPECT_GE(ring.writePosition(), ring.begin());
  EXPECT_LT(ring.writePosition(), ring.end());
  EXPECT_GE(ring.readPosition(), ring.begin());
  EXPECT_LT(ring.readPosition(), ring.end());
}

TEST(RingBuffer, FillsOverflowsAndEmpties) {
  uni::RingBuffer ring;
  ASSERT_TRUE(ring.resize(8));
  ring.commitWrite(8);
  EXPECT_EQ(ring.freeSpace(), 0u);
  EXPECT_EQ(ring.used(), 8u);
  EXPECT_EQ(ring.writePosition(), ring.begin());
  EXPECT_EQ(ring.writePosition(), ring.readPosition());
  expectConsistent(ring);

  ring.commitWrite(3);
  EXPECT_TRUE(ring.overflow());
  EXPECT_EQ(ring.freeSpace(), 0u);
  expectConsistent(ring);

  ring.consume(8);
  EXPECT_EQ(ring.freeSpace(), 8u);
  EXPECT_EQ(ring.readPosition(), ring.writePosition());
  EXPECT_TRUE(ring.overflow()) << "until clear or another capacity";
  expectConsistent(ring);
  ring.clear();
  EXPECT_FALSE(ring.overflow());
}

TEST(RingBuffer, PositionsWrapAtTheEndAndNeverLeaveTheStorage) {
  const struct {
    std::uint64_t before;  // bytes committed and consumed first
    std::uint64_t commit;
    std::uint64_t consume;
    std::ptrdiff_t write;  // expected offsets from the start
    std::ptrdiff_t read;
    std::uint64_t used;
  } cases[] = {
      {6, 5, 0, 3, 6, 5},  // two before the end, five on: start + 3
      {6, 2, 0, 0, 6, 2},  // exactly to the end wraps to the start
      {6, 8, 0, 6, 6, 8},  // the whole ring
      {6, 9, 0, 6, 6, 8},  // beyond it: full, overflow
      {6, 5, 3, 3, 1, 2},  // reading across the end
      {6, 5, 9, 3, 3, 0},  // more than is used: empty, positions equal
      {6, 0, std::numeric_limits<std::uint64_t>::max(), 6, 6, 0},
      {6, std::numeric_limits<std::uint64_t>::max(), 0, 6, 6, 8},
  };
  for (const auto& c : cases) {
    uni::RingBuffer ring;
    ASSERT_TRUE(ring.resize(8));
    ring.commitWrite(c.before);
    ring.consume(c.before);
    ring.commitWrite(c.commit);
    ring.consume(c.consume);
    EXPECT_EQ(ring.writePosition() - ring.begin(), c.write) << c.commit << "/" << c.consume;
    EXPECT_EQ(ring.readPosition() - ring.begin(), c.read) << c.commit << "/" << c.consume;
    EXPECT_EQ(ring.used(), c.used) << c.commit << "/" << c.consume;
    expectConsistent(ring);
  }
}

TEST(RingBuffer, ResizeKeepsEmptiesOrFrees) {
  uni::RingBuffer ring;
  ASSERT_TRUE(ring.resize(8));
  std::memcpy(ring.writePosition(), "abcde", 5);
  ring.commitWrite(5);
  std::uint8_t* storage = ring.begin();

  EXPECT_TRUE(ring.resize(8));
  EXPECT_EQ(ring.used(), 5u) << "the same capacity keeps the contents";
  EXPECT_EQ(ring.begin(), storage);
  EXPECT_EQ(std::memcmp(ring.readPosition(), "abcde", 5), 0);

  // A size no allocation can give: the ring stays as it was.
  EXPECT_FALSE(ring.resize(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(ring.capacity(), 8u);
  EXPECT_EQ(ring.used(), 5u);
  EXPECT_EQ(std::memcmp(ring.readPosition(), "abcde", 5), 0);

  ring.commitWrite(9);
  ASSERT_TRUE(ring.overflow());
  EXPECT_TRUE(ring.resize(16));
  EXPECT_EQ(ring.capacity(), 16u);
  EXPECT_EQ(ring.used(), 0u) << "another capacity empties";
  EXPECT_FALSE(ring.overflow());
  expectConsistent(ring);

  EXPECT_TRUE(ring.resize(0));
  EXPECT_EQ(ring.begin(), nullptr);
  EXPECT_EQ(ring.capacity(), 0u);
  ring.commitWrite(1);
  EXPECT_TRUE(ring.overflow()) << "no storage: any commit overflows";
  ring.consume(1);
  expectConsistent(ring);
}

}  // namespace
