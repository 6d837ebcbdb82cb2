// The counter tables of the second-generation chassis controller: the same
// for every channel, DI1 to DI8 selecting 0 to 7.
#include <gtest/gtest.h>

#include "CounterTablesCC2.h"

namespace {

using namespace param_update_cnt;

TEST(CounterTablesCC2, TheDigitalInputsSelectTheirIndex) {
  const SourceSelectMap map = sourceMapCC2();
  EXPECT_EQ(map.size(), 14u);
  const struct {
    std::uint32_t source;
    std::uint16_t entry;
  } cases[] = {{32, 0},      {35, 3},       {39, 7},
               {10, 0x000A}, {14, 0x000E},  {31, 0x0013},
               {12, 0x0140}, {240, 0x0100}, {kCntNotSupported, 0x0140}};
  for (const auto& c : cases) {
    ASSERT_EQ(map.count(c.source), 1u) << c.source;
    EXPECT_EQ(map.at(c.source), c.entry) << c.source;
  }
  // No front-panel inputs, no PPS.
  for (std::uint32_t absent : {20u, 21u, 22u, 40u, 41u}) EXPECT_EQ(map.count(absent), 0u) << absent;
}

}  // namespace
