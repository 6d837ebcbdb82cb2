/*
 * Runs the AI update pass of a board against an updater that records its calls, and checks the
 * calls, the flags left in the board record and the merged result. A test flags channels, starts
 * the pass with a selector and compares the recorder's list. For each flagged and addressed
 * channel the pass runs the channel, gain and offset steps, then any post-updates, and ends with
 * one finalizeUpdate. The board record and the API configuration are shared state, which the
 * fixture prepares anew for each test; sleeps land in the fixture's clock.
 */
#include "paramupdateai.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "RecordingAiUpdate.h"
#include "UpdateBoardFixture.h"

namespace {

using update_test::RecordingAiUpdate;
using Calls = std::vector<std::string>;

class AiUpdatePassTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    // The forced-update switches live in global configuration and outlast a test. One left on
    // would make the pass ignore the flags in later tests, so they are cleared here and again in
    // TearDown.
    apiConfigState().forceUpdateChannel.fill(false);
    channels(4, {0, 1, 2, 3});
  }
  void TearDown() override {
    apiConfigState().forceUpdateChannel.fill(false);
    UpdateBoardTest::TearDown();
  }
  // The board's updater is a recorder made for `madeFor`.
  std::shared_ptr<RecordingAiUpdate> installRecorder(int madeFor = 0) {
    auto updater = std::make_shared<RecordingAiUpdate>(madeFor);
    // The factory hands out this one instance whatever its argument, so the test and the board
    // share the recorder. Registering the name again replaces the former recorder, which the loops
    // below depend on. The description then names this type for the board.
    backendFactories().channelUpdateAI.registerType("AiUpdate_Recording", [updater](int) { return updater; });
    describe("<AiUpdateType>AiUpdate_Recording</AiUpdateType>");
    return updater;
  }
  static void flag(std::initializer_list<int> flagged) {
    // Only sets flags; channels not listed keep what they had.
    for (int i : flagged) record().UpdateState.AiChannel[i].UpdateNeeded = 1;
  }
  static bool flagged(int channel) { return record().UpdateState.AiChannel[channel].UpdateNeeded == 1; }
};

// Selector 100000 addresses every channel, 100001 the channels of the record's AI group, and a
// smaller number one channel. In the group case channel 3 is addressed but not flagged, so only
// channel 2 is updated. finalizeUpdate runs even when no channel was.
TEST_F(AiUpdatePassTest, UpdatesTheFlaggedAddressedChannelsInOrderAndClearsTheirFlags) {
  const struct Case {
    const char* name;
    int selector;
    std::vector<std::uint32_t> group;
    Calls calls;
    std::vector<bool> flagsAfter;  // channels 0..3
  } cases[] = {
      {"all",
       100000,
       {},
       {"updateChannel 0", "updateSpecialGain 0", "updateSpecialOffset 0", "updateChannel 2", "updateSpecialGain 2",
        "updateSpecialOffset 2", "finalizeUpdate"},
       {false, false, false, false}},
      {"one channel",
       2,
       {},
       {"updateChannel 2", "updateSpecialGain 2", "updateSpecialOffset 2", "finalizeUpdate"},
       {true, false, false, false}},
      {"a channel beyond the board", 5, {}, {"finalizeUpdate"}, {true, false, true, false}},
      {"the group",
       100001,
       {2, 3},
       {"updateChannel 2", "updateSpecialGain 2", "updateSpecialOffset 2", "finalizeUpdate"},
       {true, false, false, false}},
      {"an empty group", 100001, {}, {"finalizeUpdate"}, {true, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto updater = installRecorder();
    // Earlier cases leave flags behind, such as channel 0 after "one channel", so every case
    // starts from cleared entries.
    for (auto& entry : record().UpdateState.AiChannel) entry = BOARD_CHANNEL_UPDATE_ENTRY{};
    record().ChannelGroups.AI = c.group;
    flag({0, 2});
    EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, c.selector), 0);
    EXPECT_EQ(updater->calls, c.calls);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(flagged(i), c.flagsAfter[i]) << "channel " << i;
  }
}

TEST_F(AiUpdatePassTest, WaitsForTheSlowestChannelAroundThePostUpdates) {
  auto updater = installRecorder();
  updater->postWaits = {{0, 5}, {2, 10}};
  flag({0, 2});
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), 0);
  // The waits are not added up: the longest of 5 and 10 ms counts for all channels, and the pass
  // sleeps that long twice.
  EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{10, 10}));
  const Calls tail(updater->calls.end() - 3, updater->calls.end());
  EXPECT_EQ(tail, (Calls{"postUpdateChannel 0", "postUpdateChannel 2", "finalizeUpdate"}));
  // The pass resets the request and its wait time, so the next pass does not repeat the
  // post-update.
  for (int i : {0, 2}) {
    EXPECT_EQ(record().UpdateState.AiChannel[i].PostUpdateNeeded, 0);
    EXPECT_EQ(record().UpdateState.AiChannel[i].PostUpdateWaitMs, 0);
  }
}

