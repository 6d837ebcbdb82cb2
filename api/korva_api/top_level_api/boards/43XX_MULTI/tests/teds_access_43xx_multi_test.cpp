// The TEDS access of the 43XX_MULTI boards on a recording bus: a channel
// that is no IEPE channel is only routed to, with no pause and nothing to
// put back; a channel beyond the variant is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "TEDSHWAccess_hsmulti.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

class TedsAccess43xxMultiTest : public TransportBringUpFixture {
 protected:
  void SetUp() override {
    TransportBringUpFixture::SetUp();
    g_boardProps[0].TypeInfo.BaseVersion = 4;
    g_boardProps[0].FeatureInfo.Declared.AI = 4;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 4;
    ASSERT_NO_FATAL_FAILURE(describeUpdaters("<AiUpdateType>AiUpdate_43xx_MULTI</AiUpdateType>"));
  }
  static BOARD_AI_CHANNEL_PROP& channel(int c) { return g_boardProps[0].AiChnProp[c]; }
};

TEST_F(TedsAccess43xxMultiTest, AVoltageChannelIsOnlyRoutedTo) {
  channel(3).Used = 1;
  channel(3).Mode = 1;
  channel(3).InputType = 2;
  teds::TEDSHWAccess_hsmulti access;
  EXPECT_EQ(access.prepareHardware(0, 3), 0);
  EXPECT_EQ(transport->calls, std::vector<std::string>{"writeByte(112,0x40000,0x08)"});
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(access.restoreHardware(0, 3), 0);
  EXPECT_EQ(transport->calls.size(), 1u);
  EXPECT_EQ(access.prepareHardware(0, 4), ERR_AI_CHANNEL_NOT_VALID);
}

}  // namespace
}  // namespace board_init_test
