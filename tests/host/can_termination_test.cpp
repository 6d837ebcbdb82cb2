// The bus termination of the listed CAN-4 board through the exports: the
// PCA9554 at 0x3B on the base-board bus holds one switch per channel (bit n
// clear = channel n terminated), which each CAN update sets from the
// channel's "Termination".
#include <cstdint>
#include <string>

#include "HostLibrary.h"
#include "sim_support.h"
#include "simulated_expander.h"

namespace korva_host {
namespace {

constexpr int kTerminationExpander = 0x76;  // 8-bit form of 0x3B
constexpr std::uint32_t kBaseBoardBus = 0x4000000;

class CanTermination : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(simulatedCan4And4130Lv());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  static std::uint32_t switches() { return simulatedExpander(kTerminationExpander, kBaseBoardBus) & 0xFF; }
};

TEST_F(CanTermination, EveryChannelIsTerminatedByDefault) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 100000), ERR_NONE);
  EXPECT_EQ(switches() & 0x0F, 0u);
}

TEST_F(CanTermination, OneChannelsSettingSwitchesItsBitAlone) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 100000), ERR_NONE);
  const std::uint32_t terminated = switches();
  const struct {
    int channel;
    const char* termination;
    std::uint32_t expected;
  } steps[] = {
      {1, "False", terminated | 0x02},
      {3, "False", terminated | 0x0A},
      {1, "True", terminated | 0x08},
      {1, "True", terminated | 0x08},  // the same setting again changes nothing
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.channel) + " " + s.termination);
    const std::string target = "BoardId0/CAN" + std::to_string(s.channel);
    ASSERT_EQ(setText(target, "Termination", s.termination), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, s.channel), ERR_NONE);
    EXPECT_EQ(switches(), s.expected);
  }
}

}  // namespace
}  // namespace korva_host
