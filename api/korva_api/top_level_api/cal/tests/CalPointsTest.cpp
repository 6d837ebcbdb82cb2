// The calibration points of a board's EEPROM documents: which entries make a
// range or sample-rate point valid and which fail it, the default IDs, the
// calibrated rates around the ADC rate, the gain polynomials; and the
// arithmetic over the points, checked against values worked out by hand
// (the documents use numbers that binary floating point holds exactly).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "CalAccess.h"
#include "CalPoints.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "one_board_fixture.h"
#include "paramupdateai.h"

namespace cal_points_test {
namespace {

// Channel 0's calibration: ranges 1, 10, 5 and 20 V (the 5 V entry lacks
// its offset, 20 V is not calibrated) and rates 1000, 5000 and 20000 Hz
// (5000 Hz lacks its offset, 20000 Hz is not calibrated).
constexpr const char* kBaseE2Prom = R"(<BaseE2Prom>
  <CalMethod><AI_ADC>
    <Range Default="2"><ID1>1</ID1><ID2>10</ID2><ID3>5</ID3><ID7>20</ID7></Range>
    <SampleRate Default="1"><ID0>1000</ID0><ID1>5000</ID1><!-- note --><Note>7</Note><ID2>20000</ID2></SampleRate>
    <Gain>
      <CoeffSR_ID0><ID0>0.5</ID0><ID1>0.25</ID1><ID2>-0.125</ID2></CoeffSR_ID0>
      <CoeffSR_ID1><ID0>1</ID0><ID1>2</ID1></CoeffSR_ID1>
    </Gain>
  </AI_ADC></CalMethod>
  <BaseCal><AI0><ADC>
    <Range>
      <ID1><Gain>1.25</Gain><Offset>0.5</Offset><OffsetAC>-0.25</OffsetAC></ID1>
      <ID2><Gain>0.75</Gain><Offset>-0.125</Offset></ID2>
      <ID3><Gain>1.5</Gain></ID3>
    </Range>
    <SampleRate>
      <ID0><Gain>1.125</Gain><Offset>0.0625</Offset></ID0>
      <ID1><Gain>0.875</Gain></ID1>
    </SampleRate>
  </ADC></AI0></BaseCal>
</BaseE2Prom>)";

using cal_test::parse;

// An AI updater that reports a high-pass filter on channel 1 only.
class HighPassOnChannelOne : public paramupdateai::ChannelUpdateAI_None {
 public:
  HighPassOnChannelOne() : ChannelUpdateAI_None(0) {}
  bool isHighPassActive(int channel) override { return channel == 1; }
};

// Fixture whose board 0 carries kBaseE2Prom, with calibration entries for channel 0 alone. Board 1
// and channel 1 therefore serve the tests as the cases without calibration. A test that needs
// other entries replaces the whole document through setBaseE2Prom.
class CalPointsTest : public cal_test::OneBoardTest {
 protected:
  void SetUp() override {
    OneBoardTest::SetUp();
    // createAll builds the backends from the factories registered at that moment, so the
    // registration has to come first. A test that changes a factory later has to call createAll
    // again before the change shows.
    cal::registerCalAccessBackend();
    backends().getBackends()->createAll(0);
    setBaseE2Prom(kBaseE2Prom);
  }
  static BoardFacetAccess& facets() { return *getBoardMgr().partAt<BoardFacetAccess>(0); }
  static BoardBackendAccess& backends() { return *getBoardMgr().partAt<BoardBackendAccess>(0); }
  // Swaps the document and then refreshes the calibration nodes. The two belong together, because
  // a pugixml node points into its document and nodes taken from the previous one would not
  // describe the new text.
  static void setBaseE2Prom(const std::string& text) {
    facets().setBaseE2PromXML(parse(text), 0);
    facets().refreshCalNodes();
  }
  // Sets the acquisition rate of board 0. As long as oversampling is off this is also the ADC
  // rate, so the rate lookups see exactly this number.
  static void setSampleRate(float rate) { g_boardProps[0].SampleRateInfo[0].SampleRate = rate; }
};

// What a lookup is expected to leave in its point.
struct PointCase {
  const char* name;
  std::int32_t id;
  int result;
  bool valid;
  float value;
  double gain;
  // Both offsets are expected in thousandths of the document's number, so 0.5 in the text is 500
  // here. A field the lookup does not reach is expected to keep its value from presetPoint.
  double offset;
  double offsetAC;
};

// The id is compared with the requested one even for lookups that fail, since on a board with its
// document the lookup stores the ID before it searches: the unknown range 4 leaves id 4 but the
// preset value -1. Exact comparison works because the documents use binary fractions.
void expectPoint(const PointCase& c, const cal::CalPointInfo& point) {
  EXPECT_EQ(point.valid, c.valid);
  EXPECT_EQ(point.id, c.id);
  EXPECT_EQ(point.value, c.value);
  EXPECT_EQ(point.gain, c.gain);
  EXPECT_EQ(point.offset, c.offset);
  EXPECT_EQ(point.offsetAC, c.offsetAC);
}

// The point a lookup starts from, so that what it leaves alone shows.
cal::CalPointInfo presetPoint() { return {true, -1.0f, 99, -2.0, -3.0, -4.0}; }

// Result and valid flag are separate answers. Range 7 is listed in CalMethod but has no BaseCal
// entry, which returns 0 with valid false, so a caller has to test the flag as well. Range 3 has
// an entry without an offset, which is an error: value 5 and gain 1.5 are already stored, while
// both offsets keep their old contents.
TEST_F(CalPointsTest, ARangePointIsValidOnlyWithGainAndOffset) {
  const PointCase cases[] = {
      {"gain, offset and AC offset: offsets in thousandths", 1, 0, true, 1.0f, 1.25, 500.0, -250.0},
      {"without AC offset: 0", 2, 0, true, 10.0f, 0.75, -125.0, 0.0},
      {"without offset: fails after value and gain", 3, ERR_INTERNAL_ERROR, false, 5.0f, 1.5, -3.0, -4.0},
      {"not calibrated: no error, invalid, with its value", 7, 0, false, 20.0f, -2.0, -3.0, -4.0},
      {"not in the method", 4, ERR_INTERNAL_ERROR, false, -1.0f, -2.0, -3.0, -4.0},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh preset, otherwise numbers left by the previous lookup could
    // pass for untouched or newly written fields.
    cal::CalPointInfo point = presetPoint();
    EXPECT_EQ(cal::GetCalPointInfoRange(0, 0, c.id, point), c.result);
    expectPoint(c, point);
  }
}

// The rate lookup follows the rules of the range lookup, except that a rate has no AC offset of
// its own: rate 0 gives 0.0625 * 1000 = 62.5 and an AC offset of 0, replacing the preset -4. When
// the offset is missing the lookup stops earlier and the -4 stays.
TEST_F(CalPointsTest, ASampleRatePointIsValidOnlyWithGainAndOffset) {
  const PointCase cases[] = {
      {"gain and offset; no AC offset", 0, 0, true, 1000.0f, 1.125, 62.5, 0.0},
      {"without offset", 1, ERR_INTERNAL_ERROR, false, 5000.0f, 0.875, -3.0, -4.0},
      {"not calibrated: invalid, with its rate", 2, 0, false, 20000.0f, -2.0, -3.0, -4.0},
      {"not in the method", 5, ERR_INTERNAL_ERROR, false, -1.0f, -2.0, -3.0, -4.0},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.name);
    cal::CalPointInfo point = presetPoint();
    EXPECT_EQ(cal::GetCalPointInfoSR(0, 0, c.id, point), c.result);
    expectPoint(c, point);
  }
  // Rate 0 is in the method, but the document has no AI1 entry. A channel without any calibration
  // is an error, unlike a single uncalibrated rate of a calibrated channel, which returns 0 with
  // an invalid point.
  cal::CalPointInfo point = presetPoint();
  EXPECT_EQ(cal::GetCalPointInfoSR(0, 1, 0, point), ERR_INTERNAL_ERROR) << "channel 1 has no calibration";
  EXPECT_FALSE(point.valid);
}

