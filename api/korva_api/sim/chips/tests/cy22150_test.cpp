// The CY22150 model fed byte by byte: register writes and reads behind the
// pointer, the refusals and where they leave the chip, and the output
// frequencies against an exact computation from the PLL parameters.
#include "sim_chips/Cy22150.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "chip_bus.h"

namespace korva_api_sim::cy22150 {
namespace {

using chip_test::Bus;

constexpr std::uint8_t kAddress = 0x69, kWrite = 0xD2, kRead = 0xD3;
constexpr std::uint64_t kReference = 12800000;

// num / den rounded to the nearest integer, halves up.
constexpr std::uint64_t rounded(std::uint64_t num, std::uint64_t den) { return (2 * num + den) / (2 * den); }

class Cy22150Test : public ::testing::Test {
 protected:
  void SetUp() override {
    chip.setAddress(kAddress);
    chip.setReferenceFrequency(kReference);
  }
  void program(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& registers) {
    for (const auto& [address, value] : registers) ASSERT_EQ(bus.writeFrame(kAddress, {address, value}), ApiSuccess);
  }
  Device chip{kAddress};
  Bus bus{chip};
};

TEST_F(Cy22150Test, AWriteBurstStoresFromThePointerAndEndsIdle) {
  EXPECT_EQ(bus.writeFrame(kAddress, {0x40, 0x04, 0x15, 0x00}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(0x40), 0x04);
  EXPECT_EQ(chip.registerValue(0x41), 0x15);
  EXPECT_EQ(chip.registerValue(0x42), 0x00);
  // Idle again: a stray data byte reaches no register.
  EXPECT_EQ(bus.data(0x77), ApiSuccess);
  EXPECT_EQ(chip.registerValue(0x40), 0x04);
  EXPECT_THROW(chip.registerValue(0x43), std::runtime_error);
}

TEST_F(Cy22150Test, OutputsFollowThePllAndDividers) {
  // Base programming: Qtotal 2, Ptotal 50 (VCO 320 MHz), charge pump 1.
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> base{{0x40, 0x04}, {0x41, 0x15}, {0x42, 0x00},
                                                                {0x0C, 0x08}, {0x44, 0x20}, {0x09, 0x01}};
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> registers;  // over the base
    std::size_t output;
    std::uint64_t frequency;
    std::uint32_t sanity;
  } cases[] = {
      {"VCO / DIV1N 8", {}, 0, rounded(kReference * 50, 2 * 8), 0},
      {"DIV1N 3", {{0x0C, 0x03}}, 0, rounded(kReference * 50, 2 * 3), 0x008},
      {"DIV1N 0", {{0x0C, 0x00}}, 0, 0, 0x008},
      {"charge pump 0 with Ptotal 50", {{0x40, 0x00}}, 0, rounded(kReference * 50, 2 * 8), 0x100},
      {"charge pump 0 with Ptotal 44", {{0x40, 0x00}, {0x41, 0x12}}, 0, rounded(kReference * 44, 2 * 8), 0},
      {"charge pump 5", {{0x40, 0x14}}, 0, rounded(kReference * 50, 2 * 8), 0x100},
      {"PO adds one", {{0x42, 0x80}, {0x41, 0x14}}, 0, rounded(kReference * 49, 2 * 8), 0},
      {"Ptotal above 1023", {{0x40, 0x13}, {0x41, 0xFF}}, 0, rounded(kReference * 2054, 2 * 8), 0x002 | 0x040 | 0x100},
      {"Ptotal below 16", {{0x41, 0x03}}, 0, rounded(kReference * 14, 2 * 8), 0x004 | 0x020 | 0x100},
      {"reference / Qtotal below 250 kHz", {{0x42, 0x7F}}, 0, rounded(kReference * 50, 129 * 8), 0x001 | 0x004},
      {"divider 1 from the reference", {{0x0C, 0x84}}, 0, rounded(kReference, 4), 0},
      {"source 0: the reference", {{0x44, 0x00}}, 0, kReference, 0},
      {"source 2", {{0x44, 0x40}}, 0, rounded(kReference * 50, 2 * 2), 0},
      {"source 3", {{0x44, 0x60}}, 0, rounded(kReference * 50, 2 * 3), 0},
      {"source 7", {{0x44, 0xE0}}, 0, 0, 0x080},
      {"disabled output", {{0x09, 0x00}}, 0, 0, 0},
      {"LCLK2 / DIV2N 5", {{0x44, 0x10}, {0x47, 0x05}, {0x09, 0x02}}, 1, rounded(kReference * 50, 2 * 5), 0},
      {"LCLK2 with DIV2N 0", {{0x44, 0x10}, {0x47, 0x00}, {0x09, 0x02}}, 1, 0, 0x010},
      {"LCLK3 source 5 across 0x44 and 0x45",
       {{0x44, 0x02}, {0x45, 0x80}, {0x09, 0x04}},
       2,
       rounded(kReference * 50, 2 * 2),
       0},
      {"LCLK4 source 6", {{0x45, 0x60}, {0x09, 0x08}}, 3, rounded(kReference * 50, 2 * 4), 0},
      {"CLK5 divider 2 from the reference", {{0x45, 0x08}, {0x47, 0x8A}, {0x09, 0x10}}, 4, rounded(kReference, 10), 0},
      {"CLK6 source 6 across 0x45 and 0x46",
       {{0x45, 0x01}, {0x46, 0x80}, {0x47, 0x00}, {0x09, 0x20}},
       5,
       rounded(kReference * 50, 2 * 4),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program(base);
    program(c.registers);
    const ClockInfo clock = chip.outputClock(c.output);
    EXPECT_EQ(clock.frequency, c.frequency);
    EXPECT_EQ(clock.sanity, c.sanity);
    for (std::size_t other = 0; other < Device::kOutputCount; ++other) {
      if (other != c.output && !(chip.registerValue(0x09) & (1u << other))) {
        EXPECT_EQ(chip.outputClock(other).frequency, 0u) << other;
      }
    }
  }
  EXPECT_THROW(chip.outputClock(6), std::runtime_error);
}

TEST_F(Cy22150Test, ARepeatedStartReadsFromThePointer) {
  program({{0x0C, 0x5A}});
  ASSERT_EQ(bus.start(kWrite), ApiSuccess);
  ASSERT_EQ(bus.data(0x0C), ApiSuccess);
  EXPECT_FALSE(chip.drivesNextRead());
  ASSERT_EQ(bus.start(kRead), ApiSuccess);
  EXPECT_TRUE(chip.drivesNextRead());
  std::uint8_t value = 0;
  EXPECT_EQ(bus.read(value, true), ApiSuccess);
  EXPECT_EQ(value, 0x5A);
  EXPECT_FALSE(chip.drivesNextRead()) << "the STOP returns it to Idle";

  // A burst runs into 0x0D, which the chip lacks: refused, the pointer
  // stays there while the transfer goes on, and the STOP ends it.
  bus.start(kWrite);
  bus.data(0x0C);
  bus.start(kRead);
  EXPECT_EQ(bus.read(value), ApiSuccess);
  value = 0x11;
  EXPECT_EQ(bus.read(value), ApiFailed);
  EXPECT_EQ(bus.read(value), ApiFailed);
  EXPECT_EQ(value, 0x11);
  EXPECT_TRUE(chip.drivesNextRead());
  EXPECT_EQ(bus.read(value, true), ApiFailed);
  EXPECT_FALSE(chip.drivesNextRead());
}

TEST_F(Cy22150Test, RefusalsAndWhereTheyLeaveTheChip) {
  // A read address in Idle: nothing to read from.
  EXPECT_EQ(bus.start(kRead), ApiFailed);
  EXPECT_FALSE(chip.drivesNextRead());
  // A register the chip lacks.
  EXPECT_EQ(bus.writeFrame(kAddress, {0x43, 0x55}), ApiFailed);
  // A repeated START with the write address sets a new pointer.
  bus.start(kWrite);
  bus.data(0x09);
  bus.start(kWrite);
  bus.data(0x41);
  EXPECT_EQ(bus.data(0x3C, true), ApiSuccess);
  EXPECT_EQ(chip.registerValue(0x41), 0x3C);
  EXPECT_EQ(chip.registerValue(0x09), 0x00);
  // A read inside a write is refused; the write goes on.
  bus.start(kWrite);
  bus.data(0x09);
  std::uint8_t value = 0;
  EXPECT_EQ(bus.read(value), ApiFailed);
  EXPECT_EQ(bus.data(0x21, true), ApiSuccess);
  EXPECT_EQ(chip.registerValue(0x09), 0x21);
}

// Traffic for other chips after a refused or an open transfer reaches no
// register.
TEST_F(Cy22150Test, OtherChipsTrafficNeverLandsInTheRegisters) {
  // A refused byte with STOP still ends the transfer.
  bus.start(kWrite);
  bus.data(0x43);
  EXPECT_EQ(bus.data(0x01, true), ApiFailed);
  bus.start(0xA0);
  bus.data(0x09);
  bus.data(0x3F, true);
  // A START of another chip while a write is open is refused and ends it.
  bus.start(kWrite);
  bus.data(0x09);
  EXPECT_EQ(bus.start(0xA0), ApiFailed);
  bus.data(0x0C);
  bus.data(0x55, true);
  // And the same while a read is open.
  bus.start(kWrite);
  bus.data(0x09);
  bus.start(kRead);
  EXPECT_EQ(bus.start(0xA0), ApiFailed);
  EXPECT_FALSE(chip.drivesNextRead());
  bus.data(0x0C);
  bus.data(0x55, true);
  for (std::uint8_t address : {0x09, 0x0C}) EXPECT_EQ(chip.registerValue(address), 0x00) << int{address};
}

TEST_F(Cy22150Test, DescribesReferenceOutputsAndRegisters) {
  program({{0x0C, 0x08}, {0x40, 0x04}, {0x41, 0x15}, {0x44, 0x20}, {0x09, 0x01}});
  pugi::xml_document document;
  const pugi::xml_node device = chip.describe(document);
  EXPECT_STREQ(device.attribute("PartNumber").value(), "CY22150");
  EXPECT_STREQ(device.attribute("Address").value(), "69H");
  EXPECT_STREQ(device.child("ReferenceFrequency").attribute("Unit").value(), "Hz");
  EXPECT_STREQ(device.child("ReferenceFrequency").text().get(), "12800000");
  std::vector<std::string> clocks;
  for (pugi::xml_node clock : device.child("Output").children("Clock")) {
    EXPECT_STREQ(clock.child("Frequency").attribute("Unit").value(), "Hz");
    clocks.push_back(std::string(clock.attribute("Name").value()) + " " + clock.child("Frequency").text().get() + " " +
                     clock.child("Sanity").text().get());
  }
  EXPECT_EQ(clocks, (std::vector<std::string>{"LCLK1 40000000 000000000", "LCLK2 0 000000000", "LCLK3 0 000000000",
                                              "LCLK4 0 000000000", "CLK5 0 000000000", "CLK6 0 000000000"}));
  std::vector<std::string> dump;
  for (pugi::xml_node reg : device.child("MemoryDump").children("Register"))
    dump.push_back(std::string(reg.attribute("Address").value()) + " " + reg.text().get());
  EXPECT_EQ(dump, (std::vector<std::string>{"09H 00000001", "0CH 00001000", "12H 00000000", "13H 00000000",
                                            "40H 00000100", "41H 00010101", "42H 00000000", "44H 00100000",
                                            "45H 00000000", "46H 00000000", "47H 00000000"}));
  EXPECT_FALSE(chip.describe(pugi::xml_node{}));
}

}  // namespace
}  // namespace korva_api_sim::cy22150
