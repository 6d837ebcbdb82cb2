// The filter coefficient and AO generator blocks, each bound to a bare
// register file of a board of the chosen archetype.
#include <gtest/gtest.h>

#include "KorvaConfig.h"
#include "board_sim/AOAmpGenSim.h"
#include "board_sim/FilterCoefficientsSim.h"
#include "bound_block.h"

namespace {

using sim::CoefficientEntry;

class RegisterBlockTest : public sim::testing::BareBoardTest {
 protected:
  void bind(std::int32_t archetype, std::uint32_t featureSet = 0) {
    // The block objects stay the same across calls, so each bind must attach them to the new board
    // before their registers are reset. A test may therefore bind several archetypes in turn.
    resetBoard(archetype, featureSet);
    iir.init(board);
    fir.init(board);
    ao.init(board);
    iir.resetRegisters();
    fir.resetRegisters();
    ao.resetRegisters();
  }
  sim::KorvaIIRCoefficientsSim iir;
  sim::KorvaFIRCoefficientsSim fir;
  sim::KorvaAOAmpGenParameterSim ao;
};

TEST_F(RegisterBlockTest, IirCaptureRecordsEveryRegisterWithItsValue) {
  bind(0);
  write(0x200, 0x77);  // the first base: recorded with its value on the first capture too
  write(0x240, 0x99);
  // Writing 1 arms channel 0 and the later 0 takes the capture. Registers written before arming
  // are included too, since the capture holds register contents, not just the writes made while
  // armed.
  write(0x2F0, 1);
  write(0x204, 0x11);
  write(0x2F0, 0);
  const auto* capture = iir.capture(0, 0x2F0);
  ASSERT_TRUE(capture);
  // Sixteen registers from 0x200 to 0x23C in steps of 4, then the final one at 0x240.
  ASSERT_EQ(capture->size(), 17u);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ((*capture)[i].offset, 0x200 + 4 * i);
  EXPECT_EQ((*capture)[0], (CoefficientEntry{0x200, 0x77}));
  EXPECT_EQ((*capture)[1], (CoefficientEntry{0x204, 0x11}));
  EXPECT_EQ((*capture)[16], (CoefficientEntry{0x240, 0x99}));
  write(0x200, 5);
  write(0x2F0, 0);  // still armed: captured again
  EXPECT_EQ((*iir.capture(0, 0x2F0))[0], (CoefficientEntry{0x200, 5}));

  // Bits 1 and 2 are both set, yet on this archetype channel 1 gets a capture and channel 2 does
  // not.
  write(0x2F0, 0x6);
  write(0x2F0, 0);
  EXPECT_TRUE(iir.capture(1, 0x2F0));
  EXPECT_FALSE(iir.capture(2, 0x2F0));

  pugi::xml_document doc;
  // The argument is a channel mask: 0x5 picks channels 0 and 2. Channel 2 still gets its element,
  // but without Register children because it has no capture.
  iir.describe(doc, 0x5);
  auto first = doc.first_child(), second = first.next_sibling();
  // The control offset is written in decimal, 0x2F0 being 752, while register addresses are four
  // hex digits.
  EXPECT_STREQ(first.attribute("Ctrl_Offset").value(), "752");
  EXPECT_STREQ(first.child("Register").attribute("Address").value(), "0200");
  EXPECT_STREQ(first.child("Register").text().get(), "00000005");
  EXPECT_STREQ(second.attribute("Channel").value(), "2");
  EXPECT_FALSE(second.child("Register"));
}

TEST_F(RegisterBlockTest, IirMapsAndCapabilityRegisterByArchetype) {
  struct Case {
    std::int32_t archetype;
    std::uint32_t featureSet;
    std::size_t controls;
    std::size_t entries2F0;    // the low-pass stages' registers and the final one
    std::uint32_t capability;  // with 0x248 holding 0xAB
  } cases[] = {
      {0, 0, 1, 17, 0xAB},           {8, 0, 1, 17, 0xAB},           {21, 0, 2, 25, 0x01010103},
      {3, 0x600, 2, 21, 0x01010005}, {3, 0x200, 2, 21, 0x00010005}, {3, 0x400, 2, 17, 0xAB},
  };
  // For archetype 3, feature bit 0x200 brings the capability word and 21 entries. Bit 0x400 alone
  // leaves 17 entries and the stored value; together with 0x200 it adds bit 24 to the word.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.archetype << "/" << c.featureSet);
    bind(c.archetype, c.featureSet);
    board.bar.writeRegister(1, 0x248, 0xAB, false);
    // Reading 0xAB back means 0x248 is an ordinary register on that board; the other values
    // replace what is stored.
    EXPECT_EQ(read(0x248), c.capability);
    EXPECT_EQ(iir.controlRegisters().size(), c.controls);
    write(0x2F0, 1);
    write(0x2F0, 0);
    EXPECT_EQ(iir.capture(0, 0x2F0)->size(), c.entries2F0);
    // The entry count equals archetype 0's, so the final register's offset is what tells the two
    // maps apart.
    if (c.archetype == 8) {
      EXPECT_EQ(iir.capture(0, 0x2F0)->back().offset, 0x24Cu);
    }
  }
}

