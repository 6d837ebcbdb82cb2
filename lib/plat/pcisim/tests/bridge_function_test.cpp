// The Pericom bridge function: its configuration dwords, the EEPROM
// controller's command protocol with its busy time, the image file and the
// knobs that make a bridge fail.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "korva_test/plat_root.h"
#include "pcisim/BridgeFunction.h"

namespace {

using pcisim::BridgeFunction;

// Both functions a test builds from this entry share one instance id, and the image file is named
// by that id, so they see the same EEPROM words. The device a bridge shows comes from the
// constructor's argument, not from the ids here.
plat::PciFunctionEntry bridgeEntry(std::uint32_t bus, std::optional<std::uint32_t> secondary = std::nullopt) {
  plat::PciFunctionEntry entry;
  entry.instanceId = "PCI\\VEN_12D8&DEV_E110\\3&1";
  entry.hardwareId = "PCI\\VEN_12D8&DEV_E110";
  entry.bus = bus;
  entry.secondaryBus = secondary;
  return entry;
}

class BridgeFunctionTest : public korva_test::PlatRootFixture {
 protected:
  // Starts a command and waits (at most a second) for bit 0 to clear.
  std::uint32_t command(BridgeFunction& bridge, std::uint32_t value) {
    EXPECT_TRUE(bridge.writeConfig(pcisim::kBridgeEepromRegister, value));
    return waitIdle(bridge);
  }
  // Returns the last value read, with bit 0 still set if the second ran out, so callers test that
  // bit themselves. Starting from 1 makes the loop read the register at least once.
  std::uint32_t waitIdle(BridgeFunction& bridge) {
    std::uint32_t reg = 1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((reg & 1) && std::chrono::steady_clock::now() < end)
      EXPECT_TRUE(bridge.readConfig(pcisim::kBridgeEepromRegister, reg));
    return reg;
  }
  // Bit 0 starts the command and the word index sits from bit 9 up: index 5 gives 0x0A21. Index
  // 127 gives 0xFE21, the last that stays below the data half; 128 would spill into bit 16.
  static std::uint32_t readCommand(std::uint32_t index) { return 0x20u | index << 9 | 1; }
  // Bit 1 makes it a write and the word fills the upper half: index 5 with 0x1A2B gives
  // 0x1A2B0A23. Without the cast, a word of 0x8000 or more would be shifted as a signed int.
  static std::uint32_t writeCommand(std::uint32_t index, std::uint16_t word) {
    return 0x20u | static_cast<std::uint32_t>(word) << 16 | index << 9 | 3;
  }
};

TEST_F(BridgeFunctionTest, IdentityClassAndBusNumbers) {
  struct Case {
    std::uint16_t device;
    std::uint32_t bus;
    std::optional<std::uint32_t> secondary;
    std::uint32_t busNumbers;
  };
  // From the low byte up: primary, secondary and subordinate bus. With no secondary in the entry
  // it is bus + 1, so 3 gives 0x040403; a wrap at 0xFF must not carry into the next byte.
  const Case cases[] = {
      {pcisim::kBridgeE110, 3, std::nullopt, 0x040403},
      {pcisim::kBridgeE112, 3, 9, 0x090903},
      {pcisim::kBridgeE110, 0xFF, std::nullopt, 0x0000FF},  // bus + 1 wraps in its byte
  };
  for (const Case& c : cases) {
    BridgeFunction bridge(bridgeEntry(c.bus, c.secondary), c.device);
    std::uint32_t value = 0;
    ASSERT_TRUE(bridge.readConfig(0x00, value));
    EXPECT_EQ(value, static_cast<std::uint32_t>(c.device) << 16 | 0x12D8u);
    ASSERT_TRUE(bridge.readConfig(0x08, value));
    // The shift drops the revision byte and leaves the class code of a PCI-to-PCI bridge.
    EXPECT_EQ(value >> 8, 0x060400u);
    ASSERT_TRUE(bridge.readConfig(0x0C, value));
    // Header type 1 is the bridge layout; the mask leaves out the multi-function bit.
    EXPECT_EQ((value >> 16) & 0x7F, 1u);
    ASSERT_TRUE(bridge.readConfig(pcisim::kBridgeBusNumbers, value));
    EXPECT_EQ(value, c.busNumbers);
  }
  BridgeFunction bridge(bridgeEntry(3), pcisim::kBridgeE110);
  std::uint32_t value = 0;
  // Offsets off a dword boundary or past the 256 bytes of configuration space are refused.
  EXPECT_FALSE(bridge.readConfig(0x71, value));
  EXPECT_FALSE(bridge.readConfig(0x100, value));
  EXPECT_FALSE(bridge.writeConfig(0x72, 0));
  EXPECT_TRUE(BridgeFunction::isBridge(0x12D8, 0xE112));
  EXPECT_FALSE(BridgeFunction::isBridge(0x12D8, 0xE111));
  EXPECT_FALSE(BridgeFunction::isBridge(0x1172, 0xE110));
}

// Words written through the controller land in the image file and read
// back, also through a new function over the same file.
TEST_F(BridgeFunctionTest, CommandsReadAndWriteTheImageFile) {
  BridgeFunction bridge(bridgeEntry(3), pcisim::kBridgeE110);
  EXPECT_EQ(command(bridge, readCommand(5)) >> 16, 0xFFFFu) << "no image file: all bits set";
  EXPECT_EQ(command(bridge, writeCommand(5, 0x1A2B)) & 1, 0u);
  EXPECT_EQ(command(bridge, writeCommand(127, 0x3C40)) & 1, 0u);
  const std::uint32_t reg = command(bridge, readCommand(5));
  EXPECT_EQ(reg >> 16, 0x1A2Bu);
  EXPECT_EQ(reg & 0xFFFF, readCommand(5) & 0xFFFE) << "mode and index stay, bit 0 clear";

  std::uint16_t words[pcisim::kBridgeEepromWords];
  BridgeFunction::readImage(bridge.entry().instanceId, words);
  EXPECT_EQ(words[5], 0x1A2B);
  EXPECT_EQ(words[127], 0x3C40);
  // A word between two written ones, itself never written, still reads as erased.
  EXPECT_EQ(words[6], 0xFFFF);
  EXPECT_EQ(std::filesystem::file_size(BridgeFunction::imageFile(bridge.entry().instanceId)), 256u);
  // Each of the seven separators and dots becomes an underscore, so an id cannot lead out of the
  // image folder.
  EXPECT_EQ(BridgeFunction::imageFile("PCI\\../..\\x").filename(), "PCI_______x.eeprom");

  BridgeFunction again(bridgeEntry(3), pcisim::kBridgeE110);
  EXPECT_EQ(command(again, readCommand(127)) >> 16, 0x3C40u);
}

TEST_F(BridgeFunctionTest, BusyForItsTimeOrForEverWhenStuck) {
  BridgeFunction bridge(bridgeEntry(3), pcisim::kBridgeE110);
  BridgeFunction::Knobs knobs;
  knobs.busyTime = std::chrono::milliseconds(30);
  bridge.setKnobs(knobs);
  // Taken before the command is written, so the time measured below covers the whole busy time.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(bridge.writeConfig(pcisim::kBridgeEepromRegister, writeCommand(1, 0x1234)));
  std::uint32_t reg = 0;
  ASSERT_TRUE(bridge.readConfig(pcisim::kBridgeEepromRegister, reg));
  EXPECT_EQ(reg & 1, 1u);
  std::uint16_t words[pcisim::kBridgeEepromWords];
  BridgeFunction::readImage(bridge.entry().instanceId, words);
  EXPECT_EQ(words[1], 0xFFFF) << "nothing written while busy";
  EXPECT_EQ(waitIdle(bridge) & 1, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

  knobs.busyStuck = true;
  // With no busy time left, only the stuck knob can hold bit 0 after the sleep.
  knobs.busyTime = std::chrono::microseconds(0);
  bridge.setKnobs(knobs);
  ASSERT_TRUE(bridge.writeConfig(pcisim::kBridgeEepromRegister, writeCommand(2, 0x5678)));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(bridge.readConfig(pcisim::kBridgeEepromRegister, reg));
  EXPECT_EQ(reg & 1, 1u);
  BridgeFunction::readImage(bridge.entry().instanceId, words);
  // The earlier word survives, while the stuck command's word never reaches the file.
  EXPECT_EQ(words[1], 0x1234);
  EXPECT_EQ(words[2], 0xFFFF);
}

TEST_F(BridgeFunctionTest, ShortImageFileReadsAllBitsSetPastItsEnd) {
  const std::string id = bridgeEntry(3).instanceId;
  std::filesystem::create_directories(BridgeFunction::imageFile(id).parent_path());
  // Words are stored low byte first, so 34 12 reads as 0x1234. The temporary stream closes at the
  // end of this statement, which puts the bytes in the file before readImage opens it.
  std::ofstream(BridgeFunction::imageFile(id), std::ios::binary) << "\x34\x12\x78";
  std::uint16_t words[pcisim::kBridgeEepromWords];
  BridgeFunction::readImage(id, words);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0xFFFF) << "a half word is no word";
}

}  // namespace