TEST_F(CalPointsTest, ALookupOnABoardWithoutItsDocumentsFails) {
  cal::CalPointInfo point = presetPoint();
  cal::CalPointIdPair pair;
  double coefficients[3] = {};
  float low = 0.0f;
  float high = 0.0f;
  // Only board 0 is set up, so 1 stands for an absent board and -1 for an index below the range.
  // Both have to be rejected before anything is stored: the id stays 99, whereas an unknown ID on
  // board 0 would have overwritten it.
  for (const int board : {1, -1}) {
    SCOPED_TRACE(board);
    EXPECT_EQ(cal::GetCalPointInfoRange(board, 0, 1, point), ERR_INTERNAL_ERROR);
    EXPECT_EQ(cal::GetCalPointInfoSR(board, 0, 0, point), ERR_INTERNAL_ERROR);
    EXPECT_EQ(cal::GetDefaultCalPoints(board, 0, pair), ERR_INTERNAL_ERROR);
    EXPECT_EQ(cal::GetSampleRateCalPoints(board, 0, pair), ERR_INTERNAL_ERROR);
    EXPECT_EQ(cal::GetPolCoefficients(board, 0, 0, coefficients), ERR_INTERNAL_ERROR);
    EXPECT_EQ(cal::GetSampleRateCalEnds(board, 0, low, high), ERR_INTERNAL_ERROR);
    EXPECT_EQ(point.id, 99) << "an invalid board leaves the point alone";
  }
  // The setter is called directly because the helper parses text and cannot pass a null document.
  // The board itself is still valid here, so the failures come from the absent document, and again
  // the id is left at 99.
  facets().setBaseE2PromXML(nullptr, 0);
  EXPECT_EQ(cal::GetCalPointInfoRange(0, 0, 1, point), ERR_INTERNAL_ERROR);
  EXPECT_EQ(cal::GetCalPointInfoSR(0, 0, 0, point), ERR_INTERNAL_ERROR);
  EXPECT_EQ(cal::GetDefaultCalPoints(0, 0, pair), ERR_INTERNAL_ERROR);
  EXPECT_EQ(cal::GetSampleRateCalPoints(0, 0, pair), ERR_INTERNAL_ERROR);
  EXPECT_EQ(point.id, 99);
}

