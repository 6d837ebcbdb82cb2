// The 5212 MULTI AI channel updaters on a recording bus: a switch word is
// kept as the channel's last word only once it went out, the standard
// finalize step writes no guessed reference byte, and the S1 finalize step
// updates its reference channel only where the board has it.
#include <gtest/gtest.h>

#include <regex>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_5212_MULTI.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

constexpr std::uint32_t kDiff = 4;
constexpr std::uint32_t kCalSource = 1;

class ChannelUpdateAI5212MultiTest : public BringUpFixture {
 protected:
  void SetUp() override {
    BringUpFixture::SetUp();
    BOARD_PROP& board = g_boardProps[0];
    board.FeatureInfo.Declared.AI = 8;
    board.FeatureInfo.Board.MaxChannelCountAI = 8;
    for (BOARD_AI_CHANNEL_PROP& ai : board.AiChnProp) ai.InputType = kDiff;
    for (BOARD_CHANNEL_UPDATE_ENTRY& state : board.UpdateState.AiChannel) state.FamilyState = 0;
  }
  static std::uint32_t cached(int channel) { return g_boardProps[0].UpdateState.AiChannel[channel].FamilyState; }
};

// The CAN word of AI2 (TCA6424 at 8-bit 0x44 on bus 0x40000): written in
// one transfer of its three output ports, kept once written; a refused
// write leaves the last word as it was, so the next update writes again.
TEST_F(ChannelUpdateAI5212MultiTest, TheCanWordIsKeptOnlyOnceWritten) {
  const struct {
    const char* name;
    std::function<bool(const BusByte&)> refuse;
    std::uint32_t kept;
  } cases[] = {
      {"written", nullptr, 0x60880F},
      {"refused", [](const BusByte& b) { return b.start && b.byte == 0x44; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    bus->refuse = c.refuse;
    clock.sleeps.clear();
    g_boardProps[0].UpdateState.AiChannel[2].FamilyState = 0;
    paramupdateai::ChannelUpdateAI_5212_MULTI_STD updater(0);
    const int result = updater.updateChannelAsCAN(2);
    EXPECT_GT(result, 0) << "the base EEPROM has no excitation table, the write may fail";
    EXPECT_EQ(cached(2), c.kept) << bus->log();
    if (!c.refuse) {
      EXPECT_NE(bus->log().find("S 44 84 0F 88 60 P"), std::string::npos) << bus->log();
      EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{2}) << "between the two DAC writes";
    }
  }
}

// The AI0-bus PCA9554 (8-bit 0x70): the termination bit as read, bit 0 for
// a channel on the calibration source; a failed read writes nothing.
TEST_F(ChannelUpdateAI5212MultiTest, TheReferenceByteIsWrittenOnlyWhenRead) {
  g_boardProps[0].AiChnProp[5].InputType = kCalSource;
  const std::regex outputWrite("S 70 01 [0-9A-F]{2} P");
  bus->clear();
  bus->reads = {0x0E};
  paramupdateai::ChannelUpdateAI_5212_MULTI_STD updater(0);
  EXPECT_EQ(updater.finalizeUpdate(), ERR_NONE);
  EXPECT_EQ(bus->log(), "S 70 01 P S 71 r0E P S 70 01 09 P");
  bus->clear();
  bus->reads = {0x0E};
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x71; };
  EXPECT_EQ(updater.finalizeUpdate(), ERR_GET_VALUE);
  EXPECT_FALSE(std::regex_search(bus->log(), outputWrite)) << bus->log();
}

// S1: AI6 once more, then 8 ms; a description of six channels has no AI6.
TEST_F(ChannelUpdateAI5212MultiTest, TheS1FinalizeUpdatesAi6WhereItExists) {
  for (const std::uint32_t channels : {8u, 6u}) {
    SCOPED_TRACE(channels);
    g_boardProps[0].FeatureInfo.Declared.AI = channels;
    bus->clear();
    clock.sleeps.clear();
    paramupdateai::ChannelUpdateAI_5212_MULTI_S1 updater(0);
    (void)updater.finalizeUpdate();
    if (channels == 8) {
      ASSERT_FALSE(clock.sleeps.empty());
      EXPECT_EQ(clock.sleeps.back(), 8u);
      EXPECT_NE(busSelectWrites(), std::vector<std::uint32_t>{});
    } else {
      EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{});
      EXPECT_EQ(bus->log(), "");
    }
  }
}

}  // namespace
}  // namespace board_init_test
