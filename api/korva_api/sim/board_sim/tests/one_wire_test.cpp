#include <gtest/gtest.h>

#include <bit>
#include <numeric>

#include "board_sim/KorvaI2CSim.h"
#include "board_sim/OneWireMemories.h"

namespace {

using namespace korva_api_sim;

std::vector<std::uint8_t> serialBytes(const IfOWDevice& device) {
  const auto rom = device.registrationNumber();
  return {rom[6], rom[5], rom[4], rom[3], rom[2], rom[1]};  // most significant first
}

std::uint8_t sum(const std::vector<std::uint8_t>& bytes, std::size_t first = 0, std::size_t count = SIZE_MAX) {
  count = std::min(count, bytes.size() - first);
  return static_cast<std::uint8_t>(std::accumulate(bytes.begin() + first, bytes.begin() + first + count, 0u));
}

TEST(OneWireMemoryTest, DevicesFromDeviceListTexts) {
  const std::vector<std::uint8_t> nameSerial{'1', '3', '4', '2', 'S', 'D'};
  struct Case {
    const char* text;
    const char* part;
    std::vector<std::uint8_t> serial;
  } cases[] = {
      {"DS2431(0102030405060708)", "DS2431", {3, 4, 5, 6, 7, 8}},
      {"DS2431()", "DS2431", nameSerial},
      {"DS2431(xyz)", "DS2431", nameSerial},
      {"DS2431(123)", "DS2431", nameSerial},
      {"ds2431", "DS2431", nameSerial},
      {"DS2430A(0A0B)", "DS2430A", {0, 0, 0, 0, 0x0A, 0x0B}},
      {"DS2433", "DS2433", {'3', '3', '4', '2', 'S', 'D'}},
      {"DS2406(FFEEDDCCBBAA)", "DS2406", {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto device = sim::makeOneWireDeviceWithoutData(c.text);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->partNumber(), c.part);
    EXPECT_EQ(serialBytes(*device), c.serial);
    const auto rom = device->registrationNumber();
    EXPECT_EQ(crc8Maxim(rom.data(), 7), rom[7]);
  }
  EXPECT_FALSE(sim::makeOneWireDeviceWithoutData(""));
  EXPECT_FALSE(sim::makeOneWireDeviceWithoutData("DS1990"));
}

TEST(OneWireMemoryTest, CrcIsTheMaximOne) {
  // The worked example of the 1-Wire CRC application note.
  const std::uint8_t rom[] = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(crc8Maxim(rom, 7), 0xA2);
}

TEST(OneWireMemoryTest, PagesSumToZero) {
  std::vector<std::uint8_t> data(31);
  std::iota(data.begin(), data.end(), 7);
  auto ds2430 = std::dynamic_pointer_cast<ds2430a::Device>(sim::makeOneWireDevice("DS2430A", data));
  ASSERT_TRUE(ds2430);
  EXPECT_EQ(sum(ds2430->memory()), 0);
  EXPECT_EQ(ds2430->memory()[1], 7);

  auto adapter = sim::makeAdapterTedsMemory(
      "KAD-1", [&](const std::string& name) { return name == "KAD-1" ? data : std::vector<std::uint8_t>{}; });
  ASSERT_TRUE(adapter);
  const auto reg = adapter->applicationRegister();
  EXPECT_EQ(reg[0], '0');
  EXPECT_EQ(reg[7], '7');
  EXPECT_EQ(adapter->statusByte() & 3, 0);
  EXPECT_EQ(static_cast<std::uint8_t>(sum(adapter->memory()) + sum({reg.begin(), reg.end()})), 0);
  EXPECT_FALSE(sim::makeAdapterTedsMemory("KAD-2", [&](const std::string&) { return std::vector<std::uint8_t>{}; }));

  // Short data writes only what is there.
  auto shortPage = sim::makeDS2431({1, 2, 3});
  EXPECT_EQ(sum(shortPage->memory(), 0, 32), 0);
  EXPECT_EQ(shortPage->memory()[3], 3);
  EXPECT_EQ(shortPage->memory()[4], 0);
}

TEST(OneWireMemoryTest, SubModuleImagesAndMemories) {
  sim::KorvaI2CSim i2c;
  auto ct = i2c.createSubModuleMemories("korva-sub-ct", 0);
  ASSERT_EQ(ct.size(), 2u);
  EXPECT_EQ(ct[0]->partNumber(), "DS2431");
  EXPECT_EQ(ct[1]->partNumber(), "DS2406");
  EXPECT_EQ(i2c.createSubModuleMemories("KORVA-SUB-CT-EXTRA", 0).size(), 2u);
  EXPECT_TRUE(i2c.createSubModuleMemories("KORVA-UNKNOWN", 0).empty());

  auto memory =
      std::dynamic_pointer_cast<ds2431::Device>(i2c.createSubModuleMemories("KORVA-SUB-XV", 2).at(0))->memory();
  std::vector<std::uint8_t> checksums;
  for (std::size_t page = 0; page < 4; ++page) {
    EXPECT_EQ(sum(memory, 32 * page, 32), 0) << page;
    checksums.push_back(memory[32 * page]);
  }
  EXPECT_NE(checksums[0], checksums[1]);

  // Basic TEDS: 14-bit maker, 15-bit model, 5-bit letter, 6-bit version,
  // 24-bit serial, least significant bit first.
  std::uint64_t basic = 0;
  for (int i = 0; i < 8; ++i) basic |= std::uint64_t{memory[1 + i]} << (8 * i);
  EXPECT_EQ(basic & 0x3FFF, sim::kTedsManufacturerId);
  EXPECT_EQ((basic >> 14) & 0x7FFF, 62u);
  EXPECT_EQ((basic >> 29) & 0x1F, 1u);
  EXPECT_EQ((basic >> 34) & 0x3F, 1u);
  EXPECT_EQ(basic >> 40, 2u);

  // The 2A-1S row is found before its prefix 2A-1.
  const auto s = sim::subModuleImage("KORVA-POWER-SUB-CUR-2A-1S", 0);
  const auto plain = sim::subModuleImage("KORVA-POWER-SUB-CUR-2A-1", 0);
  const auto model = [](const std::vector<std::uint8_t>& image) {
    return ((image[1] >> 6) | (image[2] << 2) | ((image[3] & 0x1F) << 10)) & 0x7FFF;
  };
  EXPECT_EQ(model(s), 56);
  EXPECT_EQ(model(plain), 52);
}

}  // namespace