// The first half of the pair is the range and the second the rate. Default="2" selects ID2 with 10
// V and Default="1" selects ID1 with 5000 Hz. That rate lacks its offset in BaseCal and still
// counts as the default, so a caller has to look the point up to learn whether it is usable.
TEST_F(CalPointsTest, TheDefaultsAreTheMethodsDefaultRangeAndRate) {
  cal::CalPointIdPair pair;
  EXPECT_EQ(cal::GetDefaultCalPoints(0, 0, pair), 0);
  EXPECT_EQ(pair.firstId, 2);
  EXPECT_EQ(pair.firstValue, 10.0f);
  EXPECT_EQ(pair.secondId, 1);
  EXPECT_EQ(pair.secondValue, 5000.0f);

  // SampleRate lists ID0 but has no Default attribute. The lookup does not fall back to the listed
  // entry; it fails, with the range half of the pair already filled in.
  setBaseE2Prom(
      "<E><CalMethod><AI_ADC><Range Default='1'><ID1>2</ID1></Range><SampleRate><ID0>1</ID0></SampleRate>"
      "</AI_ADC></CalMethod></E>");
  // Clears the IDs 2 and 1 of the first lookup, so that the 1 and -1 expected below cannot be
  // leftovers.
  pair = {};
  EXPECT_EQ(cal::GetDefaultCalPoints(0, 0, pair), ERR_INTERNAL_ERROR) << "no default rate";
  EXPECT_EQ(pair.firstId, 1);
  EXPECT_EQ(pair.secondId, -1);
}

// A rate that equals a calibrated one closes the interval below it: 5000 Hz gives IDs 0 and 1, not
// 1 and 2. The lowest rate is the exception, as 1000 Hz has nothing below and opens the first
// interval. Outside the list the missing side becomes -1 and the call fails, but the side that was
// found is still filled in. The Note element between the rates is skipped.
TEST_F(CalPointsTest, TheCalibratedRatesAroundTheAdcRateAreTheLastBelowAndTheFirstAbove) {
  const struct Case {
    float rate;
    int result;
    std::int32_t firstId;
    std::int32_t secondId;
  } cases[] = {
      {1000.0f, 0, 0, 1},
      {5000.0f, 0, 0, 1},
      {6000.0f, 0, 1, 2},
      {20000.0f, 0, 1, 2},
      {500.0f, ERR_INTERNAL_ERROR, -1, 0},
      {30000.0f, ERR_INTERNAL_ERROR, 2, -1},
  };
  // Indexed by the ID numbers of the document, which run from 0 without a gap for the rates.
  const float rates[] = {1000.0f, 5000.0f, 20000.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    setSampleRate(c.rate);
    // Starts with 7 in both IDs, a number no case expects, so a -1 must have been written by the
    // lookup.
    cal::CalPointIdPair pair{7, -1.0f, 7, -1.0f};
    EXPECT_EQ(cal::GetSampleRateCalPoints(0, 0, pair), c.result);
    EXPECT_EQ(pair.firstId, c.firstId);
    EXPECT_EQ(pair.secondId, c.secondId);
    // An ID of -1 has no value to compare and would index in front of the array.
    if (c.firstId >= 0) {
      EXPECT_EQ(pair.firstValue, rates[c.firstId]);
    }
    if (c.secondId >= 0) {
      EXPECT_EQ(pair.secondValue, rates[c.secondId]);
    }

    cal::CalPointIdPair at;
    // The variant that takes the rate as an argument has to agree with the one that reads it from
    // the board, in the result and in both IDs, including the failing cases.
    EXPECT_EQ(cal::GetSampleRateCalPointsAt(0, 0, c.rate, at), c.result);
    EXPECT_EQ(at.firstId, c.firstId);
    EXPECT_EQ(at.secondId, c.secondId);
  }
}

