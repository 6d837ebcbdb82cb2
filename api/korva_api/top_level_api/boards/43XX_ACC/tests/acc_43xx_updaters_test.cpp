// The 43xx ACC AI and discrete updaters on a board whose BAR1 registers are
// recorded: the IIR stage layouts and characteristics, the input-mode
// register shared by all channels, the channel maps' limits and the
// discrete bus.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "ApiErrorCodes.h"
#include "ChannelUpdateAI_43XX_ACC.h"
#include "IirFilterHwSetup.h"
#include "UpdateBoardFixture.h"
#include "UpdateDI43xxAcc.h"

namespace {

using paramupdateai::Iir43xxConfiguration;
using paramupdateai::iir43xxRegisterLayout;

// The section addresses the layouts are expected to draw on, in order. Table A has five and table
// B eight, so a stage asking for six of A or nine of B cannot be laid out.
const std::vector<std::uint32_t> kTableA{0x200, 0x210, 0x220, 0x230, 0x280};
const std::vector<std::uint32_t> kTableB{0x1200, 0x1220, 0x1240, 0x1260, 0x1280, 0x12A0, 0x12C0, 0x12E0};

// n must not exceed the table's size; nothing here checks it.
std::vector<std::uint32_t> first(const std::vector<std::uint32_t>& table, std::size_t n) {
  return {table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n)};
}

