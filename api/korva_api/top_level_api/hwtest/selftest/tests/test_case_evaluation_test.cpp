// The evaluation of a measured or calculated value against the Limit, for
// every kind whose figures a user can check by hand: the deviation of a
// gain from its reference, an offset against its bound, an excitation
// against its set value, a bridge's completion voltage and line
// resistance; and the values no comparison may pass (NaN, a zero
// reference, a Limit of another kind).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SelfMeasTestCases.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Marks a column as not given. The unit carries the mark and not the number, since 0 is a valid
// value.
constexpr VALUEUNIT kUnset{0.0f, kNone};

// The first six values are the input of an evaluation; state, result, raw and ref are what the
// test case must hold afterwards. The last two can be left out where the evaluation does not
// change them.
struct Case {
  const char* what;
  bool mode;  // a mode-check test case, else a hardware one
  int kind;
  int operation;
  VALUEUNIT set, reference, offset, current, limit, measured;
  int state;
  VALUEUNIT result;        // the result value afterwards
  VALUEUNIT raw = kUnset;  // not given: the measured value unchanged
  VALUEUNIT ref = kUnset;  // not given: the reference value unchanged
};

// Unit 0 counts as not given, too. A case therefore cannot demand through raw or ref that a value
// has lost its unit: such an entry falls back to the input column.
bool given(const VALUEUNIT& v) { return v.Unit != 0 && v.Unit != kNone; }

// Setting the measured value is what starts the evaluation, so set value, reference, offset, Limit
// and current must be in place before it. The state is looked at directly afterwards with no
// further call. One body serves both classes, which share these members.
template <class Test>
void run(const Case& c) {
  Test test(2, 0, 0);
  test.kind = c.kind;
  test.operation = c.operation;
  test.setValue = c.set;
  test.referenceValue = c.reference;
  test.offsetValue = c.offset;
  test.Limit = c.limit;
  // The branch is dropped at compile time for the hardware class, which therefore needs no such
  // method. The current must come before the measured value, because the line resistance is
  // divided by it.
  if constexpr (std::is_same_v<Test, ModeChecksAITestTest>) test.setMeasuredCurrent(c.current);
  test.setMeasuredValue(c.measured);
  EXPECT_EQ(test.state, c.state);
  if (c.state != kStateTrue) {
    // The error value is -1 in each state other than a pass, whether the value was beyond the
    // Limit or could not be compared.
    EXPECT_EQ(test.getErrorValue(), -1);
  }
  EXPECT_EQ(test.resultValue.Unit, c.result.Unit);
  // NaN is equal to nothing, itself included, so a comparison by distance would fail even on the
  // expected result.
  if (std::isnan(c.result.Val)) {
    EXPECT_TRUE(std::isnan(test.resultValue.Val));
  } else {
    EXPECT_NEAR(test.resultValue.Val, c.result.Val, 1e-5f);
  }
  // Some kinds convert the reading and keep the converted figure as raw value: the completion
  // voltage of 500 mV/V at 5 V is kept as 2.5 V. Without such an entry the reading must be
  // unchanged.
  const VALUEUNIT raw = given(c.raw) ? c.raw : c.measured;
  EXPECT_EQ(test.rawValue.Unit, raw.Unit);
  if (!std::isnan(raw.Val)) {
    EXPECT_NEAR(test.rawValue.Val, raw.Val, 1e-5f);
  }
  const VALUEUNIT ref = given(c.ref) ? c.ref : c.reference;
  EXPECT_EQ(test.referenceValue.Unit, ref.Unit);
  // For an infinite reference the distance would be infinity minus infinity, which is NaN, so it
  // is compared for equality instead.
  if (std::isfinite(ref.Val)) {
    EXPECT_NEAR(test.referenceValue.Val, ref.Val, 1e-6f);
  } else {
    EXPECT_EQ(test.referenceValue.Val, ref.Val);
  }
}

