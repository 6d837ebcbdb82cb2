// The base calibration determination of a channel from small documents: a
// neutral calibration whose only effect is the amplifier range, the offset
// compensation and the family's scaling, the self calibration's texts; and
// the per-channel driver's selection of channels and merging of results.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "CalAccess.h"
#include "CalFacet.h"
#include "FpgaLinearScaling.h"
#include "KorvaBackends.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ValueUnit.h"
#include "one_board_fixture.h"

namespace cal_determination_test {
namespace {

using cal_test::parse;

// One calibrated range of 10 V and two rates around the board's 10 kHz,
// every gain 1 and every offset 0: the base-board source is neutral.
constexpr const char* kNeutralBase =
    "<BaseE2Prom><CalMethod><AI_ADC>"
    "<Range Default='0'><ID0>10</ID0></Range>"
    "<SampleRate Default='0'><ID0>1000</ID0><ID1>100000</ID1></SampleRate>"
    "<Gain><CoeffSR_ID0><ID0>0</ID0><ID1>0</ID1><ID2>0</ID2></CoeffSR_ID0></Gain>"
    "</AI_ADC></CalMethod>"
    "<BaseCal><AI0><ADC><Range><ID0><Gain>1</Gain><Offset>0</Offset><OffsetAC>0</OffsetAC></ID0></Range>"
    "<SampleRate><ID0><Gain>1</Gain><Offset>0</Offset></ID0><ID1><Gain>1</Gain><Offset>0</Offset></ID1>"
    "</SampleRate></ADC></AI0></BaseCal></BaseE2Prom>";

class CalDetermination : public cal_test::OneBoardTest {
 protected:
  void SetUp() override {
    OneBoardTest::SetUp();
    g_boardProps[0].SampleRateInfo[0].SampleRate = 10000.0f;
    board().setBaseE2PromXML(parse(kNeutralBase), 0);
    selectCalNodes();
    // The calibration points reach the documents through the board's own
    // calibration access.
    cal::registerCalAccessBackend();
    board().getBackends()->createAll(0);
    channel() = BOARD_AI_CHANNEL_PROP{};
    channel().Used = 1;
    channel().Mode = 1;
    channel().HWRangeMin = -5.0f;
    channel().HWRangeMax = 5.0f;
    channel().BaseCalRangeNode = {0, 10.0f};
    channel().RangeDefNode = {0, 10.0f};
    channel().OffsetCompensation = VALUEUNIT{0.0f, UNIT_NONE};
  }
  KorvaBoard& board() { return *getBoardMgr().boardAt(0); }
  static BOARD_AI_CHANNEL_PROP& channel(int n = 0) { return g_boardProps[0].AiChnProp[n]; }
  void setSelfCal(const std::string& entries) {
    board().setSelfCalE2PromXML(parse("<SelfCalE2Prom><SelfCal>" + entries + "</SelfCal></SelfCalE2Prom>"), 0);
    selectCalNodes();
  }
  void selectCalNodes() {
    CalFacet& cal = board().facet<CalFacet>();
    cal.setBaseCalNode(board().getBaseE2PromXML()->document_element().child("BaseCal"));
    const auto selfCal = board().getSelfCalE2PromXML();
    cal.setSelfCalNode(selfCal ? selfCal->document_element().child("SelfCal") : pugi::xml_node());
  }

