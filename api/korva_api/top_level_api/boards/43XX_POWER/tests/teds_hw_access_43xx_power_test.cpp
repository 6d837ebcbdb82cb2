// The 1-Wire channel selection of the 43xx POWER and SUB boards on a
// recording transport: the names that choose the accesses, the select code
// of each channel, the POWER channels without a TEDS line, and a failing
// bridge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "TEDSHWAccess_43xxpower.h"
#include "i2c_bus_fixture.h"

namespace {

class TedsRouting43xxPower : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    installTransport();
  }
  static std::string select(const char* code) { return std::string("writeCommandByte(24,0x10000,0xC3,") + code + ")"; }
};

TEST_F(TedsRouting43xxPower, TheNamesChooseTheAccesses) {
  const auto power = backendFactories().tedsHWAccess.create(0, true, "Teds_43XX_POWER");
  ASSERT_NE(std::dynamic_pointer_cast<teds::TEDSHWAccess_43xxpower>(power), nullptr);
  const auto sub = backendFactories().tedsHWAccess.create(0, true, "teds_43xx_sub");
  ASSERT_NE(std::dynamic_pointer_cast<teds::TEDSHWAccess_43xx_sub>(sub), nullptr);
  for (std::uint32_t channel : {0u, 3u, 7u}) {
    EXPECT_EQ(power->getDS2482Address(0, channel), std::make_pair(0x30, 0x10000));
    EXPECT_EQ(sub->getDS2482Address(0, channel), std::make_pair(0x30, 0x10000));
  }
}

TEST_F(TedsRouting43xxPower, EachChannelSelectsItsBridgeChannel) {
  teds::TEDSHWAccess_43xxpower power;
  teds::TEDSHWAccess_43xx_sub sub;
  struct Case {
    teds::TEDSHWAccessCommon* access;
    std::uint32_t channel;
    const char* code;  // nullptr: refused without traffic
  };
  const Case cases[] = {
      {&power, 0, "0xF0"},
      {&power, 1, "0xE1"},
      {&power, 2, "0xD2"},
      {&power, 3, "0xC3"},
      // AI4..AI7 have no line of their own: channel 0 would be AI0's sensor.
      {&power, 4, nullptr},
      {&power, 7, nullptr},
      {&power, 8, nullptr},
      {&sub, 0, "0xF0"},
      {&sub, 5, "0xA5"},
      {&sub, 7, "0x87"},
      {&sub, 9, "0xE1"},
      {&sub, 15, "0x87"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.access == &power ? "POWER " : "SUB ") << c.channel);
    transport->calls.clear();
    if (c.code) {
      EXPECT_EQ(c.access->prepareHardware(0, c.channel), 0);
      EXPECT_EQ(transport->calls, (std::vector<std::string>{select(c.code)}));
    } else {
      EXPECT_EQ(c.access->prepareHardware(0, c.channel), ERR_INTERNAL_ERROR);
      EXPECT_TRUE(transport->calls.empty());
    }
    EXPECT_EQ(c.access->restoreHardware(0, c.channel), 0);
    EXPECT_EQ(transport->calls.size(), c.code ? 1u : 0u) << "restoring switches nothing";
  }
}

TEST_F(TedsRouting43xxPower, AFailingBridgeIsAnswered) {
  teds::TEDSHWAccess_43xxpower power;
  teds::TEDSHWAccess_43xx_sub sub;
  transport->results = {ERR_SET_VALUE, ERR_SET_VALUE};
  EXPECT_EQ(power.prepareHardware(0, 2), ERR_SET_VALUE);
  EXPECT_EQ(sub.prepareHardware(0, 6), ERR_SET_VALUE);
}

}  // namespace
