// The counter strategies: the standard maps, the empty ones, and the names
// the back-end factory knows them by.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "ParamUpdateCntItf.h"

namespace {

using namespace param_update_cnt;

// The table holds eleven entries: the eight of the standard strategy and the three that
// counterSourcesWith adds to them.
TEST(CounterStrategies, StandardMapsAreTheSameForEveryChannel) {
  const ChannelUpdateCntStd standard(2);
  const struct {
    std::uint32_t source;
    std::uint16_t entry;
  } cases[] = {{kCntNotSupported, 0x0140},
               {12, 0x0140},
               {240, 0x0100},
               {10, 0x000A},
               {14, 0x000E},
               {26, 0x0013},
               {20, 0x0000},
               {21, 0x0001},
               {22, 0x0002},
               {43, 0x0000},
               {44, 0x0000}};
  for (int channel : {0, 7, 15}) {
    const SourceSelectMap map = standard.getSourceSelectMap(channel);
    // The equal size rules out an extra entry, which the lookups below would miss.
    EXPECT_EQ(map.size(), std::size(cases));
    for (const auto& c : cases) {
      ASSERT_EQ(map.count(c.source), 1u) << c.source;
      EXPECT_EQ(map.at(c.source), c.entry) << c.source;
    }
  }
  EXPECT_EQ(standard.getInvertSelectMap(), (InvertSelectMap{{0, 0x80}, {1, 0xC0}, {kCntNotSupported, 0xC0}}));
  // Each call hands out its own copy.
  SourceSelectMap copy = standard.getSourceSelectMap(0);
  // Emptying the copy must not reach the static map behind the strategy, or later calls would hand
  // out nothing.
  copy.clear();
  EXPECT_FALSE(standard.getSourceSelectMap(0).empty());
  EXPECT_EQ(standard.boardIndex(), 2);
  EXPECT_EQ(standard.familyResult(), 0);
}

// CntUpdate_CAN is not in the table: its creator looks up the board's listing name through the
// board manager, and this test creates none.
TEST(CounterStrategies, NamesMakeTheirStrategiesWithoutRegardToCase) {
  // The factories are shared by the whole program, so they are reset before the test and again at
  // its end, which keeps its registrations from other tests.
  resetBackendFactories();
  registerChannelUpdateCnt();
  const struct {
    const char* name;
    bool standard;
    int familyResult;
  } cases[] = {{"cntupdate_std", true, 0},  {"CNTUPDATE_BASE", true, 0}, {"CntUpdate_DI", true, 0},
               {"CntUpdate_CNT", true, 0},  {"CntUpdate_DACC", true, 0}, {"CntUpdate_CAN_FD", true, 0},
               {"CntUpdate_NONE", false, 0}};
  for (const auto& c : cases) {
    const auto made = backendFactories().channelUpdateCnt.create(4, true, c.name);
    ASSERT_TRUE(made) << c.name;
    EXPECT_EQ(made->boardIndex(), 4);
    // An empty source map is what tells ChannelUpdateCntNone from the standard strategy here.
    EXPECT_EQ(made->getSourceSelectMap(0).empty(), !c.standard) << c.name;
    EXPECT_EQ(made->familyResult(), c.familyResult) << c.name;
  }
  EXPECT_FALSE(backendFactories().channelUpdateCnt.create(4, true, "CntUpdate_Other"));
  // Registered by its board family, not here.
  EXPECT_FALSE(backendFactories().channelUpdateCnt.create(4, true, "CntUpdate_52XX_LV_ACC"));
  // Names are not trimmed: a leading space turns a known name into an unknown one.
  EXPECT_FALSE(backendFactories().channelUpdateCnt.create(4, true, " CntUpdate_STD"));
  EXPECT_FALSE(backendFactories().channelUpdateCnt.create(4, false, ""));
  resetBackendFactories();
}

}  // namespace
