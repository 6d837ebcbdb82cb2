// The MCP4725 DAC, the TPL0401 potentiometer and the AK4452 audio DAC as
// the bus feeds them, and what they describe.
#include <gtest/gtest.h>

#include <initializer_list>

#include "chip_bus.h"
#include "sim_chips/Ak4452.h"
#include "sim_chips/Mcp4725.h"
#include "sim_chips/Tpl0401.h"

namespace {

using namespace korva_api_sim;
using chip_test::Bus;

// Address bit 0 is free, as 0x60 and 0x61 are both taken, while bits 2 and 1 are fixed when the
// chip is constructed: 0x62 sets bit 1, so a part built with both flags false refuses it.
TEST(Mcp4725, SetAddressTakesTheAddressBitsOfThePart) {
  const struct {
    std::uint8_t address;
    bool accepted;
  } cases[] = {{0x60, true}, {0x61, true}, {0x62, false}, {0x68, false}, {0xE0, false}};
  for (const auto& c : cases) {
    mcp4725::Device chip(false, false);
    EXPECT_EQ(chip.setAddress(c.address), c.accepted) << int{c.address};
    // A refusal leaves address() at 0, the value it has before an address is taken.
    EXPECT_EQ(chip.address(), c.accepted ? c.address : 0);
    EXPECT_EQ(chip.registers().D, 0x800) << "mid-scale either way";
  }
  // The first flag demands address bit 2: 0x64 is 0x60 with that bit set, and plain 0x60, which
  // the parts above accept, is refused here.
  mcp4725::Device a2(true, false);
  EXPECT_TRUE(a2.setAddress(0x64));
  EXPECT_FALSE(a2.setAddress(0x60));
}

// In fast mode the first byte carries the mode in bits 5..4 and the top four code bits below them:
// 0x2A 0xBC gives mode 2 and 0xABC. With the 0x40 command the mode sits in bits 2..1 and the code
// is left-aligned in the next two bytes: 0x42 0x12 0x30 gives mode 1 and 0x123.
TEST(Mcp4725, WritesSetTheCodeAndTheMode) {
  const struct {
    const char* what;
    std::initializer_list<std::uint8_t> bytes;
    int d;
    int mode;
  } cases[] = {
      {"fast mode", {0x0A, 0xBC}, 0xABC, 0},
      {"fast mode with power-down 2", {0x2A, 0xBC}, 0xABC, 2},
      {"two fast-mode writes", {0x01, 0x23, 0x04, 0x56}, 0x456, 0},
      {"DAC register", {0x40, 0xAB, 0xC0}, 0xABC, 0},
      {"DAC register with power-down 1", {0x42, 0x12, 0x30}, 0x123, 1},
      {"DAC and EEPROM: not modelled", {0x60, 0xAB, 0xC0}, 0x800, 0},
  };
  // A new chip per case starts at code 0x800 and mode 0, so a frame that is acknowledged but has
  // no effect, as in the last case, shows up as unchanged values.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mcp4725::Device chip(false, false);
    ASSERT_TRUE(chip.setAddress(0x60));
    Bus bus{chip};
    EXPECT_EQ(bus.writeFrame(0x60, c.bytes), ApiSuccess);
    EXPECT_EQ(chip.registers().D, c.d);
    EXPECT_EQ(chip.registers().operatingMode, c.mode);
  }
}

TEST(Mcp4725, GeneralCallReadAddressAndDescription) {
  mcp4725::Device chip(false, false);
  ASSERT_TRUE(chip.setAddress(0x60));
  Bus bus{chip};
  // Code and mode both leave their defaults first; otherwise the reset below would have nothing
  // visible to undo.
  ASSERT_EQ(bus.writeFrame(0x60, {0x2A, 0xBC}), ApiSuccess);
  // start() takes the whole address byte, unlike writeFrame() with its 7-bit address. 0x00 is the
  // I2C general call, and the 0x06 after it resets the chip.
  EXPECT_EQ(bus.start(0x00), ApiSuccess);
  EXPECT_EQ(bus.data(0x06, true), ApiSuccess);
  EXPECT_EQ(chip.registers().D, 0x800);
  EXPECT_EQ(chip.registers().operatingMode, 0);
  EXPECT_EQ(bus.start(0xC1), ApiFailed) << "reads give no data";
  EXPECT_FALSE(chip.drivesNextRead());
  ASSERT_EQ(bus.writeFrame(0x60, {0x0A, 0xBC}), ApiSuccess);
  // The code is described in decimal, 0xABC being 2748, and the address in binary.
  EXPECT_EQ(chip_test::describeRaw(chip),
            "<Device PartNumber=\"MCP4725\" Address=\"0b1100000\"><Registers><D>2748</D>"
            "<OperatingMode>0</OperatingMode></Registers></Device>");
  EXPECT_FALSE(chip.describe(pugi::xml_node()));
}

