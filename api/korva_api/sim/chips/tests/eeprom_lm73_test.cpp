// The 24LCxx EEPROM and LM73 models on their own: what the board layout
// does not reach (memory sizes, empty memories, the dump's padding,
// null read buffers).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "chip_bus.h"
#include "sim_chips/Eeprom24LC.h"
#include "sim_chips/Lm73.h"

// The failed allocation below must come back as a null pointer, not end
// the program.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

using namespace korva_api_sim;
using chip_test::Bus;

std::string dumpOf(I2CDevice_24LCXX& chip) {
  pugi::xml_document doc;
  return chip.describe(doc).child("MemoryDump").text().get();
}

TEST(Eeprom24LC, TheDumpIsTheMemoryInBase64) {
  I2CDevice_24LCXX chip;
  chip.setAddress(0x50);
  pugi::xml_document unsized;
  const pugi::xml_node device = chip.describe(unsized);
  EXPECT_STREQ(device.attribute("PartNumber").value(), "24LCxx");
  EXPECT_STREQ(device.attribute("ROMSize").value(), "0");
  EXPECT_STREQ(device.child("MemoryDump").attribute("Error").value(), "No Data");
  EXPECT_STREQ(device.child("MemoryDump").text().get(), "");

  const std::uint8_t bytes[] = {'f', 'o', 'o', 'b'};
  ASSERT_TRUE(chip.setMemorySize(3));
  ASSERT_TRUE(chip.writeMemory(bytes, 0, 3));
  EXPECT_EQ(dumpOf(chip), "Zm9v");
  ASSERT_TRUE(chip.setMemorySize(4));
  EXPECT_EQ(dumpOf(chip), "AAAAAA==") << "a new size gives a zeroed memory";
  ASSERT_TRUE(chip.writeMemory(bytes, 0, 4));
  EXPECT_EQ(dumpOf(chip), "Zm9vYg==");
  EXPECT_FALSE(chip.describe(pugi::xml_node()));
}

TEST(Eeprom24LC, SizesAndPresetContents) {
  I2CDevice_24LCXX chip;
  ASSERT_TRUE(chip.setMemorySize(8));
  const std::uint8_t bytes[] = {1, 2, 3};
  EXPECT_FALSE(chip.writeMemory(bytes, 6, 3)) << "one byte past the end";
  EXPECT_FALSE(chip.writeMemory(bytes, std::numeric_limits<std::size_t>::max(), 3));
  EXPECT_TRUE(chip.writeMemory(bytes, 5, 3));
  EXPECT_EQ(chip.memoryByte(7), 3);
  EXPECT_FALSE(chip.setMemorySize(0));
  EXPECT_EQ(chip.memorySize(), 8u) << "size 0 changes nothing";
  // An allocation that fails answers false and leaves no memory.
  EXPECT_FALSE(chip.setMemorySize(std::numeric_limits<std::size_t>::max()));
  EXPECT_EQ(chip.memorySize(), 0u);
}

// Without a memory there is no page to copy and nothing to read: the bytes
// that would transfer data are refused, and a read is not driven.
TEST(Eeprom24LC, AMemoryNeverSizedRefusesDataTransfers) {
  I2CDevice_24LCXX chip;
  chip.setAddress(0x50);
  Bus bus{chip};
  std::uint8_t byte = 0x77;
  EXPECT_EQ(bus.start(0xA0), ApiSuccess);
  EXPECT_EQ(bus.data(0x00), ApiSuccess);
  EXPECT_EQ(bus.data(0x10), ApiFailed) << "the page copy";
  EXPECT_EQ(bus.start(0xA1), ApiSuccess);
  EXPECT_FALSE(chip.drivesNextRead());
  EXPECT_EQ(bus.read(byte), ApiFailed);
  EXPECT_EQ(byte, 0x77);
  EXPECT_EQ(bus.start(0xA1), ApiSuccess);
  EXPECT_EQ(bus.data(0x12, true), ApiFailed);
}

TEST(Eeprom24LC, RepeatedStartsAndNullReadBuffers) {
  I2CDevice_24LCXX chip;
  chip.setAddress(0x50);
  ASSERT_TRUE(chip.setMemorySize(64));
  const std::uint8_t bytes[] = {0x11, 0x22, 0x33};
  ASSERT_TRUE(chip.writeMemory(bytes, 0x20, 3));
  Bus bus{chip};
  // A repeated START with the write address after the address bytes is
  // refused and ends the transfer.
  EXPECT_EQ(bus.start(0xA0), ApiSuccess);
  EXPECT_EQ(bus.data(0x00), ApiSuccess);
  EXPECT_EQ(bus.data(0x20), ApiSuccess);
  EXPECT_EQ(bus.start(0xA0), ApiFailed);
  EXPECT_FALSE(chip.drivesNextRead());
  // A read without a buffer still moves the pointer on.
  EXPECT_EQ(bus.start(0xA0), ApiSuccess);
  EXPECT_EQ(bus.data(0x00), ApiSuccess);
  EXPECT_EQ(bus.data(0x20), ApiSuccess);
  EXPECT_EQ(bus.start(0xA1), ApiSuccess);
  EXPECT_EQ(chip.readByte(nullptr, false, false), ApiSuccess);
  std::uint8_t byte = 0;
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  EXPECT_EQ(byte, 0x22);
  // Idle: a read answers 512 without data.
  byte = 0x77;
  EXPECT_EQ(bus.read(byte), ApiSuccess);
  EXPECT_EQ(byte, 0x77);
}

TEST(Lm73, ReadsEndWithTheRegisterWidth) {
  lm73::Device chip(0x49);
  ASSERT_TRUE(chip.setAddress(0x49));
  Bus bus{chip};
  std::uint8_t bytes[3] = {0x77, 0x77, 0x77};
  // Configuration (8 bits): one byte, the second read gives no data.
  ASSERT_EQ(bus.writeFrame(0x49, {0x01}), ApiSuccess);
  ASSERT_EQ(bus.start(0x93), ApiSuccess);
  EXPECT_TRUE(chip.drivesNextRead());
  EXPECT_EQ(bus.read(bytes[0]), ApiSuccess);
  EXPECT_FALSE(chip.drivesNextRead());
  EXPECT_EQ(bus.read(bytes[1], true), ApiSuccess);
  EXPECT_EQ(bytes[0], 0x40);
  EXPECT_EQ(bytes[1], 0x77);
  // Temperature (16 bits): two bytes, then none.
  ASSERT_EQ(bus.writeFrame(0x49, {0x00}), ApiSuccess);
  ASSERT_EQ(bus.start(0x93), ApiSuccess);
  for (auto& b : bytes) EXPECT_EQ(bus.read(b), ApiSuccess);
  EXPECT_EQ(bytes[0], 0x0C);
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(bytes[2], 0x77);
  // A read without a buffer ends the register's read.
  ASSERT_EQ(bus.start(0x93), ApiSuccess);
  EXPECT_EQ(chip.readByte(nullptr, false, false), ApiSuccess);
  EXPECT_FALSE(chip.drivesNextRead());
  // A write byte inside a read, a read while the pointer byte is expected.
  ASSERT_EQ(bus.start(0x93), ApiSuccess);
  EXPECT_EQ(bus.data(0x00), ApiFailed);
  ASSERT_EQ(bus.start(0x92), ApiSuccess);
  EXPECT_EQ(bus.read(bytes[0]), ApiFailed);
  EXPECT_FALSE(chip.describe(pugi::xml_node()));
}

}  // namespace