// In the defaults both stages start at 0x200 and differ only in control register and section
// count. A request longer than its table must give an empty layout with both registers 0, while a
// third stage has no control register or sections but still names 0x240.
TEST(Acc43xxIirLayout, EachStageTakesItsSectionsFromTheTableItsFlagNames) {
  const struct Case {
    const char* name;
    Iir43xxConfiguration configuration;
    int stage;
    std::uint8_t flag;
    std::uint32_t control;
    std::vector<std::uint32_t> sections;
    std::uint32_t final;
  } cases[] = {
      {"defaults, stage 0", {}, 0, 0, 0x2F0, first(kTableA, 4), 0x240},
      {"defaults, stage 1", {}, 1, 0, 0x2F4, first(kTableA, 1), 0x240},
      {"0x01010005, stage 0", {5, 1, 0, 1}, 0, 0, 0x2F0, kTableA, 0x240},
      {"0x01010005, stage 1", {5, 1, 0, 1}, 1, 1, 0x2F4, first(kTableB, 1), 0x240},
      {"eight full-rate sections", {4, 8, 0, 1}, 1, 1, 0x2F4, kTableB, 0x240},
      {"six sections of table A", {6, 1, 0, 0}, 0, 0, 0, {}, 0},
      {"nine sections of table B", {4, 9, 0, 1}, 1, 1, 0, {}, 0},
      {"no third stage", {}, 2, 0, 0, {}, 0x240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const korva_iir::IIRRegisterMap layout = iir43xxRegisterLayout(c.configuration, c.stage, c.flag);
    EXPECT_EQ(layout.selectRegister, c.control);
    EXPECT_EQ(layout.stageRegisters, c.sections);
    EXPECT_EQ(layout.decimationRegister, c.final);
  }
}

// Adds a view of the recorded writes to the shared board fixture, so that tests can compare the
// registers' end state instead of the sequence of writes.
class Acc43xxUpdaterTest : public update_test::UpdateBoardTest {
 protected:
  // The values last written to the registers in [from, to).
  std::map<std::uint32_t, std::uint32_t> writtenBetween(std::uint32_t from, std::uint32_t to) const {
    // A later write to the same offset replaces the earlier one, so order and repeats drop out of
    // the comparison.
    std::map<std::uint32_t, std::uint32_t> values;
    for (const auto& [offset, value] : registers->writes)
      if (offset >= from && offset < to) values[offset] = value;
    return values;
  }
};

// Before initFromBoard the updater already holds a default of four sections for stage 0, which the
// board's word then replaces.
TEST_F(Acc43xxUpdaterTest, TheIirConfigurationComesFromTheBoardAndSurvivesAFailedRead) {
  paramupdateai::ChannelUpdateAI_43XX_ACC updater(0);
  EXPECT_EQ(updater.iirConfiguration().stage0Sections, 4u);
  // This word is expected to read as five sections of table 0 for stage 0 and one section of table
  // 1 for stage 1.
  registers->values[0x248] = 0x01010005;
  EXPECT_EQ(updater.initFromBoard(), 0);
  const Iir43xxConfiguration read = updater.iirConfiguration();
  EXPECT_EQ(read.stage0Sections, 5u);
  EXPECT_EQ(read.stage1Sections, 1u);
  EXPECT_EQ(read.stage0Table, 0u);
  EXPECT_EQ(read.stage1Table, 1u);
  // The failed read must still return 0 and keep the last configuration. Expecting 5 here, not the
  // default 4, tells keeping the values apart from resetting them.
  registers->failReads.insert(0x248);
  EXPECT_EQ(updater.initFromBoard(), 0);
  EXPECT_EQ(updater.iirConfiguration().stage0Sections, 5u);
  EXPECT_EQ(updater.iirConfiguration().stage1Table, 1u);
}

// Stage 1 is the high-pass stage whatever its layout flag: with flag 0 it
// gets the coefficients the filter writer designs for a high-pass.
TEST_F(Acc43xxUpdaterTest, StageOneIsDesignedAsAHighPassWithEitherLayout) {
  channels(4, {0});
  paramupdateai::ChannelUpdateAI_43XX_ACC updater(0);
  registers->values[0x248] = 0x00010004;
  ASSERT_EQ(updater.initFromBoard(), 0);
  korva_iir::IIRFilterParams params;
  params.enabled = true;
  params.bypass = false;
  params.samplingrate = 10000.0;
  params.freq.f_low = 10.0;
  params.type = 1;
  params.order = 2;
  // The layout stage 1 should get from the word above: its control register 0x2F4 and one section
  // at the start of table A.
  const korva_iir::IIRRegisterMap layout{0x2F4, {0x200}, 0x240};
  // Runs the filter writer with a callback that records instead of writing to the board, and keeps
  // only offsets 0x200 to 0x20F, the same window the updater's writes are compared over.
  const auto designed = [&](int characteristic) {
    std::map<std::uint32_t, std::uint32_t> values;
    korva_iir::UpdateIIRFilter(0, 0, false, characteristic, params, layout, nullptr,
                               [&](int, int, std::uint32_t offset, std::uint32_t value) {
                                 if (offset >= 0x200 && offset < 0x210) values[offset] = value;
                                 return 1;
                               });
    return values;
  };
  // If both characteristics gave the same values, the comparison at the end would pass for a
  // low-pass too.
  ASSERT_NE(designed(korva_iir::kHighPass), designed(korva_iir::kLowPass));
  EXPECT_EQ(updater.updateAiKorvaIIR(0, params, 1, 0), 0);
  EXPECT_EQ(writtenBetween(0x200, 0x210), designed(korva_iir::kHighPass));
}

TEST_F(Acc43xxUpdaterTest, AStageWithoutRegisterLayoutWritesNothing) {
  channels(4, {0});
  paramupdateai::ChannelUpdateAI_43XX_ACC updater(0);
  registers->values[0x248] = 0x00010006;  // six sections of table A
  ASSERT_EQ(updater.initFromBoard(), 0);
  korva_iir::IIRFilterParams params;
  // Table A ends after five sections, so the layout comes back empty and the updater must stop
  // before its first write.
  EXPECT_EQ(updater.updateAiKorvaIIR(0, params, 0, 0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

// Channels outside the maps: nothing written, 120012 (769 for the filter
// step beyond the board's channels).
TEST_F(Acc43xxUpdaterTest, AChannelBeyondTheMapsIsRefusedWithNothingWritten) {
  channels(4, {0, 1, 2, 3});
  paramupdateai::ChannelUpdateAI_43XX_ACC updater(0);
  // One channel below the range, the first one past the board's four, and two further out, 31
  // being the last index of a 32-channel record.
  for (int channel : {-1, 4, 8, 31}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(updater.updateChannel(channel), ERR_AI_CHANNEL_NOT_VALID);
  }
  korva_iir::IIRFilterParams params;
  EXPECT_EQ(updater.updateAiKorvaIIR(4, params, 0, 0), ERR_INVALID_CHANNEL_NO);
  EXPECT_TRUE(registers->writes.empty());
}

// Every channel's nibble shares 0x40C0: without the register's value the
// channel's nibble is not written, so the others are not wiped.
TEST_F(Acc43xxUpdaterTest, TheInputModeRegisterIsNotWrittenWithoutItsValue) {
  channels(4, {0, 1, 2, 3});
  record().AiChnProp[1].Mode = 1;  // "Voltage"
  paramupdateai::ChannelUpdateAI_43XX_ACC updater(0);
  // Four nibbles hold 4, at locations 0, 1, 4 and 5. AI1 sits at location 4, bits 16 to 19, so
  // clearing it turns 0x00440044 into 0x00400044.
  registers->values[0x40C0] = 0x00440044;
  record().AiChnProp[1].Used = 0;
  // updateChannel is expected to return a positive code in both halves of the test, so the code
  // alone does not show whether the nibble was written; the register and the write list do.
  EXPECT_GT(updater.updateChannel(1), 0);
  EXPECT_EQ(registers->values[0x40C0], 0x00400044u) << "AI1's nibble at location 4 cleared alone";
  // Without this the write from the first half would still be on record and written(0x40C0) would
  // be true.
  registers->writes.clear();
  registers->failReads.insert(0x40C0);
  record().AiChnProp[1].Used = 1;
  EXPECT_GT(updater.updateChannel(1), 0);
  EXPECT_FALSE(registers->written(0x40C0));
}

// A channel without a linearization table has the interpolation of its
// location (bit 8 + location of 0x250 selects, bit location enables)
// switched off; the other locations keep theirs.
TEST_F(Acc43xxUpdaterTest, AChannelWithoutTableSwitchesItsLocationsInterpolationOff) {
  channels(4, {0, 1, 2, 3});
  // The value of kMarkerNotSupported, which stands for a channel that has no table.
  record().AiChnProp[1].LinearisationTable = 0x7FFFFC00;
  paramupdateai::ChannelUpdateAI_43XX_ACC updater(0);
  // Enable bits 0 to 7 are set and the select bits above them are clear. Switching off location 4
  // removes bit 4 (0x10), which leaves 0xEF.
  registers->values[0x250] = 0xFF;
  updater.updateChannel(1);
  EXPECT_EQ(registers->values[0x250], 0xEFu) << "AI1 at location 4";
  registers->failWrites.insert(0x250);
  EXPECT_EQ(updater.updateChannel(1), ERR_SET_VALUE) << "the last step's failed write";
}

TEST_F(Acc43xxUpdaterTest, TheDiscreteBusIsEnabledByAnyUsedChannel) {
  // 24 channels make three groups of eight, so the cases can place a used channel in each group.
  record().FeatureInfo.Board.MaxChannelCountDiscret = 24;
  paramupdatedi::UpdateDI_43xx_ACC updater;
  // The count is per group: channels 3 and 10 lie in two groups and give 2, channel 9 alone gives
  // 1.
  const struct Case {
    std::vector<std::pair<int, std::uint8_t>> used;
    std::uint32_t enable;
    std::pair<std::uint32_t, std::uint32_t> count;
  } cases[] = {
      {{{3, 1}, {10, 1}}, 7, {2, 1}},
      {{{9, 1}}, 7, {1, 1}},
      {{{20, 1}, {2, 1}}, 7, {2, 1}},
      {{{0, 2}}, 7, {0, 0}},  // in use, but not counted
      {{}, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used.size());
    // The record is shared by the cases, so flags from the previous one would otherwise carry
    // over.
    for (auto& channel : record().DiChnProp) channel.Used = 0;
    for (const auto& [channel, flag] : c.used) record().DiChnProp[channel].Used = flag;
    EXPECT_EQ(updater.updateHardware(0), 0);
    EXPECT_EQ(registers->values[0x40A0], c.enable);
    EXPECT_EQ(record().DiTypeProp[0].Used, c.enable ? 1 : 0);
    EXPECT_EQ(record().DiTypeProp[1].Used, 0);
    EXPECT_EQ(updater.countActiveDIChannels(0), c.count);
  }
  // The last case left no channel in use, so the write that fails here is the one of 0: a failure
  // is reported when switching the bus off as well.
  registers->failWrites.insert(0x40A0);
  EXPECT_EQ(updater.updateHardware(0), ERR_INTERNAL_ERROR) << "a bus left off is reported";
}

}  // namespace
