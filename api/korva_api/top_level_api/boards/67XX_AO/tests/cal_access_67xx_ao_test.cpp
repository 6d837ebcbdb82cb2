// The calibration access of the 67xx AO boards on one board with small
// documents: which tagged node each lookup selects, and the gain and offset
// of the worked values (single precision step by step, so 8388607.0 for the
// span 0..10, not the 8388607.5 of exact arithmetic), as
// tests/host/reference/ao_67xx_cal_offset.py works them out with every step
// rounded to single precision.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "CalAccess_67xxAO.h"
#include "CalFacet.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ValueUnit.h"
#include "one_board_fixture.h"

namespace {

using cal_test::parse;

// A neutral base-board calibration of the one 10 V range, read through the
// board's base access.
constexpr const char* kNeutralBase =
    "<BaseE2Prom><CalMethod><AI_ADC>"
    "<Range Default='0'><ID0>10</ID0></Range>"
    "<SampleRate Default='0'><ID0>1000</ID0><ID1>100000</ID1></SampleRate>"
    "<Gain><CoeffSR_ID0><ID0>0</ID0><ID1>0</ID1><ID2>0</ID2></CoeffSR_ID0></Gain>"
    "</AI_ADC></CalMethod>"
    "<BaseCal><AI0><ADC><Range><ID0><Gain>1</Gain><Offset>0</Offset></ID0></Range>"
    "<SampleRate><ID0><Gain>1</Gain><Offset>0</Offset></ID0><ID1><Gain>1</Gain><Offset>0</Offset></ID1>"
    "</SampleRate></ADC></AI0></BaseCal></BaseE2Prom>";

// Every node names itself in its Name attribute.
constexpr const char* kTagged =
    "<E><CalMethod><AI_ADC Tag='HighSpeed' Name='method fast'/><AI_ADC Tag='HighResolution' Name='method fine'/>"
    "</CalMethod><AI3><ADC Tag='HighSpeed' Name='fast'><Range Tag='Voltage' Name='fast voltage'/></ADC>"
    "<ADC Tag='HighResolution' Name='fine'><Range Tag='Voltage' Name='voltage'/><Range Tag='Current' Name='current'/>"
    "<Range Tag='V' Name='no kind'/></ADC></AI3></E>";

// Board 0 with a neutral base calibration and channel 0 as a used output of -10..10, so that a
// test changes only the fields it is about.
class CalAccess67xxAo : public cal_test::OneBoardTest {
 protected:
  void SetUp() override {
    OneBoardTest::SetUp();
    // Lies between the two rate points of kNeutralBase, 1000 and 100000, which both have gain 1
    // and offset 0.
    g_boardProps[0].SampleRateInfo[0].SampleRate = 10000.0f;
    KorvaBoard& board = *getBoardMgr().boardAt(0);
    board.setBaseE2PromXML(parse(kNeutralBase), 0);
    // Taken from the document the board now holds, so the document has to be set first.
    board.facet<CalFacet>().setBaseCalNode(board.getBaseE2PromXML()->document_element().child("BaseCal"));
    cal::registerCalAccessBackend();
    board.getBackends()->createAll(0);
    // g_boardProps outlives the fixture; a fresh record drops whatever the channel held before.
    channel() = BOARD_AI_CHANNEL_PROP{};
    channel().Used = 1;
    channel().Mode = 52;
    channel().HWRangeMin = -10.0f;
    channel().HWRangeMax = 10.0f;
    // Both selections name ID 0 with value 10, the one range that kNeutralBase defines.
    channel().RangeDefNode = {0, 10.0f};
    channel().BaseCalRangeNode = {0, 10.0f};
    channel().OffsetCompensation = VALUEUNIT{0.0f, UNIT_NONE};
  }
  // A reference into the board's record, so a test's assignment is in place for the next lookup.
  static BOARD_AI_CHANNEL_PROP& channel(int n = 0) { return g_boardProps[0].AiChnProp[n]; }
  static std::string name(const pugi::xml_node& node) { return node.attribute("Name").value(); }

