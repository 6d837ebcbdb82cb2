// The microcontroller access registers and the sub-board configuration
// window, each on a bare register file.
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "board_sim/KorvaMCUSim.h"
#include "board_sim/KorvaSubConfigRegSim.h"
#include "bound_block.h"
#include "fake_system.h"

namespace {

// Records what the registers did to it; answers queued bytes.
struct RecordingMcu : sim::IfSimMcu {
  int resets = 0;
  std::vector<std::int32_t> bootLevels;
  std::vector<std::uint8_t> received;
  std::deque<std::uint8_t> output;
  void reset() override { ++resets; }
  void setBootPin(std::int32_t level) override { bootLevels.push_back(level); }
  void writeByte(std::uint8_t byte) override { received.push_back(byte); }
  bool isEmpty() const override { return output.empty(); }
  std::uint8_t readByte() override {
    // Taking the front of an empty deque is undefined, so the registers must ask isEmpty() before
    // each call.
    const std::uint8_t b = output.front();
    output.pop_front();
    return b;
  }
  pugi::xml_node describe(pugi::xml_node parent) const override {
    pugi::xml_node device = parent.append_child("Device");
    device.append_attribute("PartNumber") = "RecordingMcu";
    return device;
  }
};

// Puts the access registers on a bare register file, with a factory that hands out recording
// microcontrollers. A test picks the type through setUp(), drives registers with write() and
// read(), then checks what mcu() recorded.
class McuSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board.bar.reset(0);
    board.host = &system.host;
    board.system = &system;
    dioBus.init(board);  // inverts bit 0 of 0x40B0, as on every board
  }
  // Not gtest's SetUp(), which has already run by then. The type is stored first because mcuSim
  // asks for it through a callback, and each call may add another microcontroller to made.
  void setUp(std::optional<std::string> type) {
    mcuType = std::move(type);
    mcuSim.bind(board);
    mcuSim.resetPeripherals();
  }
  // The newest microcontroller. It needs a known type to have been set up, since back() on an
  // empty vector is undefined.
  RecordingMcu& mcu() { return *made.back(); }
  void write(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
    board.bar.writeRegister(bar, offset, value);
  }
  std::uint32_t read(std::uint32_t bar, std::uint32_t offset) {
    std::uint32_t v = 0;
    board.bar.readRegister(bar, offset, v);
    return v;
  }

  sim::testing::FakeSystem system;
  sim::SimBoardContext board;
  sim::DioBusCon4RegisterSim dioBus;
  std::optional<std::string> mcuType;
  std::vector<std::shared_ptr<RecordingMcu>> made;
  std::vector<std::int32_t> variants;
  sim::KorvaMCUSim mcuSim{sim::McuSimServices{[this] { return mcuType; },
                                              [this](std::int32_t variant) {
                                                variants.push_back(variant);
                                                // The shared pointer kept here lets a test still
                                                // inspect a microcontroller after a later set-up has
                                                // replaced it.
                                                made.push_back(std::make_shared<RecordingMcu>());
                                                return made.back();
                                              }}};
};

TEST_F(McuSimTest, TimingV3BootLevelAndRisingResetThroughTheMask) {
  setUp("MCU_STM32_PTP_TIMING_V3");
  ASSERT_EQ(variants, std::vector<std::int32_t>{0});
  // The mask lets bits 6 and 7 of 0x40B0 through. Bit 6 is the boot level and a rise of bit 7
  // resets: 0x40 gives level 1 with no reset, 0xC0 then raises bit 7, and a repeated 0xC0 has no
  // edge.
  write(1, 0x40A8, 0xC0);
  write(1, 0x40B0, 0x40);
  EXPECT_EQ(mcu().bootLevels, std::vector<std::int32_t>{1});
  EXPECT_EQ(mcu().resets, 0);
  write(1, 0x40B0, 0xC0);
  EXPECT_EQ(mcu().resets, 1);
  write(1, 0x40B0, 0xC0);
  EXPECT_EQ(mcu().resets, 1);
  write(1, 0x40B0, 0x40);
  write(1, 0x40B0, 0xC0);
  EXPECT_EQ(mcu().resets, 2);
  EXPECT_EQ(mcu().bootLevels, std::vector<std::int32_t>{1});
  EXPECT_EQ(read(1, 0x40B0), 0xC1u);  // the board's inversion of bit 0 stays

  // With the mask cleared, the two rises of bit 7 in this sequence (0x00 to 0x80, 0x00 to 0xC0)
  // must not count, so the total stays at 2.
  write(1, 0x40A8, 0);
  for (std::uint32_t v : {0x00u, 0x80u, 0x00u, 0xC0u}) write(1, 0x40B0, v);
  EXPECT_EQ(mcu().resets, 2);
}

