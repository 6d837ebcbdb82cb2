// The Bresk modules' TEDS access: the name that chooses it, its bus, its
// read check and the DS2482-800 channel selection on a recording transport.
#include <gtest/gtest.h>

#include <memory>

#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "TEDSHWAccess_Bresk.h"
#include "i2c_bus_fixture.h"

namespace {

class TedsRoutingBresk : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    installTransport();
  }
  teds::TEDSHWAccess_Bresk access;
};

TEST_F(TedsRoutingBresk, TheNameChoosesTheAccessWithoutRegardToCase) {
  const auto made = backendFactories().tedsHWAccess.create(0, true, "teds_bresk");
  const auto bresk = std::dynamic_pointer_cast<teds::TEDSHWAccess_Bresk>(made);
  ASSERT_NE(bresk, nullptr);
  EXPECT_EQ(bresk->getDS2482Address(0, 3), std::make_pair(0x30, 1));
  EXPECT_EQ(bresk->getReadFlags(), 8);
}

TEST_F(TedsRoutingBresk, TheChannelIsSelectedOnTheEightChannelBridge) {
  // The low nibble carries the port, the high nibble its complement.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0xF0"}, {1, "0xE1"}, {5, "0xA5"}, {7, "0x87"}, {11, "0xC3"},
  };
  for (const auto& [channel, code] : cases) {
    transport->calls.clear();
    EXPECT_EQ(access.prepareHardware(0, channel), 0) << channel;
    EXPECT_EQ(transport->calls, (std::vector<std::string>{std::string("writeCommandByte(24,0x1,0xC3,") + code + ")"}))
        << channel;
  }
  transport->results = {ERR_SET_VALUE};
  EXPECT_EQ(access.prepareHardware(0, 2), ERR_SET_VALUE);
  EXPECT_EQ(access.restoreHardware(0, 2), 0);
}

}  // namespace
