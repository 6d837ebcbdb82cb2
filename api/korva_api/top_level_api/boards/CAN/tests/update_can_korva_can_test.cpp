// The CAN board's termination on a recording bus: bit n of the PCA9554 at
// 0x3B by channel n's setting, the other bits as read, and nothing written
// when the byte cannot be read.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "UpdateCanKorvaCan.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

using UpdateKorvaCanTest = BringUpFixture;

TEST_F(UpdateKorvaCanTest, TheChannelsBitFollowsItsTerminationAndTheOthersStay) {
  const struct Case {
    const char* name;
    int channel;
    std::uint32_t termination;
    std::uint8_t read;
    std::function<bool(const BusByte&)> refuse;
    int result;
    // The whole traffic, or with the read failing only that no output byte
    // was written.
    std::string log;
  } cases[] = {
      {"channel 1 on", 1, 1, 0xFF, nullptr, ERR_NONE, "S 76 01 P S 77 rFF P S 76 01 FD P"},
      {"channel 0 off", 0, 0, 0x00, nullptr, ERR_NONE, "S 76 01 P S 77 r00 P S 76 01 01 P"},
      {"channel 3 off, its neighbours kept", 3, 0, 0x05, nullptr, ERR_NONE, "S 76 01 P S 77 r05 P S 76 01 0D P"},
      {"no support marker counts as off", 2, 0x7FFFFC00, 0x00, nullptr, ERR_NONE, "S 76 01 P S 77 r00 P S 76 01 04 P"},
      {"an unread byte", 1, 1, 0xFF, [](const BusByte& b) { return b.start && b.byte == 0x77; }, ERR_GET_VALUE, {}},
      {"a silent expander", 0, 0, 0x00, [](const BusByte& b) { return b.start && b.byte == 0x76; }, ERR_GET_VALUE, {}},
      {"a channel beyond the record", 8, 1, 0x00, nullptr, ERR_CAN_CHANNEL_NOT_VALID, ""},
      {"a negative channel", -1, 1, 0x00, nullptr, ERR_CAN_CHANNEL_NOT_VALID, ""},
  };
  const std::regex outputWrite("S 76 01 [0-9A-F]{2} P");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    bus->reads = {c.read};
    bus->refuse = c.refuse;
    if (c.channel >= 0 && c.channel < 4) g_boardProps[0].CanChnProp[c.channel].Termination = c.termination;
    EXPECT_EQ(param_update_can::KorvaCan().updateTermination(0, c.channel), c.result);
    if (c.result == ERR_GET_VALUE)
      EXPECT_FALSE(std::regex_search(bus->log(), outputWrite)) << bus->log();
    else
      EXPECT_EQ(bus->log(), c.log);
  }
}

TEST_F(UpdateKorvaCanTest, TheSameSettingTwiceWritesTheSameByteTwice) {
  g_boardProps[0].CanChnProp[2].Termination = 1;
  bus->reads = {0xFF, 0xFF};
  EXPECT_EQ(param_update_can::KorvaCan().updateTermination(0, 2), ERR_NONE);
  EXPECT_EQ(param_update_can::KorvaCan().updateTermination(0, 2), ERR_NONE);
  EXPECT_EQ(bus->log(), "S 76 01 P S 77 rFF P S 76 01 FB P S 76 01 P S 77 rFF P S 76 01 FB P");
}

}  // namespace
}  // namespace board_init_test
