// The evaluations and completeness rules of both test-case kinds, and their
// test names. A result or Limit that is not a finite number, and a Gain
// reference of 0 or not finite, end in False: compared as they come, a NaN
// would pass every limit.
#include "SelfMeasTestCases.h"

#include <cmath>

namespace {

// The second argument of makeUnitCode is the decimal exponent, so -3 below makes milliamperes. The
// bridge ratio with exponent 0 counts millivolts per volt, which is why the mode evaluations
// divide by 1000 before they treat it as volts.
constexpr std::uint32_t kUnitV = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kUnitA = makeUnitCode(UNITKIND_CURRENT, 0);
constexpr std::uint32_t kUnitMA = makeUnitCode(UNITKIND_CURRENT, -3);
constexpr std::uint32_t kUnitMVPerV = makeUnitCode(UNITKIND_BRIDGE_RATIO, 0);
constexpr std::uint32_t kUnitPercent = makeUnitCode(UNITKIND_PERCENTAGE, 0);

// The finite test is needed beside the sign test, since an infinite time is also at least 0.
bool finiteAtLeastZero(const VALUEUNIT& v) { return isValidValueUnit(v) && std::isfinite(v.Val) && v.Val >= 0.0f; }

}  // namespace

// The kind of this case alone decides, so the answer need not be the same when the two cases
// change places.
bool SelfMeasTestCase::isCompatibleWith(const SelfMeasTestTest& other) const {
  return kind != 1 || valueUnitEqual(setValue, other.setValue);
}

// This covers what both kinds of check need. The Limit is left to the derived classes, because
// some cases may do without one.
bool SelfMeasTestCase::sharedDefinitionComplete() const {
  for (const HWChecksAITestSetupRule& rule : settingRules)
    if (rule.type == kRuleAcqProp) return false;  // the test list's, not a test case's
  if (kind == 0 || operation == kOperationNone) return false;
  if (operation == kOperationMeas) {
    // Averaging over no time delivers no sample.
    if (!finiteAtLeastZero(PreTime) || !finiteAtLeastZero(MeasTime) || MeasTime.Val == 0.0f) return false;
  }
  return true;
}

// True means that a comparison is still to be made. On false the state is already settled (False
// for a reading that is not finite or a Limit of another kind, True without a Limit), so the
// caller must return without touching it. The reading is tested first, so a NaN fails even where
// there is no Limit.
bool SelfMeasTestCase::currentToCompare() {
  if (!requireFinite(resultValue)) return false;
  if (!isValidValueUnit(Limit)) {
    state = kStateTrue;  // a current without limit is only recorded
    return false;
  }
  return limitKindMatches();
}

// A measured gain error is (raw - offset - reference) / reference in percent. With raw 10.02 V,
// offset 0.01 V and reference 10 V the rest is 0.01 V, which gives 0.1. For other operations
// resultValue must already hold the error, and it is only compared.
void SelfMeasTestCase::evaluateGain() {
  if (operation == kOperationMeas) {
    if (!requireFinite(rawValue) || !std::isfinite(referenceValue.Val) || referenceValue.Val == 0.0f) {
      setFinalState(kStateFalse, -1);
      return;
    }
    // Without a preceding offset measurement the offset counts as 0 in the unit of the set value,
    // so that the subtraction below still works on matching units.
    const VALUEUNIT offset = isValidValueUnit(offsetValue) ? offsetValue : VALUEUNIT{0.0f, setValue.Unit};
    const VALUEUNIT d = subtractValueUnits(subtractValueUnits(rawValue, offset), referenceValue);
    // The result takes over the unit of the Limit, so no limitKindMatches call is needed before
    // the comparison.
    resultValue = VALUEUNIT{valueUnitRatio(d, referenceValue) * 100.0f, Limit.Unit};
  }
  if (!requireFinite(resultValue)) return;
  compareWithLimit(resultValue);
}

// --- hardware checks ------------------------------------------------------------

int HWChecksAITestTest::setDefinitionValue(const std::string& name, const std::string& valueText,
                                           const std::string& unitText) {
  // Every other name goes to the base class. An unknown operation text returns 2 but still leaves
  // kOperationNone in the member, and sharedDefinitionComplete then refuses the case.
  if (name != "Operation") return SelfMeasTestTest::setDefinitionValue(name, valueText, unitText);
  operation = parseOperation(valueText);
  return operation == kOperationNone ? 2 : 0;
}

