// The test-case base: value setters, the final-state rule, the limit
// comparison the evaluations share, and the state and result texts.
#include "SelfMeasTestTest.h"

#include <cmath>
#include <iterator>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "ValueText.h"

// Both members are written only after the text has parsed, so a return of 2 leaves the earlier set
// value and its text as they were.
int SelfMeasTestTest::parseValue(const std::string& text) {
  VALUEUNIT parsed{};
  if (!parseValueUnitChecked(&parsed, text.c_str())) return 2;
  setValue = parsed;
  setValueText = text;
  return 0;
}

// Evaluation runs inside this call, so reference, offset and Limit must be in place before it. Raw
// and result start out equal; the evaluation then turns the result into an error or deviation.
void SelfMeasTestTest::setMeasuredValue(const VALUEUNIT& value) {
  resultValue = value;
  rawValue = value;
  evaluate();
}

void SelfMeasTestTest::setReferenceValue(const VALUEUNIT& value) { referenceValue = value; }

void SelfMeasTestTest::setOffsetValue(const VALUEUNIT& value) { offsetValue = value; }

int SelfMeasTestTest::parseSettingValue(VALUEUNIT& member, const std::string& valueText, const std::string& unitText) {
  VALUEUNIT parsed{};
  // Number and unit are parsed as one text, "10" and "ms" as "10ms". The member keeps its old
  // value when that fails.
  const std::string joined = valueText + unitText;
  if (!parseValueUnitChecked(&parsed, joined.c_str()) || !isValidValueUnit(parsed)) return 2;
  member = parsed;
  return 0;
}

int SelfMeasTestTest::setDefinitionValue(const std::string& name, const std::string& valueText,
                                         const std::string& unitText) {
  if (name == "PreTime") return parseSettingValue(PreTime, valueText, unitText);
  if (name == "MeasTime") return parseSettingValue(MeasTime, valueText, unitText);
  if (name == "Limit") return parseSettingValue(Limit, valueText, unitText);
  return 2;
}

int SelfMeasTestTest::setPreTimeText(const std::string& valueText, const std::string& unitText) {
  return parseSettingValue(PreTime, valueText, unitText);
}

int SelfMeasTestTest::setMeasTimeText(const std::string& valueText, const std::string& unitText) {
  return parseSettingValue(MeasTime, valueText, unitText);
}

int SelfMeasTestTest::setLimitText(const std::string& valueText, const std::string& unitText) {
  return parseSettingValue(Limit, valueText, unitText);
}

// kStateTrue is not accepted here; a passed case gets its state by direct assignment. The error
// value is stored even when the state is refused.
bool SelfMeasTestTest::setFinalState(int newState, int errorValue) {
  errorValue_ = errorValue;
  switch (newState) {
    case kStateRunning:
    case kStateNA:
    case kStateOverLimit:
    case kStateHardwareError:
    case kStateSetupError:
    case kStateFalse:
      state = newState;
      return true;
    default:
      return false;
  }
}

// False means that the case has already been ended, so callers just return.
bool SelfMeasTestTest::requireFinite(const VALUEUNIT& x) {
  if (std::isfinite(x.Val)) return true;
  setFinalState(kStateFalse, -1);
  return false;
}

bool SelfMeasTestTest::limitKindMatches() {
  if (isSameUnitKind(Limit, resultValue.Unit)) return true;
  setFinalState(kStateFalse, -1);
  return false;
}

// The sign of x does not count, and both sides are compared in base units: -20 mV against a Limit
// of 0.05 V is 0.02 <= 0.05 and passes.
void SelfMeasTestTest::compareWithLimit(const VALUEUNIT& x) {
  if (!requireFinite(x) || !requireFinite(Limit)) return;
  if (valueUnitLessEqual(absValueUnit(toBaseUnit(x)), toBaseUnit(Limit)))
    state = kStateTrue;
  else
    setFinalState(kStateOverLimit, -1);
}

// The position in the table is the state number, so the order must follow the state constants. A
// number outside the table gives nullptr, which lets callers tell it from the empty text of state
// 0.
const char* knownTestStateText(int state) {
  static const char* const kTexts[] = {"",           "Pending",   "InProgress", "Running",       "True",
                                       "NA",         "OverLimit", "Overload",   "HardwareError", "HardwareError",
                                       "SetupError", "False"};
  return state >= 0 && state < static_cast<int>(std::size(kTexts)) ? kTexts[state] : nullptr;
}

std::string TestStateAsString(int state) {
  if (const char* text = knownTestStateText(state)) return text;
  // The cast prints a negative state as a large number, -1 as 4294967295.
  return "Unknown TestState: " + std::to_string(static_cast<unsigned>(state));
}

// These codes are numbered differently from the test states: "True" is 3 here and 4 in
// knownTestStateText.
const char* TestResultTextOf(int code) {
  static const char* const kTexts[] = {"OverLimit",   "UnknownText", "Undone",        "True",
                                       "False",       "SetupError",  "HardwareError", "NA",
                                       "eTR_Success", "eTR_Failure", "Timeout"};
  return code >= 0 && code < static_cast<int>(std::size(kTexts)) ? kTexts[code] : "UnknownText";
}

// Boards are appended and the two vectors are not cleared first. An index out of range ends the
// loop before g_boardProps is read, and the boards sorted until then stay in the vectors.
int splitBoardsByAcquisitionState(const std::vector<int>& boards, std::vector<int>& idle, std::vector<int>& acquiring) {
  for (const int board : boards) {
    if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
    (g_boardProps[board].AcqRunning ? acquiring : idle).push_back(board);
  }
  return ERR_NONE;
}