TEST_F(CalPointsTest, TheAdcRateIsTheAcquisitionRateAfterOversampling) {
  setSampleRate(1000.0f);
  double rate = 0.0;
  EXPECT_EQ(cal::GetBoardAdcRate(0, rate), 0);
  EXPECT_EQ(rate, 1000.0);

  // An oversampling board runs its converter at 40 kHz: factor 40.
  g_boardProps[0].AcqProp.OverSampling = 1;
  getBoardMgr().partAt<BoardIdentity>(0)->setArchetype(1);
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(
      parse("<Properties><AcquisitionProperties><AcqProp><OverSamplingSampleRate><ID0>40000</ID0>"
            "</OverSamplingSampleRate></AcqProp></AcquisitionProperties></Properties>"));
  EXPECT_EQ(cal::GetBoardAdcRate(0, rate), 0);
  EXPECT_EQ(rate, 40000.0);
  cal::CalPointIdPair pair;
  // Shows that the lookup uses the converter's rate: the acquisition rate of 1000 Hz alone would
  // succeed with IDs 0 and 1, while 1000 * 40 = 40000 Hz lies beyond 20000 Hz and leaves only the
  // lower neighbour, ID 2.
  EXPECT_EQ(cal::GetSampleRateCalPoints(0, 0, pair), ERR_INTERNAL_ERROR) << "40 kHz lies above every rate";
  EXPECT_EQ(pair.firstId, 2);

  EXPECT_EQ(cal::GetBoardAdcRate(1, rate), ERR_INTERNAL_ERROR);
}

// The ends come from the method's list and not from the calibrated entries: 20000 Hz is the upper
// end although BaseCal has nothing for it. A caller that needs gain and offset there still has to
// check the point.
TEST_F(CalPointsTest, TheCalibratedEndsAreTheFirstAndLastRateListed) {
  float low = 0.0f;
  float high = 0.0f;
  EXPECT_EQ(cal::GetSampleRateCalEnds(0, 0, low, high), 0);
  EXPECT_EQ(low, 1000.0f);
  EXPECT_EQ(high, 20000.0f);

  // With a single rate both ends are the same number, so the distance between them can be 0. The
  // Note that follows must not be taken for the upper end.
  setBaseE2Prom("<E><CalMethod><AI_ADC><SampleRate><ID3>50</ID3><Note>1</Note></SampleRate></AI_ADC></CalMethod></E>");
  EXPECT_EQ(cal::GetSampleRateCalEnds(0, 0, low, high), 0);
  EXPECT_EQ(low, 50.0f);
  EXPECT_EQ(high, 50.0f);

  setBaseE2Prom("<E><CalMethod><AI_ADC><SampleRate><Note>1</Note></SampleRate></AI_ADC></CalMethod></E>");
  EXPECT_EQ(cal::GetSampleRateCalEnds(0, 0, low, high), ERR_INTERNAL_ERROR);
  // Here even CalMethod is missing. pugixml answers a search below a missing element with an empty
  // node, so this ends in the same error as a list without rates.
  setBaseE2Prom("<E/>");
  EXPECT_EQ(cal::GetSampleRateCalEnds(0, 0, low, high), ERR_INTERNAL_ERROR);
}