bool HWChecksAITestTest::isDefinitionComplete() const {
  if (!sharedDefinitionComplete()) return false;
  // A current may come without a Limit, because currentToCompare then just records it.
  if (kind == kHwExcitationCurrent) return true;
  // A Limit of 0 is accepted. The negated comparison also lets a NaN through here, which
  // compareWithLimit later turns into False.
  return isValidValueUnit(Limit) && !(Limit.Val < 0.0f);
}

void HWChecksAITestTest::evaluate() {
  switch (kind) {
    case kHwGain:
      evaluateGain();
      return;
    case kHwOffset:
    case kHwLineResistance:
    case kHwOffsetCompensation:
    case kHwOpenInputOffset:
      if (requireFinite(resultValue) && limitKindMatches()) compareWithLimit(resultValue);
      return;
    case kHwExcitationVoltage:
      if (requireFinite(resultValue) && limitKindMatches()) evaluateExcitation();
      return;
    case kHwExcitationCurrent:
      if (currentToCompare()) evaluateExcitation();
      return;
    case kHwIEPEBias:
      // The Limit needs its own finite test here, because this branch does not go through
      // compareWithLimit, where the other cases get it.
      if (!requireFinite(resultValue) || !limitKindMatches() || !requireFinite(Limit)) return;
      // The Limit is a lower bound here.
      if (valueUnitGreaterEqual(toBaseUnit(resultValue), toBaseUnit(Limit)))
        state = kStateTrue;
      else
        setFinalState(kStateOverLimit, -1);
      return;
    default:
      setFinalState(kStateFalse, -1);
  }
}

// On return resultValue holds the signed deviation and no longer the reading. With a set value of
// 10 V, a reading of 9.98 V and a Limit of 0.05 V it becomes -0.02 V and the state True. A second
// call would subtract the set value again, so each evaluation needs a fresh reading from
// setMeasuredValue.
void HWChecksAITestTest::evaluateExcitation() {
  setReferenceValue(setValue);
  const VALUEUNIT e = subtractValueUnits(resultValue, referenceValue);
  compareWithLimit(e);
  resultValue = e;
}

std::string HWChecksAITestTest::getTestName() const {
  switch (kind) {
    case kHwGain:
      return "GainTest";
    case kHwOffset:
      return "OffsetTest";
    case kHwExcitationVoltage:
      return "ExcitationVoltagecheck";
    case kHwExcitationCurrent:
      return "ExcitationVoltagecheck Current";
    case kHwLineResistance:
      return "InternalLineResistance";
    case kHwOffsetCompensation:
      return "OffsetCompensationTest";
    case kHwOpenInputOffset:
      return "OpenInputOffsetTest";
    default:
      return "INVALIDTEST";
  }
}

// --- mode checks ----------------------------------------------------------------

bool ModeChecksAITestTest::isDefinitionComplete() const {
  if (!sharedDefinitionComplete()) return false;
  if (kind != kModeGain) return true;
  // A gain case also needs a rule of type kRuleARef among its settings; the other kinds are
  // complete with the shared part.
  for (const HWChecksAITestSetupRule& rule : settingRules)
    if (rule.type == kRuleARef) return true;
  return false;
}

void ModeChecksAITestTest::evaluate() {
  switch (kind) {
    case kModeGain:
      evaluateGain();
      return;
    case kModeOffset:
      if (requireFinite(resultValue) && limitKindMatches()) compareWithLimit(resultValue);
      return;
    case kModeExcitationVoltage:
      // The argument is the unit the deviation is reported in: volts here, milliamperes for the
      // current below.
      if (requireFinite(resultValue) && limitKindMatches()) evaluateExcitation(kUnitV);
      return;
    case kModeExcitationCurrent:
      if (currentToCompare()) evaluateExcitation(kUnitMA);
      return;
    case kModeCompletionVoltage:
      evaluateCompletionVoltage();
      return;
    case kModeLineResistance:
      evaluateLineResistance();
      return;
    default:
      setFinalState(kStateFalse, -1);
  }
}

// The monitor reads the excitation in whatever unit of its kind the channel
// gives (5100 mV against a set value of 5 V): compared in the set value's
// unit. A reading of another kind than the set value cannot be judged.
void ModeChecksAITestTest::evaluateExcitation(std::uint32_t resultUnit) {
  if (!isSameUnitKind(setValue, resultValue.Unit)) {
    setFinalState(kStateFalse, -1);
    return;
  }
  if (kind == kModeExcitationCurrent) {
    // A current is judged by its magnitude, so -25 mA counts as 25 mA. The raw value is changed
    // too, so that both recorded values agree in sign.
    resultValue = absValueUnit(resultValue);
    rawValue = absValueUnit(rawValue);
  }
  setReferenceValue(setValue);
  // With a set value of 0.02 A and a reading of 21 mA the difference is 0.021 - 0.02 = 0.001 A. It
  // is compared in that form and then stored as 1 mA.
  const VALUEUNIT e = subtractValueUnits(convertValueUnit(resultValue, setValue.Unit), referenceValue);
  compareWithLimit(e);
  resultValue = convertValueUnit(e, resultUnit);
}

