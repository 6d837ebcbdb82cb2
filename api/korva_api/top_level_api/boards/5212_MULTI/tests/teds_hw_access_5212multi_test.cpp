// The 5212 MULTI TEDS bridges: each channel's own bus, no switching, and no
// link for a channel without a bus.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "TEDSHWAccess_5212multi.h"
#include "i2c_bus_fixture.h"

namespace {

class TedsBridges5212Multi : public i2c_test::I2CBusFixture {};

TEST_F(TedsBridges5212Multi, EveryChannelHasTheBridgeOfItsOwnBus) {
  const auto made = backendFactories().tedsHWAccess.create(0, true, "TEDS_5212_MULTI");
  ASSERT_NE(std::dynamic_pointer_cast<teds::TEDSHWAccess_5212multi>(made), nullptr);
  auto& access = dynamic_cast<teds::TEDSHWAccess_5212multi&>(*made);
  const std::pair<std::uint32_t, std::int32_t> cases[] = {
      {0, 0x10000}, {3, 0x80000}, {7, 0x800000}, {8, 0}, {31, 0}, {0xFFFFFFFF, 0},
  };
  for (const auto& [channel, mask] : cases) {
    SCOPED_TRACE(channel);
    bus->clear();
    EXPECT_EQ(access.getI2CBusMask(0, channel), mask);
    EXPECT_EQ(access.getDS2482Address(0, channel), std::make_pair(0x30, mask));
    // Mask 0 means "the bus already selected" to the drivers: the link would
    // reach the bridge of the channel selected last.
    EXPECT_EQ(access.prepareHardware(0, channel), mask ? ERR_NONE : ERR_AI_CHANNEL_NOT_VALID);
    EXPECT_EQ(access.restoreHardware(0, channel), 0);
    EXPECT_EQ(bus->log(), "");
  }
}

}  // namespace
