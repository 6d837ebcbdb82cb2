// The 1-Wire memories the simulator builds from device texts, adapter and
// sub-module images, read back through the chips' own 1-Wire commands.
#include <gtest/gtest.h>

#include <bit>
#include <numeric>

#include "ApiReturnCode.h"
#include "board_sim/KorvaI2CSim.h"
#include "board_sim/OneWireMemories.h"

namespace {

using namespace korva_api_sim;

// Skips rom[0], the family code partOf switches on, and rom[7], the CRC. Reversing the rest puts
// the serial in the order of the hex digits in a device text.
std::vector<std::uint8_t> serialBytes(const onewire::BaseDevice& device) {
  const auto rom = device.rom();
  return {rom[6], rom[5], rom[4], rom[3], rom[2], rom[1]};  // most significant first
}

// Adds modulo 256, as the page checksums do. The count is clipped to what follows `first`, so the
// default runs to the end; `first` must not exceed the size, or the unsigned subtraction wraps.
std::uint8_t sum(const std::vector<std::uint8_t>& bytes, std::size_t first = 0, std::size_t count = SIZE_MAX) {
  count = std::min(count, bytes.size() - first);
  return static_cast<std::uint8_t>(std::accumulate(bytes.begin() + first, bytes.begin() + first + count, 0u));
}

// After a reset pulse and Skip ROM, the command bytes, then `count` reads.
std::vector<std::uint8_t> transaction(IfOWDevice& device, std::initializer_list<std::uint8_t> command,
                                      std::size_t count) {
  // The reset pulse ends whatever the previous transaction left open, so calls do not depend on
  // each other. Skip ROM then selects the device without its ROM code.
  EXPECT_TRUE(device.resetPulse());
  EXPECT_EQ(device.writeByte(0xCC), ApiSuccess);
  for (std::uint8_t b : command) EXPECT_EQ(device.writeByte(b), ApiSuccess);
  std::vector<std::uint8_t> bytes(count, 0xFF);
  for (auto& b : bytes) EXPECT_EQ(device.readByte(&b), ApiSuccess);
  return bytes;
}
// The data area through Read Memory from address 0.
std::vector<std::uint8_t> memoryOf(IfOWDevice& device, std::size_t size) {
  // The size alone picks the command form. To check one page of a DS2431, read all 128 bytes and
  // look at a part of them.
  if (size == 32) return transaction(device, {0xF0, 0x00}, size);  // DS2430A: one address byte
  return transaction(device, {0xF0, 0x00, 0x00}, size);
}

const char* partOf(const onewire::BaseDevice& device) {
  switch (device.rom()[0]) {
    case 0x12:
      return "DS2406";
    case 0x14:
      return "DS2430A";
    case 0x2D:
      return "DS2431";
    case 0x23:
      return "DS2433";
    default:
      return "?";
  }
}

TEST(OneWireMemoryTest, DevicesFromDeviceListTexts) {
  // "DS2431" read backwards. It is the serial expected when the text has no parentheses, empty
  // ones, or content that is not whole hex bytes, such as xyz or the three digits 123.
  const std::vector<std::uint8_t> nameSerial{'1', '3', '4', '2', 'S', 'D'};
  struct Case {
    const char* text;
    const char* part;
    // Six bytes are expected whatever the text's length: of 01 to 08 the last six remain, and 0A0B
    // gets four zero bytes in front.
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
    auto device = std::dynamic_pointer_cast<onewire::BaseDevice>(sim::makeOneWireDeviceWithoutData(c.text));
    ASSERT_TRUE(device);
    EXPECT_STREQ(partOf(*device), c.part);
    EXPECT_EQ(serialBytes(*device), c.serial);
  }
  // An empty text or an unsupported part gives a null pointer, not a default device.
  EXPECT_FALSE(sim::makeOneWireDeviceWithoutData(""));
  EXPECT_FALSE(sim::makeOneWireDeviceWithoutData("DS1990"));
}

TEST(OneWireMemoryTest, PagesSumToZero) {
  std::vector<std::uint8_t> data(31);
  // The values 7 to 37 add up to 682, which is 0xAA modulo 256, so the checksum in byte 0 has to
  // be 0x56 for the page to sum to 0.
  std::iota(data.begin(), data.end(), 7);
  auto ds2430 = std::dynamic_pointer_cast<ds2430a::Device>(sim::makeOneWireDevice("DS2430A", data));
  ASSERT_TRUE(ds2430);
  EXPECT_EQ(sum(memoryOf(*ds2430, 32)), 0);
  EXPECT_EQ(memoryOf(*ds2430, 32)[1], 7);

  auto adapter = sim::makeAdapterTedsMemory(
      "KAD-1", [&](const std::string& name) { return name == "KAD-1" ? data : std::vector<std::uint8_t>{}; });
  ASSERT_TRUE(adapter);
  // Locked: Read Application Register shows the register itself.
  const auto reg = transaction(*adapter, {0xC3, 0x00}, 8);
  EXPECT_EQ(reg[0], '0');
  EXPECT_EQ(reg[7], '7');
  EXPECT_EQ(transaction(*adapter, {0x66, 0x00}, 1)[0] & 3, 0);
  // Here the checksum covers the 32 data bytes and the 8 register bytes together, so neither part
  // need sum to 0 by itself.
  EXPECT_EQ(static_cast<std::uint8_t>(sum(memoryOf(*adapter, 32)) + sum(reg)), 0);
  EXPECT_FALSE(sim::makeAdapterTedsMemory("KAD-2", [&](const std::string&) { return std::vector<std::uint8_t>{}; }));

  // Short data writes only what is there.
  auto shortPage = sim::makeDS2431({1, 2, 3});
  // The data 1, 2, 3 sum to 6, so byte 0 holds 0xFA, the data take bytes 1 to 3, and byte 4 reads
  // 0.
  const auto shortMemory = memoryOf(*shortPage, 128);
  EXPECT_EQ(sum(shortMemory, 0, 32), 0);
  EXPECT_EQ(shortMemory[3], 3);
  EXPECT_EQ(shortMemory[4], 0);
}

// A DS2433 holds the TEDS data as they are, cut at its 512 bytes.
TEST(OneWireMemoryTest, ADS2433HoldsItsData) {
  std::vector<std::uint8_t> data(600);
  // Because 7 is odd, the pattern repeats only after 256 bytes, so data shifted by a few bytes
  // would not compare equal.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const auto device = sim::makeOneWireDevice("DS2433", data);
  ASSERT_TRUE(device);
  const std::vector<std::uint8_t> memory = transaction(*device, {0xF0, 0x00, 0x00}, 513);
  EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 512, data.begin()));
  EXPECT_EQ(memory[512], 0xFF);  // past the end
  const auto empty = sim::makeOneWireDevice("DS2433", {});
  // Without data the chip reads 0, unlike the 0xFF read past its end.
  EXPECT_EQ(transaction(*empty, {0xF0, 0x00, 0x00}, 2), (std::vector<std::uint8_t>{0, 0}));
}

