// The init functions of the 4130 LV boards on a recording bus: which chips
// each sets up on which bus, in which order, and how it forms its result.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "InitKorva41xxLv.h"
#include "LowVoltageTrims.h"
#include "TrimCommands.h"
#include "bring_up_fixture.h"
#include "bus_log_counts.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;
using i2c_test::BusCase;

// A channel's TCA6424: all pins outputs, then port 2 bit 0 high.
const std::string kChannelDirection = "S 44 8C 00 00 00 P";
const std::string kChannelData = "S 44 84 00 00 01 P";

std::string channelExpanders(int channels) {
  std::string text;
  for (int i = 0; i < channels; ++i) text += " " + kChannelDirection + " " + kChannelData;
  return text;
}
std::vector<std::uint32_t> channelSelections(int channels) {
  std::vector<std::uint32_t> buses{0x4000000};
  for (int i = 0; i < channels; ++i) buses.insert(buses.end(), 2, 0x10000u << i);
  return buses;
}

class InitKorva41xxLvTest : public BringUpFixture {
 protected:
  void TearDown() override {
    resetTrimStrategies();
    BringUpFixture::TearDown();
  }
  // The board's trim strategies by name, without stored trim values.
  void describeTrims(const char* resCmr, const char* ctrimm) {
    documents(0).setPropertiesXML(korva_test::parseDocument(
        fmt::format("<BoardProperties><BoardSetup><BaseBoard><Updater><ResCmrUpdateType>{}</ResCmrUpdateType>"
                    "<CtrimmUpdateType>{}</CtrimmUpdateType></Updater></BaseBoard></BoardSetup></BoardProperties>",
                    resCmr, ctrimm)
            .c_str()));
  }
};

TEST_F(InitKorva41xxLvTest, EachVariantSetsUpItsChips) {
  // The L1B's chips on bus 0x8000000: the expanders at 0x39 and 0x3B made
  // outputs and driven low, the latter pulsing its six low outputs; the
  // DAC7678 at 0x4A: all channels powered up, internal reference on.
  const std::string l1bChips =
      " S 72 03 00 P S 72 02 00 P S 72 01 00 P"
      " S 76 03 00 P S 76 02 00 P S 76 01 00 P S 76 01 3F P S 76 01 00 P"
      " S 94 40 1F E0 P S 94 80 00 10 P";
  std::vector<std::uint32_t> l1bSelections = channelSelections(2);
  l1bSelections.insert(l1bSelections.end(), 8, 0x8000000);
  const BusCase cases[] = {
      {"4130 LV, 2 channels",
       [] { return initKorva_4130LV(0); },
       nullptr,
       {},
       ERR_NONE,
       kLm73 + channelExpanders(2),
       channelSelections(2),
       [this] {
         EXPECT_EQ(bar1Writes(0x140), std::vector<std::uint32_t>{0x100000});
         EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{75, 75}));
         for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(channelExpanderWord(0, ch), 0x10000u) << "the outputs' image";
       }},
      {"4130 LV, 8 channels: every channel on its own bus",
       [] {
         g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 8;
         return initKorva_4130LV(0);
       },
       nullptr,
       {},
       ERR_NONE,
       kLm73 + channelExpanders(8),
       channelSelections(8),
       nullptr},
      {"4130 LV L1B, 2 channels",
       [] { return initKorva_4130LV_L1B(0); },
       nullptr,
       {},
       ERR_NONE,
       kLm73 + channelExpanders(2) + l1bChips,
       l1bSelections,
       [this] {
         EXPECT_EQ(bar1Writes(0x140), std::vector<std::uint32_t>{0x100000});
         EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{150, 10, 10}));
       }},
      {"4130 LV without AI channels: no channel expander",
       [] {
         g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 0;
         return initKorva_4130LV(0);
       },
       nullptr,
       {},
       ERR_NONE,
       kLm73,
       {0x4000000},
       nullptr},
  };
  for (const BusCase& c : cases) {
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 2;
    clock.sleeps.clear();
    expectBusCase(c);
  }
}

TEST_F(InitKorva41xxLvTest, AChannelBeyondTheEighthIsRefusedAndNothingIsSentForIt) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 9;
  for (auto function : {&initKorva_4130LV, &initKorva_4130LV_L1B}) {
    bus->clear();
    boards[0]->clearRequests();
    korva_test::CapturedDevLog log(LogOnError);
    EXPECT_EQ(function(0), ERR_INTERNAL_ERROR);
    // Eight channels set up, the ninth's writes would have gone to the bus
    // of channel 7.
    EXPECT_EQ(occurrences(bus->log(), kChannelDirection), 8) << bus->log();
    EXPECT_EQ(occurrences(bus->log(), kChannelData), 8) << bus->log();
    const std::vector<std::uint32_t> selections = busSelectWrites();
    EXPECT_EQ(std::count(selections.begin(), selections.end(), 0x800000u), 2);
    EXPECT_NE(log.all().find("AI channel 8 has no I2C bus of its own"), std::string::npos) << log.all();
    EXPECT_NE(log.all().find("ERR_INTERNAL_ERROR (100010)"), std::string::npos) << log.all();
  }
}

TEST_F(InitKorva41xxLvTest, AFailedDirectionWriteKeepsTheDataWriteOnlyOnThePlainVariant) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 2;
  // Channel 1's expander refuses its configuration command.
  const auto refuseDirection = [this](const BusByte& b) {
    return !b.start && b.byte == 0x8C && busSelectWrites().back() == 0x20000;
  };
  const struct Case {
    int (*function)(int);
    int dataWrites;
  } cases[] = {{&initKorva_4130LV, 2}, {&initKorva_4130LV_L1B, 1}};
  for (const Case& c : cases) {
    bus->clear();
    boards[0]->clearRequests();
    bus->refuse = refuseDirection;
    EXPECT_EQ(c.function(0), ERR_SET_VALUE);
    EXPECT_EQ(occurrences(bus->log(), kChannelData), c.dataWrites) << bus->log();
  }
}

TEST_F(InitKorva41xxLvTest, ALaterTrimWarningNeverReplacesAnEarlierError) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 1;
  ASSERT_TRUE(registerTrimStrategy(TrimKind::CTrimm, "CtrimmUpdate_52XX_LV_ACC", [](int, int) { return -5; }));
  describeTrims("ResCmrUpdate_None", "CtrimmUpdate_52XX_LV_ACC");
  // Without failures the warning is the result.
  EXPECT_EQ(initKorva_4130LV(0), -5);

  // The channel expander refuses everything: the error stays the result.
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x44; };
  EXPECT_EQ(initKorva_4130LV(0), ERR_SET_VALUE);
  // The L1B variant merges: the error wins as well.
  EXPECT_EQ(initKorva_4130LV_L1B(0), ERR_SET_VALUE);
}

}  // namespace
}  // namespace board_init_test
