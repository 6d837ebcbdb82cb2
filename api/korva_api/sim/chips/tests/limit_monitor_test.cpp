// The limit monitor model as the limit-monitor driver writes it: a pointer
// byte, then one byte for an 8-bit register or two (high nibble first) for
// a 12-bit limit.
#include <gtest/gtest.h>

#include "ApiReturnCode.h"
#include "chip_bus.h"
#include "sim_chips/LimitMonitor.h"

namespace {

using namespace korva_api_sim;
using chip_test::Bus;

TEST(LimitMonitorModel, PointerAndDataBytesReachTheirRegister) {
  limit_monitor::Device chip(0x21);
  chip.setAddress(0x22);
  Bus bus{chip};
  EXPECT_EQ(chip.registerValue(5), 0x0FFF) << "high limits open at power-on";
  ASSERT_EQ(bus.writeFrame(0x22, {0x02, 0xFC}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(2), 0xFC);
  ASSERT_EQ(bus.writeFrame(0x22, {0x0A, 0x3A, 0xBC, 0x77}), ApiSuccess) << "a third byte is ignored";
  EXPECT_EQ(chip.registerValue(10), 0x0ABC) << "12 bits";
  EXPECT_EQ(bus.writeFrame(0x22, {0x10, 0x00}), ApiFailed) << "no register 16";
  ASSERT_EQ(bus.writeFrame(0x23, {0x04, 0x01, 0x02}), ApiSuccess) << "another chip's transfer";
  EXPECT_EQ(chip.registerValue(4), 0);
}

}  // namespace
