// The limit monitor model as the limit-monitor driver writes it: a pointer
// byte, then one byte for an 8-bit register or two (high nibble first) for
// a 12-bit limit.
#include <gtest/gtest.h>

#include "ApiReturnCode.h"
#include "chip_bus.h"
#include "sim_chips/LimitMonitor.h"
#include "sim_chips/Tmp112.h"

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

// The limit monitor and the TMP112 alike: a repeated start after the
// pointer byte turns the write to a read of the selected register, and a
// repeated start to another address fails the transfer.
TEST(LimitMonitorModel, ARepeatedStartTurnsThePointerWriteToARead) {
  limit_monitor::Device monitor(0x22);
  monitor.setAddress(0x22);
  tmp112::Device sensor(0x48);
  sensor.setAddress(0x48);
  const struct Case {
    IfI2CDevice& chip;
    std::uint8_t address7, pointer;
    std::uint16_t value;  // the selected register's power-on value
  } cases[] = {{monitor, 0x22, 5, 0x0FFF}, {sensor, 0x48, 2, 0x4B00}};
  for (const Case& c : cases) {
    Bus bus{c.chip};
    const auto address = static_cast<std::uint8_t>(c.address7 << 1);
    ASSERT_EQ(bus.start(address), ApiSuccess);
    ASSERT_EQ(bus.data(c.pointer), ApiSuccess);
    ASSERT_EQ(bus.start(address | 1), ApiSuccess) << "repeated start, read";
    std::uint8_t high = 0, low = 0;
    EXPECT_EQ(bus.read(high), ApiSuccess);
    EXPECT_EQ(bus.read(low, true), ApiSuccess);
    EXPECT_EQ(high << 8 | low, c.value) << "chip at 0x" << std::hex << int{c.address7};
    ASSERT_EQ(bus.start(address), ApiSuccess);
    ASSERT_EQ(bus.data(c.pointer), ApiSuccess);
    EXPECT_EQ(bus.start(static_cast<std::uint8_t>(address + 2)), ApiFailed) << "another chip's repeated start";
  }
}

}  // namespace
