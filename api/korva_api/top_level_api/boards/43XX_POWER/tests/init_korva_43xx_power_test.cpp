// The bring-up of the 43xx POWER and SUB boards on a recording bus: the
// expander of each of AI4..AI7 behind its multiplexer port, in order, with
// its direction, its output word and both trims; the V2 board leaving no
// port connected; the temperature sensor last, on every board.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardInit43xxPower.h"
#include "BoardProp.h"
#include "CalFacet.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

class InitKorva43xxPowerTest : public TransportBringUpFixture {
 protected:
  void SetUp() override {
    TransportBringUpFixture::SetUp();
    channels(8);
    ASSERT_NO_FATAL_FAILURE(describeUpdaters(
        "<AiUpdateType>AiUpdate_43xx_POWER</AiUpdateType><ResCmrUpdateType>ResCmrUpdate_43xx_POWER</ResCmrUpdateType>"
        "<CtrimmUpdateType>CtrimmUpdate_43xx_POWER_Hf_Tune</CtrimmUpdateType>"));
  }
  static void channels(std::uint32_t count) {
    g_boardProps[0].FeatureInfo.Declared.AI = count;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = count;
  }
  std::vector<std::string> run(int (*init)(int)) {
    const int result = init(0);
    EXPECT_EQ(result, 0);
    flush();
    return events;
  }
};

// The multiplexer select (7-bit 0x70) of channel n's port 7 - n.
std::string selectOf(int channel) { return fmt::format("writeByte(112,0x40000,0x{:02X})", 1u << (7 - channel)); }
constexpr const char* kDeselect = "writeByte(112,0x40000,0x00)";
// The TCA6424 (8-bit 0x44): configuration (command 0x8C) and output (0x84)
// writes, port 0 first.
std::string directionAndOutput(const char* output) { return fmt::format("S 44 8C 00 00 F0 P S 44 84 {} P", output); }
// A trim: the output read (the recording bus answers 0xFF) and the image
// with the form's nibbles at 7 (no calibration: the middle value); bit 16
// and the other form's nibbles kept.
constexpr const char* kCmrTrim = "S 44 84 S 45 rFF rFF rFF P S 44 84 7F 7F FF P";
constexpr const char* kCapacitanceTrim = "S 44 84 S 45 rFF rFF rFF P S 44 84 F7 F7 FF P";
// The TMP112 (8-bit 0x90): pointer 1, configuration 0x60A0.
constexpr const char* kSensor = "S 90 01 60 A0 P";

TEST_F(InitKorva43xxPowerTest, ChannelsFourToSevenInOrderThenTheSensor) {
  std::vector<std::string> expected;
  for (int c = 4; c < 8; ++c)
    expected.insert(expected.end(), {selectOf(c), directionAndOutput("77 77 00"), selectOf(c), kCmrTrim, selectOf(c),
                                     kCapacitanceTrim});
  expected.back() += std::string(" ") + kSensor;
  // The multiplexer stays on port 0 (AI7): no deselection.
  EXPECT_EQ(run(&initKorva_43xx_Power), expected);
}

TEST_F(InitKorva43xxPowerTest, TheV2BoardLeavesNoPortConnected) {
  std::vector<std::string> expected;
  for (int c = 4; c < 8; ++c)
    expected.insert(expected.end(), {selectOf(c), directionAndOutput("80 80 00"), selectOf(c), kCmrTrim, selectOf(c),
                                     kCapacitanceTrim, kDeselect});
  expected.push_back(kSensor);
  EXPECT_EQ(run(&init_Korva3_43xx_Power_V2), expected);
}

// With its own trims the V2 board checks the CMR bits without a write and
// loads the tune codes (31 without calibration) into bits 0..5 and 8..13,
// leaving the port free after the tune and after the channel.
TEST_F(InitKorva43xxPowerTest, TheV2TrimsLoadTheTuneCodes) {
  ASSERT_NO_FATAL_FAILURE(
      describeUpdaters("<AiUpdateType>AiUpdate_43xx_POWER_V2</AiUpdateType><ResCmrUpdateType>ResCmrUpdate_43xx_POWER_V2"
                       "</ResCmrUpdateType><CtrimmUpdateType>CtrimmUpdate_43xx_POWER_V2_Hf_Tune</CtrimmUpdateType>"));
  std::vector<std::string> expected;
  for (int c = 4; c < 8; ++c)
    expected.insert(expected.end(), {selectOf(c), directionAndOutput("80 80 00"), selectOf(c),
                                     "S 44 84 S 45 rFF rFF rFF P S 44 84 DF DF FF P", kDeselect, kDeselect});
  expected.push_back(kSensor);
  EXPECT_EQ(run(&init_Korva3_43xx_Power_V2), expected);
}

