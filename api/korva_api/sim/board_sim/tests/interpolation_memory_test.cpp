// The FPGA's linearization memory, bound to a bare register file: pages
// written through the control and data registers, the enable bits, the
// boards that have it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board_sim/InterpolationMemorySim.h"
#include "bound_block.h"

namespace {

class InterpolationMemoryTest : public sim::testing::BoundBlockTest<sim::InterpolationMemorySim> {
 protected:
  // Selects the page of point `first` for the channels of `mask` and
  // writes its eight points p = first .. first + 7 as value(p).
  template <class Value>
  void writePage(std::uint32_t first, std::uint32_t mask, std::uint32_t enabled, Value value) {
    write(0x250, 0xFF000000u | (first << 16) | (mask << 8) | enabled);
    for (std::uint32_t k = 0; k < 8; ++k) write(0x254 + 4 * k, static_cast<std::uint32_t>(value(first + k)));
  }
  struct Channel {
    bool enabled = false;
    std::vector<std::int32_t> points;
  };
  Channel channel(std::int32_t h) const {
    pugi::xml_document doc;
    block.describe(doc, h);
    const pugi::xml_node element = doc.child("InterpolationMemory");
    Channel c;
    c.enabled = element.attribute("Enabled").as_bool();
    std::istringstream text(element.text().get());
    for (std::int32_t v = 0; text >> v;) c.points.push_back(v);
    return c;
  }
};

TEST_F(InterpolationMemoryTest, PagesFillTheSelectedChannelsAndTheLastWriteEnables) {
  bind(3);
  // Channels 2 and 5 together, every page; point p holds -p.
  for (std::uint32_t first = 0; first < 128; first += 8)
    writePage(first, 0x24, 0x01, [](std::uint32_t p) { return -static_cast<std::int32_t>(p); });
  write(0x250, 0x01 | 0x04);  // channel 2 enabled, channel 0's bit kept
  for (const std::int32_t h : {2, 5}) {
    const Channel c = channel(h);
    ASSERT_EQ(c.points.size(), 128u) << h;
    for (std::int32_t p = 0; p < 128; ++p) EXPECT_EQ(c.points[p], -p) << h << " " << p;
  }
  EXPECT_TRUE(channel(2).enabled);
  EXPECT_FALSE(channel(5).enabled);
  EXPECT_TRUE(channel(0).enabled);
  EXPECT_EQ(channel(0).points, std::vector<std::int32_t>(128, 0)) << "not selected: not written";

  // Leaving the page (no marker) makes the data registers write nothing;
  // clearing an enable bit keeps the points.
  write(0x250, 0x00000400u | 0x01);
  write(0x254, 0x7FFFFFFF);
  EXPECT_EQ(channel(2).points[0], 0);
  EXPECT_FALSE(channel(2).enabled);
  EXPECT_EQ(channel(2).points[127], -127);

  // A page past the memory's end writes nothing beyond it.
  writePage(124, 0x04, 0, [](std::uint32_t p) { return static_cast<std::int32_t>(p) * 1000; });
  EXPECT_EQ(channel(2).points[127], 127000);
  EXPECT_EQ(channel(2).points[123], -123);

  block.resetRegisters();
  EXPECT_EQ(channel(2).points, std::vector<std::int32_t>(128, 0));
  EXPECT_FALSE(channel(0).enabled);
}

TEST_F(InterpolationMemoryTest, OnlyTheFamiliesWithTheMemoryHaveIt) {
  for (const std::int32_t archetype : {3, 19, 1, 4}) {
    SCOPED_TRACE(archetype);
    bind(archetype);
    const bool has = archetype == 3 || archetype == 19;
    EXPECT_EQ(block.onBoard(), has);
    writePage(0, 0x01, 0x01, [](std::uint32_t p) { return static_cast<std::int32_t>(p) + 1; });
    EXPECT_EQ(channel(0).points[7], has ? 8 : 0);
  }
}

}  // namespace