TEST_F(McuSimTest, FirstV3WriteWithBootBitClearSelectsLevelZero) {
  setUp("mcu_stm32_ptp_timing_v3");
  write(1, 0x40A8, 0xC0);
  // Bit 7 is set and bit 6 clear. Level 0 must be reported even though nothing preceded it, so the
  // first write counts as a change of level whatever its value.
  write(1, 0x40B0, 0x80);
  EXPECT_EQ(mcu().bootLevels, std::vector<std::int32_t>{0});
  EXPECT_EQ(mcu().resets, 0);  // the first write never resets
}

TEST_F(McuSimTest, Cc2BootLevelAndFallingReset) {
  setUp("mcu_stm32_ptp_cc2");
  ASSERT_EQ(variants, std::vector<std::int32_t>{1});
  // Here bit 1 is the boot level and a fall of bit 0 resets, with no mask to open first. 0x3 gives
  // level 1, 0x2 drops bit 0 and resets, and 0x1 clears the level while bit 0 rises, which does
  // not reset.
  write(1, 0xC44, 0x3);
  EXPECT_EQ(mcu().bootLevels, std::vector<std::int32_t>{1});
  EXPECT_EQ(mcu().resets, 0);
  write(1, 0xC44, 0x2);
  EXPECT_EQ(mcu().resets, 1);
  write(1, 0xC44, 0x1);
  EXPECT_EQ(mcu().bootLevels, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(mcu().resets, 1);
}

TEST_F(McuSimTest, DataRegisterCarriesBytesBothWays) {
  setUp("MCU_STM32_PTP_CC2");
  // With nothing queued the register answers bit 29 alone. Reading twice shows that an empty read
  // changes nothing; a queued byte comes back without that bit.
  EXPECT_EQ(read(2, 0xD4), 0x20000000u);
  EXPECT_EQ(read(2, 0xD4), 0x20000000u);
  mcu().output = {0x79, 0x1F};
  EXPECT_EQ(read(2, 0xD4), 0x79u);
  EXPECT_EQ(read(2, 0xD4), 0x1Fu);
  EXPECT_EQ(read(2, 0xD4), 0x20000000u);
  // Only the low eight bits are sent on: 0x17F arrives as 0x7F.
  write(2, 0xD4, 0x17F);
  EXPECT_EQ(mcu().received, std::vector<std::uint8_t>{0x7F});
}

TEST_F(McuSimTest, RepeatedSetUpReachesOnlyTheNewMicrocontrollerOnce) {
  setUp("MCU_STM32_PTP_TIMING_V3");
  // The second set-up makes a second microcontroller. If the first one's register callbacks
  // survived, the write below would reach made[0] as well, or arrive twice.
  mcuSim.resetPeripherals();
  ASSERT_EQ(made.size(), 2u);
  write(1, 0x340, 0x7F);
  EXPECT_TRUE(made[0]->received.empty());
  EXPECT_EQ(made[1]->received, std::vector<std::uint8_t>{0x7F});
  made[1]->output = {0x79};
  EXPECT_EQ(read(1, 0x340), 0x79u);
}

TEST_F(McuSimTest, WithoutAKnownTypeTheRegistersArePlain) {
  // "STM32" is only part of a known name and must not match. The factory is not called for these
  // types, so mcu() must not be used in this loop.
  for (std::optional<std::string> type :
       {std::optional<std::string>("MCU_NONE"), std::optional<std::string>(), std::optional<std::string>("STM32")}) {
    setUp(type);
    write(1, 0x340, 0x55);
    EXPECT_EQ(read(1, 0x340), 0x55u);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(mcuSim.mcu(), nullptr);
  }
}

class SubConfigTest : public sim::testing::BoundBlockTest<sim::KorvaSubConfigRegSim> {
 protected:
  // Describes one sub-board and returns the text of the register at the given address. pugixml
  // answers an empty string for a missing node, so an address that is not listed fails the
  // comparison instead of crashing.
  std::string value(std::int32_t sub, const char* address) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("KorvaSubConfigRegisters");
    block.describe(root, sub);
    return root.child("KorvaSubConfigRegisters").find_child_by_attribute("Register", "Address", address).child_value();
  }
};