// A trim text that is no whole number loads the middle value and is
// reported: AI5's broken CMR bit ends AI5's steps (its tune is not loaded),
// AI6's broken tune code loads 31, and AI7 and the sensor follow.
TEST_F(InitKorva43xxPowerTest, ABrokenV2TrimTextIsReportedAndTheBringUpGoesOn) {
  ASSERT_NO_FATAL_FAILURE(
      describeUpdaters("<AiUpdateType>AiUpdate_43xx_POWER_V2</AiUpdateType><ResCmrUpdateType>ResCmrUpdate_43xx_POWER_V2"
                       "</ResCmrUpdateType><CtrimmUpdateType>CtrimmUpdate_43xx_POWER_V2_Hf_Tune</CtrimmUpdateType>"));
  auto base = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(
      base->load_string("<BaseEEPROM><BaseCal><AI5><CMR_Lo><ID0>x</ID0></CMR_Lo></AI5>"
                        "<AI6><HfTune_Lo><ID0>2</ID0></HfTune_Lo><HfTune_Hi><ID0>1a</ID0></HfTune_Hi></AI6>"
                        "</BaseCal></BaseEEPROM>"));
  BoardFacetAccess& facets = *getBoardMgr().partAt<BoardFacetAccess>(0);
  facets.setBaseE2PromXML(base, 0);
  facets.facet<CalFacet>().setBaseCalNode(base->document_element().child("BaseCal"));
  EXPECT_EQ(init_Korva3_43xx_Power_V2(0), ERR_INTERNAL_ERROR);
  flush();
  const auto tune = [](const char* word) { return fmt::format("S 44 84 S 45 rFF rFF rFF P S 44 84 {} P", word); };
  const std::vector<std::string> expected{selectOf(4),
                                          directionAndOutput("80 80 00"),
                                          selectOf(4),
                                          tune("DF DF FF"),
                                          kDeselect,
                                          kDeselect,
                                          selectOf(5),
                                          directionAndOutput("80 80 00"),
                                          kDeselect,
                                          selectOf(6),
                                          directionAndOutput("80 80 00"),
                                          selectOf(6),
                                          tune("C2 DF FF"),
                                          kDeselect,
                                          kDeselect,
                                          selectOf(7),
                                          directionAndOutput("80 80 00"),
                                          selectOf(7),
                                          tune("DF DF FF"),
                                          kDeselect,
                                          kDeselect,
                                          kSensor};
  EXPECT_EQ(events, expected);
}

TEST_F(InitKorva43xxPowerTest, WithoutExpanderChannelsOnlyTheSensorIsSetUp) {
  channels(4);
  EXPECT_EQ(run(&initKorva_43xx_Power), std::vector<std::string>{kSensor});
  events.clear();
  channels(8);
  EXPECT_EQ(run(&initKorva_43xx_Sub), std::vector<std::string>{kSensor}) << "the SUB board has only the sensor";
}

// A direction write that AI5's expander never takes (all its attempts)
// skips AI5's output word and trims; AI6, AI7 and the sensor follow.
TEST_F(InitKorva43xxPowerTest, AnExpanderErrorSkipsTheRestOfThatChannelOnly) {
  int directions = 0;
  bus->refuse = [&](const i2c_test::BusByte& b) {
    if (b.start || b.byte != 0x8C) return false;
    ++directions;
    return directions >= 2 && directions <= 11;
  };
  const int result = initKorva_43xx_Power(0);
  flush();
  EXPECT_GT(result, 0);
  const auto count = [&](const std::string& wanted) { return std::count(events.begin(), events.end(), wanted); };
  EXPECT_EQ(count(selectOf(4)), 3);
  EXPECT_EQ(count(selectOf(5)), 1) << "AI5 stops after its direction";
  EXPECT_EQ(count(selectOf(6)), 3);
  EXPECT_EQ(count(selectOf(7)), 3);
  ASSERT_FALSE(events.empty());
  EXPECT_NE(events.back().find(kSensor), std::string::npos) << events.back();
}

}  // namespace
}  // namespace board_init_test
