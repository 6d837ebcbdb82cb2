/*
 * Writes samples from the digital, counter, sub-counter and buffer-position generators into small
 * rings and reads the exact words back. A generate call starts at the ring's write position and
 * leaves it there, so a test that wants one stretch after another advances the ring itself, and
 * one that does not overwrites the same scans. The digital generator carries its pattern over from
 * call to call, while the sub-counter starts over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestRing.h"
#include "acq_sim/DigitalSampleGenerators.h"
#include "acq_sim/GeneratorParameters.h"

namespace acq_sim {
namespace {

using test::entry;
using test::FakeTimeBase;
using test::TestRing;

// Scans are counted from the ring's start, not from its write position, so the result also covers
// what calls before an advance wrote.
std::vector<std::uint32_t> column(const TestRing& ring, std::uint64_t scans, std::uint64_t offset, unsigned bytes) {
  std::vector<std::uint32_t> values;
  for (std::uint64_t scan = 0; scan < scans; ++scan) values.push_back(ring.read(scan, offset, bytes));
  return values;
}

TEST(DigitalGenerator, RunningPatternToggles) {
  FakeTimeBase time;
  TestRing ring(1, 10);
  DefaultDigitalSampleGenerator digital({entry(3, 0, 0, 8)}, time);
  EXPECT_FALSE(digital.setParameter("SET_TOGGLE_INTERVAL", "3"));  // stored all the same
  EXPECT_EQ(digital.getParameter("set_toggle_interval"), "3");
  digital.generate(ring.ring, 10);
  // The first sample, 0x00, stands alone; the levels after it last three samples each: 1 to 3, 4
  // to 6 and 7 to 9.
  EXPECT_EQ(column(ring, 10, 0, 1),
            (std::vector<std::uint32_t>{0x00, 0xFF, 0xFF, 0xFF, 0x7E, 0x7E, 0x7E, 0xFD, 0xFD, 0xFD}));
}

TEST(DigitalGenerator, SplitCallsContinueTheSameSequence) {
  FakeTimeBase time;
  TestRing whole(1, 20), pieces(1, 20);
  DefaultDigitalSampleGenerator one({entry(3, 0, 0, 8)}, time), other({entry(3, 0, 0, 8)}, time);
  one.setParameter("SET_TOGGLE_INTERVAL", "3");
  other.setParameter("SET_TOGGLE_INTERVAL", "3");
  one.generate(whole.ring, 20);
  // The seams fall at samples 4, 5 and 12: the first on a toggle, the other two inside a
  // three-sample level, so the count within a level must survive a call as well.
  for (std::uint64_t step : {4u, 1u, 7u, 8u}) {
    other.generate(pieces.ring, step);
    pieces.ring.advanceWritePosition(step);
  }
  EXPECT_EQ(whole.memory, pieces.memory);
}

TEST(DigitalGenerator, ValueListAndWidths) {
  FakeTimeBase time;
  TestRing ring(4, 5);
  DefaultDigitalSampleGenerator listed({entry(3, 0, 0, 16)}, time);
  EXPECT_FALSE(listed.setParameter("ADD_VALUE", "15"));
  EXPECT_FALSE(listed.setParameter("ADD_VALUE", "240"));
  EXPECT_EQ(listed.getParameter("ADD_VALUE"), "");
  listed.generate(ring.ring, 5);
  // The sequence opens with 0 and then alternates between the listed values, 15 (0x0F) and 240
  // (0xF0), with the upper byte coming out as 0xFF.
  EXPECT_EQ(column(ring, 5, 0, 2), (std::vector<std::uint32_t>{0, 0xFF0F, 0xFFF0, 0xFF0F, 0xFFF0}));

  // A 12-bit sample keeps the word's upper 20 bits.
  TestRing packed(4, 2, 0xA5);
  DefaultDigitalSampleGenerator twelve({entry(3, 0, 0, 12)}, time);
  twelve.generate(packed.ring, 2);
  EXPECT_EQ(packed.read(0, 0, 4), 0xA5A5A000u);
  EXPECT_EQ(packed.read(1, 0, 4), 0xA5A5AFFFu);

  listed.reset();
  EXPECT_EQ(listed.getParameter("SET_TOGGLE_INTERVAL"), "1");
  EXPECT_THROW(listed.setParameter("SET_TOGGLE_INTERVAL", "-1"), ParameterConversionError);
}

TEST(DigitalGenerator, ZeroToggleIntervalHoldsTheLevel) {
  FakeTimeBase time;
  TestRing ring(1, 4, 0x33);
  DefaultDigitalSampleGenerator digital({entry(3, 0, 0, 8)}, time);
  digital.generate(ring.ring, 2);  // 0x00, 0xFF; the level is then 0x7E
  digital.setParameter("SET_TOGGLE_INTERVAL", "0");
  ring.ring.advanceWritePosition(2);
  digital.generate(ring.ring, 2);
  EXPECT_EQ(column(ring, 4, 0, 1), (std::vector<std::uint32_t>{0x00, 0xFF, 0x7E, 0x7E}));
}

TEST(CounterGenerators, CounterSubCounterAndBufferPosition) {
  FakeTimeBase time;
  TestRing ring(8, 5);
  DefaultCounterSampleGenerator counter({entry(1, 0, 0, 16), entry(1, 0, 32, 16)}, time);
  ASSERT_TRUE(counter.setParameter("SET_INCREMENT", "3"));
  ASSERT_TRUE(counter.setParameter("set_divider", "2"));
  // Here false is a refusal: the divider stays 2.
  EXPECT_FALSE(counter.setParameter("SET_DIVIDER", "0"));
  EXPECT_EQ(counter.getParameter("SET_DIVIDER"), "2");
  // The count goes up by 3 for each entry, not for each scan, and is divided on output: 0, 3, 6, 9
  // over 2 truncate to 0, 1, 3, 4.
  counter.generate(ring.ring, 2);  // 16-bit entries still get whole words
  EXPECT_EQ(ring.read(0, 0, 4), 0u);
  EXPECT_EQ(ring.read(0, 4, 4), 1u);
  EXPECT_EQ(ring.read(1, 0, 4), 3u);
  EXPECT_EQ(ring.read(1, 4, 4), 4u);

  // The lowest counter over -1 stays defined.
  DefaultCounterSampleGenerator edge({entry(1, 0, 0, 32)}, time);
  edge.setParameter("SET_INCREMENT", "-2147483648");
  edge.setParameter("SET_DIVIDER", "-1");
  // In the second scan -2147483648 / -1 would be 2147483648, one more than a signed 32-bit integer
  // holds; the word expected is its low 32 bits.
  edge.generate(ring.ring, 2);
  EXPECT_EQ(ring.read(1, 0, 4), 0x80000000u);

  TestRing sub(4, 3);
  DefaultSubCounterSampleGenerator subCounter({entry(2, 0, 0, 32)}, time);
  subCounter.generate(sub.ring, 3);
  EXPECT_EQ(column(sub, 3, 0, 4), (std::vector<std::uint32_t>{0x50000050, 0x20000050, 0x50000050}));
  subCounter.generate(sub.ring, 2);  // each call begins again with the even word
  EXPECT_EQ(sub.read(1, 0, 4), 0x20000050u);
  EXPECT_EQ(sub.read(0, 0, 4), 0x50000050u);

  TestRing marks(4, 18);
  BufferPosSampleGenerator position({entry(0, 0, 0, 32)}, time);
  position.generate(marks.ring, 18);
  // The top byte counts scans from 1 to 16 and wraps: scan 15 has 0x10, scan 16 has 0x01. Scan 0
  // is the exception, with 0 in place of 1.
  EXPECT_EQ(marks.read(0, 0, 4), 0u);
  EXPECT_EQ(marks.read(1, 0, 4), 0x02000000u);
  EXPECT_EQ(marks.read(2, 0, 4), 0x03000000u);
  EXPECT_EQ(marks.read(15, 0, 4), 0x10000000u);
  EXPECT_EQ(marks.read(16, 0, 4), 0x01000000u);
  EXPECT_FALSE(position.hasParameter("ANY"));
}

}  // namespace
}  // namespace acq_sim