  cal::CalAccessBase access;
};

TEST_F(CalDetermination, TheAmplifierRangeAndTheCompensationMakeGainAndOffset) {
  const struct Case {
    const char* name;
    float low;
    float high;
    VALUEUNIT compensation;
    double gain;
    double offset;
  } cases[] = {
      {"symmetric half range", -5.0f, 5.0f, {0.0f, UNIT_NONE}, 2.0, 0.0},
      // centre -5000 mV over steps of 20 V / 16777215 = 1.192093 uV (as a
      // float): -4194303.5 in float arithmetic, not the -4194303.75 of
      // exact arithmetic.
      {"unipolar", 0.0f, 10.0f, {0.0f, UNIT_NONE}, 2.0, -4194303.5},
      // 2 mV less, over 1.192093e-3 mV a step: -1677.72 steps.
      {"2 mV compensation", -5.0f, 5.0f, {2.0f, makeUnitCode(UNITKIND_VOLTAGE, -3)}, 2.0, -1677.7215},
      {"2 mA are no offset", -5.0f, 5.0f, {2.0f, makeUnitCode(UNITKIND_CURRENT, -3)}, 2.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel().HWRangeMin = c.low;
    channel().HWRangeMax = c.high;
    channel().OffsetCompensation = c.compensation;
    cal::CalGainOffset out{0.0, 0.0};
    ASSERT_EQ(access.determineCalData(0, 0, out), 0);
    EXPECT_EQ(out.gain, c.gain);
    if (c.offset == -4194303.5 || c.offset == 0.0)
      EXPECT_EQ(out.offset, c.offset);
    else
      EXPECT_NEAR(out.offset, c.offset, 1e-3);
  }
}

// Rate gains 1.01 at 1 kHz and 0.99 at 100 kHz, the polynomial flat: the
// gain follows the line between them, and a rate outside the calibrated
// rates takes the nearest end's, so the channel is still scaled.
TEST_F(CalDetermination, ARateOutsideTheCalibratedRatesTakesTheNearestEnd) {
  std::string base = kNeutralBase;
  const std::string neutralRates =
      "<ID0><Gain>1</Gain><Offset>0</Offset></ID0><ID1><Gain>1</Gain><Offset>0</Offset></ID1>";
  base.replace(base.find(neutralRates), neutralRates.size(),
               "<ID0><Gain>1.01</Gain><Offset>0</Offset></ID0><ID1><Gain>0.99</Gain><Offset>0</Offset></ID1>");
  board().setBaseE2PromXML(parse(base), 0);
  selectCalNodes();
  const struct Case {
    float rate;
    double rateGain;
  } cases[] = {
      {1000.0f, 1.01}, {100000.0f, 0.99}, {50500.0f, 1.0}, {500.0f, 1.01}, {1.0f, 1.01}, {200000.0f, 0.99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    g_boardProps[0].SampleRateInfo[0].SampleRate = c.rate;
    cal::CalGainOffset base{0.0, 0.0};
    ASSERT_EQ(access.getBaseBoardCal(0, 0, base), 0);
    // The base gain passes through a float.
    EXPECT_EQ(base.gain, static_cast<double>(static_cast<float>(c.rateGain)));
  }
}

TEST_F(CalDetermination, AChannelWithoutAScaleIsRefusedAndKeepsThePair) {
  const float nan = std::nanf("");
  const struct Case {
    const char* name;
    BOARD_CAL_SELECTION adcRange;
    float low;
    float high;
  } cases[] = {
      {"no calibrated range", {-1, 10.0f}, -5.0f, 5.0f}, {"calibrated range 0", {0, 0.0f}, -5.0f, 5.0f},
      {"NaN calibrated range", {0, nan}, -5.0f, 5.0f},   {"empty amplifier range", {0, 10.0f}, 5.0f, 5.0f},
      {"NaN amplifier range", {0, 10.0f}, nan, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel().BaseCalRangeNode = c.adcRange;
    channel().HWRangeMin = c.low;
    channel().HWRangeMax = c.high;
    cal::CalGainOffset out{7.0, 8.0};
    EXPECT_EQ(access.determineCalData(0, 0, out), ERR_INTERNAL_ERROR);
    EXPECT_EQ(out.gain, 7.0);
    EXPECT_EQ(out.offset, 8.0);
  }
}

TEST_F(CalDetermination, TheSelfCalibrationTextsFallBackToNeutral) {
  const struct Case {
    const char* entries;
    double gain;
    double offset;
  } cases[] = {
      {"<AI0><ADC><Range><ID0><Gain>abc</Gain><Offset>0.001</Offset></ID0></Range></ADC></AI0>", 1.0, 1.0},
      {"<AI0><ADC><Range><ID0><Gain>1.25</Gain><Offset>x</Offset></ID0></Range></ADC></AI0>", 1.25, 0.0},
      {"<AI0><ADC><Range><ID1><Gain>2</Gain></ID1></Range></ADC></AI0>", 1.0, 0.0},
      {"", 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    setSelfCal(c.entries);
    cal::CalGainOffset out{0.0, 0.0};
    EXPECT_EQ(access.getBaseBoardSelfCal(0, 0, out), 0);
    EXPECT_EQ(out.gain, c.gain);
    EXPECT_EQ(out.offset, c.offset);
  }
}

TEST_F(CalDetermination, NoSelfCalibrationDocumentIsAnErrorTheDeterminationIgnores) {
  cal::CalGainOffset out{0.0, 0.0};
  EXPECT_EQ(access.getBaseBoardSelfCal(0, 0, out), ERR_INTERNAL_ERROR);
  EXPECT_EQ(access.determineCalData(0, 0, out), 0);
  EXPECT_EQ(out.gain, 2.0);
}

TEST_F(CalDetermination, TheSelfCalibrationScalesGainAndOffset) {
  setSelfCal("<AI0><ADC><Range><ID0><Gain>0.5</Gain><Offset>0.002</Offset></ID0></Range></ADC></AI0>");
  cal::CalGainOffset out;
  ASSERT_EQ(access.determineCalData(0, 0, out), 0);
  // Gain 2 * 0.5; the offset of 2 mV over 1.192093e-3 mV a step, divided
  // by the gain product 0.5: -3355.44 steps.
  EXPECT_EQ(out.gain, 1.0);
  EXPECT_NEAR(out.offset, -2.0 / (20.0 / 16777215.0 * 1000.0) / 0.5, 1e-2);
}

// A calibration access that answers each channel's write from a table and
// records which channels it was asked for.
class RecordingAccess : public cal::CalAccessBase {
 public:
  explicit RecordingAccess(std::map<int, int> answers) : answers_(std::move(answers)) {}
  int writeCalData(int, int channel) override {
    written.push_back(channel);
    const auto found = answers_.find(channel);
    return found == answers_.end() ? 0 : found->second;
  }
  std::vector<int> written;

 private:
  std::map<int, int> answers_;
};

class SetCalDataTest : public CalDetermination {
 protected:
  void install(std::map<int, int> answers) {
    recording = std::make_shared<RecordingAccess>(std::move(answers));
    backendFactories().calAccess.setDefault([this](int) { return recording; });
    board().getBackends()->createAll(0);
    g_boardProps[0].FeatureInfo.Declared.AI = 4;
    for (int n = 0; n < 4; ++n) channel(n).Used = 1;
  }
  std::shared_ptr<RecordingAccess> recording;
};

TEST_F(SetCalDataTest, AllChannelsAreTriedAndTheErrorWinsOverALaterWarning) {
  install({{2, ERR_INTERNAL_ERROR}, {3, -123011}});
  EXPECT_EQ(fpga_linear_scaling::SetCalData(0, 100000), ERR_INTERNAL_ERROR);
  EXPECT_EQ(recording->written, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(fpga_linear_scaling::SetCalData(0, 3), -123011);
}

TEST_F(SetCalDataTest, TheGroupIsWrittenInListOrder) {
  install({});
  g_boardProps[0].ChannelGroups.AI = {3, 1};
  EXPECT_EQ(fpga_linear_scaling::SetCalData(0, 100001), 0);
  EXPECT_EQ(recording->written, (std::vector<int>{3, 1}));
}

TEST_F(SetCalDataTest, UnusedOffAndCanChannelsAreLeftAlone) {
  install({{0, ERR_INTERNAL_ERROR}});
  const struct Case {
    std::uint32_t used;
    std::uint32_t mode;
  } cases[] = {{0, 1}, {1, 55}, {1, 12}};
  for (const Case& c : cases) {
    channel(0).Used = c.used;
    channel(0).Mode = c.mode;
    EXPECT_EQ(fpga_linear_scaling::SetCalData(0, 0), 0) << c.used << " " << c.mode;
  }
  EXPECT_TRUE(recording->written.empty());
}

TEST_F(SetCalDataTest, ChannelsBeyondTheRecordsAreRefused) {
  install({});
  g_boardProps[0].FeatureInfo.Declared.AI = 40;
  for (int n = 0; n < 32; ++n) channel(n).Used = 0;
  g_boardProps[0].ChannelGroups.AI = {1, 32};
  EXPECT_EQ(fpga_linear_scaling::SetCalData(0, 32), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(fpga_linear_scaling::SetCalData(0, -1), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(fpga_linear_scaling::SetCalData(0, 100000), 0) << "the loop ends with the 32 records";
  EXPECT_EQ(fpga_linear_scaling::SetCalData(0, 100001), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_TRUE(recording->written.empty());
}

// A determination that yields no number writes nothing: the scaling
// channel, asked right before the register writes, is never asked.
class NanAccess : public cal::CalAccessBase {
 public:
  explicit NanAccess(cal::CalGainOffset result) : result_(result) {}
  int determineCalData(int, int, cal::CalGainOffset& out) override {
    out = result_;
    return 0;
  }
  int getScalingChannel(int board, int channel, std::int32_t& out) override {
    ++scalingAsked;
    return cal::CalAccessBase::getScalingChannel(board, channel, out);
  }
  int scalingAsked = 0;

 private:
  cal::CalGainOffset result_;
};

TEST_F(CalDetermination, ANanGainOrOffsetWritesNothing) {
  const double nan = std::nan("");
  for (const cal::CalGainOffset pair : {cal::CalGainOffset{nan, 0.0}, cal::CalGainOffset{1.0, nan}}) {
    NanAccess nanAccess(pair);
    EXPECT_EQ(nanAccess.writeCalData(0, 0), ERR_INTERNAL_ERROR);
    EXPECT_EQ(nanAccess.scalingAsked, 0);
  }
}

}  // namespace
}  // namespace cal_determination_test