TEST(Tpl0401, TheVariantsAddressAndTheWiper) {
  tpl0401x::Device b(tpl0401x::Device::B);
  EXPECT_FALSE(b.setAddress(0x2E));
  EXPECT_EQ(b.wiper(), 0) << "a refused address changes nothing";
  ASSERT_TRUE(b.setAddress(0x3E));
  // Taking the address also loads the wiper's start value, 0x40, the middle of its 7-bit range;
  // before that it reads 0.
  EXPECT_EQ(b.wiper(), 0x40);
  Bus bus{b};
  // Command 0x00 addresses the wiper. 0xFF ends as 0x7F, the largest 7-bit value, a result that
  // masking and clamping would both give.
  EXPECT_EQ(bus.writeFrame(0x3E, {0x00, 0xFF}), ApiSuccess);
  EXPECT_EQ(b.wiper(), 0x7F);
  EXPECT_EQ(bus.writeFrame(0x3E, {0x10, 0x05}), ApiSuccess);
  EXPECT_EQ(b.wiper(), 0x7F) << "another command's data byte is ignored";
  EXPECT_EQ(bus.writeFrame(0x3E, {0x00, 0x01, 0x02}), ApiSuccess);
  EXPECT_EQ(b.wiper(), 0x02) << "further data bytes go to the same command";
  EXPECT_EQ(bus.start(0x7D), ApiFailed) << "reads give no data";
  EXPECT_EQ(chip_test::describeRaw(b),
            "<Device PartNumber=\"TPL0401B\" Address=\"0x3e\"><Registers><WiperResistance>2</WiperResistance>"
            "</Registers></Device>");
  tpl0401x::Device a(tpl0401x::Device::A);
  EXPECT_TRUE(a.setAddress(0x2E));
  EXPECT_FALSE(a.describe(pugi::xml_node()));
}

// The first byte after the write address sets the pointer, and data bytes or reads then advance
// it. A STOP returns it to 0, but a repeated START keeps it, which is why a register read has to
// set the pointer and read within one transfer.
TEST(Ak4452, RegistersThroughThePointer) {
  ak4452::Device chip(0x10);
  ASSERT_TRUE(chip.setAddress(0x10));
  Bus bus{chip};
  ASSERT_EQ(bus.writeFrame(0x10, {0x0A, 0x11, 0x22}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(0x0A), 0x11);
  EXPECT_EQ(chip.registerValue(0x0B), 0x22);
  EXPECT_EQ(chip.pointer(), 0u) << "the STOP";
  // The register address, a repeated START with the read address, reads.
  std::uint8_t bytes[2] = {};
  EXPECT_EQ(bus.start(0x20), ApiSuccess);
  EXPECT_EQ(bus.data(0x0A), ApiSuccess);
  EXPECT_EQ(bus.start(0x21), ApiSuccess);
  EXPECT_TRUE(chip.drivesNextRead());
  EXPECT_EQ(bus.read(bytes[0]), ApiSuccess);
  EXPECT_EQ(bus.read(bytes[1], true), ApiSuccess);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[1], 0x22);
  // A read transfer after a written byte's STOP starts at register 0.
  EXPECT_EQ(bus.writeFrame(0x10, {0x05}), ApiSuccess);
  // Register 0 has not been written yet, so 0x0C is its initial value; a pointer left at 5 would
  // have selected another register.
  EXPECT_EQ(bus.start(0x21), ApiSuccess);
  EXPECT_EQ(bus.read(bytes[0], true), ApiSuccess);
  EXPECT_EQ(bytes[0], 0x0C);
  // Register address 0x35: 0x15 is beyond the pointer's range, so 0.
  EXPECT_EQ(bus.start(0x20), ApiSuccess);
  // Only the low five bits of the address byte count: 0x35 & 0x1F is 0x15, one past the last
  // pointer value 0x14.
  EXPECT_EQ(bus.data(0x35), ApiSuccess);
  EXPECT_EQ(chip.pointer(), 0u);
  EXPECT_EQ(bus.data(0x0D, true), ApiSuccess);
  EXPECT_EQ(chip.registerValue(0), 0x0D);
}