// The polynomial is chosen by the ID of a rate, through the element CoeffSR_ID followed by that
// number. The coefficients are stored one by one as they are read, so after an error the array can
// hold a mix of new and old numbers and must not be used.
TEST_F(CalPointsTest, AGainPolynomialNeedsAllThreeCoefficients) {
  double coefficients[3] = {9.0, 9.0, 9.0};
  EXPECT_EQ(cal::GetPolCoefficients(0, 0, 0, coefficients), 0);
  EXPECT_EQ(coefficients[0], 0.5);
  EXPECT_EQ(coefficients[1], 0.25);
  EXPECT_EQ(coefficients[2], -0.125);

  double partial[3] = {9.0, 9.0, 9.0};
  EXPECT_EQ(cal::GetPolCoefficients(0, 0, 1, partial), ERR_INTERNAL_ERROR);
  EXPECT_EQ(partial[0], 1.0) << "what was read before the missing one stays";
  EXPECT_EQ(partial[1], 2.0);
  EXPECT_EQ(partial[2], 9.0);

  EXPECT_EQ(cal::GetPolCoefficients(0, 0, 2, partial), ERR_INTERNAL_ERROR) << "no polynomial for rate 2";
}

TEST_F(CalPointsTest, AChannelIsAcCoupledWhenItsUpdaterReportsAHighPassFilter) {
  EXPECT_FALSE(cal::IsChannelACCoupled(0, 1)) << "no AI updater";
  // The factory takes effect with the createAll below; until then the board keeps the backends it
  // has. The function answers with a plain bool, so a missing updater and a missing board both
  // read as not AC coupled.
  backendFactories().channelUpdateAI.setDefault([](int) { return std::make_shared<HighPassOnChannelOne>(); });
  backends().getBackends()->createAll(0);
  EXPECT_TRUE(cal::IsChannelACCoupled(0, 1));
  EXPECT_FALSE(cal::IsChannelACCoupled(0, 0));
  EXPECT_FALSE(cal::IsChannelACCoupled(1, 1)) << "no such board";
}

// Unlike a missing range or rate, a missing connector calibration is no error, not even for board
// 1, which does not exist. The point is marked invalid but gets gain 1 and offset 0, so
// multiplying and adding it changes nothing.
TEST_F(CalPointsTest, WithoutConnectorCalibrationThePointIsNeutral) {
  for (const int board : {0, 1}) {
    SCOPED_TRACE(board);
    cal::CalPointInfo point = presetPoint();
    EXPECT_EQ(cal::GetCalPointInfoConnector(board, 0, point), 0);
    EXPECT_FALSE(point.valid);
    EXPECT_EQ(point.gain, 1.0);
    EXPECT_EQ(point.offset, 0.0);
    EXPECT_EQ(point.id, 99) << "id and value are the caller's";
    EXPECT_EQ(point.value, -1.0f);
  }
  // The document has an entry for channel 1 alone, so the node must be found by the channel
  // number. The other two calls return an empty node, which tests as false.
  facets().setConE2PromXML(parse("<C><ConCal><AI1/></ConCal></C>"), 0);
  EXPECT_TRUE(cal::GetConCalNode(0, 1));
  EXPECT_FALSE(cal::GetConCalNode(0, 0));
  EXPECT_FALSE(cal::GetConCalNode(1, 1));
}

// Sample-rate points at 1000 Hz (gain 2) and 3048 Hz (gain 3), 2048 Hz
// apart; with c0 = 1/2048 the polynomial is 1 + d/2048.
const double kLinearPolynomial[3] = {1.0 / 2048.0, 0.0, 0.0};

// Fills the record by position: valid, value, id, gain, offset, AC offset. Reordering the fields
// of CalPointInfo would silently change what these tests feed in.
cal::CalPointInfo ratePoint(bool valid, float rate, double gain, double offset = 0.0) {
  return {valid, rate, 0, gain, offset, 0.0};
}

