// The ROM layer of the simulated 1-Wire slaves: the registration number
// with its CRC-8, Read, Match, Skip and Search ROM, and what a refusal of
// the function layer leaves; also through a bridge.
#include <gtest/gtest.h>

#include "chip_bus.h"
#include "one_wire_line.h"
#include "sim_chips/Ds2482.h"
#include "sim_chips/OneWireSlaves.h"

namespace korva_api_sim::onewire {
namespace {

using chip_test::dallasCrc8;
using chip_test::Line;

std::vector<std::uint8_t> romOf(const BaseDevice& device) { return {device.rom().begin(), device.rom().end()}; }

TEST(OneWireRomTest, TheRegistrationNumberEndsInItsCrc8) {
  EXPECT_EQ(romOf(ds2406::Device(0)), (std::vector<std::uint8_t>{0x12, 0, 0, 0, 0, 0, 0, 0x81}));
  // The worked example of the 1-Wire CRC application note.
  EXPECT_EQ(crc8(std::vector<std::uint8_t>{0x02, 0x1C, 0xB8, 0x01, 0, 0, 0}.data(), 7), 0xA2);
  const std::uint64_t serials[] = {1, 0x123456789ABC, 0xFFFFFFFFFFFF, 0xABCDEF0123456789};
  for (std::uint64_t serial : serials) {
    const ds2431::Device device(serial);
    auto rom = romOf(device);
    EXPECT_EQ(rom[0], 0x2D);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rom[1 + i], static_cast<std::uint8_t>(serial >> (8 * i))) << i;
    EXPECT_EQ(rom[7], dallasCrc8({rom.begin(), rom.begin() + 7})) << std::hex << serial;
  }
  EXPECT_EQ(romOf(ds2430a::Device(5))[0], 0x14);
  EXPECT_EQ(romOf(ds2433::Device(5))[0], 0x23);
}

TEST(OneWireRomTest, ReadRomThenAFunctionCommand) {
  ds2431::Device device(0x0102030405);
  const std::uint8_t content[] = {0x11, 0x22};
  device.loadMemory(content, 2, 0);
  Line line{device};
  EXPECT_TRUE(device.resetPulse());
  line.write({0x33});
  EXPECT_EQ(line.read(8), romOf(device));
  line.write({0xF0, 0x00, 0x00});
  EXPECT_EQ(line.read(2), (std::vector<std::uint8_t>{0x11, 0x22}));
}

TEST(OneWireRomTest, MatchRomSelectsOnlyTheExactRom) {
  ds2431::Device device(0x42);
  const std::uint8_t content[] = {0x5A};
  device.loadMemory(content, 1, 0);
  Line line{device};
  auto rom = romOf(device);
  device.resetPulse();
  line.write({0x55});
  line.write(rom);
  line.write({0xF0, 0x00, 0x00});
  EXPECT_EQ(line.read(), 0x5A);

  rom[3] ^= 1;
  device.resetPulse();
  line.write({0x55});
  line.write(rom);
  // Deselected until the next pulse: every byte answered, none taken.
  line.write({0xF0, 0x00, 0x00});
  EXPECT_EQ(line.read(), 0xFF);
  std::uint8_t bit = 1;
  EXPECT_EQ(device.readBit(&bit), ApiSuccess);
  EXPECT_EQ(bit, 1);
}

TEST(OneWireRomTest, SearchRomWalksTheBitsAndSelects) {
  ds2433::Device device(0x0A0B0C0D0E0F);
  const auto rom = romOf(device);
  device.resetPulse();
  ASSERT_EQ(device.writeByte(0xF0), ApiSuccess);
  for (int n = 0; n < 64; ++n) {
    const std::uint8_t expected = (rom[n / 8] >> (n % 8)) & 1;
    std::uint8_t first = 1, second = 1;
    ASSERT_EQ(device.readBit(&first), ApiSuccess);
    ASSERT_EQ(device.readBit(&second), ApiSuccess);
    EXPECT_EQ(first, expected) << n;
    EXPECT_EQ(second, expected ^ 1) << n;
    ASSERT_EQ(device.writeBit(expected), ApiSuccess);
  }
  EXPECT_EQ(device.writeByte(0xF0), ApiSuccess) << "selected: a function command";
  EXPECT_EQ(device.readBit(nullptr), ApiFailed);

  // The other direction at the first bit deselects.
  device.resetPulse();
  device.writeByte(0xF0);
  std::uint8_t first = 1, second = 1;
  device.readBit(&first);
  device.readBit(&second);
  EXPECT_EQ(device.writeBit(first ^ 1), ApiSuccess);
  first = 1;
  EXPECT_EQ(device.readBit(&first), ApiSuccess);
  EXPECT_EQ(first, 1) << "no longer taking part";
}

TEST(OneWireRomTest, RefusalsReturnToTheRomCommand) {
  ds2406::Device device(7);
  Line line{device};
  device.resetPulse();
  std::uint8_t byte = 0xFF;
  EXPECT_EQ(device.readByte(&byte), ApiFailed) << "a read where a ROM command is due";
  EXPECT_EQ(device.writeByte(0x99), ApiFailed) << "no such ROM command";
  std::uint8_t bit = 1;
  EXPECT_EQ(device.readBit(&bit), ApiFailed);
  EXPECT_EQ(device.writeBit(1), ApiFailed);
  line.skipRom();
  EXPECT_EQ(device.writeByte(0x12), ApiFailed) << "no such function command";
  // Without a reset pulse the next byte is a ROM command again.
  line.write({0x33});
  EXPECT_EQ(line.read(8), romOf(device));
}

// Through the bridge as the board software does it: 1-Wire Reset, then
// Write Byte 0x33 and eight Read Bytes, each fetched with the read pointer
// at the read data register.
TEST(OneWireRomTest, ReadRomThroughTheBridge) {
  ds2482::Device bridge(0x18, 1);
  bridge.setAddress(0x18);
  auto slave = std::make_shared<ds2431::Device>(0x665544332211);
  bridge.setDevice(0, slave);
  chip_test::Bus bus{bridge};
  const auto command = [&](std::initializer_list<std::uint8_t> bytes) {
    bus.start(0x30);
    std::size_t i = 0;
    for (std::uint8_t b : bytes) EXPECT_EQ(bus.data(b, ++i == bytes.size()), ApiSuccess);
  };
  const auto readRegister = [&] {
    bus.start(0x31);
    std::uint8_t value = 0;
    bus.read(value, true);
    return value;
  };
  command({0xB4});
  EXPECT_EQ(readRegister(), 0x13);
  command({0xA5, 0x33});
  std::vector<std::uint8_t> rom;
  for (int i = 0; i < 8; ++i) {
    command({0x96});
    command({0xE1, 0xE1});
    rom.push_back(readRegister());
  }
  EXPECT_EQ(rom, romOf(*slave));
  EXPECT_EQ(rom[0], 0x2D);
  EXPECT_EQ(rom[7], dallasCrc8({rom.begin(), rom.begin() + 7}));
}

}  // namespace
}  // namespace korva_api_sim::onewire