TEST_F(SubConfigTest, ValuesAreRememberedPerSelectedSubBoard) {
  bind(4);
  write(0x350, 2);
  write(0x358, 0x12345678);
  EXPECT_EQ(value(2, "0358"), "12345678");
  EXPECT_EQ(value(0, "0358"), "00000000");
  write(0x350, 3);
  write(0x358, 0xAB);
  write(0x350, 1);
  EXPECT_EQ(read(0x350), 1u);
  EXPECT_EQ(read(0x358), 0xABu);  // the register file's value, whatever the selection
  EXPECT_EQ(value(1, "0358"), "00000000");
  EXPECT_EQ(value(3, "0358"), "000000AB");

  // This clears the remembered sets but not the register file: 0x350 still holds 1, so the next
  // write lands on sub-board 1 without a new selection.
  block.resetRegisters();
  EXPECT_EQ(value(2, "0358"), "00000000");
  EXPECT_EQ(read(0x350), 1u);
  write(0x39C, 0xFFFFFFFF);  // one callback per register after the repeat
  EXPECT_EQ(value(1, "039C"), "FFFFFFFF");
}

// Each channel of an eight-channel board has its own set: a write while
// channel 6 is selected is not lost, nor does it land on channel 2; a
// selection beyond the channels addresses none.
TEST_F(SubConfigTest, EveryChannelOfTheBoardHasItsOwnSet) {
  system.host.aiChannels = 8;
  bind(17);
  // Channel 6 is binary 110. A selection cut to two bits would become 2, which is why channel 2 is
  // checked for staying at zero.
  write(0x350, 6);
  EXPECT_EQ(read(0x350), 6u) << "the selection reads back whole";
  write(0x384, 0x040CCCCC);
  EXPECT_EQ(value(6, "0384"), "040CCCCC");
  EXPECT_EQ(value(2, "0384"), "00000000");
  // The first number past the eight channels. Cut to three bits it would become 0, so channel 0 is
  // checked as well as the last valid selection, 6.
  write(0x350, 8);
  write(0x384, 0x11);
  EXPECT_EQ(read(0x350), 8u);
  EXPECT_EQ(value(6, "0384"), "040CCCCC");
  EXPECT_EQ(value(0, "0384"), "00000000");
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("KorvaSubConfigRegisters");
  // A sub-board of -1 describes every channel, one child node each.
  block.describe(root, -1);
  EXPECT_EQ(std::distance(root.children().begin(), root.children().end()), 8);
}

TEST_F(SubConfigTest, DescribeListsTheFifteenRegistersInOrder) {
  bind(17);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("KorvaSubConfigRegisters");
  block.describe(root, -1);
  int boards = 0;
  for (pugi::xml_node sub : root.children("KorvaSubConfigRegisters")) {
    // The counter doubles as the expected index, so the channels must come in order from 0 without
    // gaps.
    EXPECT_EQ(sub.attribute("Channel").as_int(), boards++);
    std::vector<std::string> addresses;
    for (pugi::xml_node reg : sub.children("Register")) addresses.push_back(reg.attribute("Address").value());
    EXPECT_EQ(addresses, (std::vector<std::string>{"0358", "0360", "0364", "0370", "0374", "0378", "037C", "0380",
                                                   "0384", "0388", "038C", "0390", "0394", "0398", "039C"}));
  }
  EXPECT_EQ(boards, 4);
  pugi::xml_node other = doc.append_child("Other");
  // Sub-board 5 lies beyond the four this board has, so describe() must add no node at all.
  block.describe(other, 5);
  EXPECT_TRUE(other.children().begin() == other.children().end());
}

TEST_F(SubConfigTest, OtherArchetypesKeepAPlainRegister) {
  bind(9);
  write(0x350, 7);
  EXPECT_EQ(read(0x350), 7u);
  // An archetype without the window still gets its registers listed, but with this text in place
  // of a value.
  EXPECT_EQ(value(0, "0358"), "Internal Error");
  EXPECT_EQ(value(0, "039C"), "Internal Error");
}

}  // namespace
