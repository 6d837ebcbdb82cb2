// The counter mode's defaults over a property model of board 0: the
// thresholds of inputs B and Z under either spelling, the markers of what
// the mode lacks, and the sub-channel from the channel's own entries.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "ChannelPropCnt.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"

namespace {

constexpr float kNotUsed = 2147482624.0f;
constexpr uint32_t kEvents = 1, kPeriod = 3;

Prop::Property& withDefault(Prop::PropertyMap& map, const char* name, float value) {
  Prop::Property& p = map.getOrCreate(name);
  Prop::IDElement element{Prop::ValueVariant(value), {}};
  element.attributes.set("ID", Prop::ValueVariant(0u));
  p.values.push_back(element);
  p.attributes.set("Default", Prop::ValueVariant(0u));
  return p;
}

class CounterModeDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    g_boardProps[0] = BOARD_PROP{};
    auto model = std::make_shared<Prop::Board>(0);
    model->addChannel(0, Prop::kChannelCNT);
    // "Events" spells the B threshold right and the Z threshold the old
    // way; "Period" has both spellings of B and nothing else.
    model->addMode(0, Prop::kChannelCNT, "Events");
    Prop::PropertyMap& events = model->findMode(0, Prop::kChannelCNT, "Events")->properties;
    withDefault(events, "Threshold_B", 1.5f);
    withDefault(events, "Treshold_Z", 3.0f);
    withDefault(events, "Threshold", 2.5f);
    model->addMode(0, Prop::kChannelCNT, "Period");
    Prop::PropertyMap& period = model->findMode(0, Prop::kChannelCNT, "Period")->properties;
    withDefault(period, "Treshold_B", 4.0f);
    withDefault(period, "Threshold_B", 5.0f);
    Prop::PropertyMap& own = model->findChannelElement(0, Prop::kChannelCNT)->properties;
    withDefault(own, "Mode_Sub", 2.0f);
    getBoardMgr().partAt<BoardDocuments>(0)->setPropBoard(model);
  }
  void TearDown() override {
    g_boardProps[0] = BOARD_PROP{};
    g_boardCount = 0;
    releaseBoardMgr();
  }
  static int setMode(uint32_t mode) {
    BOARD_CNT_CHANNEL_PROP requested{};
    requested.Mode = mode;
    return SetChannelPropCntMode(0, 0, requested);
  }
};

TEST_F(CounterModeDefaults, EitherSpellingOfTheInputThresholdsLoads) {
  BOARD_CNT_CHANNEL_PROP& r = g_boardProps[0].CntChnProp[0];
  r.Used = 1;
  r.InputSub = 1;
  ASSERT_EQ(setMode(kEvents), ERR_NONE);
  EXPECT_EQ(r.Mode, kEvents);
  EXPECT_EQ(r.ThresholdB, 1.5f);
  EXPECT_EQ(r.ThresholdZ, 3.0f);
  EXPECT_EQ(r.Threshold, 2.5f);
  EXPECT_EQ(r.ReTrigger, kNotUsed);
  EXPECT_EQ(r.SourceA, 0x7FFFFC00u);
  EXPECT_EQ(r.Used, 1u) << "not a mode default";
  EXPECT_EQ(r.ModeSub, 2u);
  EXPECT_EQ(r.InputSub, 1u) << "no Source_Sub entry: kept";
  EXPECT_EQ(g_boardProps[0].UpdateState.CntChannel[0], 1);
  // With both spellings the descriptions' old one counts.
  ASSERT_EQ(setMode(kPeriod), ERR_NONE);
  EXPECT_EQ(r.ThresholdB, 4.0f);
  EXPECT_EQ(r.ThresholdZ, kNotUsed);
}

TEST_F(CounterModeDefaults, AModeTheChannelLacksChangesNothing) {
  BOARD_CNT_CHANNEL_PROP& r = g_boardProps[0].CntChnProp[0];
  ASSERT_EQ(setMode(kEvents), ERR_NONE);
  g_boardProps[0].UpdateState.CntChannel[0] = 0;
  EXPECT_EQ(setMode(4), ERROR_CNT_MODE_NOT_VALID);  // "PulseWidth"
  EXPECT_EQ(setMode(0x7FFFF800u), ERROR_CNT_MODE_NOT_VALID);
  EXPECT_EQ(r.Mode, kEvents);
  EXPECT_EQ(g_boardProps[0].UpdateState.CntChannel[0], 0);
  BOARD_CNT_CHANNEL_PROP requested{};
  requested.Mode = kEvents;
  EXPECT_EQ(SetChannelPropCntMode(0, 16, requested), ERR_CNT_CHANNEL_NOT_VALID);
  EXPECT_EQ(SetChannelPropCntMode(-1, 0, requested), ERR_BOARD_NOT_FOUND);
}

}  // namespace
