// The TMP112 model on its own: a pointer byte and two data bytes (high
// first) set a writable register, the temperature register stays as it
// is, a read gives the selected register high byte first, and the
// description lists the four registers.
#include "sim_chips/Tmp112.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "chip_bus.h"

namespace korva_api_sim {
namespace {

using chip_test::Bus;

// The register the pointer selects, read as the driver reads it.
std::uint16_t readRegister(Bus& bus, std::uint8_t pointer) {
  EXPECT_EQ(bus.writeFrame(0x48, {pointer}), ApiSuccess);
  EXPECT_EQ(bus.start(0x91), ApiSuccess);
  std::uint8_t high = 0, low = 0;
  EXPECT_EQ(bus.read(high), ApiSuccess);
  EXPECT_EQ(bus.read(low, true), ApiSuccess);
  return static_cast<std::uint16_t>(high << 8 | low);
}

TEST(Tmp112, TheWritableRegistersTakeTwoBytesHighFirst) {
  tmp112::Device chip(0x48);
  ASSERT_TRUE(chip.setAddress(0x48));
  Bus bus{chip};
  // Power-on: 25 degrees C, continuous conversion at 4 Hz in 12 bits,
  // limits 75 and 80 degrees C.
  EXPECT_EQ(readRegister(bus, 0), 0x1900);
  EXPECT_EQ(readRegister(bus, 1), 0x60A0);
  EXPECT_EQ(readRegister(bus, 2), 0x4B00);
  EXPECT_EQ(readRegister(bus, 3), 0x5000);

  ASSERT_EQ(bus.writeFrame(0x48, {0x01, 0x61, 0xA0}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tmp112::Device::kConfiguration), 0x61A0);
  ASSERT_EQ(bus.writeFrame(0x48, {0x03, 0x12, 0x34}), ApiSuccess);
  EXPECT_EQ(readRegister(bus, 3), 0x1234);
  // The temperature is measured, not written; one data byte changes
  // nothing either.
  ASSERT_EQ(bus.writeFrame(0x48, {0x00, 0x7F, 0xF0}), ApiSuccess);
  EXPECT_EQ(readRegister(bus, 0), 0x1900);
  ASSERT_EQ(bus.writeFrame(0x48, {0x02, 0x55}), ApiSuccess);
  EXPECT_EQ(readRegister(bus, 2), 0x4B00);
  // Another address is not this chip's.
  EXPECT_EQ(bus.writeFrame(0x49, {0x01, 0x00, 0x00}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tmp112::Device::kConfiguration), 0x61A0);
}

TEST(Tmp112, TheDescriptionListsItsRegisters) {
  tmp112::Device chip(0x48);
  ASSERT_TRUE(chip.setAddress(0x48));
  pugi::xml_document document;
  const pugi::xml_node device = chip.describe(document);
  ASSERT_TRUE(device);
  EXPECT_STREQ(device.attribute("PartNumber").value(), "TMP112");
  EXPECT_STREQ(device.attribute("Address").value(), "0x48");
  std::string registers;
  for (const pugi::xml_node reg : device.child("MemoryDump").children("Register"))
    registers += std::string(reg.attribute("Name").value()) + "=" + reg.text().get() + " ";
  EXPECT_EQ(registers,
            "Temperature=0001100100000000 Configuration=0110000010100000 T_Low=0100101100000000 "
            "T_High=0101000000000000 ");
  EXPECT_FALSE(chip.describe(pugi::xml_node()));
}

}  // namespace
}  // namespace korva_api_sim