void ModeChecksAITestTest::evaluateCompletionVoltage() {
  if (operation != kOperationMeas || !isSameUnitKind(setValue, kUnitV) || rawValue.Unit != kUnitMVPerV ||
      Limit.Unit != kUnitPercent || !requireFinite(rawValue)) {
    setFinalState(kStateFalse, -1);
    return;
  }
  // For a set value of 5 V the reference is half of it, 2.5 V. A raw value of 501 mV/V becomes 501
  // * 5 / 1000 = 2.505 V, and the result is 0.005 / 2.5 * 100 = 0.2 percent.
  const float u = convertValueUnit(setValue, kUnitV).Val;
  setReferenceValue(VALUEUNIT::divide(VALUEUNIT{u, kUnitV}, 2.0f));
  rawValue = VALUEUNIT{rawValue.Val * u / 1000.0f, kUnitV};
  // A set value of 0 V gives a reference of 0, which must not reach the division below.
  if (!requireFinite(referenceValue) || referenceValue.Val == 0.0f) {
    setFinalState(kStateFalse, -1);
    return;
  }
  resultValue = VALUEUNIT{(rawValue.Val - referenceValue.Val) / referenceValue.Val * 100.0f, kUnitPercent};
  compareWithLimit(resultValue);
}

// The current must have been set through setMeasuredCurrent beforehand. The raw value is replaced
// by volts on the way, so a second call with the same data fails the mV/V test and ends in False.
void ModeChecksAITestTest::evaluateLineResistance() {
  if (operation != kOperationMeas || !isSameUnitKind(setValue, kUnitV) || rawValue.Unit != kUnitMVPerV ||
      Limit.Unit != kUnitPercent || !isSameUnitKind(measuredCurrent_, kUnitA) || !requireFinite(rawValue) ||
      !requireFinite(Limit)) {
    setFinalState(kStateFalse, -1);
    return;
  }
  const float u = convertValueUnit(setValue, kUnitV).Val;
  const float i = convertValueUnit(measuredCurrent_, kUnitA).Val;
  // The sign is turned so that a drop counts as positive: -2 mV/V at 5 V gives 0.01 V, and with
  // 0.02 A a resistance of 0.5 ohm.
  const float v = -rawValue.Val / 1000.0f * u;
  rawValue = VALUEUNIT{v, kUnitV};
  // Without a current through the bridge (an excitation of 0 V) the lines
  // drop nothing to measure: the case could not be set up.
  if (!(i > 0.0f) || !std::isfinite(i)) {
    resultValue = VALUEUNIT{std::nanf(""), makeUnitCode(UNITKIND_RESISTANCE, 0)};
    setFinalState(kStateSetupError, -1);
    return;
  }
  resultValue = VALUEUNIT{v / i, makeUnitCode(UNITKIND_RESISTANCE, 0)};
  // The verdict is on the voltage drop, not on the resistance that is reported. A Limit of 0.5
  // percent at 5 V allows 0.025 V, so the drop of 0.01 V passes. A negative drop ends in OverLimit
  // as well.
  const VALUEUNIT lim{static_cast<float>(static_cast<double>(Limit.Val / 100.0f) * u), kUnitV};
  const VALUEUNIT volts = toBaseUnit(rawValue);
  if (valueUnitLessEqual(volts, lim) && valueUnitGreaterEqual(volts, VALUEUNIT{0.0f, kUnitV}))
    state = kStateTrue;
  else
    setFinalState(kStateOverLimit, -1);
}

// A value of another unit kind is refused and the earlier current stays. Call this before
// setMeasuredValue, which evaluates at once.
bool ModeChecksAITestTest::setMeasuredCurrent(const VALUEUNIT& value) {
  if (!isSameUnitKind(value, kUnitA)) return false;
  measuredCurrent_ = value;
  return true;
}

std::string ModeChecksAITestTest::getTestName() const {
  switch (kind) {
    case kModeGain:
      return "GainTest";
    case kModeOffset:
      return "OffsetTest";
    case kModeExcitationVoltage:
      return "ExcitationVoltagecheck";
    case kModeExcitationCurrent:
      return "ExcitationVoltagecheck Current";
    case kModeCompletionVoltage:
      return "CompletionVoltage";
    case kModeLineResistance:
      return "LineResistance";
    default:
      return "INVALIDTEST";
  }
}