TEST_F(RegisterBlockTest, FirWindowFillsEnabledStages) {
  bind(21);
  // Enables stage 0 of channel 0; stages that are not enabled stay empty when the window is
  // written.
  write(0x784, 0x1);
  // Selects the block of 32 coefficients that the window at 0x700 shows. Block 1 starts at entry
  // 32, so 0x704 lands in entry 33; a stage of 128 has blocks 0 to 3.
  write(0x780, 1);
  write(0x704, 0xABCD);
  const auto& stages = fir.coefficients().at(0);
  ASSERT_EQ(stages[0].size(), 128u);
  EXPECT_EQ(stages[0][33], (CoefficientEntry{0x704, 0xABCD}));
  EXPECT_EQ(stages[0][32], (CoefficientEntry{0, 0}));
  EXPECT_TRUE(stages[1].empty());
  EXPECT_TRUE(fir.coefficients().at(1)[0].empty());

  // Block 4 lies past the stage: the stage is sized, nothing stored.
  write(0x784, 0x400);  // stage 1 of channel 4: bit 1 * 6 + 4
  write(0x780, 4);
  write(0x700, 0x1234);
  const auto& stage = fir.coefficients().at(4)[1];
  ASSERT_EQ(stage.size(), 128u);
  EXPECT_TRUE(std::all_of(stage.begin(), stage.end(), [](const auto& e) { return e == CoefficientEntry{}; }));

  // A set bit means the stage is in use: bit 0 gives stage 0 Bypass 0, and stage 1 with its bit
  // clear reports 1.
  write(0x78C, 0x1);
  // The skipper registers are 4 bytes apart, so offset 8 belongs to channel 2.
  write(0x790 + 8, 0x5);
  pugi::xml_document doc;
  fir.describe(doc);
  EXPECT_STREQ(doc.child("Register").attribute("Address").value(), "078C");
  auto channel0 = doc.child("FIRCoefficients");
  EXPECT_STREQ(channel0.child("Stage").attribute("Bypass").value(), "0");
  EXPECT_STREQ(channel0.child("Stage").next_sibling().attribute("Bypass").value(), "1");
  auto skipper2 = doc.find_child_by_attribute("FIRSkipper", "Channel", "2");
  EXPECT_STREQ(skipper2.child("Register").text().get(), "00000005");
}

TEST_F(RegisterBlockTest, FirIsInactiveElsewhere) {
  bind(3);
  write(0x784, 1);
  write(0x700, 1);
  pugi::xml_document doc;
  fir.describe(doc);
  // Without the block the description keeps a Register element with address 0000, and the writes
  // above leave no coefficients.
  EXPECT_STREQ(doc.child("Register").attribute("Address").value(), "0000");
  EXPECT_FALSE(doc.child("FIRCoefficients"));
}

TEST_F(RegisterBlockTest, AoGeometryFollowsSettings) {
  bind(16);
  // The top byte is the phase width, 0x30 = 48, and the lower bits the table length, 0x10000 =
  // 65536.
  EXPECT_EQ(read(0xAF0), 0x30010000u);
  KorvaConfig::getInstance().setValue("korva_67xx_ao/fgen_lut_length", "4096");
  KorvaConfig::getInstance().setValue("korva_67xx_ao/fgen_phase_width", "32");
  // The new settings show without another bind, so the register is worked out from the
  // configuration when it is read.
  EXPECT_EQ(read(0xAF0), (32u << 24) | 4096u);
  ao.resetRegisters();  // the table keeps its words
  EXPECT_EQ(ao.lut().size(), 4096u);
  // The configuration is a singleton that outlives the test; AoLutAndParameterSlots relies on the
  // length of 65536 put back here.
  KorvaConfig::getInstance().setValue("korva_67xx_ao/fgen_lut_length", "65536");
  KorvaConfig::getInstance().setValue("korva_67xx_ao/fgen_phase_width", "48");
}

TEST_F(RegisterBlockTest, AoLutAndParameterSlots) {
  bind(16);
  write(0x900, 0xEE);  // no address yet: ignored
  // Sets the table address; each write to 0x900 then stores a word and moves on, filling 10, 11
  // and 12.
  write(0x940, 10);
  for (std::uint32_t v : {1u, 2u, 3u}) write(0x900, v);
  EXPECT_EQ(ao.lut()[10], 1u);
  EXPECT_EQ(ao.lut()[12], 3u);
  write(0x950, 0xFFFF);
  write(0x900, 9);
  write(0x900, 8);  // past the end: ignored
  EXPECT_EQ(ao.lut().back(), 9u);
  EXPECT_EQ(ao.lut().size(), 0x10000u);

  write(0x904, 7);  // no channel yet: ignored
  // Address 8 is slot 0 of channel 2, with four slots to a channel. The fifth value wraps to slot
  // 0 of the same channel, so 14 replaces 10.
  write(0x944, 8);
  for (std::uint32_t v : {10u, 11u, 12u, 13u, 14u}) write(0x904, v);
  const auto& slots = ao.channelParameters()[2];
  EXPECT_EQ(slots.at(0), 14u);
  EXPECT_EQ(slots.at(3), 13u);

  pugi::xml_document doc;
  ao.describe(doc, 1, false);
  // Channels 1 and 5 both lack values, but just 5, above the highest channel written, is marked
  // never_written.
  ao.describe(doc, 5, false);
  ao.describe(doc, 2, false);
  auto one = doc.first_child(), five = one.next_sibling(), two = five.next_sibling();
  EXPECT_FALSE(one.child("register"));
  EXPECT_FALSE(one.attribute("never_written"));
  EXPECT_STREQ(five.attribute("never_written").value(), "true");
  EXPECT_STREQ(two.child("register").attribute("name").value(), "TRI_EN_FALL_SHIFT_RISE_SHIFT");
  EXPECT_STREQ(two.child("register").text().get(), "0000000E");
}

TEST_F(RegisterBlockTest, AoRegistersAreStoredOnlyOnOtherBoards) {
  bind(5);
  EXPECT_EQ(read(0xAF0), 0u);
  write(0x940, 1);
  write(0x900, 4);
  EXPECT_TRUE(ao.lut().empty());
  // On this archetype 0x900 is plain storage: the value reads back and the table stays empty.
  EXPECT_EQ(read(0x900), 4u);
}

}  // namespace