// The pointer runs up to 0x14 but the register file ends at 0x10: bytes
// for 0x11..0x14 are taken and dropped, reads there give 0, and the
// pointer wraps to 0 after 0x14.
TEST(Ak4452, AddressesPastTheRegisterFileHoldNothing) {
  ak4452::Device chip(0x10);
  ASSERT_TRUE(chip.setAddress(0x10));
  Bus bus{chip};
  EXPECT_EQ(bus.start(0x20), ApiSuccess);
  EXPECT_EQ(bus.data(0x10), ApiSuccess);
  // 0xA0 lands in 0x10, 0xA1 to 0xA4 fall on 0x11..0x14 and are lost, and 0xA5 lands in register 0
  // after the wrap, leaving the pointer at 1.
  for (std::uint8_t value : {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}) EXPECT_EQ(bus.data(value), ApiSuccess);
  EXPECT_EQ(chip.pointer(), 1u);
  EXPECT_EQ(chip.registerValue(0x10), 0xA0);
  EXPECT_EQ(chip.registerValue(0x00), 0xA5);
  // Preset to a value no register holds here, so that the 0x00 below proves the read stored a
  // byte.
  std::uint8_t byte = 0x77;
  EXPECT_EQ(bus.start(0x20), ApiSuccess);
  EXPECT_EQ(bus.data(0x12), ApiSuccess);
  EXPECT_EQ(bus.start(0x21), ApiSuccess);
  EXPECT_EQ(bus.read(byte), ApiSuccess);
  EXPECT_EQ(byte, 0x00);
  // These reads cover 0x13, 0x14 and, after the wrap, register 0; only the last one's value is
  // checked.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bus.read(byte), ApiSuccess);
  EXPECT_EQ(byte, 0xA5) << "register 0 after the wrap";
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  pugi::xml_document doc;
  const pugi::xml_node dump = chip.describe(doc).child("MemoryDump");
  // The dump lists the 17 registers 0x00..0x10 and leaves out the pointer values beyond them.
  EXPECT_EQ(std::distance(dump.children("Register").begin(), dump.children("Register").end()), 17);
  // Values are described as eight binary digits: 10100000 is the 0xA0 written to register 0x10.
  EXPECT_STREQ(dump.find_child_by_attribute("Register", "Name", "Reserved_4").text().get(), "10100000");
  // No write in this test reached this register, so 00100010, or 0x22, is its initial value.
  EXPECT_STREQ(dump.find_child_by_attribute("Register", "Name", "Control_2").text().get(), "00100010");
}

TEST(Ak4452, RefusedBytesAndNullReads) {
  ak4452::Device chip(0x10);
  ASSERT_TRUE(chip.setAddress(0x10));
  Bus bus{chip};
  std::uint8_t byte = 0x77;
  EXPECT_EQ(bus.start(0x21), ApiSuccess);
  EXPECT_EQ(bus.data(0x00), ApiFailed) << "a write inside a read";
  // A START is accepted right after the refused byte, so the refusal does not leave the chip stuck
  // in the read.
  EXPECT_EQ(bus.start(0x20), ApiSuccess);
  EXPECT_EQ(bus.read(byte), ApiFailed) << "a read while the register address is expected";
  EXPECT_EQ(bus.start(0x20), ApiSuccess);
  EXPECT_EQ(bus.data(0x05), ApiSuccess);
  EXPECT_EQ(bus.start(0x42), ApiFailed) << "a repeated START for another chip";
  EXPECT_EQ(bus.start(0x21), ApiSuccess);
  // Called on the chip itself, because the bus helper's read() takes a reference and cannot pass a
  // null pointer.
  EXPECT_EQ(chip.readByte(nullptr, false, false), ApiSuccess);
  EXPECT_FALSE(chip.drivesNextRead());
  // The value 5 also shows that the refused START for the other chip did not disturb the pointer.
  EXPECT_EQ(chip.pointer(), 5u) << "a read without a buffer leaves the pointer";
  EXPECT_FALSE(chip.describe(pugi::xml_node()));
}

}  // namespace
