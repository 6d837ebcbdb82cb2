// The init functions of the 5212 MULTI boards on a recording bus: the
// order of the chip writes and fixed waits of both variants, how their
// results combine, and the channels the init can reach.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardInit5212Multi.h"
#include "BoardProp.h"
#include "TrimCommands.h"
#include "bring_up_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

// Occurrences of `part` in `text`.
int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class InitKorva5212MultiTest : public BringUpFixture {
 protected:
  void TearDown() override {
    resetTrimStrategies();
    BringUpFixture::TearDown();
  }
  static void channels(std::uint32_t count, std::uint32_t described) {
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = count;
    g_boardProps[0].FeatureInfo.Declared.AI = described;
  }
  static std::uint32_t& image(int channel) { return g_boardProps[0].UpdateState.AiChannel[channel].FamilyState; }
  // The common-mode trims through a strategy of the test's own.
  void trimsAnswer(int result) {
    ASSERT_TRUE(
        registerTrimStrategy(TrimKind::ResCmr, "ResCmrUpdate_43xx_MULTI", [result](int, int) { return result; }));
    documents(0).setPropertiesXML(korva_test::parseDocument(
        "<BoardProperties><BoardSetup><BaseBoard><Updater><ResCmrUpdateType>ResCmrUpdate_43xx_MULTI"
        "</ResCmrUpdateType></Updater></BaseBoard></BoardSetup></BoardProperties>"));
  }
};

