// The special corrections of the base calibration, the internal shunt of a
// bridge channel (checked with exact fractions of its formulas) and the
// shared small calculations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "SpecialCorrections.h"
#include "ValueText.h"
#include "update_ai_test_board.h"

namespace {

using namespace paramupdateai;

constexpr const char* kE2Prom =
    "<E2PromData><CalMethod><ShuntRes><ID0>100000</ID0><ID1>x</ID1><ID2>59880</ID2></ShuntRes></CalMethod>"
    "<BaseCal>"
    "<AI3><ShuntRes><ID2><CorrFactor>1.002 </CorrFactor></ID2></ShuntRes>"
    "<ExcCurMonitor><Gain>0.99</Gain><Offset>-0.01</Offset></ExcCurMonitor>"
    "<ExcVoltMonitor><Gain>1.01</Gain><Offset>0.02</Offset></ExcVoltMonitor></AI3>"
    "<AI2><ShuntRes><ID0><CorrFactor>bad</CorrFactor></ID0></ShuntRes>"
    "<ExcVoltMonitor><Gain>1.5</Gain><Offset>n/a</Offset></ExcVoltMonitor></AI2>"
    "</BaseCal></E2PromData>";

class Corrections : public update_ai_test::CalBoard {};

TEST_F(Corrections, FromTheBaseCalibration) {
  describe("<BoardProperties/>", kE2Prom);
  channel(3).ShuntResistance = {59.88f, 0x30003};  // kOhm: converted to ohm for the look-up
  channel(2).ShuntResistance = {100000.0f, 0x30000};
  // The resistance is known as ID2, but the document has no AI4, so the second step of the look-up
  // fails.
  channel(4).ShuntResistance = {59880.0f, 0x30000};
  // The getters have no error result. Whatever cannot be read gives the neutral value, 1 for a
  // gain and 0 for an offset, so a missing correction leaves the measurement as it is, and a
  // caller cannot tell it from a stored neutral one.
  const struct Case {
    const char* name;
    float (*get)(int, int);
    int channel;
    float expected;
  } cases[] = {
      {"shunt", GetSpecialGainCurrentShunt, 3, 1.002f},
      {"shunt correction no number", GetSpecialGainCurrentShunt, 2, 1.0f},
      {"shunt without a channel correction", GetSpecialGainCurrentShunt, 4, 1.0f},
      {"current monitor gain", GetSpecialGainExcCurMon, 3, 0.99f},
      {"voltage monitor gain", GetSpecialGainExcVoltMon, 3, 1.01f},
      {"current monitor offset", GetSpecialOffsetExcCurMon, 3, -0.01f},
      {"voltage monitor offset", GetSpecialOffsetExcVoltMon, 3, 0.02f},
      {"voltage monitor offset no number", GetSpecialOffsetExcVoltMon, 2, 0.0f},
      {"voltage monitor gain of channel 2", GetSpecialGainExcVoltMon, 2, 1.5f},
      {"no monitor of the channel", GetSpecialGainExcCurMon, 7, 1.0f},
      {"no offset of the channel", GetSpecialOffsetExcCurMon, 7, 0.0f},
      {"channel past the record", GetSpecialGainCurrentShunt, 40, 1.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(c.get(0, c.channel), c.expected) << c.name;

  // An external shunt: neutral without reading the document.
  channel(3).ShuntType = 1;
  // Takes the document away, which must wait until the table above has run. The internal shunt and
  // the monitor offset read below then fall back to their neutral values as well.
  getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(nullptr, 0);
  EXPECT_EQ(GetSpecialGainCurrentShunt(0, 3), 1.0f);
  channel(3).ShuntType = 0;
  EXPECT_EQ(GetSpecialGainCurrentShunt(0, 3), 1.0f);
  EXPECT_EQ(GetSpecialOffsetExcVoltMon(0, 3), 0.0f);
}

// Fills only the fields the shunt calculation depends on here; the rest keep the defaults of a new
// record.
BOARD_AI_CHANNEL_PROP bridge(float excitation, std::uint32_t unit, float ohm, VALUEUNIT target) {
  BOARD_AI_CHANNEL_PROP r;
  r.Excitation = excitation;
  r.ExcitationUnit = unit;
  r.BridgeResistance = ohm;
  r.ShuntTarget = target;
  return r;
}

// Works on a copy, so it can wrap a call of bridge inside a table row.
BOARD_AI_CHANNEL_PROP notUsedExcitation(BOARD_AI_CHANNEL_PROP r) {
  r.ExcitationNotUsed = true;
  return r;
}

constexpr std::uint32_t kVolt = 0x10000, kMilliAmpere = 0x21003, kMilliVoltPerVolt = 0x50000;

// In the formulas h is the target as a plain ratio, 0.35 mV/V being 0.00035. First row: the
// minimum is 350 / 10 * 1e-5 = 0.00035, above the wanted 0.1 mV/V, so it is used instead. Then Rs
// = 0.49965 * 350 / 0.0007 = 249825 ohm and I = 0.49965 / 249825 * 5 * 1e6 = 10 uA. In these rows
// the maximum is 7.5 times the minimum.
TEST(Shunt, InternalShuntOfABridge) {
  // Exact values: g = R / (2U) * 1e-5; Rs = (0.5 - h) R / (2h); I = (0.5 - h) / Rs * U * 1e6.
  const struct Case {
    const char* name;
    BOARD_AI_CHANNEL_PROP record;
    std::optional<VALUEUNIT> excitation;
    float minimum, maximum;
    VALUEUNIT used;
    float resistance, current;
    std::int32_t code;
  } cases[] = {
      {"target raised to the minimum",
       bridge(5.0f, kVolt, 350.0f, {0.1f, kMilliVoltPerVolt}),
       std::nullopt,
       0.35f,
       2.625f,
       {0.35f, kMilliVoltPerVolt},
       249825.0f,
       10.0f,
       WARNING_AI_SHUNTRESISTANCE_ADJUSTED},
      {"target within the range",
       bridge(10.0f, kVolt, 1000.0f, {2.0f, kMilliVoltPerVolt}),
       std::nullopt,
       0.5f,
       3.75f,
       {2.0f, kMilliVoltPerVolt},
       124500.0f,
       40.0f,
       0},
      {"target lowered to the maximum",
       bridge(10.0f, kVolt, 1000.0f, {5.0f, kMilliVoltPerVolt}),
       std::nullopt,
       0.5f,
       3.75f,
       {3.75f, kMilliVoltPerVolt},
       // (0.5 - 0.00375) * 1000 / 0.0075 and 0.49625 / 66166.67 * 10 * 1e6
       66166.664f,
       75.0f,
       WARNING_AI_SHUNTRESISTANCE_ADJUSTED},
      {"driven by a given excitation",
       bridge(10.0f, kVolt, 1000.0f, {2.0f, kMilliVoltPerVolt}),
       VALUEUNIT{2500.0f, 0x11003},  // 2.5 V: the shunt sees 5 V
       0.5f,
       3.75f,
       {2.0f, kMilliVoltPerVolt},
       124500.0f,
       20.0f,
       0},
  };
  for (const Case& c : cases) {
    // A given excitation changes only the current. In the last row the limits and the resistance
    // still follow the record's 10 V, while the current is 0.498 / 124500 * 5 * 1e6 = 20 uA
    // instead of 40.
    const ShuntCalculation s = calculateShunt(c.record, c.excitation);
    // A target moved to a limit still yields a complete result; the code is a warning that
    // usedTarget differs from the request.
    EXPECT_EQ(s.code, c.code) << c.name;
    EXPECT_FLOAT_EQ(s.minimumTarget.Val, c.minimum) << c.name;
    EXPECT_EQ(s.minimumTarget.Unit, kMilliVoltPerVolt);
    EXPECT_FLOAT_EQ(s.maximumTarget.Val, c.maximum) << c.name;
    EXPECT_FLOAT_EQ(s.usedTarget.Val, c.used.Val) << c.name;
    EXPECT_EQ(s.usedTarget.Unit, c.used.Unit) << c.name;
    EXPECT_NEAR(s.resistance.Val, c.resistance, c.resistance * 1e-6) << c.name;
    EXPECT_EQ(s.resistance.Unit, 0x30000u);
    EXPECT_NEAR(s.current.Val, c.current, c.current * 1e-4) << c.name;
    EXPECT_EQ(s.current.Unit, 0x21006u);
  }
}

// The formulas divide by the excitation and by the target, so a zero in either has no result. A
// given excitation takes precedence over the record's: a current is refused although the record
// holds 5 V.
TEST(Shunt, NoShuntWithoutAVoltageFedBridge) {
  const float marker = static_cast<float>(PROP_MARKER_NOT_SUPPORTED);
  const struct Case {
    const char* name;
    BOARD_AI_CHANNEL_PROP record;
    std::optional<VALUEUNIT> excitation;
  } cases[] = {
      {"current excitation", bridge(4.0f, kMilliAmpere, 350.0f, {0.5f, kMilliVoltPerVolt}), std::nullopt},
      {"zero excitation", bridge(0.0f, kVolt, 350.0f, {0.5f, kMilliVoltPerVolt}), std::nullopt},
      {"negative excitation", bridge(-5.0f, kVolt, 350.0f, {0.5f, kMilliVoltPerVolt}), std::nullopt},
      {"zero bridge and target", bridge(5.0f, kVolt, 0.0f, {0.0f, kMilliVoltPerVolt}), std::nullopt},
      {"excitation not used", notUsedExcitation(bridge(5.0f, kVolt, 350.0f, {0.5f, kMilliVoltPerVolt})), std::nullopt},
      {"marker target", bridge(5.0f, kVolt, 350.0f, {marker, kMilliVoltPerVolt}), std::nullopt},
      {"given current excitation", bridge(5.0f, kVolt, 350.0f, {0.5f, kMilliVoltPerVolt}),
       VALUEUNIT{4.0f, kMilliAmpere}},
  };
  for (const Case& c : cases) {
    const ShuntCalculation s = calculateShunt(c.record, c.excitation);
    EXPECT_EQ(s.code, WARNING_AI_SHUNTRESISTANCE_NOT_USED) << c.name;
    // All five values carry the marker and its own unit, so no field can be mistaken for a
    // computed number when the code is ignored.
    for (const VALUEUNIT& v : {s.minimumTarget, s.maximumTarget, s.usedTarget, s.resistance, s.current}) {
      EXPECT_EQ(v.Val, marker) << c.name;
      EXPECT_EQ(v.Unit, 0xFFFF0001u) << c.name;
    }
  }
}

// The double result is cut to an integer, 125.5 to 125 and -125.5 to -125. Equal x values would
// divide by zero, so the first y is returned instead. Converting NaN or a number outside the
// 64-bit range is undefined in C++, hence the fixed answers 0, INT64_MAX and INT64_MIN.
TEST(SharedCalculations, InterpolateLinear) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct Case {
    double x1, x2, y1, y2;
    float x;
    std::int64_t expected;
  } cases[] = {
      {0, 10, 100, 200, 5.0f, 150},      {0, 10, 100, 200, 2.55f, 125},  // the fraction is cut off
      {0, 10, 100, 200, -2.55f, 74},                                     // toward zero
      {0, 10, -100, -200, 2.55f, -125},  {3, 3, 42.9, 7, 1.0f, 42},      // one point: its value
      {0, 1, 0, 1e30, 1.0f, INT64_MAX},                                  // saturated
      {0, 1, 0, -1e30, 1.0f, INT64_MIN}, {0, 1, nan, 1, 1.0f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(interpolateLinear(c.x1, c.x2, c.y1, c.y2, c.x), c.expected) << c.x1 << " " << c.x2 << " " << c.x;
  }
}

// The calibration line of the excitation DACs. The expected codes are the
// exact rational values truncated (Python's fractions); on the far side of
// both points and on a point the order of operations decides the last
// unit (the interpolation above, with its other order, is one off in the
// first two rows).
TEST(SharedCalculations, InterpolateCalValueTruncatesTheExactLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct Case {
    double xq, xp, yq, yp, x;
    std::int64_t expected;
  } cases[] = {
      {10, 20, 4276, 49210, 25.0, 71677},     // beyond both points
      {12.5, 0.5, 8626, 38433, 12.5, 8626},   // on point q
      {0.5, 2, 33371, 17557, 18.5, -156397},  // negative: toward zero
      {4, 10, 12000, 30000, 6.0, 18000},      // between the points
      {3, 3, 7, 42.9, 1.0, 42},               // one point: its value
      {0, 1, 1e30, 0, 0.0, INT64_MAX},        // saturated
      {0, 1, -1e30, 0, 0.0, INT64_MIN},
      {0, 1, 1, nan, 1.0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(interpolateCalValue(c.xq, c.xp, c.yq, c.yp, c.x), c.expected) << c.xq << " " << c.xp << " " << c.x;
}

TEST(SharedCalculations, SensorAdapterModes) {
  // The pairs sit on the edges: 13 and 49 are the ends of a run of special modes, while 53, 57 and
  // 59 stand alone between modes that are not. The largest 32-bit value is not special either.
  const std::pair<std::uint32_t, bool> cases[] = {{0, false},  {12, false}, {13, true},  {30, true},         {49, true},
                                                  {50, false}, {52, false}, {53, true},  {56, false},        {57, true},
                                                  {58, false}, {59, true},  {60, false}, {0xFFFFFFFF, false}};
  for (const auto& [mode, special] : cases) EXPECT_EQ(isSpecialAIMode(mode), special) << mode;
}

}  // namespace