  cal::CalAccess_67xxAO access{0};
};

// Mode 1 takes the HighResolution nodes, 0 and 2 the HighSpeed ones. The method and the channel's
// ADC sit in separate branches of the document, so both are checked for each mode.
TEST_F(CalAccess67xxAo, TheOutputModeSelectsThePathsNodes) {
  const auto document = parse(kTagged);
  const pugi::xml_node root = document->document_element();
  const struct {
    std::uint32_t outputMode;
    const char* method;
    const char* adc;
  } cases[] = {{1, "method fine", "fine"}, {0, "method fast", "fast"}, {2, "method fast", "fast"}};
  for (const auto& c : cases) {
    channel(3).OutputMode = c.outputMode;
    EXPECT_EQ(name(access.getCalMethodNode(3, root)), c.method) << c.outputMode;
    EXPECT_EQ(name(access.getChannelCalNode(3, root)), c.adc) << c.outputMode;
  }
  // kTagged has an AI3 element only; another channel gets an empty node, not the nodes of AI3.
  EXPECT_FALSE(access.getChannelCalNode(2, root)) << "no AI2";
}

// The kind within the unit code decides, not its scale: voltage with -3 and with 0 finds the same
// node. No unit, or a kind that is neither voltage nor current, ends at the node tagged V.
TEST_F(CalAccess67xxAo, TheRangeUnitsKindSelectsTheRange) {
  const auto document = parse(kTagged);
  // Only the HighResolution ADC of kTagged has Current and V ranges; the HighSpeed one has Voltage
  // alone.
  channel(3).OutputMode = 1;
  const pugi::xml_node adc = access.getChannelCalNode(3, document->document_element());
  const struct {
    std::uint32_t unit;
    const char* range;
  } cases[] = {
      {makeUnitCode(UNITKIND_VOLTAGE, -3), "voltage"},  {makeUnitCode(UNITKIND_VOLTAGE, 0), "voltage"},
      {makeUnitCode(UNITKIND_CURRENT, -3), "current"},  {UNIT_NONE, "no kind"},
      {makeUnitCode(UNITKIND_FREQUENCY, 0), "no kind"},
  };
  for (const auto& c : cases) {
    channel(3).RangeUnit = c.unit;
    EXPECT_EQ(name(access.getRangeCalNode(3, adc)), c.range) << std::hex << c.unit;
  }
  // An empty parent gives an empty result, so the outcome of a failed ADC lookup can be passed
  // straight on.
  EXPECT_FALSE(access.getRangeCalNode(3, pugi::xml_node()));
}

// Against the full span of 20, a span of 10 halves the gain to 0.5, and a special gain of 2
// doubles it. The spans centred on 0 keep offset 0.
TEST_F(CalAccess67xxAo, GainAndOffsetOfTheWorkedValues) {
  const struct {
    float low, high, specialGain;
    double gain, offset;
  } cases[] = {
      {-10.0f, 10.0f, 1.0f, 1.0, 0.0},
      {0.0f, 10.0f, 1.0f, 0.5, 8388607.0},
      {-10.0f, 10.0f, 2.0f, 2.0, 0.0},
  };
  for (const auto& c : cases) {
    channel().HWRangeMin = c.low;
    channel().HWRangeMax = c.high;
    channel().SpecialGain = c.specialGain;
    cal::CalGainOffset out{0.0, 0.0};
    // A failed call ends the test here, as gain and offset would then say nothing about the
    // calculation.
    ASSERT_EQ(access.determineCalData(0, 0, out), 0) << c.low << ".." << c.high;
    EXPECT_EQ(out.gain, c.gain) << c.low << ".." << c.high;
    // The comparison is exact: arithmetic in double precision that gave 8388607.5 for 0..10 would
    // fail.
    EXPECT_EQ(out.offset, c.offset) << c.low << ".." << c.high;
  }
}

// Each case spoils one input and leaves the others usable. The first keeps the value 10 beside ID
// -1, so the ID has to be refused by itself; the last has a span of 5 - 5 = 0.
TEST_F(CalAccess67xxAo, NoRangeOrNoSpanLeavesTheRecordUntouched) {
  const struct {
    const char* name;
    BOARD_CAL_SELECTION range;
    float low, high;
  } cases[] = {
      {"range ID -1 with a value", {-1, 10.0f}, -10.0f, 10.0f},
      {"range 0", {0, 0.0f}, -10.0f, 10.0f},
      {"empty span", {0, 10.0f}, 5.0f, 5.0f},
  };
  for (const auto& c : cases) {
    // Only this selection changes; BaseCalRangeNode keeps the usable range from SetUp.
    channel().RangeDefNode = c.range;
    channel().HWRangeMin = c.low;
    channel().HWRangeMax = c.high;
    // Neither a zeroed record nor a neutral gain 1 and offset 0 matches 7 and 9, so a write ahead
    // of the error would show.
    cal::CalGainOffset out{7.0, 9.0};
    EXPECT_EQ(access.determineCalData(0, 0, out), ERR_INTERNAL_ERROR) << c.name;
    EXPECT_EQ(out.gain, 7.0) << c.name;
    EXPECT_EQ(out.offset, 9.0) << c.name;
  }
}

}  // namespace
