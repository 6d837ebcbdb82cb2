// The two kinds of self-measurement test case: one measurement on one AI
// channel of one board, set up by its rules, judged against its Limit.
// HWChecksAITestTest serves the AI hardware checks and the self-calibration
// measurements, ModeChecksAITestTest the bridge mode checks. Both are value
// types held by their test list.
#pragma once

#include <cmath>
#include <pugixml.hpp>
#include <string>

#include "SelfMeasTestTest.h"

// The Operation of a definition.
enum SelfMeasOperation : int { kOperationNone = 0, kOperationMeas = 1, kOperationCalc = 2 };
// "Meas" or "Calc" ignoring case; kOperationNone for any other text.
int parseOperation(const std::string& text);

// The slots both kinds share.
class SelfMeasTestCase : public SelfMeasTestTest {
 public:
  bool isCalc() const override { return operation == kOperationCalc; }
  bool isMeas() const override { return operation == kOperationMeas; }
  bool isGain() const override { return kind == 1; }
  bool isPending() const override { return state == kStatePending; }
  bool isExcitation() const override { return kind == 3 || kind == 4; }
  // Gain cases need the same set value; every other kind shares a step.
  bool isCompatibleWith(const SelfMeasTestTest& other) const override;

  int formatVersion;
  int kind = 0;
  int operation = kOperationNone;
  HWChecksAITestSetupRuleList settingRules;

 protected:
  SelfMeasTestCase(int formatVersion, int board, int channel)
      : SelfMeasTestTest(board, channel), formatVersion(formatVersion) {}
  // The definition rules both kinds share: no "AcqProp" setting rule, a
  // kind and an Operation, and for "Meas" a finite PreTime >= 0 and a
  // finite MeasTime > 0.
  bool sharedDefinitionComplete() const;
  // Gain: the result value from the raw value (for "Meas"), then the
  // limit comparison.
  void evaluateGain();
  // The head of an excitation current's evaluation: true when the result
  // is to be compared with the Limit; a current without Limit passes as
  // recorded, a result that is no number or of another kind fails.
  bool currentToCompare();
};

enum HWTestKind : int {
  kHwGain = 1,
  kHwOffset = 2,
  kHwExcitationVoltage = 3,
  kHwExcitationCurrent = 4,
  kHwLineResistance = 5,
  kHwOffsetCompensation = 6,
  kHwIEPEBias = 7,
  kHwOpenInputOffset = 8,
};

class HWChecksAITestTest : public SelfMeasTestCase {
 public:
  HWChecksAITestTest(int formatVersion, int board, int channel) : SelfMeasTestCase(formatVersion, board, channel) {}

  // Adds "Operation" ("Meas" or "Calc", ignoring case).
  int setDefinitionValue(const std::string& name, const std::string& valueText, const std::string& unitText) override;
  bool isDefinitionComplete() const override;
  void evaluate() override;

  // 1 for a format version other than 2 (nothing read); else 0 (Pending)
  // or 2 (SetupError).
  int readDefinition(const pugi::xml_node& element);
  std::string getTestName() const;

  double previousGain = std::nan("");
  double newGain = std::nan("");
  VALUEUNIT auxiliaryValue = kNoValue;  // the three-wire measurement current
  HWChecksAITestSetupRuleList filterRules;

 private:
  int readDefinitionChild(const pugi::xml_node& child);
  void evaluateExcitation();
};

enum ModeTestKind : int {
  kModeGain = 1,
  kModeOffset = 2,
  kModeExcitationVoltage = 3,
  kModeExcitationCurrent = 4,
  kModeCompletionVoltage = 5,
  kModeLineResistance = 6,
};

class ModeChecksAITestTest : public SelfMeasTestCase {
 public:
  ModeChecksAITestTest(int formatVersion, int board, int channel) : SelfMeasTestCase(formatVersion, board, channel) {}

  bool isDefinitionComplete() const override;
  void evaluate() override;
  // The mode checks' form of setDefinitionValue, which reads a composite
  // limit from the element's "Abs" and "Rel" children.
  virtual int setDefinitionElement(const pugi::xml_node& element, const std::string& name, const std::string& valueText,
                                   const std::string& unitText);

  int readDefinition(const pugi::xml_node& element);
  std::string getTestName() const;

  // Stored only for a current (true); false and nothing changed otherwise.
  bool setMeasuredCurrent(const VALUEUNIT& value);
  const VALUEUNIT& getMeasuredCurrent() const { return measuredCurrent_; }
  void setBridgeResistance(const VALUEUNIT& value) { bridgeResistance_ = value; }
  const VALUEUNIT& getBridgeResistance() const { return bridgeResistance_; }

 private:
  int setCompositeLimit(const pugi::xml_node& element);
  void evaluateExcitation(std::uint32_t resultUnit);
  void evaluateCompletionVoltage();
  void evaluateLineResistance();

  VALUEUNIT measuredCurrent_ = kNoValue;
  VALUEUNIT bridgeResistance_ = kNoValue;
};