TEST(OneWireMemoryTest, SubModuleImagesAndMemories) {
  sim::KorvaI2CSim i2c;
  auto ct = i2c.createSubModuleMemories("korva-sub-ct", 0);
  ASSERT_EQ(ct.size(), 2u);
  EXPECT_STREQ(partOf(dynamic_cast<onewire::BaseDevice&>(*ct[0])), "DS2431");
  EXPECT_STREQ(partOf(dynamic_cast<onewire::BaseDevice&>(*ct[1])), "DS2406");
  // A longer name still finds its row by prefix, and the lower-case name above shows that case
  // does not matter.
  EXPECT_EQ(i2c.createSubModuleMemories("KORVA-SUB-CT-EXTRA", 0).size(), 2u);
  EXPECT_TRUE(i2c.createSubModuleMemories("KORVA-UNKNOWN", 0).empty());

  const auto memory = memoryOf(*i2c.createSubModuleMemories("KORVA-SUB-XV", 2).at(0), 128);
  std::vector<std::uint8_t> checksums;
  for (std::size_t page = 0; page < 4; ++page) {
    EXPECT_EQ(sum(memory, 32 * page, 32), 0) << page;
    checksums.push_back(memory[32 * page]);
  }
  // An all-zero page also sums to 0; differing checksums show that the pages carry content of
  // their own.
  EXPECT_NE(checksums[0], checksums[1]);

  // Basic TEDS: 14-bit maker, 15-bit model, 5-bit letter, 6-bit version,
  // 24-bit serial, least significant bit first.
  std::uint64_t basic = 0;
  // Starts at byte 1 because byte 0 is the page checksum. The widening to 64 bits must come before
  // the shift, which reaches 56.
  for (int i = 0; i < 8; ++i) basic |= std::uint64_t{memory[1 + i]} << (8 * i);
  EXPECT_EQ(basic & 0x3FFF, 83u) << "the maker's own TEDS manufacturer";
  EXPECT_EQ((basic >> 14) & 0x7FFF, 62u);
  EXPECT_EQ((basic >> 29) & 0x1F, 1u);
  EXPECT_EQ((basic >> 34) & 0x3F, 1u);
  EXPECT_EQ(basic >> 40, 2u);

  // The 2A-1S row is found before its prefix 2A-1.
  const auto s = sim::subModuleImage("KORVA-POWER-SUB-CUR-2A-1S", 0);
  const auto plain = sim::subModuleImage("KORVA-POWER-SUB-CUR-2A-1", 0);
  const auto model = [](const std::vector<std::uint8_t>& image) {
    // The image has no checksum byte, so its indices are one lower than in the memory read above.
    // The model's 15 bits start at bit 14: two from byte 1, eight from byte 2, five from byte 3.
    return ((image[1] >> 6) | (image[2] << 2) | ((image[3] & 0x1F) << 10)) & 0x7FFF;
  };
  // If the shorter row were matched first, this name would give 52 as well.
  EXPECT_EQ(model(s), 56);
  EXPECT_EQ(model(plain), 52);
}

}  // namespace
