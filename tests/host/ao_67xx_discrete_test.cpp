// The discrete lines of a simulated 67xx AO board through the exports: the
// output word BAR1 0x40AC holds channels 0..11 at bits 0..11 and channels
// 12..27 at bits 16..31; a line is driven only in direction "output" or
// "inputoutput"; the group word packs its bits 12..17 onto bits 24..29.
#include <cstdint>
#include <string>

#include "ao_67xx_board.h"

namespace korva_host {
namespace {

constexpr uint32_t kOutputs = 0x40AC;

class Ao67xxDiscrete : public OpenAo67xxBoard {
 protected:
  static void direct(int channel, const char* direction) {
    ASSERT_EQ(setText("BoardId0/Discret" + std::to_string(channel), "Direction", direction), 0) << channel;
  }
  static void applyDirections() { ASSERT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_DI, 100000), 0); }
  static int command(int id, int value) { return api().SetParam_i32(0, id, value); }
};

TEST_F(Ao67xxDiscrete, SingleLinesLandOnTheirBits) {
  const struct {
    int channel;
    uint32_t bit;
  } cases[] = {{0, 0}, {11, 11}, {12, 16}, {27, 31}};
  for (const auto& c : cases) {
    ASSERT_EQ(command(CMD_DISCRET_GROUP32_SET, 0), 0);
    EXPECT_EQ(command(CMD_DISCRET_STATE_SET, c.channel), 0) << c.channel;
    EXPECT_EQ(simulatedBar1Register(kOutputs), 1u << c.bit) << c.channel;
    EXPECT_EQ(command(CMD_DISCRET_STATE_CLEAR, c.channel), 0) << c.channel;
    EXPECT_EQ(simulatedBar1Register(kOutputs), 0u) << c.channel;
  }
  EXPECT_EQ(command(CMD_DISCRET_STATE_SET, 100000), 0);
  EXPECT_EQ(simulatedBar1Register(kOutputs), 0xFFFF0FFFu) << "bits 12..15 belong to no line";
}

// A line without a bit in the word (28 and above) would shift by 32 or
// more: refused, the word untouched.
TEST_F(Ao67xxDiscrete, ALineBeyondTheWordIsRefused) {
  ASSERT_EQ(command(CMD_DISCRET_GROUP32_SET, 0x1F001), 0);
  for (int channel : {28, 31, 32, 40}) {
    EXPECT_EQ(command(CMD_DISCRET_STATE_SET, channel), ERR_DI_CHANNEL_NOT_VALID) << channel;
    EXPECT_EQ(command(CMD_DISCRET_STATE_CLEAR, channel), ERR_DI_CHANNEL_NOT_VALID) << channel;
  }
  EXPECT_EQ(simulatedBar1Register(kOutputs), 0x1F000001u);
}

TEST_F(Ao67xxDiscrete, AnInputLineIsNeverDrivenByTheCommands) {
  direct(3, "input");
  direct(4, "inputoutput");
  direct(21, "input");
  applyDirections();
  ASSERT_EQ(command(CMD_DISCRET_GROUP32_SET, 0x10), 0);  // line 4 on
  EXPECT_EQ(command(CMD_DISCRET_STATE_SET, 3), ERROR_DI_DIRECTION_NOT_VALID);
  EXPECT_EQ(simulatedBar1Register(kOutputs), 0x10u) << "written back as read";
  EXPECT_EQ(command(CMD_DISCRET_STATE_SET, 100000), 0) << "input lines are skipped when all are set";
  EXPECT_EQ(simulatedBar1Register(kOutputs), 0xFFFF0FFFu & ~(1u << 3) & ~(1u << 25));

  // Input lines the host drove through the group word stay as they are on
  // a clear of all lines; the board reset clears every line.
  ASSERT_EQ(command(CMD_DISCRET_GROUP32_SET, 0x3FFFF), 0);
  EXPECT_EQ(command(CMD_DISCRET_STATE_CLEAR, 3), ERROR_DI_DIRECTION_NOT_VALID);
  EXPECT_EQ(command(CMD_DISCRET_STATE_CLEAR, 100000), 0);
  EXPECT_EQ(simulatedBar1Register(kOutputs), (1u << 3) | (1u << 25));
  EXPECT_LE(api().SetParam_i32(0, CMD_RESET_BOARD, 0), 0);
  EXPECT_EQ(simulatedBar1Register(kOutputs), 0u);
}

TEST_F(Ao67xxDiscrete, TheGroupWordPacksItsHighBitsAboveTheGap) {
  const struct {
    uint32_t value, word;
  } cases[] = {{0x1F001, 0x1F000001}, {0xFFFFFFFF, 0x3F000FFF}, {0x00FFF, 0x00000FFF}, {0x20000, 0x20000000}};
  for (const auto& c : cases) {
    EXPECT_EQ(command(CMD_DISCRET_GROUP32_SET, static_cast<int>(c.value)), 0) << std::hex << c.value;
    EXPECT_EQ(simulatedBar1Register(kOutputs), c.word) << std::hex << c.value;
  }
  EXPECT_EQ(command(CMD_DISCRET_GROUP32_SET + 1, 0x1), ERR_DI_CHANNEL_NOT_VALID) << "the board has group 0 only";
  EXPECT_EQ(simulatedBar1Register(kOutputs), 0x20000000u);
}

}  // namespace
}  // namespace korva_host
