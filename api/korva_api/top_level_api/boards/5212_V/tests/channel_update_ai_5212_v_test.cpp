// The 5212 V updater on a board whose BAR1 registers are recorded: the
// last front-end word is kept only once the shift-register master took it,
// and the channel checks of the special gain, offset and IIR stage.
#include <gtest/gtest.h>

#include <cstdint>

#include "ApiErrorCodes.h"
#include "ChannelUpdateAI_5212_V.h"
#include "UpdateBoardFixture.h"

namespace {

using paramupdateai::ChannelUpdateAI_5212_V;

constexpr std::uint32_t kShiftData = 0x200;
constexpr std::uint32_t kShiftControl = 0x204;
constexpr std::uint32_t kShiftBusy = 1u << 28;

class Update5212VTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    channels(8, {0, 1, 2, 3, 4, 5, 6, 7});
    describe("<AiUpdateType>AiUpdate_5212_V</AiUpdateType>");
  }
  static std::uint32_t& lastWord(int channel) { return record().UpdateState.AiChannel[channel].FamilyState; }
};

// Without a described range or low-pass the word holds only the carried
// bits 6 and 7 (and bit 5 on the way out).
TEST_F(Update5212VTest, TheLastWordIsKeptOnlyWhenTheMasterTookIt) {
  ChannelUpdateAI_5212_V updater(0);
  lastWord(2) = 0xFF;
  registers->failWrites = {kShiftData};
  EXPECT_EQ(updater.updateChannel(2), ERR_SET_VALUE);
  EXPECT_EQ(lastWord(2), 0xFFu) << "the word never reached the channel";

  registers->failWrites.clear();
  registers->values[kShiftControl] &= ~kShiftBusy;  // the master is done
  EXPECT_EQ(updater.updateChannel(2), ERROR_AI_LPFILTER_VAL_NOT_VALID);
  EXPECT_EQ(registers->values[kShiftData], 0xE0u);
  EXPECT_EQ(lastWord(2), 0xC0u);
  EXPECT_EQ(registers->values[kShiftControl] & 0xFFFFu, 1u << 2);
}

// A channel without an analog low-pass sends bits 3 and 4 set and asks
// for no low-pass node: only the missing range is reported.
TEST_F(Update5212VTest, WithoutALowPassBothItsBitsAreSet) {
  ChannelUpdateAI_5212_V updater(0);
  record().AiChnProp[5].LPFilterVal = 2147482624.0f;
  EXPECT_EQ(updater.updateChannel(5), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(registers->values[kShiftData], 0x38u);
  EXPECT_EQ(lastWord(5), 0x18u);
}

TEST_F(Update5212VTest, ChannelChecks) {
  ChannelUpdateAI_5212_V updater(0);
  record().AiChnProp[31].SpecialGain = 3.0f;
  record().AiChnProp[31].SpecialOffset = 3.0f;
  EXPECT_EQ(updater.updateSpecialGain(32), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(updater.updateSpecialOffset(-1), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(updater.updateSpecialGain(31), 0);
  EXPECT_EQ(updater.updateSpecialOffset(31), 0);
  EXPECT_EQ(record().AiChnProp[31].SpecialGain, 1.0f);
  EXPECT_EQ(record().AiChnProp[31].SpecialOffset, 0.0f);
  ChannelUpdateAI_5212_V elsewhere(129);
  EXPECT_EQ(elsewhere.updateSpecialGain(0), ERR_BOARD_NOT_FOUND);

  // Beyond the board's eight channels: no IIR stage, nothing written.
  registers->writes.clear();
  EXPECT_EQ(updater.updateAiKorvaIIR(8, korva_iir::IIRFilterParams{}), ERR_INVALID_CHANNEL_NO);
  EXPECT_TRUE(registers->writes.empty());
}

// The bypass set is written once; after the cache is emptied, again.
TEST_F(Update5212VTest, AnUnchangedIirStageIsWrittenOnce) {
  ChannelUpdateAI_5212_V updater(0);
  EXPECT_EQ(updater.updateDigitalFilters(1), 0);
  EXPECT_TRUE(registers->written(0x2F0));
  registers->writes.clear();
  EXPECT_EQ(updater.updateDigitalFilters(1), 0);
  EXPECT_TRUE(registers->writes.empty());
  EXPECT_EQ(updater.resetUpdater(), 0);
  EXPECT_EQ(updater.updateDigitalFilters(1), 0);
  EXPECT_TRUE(registers->written(0x24C) || registers->written(0x20C));
}

}  // namespace
