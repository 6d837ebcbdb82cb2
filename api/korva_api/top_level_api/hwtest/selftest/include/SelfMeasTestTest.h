// The base of every self-measurement test case (the AI hardware and mode
// checks and the self-calibration measurements), its state and result
// texts, and the split of a board list by acquisition state.
#pragma once

#include <string>
#include <vector>

#include "HWChecksAITestSetupRule.h"
#include "ValueUnit.h"

// Test states.
enum SelfMeasTestState : int {
  kStateNone = 0,
  kStatePending = 1,
  kStateInProgress = 2,
  kStateRunning = 3,
  kStateTrue = 4,
  kStateNA = 5,
  kStateOverLimit = 6,
  kStateOverload = 7,
  kStateHardwareErrorOld = 8,
  kStateHardwareError = 9,
  kStateSetupError = 10,
  kStateFalse = 11,
};

inline constexpr VALUEUNIT kNoValue{0.0f, UNIT_NONE};

class SelfMeasTestTest {
 public:
  SelfMeasTestTest(int board, int channel) : board(board), channel(channel) {}
  virtual ~SelfMeasTestTest() = default;

  // The set value from a range or excitation text: 0, or 2 with nothing
  // changed when the text is no number (with an optional unit).
  virtual int parseValue(const std::string& text);
  // Stores the value as result and raw value, then evaluates.
  virtual void setMeasuredValue(const VALUEUNIT& value);
  virtual void setReferenceValue(const VALUEUNIT& value);
  virtual void setOffsetValue(const VALUEUNIT& value);
  virtual bool isCalc() const = 0;
  virtual bool isMeas() const = 0;
  virtual bool isGain() const = 0;
  virtual bool isPending() const = 0;
  virtual bool isExcitation() const = 0;
  virtual bool isCompatibleWith(const SelfMeasTestTest& other) const = 0;
  // "PreTime", "MeasTime", "Limit" (exact): the value text and unit text
  // joined; 0, or 2 with the field unchanged (no number, no unit, or
  // another name).
  virtual int setDefinitionValue(const std::string& name, const std::string& valueText, const std::string& unitText);
  virtual bool isDefinitionComplete() const { return true; }
  virtual void evaluate() { setFinalState(kStateFalse, -1); }

  // Stores the error value; sets the state and answers true only for the
  // final states a caller may set (3, 5, 6, 9, 10, 11): True is the
  // evaluation's alone.
  bool setFinalState(int newState, int errorValue);
  int getErrorValue() const { return errorValue_; }
  void appendSetupRule(HWChecksAITestSetupRule rule) { inherentRules.push_back(std::move(rule)); }
  void doubleSetting() { Limit.Val *= 2.0f; }
  void setAssignedText(std::string text) { assignedText = std::move(text); }
  int setPreTimeText(const std::string& valueText, const std::string& unitText);
  int setMeasTimeText(const std::string& valueText, const std::string& unitText);
  int setLimitText(const std::string& valueText, const std::string& unitText);

  int board;
  int channel;
  std::string setValueText;
  VALUEUNIT setValue = kNoValue;
  std::string rangeText;     // the mode checks' adjusted range
  std::string assignedText;  // set by the measurements from their own tables
  int state = kStateNone;
  VALUEUNIT PreTime = kNoValue;
  VALUEUNIT MeasTime = kNoValue;
  VALUEUNIT Limit = kNoValue;
  VALUEUNIT referenceValue = kNoValue;
  VALUEUNIT offsetValue = kNoValue;  // "OffsetCorrected" in the results
  VALUEUNIT resultValue = kNoValue;
  VALUEUNIT rawValue = kNoValue;  // "RawMeas" in the results
  HWChecksAITestSetupRuleList inherentRules;

 protected:
  SelfMeasTestTest(const SelfMeasTestTest&) = default;
  SelfMeasTestTest& operator=(const SelfMeasTestTest&) = default;

  // Value text and unit text joined, accepted only with a unit.
  static int parseSettingValue(VALUEUNIT& member, const std::string& valueText, const std::string& unitText);
  // The limit comparison of x: |x| against the Limit, both in their base
  // unit; True directly, else OverLimit.
  void compareWithLimit(const VALUEUNIT& x);
  // False (11) when the Limit and the result value are of different kinds.
  bool limitKindMatches();
  // False (11) when x is NaN or infinite; a comparison of such a number
  // would pass.
  bool requireFinite(const VALUEUNIT& x);

 private:
  int errorValue_ = 0;
};

// The state's text; "Unknown TestState: " and the code as an unsigned
// number for any other.
std::string TestStateAsString(int state);
// The static text of a state 0..11; null for any other.
const char* knownTestStateText(int state);
// The texts of the board check result codes; "UnknownText" for any other.
const char* TestResultTextOf(int code);
// Splits the boards, in order, into those whose acquisition is not running
// and those whose acquisition is; an index outside 0..128 ends the split
// with 256, the boards before it placed.
int splitBoardsByAcquisitionState(const std::vector<int>& boards, std::vector<int>& idle, std::vector<int>& acquiring);
