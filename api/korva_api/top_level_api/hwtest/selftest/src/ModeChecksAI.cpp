// The mode checks' run context, their test cases' inherent rules and
// run-time data, the evaluation of "Calc" cases and the results one case
// hands on to the later cases of its channel.
#include "ModeChecksAI.h"

#include <fmt/format.h>

#include <cstdlib>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardTemperatures.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"

namespace {

constexpr int kModeCheckArchetype4130LV = 1;
constexpr std::uint32_t kUnitOhm = makeUnitCode(UNITKIND_RESISTANCE, 0);
constexpr std::uint32_t kUnitAmpere = makeUnitCode(UNITKIND_CURRENT, 0);
constexpr std::uint32_t kUnitVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);

// Every test case takes its channel's present values of these, in this
// order, after the rules of its kind.
constexpr const char* kInherentItems[] = {"lpfilter_type",  "lpfilter_order", "lpfilter_val", "hpfilter_type",
                                          "hpfilter_order", "hpfilter_val",   "Excitation",   "bridgeres"};

std::string channelTarget(int board, int channel) { return fmt::format("BoardId{}/AI{}", board, channel); }

// The whole text one number: a bridge resistance must not be guessed
// from a text that only starts like one.
bool parseWholeNumber(const std::string& text, float& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float parsed = std::strtof(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return false;
  value = parsed;
  return true;
}

}  // namespace

ChannelResultStore& ModeChecksAI::getResultStore(BoardFacetAccess& board) const { return board.getModeCheckResults(); }
ChannelResultStore& CompletionVoltageMeasurement::getResultStore(BoardFacetAccess& board) const {
  return board.getCompletionVoltageResults();
}
ChannelResultStore& LineResistanceMeasurement::getResultStore(BoardFacetAccess& board) const {
  return board.getLineResistanceResults();
}

// --- the run context ------------------------------------------------------

int ModeChecksAI::getBoardTemperatures(int nBoardNo) {
  return readBoardTemperatures(nBoardNo, [this](int b, const char* name, const std::string& text) {
    temperatures.emplace(fmt::format("BoardId{}_{}", b, name), text);
  });
}

std::string ModeChecksAI::readTemperature(int board, const char* suffix) const {
  const auto it = temperatures.find(fmt::format("BoardId{}{}", board, suffix));
  return it == temperatures.end() ? kTemperatureUnread : it->second;
}

bool ModeChecksAI::checkAiTestLimitUpdate(int board) {
  tempDiffThreshold = 10.0f;
  return temperaturesCallForWiderLimits(readTemperature(board, "_BaseTemp"), readTemperature(board, "_CalTemp"));
}

int ModeChecksAI::getExcitationMode(int board, int channel) {
  const std::string target = channelTarget(board, channel);
  std::string text;
  const int rc = InternalGetParamStruct_str(target, "Excitation", text);
  channelExcitations.emplace(target, text);
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  const std::string rest = end ? std::string(end) : text;
  // A current excitation rules out the voltage check points, any other
  // the current ones.
  excitationUnits.emplace(target, rest.size() >= 2 && rest.find("mA") != std::string::npos ? "V" : "mA");
  return rc;
}

int ModeChecksAI::getAdjustedRange(int board, int channel) {
  const std::string target = channelTarget(board, channel);
  std::string text;
  const int rc = InternalGetParamStruct_str(target, "range", text);
  channelRanges.emplace(target, text);
  return rc;
}

// --- the test cases' rules and run-time data ------------------------------

int ModeChecksAI::addTestRulesInherent(ModeChecksAITestList& list, int board, int channel) {
  const std::string target = channelTarget(board, channel);
  int merged = ERR_NONE;
  for (ModeChecksAITestTest* test : list.getTestsOfChannel(board, channel)) {
    // Each case is judged by its own reads: one warning must not spoil the
    // channel's later cases.
    int result = ERR_NONE;
    for (const char* item : kInherentItems) {
      std::string text;
      const int rc = korva_trace::logResult(InternalGetParamStruct_str(target, item, text));
      result = mergeErrorCode(result, rc);
      test->appendSetupRule(HWChecksAITestSetupRule(kRuleAI, "", item, text));
    }
    // A warning keeps the text read; only an error leaves the case
    // without its channel's setting.
    if (result > 0) test->setFinalState(kStateSetupError, -1);
    merged = mergeErrorCode(merged, result);
  }
  return merged;
}

