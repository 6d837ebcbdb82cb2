// Configuration space from the hardware ID, the BARs in PCI order with
// their sizing, bounded register access and the interrupt line.
#include <gtest/gtest.h>

#include <algorithm>

#include "board_fixture.h"
#include "pcisim/ConfigSpace.h"

namespace pcisim {
namespace {

// Checks PCI identity and address decoding from the bottom up. A table of hardware IDs goes
// through the parser, and a ConfigSpace built by hand is read and written at its register offsets.
// The remaining tests write a machine description, load it and probe the resulting functions
// through their BARs, their configuration space and the machine's address lookup. The description
// must be written before the load, and memory decoding must be switched on before an address
// resolves.
struct IdCase {
  const char* id;
  bool ok;
  PciIds ids;
  const char* says;  // part of the error
};

class HardwareIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(HardwareIds, ParseOrSayWhy) {
  const IdCase& c = GetParam();
  PciIds ids;
  std::string error;
  // Ends the case here on a wrong outcome, so the fields below are compared only after the
  // expected result.
  ASSERT_EQ(parseHardwareId(c.id, ids, error), c.ok) << error;
  if (c.ok) {
    EXPECT_EQ(ids.vendor, c.ids.vendor);
    EXPECT_EQ(ids.device, c.ids.device);
    EXPECT_EQ(ids.subsystemVendor, c.ids.subsystemVendor);
    EXPECT_EQ(ids.subsystem, c.ids.subsystem);
    EXPECT_EQ(ids.revision, c.ids.revision);
  } else {
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// SUBSYS holds the subsystem in its upper half and the subsystem vendor in its lower, so 12345678
// yields vendor 0x5678 and subsystem 0x1234. The second row shows that lower case is accepted and
// that absent SUBSYS and REV parts read as 0.
INSTANTIATE_TEST_SUITE_P(Table, HardwareIds,
                         ::testing::Values(IdCase{"PCI\\VEN_1172&DEV_0006&SUBSYS_12345678&REV_01",
                                                  true,
                                                  {0x1172, 0x0006, 0x5678, 0x1234, 1},
                                                  ""},
                                           IdCase{"pci\\ven_1172&dev_0de6", true, {0x1172, 0x0DE6, 0, 0, 0}, ""},
                                           IdCase{"PCI\\VEN_11720&DEV_0006", false, {}, "VEN '11720' is not four"},
                                           IdCase{"PCI\\VEN_1172", false, {}, "no DEV_"},
                                           IdCase{"PCI\\VEN_1172&DEV_0006&CC_118000", false, {}, "'CC_118000' is no"},
                                           IdCase{"PCI\\VEN_1172&VEN_1172&DEV_0006", false, {}, "VEN twice"},
                                           IdCase{"ACPI\\PNP0A08", false, {}, "does not begin with PCI"},
                                           IdCase{"PCI\\VEN_1172&DEV_00G6", false, {}, "DEV '00G6'"}));

TEST(ConfigSpace, IdentifiesTheFunctionAndSizesItsBarsAsPciDoes) {
  ConfigSpace config({0x1172, 0x0006, 0x1172, 0x0001, 0x02}, {0x1000, 0x10000}, {0xE0001000, 0xE0010000}, 17);
  // The device ID is the upper half of the word and the vendor ID the lower.
  EXPECT_EQ(config.read32(0x00), 0x00061172u);
  EXPECT_EQ(config.read32(0x08), 0x11800002u);  // class 11/80/00, revision 2
  EXPECT_EQ(config.read32(0x2C), 0x00011172u);
  EXPECT_EQ(config.read32(0x3C) & 0xFFFF, 0x0111u);  // pin INTA, line 17
  EXPECT_EQ(config.read32(0x10), 0xE0001000u);
  EXPECT_EQ(config.read32(0x14), 0xE0010000u);
  EXPECT_EQ(config.read32(0x18), 0u);  // no third BAR

  const std::uint32_t ones = 0xFFFFFFFF;
  // The address bits below the BAR's size stay 0, so all ones read back as the complement of
  // 0x10000 - 1.
  ASSERT_TRUE(config.write(0x14, &ones, 4));
  EXPECT_EQ(config.read32(0x14), 0xFFFF0000u) << "the size mask of a 64 KiB BAR";
  // A multiple of 64 KiB, so no bit of it is lost to the size mask.
  const std::uint32_t address = 0xD0020000;
  ASSERT_TRUE(config.write(0x14, &address, 4));
  EXPECT_EQ(config.barAddress(1), 0xD0020000u);

  // Only the memory, bus-master and interrupt-disable bits of the command
  // register take a value; identification stays.
  const std::uint32_t word = 0xFFFFFFFF;
  // The write succeeds although most bits are dropped: 0x0406 is memory (0x2), bus master (0x4)
  // and interrupt disable (0x400).
  ASSERT_TRUE(config.write(0x04, &word, 4));
  ASSERT_TRUE(config.write(0x00, &word, 4));
  EXPECT_EQ(config.command(), 0x0406u);
  EXPECT_EQ(config.read32(0x00), 0x00061172u);

  std::uint8_t byte = 0;
  EXPECT_FALSE(config.read(0x100, &byte, 1));
  std::uint32_t word4 = 0;
  // 0xFE + 4 is 0x102, past the end at 0x100 although the first two bytes lie inside.
  EXPECT_FALSE(config.read(0xFE, &word4, 4)) << "a range that runs past the 256 bytes";
}

class Machine : public testing::MachineFixture {};

TEST_F(Machine, BarsInPciOrderWithBoundedAccessAndFunctionsWithoutBoard) {
  // The ROOT device is left out of the count, so index 1 is the DEV_0DE5 function, which has no
  // board.
  writeMachine(testing::boardDevice(testing::kLegacyInstance, testing::kPlain4130) +
               "<device instance='PCI\\VEN_1172&amp;DEV_0DE5\\5'/><device instance='ROOT\\SYSTEM\\0000'/>");
  ASSERT_TRUE(load());
  ASSERT_EQ(machine.size(), 2u) << "devices of other buses are no PCI functions";
  PciFunction& board = machine.at(0);
  ASSERT_EQ(board.barCount(), 2u);
  EXPECT_EQ(board.barLength(0), 0x1000u);
  EXPECT_EQ(board.barLength(1), 0x10000u);
  EXPECT_EQ(board.barAddress(0) % 0x1000, 0u);
  EXPECT_EQ(board.barAddress(1) % 0x10000, 0u);
  EXPECT_GE(board.barAddress(1), board.barAddress(0) + 0x1000);

  // Starts at 1 so that the 0 checked below must come from the read.
  std::uint32_t value = 1;
  EXPECT_TRUE(board.read32(1, 0xFFFC, value)) << "the last register of the BAR";
  EXPECT_EQ(value, 0u) << "beyond the register model the BAR reads 0";
  EXPECT_FALSE(board.read32(1, 0x10000, value));
  // Offset 6 is inside the BAR but no multiple of 4.
  EXPECT_FALSE(board.read32(1, 0x6, value)) << "no register starts at an odd offset";
  EXPECT_FALSE(board.read32(2, 0, value));
  EXPECT_FALSE(board.write32(1, 0x10000, 1));

  PciFunction& other = machine.at(1);
  EXPECT_EQ(other.ids().device, 0x0DE5);
  EXPECT_EQ(other.barCount(), 0u);
  EXPECT_EQ(other.board(), nullptr);
  EXPECT_NE(other.interrupt().number(), board.interrupt().number());
}

// The Avalon functions have the four BARs their board's objects use,
// sized and decoded as PCI does; no register model answers them yet.
TEST_F(Machine, AvalonFunctionsHaveFourBarsThatNothingAnswersYet) {
  writeMachine("<device instance='PCI\\VEN_1172&amp;DEV_0DE6\\1'/>" +
               testing::boardDevice(testing::kLegacyInstance, testing::kPlain4130) +
               "<device instance='PCI\\VEN_1172&amp;DEV_0DE4\\2'/>");
  ASSERT_TRUE(load());
  ASSERT_EQ(machine.size(), 3u);
  // 32 KiB, 64 KiB, 4 KiB and 32 MiB, in BAR order.
  const std::uint32_t sizes[] = {0x8000, 0x10000, 0x1000, 0x2000000};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  // The legacy board stands between the two Avalon functions, at index 1, so the overlap check at
  // the end covers both kinds.
  for (std::size_t f : {0u, 2u}) {
    PciFunction& avalon = machine.at(f);
    EXPECT_EQ(avalon.board(), nullptr);
    ASSERT_EQ(avalon.barCount(), 4u);
    const std::uint16_t memory = ConfigSpace::kCommandMemory;
    // Without memory decoding the resolve calls below would find nothing.
    ASSERT_TRUE(avalon.writeConfig(0x04, &memory, 2));
    for (std::size_t bar = 0; bar < 4; ++bar) {
      SCOPED_TRACE(::testing::Message() << "function " << f << " BAR " << bar);
      EXPECT_EQ(avalon.barLength(bar), sizes[bar]);
      const std::uint32_t address = avalon.barAddress(bar);
      EXPECT_EQ(address % sizes[bar], 0u);
      // Sizing: all ones written, the size's mask read back.
      std::uint32_t word = 0xFFFFFFFF;
      ASSERT_TRUE(avalon.writeConfig(0x10 + 4 * bar, &word, 4));
      ASSERT_TRUE(avalon.readConfig(0x10 + 4 * bar, &word, 4));
      // The low four bits of a memory BAR are flags, not address, and are masked off; a size of
      // 0x8000 leaves 0xFFFF8000.
      EXPECT_EQ(word & ~0xFu, ~(sizes[bar] - 1));
      // Puts the address back, since sizing has overwritten it and the lookup below expects the
      // BAR at its old place.
      ASSERT_TRUE(avalon.writeConfig(0x10 + 4 * bar, &address, 4));
      // The last word of the BAR, so a range decoded too short would fail here.
      auto where = machine.resolve(address + sizes[bar] - 4, 4);
      ASSERT_TRUE(where);
      EXPECT_EQ(where->function, &avalon);
      EXPECT_EQ(where->bar, bar);
      std::uint32_t value = 0;
      // The address resolves to this BAR, yet access to it fails, unlike the legacy board's BAR,
      // which reads 0 beyond its registers.
      EXPECT_FALSE(avalon.read32(bar, 0, value));
      EXPECT_FALSE(avalon.write32(bar, 0, 1));
      ranges.emplace_back(address, address + sizes[bar]);
    }
  }
  for (std::size_t bar = 0; bar < 2; ++bar)
    ranges.emplace_back(machine.at(1).barAddress(bar), machine.at(1).barAddress(bar) + machine.at(1).barLength(bar));
  // Sorted by start, so comparing neighbours is enough to find an overlap. The ends are exclusive,
  // which is why one BAR may begin exactly where another ends.
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i) EXPECT_LE(ranges[i - 1].second, ranges[i].first) << "BARs overlap";
}

// Forty Avalon functions (32 MiB of flash each) do not fit in the 1 GiB
// of memory space below 4 GiB.
TEST_F(Machine, BarsThatDoNotFitBelow4GiBAreRefused) {
  std::string devices;
  // 40 times 32 MiB is 1280 MiB for the flash BARs alone. The number at the end keeps the
  // instances distinct.
  for (int k = 0; k < 40; ++k) devices += "<device instance='PCI\\VEN_1172&amp;DEV_0DE6\\" + std::to_string(k) + "'/>";
  writeMachine(devices);
  std::string error;
  EXPECT_FALSE(machine.load(KORVA_LISTING_FOLDER, error));
  EXPECT_NE(error.find("do not fit below 4 GiB"), std::string::npos) << error;
  // A failed load leaves no functions behind, not even those that would have fitted.
  EXPECT_EQ(machine.size(), 0u);
}

TEST_F(Machine, PhysicalAddressesResolveOnlyWhileMemoryIsDecoded) {
  ASSERT_TRUE(loadBoard());
  const std::uint64_t base = function().barAddress(1);
  EXPECT_FALSE(machine.resolve(base + 0x50, 4)) << "memory decoding is off after reset";
  const std::uint16_t memory = ConfigSpace::kCommandMemory;
  ASSERT_TRUE(function().writeConfig(0x04, &memory, 2));
  auto where = machine.resolve(base + 0x50, 4);
  ASSERT_TRUE(where);
  EXPECT_EQ(where->function, &function());
  EXPECT_EQ(where->bar, 1u);
  EXPECT_EQ(where->offset, 0x50u);
  // 0xFFFE + 4 passes the BAR's end at 0x10000, although the first two bytes are inside it.
  EXPECT_FALSE(machine.resolve(base + 0xFFFE, 4)) << "a range that leaves the BAR";
}

TEST_F(Machine, TheInterruptLineCallsItsServiceUnlessTheCommandRegisterMasksIt) {
  ASSERT_TRUE(loadBoard());
  int calls = 0;
  function().interrupt().connect([&] { ++calls; });
  function().raiseInterrupt();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(function().interrupt().isRaised());
  // The line has to go down first, or the last check would pass on the state left by the first
  // raise.
  function().interrupt().lower();
  const std::uint16_t masked = ConfigSpace::kCommandInterruptDisable;
  // This replaces the whole command word, leaving only the interrupt-disable bit set.
  ASSERT_TRUE(function().writeConfig(0x04, &masked, 2));
  function().raiseInterrupt();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(function().interrupt().isRaised()) << "the line is raised, only not delivered";
}

TEST_F(Machine, RefusesWhatCannotBeBuiltWithTheDevice) {
  struct Case {
    std::string devices;
    const char* says;
  } cases[] = {
      {testing::boardDevice(testing::kLegacyInstance, "<KEY BaseModel='7FFFFFF1'/>"), "no KEY of BaseModel 7FFFFFF1"},
      {testing::boardDevice("PCI\\VEN_1172&DEV_0006\\../../x", testing::kPlain4130), "cannot name a folder"},
      {"<device instance='PCI\\VEN_1172&amp;DEV_0006\\1'/>", "needs its <board>"},
      {testing::boardDevice("PCI\\VEN_1172&DEV_0DE5\\1", testing::kPlain4130), "takes no <board>"},
      {testing::boardDevice("PCI\\VEN_1172&DEV_0DE6\\1", testing::kPlain4130), "has the legacy FPGA"},
      {testing::boardDevice("PCI\\VEN_11720&DEV_0006\\1", testing::kPlain4130), "VEN '11720'"},
  };
  // The same machine takes one refused description after another and must be empty after each.
  for (const Case& c : cases) {
    writeMachine(c.devices);
    std::string error;
    EXPECT_FALSE(machine.load(KORVA_LISTING_FOLDER, error)) << c.devices;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(machine.size(), 0u);
  }
  // The second case's instance name contains ../../x, a path that would lead out of the device's
  // folder.
  EXPECT_FALSE(std::filesystem::exists(root() / "x")) << "nothing is written outside <root>/hw";
}

// The same unreadable ID is refused in the test above, where the device carries a board; without
// one the load succeeds and the parser's error is kept with the function.
TEST_F(Machine, AFunctionWhoseHardwareIdDoesNotReadIsListedWithoutConfigurationSpace) {
  writeMachine("<device instance='PCI\\VEN_11720&amp;DEV_0006\\1'/>");
  ASSERT_TRUE(load());
  ASSERT_EQ(machine.size(), 1u);
  PciFunction& f = machine.at(0);
  // The hardware ID is the instance path without its last part, with the XML escape resolved.
  EXPECT_EQ(f.entry().hardwareId, "PCI\\VEN_11720&DEV_0006") << "its driver reads the ID as described";
  EXPECT_NE(f.hardwareIdError().find("VEN '11720' is not four"), std::string::npos) << f.hardwareIdError();
  std::uint32_t word = 0;
  EXPECT_FALSE(f.readConfig(0, &word, 4));
  EXPECT_FALSE(f.writeConfig(4, &word, 2));
  EXPECT_EQ(f.barCount(), 0u);
  EXPECT_EQ(f.board(), nullptr);
}

}  // namespace
}  // namespace pcisim