// Two channels whose front ends held an image before the open.
TEST_F(InitKorva5212MultiTest, EachVariantWritesItsSequenceWithItsWaits) {
  const struct Case {
    const char* name;
    int (*init)(int);
    std::string log;
    std::vector<std::uint32_t> waits;
    std::uint32_t imageAfter;
  } cases[] = {
      {"standard",
       &initKorva_5212MULTI,
       // LM73; AI0's TCA6424 all outputs, the AI0-bus PCA9554 all outputs
       // and its pulse; AI1's TCA6424.
       "S 92 01 50 P S 44 8C 00 00 00 P S 70 03 00 P S 70 02 00 P S 70 01 00 P S 70 01 01 P S 70 01 02 P S 70 01 00 P"
       " S 44 8C 00 00 00 P"
       // The ADC reset from the cleared images (0 ^ 0x008400), then the
       // images with bit 20.
       " S 44 84 00 84 00 P S 44 84 00 84 00 P S 44 84 00 00 10 P S 44 84 00 00 10 P"
       // Both DACs of each channel powered up; the AI0-bus PCA9554 with
       // pins 4..7 inputs; the base-board expanders 0, 1, 3 at 0xFF.
       " S 1E 20 00 03 P S 1E 20 00 03 P S 70 03 F0 P S 70 02 00 P"
       " S 70 03 00 P S 70 02 00 P S 70 01 FF P S 72 03 00 P S 72 02 00 P S 72 01 FF P"
       " S 76 03 00 P S 76 02 00 P S 76 01 FF P"
       // AI0's control field in expander 0, AI1's in expander 1: 01.
       " S 70 01 P S 71 rFF P S 70 01 FD P S 72 01 P S 73 rFF P S 72 01 FD P",
       {75, 75, 20, 20, 20, 20, 10},
       0x100000},
      {"S1",
       &initKorva_5212MULTI_A,
       // No expander but the channels' TCA6424; the ADC reset from the
       // images kept ((0x001234 ^ 0xC08404) without bit 20).
       "S 92 01 50 P S 44 8C 00 00 00 P S 44 8C 00 00 00 P"
       " S 44 84 30 96 C0 P S 44 84 30 96 C0 P S 44 84 34 12 10 P S 44 84 34 12 10 P"
       " S 1E 20 00 03 P S 1E 20 00 03 P",
       {75, 75, 10},
       0x101234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    clock.sleeps.clear();
    boards[0]->clearRequests();
    channels(2, 2);
    image(0) = image(1) = 0x001234;
    EXPECT_EQ(c.init(0), ERR_NONE);
    EXPECT_EQ(bus->log(), c.log);
    EXPECT_EQ(clock.sleeps, c.waits);
    EXPECT_EQ(bar1Writes(0x140), std::vector<std::uint32_t>{0x100000});
    EXPECT_EQ(bar1Writes(0x7C), (std::vector<std::uint32_t>{0x20, 0x80000020, 0x80000000, 0}));
    EXPECT_EQ(image(0), c.imageAfter);
    EXPECT_EQ(image(1), c.imageAfter);
  }
}

// The fields of all channels accumulate in the expanders: each read gives
// what the write before it left.
TEST_F(InitKorva5212MultiTest, EveryChannelsControlFieldBecomes01) {
  const struct Case {
    std::uint32_t count;
    std::deque<std::uint8_t> reads;
    std::string fields;
  } cases[] = {
      {4,
       {0xFF, 0xFD, 0xF5, 0xD5},
       "S 76 01 P S 77 rFF P S 76 01 FD P S 76 01 P S 77 rFD P S 76 01 F5 P"
       " S 76 01 P S 77 rF5 P S 76 01 D5 P S 76 01 P S 77 rD5 P S 76 01 55 P"},
      {8,
       {0xFF, 0xFF, 0xFD, 0xFD, 0xF5, 0xF5, 0xD5, 0xD5},
       "S 70 01 P S 71 rFF P S 70 01 FD P S 72 01 P S 73 rFF P S 72 01 FD P"
       " S 70 01 P S 71 rFD P S 70 01 F5 P S 72 01 P S 73 rFD P S 72 01 F5 P"
       " S 70 01 P S 71 rF5 P S 70 01 D5 P S 72 01 P S 73 rF5 P S 72 01 D5 P"
       " S 70 01 P S 71 rD5 P S 70 01 55 P S 72 01 P S 73 rD5 P S 72 01 55 P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    bus->clear();
    channels(c.count, c.count);
    bus->reads = c.reads;
    EXPECT_EQ(initKorva_5212MULTI(0), ERR_NONE);
    const std::string log = bus->log();
    ASSERT_GE(log.size(), c.fields.size());
    EXPECT_EQ(log.substr(log.size() - c.fields.size()), c.fields);
  }
}

TEST_F(InitKorva5212MultiTest, EveryStepRunsAndAWarningNeverReplacesAnEarlierError) {
  const struct Case {
    const char* name;
    int trims;
    std::function<bool(const BusByte&)> refuse;
    std::function<void()> before;
    int result;
    const char* stillWritten;
  } cases[] = {
      {"the trims' warning alone", -4, nullptr, nullptr, -4, "S 76 01 FF P"},
      // The channels' expanders are silent; the trims warn after them.
      {"a silent front end, then the trims' warning", -4, [](const BusByte& b) { return b.start && b.byte == 0x44; },
       nullptr, ERR_SET_VALUE, "S 70 01 02 P"},
      // The control register refuses the first pulse bit: the reset
      // fails; the DACs are still powered up.
      {"a failed ADC reset", 0, nullptr, [this] { boards[0]->refuseRegisterWrite(1, 0x7C, 0x20); }, ERR_INTERNAL_ERROR,
       "S 1E 20 00 03 P"},
      // The second control field's expander cannot be read.
      {"an unread control field", 0, [](const BusByte& b) { return b.start && b.byte == 0x73; }, nullptr, ERR_GET_VALUE,
       "S 70 01 FD P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    boards[0]->clearInjections();
    channels(2, 2);
    trimsAnswer(c.trims);
    bus->refuse = c.refuse;
    if (c.before) c.before();
    EXPECT_EQ(initKorva_5212MULTI(0), c.result);
    EXPECT_NE(bus->log().find(c.stillWritten), std::string::npos) << bus->log();
  }
}

// A channel from 8 on has no bus of its own: the init stops its channel
// loops there instead of writing to the bus selected last.
TEST_F(InitKorva5212MultiTest, ANinthDescribedChannelIsNotWrittenAnywhere) {
  channels(8, 9);
  korva_test::CapturedDevLog errors{LogOnError};
  EXPECT_EQ(initKorva_5212MULTI(0), ERR_INVALID_CHANNEL_NO);
  const std::string log = bus->log();
  EXPECT_EQ(countOf(log, "S 44 8C"), 8);
  EXPECT_EQ(countOf(log, "S 1E 20"), 8);
  EXPECT_EQ(countOf(log, "S 71 r") + countOf(log, "S 73 r"), 8) << "the control fields read";
  for (std::uint32_t selected : busSelectWrites()) EXPECT_NE(selected, 0u) << "a bus without a channel";
  EXPECT_NE(errors.all().find(getErrorConstantText(ERR_INVALID_CHANNEL_NO)), std::string::npos) << errors.all();
}

}  // namespace
}  // namespace board_init_test