int ModeChecksAI::RetrieveDynamicTestcaseData(std::vector<ModeChecksAITestTest*>& tests) {
  for (ModeChecksAITestTest* test : tests) {
    if (test->kind != kModeCompletionVoltage) continue;
    std::string text;
    const int rc = korva_trace::logResult(
        InternalGetParamStruct_str(channelTarget(test->board, test->channel), "BridgeRes", text));
    float ohms = 0.0f;
    if (rc > 0 || !parseWholeNumber(text, ohms)) {
      test->setFinalState(kStateSetupError, -1);
      continue;
    }
    test->setBridgeResistance(VALUEUNIT{ohms, kUnitOhm});
  }
  return SelfMeasExecutor<ModeChecksAITestTest>::RetrieveDynamicTestcaseData(tests);
}

// --- results handed on and calculated cases -------------------------------

void ModeChecksAI::passOffsetToGainTests(const ModeChecksAITestTest& offset) {
  for (ModeChecksAITestTest* gain : testList.getPendingTestsOfChannel(offset.board, offset.channel)) {
    if (!gain->isPending() || !gain->isMeas() || gain->kind != kModeGain) continue;
    if (isSameUnitKind(gain->setValue, offset.setValue.Unit) && valueUnitEqual(gain->setValue, offset.setValue))
      gain->setOffsetValue(offset.rawValue);
  }
}

void ModeChecksAI::passCurrentToLineResistanceTests(const ModeChecksAITestTest& completion) {
  const VALUEUNIT& voltage = completion.rawValue;
  const VALUEUNIT& resistance = completion.getBridgeResistance();
  if (!isSameUnitKind(voltage, kUnitVolt) || !isSameUnitKind(resistance, kUnitOhm)) return;
  const float current = convertValueUnit(voltage, kUnitVolt).Val / convertValueUnit(resistance, kUnitOhm).Val;
  for (ModeChecksAITestTest* line : testList.getPendingTestsOfChannel(completion.board, completion.channel)) {
    if (line->isPending() && line->isMeas() && line->kind == kModeLineResistance)
      line->setMeasuredCurrent(VALUEUNIT{current, kUnitAmpere});
  }
}

int evaluateModeCheckCalcTest(ModeChecksAITestTest& test, const CalcValues& values) {
  return evaluateCalcTest(test, values);
}

int ModeChecksAI::getCalcValues(int, int, CalcValues& values) {
  // The 4130 LV keeps no calculation values of its own: its Calc cases
  // then read "NA".
  values.clear();
  return ERR_NONE;
}

int ModeChecksAI::performcalctests(int boardno) {
  const auto archetypeOf = [](int board) {
    const auto identity = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardIdentity>(board) : nullptr;
    return identity ? identity->getArchetype() : 0;
  };
  int result = ERR_NONE;
  for (;;) {
    const auto pending = testList.getPendingTestOfBoard(boardno, kOperationCalc);
    if (pending.empty()) return result;
    ModeChecksAITestTest& test = *pending.front();
    CalcValues values;
    int rc = archetypeOf(boardno) == kModeCheckArchetype4130LV ? getCalcValues(boardno, test.channel, values)
                                                               : ERR_INTERNAL_ERROR;
    if (korva_trace::logResult(rc) > 0) {
      test.setFinalState(kStateSetupError, -1);
      result = rc;
      continue;
    }
    if (archetypeOf(test.board) == kModeCheckArchetype4130LV) {
      rc = evaluateModeCheckCalcTest(test, values);
    } else {
      rc = korva_trace::logResult(ERR_INTERNAL_ERROR);
      test.setFinalState(kStateSetupError, -1);
    }
    result = rc;
    // Every pass must end its case, or the next would find it again.
    if (test.isPending()) test.setFinalState(kStateSetupError, -1);
  }
}

// --- the driver's self-test singleton -------------------------------------

namespace {
ModeCheckExecutors& executorSlots() {
  static ModeCheckExecutors executors;
  return executors;
}
}  // namespace

const ModeCheckExecutors& modeCheckExecutors() { return executorSlots(); }

void createModeCheckExecutors() {
  ModeCheckExecutors& slots = executorSlots();
  if (!slots.modeCheck) slots.modeCheck = std::make_shared<ModeChecksAI>();
  if (!slots.completionVoltage) slots.completionVoltage = std::make_shared<CompletionVoltageMeasurement>();
  if (!slots.lineResistance) slots.lineResistance = std::make_shared<LineResistanceMeasurement>();
}

void releaseModeCheckExecutors() { executorSlots() = {}; }
