// The CAN termination of the 5212 MULTI standard variant on a recording
// bus: bit 3 of the AI0-bus PCA9554 by the channel's setting, the other
// bits as read, and nothing written when the byte cannot be read.
#include <gtest/gtest.h>

#include <regex>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "UpdateCan5212Multi.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

using UpdateCan5212MultiTest = BringUpFixture;

TEST_F(UpdateCan5212MultiTest, BitThreeFollowsTheTerminationAndTheOtherBitsStay) {
  const struct Case {
    const char* name;
    int channel;
    std::uint32_t termination;
    std::uint8_t read;
    std::function<bool(const BusByte&)> refuse;
    int result;
    // The whole traffic, or with the read failing (after the driver's
    // retries) only that no output byte was written.
    std::string log;
  } cases[] = {
      {"terminated", 0, 1, 0x0F, nullptr, ERR_NONE, "S 70 01 P S 71 r0F P S 70 01 07 P"},
      {"not terminated", 0, 0, 0x05, nullptr, ERR_NONE, "S 70 01 P S 71 r05 P S 70 01 0D P"},
      {"terminated, every other bit set", 0, 1, 0xFF, nullptr, ERR_NONE, "S 70 01 P S 71 rFF P S 70 01 F7 P"},
      {"the same switch for channel 3", 3, 0, 0x01, nullptr, ERR_NONE, "S 70 01 P S 71 r01 P S 70 01 09 P"},
      {"an unread byte", 0, 1, 0x0F, [](const BusByte& b) { return b.start && b.byte == 0x71; }, ERR_GET_VALUE, {}},
      {"a silent expander", 0, 1, 0x0F, [](const BusByte& b) { return b.start && b.byte == 0x70; }, ERR_GET_VALUE, {}},
      {"a channel beyond the record", 4, 1, 0x0F, nullptr, ERR_CAN_CHANNEL_NOT_VALID, ""},
  };
  const std::regex outputWrite("S 70 01 [0-9A-F]{2} P");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    bus->reads = {c.read};
    bus->refuse = c.refuse;
    if (c.channel < 4) g_boardProps[0].CanChnProp[c.channel].Termination = c.termination;
    EXPECT_EQ(param_update_can::Korva5212Multi().updateTermination(0, c.channel), c.result);
    if (c.result == ERR_GET_VALUE)
      EXPECT_FALSE(std::regex_search(bus->log(), outputWrite)) << bus->log();
    else
      EXPECT_EQ(bus->log(), c.log);
  }
}

}  // namespace
}  // namespace board_init_test