// With both points valid the polynomial, taken at the distance from the lower point, is bent
// linearly until it meets the upper gain. At 3048 Hz it gives 2, the ratio of the gains is 3/2, so
// the full 0.5 is subtracted: 1.5 * 2 = 3. With one valid point there is no bending and the
// polynomial simply scales that point's gain: 2 * 2 = 4 for the lower point at 2048 Hz distance.
TEST_F(CalPointsTest, TheRateGainMeetsBothPointsAndFollowsThePolynomialBetween) {
  const cal::CalPointInfo lower = ratePoint(true, 1000.0f, 2.0);
  const cal::CalPointInfo upper = ratePoint(true, 3048.0f, 3.0);
  const struct Case {
    const char* name;
    double x;
    cal::CalPointInfo a;
    cal::CalPointInfo b;
    double gain;
  } cases[] = {
      {"at the lower point", 1000.0, lower, upper, 2.0},
      {"at the upper point", 3048.0, lower, upper, 3.0},
      // poly(1024) = 1.5, bent by half of poly(2048) - 3/2 = 0.5: (1.5 - 0.25) * 2.
      {"half way", 2024.0, lower, upper, 2.5},
      // poly(1024) * 3, whatever the invalid point's record holds.
      {"only the upper point", 4072.0, ratePoint(false, 7.0f, 0.0), upper, 4.5},
      {"only the lower point", 3048.0, lower, ratePoint(false, 5.0f, 0.0), 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double gain = -1.0;
    EXPECT_EQ(cal::CalcSampleRateGain(&gain, kLinearPolynomial, c.x, c.a, c.b), 0);
    EXPECT_EQ(gain, c.gain);
  }
}

// The distance between the rates and the lower gain are both divisors, so equal rates and a gain
// of 0 are refused. Equal rates are refused even if one record is invalid, so the value of an
// unused point still matters. On each of these errors the caller's gain stays as it was.
TEST_F(CalPointsTest, ARateGainWithoutTwoDistinctPointsFails) {
  const cal::CalPointInfo lower = ratePoint(true, 1000.0f, 2.0);
  const struct Case {
    const char* name;
    cal::CalPointInfo a;
    cal::CalPointInfo b;
  } cases[] = {
      {"no valid point", ratePoint(false, 1000.0f, 2.0), ratePoint(false, 3048.0f, 3.0)},
      {"equal rates", lower, ratePoint(true, 1000.0f, 3.0)},
      {"one valid point, the other's record at the same rate", lower, ratePoint(false, 1000.0f, 3.0)},
      {"zero lower gain", ratePoint(true, 1000.0f, 0.0), ratePoint(true, 3048.0f, 3.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double gain = -1.0;
    EXPECT_EQ(cal::CalcSampleRateGain(&gain, kLinearPolynomial, 1500.0, c.a, c.b), ERR_INTERNAL_ERROR);
    EXPECT_EQ(gain, -1.0);
  }
  // A null result pointer is reported with its own code; the points passed here are usable, so
  // nothing else can cause the error.
  EXPECT_EQ(cal::CalcSampleRateGain(nullptr, kLinearPolynomial, 1500.0, lower, ratePoint(true, 3048.0f, 3.0)),
            ERR_PARAM_INVALID);
}

// The reference rate's offset is subtracted from the offset at the wanted rate, the rest is scaled
// by the ratios of range value and gain to the default range, and the range's own offset is added.
// At 2000 Hz, half way from 2 to 6, this is 4, giving 3 * 0.5 * 2 + 10 = 13. A sel of 1 adds the
// AC offset 20 instead, giving 23.
TEST_F(CalPointsTest, TheRateOffsetIsInterpolatedAndCarriedToTheChannelsRange) {
  const cal::CalPointInfo defaultRate = ratePoint(true, 2000.0f, 1.0, 1.0);
  const cal::CalPointInfo lower = ratePoint(true, 1000.0f, 1.0, 2.0);
  const cal::CalPointInfo upper = ratePoint(true, 3000.0f, 1.0, 6.0);
  const cal::CalPointInfo range{true, 5.0f, 3, 3.0, 10.0, 20.0};
  const cal::CalPointInfo defaultRange{true, 10.0f, 2, 1.5, 0.0, 0.0};
  const struct Case {
    const char* name;
    cal::CalPointInfo lower;
    cal::CalPointInfo upper;
    int sel;
    float offset;
  } cases[] = {
      // Offset 4 at 2000 Hz: (4 - 1) * (5 / 10) * (3 / 1.5) + 10.
      {"interpolated", lower, upper, 0, 13.0f},
      {"interpolated, AC offset", lower, upper, 1, 23.0f},
      // The lower point's 2 alone: (2 - 1) * 0.5 * 2 + 10.
      {"only the lower point", lower, ratePoint(false, 3000.0f, 1.0, 6.0), 0, 11.0f},
      {"only the upper point", ratePoint(false, 1000.0f, 1.0, 2.0), upper, 0, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float offset = -1.0f;
    EXPECT_EQ(cal::CalcSampleRateOffset(offset, 2000.0, c.sel, defaultRate, c.lower, c.upper, range, defaultRange), 0);
    EXPECT_EQ(offset, c.offset);
  }
}

// The invalid record has the same usable numbers as the valid one, so those cases fail by the flag
// alone. The value and the gain of the default range are divisors, hence the two cases with 0.
TEST_F(CalPointsTest, ARateOffsetWithoutItsReferencePointsFails) {
  const cal::CalPointInfo valid = ratePoint(true, 1000.0f, 1.0, 2.0);
  const cal::CalPointInfo invalid = ratePoint(false, 1000.0f, 1.0, 2.0);
  const cal::CalPointInfo otherRate = ratePoint(true, 3000.0f, 1.0, 6.0);
  const struct Case {
    const char* name;
    cal::CalPointInfo defaultRate, lower, upper, range, defaultRange;
  } cases[] = {
      {"no default rate", invalid, valid, otherRate, valid, valid},
      {"no range", valid, valid, otherRate, invalid, valid},
      {"no default range", valid, valid, otherRate, valid, invalid},
      {"equal rates", valid, valid, valid, valid, valid},
      {"default range of value 0", valid, valid, otherRate, valid, ratePoint(true, 0.0f, 1.0)},
      {"default range of gain 0", valid, valid, otherRate, valid, ratePoint(true, 10.0f, 0.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float offset = -1.0f;
    EXPECT_EQ(cal::CalcSampleRateOffset(offset, 2000.0, 0, c.defaultRate, c.lower, c.upper, c.range, c.defaultRange),
              ERR_INTERNAL_ERROR);
    // On failure the offset is set to 0, replacing the -1 it started with. CalcSampleRateGain
    // behaves differently and leaves its result untouched, so the two cannot be handled alike
    // after an error.
    EXPECT_EQ(offset, 0.0f);
  }
}

constexpr std::uint32_t kVolt = 0x10000u;
constexpr std::uint32_t kMilliAmpere = 0x21003u;

// A voltage-like mode passes the offset through. Resistance multiplies it by the excitation
// current: 2 ohm * 0.001 A is 0.002 V, returned as 2, that is in millivolts. An excitation that is
// no current cannot be converted and is an error, while RTD and frequency succeed with an offset
// of 0. The failing cases also set the result to 0.
TEST_F(CalPointsTest, AConnectorOffsetBecomesAVoltageByTheChannelsMode) {
  const struct Case {
    const char* name;
    std::uint32_t mode;
    float excitation;
    std::uint32_t excitationUnit;
    int result;
    float volts;
  } cases[] = {
      {"Calibration", 0, 0.0f, kVolt, 0, 2.0f},
      {"Voltage", 1, 0.0f, kVolt, 0, 2.0f},
      {"IEPE", 4, 0.0f, kVolt, 0, 2.0f},
      {"Resistance with 1 mA: 2 ohm give 2 mV", 2, 1.0f, kMilliAmpere, 0, 2.0f},
      {"Resistance with a volt excitation", 2, 1.0f, kVolt, ERROR_AI_RANGE_NOT_VALID, 0.0f},
      {"RTD-Temperature", 3, 1.0f, kMilliAmpere, 0, 0.0f},
      {"Frequency", 9, 0.0f, kVolt, 0, 0.0f},
      {"no mode", 10, 0.0f, kVolt, ERR_INTERNAL_ERROR, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BOARD_AI_CHANNEL_PROP channel;
    channel.Mode = c.mode;
    channel.Excitation = c.excitation;
    channel.ExcitationUnit = c.excitationUnit;
    double volts = -1.0;
    EXPECT_EQ(cal::ModeOffsetToVoltage(channel, 2.0, volts), c.result);
    // The excitation is single precision: 1 mA is 0.001 as a float.
    EXPECT_FLOAT_EQ(static_cast<float>(volts), c.volts);
  }
}

// The arguments are both y values first, then both x values. The first call is the line through
// (2, 3) and (1, 1): gain (3 - 1) / (2 - 1) = 2 and offset 3 - 2 * 2 = -1. The points may come in
// either order.
TEST_F(CalPointsTest, TheLineThroughTwoPoints) {
  TwoPointLine line;
  EXPECT_EQ(calcTwoPointGainOffset(3.0, 1.0, 2.0, 1.0, line), 0);
  EXPECT_EQ(line.gain, 2.0);
  EXPECT_EQ(line.offset, -1.0);
  // Through (-1, -4) and (3, 4).
  EXPECT_EQ(calcTwoPointGainOffset(-4.0, 4.0, -1.0, 3.0, line), 0);
  EXPECT_EQ(line.gain, 2.0);
  EXPECT_EQ(line.offset, -2.0);

  // As a double, 1 + 2^-24 differs from 1, so the second pass shows that x values are refused for
  // being too close and not just for being equal. The line keeps its 7 and 8 in both passes.
  const double tiny = std::ldexp(1.0, -24);
  for (const double x2 : {1.0, 1.0 + tiny}) {
    SCOPED_TRACE(x2);
    line = {7.0, 8.0};
    EXPECT_EQ(calcTwoPointGainOffset(3.0, 1.0, 1.0, x2, line), ERR_PARAM_INVALID);
    EXPECT_EQ(line.gain, 7.0);
    EXPECT_EQ(line.offset, 8.0);
  }
  EXPECT_EQ(calcTwoPointGainOffset(1.0, 0.0, 1.0, 1.0 + 4 * tiny, line), 0) << "2^-22 apart is enough";
}

TEST_F(CalPointsTest, TheChannelsAmplifierRangeValues) {
  const auto record = std::make_unique<BOARD_PROP>();
  const BOARD_PROP& board = *record;
  BOARD_AI_CHANNEL_PROP& channel = record->AiChnProp[4];
  channel.HWRangeMin = 0.0f;
  channel.HWRangeMax = 10.0f;
  channel.HWInputOffset = 0.25f;
  // The three values differ in scale. The centre is negated and in thousandths, -(0 + 10) / 2 *
  // 1000 = -5000; the half span stays in the range's own unit, (10 - 0) / 2 = 5; the input offset
  // is in thousandths again, 0.25 * 1000 = 250.
  EXPECT_EQ(cal::GetAmpRangeCenterOffset(board, 4), -5000.0f);
  EXPECT_EQ(cal::GetAmpRangeHalfSpan(board, 4), 5.0f);
  EXPECT_EQ(cal::GetInputOffsetMilli(board, 4), 250.0f);
  channel.InputOffset = 2147482624.0f;
  EXPECT_EQ(cal::GetInputOffsetMilli(board, 4), 0.0f) << "the channel supports no input offset";
  // The channel index is checked against the array and throws instead of returning an error code,
  // so callers have to validate the channel first or be ready for the exception.
  EXPECT_THROW(cal::GetAmpRangeHalfSpan(board, 32), std::out_of_range);

  // ((1000 - 200) / 2 - 100 - 50 - 25) / (500 / 1000) / 3.
  EXPECT_EQ(cal::CalcScaledOffset(1000.0f, 100.0f, 50.0f, 25.0f, 200.0f, 3.0f, 2.0f, 500.0f), 150.0f);
}

// Both end keys count as inside the table. Beyond them the nearest segment is extended if
// extrapolation is asked for: at 30 the last slope of 2 gives 100 + 20 * 2 = 140. A table with one
// point has no segment and is invalid even at its own key. NaN compares false with each key, so
// extrapolation does not help it either.
TEST_F(CalPointsTest, LinearInterpolationOverATable) {
  const std::map<double, double> line{{0.0, 0.0}, {10.0, 100.0}};
  const std::map<double, double> bent{{0.0, 0.0}, {10.0, 100.0}, {20.0, 120.0}};
  const std::map<double, double> single{{10.0, 100.0}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct Case {
    const char* name;
    // A reference, so the maps above have to outlive the array of cases.
    const std::map<double, double>& table;
    double x;
    bool extrapolate;
    bool valid;
    double y;
  } cases[] = {
      {"between", line, 5.0, false, true, 50.0},
      {"a key", line, 10.0, false, true, 100.0},
      {"the first key", line, 0.0, false, true, 0.0},
      {"above the last key", line, 20.0, false, false, 0.0},
      {"above the last key, extrapolated", line, 20.0, true, true, 200.0},
      {"below the first key, extrapolated", line, -10.0, true, true, -100.0},
      {"the second segment", bent, 15.0, false, true, 110.0},
      {"beyond the second segment", bent, 30.0, true, true, 140.0},
      {"one point, its key", single, 10.0, false, false, 0.0},
      {"one point, extrapolated", single, 20.0, true, false, 0.0},
      {"no place for NaN", line, nan, true, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag starts as the opposite of what is expected, so a lookup that forgets to write it
    // fails the test.
    InterpolationResult result{-1.0, -1.0, !c.valid};
    // The function returns its own result argument by reference, which the address comparison
    // checks; a caller may use the return value or the variable.
    EXPECT_EQ(&interpolateLinear(c.table, result, c.x, c.extrapolate), &result);
    EXPECT_EQ(result.valid, c.valid);
    EXPECT_EQ(result.y, c.y);
    // An invalid result has x and y both cleared to 0. Since 0 is also a proper answer, as at the
    // first key, only the flag tells the two apart.
    EXPECT_EQ(result.x, c.valid ? c.x : 0.0);
  }
}

}  // namespace
}  // namespace cal_points_test
