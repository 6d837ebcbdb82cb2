// The 5212 dSTG's connector panel on a recording bus: a channel's nibble is
// written on the first update even when it is 0, is kept only once written,
// and its neighbour's nibble stays.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_5212_dSTG.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

constexpr std::uint32_t kModeBridge = 5;
constexpr std::uint32_t kShuntExternal = 1;

using Updaters5212dStgTest = BringUpFixture;

TEST_F(Updaters5212dStgTest, APanelNibbleIsKeptOnlyOnceWritten) {
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(korva_test::parseDocument(
      "<BoardProperties><Variable><BridgeRes><ID0>350</ID0><ID1>120</ID1></BridgeRes></Variable></BoardProperties>"));
  paramupdateai::ChannelUpdateAI_5212_dSTG updater(0);
  // AI3: a bridge fed through an outside shunt and completed by BridgeRes
  // ID0: nibble 0, the high one of the expander at 7-bit 0x39.
  BOARD_AI_CHANNEL_PROP& ai = g_boardProps[0].AiChnProp[3];
  ai.Mode = kModeBridge;
  ai.ShuntType = kShuntExternal;
  ai.BridgeResistance = 350.0f;
  const std::uint32_t& kept = g_boardProps[0].UpdateState.AiChannel[3].PanelState;
  // The fixture has no board name to read (100008); the update goes on.
  // The write of the output register refused:
  bus->reads = {0x5A};
  bus->refuse = [](const BusByte& b) { return !b.start && !b.read && b.byte == 0x0A; };
  EXPECT_EQ(updater.updateConPanel(3), ERR_SET_VALUE);
  EXPECT_EQ(kept, kPanelNotWritten);
  // Written, AI2's low nibble of the register read kept:
  bus->clear();
  bus->refuse = nullptr;
  bus->reads = {0x5A};
  EXPECT_EQ(updater.updateConPanel(3), ERR_TARGET_UNKNOWN);
  EXPECT_NE(bus->log().find("S 72 01 0A P"), std::string::npos) << bus->log();
  EXPECT_EQ(kept, 0u);
  // Unchanged: no traffic.
  bus->clear();
  EXPECT_EQ(updater.updateConPanel(3), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(bus->log(), "");
}

}  // namespace
}  // namespace board_init_test