TEST_F(AiUpdatePassTest, WithoutAPostStepThePassDoesNotSleep) {
  auto updater = installRecorder();
  flag({1});
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), 0);
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(AiUpdatePassTest, AnUnusedChannelIsUpdatedOnlyWhenTheFamilyAsksForIt) {
  for (bool familyUpdatesUnused : {false, true}) {
    SCOPED_TRACE(familyUpdatesUnused);
    auto updater = installRecorder();
    updater->updatesUnused = familyUpdatesUnused;
    channels(4, {0});
    flag({1});
    EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), 0);
    // A skipped channel keeps its flag, so its update stays pending. The 4 calls below are the
    // three steps of channel 1 and finalizeUpdate; the single call is finalizeUpdate alone.
    EXPECT_EQ(flagged(1), !familyUpdatesUnused);
    EXPECT_EQ(updater->calls.size(), familyUpdatesUnused ? 4u : 1u);
  }
}

TEST_F(AiUpdatePassTest, AFailedChannelKeepsItsFlagAndIsRetried) {
  auto updater = installRecorder();
  updater->answers[{"updateSpecialGain", 2}] = ERR_INTERNAL_ERROR;
  updater->answers[{"updateChannel", 0}] = -122611;
  flag({0, 2});
  // Channel 0 answers with a warning first and channel 2 with an error later; the error replaces
  // the warning in the result.
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(flagged(0));  // a warning is no failure
  EXPECT_TRUE(flagged(2));
  // Every operation ran after the failure.
  EXPECT_EQ(updater->calls.size(), 7u);

  // Nothing is flagged again here: the second pass finds channel 2 only through the flag its
  // failure left standing.
  updater->answers.clear();
  updater->calls.clear();
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), 0);
  EXPECT_EQ(updater->calls,
            (Calls{"updateChannel 2", "updateSpecialGain 2", "updateSpecialOffset 2", "finalizeUpdate"}));
  EXPECT_FALSE(flagged(2));
}

TEST_F(AiUpdatePassTest, ResultsMergeAWarningUntilALaterError) {
  const struct Case {
    int channelAnswer;
    int finalizeAnswer;
    int expected;
  } cases[] = {{-122611, 0, -122611}, {-122611, ERR_INTERNAL_ERROR, ERR_INTERNAL_ERROR}, {0, -5, -5}};
  for (const Case& c : cases) {
    auto updater = installRecorder();
    updater->answers[{"updateChannel", 0}] = c.channelAnswer;
    updater->answers[{"finalizeUpdate", -1}] = c.finalizeAnswer;
    flag({0});
    EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 0), c.expected);
  }
}

TEST_F(AiUpdatePassTest, TheForcedUpdateTreatsEveryAddressedChannelAsFlagged) {
  auto updater = installRecorder();
  // The index is the board's, not the channel's: this one switch updates channels 0 and 2 although
  // neither is flagged. Channel 1 is not in use and stays out even of a forced pass.
  apiConfigState().forceUpdateChannel[0] = true;
  channels(3, {0, 2});
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), 0);
  EXPECT_EQ(updater->calls, (Calls{"updateChannel 0", "updateSpecialGain 0", "updateSpecialOffset 0", "updateChannel 2",
                                   "updateSpecialGain 2", "updateSpecialOffset 2", "finalizeUpdate"}));
}

TEST_F(AiUpdatePassTest, RefusesWithoutAFittingUpdater) {
  flag({0});
  // Another board's updater.
  auto updater = installRecorder(1);
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), ERR_BOARD_TYPE_NOT_VALID);
  EXPECT_EQ(paramupdateai::resetChannelUpdater(0), ERR_BOARD_TYPE_NOT_VALID);
  EXPECT_TRUE(updater->calls.empty());
  EXPECT_TRUE(flagged(0));

  // No updater: refused when the board declares AI channels.
  describe("");
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), ERR_BOARD_TYPE_NOT_VALID);
  // With no AI channels declared, a pass without an updater has nothing to do and succeeds. The
  // reset still needs an updater and refuses.
  record().FeatureInfo.Board.MaxChannelCountAI = 0;
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), 0);
  EXPECT_EQ(paramupdateai::resetChannelUpdater(0), ERR_BOARD_TYPE_NOT_VALID);

  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(-1, 100000), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(129, 100000), ERR_BOARD_NOT_FOUND);
  channels(0, {});
  EXPECT_EQ(paramupdateai::ParamUpdateChannelAI(0, 100000), 0);
}

TEST_F(AiUpdatePassTest, TheResetEmptiesTheUpdatersLists) {
  auto updater = installRecorder();
  updater->answers[{"resetUpdater", -1}] = -7;
  // The reset hands the updater's answer through unchanged and calls nothing else, not even
  // finalizeUpdate.
  EXPECT_EQ(paramupdateai::resetChannelUpdater(0), -7);
  EXPECT_EQ(updater->calls, Calls{"resetUpdater"});
}

}  // namespace
