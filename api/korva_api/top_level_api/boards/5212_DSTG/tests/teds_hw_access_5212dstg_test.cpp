// The 5212 dSTG TEDS line selection on a recording bus: the channel in bits
// 5..7 of the common expander, a failed read that writes nothing, the wait
// in every case.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "TEDSHWAccess_5212dstg.h"
#include "i2c_bus_fixture.h"

namespace {

using i2c_test::BusByte;

class TedsLines5212dStg : public i2c_test::I2CBusFixture {
 protected:
  teds::TEDSHWAccess_5212dstg access;
};

TEST_F(TedsLines5212dStg, TheNameChoosesTheAccessOnTheBaseBoardBus) {
  const auto made = backendFactories().tedsHWAccess.create(0, true, "teds_5212_dstg");
  ASSERT_NE(std::dynamic_pointer_cast<teds::TEDSHWAccess_5212dstg>(made), nullptr);
  EXPECT_EQ(made->getDS2482Address(0, 6), std::make_pair(0x30, 0x4000000));
}

// The common PCA9554 (address pins 2) at 0x74/0x75.
TEST_F(TedsLines5212dStg, TheChannelGoesIntoTheHighBits) {
  const std::vector<std::uint32_t> twoSelections(2, 0x4000000);
  const i2c_test::BusCase cases[] = {
      {"channel 5",
       [this] { return access.prepareHardware(0, 5); },
       nullptr,
       {0x3F},
       ERR_NONE,
       "S 74 01 P S 75 r3F P S 74 01 BF P",
       twoSelections,
       nullptr},
      {"channel 0",
       [this] { return access.prepareHardware(0, 0); },
       nullptr,
       {0xFF},
       ERR_NONE,
       "S 74 01 P S 75 rFF P S 74 01 1F P",
       twoSelections,
       nullptr},
      {"channel 7",
       [this] { return access.prepareHardware(0, 7); },
       nullptr,
       {0x40},
       ERR_NONE,
       "S 74 01 P S 75 r40 P S 74 01 E0 P",
       twoSelections,
       nullptr},
  };
  for (const i2c_test::BusCase& c : cases) {
    clock.sleeps.clear();
    expectBusCase(c);
    EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{5})) << c.name;
    // The selection stays after the access.
    bus->clear();
    EXPECT_EQ(access.restoreHardware(0, 5), 0);
    EXPECT_EQ(bus->log(), "");
  }
}

TEST_F(TedsLines5212dStg, AnUnreadableExpanderIsNotWrittenButTheLineStillSettles) {
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x75; };
  EXPECT_EQ(access.prepareHardware(0, 5), ERR_GET_VALUE);
  // Only the read's command byte, no data byte written.
  EXPECT_FALSE(std::regex_search(bus->log(), std::regex("S 74 01 [0-9A-F]{2} P"))) << bus->log();
  EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{5}));
}

TEST_F(TedsLines5212dStg, ChannelsBeyondTheThreeBitsAreRefused) {
  for (std::uint32_t channel : {8u, 13u}) {
    bus->clear();
    EXPECT_EQ(access.prepareHardware(0, channel), ERR_AI_CHANNEL_NOT_VALID) << channel;
    EXPECT_EQ(bus->log(), "");
  }
}

}  // namespace
