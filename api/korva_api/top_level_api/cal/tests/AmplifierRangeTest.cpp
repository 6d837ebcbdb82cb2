// The conversions between logical and amplifier range, one table per group
// of measurement modes. Expected values are computed here with exact
// rational arithmetic and rounded to float once; the conversions work in
// float, so results are compared within a few float steps.
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <cmath>
#include <memory>
#include <string>

#include "AmplifierRange.h"
#include "ApiErrorCodes.h"

namespace amplifier_range_test {

using amplifierrange::AmplifierRangeContext;
using amplifierrange::convertAmplifierToLogical;
using amplifierrange::convertLogicalToAmplifier;
using Q = boost::rational<long long>;

// Where a conversion writes a unit, the tests compare it with these values (the KAD test expects
// pC back, for instance), so they have to match the unit encoding the conversions use.
constexpr uint32_t V = 0x10000u, mV = 0x11003u, A = 0x20000u, mA = 0x21003u, Ohm = 0x30000u, mVperV = 0x50000u,
                   mVpermA = 0x60000u, Percent = 0x90000u, pC = 0xB100Cu, DegC = 0x80000u;

// The one rounding to float happens here, after the division in double. Cases that need an inexact
// amplifier value as input, such as 10/11 V, use this too, so that input and expectation are
// rounded alike.
float f(Q q) { return static_cast<float>(boost::rational_cast<double>(q)); }

// Within four float steps of the exactly computed value.
void expectNear(float actual, Q expected, const std::string& what) {
  // The tolerance is relative: a float step is about 1.2e-7 of the value, so 4.8e-7 is four of
  // them, and an expected 10 may be off by 4.8e-6. The floor of 1e-30 keeps the tolerance above
  // zero for an expected 0, but so small that in practice only 0 itself passes.
  const float e = f(expected);
  EXPECT_NEAR(actual, e, std::max(std::fabs(e), 1e-30f) * 4.8e-7f) << what;
}

// Input for the forward direction. Only the logical range is filled; the HW fields are what the
// conversion has to produce.
BOARD_AI_CHANNEL_PROP logical(int32_t mode, float low, float high, uint32_t unit) {
  BOARD_AI_CHANNEL_PROP r;
  r.Mode = mode;
  r.RangeMin = low;
  r.RangeMax = high;
  r.RangeUnit = unit;
  return r;
}

// Input for the inverse direction. The HW range is given, and rangeUnit is the unit in which the
// logical range is wanted, not the unit of low and high: amplifier(1, -10, 10, mV) comes back as
// -10000 to 10000.
BOARD_AI_CHANNEL_PROP amplifier(int32_t mode, float low, float high, uint32_t rangeUnit) {
  BOARD_AI_CHANNEL_PROP r;
  r.Mode = mode;
  r.HWRangeMin = low;
  r.HWRangeMax = high;
  r.RangeUnit = rangeUnit;
  return r;
}

// Everything but the archetype keeps its default. The cases count on those defaults: a board
// manager is present, a shunt is used, there is no adapter and no RTD table. A test that needs
// something else changes that one field on its own copy.
AmplifierRangeContext onArchetype(int32_t archetype) {
  AmplifierRangeContext context;
  context.archetype = archetype;
  return context;
}

// Stands in for the adapter data the KAD modes read. The flag makes it either a charge or a
// voltage adapter, never both and never RTD or thermocouple, which lets a case pair a mode with
// the wrong adapter class. The physical bounds set the scale: with -5 to 5, a charge of 25000 pC
// has to give 2.5, so 50000 pC matches the upper bound.
class TestAdapter : public IfKADData {
 public:
  TestAdapter(int32_t type, bool charge, float minPhys, float maxPhys)
      : type_(type), charge_(charge), min_(minPhys), max_(maxPhys) {}
  int32_t getType() const override { return type_; }
  bool isChargeAdapter() const override { return charge_; }
  bool isVoltageAdapter() const override { return !charge_; }
  bool isRTDAdapter() const override { return false; }
  bool isThermocoupleAdapter() const override { return false; }
  float getMinPhysVal() const override { return min_; }
  float getMaxPhysVal() const override { return max_; }