// Two kinds of failure are kept apart. Over limit means that the comparison was made and lost;
// false means that none was possible, and then the result is the measured value in its own unit.
// Units are converted first: -0.004 V against 5 mV passes as 4 mV, with the sign kept in the
// result. The Limit of an IEPE bias is a lower bound, so 8 V fails against 10 V and 12 V passes. A
// measured current of -4.05 mA is taken as 4.05 mA, 0.05 mA from the 4 mA set.
TEST(TestCaseEvaluation, AgainstHandComputedValues) {
  // A short name for a column not given, so that a case fits on one line.
  const VALUEUNIT x = kUnset;
  // One case a line.
  // clang-format off
  const Case cases[] = {
      // (2.002 - 0 - 2) / 2 = 0.1 %; with 1 mV offset (2.002 - 0.001 - 2) / 2 = 0.05 %.
      {"gain", false, kHwGain, kOperationMeas, {10, kV}, {2, kV}, x, x, {0.5f, kPercent}, {2.002f, kV}, kStateTrue, {0.1f, kPercent}},
      {"gain with offset", false, kHwGain, kOperationMeas, {10, kV}, {2, kV}, {0.001f, kV}, x, {0.5f, kPercent}, {2.002f, kV}, kStateTrue, {0.05f, kPercent}},
      {"gain beyond", false, kHwGain, kOperationMeas, {10, kV}, {2, kV}, x, x, {0.05f, kPercent}, {2.002f, kV}, kStateOverLimit, {0.1f, kPercent}},
      {"calculated gain", false, kHwGain, kOperationCalc, {10, kV}, x, x, x, {0.2f, kPercent}, {0.3f, kPercent}, kStateOverLimit, {0.3f, kPercent}},
      {"offset", false, kHwOffset, kOperationMeas, {10, kV}, x, x, x, {5, kMV}, {-0.004f, kV}, kStateTrue, {-0.004f, kV}},
      {"offset in percent", false, kHwOffset, kOperationMeas, {10, kV}, x, x, x, {5, kPercent}, {1, kMV}, kStateFalse, {1, kMV}},
      {"IEPE bias in mA", false, kHwIEPEBias, kOperationMeas, {10, kV}, x, x, x, {10, kMA}, {8, kV}, kStateFalse, {8, kV}},
      // 5.1 V - 5 V = 0.1 V > 50 mV.
      {"excitation voltage", false, kHwExcitationVoltage, kOperationMeas, {5, kV}, x, x, x, {50, kMV}, {5.1f, kV}, kStateOverLimit, {0.1f, kV}, x, {5, kV}},
      {"excitation current unlimited", false, kHwExcitationCurrent, kOperationMeas, {4, kMA}, x, x, x, x, {4.2f, kMA}, kStateTrue, {4.2f, kMA}},
      {"IEPE bias low", false, kHwIEPEBias, kOperationMeas, {10, kV}, x, x, x, {10, kV}, {8, kV}, kStateOverLimit, {8, kV}},
      {"IEPE bias", false, kHwIEPEBias, kOperationMeas, {10, kV}, x, x, x, {10, kV}, {12, kV}, kStateTrue, {12, kV}},
      {"unknown kind", false, 0, kOperationMeas, {10, kV}, x, x, x, {10, kV}, {12, kV}, kStateFalse, {12, kV}},
      // Values no comparison may pass.
      {"NaN offset", false, kHwOffset, kOperationMeas, {10, kV}, x, x, x, {5, kMV}, {kNaN, kV}, kStateFalse, {kNaN, kV}},
      {"NaN gain reading", false, kHwGain, kOperationMeas, {10, kV}, {2, kV}, x, x, {0.5f, kPercent}, {kNaN, kV}, kStateFalse, {kNaN, kV}},
      {"zero gain reference", false, kHwGain, kOperationMeas, {10, kV}, {0, kV}, x, x, {0.5f, kPercent}, {2, kV}, kStateFalse, {2, kV}},
      {"infinite gain reference", false, kHwGain, kOperationMeas, {10, kV}, {kInf, kV}, x, x, {0.5f, kPercent}, {2, kV}, kStateFalse, {2, kV}},
      {"infinite limit", false, kHwOffset, kOperationMeas, {10, kV}, x, x, x, {kInf, kMV}, {1, kMV}, kStateFalse, {1, kMV}},
      {"NaN limit", false, kHwIEPEBias, kOperationMeas, {10, kV}, x, x, x, {kNaN, kV}, {12, kV}, kStateFalse, {12, kV}},
      // Mode checks. Completion: 500 mV/V x 5 V = 2.5 V against 5 V / 2: 0 %;
      // 510 mV/V: 2.55 V, (2.55 - 2.5) / 2.5 = 2 %.
      {"completion voltage", true, kModeCompletionVoltage, kOperationMeas, {5, kV}, x, x, x, {1, kPercent}, {500, kMVPerV}, kStateTrue, {0, kPercent}, {2.5f, kV}, {2.5f, kV}},
      {"completion voltage beyond", true, kModeCompletionVoltage, kOperationMeas, {5, kV}, x, x, x, {1, kPercent}, {510, kMVPerV}, kStateOverLimit, {2, kPercent}, {2.55f, kV}, {2.5f, kV}},
      {"completion voltage in V", true, kModeCompletionVoltage, kOperationMeas, {5, kV}, x, x, x, {1, kPercent}, {2.5f, kV}, kStateFalse, {2.5f, kV}},
      // Line resistance: v = 2 / 1000 x 5 V = 10 mV over 10 mA = 1 Ohm, at
      // most 1 % of 5 V = 50 mV; +2 mV/V gives -10 mV, below 0.
      {"line resistance", true, kModeLineResistance, kOperationMeas, {5, kV}, x, x, {10, kMA}, {1, kPercent}, {-2, kMVPerV}, kStateTrue, {1, kOhm}, {0.01f, kV}},
      {"line resistance negative", true, kModeLineResistance, kOperationMeas, {5, kV}, x, x, {10, kMA}, {1, kPercent}, {2, kMVPerV}, kStateOverLimit, {-1, kOhm}, {-0.01f, kV}},
      {"line resistance without current", true, kModeLineResistance, kOperationMeas, {5, kV}, x, x, x, {1, kPercent}, {-2, kMVPerV}, kStateFalse, {-2, kMVPerV}},
      // The monitor's reading in mV against a set value in V: 5.1 V - 5 V.
      {"excitation in mV", true, kModeExcitationVoltage, kOperationMeas, {5, kV}, x, x, x, {50, kMV}, {5100, kMV}, kStateOverLimit, {0.1f, kV}, x, {5, kV}},
      {"excitation in mV within", true, kModeExcitationVoltage, kOperationMeas, {5, kV}, x, x, x, {50, kMV}, {5020, kMV}, kStateTrue, {0.02f, kV}, x, {5, kV}},
      {"excitation current", true, kModeExcitationCurrent, kOperationMeas, {4, kMA}, x, x, x, {0.1f, kMA}, {-4.05f, kMA}, kStateTrue, {0.05f, kMA}, {4.05f, kMA}, {4, kMA}},
      {"excitation of another kind", true, kModeExcitationVoltage, kOperationMeas, {5, kV}, x, x, x, {50, kMV}, {5, kMA}, kStateFalse, {5, kMA}},
      {"mode gain", true, kModeGain, kOperationMeas, {10, kV}, {2, kV}, x, x, {0.5f, kPercent}, {2.002f, kV}, kStateTrue, {0.1f, kPercent}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The checks sit in one shared function and fail at the same place for each case; the trace
    // adds the name of the case to the message.
    SCOPED_TRACE(c.what);
    // Each class is given its own set of kind constants, so this flag and the kind of a case must
    // be chosen together.
    if (c.mode) {
      run<ModeChecksAITestTest>(c);
    } else {
      run<HWChecksAITestTest>(c);
    }
  }
}

// A value in volts is refused and leaves the current set before in place: after 3 V the 10 mA are
// still there.
TEST(TestCaseEvaluation, TheMeasuredCurrentMustBeACurrent) {
  ModeChecksAITestTest test(2, 0, 0);
  EXPECT_TRUE(test.setMeasuredCurrent({10, kMA}));
  EXPECT_FALSE(test.setMeasuredCurrent({3, kV}));
  EXPECT_EQ(test.getMeasuredCurrent().Unit, kMA);
  EXPECT_EQ(test.getMeasuredCurrent().Val, 10.0f);
}

// The set values are compared across units: 1 V and 1000 mV share a step, 1 V and 2 V do not. The
// rule holds between two gain cases only; an offset goes with a gain although no set value was
// given to it.
TEST(TestCaseEvaluation, GainCasesShareAStepOnlyAtOneSetValue) {
  HWChecksAITestTest gain(2, 0, 0), other(2, 0, 1), offset(2, 0, 2);
  gain.kind = other.kind = kHwGain;
  offset.kind = kHwOffset;
  gain.setValue = {1, kV};
  other.setValue = {1000, kMV};
  EXPECT_TRUE(gain.isCompatibleWith(other));
  other.setValue = {2, kV};
  EXPECT_FALSE(gain.isCompatibleWith(other));
  EXPECT_TRUE(offset.isCompatibleWith(other));
}

// A kind without a name of its own gives "INVALIDTEST". Among the hardware kinds that includes the
// IEPE bias, although it can be evaluated, so the name does not tell whether a kind is valid.
TEST(TestCaseEvaluation, TestNamesByKind) {
  const std::pair<int, const char*> hardware[] = {{kHwGain, "GainTest"},
                                                  {kHwExcitationCurrent, "ExcitationVoltagecheck Current"},
                                                  {kHwLineResistance, "InternalLineResistance"},
                                                  {kHwIEPEBias, "INVALIDTEST"},
                                                  {kHwOpenInputOffset, "OpenInputOffsetTest"}};
  for (const auto& [kind, name] : hardware) {
    HWChecksAITestTest test(2, 0, 0);
    test.kind = kind;
    EXPECT_EQ(test.getTestName(), name);
  }
  // The mode checks have names of their own: their line resistance is "LineResistance", the
  // hardware one "InternalLineResistance".
  const std::pair<int, const char*> mode[] = {
      {kModeCompletionVoltage, "CompletionVoltage"}, {kModeLineResistance, "LineResistance"}, {7, "INVALIDTEST"}};
  for (const auto& [kind, name] : mode) {
    ModeChecksAITestTest test(2, 0, 0);
    test.kind = kind;
    EXPECT_EQ(test.getTestName(), name);
  }
}

}  // namespace