 private:
  int32_t type_;
  bool charge_;
  float min_;
  float max_;
};

// One row of the forward tables. The low, high and offset members are the expected amplifier
// values. Rows that expect an error leave them as {}, which is 0, and runForward does not look at
// them then.
struct ForwardCase {
  const char* name;
  AmplifierRangeContext context;
  BOARD_AI_CHANNEL_PROP record;
  int result;
  Q low;
  Q high;
  Q offset;
};

// Works on a copy of the record, so the table row stays as written. The HW fields start with
// marker values that match no expected result, which shows both that a success writes all three
// and that a failure writes none.
void runForward(const ForwardCase& c) {
  BOARD_AI_CHANNEL_PROP r = c.record;
  r.HWRangeMin = -77.0f;
  r.HWRangeMax = 77.0f;
  r.HWInputOffset = 0.25f;
  EXPECT_EQ(convertLogicalToAmplifier(c.context, r), c.result) << c.name;
  // A missing adapter yields a warning instead of an error, yet nothing may be written then
  // either. It is named separately so that the check does not depend on the sign of the warning
  // code.
  if (c.result > 0 || c.result == WARNING_AI_MODE_KAD_NO_KAD_DATA) {
    EXPECT_EQ(r.HWRangeMin, -77.0f) << c.name << ": unchanged";
    EXPECT_EQ(r.HWRangeMax, 77.0f) << c.name << ": unchanged";
    EXPECT_EQ(r.HWInputOffset, 0.25f) << c.name << ": unchanged";
    return;
  }
  // The offset is checked along with the range because its rule differs by group: voltage modes
  // pass it on unscaled, others scale it like the range, and some leave 0.
  expectNear(r.HWRangeMin, c.low, std::string(c.name) + " low");
  expectNear(r.HWRangeMax, c.high, std::string(c.name) + " high");
  expectNear(r.HWInputOffset, c.offset, std::string(c.name) + " offset");
}

// This helper and the next three take the record by value and return the changed copy. Calls can
// therefore be nested, and a shared record such as pt1000 can be varied for one row without
// changing it for the others.
BOARD_AI_CHANNEL_PROP withExcitation(BOARD_AI_CHANNEL_PROP r, float value, uint32_t unit) {
  r.Excitation = value;
  r.ExcitationUnit = unit;
  return r;
}
BOARD_AI_CHANNEL_PROP withShunt(BOARD_AI_CHANNEL_PROP r, float ohm) {
  // Sets value and unit together. A record that never went through here has no resistance as its
  // shunt, which the current group uses to provoke ERROR_AI_RANGE_NOT_VALID.
  r.ShuntResistance = {ohm, Ohm};
  return r;
}
BOARD_AI_CHANNEL_PROP withOffset(BOARD_AI_CHANNEL_PROP r, float offset) {
  r.InputOffset = offset;
  return r;
}
BOARD_AI_CHANNEL_PROP withInputType(BOARD_AI_CHANNEL_PROP r, int32_t inputType) {
  r.InputType = inputType;
  return r;
}

// On archetype 3 input type 38 scales the range by 1/11, so 10 V becomes 10/11 V, while the input
// offset of 0.5 stays 0.5. Archetype 19 has no such factor for the same input type. Millivolts are
// brought to volts first: 10000 mV gives 10.
TEST(LogicalToAmplifier, VoltageGroup) {
  const ForwardCase cases[] = {
      {"volt", onArchetype(0), logical(1, -10, 10, V), 0, Q(-10), Q(10), Q(0)},
      {"millivolt", onArchetype(0), logical(1, -10000, 10000, mV), 0, Q(-10), Q(10), Q(0)},
      {"offset unscaled", onArchetype(3), withOffset(withInputType(logical(4, -10, 10, V), 38), 0.5f), 0, Q(-10, 11),
       Q(10, 11), Q(1, 2)},
      {"IEPE bias on 19", onArchetype(19), withInputType(logical(4, -10, 10, V), 38), 0, Q(-10), Q(10), Q(0)},
      // The IEPE current input with a range in volts measures the voltage.
      {"IEPE current in volts", onArchetype(3), withInputType(logical(4, -0.1f, 0.1f, V), 39), 0, Q(-1, 10), Q(1, 10),
       Q(0)},
      {"not a voltage", onArchetype(0), logical(1, -10, 10, Ohm), ERROR_AI_RANGE_NOT_VALID, {}, {}, {}},
      {"output mode, voltage", onArchetype(0), logical(50, -5, 5, V), 0, Q(-5), Q(5), Q(0)},
  };
  for (const ForwardCase& c : cases) runForward(c);
  // The missing board manager is reported as an internal error even though the mode, range and
  // unit are all valid.
  AmplifierRangeContext noBoards;
  noBoards.haveBoards = false;
  runForward({"no board manager", noBoards, logical(1, -1, 1, V), ERR_INTERNAL_ERROR, {}, {}, {}});
}

// The ohm range is multiplied by the excitation current: 100 Ohm at 1 mA gives 0.1 V, and an
// offset of 10 Ohm gives 0.01 V. Equal limits of 100 and 100 stand for a symmetric range, hence
// -0.1 to 0.1. For the bridge, 2 mV/V at 5 V gives 10 mV, and an excitation of 0 V counts as 1 V,
// which gives 2 mV. The potentiometer range is centred on 50 %: 25 to 75 % at 10 V gives -2.5 to
// 2.5 V, while the 5 % offset becomes 0.5 V without that shift.
TEST(LogicalToAmplifier, ResistanceBridgePotentiometerGroup) {
  const AmplifierRangeContext c0 = onArchetype(0);
  const ForwardCase cases[] = {
      {"ohm symmetric", c0, withExcitation(logical(2, 100, 100, Ohm), 1, mA), 0, Q(-1, 10), Q(1, 10), Q(0)},
      {"ohm 0..100", c0, withExcitation(logical(2, 0, 100, Ohm), 1, mA), 0, Q(0), Q(1, 10), Q(0)},
      {"ohm offset", c0, withOffset(withExcitation(logical(2, 0, 100, Ohm), 1, mA), 10), 0, Q(0), Q(1, 10), Q(1, 100)},
      {"ohm voltage excitation",
       c0,
       withExcitation(logical(2, 0, 100, Ohm), 1, V),
       ERROR_AI_EXCITATION_NOT_VALID,
       {},
       {},
       {}},
      {"bridge 5 V", c0, withExcitation(logical(5, -2, 2, mVperV), 5, V), 0, Q(-1, 100), Q(1, 100), Q(0)},
      {"bridge 0 V", c0, withExcitation(logical(5, -2, 2, mVperV), 0, V), 0, Q(-2, 1000), Q(2, 1000), Q(0)},
      {"bridge 2 mA", c0, withExcitation(logical(5, -1, 1, mVpermA), 2, mA), 0, Q(-2, 1000), Q(2, 1000), Q(0)},
      {"bridge wrong unit", c0, withExcitation(logical(5, -2, 2, mVpermA), 5, V), ERROR_AI_RANGE_NOT_VALID, {}, {}, {}},
      {"bridge ohm excitation",
       c0,
       withExcitation(logical(5, -2, 2, mVperV), 5, Ohm),
       ERROR_AI_EXCITATION_NOT_VALID,
       {},
       {},
       {}},
      {"potentiometer", c0, withExcitation(logical(8, 0, 100, Percent), 10, V), 0, Q(-5), Q(5), Q(0)},
      {"potentiometer 25..75", c0, withExcitation(logical(8, 25, 75, Percent), 10, V), 0, Q(-5, 2), Q(5, 2), Q(0)},
      {"potentiometer offset", c0, withOffset(withExcitation(logical(8, 0, 100, Percent), 10, V), 5), 0, Q(-5), Q(5),
       Q(1, 2)},
      // A range or excitation of another kind no longer counts as 0.
      {"potentiometer range in V",
       c0,
       withExcitation(logical(8, 0, 100, V), 10, V),
       ERROR_AI_RANGE_NOT_VALID,
       {},
       {},
       {}},
      {"potentiometer current excitation",
       c0,
       withExcitation(logical(8, 0, 100, Percent), 10, mA),
       ERROR_AI_EXCITATION_NOT_VALID,
       {},
       {},
       {}},
  };
  for (const ForwardCase& c : cases) runForward(c);
}

// With a shunt the range becomes a voltage: 4 to 20 mA over 50 Ohm is 0.2 to 1 V, and an offset of
// 2 mA is 0.1 V. The excitation current monitor, mode 10, has a further factor of 50 on archetype
// 19: 20 mA over 1 Ohm is 0.02 V and becomes 1 V. Mode 6 on the same archetype stays at 0.02 V.
TEST(LogicalToAmplifier, CurrentGroup) {
  AmplifierRangeContext noShunt = onArchetype(0);
  // This is the valid answer that no shunt is used; notAsked below is the question itself failing.
  // The first converts with the plain current, the second has to hand its error code through
  // instead of assuming either answer.
  noShunt.usesShunt = false;
  AmplifierRangeContext notAsked = onArchetype(0);
  notAsked.usesShuntResult = ERR_FUNCTION_NOT_IMPLEMENTED;
  AmplifierRangeContext output = onArchetype(0);
  // In output mode with a current range these two limits give the scale: 20 mA x 10 / 20 = 10.
  // Without them the same range is refused, as the last row shows.
  output.rangeProperty.attributes.set("AmplRangeMax", Prop::ValueVariant("10"));
  output.rangeProperty.attributes.set("ProgMax", Prop::ValueVariant("20"));
  const ForwardCase cases[] = {
      {"50 Ohm", onArchetype(0), withShunt(logical(6, 4, 20, mA), 50), 0, Q(1, 5), Q(1), Q(0)},
      {"symmetric", onArchetype(0), withShunt(logical(6, -20, 20, mA), 50), 0, Q(-1), Q(1), Q(0)},
      {"offset", onArchetype(0), withOffset(withShunt(logical(6, 4, 20, mA), 50), 2), 0, Q(1, 5), Q(1), Q(1, 10)},
      {"exc current monitor on 19", onArchetype(19), withShunt(logical(10, 0, 20, mA), 1), 0, Q(0), Q(1), Q(0)},
      {"current on 19", onArchetype(19), withShunt(logical(6, 0, 20, mA), 1), 0, Q(0), Q(2, 100), Q(0)},
      {"IEPE current", onArchetype(0), withShunt(withInputType(logical(4, 4, 20, mA), 39), 50), 0, Q(1, 5), Q(1), Q(0)},
      {"shunt not a resistance", onArchetype(0), logical(6, 4, 20, mA), ERROR_AI_RANGE_NOT_VALID, {}, {}, {}},
      // The amplifier measures amperes: no offset is left over.
      {"without shunt", noShunt, withOffset(logical(6, 4, 20, mA), 1), 0, Q(4, 1000), Q(20, 1000), Q(0)},
      {"shunt answer missing",
       notAsked,
       withShunt(logical(6, 4, 20, mA), 50),
       ERR_FUNCTION_NOT_IMPLEMENTED,
       {},
       {},
       {}},
      {"output mode, current", output, logical(50, 0, 20, mA), 0, Q(0), Q(10), Q(0)},
      {"output mode without limits", onArchetype(0), logical(50, 0, 20, mA), ERROR_AI_RANGE_NOT_VALID, {}, {}, {}},
  };
  for (const ForwardCase& c : cases) runForward(c);
}

// The RTD path takes its resistances from the callback, so the test needs no real sensor table.
// The monitor of the excitation voltage, mode 11, scales by archetype: 10 V becomes 4 V on 3 and
// 19, 100/33 V on 7, and stays 10 V elsewhere.
TEST(LogicalToAmplifier, RtdAndExcitationMonitorGroup) {
  // A linear table: R(T) = 100 Ohm x (1 + T/250), Res0 100 Ohm.
  AmplifierRangeContext rtd = onArchetype(0);
  double res0 = 100.0;
  // res0 is captured by reference on purpose. The table rows and later calls hold copies of this
  // context, and all of them see a new value of res0 at once. For the same reason res0 has to
  // outlive every copy.
  rtd.rtdElectricalBounds = [&res0](double low, double high, double& rLow, double& rHigh, double& tableRes0) {
    rLow = 100.0 * (1.0 + low / 250.0);
    rHigh = 100.0 * (1.0 + high / 250.0);
    tableRes0 = res0;
    return 0;
  };
  // With 1 mA and 0 to 100 degrees the table gives 100 and 140 Ohm. Scaled from its nominal 100
  // Ohm to the 1000 Ohm sensor, that is 1000 and 1400 Ohm, or 1 and 1.4 V.
  BOARD_AI_CHANNEL_PROP pt1000 = withExcitation(logical(3, 0, 100, DegC), 1, mA);
  pt1000.SensorRes0 = {1000.0f, Ohm};
  // I x R(T) / Res0 x R0 = 0.001 x 100 (1 + T/250) / 100 x 1000.
  const ForwardCase cases[] = {
      {"rtd", rtd, pt1000, 0, Q(1), Q(1) * Q(350, 250), Q(0)},
      {"rtd voltage excitation", rtd, withExcitation(pt1000, 1, V), ERROR_AI_EXCITATION_NOT_VALID, {}, {}, {}},
      {"exc volt on 3", onArchetype(3), logical(11, 0, 10, V), 0, Q(0), Q(4), Q(0)},
      {"exc volt on 19", onArchetype(19), logical(11, 0, 10, V), 0, Q(0), Q(4), Q(0)},
      {"exc volt on 7", onArchetype(7), logical(11, 0, 10, V), 0, Q(0), Q(100, 33), Q(0)},
      {"exc volt elsewhere", onArchetype(0), logical(11, 0, 10, V), 0, Q(0), Q(10), Q(0)},
  };
  for (const ForwardCase& c : cases) runForward(c);
  res0 = 0.0;  // a table without nominal resistance would divide by zero
  runForward({"rtd Res0 0", rtd, pt1000, ERR_INTERNAL_ERROR, {}, {}, {}});
  // The valid nominal resistance has to be back before the next call; otherwise that call would
  // fail because of the table and say nothing about the unit of SensorRes0.
  res0 = 100.0;
  // Changing pt1000 here does not touch the rows above, which hold their own copies.
  pt1000.SensorRes0 = {1000.0f, V};
  runForward({"rtd R0 not a resistance", rtd, pt1000, ERR_INTERNAL_ERROR, {}, {}, {}});
  runForward({"rtd table missing",
              onArchetype(0),
              withExcitation(logical(3, 0, 100, DegC), 1, mA),
              ERR_FUNCTION_NOT_IMPLEMENTED,
              {},
              {},
              {}});
}

// A range beyond the adapter's bounds is extrapolated, not clamped: 100000 pC gives 10 although
// the adapter ends at 5. The voltage adapter row scales by 0.2 and folds the offset into the
// range: (-5 + 1) x 0.2 = -0.8 and (5 + 1) x 0.2 = 1.2, so the remaining offset is 0.
TEST(LogicalToAmplifier, KadGroup) {
  AmplifierRangeContext charge = onArchetype(0);
  charge.adapter = std::make_shared<TestAdapter>(13, true, -5.0f, 5.0f);
  AmplifierRangeContext voltage = onArchetype(0);
  voltage.adapter = std::make_shared<TestAdapter>(5, false, -2.0f, 2.0f);
  AmplifierRangeContext none = onArchetype(0);
  AmplifierRangeContext unfilled = onArchetype(0);
  // There is no adapter here either, but the failed request has to win over the warning for a
  // missing adapter. The caller can thus tell "no adapter fitted" from "could not ask".
  unfilled.adapterResult = ERR_FUNCTION_NOT_IMPLEMENTED;
  const ForwardCase cases[] = {
      {"charge", charge, logical(21, -25000, 25000, pC), 0, Q(-5, 2), Q(5, 2), Q(0)},
      {"charge extrapolated", charge, logical(21, 0, 100000, pC), 0, Q(0), Q(10), Q(0)},
      {"charge range in V", charge, logical(21, -1, 1, V), ERR_INTERNAL_ERROR, {}, {}, {}},
      {"voltage with offset", voltage, withOffset(logical(16, -5, 5, V), 1), 0, Q(-4, 5), Q(6, 5), Q(0)},
      {"wrong adapter class", charge, logical(16, -5, 5, V), ERROR_AI_MODE_NOT_VALID, {}, {}, {}},
      {"no adapter", none, logical(21, -1, 1, pC), WARNING_AI_MODE_KAD_NO_KAD_DATA, {}, {}, {}},
      {"adapter data not reachable", unfilled, logical(21, -1, 1, pC), ERR_FUNCTION_NOT_IMPLEMENTED, {}, {}, {}},
      {"KAD RTD without adapter",
       onArchetype(0),
       logical(34, 0, 100, DegC),
       WARNING_AI_MODE_KAD_NO_KAD_DATA,
       {},
       {},
       {}},
  };
  for (const ForwardCase& c : cases) runForward(c);
}

TEST(LogicalToAmplifier, ModesWithoutConversion) {
  // These modes succeed without doing anything. AmplRange keeps its 9, so the final step that
  // derives it from the HW range is skipped as well.
  for (const int32_t mode : {12, 55}) {
    BOARD_AI_CHANNEL_PROP r = logical(mode, -1, 1, V);
    r.AmplRange = 9.0f;
    EXPECT_EQ(convertLogicalToAmplifier(onArchetype(0), r), 0) << mode;
    EXPECT_EQ(r.AmplRange, 9.0f) << mode;
    EXPECT_EQ(r.HWRangeMax, 0.0f) << mode;
  }
  // Modes that the conversion does not handle report an error, but AmplRange is still derived from
  // whatever the HW fields hold.
  for (const int32_t mode : {7, 9, 60, -1}) {
    BOARD_AI_CHANNEL_PROP r = logical(mode, -1, 1, V);
    // The offset takes part in the result: the largest magnitude of -2 to 3 is 3, and with the
    // offset of 1 it becomes 4.
    r.HWInputOffset = 1.0f;
    r.HWRangeMin = -2.0f;
    r.HWRangeMax = 3.0f;
    EXPECT_EQ(convertLogicalToAmplifier(onArchetype(0), r), ERR_INTERNAL_ERROR) << mode;
    EXPECT_EQ(r.AmplRange, 4.0f) << mode << ": the final step still runs";
  }
}

// One row of the inverse tables. The low and high members are expected logical limits in the
// record's own RangeUnit. There is no offset, since the inverse tests look at the range alone.
struct InverseCase {
  const char* name;
  AmplifierRangeContext context;
  BOARD_AI_CHANNEL_PROP record;
  int result;
  Q low;
  Q high;
};

// The counterpart of runForward with the markers in the logical range. Any result other than 0 has
// to leave both limits as they were.
void runInverse(const InverseCase& c) {
  BOARD_AI_CHANNEL_PROP r = c.record;
  r.RangeMin = -77.0f;
  r.RangeMax = 77.0f;
  EXPECT_EQ(convertAmplifierToLogical(c.context, r), c.result) << c.name;
  if (c.result != 0) {
    EXPECT_EQ(r.RangeMin, -77.0f) << c.name << ": unchanged";
    EXPECT_EQ(r.RangeMax, 77.0f) << c.name << ": unchanged";
    return;
  }
  expectNear(r.RangeMin, c.low, std::string(c.name) + " low");
  expectNear(r.RangeMax, c.high, std::string(c.name) + " high");
}

// Each row undoes a forward rule. Dividing 0.2 to 1 V by 50 Ohm gives 4 to 20 mA, and the monitor
// of mode 10 on archetype 7 divides by the factor of 50 as well: 1 V over 1 Ohm gives 0.02 A.
TEST(AmplifierToLogical, VoltageCurrentAndMonitorGroup) {
  AmplifierRangeContext noShunt = onArchetype(0);
  // The row that uses this context still sets a 50 Ohm shunt. The result of 4 to 20 mA shows that
  // the resistance is ignored once the answer is that no shunt is used.
  noShunt.usesShunt = false;
  AmplifierRangeContext notAsked = onArchetype(0);
  notAsked.usesShuntResult = ERR_FUNCTION_NOT_IMPLEMENTED;
  const InverseCase cases[] = {
      {"volt", onArchetype(0), amplifier(1, -10, 10, V), 0, Q(-10), Q(10)},
      {"millivolt", onArchetype(0), amplifier(1, -10, 10, mV), 0, Q(-10000), Q(10000)},
      {"IEPE bias on 3", onArchetype(3), withInputType(amplifier(4, -f(Q(10, 11)), f(Q(10, 11)), V), 38), 0, Q(-10),
       Q(10)},
      {"IEPE current in volts", onArchetype(3), withInputType(amplifier(4, -30, 30, V), 39), 0, Q(-30), Q(30)},
      {"volt into ohm", onArchetype(0), amplifier(1, -10, 10, Ohm), ERROR_AI_RANGE_NOT_VALID, {}, {}},
      {"current 50 Ohm", onArchetype(0), withShunt(amplifier(6, 0.2f, 1, mA), 50), 0, Q(4), Q(20)},
      {"shunt 0", onArchetype(0), withShunt(amplifier(6, 0.2f, 1, mA), 0), ERR_INTERNAL_ERROR, {}, {}},
      // Without shunt the amplifier range is the current itself.
      {"without shunt", noShunt, withShunt(amplifier(6, 0.004f, 0.02f, mA), 50), 0, Q(4), Q(20)},
      {"shunt answer missing",
       notAsked,
       withShunt(amplifier(6, 0.2f, 1, mA), 50),
       ERR_FUNCTION_NOT_IMPLEMENTED,
       {},
       {}},
      {"exc current monitor on 7", onArchetype(7), withShunt(amplifier(10, 0, 1, A), 1), 0, Q(0), Q(2, 100)},
      {"exc volt on 7", onArchetype(7), amplifier(11, 0, 10 * f(Q(10, 33)), V), 0, Q(0), Q(10)},
      {"exc volt on 3", onArchetype(3), amplifier(11, 0, 4, V), 0, Q(0), Q(10)},
  };
  for (const InverseCase& c : cases) runInverse(c);
}

// Here the excitation is a divisor, so ohm, RTD and potentiometer refuse 0. The bridge does not: 0
// V counts as 1 V as in the forward direction, and 0.01 V gives 10 mV/V. The potentiometer adds
// its centre back: -5 V at 10 V is -50 %, plus 50 gives 0 %.
TEST(AmplifierToLogical, ResistanceBridgePotentiometerGroup) {
  const AmplifierRangeContext c0 = onArchetype(0);
  AmplifierRangeContext rtd = onArchetype(0);
  // Solves the linear table of the forward test for the temperature: 140 Ohm gives (1.4 - 1) x 250
  // = 100 degrees. The RTD row uses 1 A so that the amplifier limits of 100 and 140 are also the
  // resistances in ohms.
  rtd.rtdPhysicalBounds = [](double rLow, double rHigh, double& low, double& high) {
    low = (rLow / 100.0 - 1.0) * 250.0;
    high = (rHigh / 100.0 - 1.0) * 250.0;
    return 0;
  };
  const InverseCase cases[] = {
      {"ohm", c0, withExcitation(amplifier(2, -0.1f, 0.1f, Ohm), 1, mA), 0, Q(-100), Q(100)},
      {"ohm zero excitation",
       c0,
       withExcitation(amplifier(2, -0.1f, 0.1f, Ohm), 0, mA),
       ERROR_AI_EXCITATION_NOT_VALID,
       {},
       {}},
      {"ohm voltage excitation",
       c0,
       withExcitation(amplifier(2, -0.1f, 0.1f, Ohm), 1, V),
       ERROR_AI_EXCITATION_NOT_VALID,
       {},
       {}},
      {"rtd", rtd, withExcitation(amplifier(3, 100, 140, DegC), 1, A), 0, Q(0), Q(100)},
      {"rtd zero excitation",
       rtd,
       withExcitation(amplifier(3, 100, 140, DegC), 0, mA),
       ERROR_AI_EXCITATION_NOT_VALID,
       {},
       {}},
      {"bridge 5 V", c0, withExcitation(amplifier(5, -0.01f, 0.01f, mVperV), 5, V), 0, Q(-2), Q(2)},
      {"bridge 0 V", c0, withExcitation(amplifier(5, -0.01f, 0.01f, mVperV), 0, V), 0, Q(-10), Q(10)},
      {"bridge wrong unit",
       c0,
       withExcitation(amplifier(5, -0.01f, 0.01f, mVperV), 5, mA),
       ERROR_AI_RANGE_NOT_VALID,
       {},
       {}},
      {"potentiometer", c0, withExcitation(amplifier(8, -5, 5, Percent), 10, V), 0, Q(0), Q(100)},
      {"potentiometer zero excitation",
       c0,
       withExcitation(amplifier(8, -5, 5, Percent), 0, V),
       ERROR_AI_EXCITATION_NOT_VALID,
       {},
       {}},
      {"potentiometer current excitation",
       c0,
       withExcitation(amplifier(8, -5, 5, Percent), 10, mA),
       ERROR_AI_EXCITATION_NOT_VALID,
       {},
       {}},
      {"potentiometer range in V", c0, withExcitation(amplifier(8, -5, 5, V), 10, V), ERROR_AI_RANGE_NOT_VALID, {}, {}},
  };
  for (const InverseCase& c : cases) runInverse(c);
}

// The way back is stricter than the way forward. A missing adapter is an error here instead of a
// warning, and modes 12 and 55, which the forward conversion accepts without doing anything, fail.
TEST(AmplifierToLogical, KadAndModesWithoutWayBack) {
  AmplifierRangeContext charge = onArchetype(0);
  charge.adapter = std::make_shared<TestAdapter>(13, true, -5.0f, 5.0f);
  // Checked outside the table because runInverse does not look at the unit. The record comes in
  // with V, and the conversion has to replace it with pC, the unit of the adapter's input.
  BOARD_AI_CHANNEL_PROP r = amplifier(21, -2.5f, 2.5f, V);
  EXPECT_EQ(convertAmplifierToLogical(charge, r), 0);
  EXPECT_EQ(r.RangeUnit, pC);
  expectNear(r.RangeMin, Q(-25000), "charge low");
  expectNear(r.RangeMax, Q(25000), "charge high");
  // Twice the adapter's upper bound of 5 gives twice 50000 pC, so the inverse extrapolates too.
  r = amplifier(21, 0, 10, V);
  EXPECT_EQ(convertAmplifierToLogical(charge, r), 0);
  expectNear(r.RangeMax, Q(100000), "charge extrapolated");

  const InverseCase cases[] = {
      {"no adapter", onArchetype(0), amplifier(21, -1, 1, pC), ERROR_AI_MODE_NOT_VALID, {}, {}},
      {"KAD-BR-RTD", onArchetype(0), amplifier(34, 0, 1, DegC), ERR_FUNCTION_NOT_IMPLEMENTED, {}, {}},
      {"KAD-V-RTD", onArchetype(0), amplifier(35, 0, 1, DegC), ERR_FUNCTION_NOT_IMPLEMENTED, {}, {}},
      {"CAN", onArchetype(0), amplifier(12, 0, 1, V), ERR_INTERNAL_ERROR, {}, {}},
      {"ModeOff", onArchetype(0), amplifier(55, 0, 1, V), ERR_INTERNAL_ERROR, {}, {}},
      {"Charge", onArchetype(0), amplifier(7, 0, 1, V), ERR_INTERNAL_ERROR, {}, {}},
      {"Frequency", onArchetype(0), amplifier(9, 0, 1, V), ERR_INTERNAL_ERROR, {}, {}},
  };
  for (const InverseCase& c : cases) runInverse(c);
}

// Logical -> amplifier -> logical gives the range back within float rounding.
TEST(RangeRoundTrip, GivesTheLogicalRangeBack) {
  // The same scale as in the KAD tests, 10000 pC per volt, so the row with -30000 to 40000 pC
  // passes through -3 to 4 V.
  AmplifierRangeContext charge = onArchetype(0);
  charge.adapter = std::make_shared<TestAdapter>(13, true, -5.0f, 5.0f);
  AmplifierRangeContext noShunt = onArchetype(0);
  noShunt.usesShunt = false;
  const struct {
    const char* name;
    AmplifierRangeContext context;
    BOARD_AI_CHANNEL_PROP record;
  } cases[] = {
      {"volt", onArchetype(0), logical(1, -0.005f, 0.005f, V)},
      {"millivolt", onArchetype(0), logical(1, -250, 750, mV)},
      {"IEPE bias", onArchetype(3), withInputType(logical(4, -7, 7, V), 38)},
      {"ohm", onArchetype(0), withExcitation(logical(2, 20, 4000, Ohm), 2.5f, mA)},
      {"bridge", onArchetype(0), withExcitation(logical(5, -3, 3, mVperV), 10, V)},
      {"bridge mA", onArchetype(0), withExcitation(logical(5, -1, 2, mVpermA), 4, mA)},
      {"potentiometer", onArchetype(0), withExcitation(logical(8, 10, 90, Percent), 5, V)},
      {"current", onArchetype(0), withShunt(logical(6, 4, 20, mA), 49.9f)},
      {"current without shunt", noShunt, logical(6, -20, 20, mA)},
      {"exc current monitor", onArchetype(19), withShunt(logical(10, 0, 20, mA), 1)},
      {"exc volt monitor", onArchetype(7), logical(11, 0, 10, V)},
      {"KAD charge", charge, logical(21, -30000, 40000, pC)},
  };
  for (const auto& c : cases) {
    BOARD_AI_CHANNEL_PROP r = c.record;
    // The second conversion is meaningless if the first one failed, so a failure here ends the
    // whole test, including the remaining rows.
    ASSERT_EQ(convertLogicalToAmplifier(c.context, r), 0) << c.name;
    // The inverse has to find its result from the HW range alone. Without clearing, limits left
    // over from the forward input would pass the comparison even if nothing was written.
    r.RangeMin = 0.0f;
    r.RangeMax = 0.0f;
    ASSERT_EQ(convertAmplifierToLogical(c.context, r), 0) << c.name;
    EXPECT_EQ(r.RangeUnit, c.record.RangeUnit) << c.name;
    for (const auto& [back, original] : {std::pair{r.RangeMin, c.record.RangeMin}, {r.RangeMax, c.record.RangeMax}}) {
      // Wider than expectNear, since two conversions add up their rounding. Limits of magnitude 1
      // and above are held to 1e-6 of their size, which is 0.04 for 40000 pC, and smaller ones to
      // 1e-6 absolute, so that a limit of 0 can be compared too.
      EXPECT_NEAR(back, original, std::max(std::fabs(original), 1.0f) * 1e-6f) << c.name;
    }
  }
}

TEST(KadInputRange, TableAndUnknownTypes) {
  VALUEUNIT low{};
  VALUEUNIT high{};
  EXPECT_TRUE(amplifierrange::getKADInputRange(low, high, 25));
  EXPECT_EQ(low.Val, -100000.0f);
  EXPECT_EQ(high.Unit, pC);
  EXPECT_TRUE(amplifierrange::getKADInputRange(low, high, 11));
  EXPECT_EQ(high.Val, 6000.0f);
  EXPECT_EQ(high.Unit, Ohm);
  // The outputs still hold the values for type 11 at this point. The checks that follow thus show
  // that an unknown type resets them, with 0 as the value and an invalid unit, instead of leaving
  // the old range in place.
  EXPECT_FALSE(amplifierrange::getKADInputRange(low, high, 1));
  EXPECT_EQ(low.Unit, 0xFFFF0000u);
  EXPECT_EQ(high.Val, 0.0f);
}

}  // namespace amplifier_range_test
