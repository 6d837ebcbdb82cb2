// The mode checks' run context, their test cases' inherent rules and
// run-time data, the evaluation of "Calc" cases and the results one case
// hands on to the later cases of its channel.
#include "ModeChecksAI.h"

#include <fmt/format.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BackgroundAverage.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardTemperatures.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "SelfTestDefinitions.h"
#include "TraceResultLog.h"
#include "korva_core/Seams.h"

namespace {

// performcalctests evaluates "Calc" cases on boards whose getArchetype() gives this number. On a
// board with another archetype the cases end in a setup error.
constexpr int kModeCheckArchetype4130LV = 1;
constexpr std::uint32_t kUnitOhm = makeUnitCode(UNITKIND_RESISTANCE, 0);
constexpr std::uint32_t kUnitAmpere = makeUnitCode(UNITKIND_CURRENT, 0);
constexpr std::uint32_t kUnitVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);

// Every test case takes its channel's present values of these, in this
// order, after the rules of its kind.
constexpr const char* kInherentItems[] = {"lpfilter_type",  "lpfilter_order", "lpfilter_val", "hpfilter_type",
                                          "hpfilter_order", "hpfilter_val",   "Excitation",   "bridgeres"};

// The same text serves as the command target and as the key of channelExcitations, excitationUnits
// and channelRanges, so a change of its form must reach all of these uses. Board 2, channel 5
// gives "BoardId2/AI5".
std::string channelTarget(int board, int channel) { return fmt::format("BoardId{}/AI{}", board, channel); }

// The definition's "Version": 0 without the attribute, -1 for a text that
// is not a whole int.
int definitionVersion(const pugi::xml_node& definition) {
  const pugi::xml_attribute attribute = definition.attribute("Version");
  if (!attribute) return 0;
  const std::string text = attribute.value();
  // strtol skips leading blanks by itself and reads an empty text as 0, so both are turned away
  // before the conversion.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return -1;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be used up and the number must fit an int: "3" gives 3, while "3a" and
  // "99999999999" give -1. Where long has 32 bits the range comparison can't catch an overflow,
  // but ERANGE does.
  if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return -1;
  return static_cast<int>(value);
}

// The item reads "True" on the listed boards; "1" is its number form.
bool channelInUse(int board, int channel) {
  std::string used;
  // A warning counts as not in use here, unlike most reads in this file, where only a code above 0
  // is a failure.
  return InternalGetParamStruct_str(channelTarget(board, channel), "Used", used) == ERR_NONE &&
         (strcasecmp(used.c_str(), "True") == 0 || used == "1");
}

}  // namespace

// storeBoardResults writes through this reference, so the class of the running executor decides
// which of the board's three stores receives the channel documents. The results of one measurement
// thus leave those of the other two alone.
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
    // The name comes without its underscore and readTemperature's suffix with it: "BaseTemp" on
    // board 2 is stored as "BoardId2_BaseTemp" and found with "_BaseTemp". emplace keeps a text
    // that is already there, so the map must be emptied before a new run, as performModeChecks
    // does.
    temperatures.emplace(fmt::format("BoardId{}_{}", b, name), text);
  });
}

std::string ModeChecksAI::readTemperature(int board, const char* suffix) const {
  const auto it = temperatures.find(fmt::format("BoardId{}{}", board, suffix));
  // A temperature that was never stored comes back as the kTemperatureUnread text, so callers need
  // no separate check for a missing entry.
  return it == temperatures.end() ? kTemperatureUnread : it->second;
}

// This relies on getBoardTemperatures having filled the map earlier in the run. A true result
// makes prepareTestMap call doubleSetting on the board's cases.
bool ModeChecksAI::checkAiTestLimitUpdate(int board) {
  tempDiffThreshold = 10.0f;
  return temperaturesCallForWiderLimits(readTemperature(board, "_BaseTemp"), readTemperature(board, "_CalTemp"));
}

int ModeChecksAI::getExcitationMode(int board, int channel) {
  const std::string target = channelTarget(board, channel);
  std::string text;
  const int rc = InternalGetParamStruct_str(target, "Excitation", text);
  // The text is stored even when the read failed, and an entry from an earlier call would win over
  // it. The caller must therefore check the return code, and the maps must be empty at the start
  // of a run.
  channelExcitations.emplace(target, text);
  char* end = nullptr;
  // strtod is used just to find where the number ends; its value is dropped. "5 mA" leaves " mA"
  // and "5 V" leaves " V", while a text without a number is searched as a whole.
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
  // prepareTestMap later copies this text into the rangeText of the channel's gain and offset
  // cases. As with the excitation, the first text stored for a channel stays until the map is
  // cleared.
  channelRanges.emplace(target, text);
  return rc;
}

// --- the test map ----------------------------------------------------------

int ModeChecksAI::prepareTestMap(ModeChecksAITestList& list, int boardNo, int channelNo) {
  list.clear();
  std::vector<std::int32_t> boards;
  expandBoardList(boards, boardNo, 0);
  for (const int b : boards) {
    // Without a stored configuration there is nothing restoreBoard could put back after the run,
    // so such a board gets no test cases.
    if (storedConfigs.find(b) == storedConfigs.end()) continue;
    const auto documents = getBoardMgr().isValidBoard(b) ? getBoardMgr().part<BoardDocuments>(b) : nullptr;
    pugi::xml_document* properties = documents ? documents->getPropertiesXML() : nullptr;
    const pugi::xml_node root = properties ? properties->document_element() : pugi::xml_node();
    const pugi::xml_node definition =
        root ? root.select_node(getTestDefinitionXPath().c_str()).node() : pugi::xml_node();
    if (!definition) continue;
    // The channels' edits go to a copy: the board's own definition serves
    // every later run.
    pugi::xml_document copy;
    const pugi::xml_node working = copy.append_copy(definition);
    std::vector<std::int32_t> channels;
    expandAIChannelList(channels, b, channelNo);
    // On a board that is already acquiring, the run takes the channels as they are and skips the
    // unused ones. Idle boards can take all the listed channels, because setupAcquisition sets
    // them to used later.
    const bool acquiring = b < kBoardPropCount && g_boardProps[b].AcqRunning;
    const int version = definitionVersion(definition);
    for (const int c : channels) {
      if (acquiring && !channelInUse(b, c)) continue;
      // The channels of a board share one working copy. If channel 0 has a current excitation its
      // voltage points are invalidated, and channel 1 with a voltage excitation needs them back
      // before its own pass.
      RestoreInvalidCheckpoints(working);
      const std::string target = channelTarget(b, c);
      // Both reads come before the edits below, which look the channel up in the maps these calls
      // fill. A warning is enough to leave the channel out.
      if (getExcitationMode(b, c) != ERR_NONE || getAdjustedRange(b, c) != ERR_NONE) continue;
      InvalidateCheckpointByUnit(working, excitationUnits, target);
      const pugi::xml_node element = SetCheckpointExcitation(working, channelExcitations, target);
      std::int32_t id = -1;
      float value = std::nanf("");
      if (korva_seams::getHWRangeNode(b, c, id, value) != ERR_NONE || id == -1) continue;
      if (list.read(b, c, element, version, {VALUEUNIT{value, kUnitVolt}}) != ERR_NONE) continue;
      for (ModeChecksAITestTest* test : list.getTestsOfChannel(b, c)) {
        if (test->kind != kModeGain && test->kind != kModeOffset) continue;
        const auto range = channelRanges.find(target);
        if (range == channelRanges.end())
          test->setFinalState(kStateSetupError, -1);
        else
          test->rangeText = range->second;
      }
      // The rules are attached to cases that already exist, so this has to follow list.read for
      // the channel.
      addTestRulesInherent(list, b, c);
    }
    // This stands after the channel loop so that the settings of a case are doubled once, not once
    // per channel.
    if (checkAiTestLimitUpdate(b))
      for (ModeChecksAITestTest* test : list.getTestsOfBoard(b)) test->doubleSetting();
  }
  return ERR_NONE;
}

// --- the test cases' rules and run-time data ------------------------------

int ModeChecksAI::addTestRulesInherent(ModeChecksAITestList& list, int board, int channel) {
  const std::string target = channelTarget(board, channel);
  int merged = ERR_NONE;
  for (ModeChecksAITestTest* test : list.getTestsOfChannel(board, channel)) {
    // Each case is judged by its own reads: one warning must not spoil the
    // channel's later cases.
    int result = ERR_NONE;
    // The values read now become rules that setupHWforTestcases runs ahead of the case's own
    // setting rules. Each case thus starts from the channel's settings at preparation time, even
    // if an earlier case has changed them.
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
    // A text that only starts like a number is no resistance to rely on.
    float ohms = 0.0f;
    // A warning that comes with a readable number is accepted. With "350" the case gets 350 ohm,
    // which passCurrentToLineResistanceTests later divides by.
    if (rc > 0 || !parseWholeFloat(text, ohms)) {
      test->setFinalState(kStateSetupError, -1);
      continue;
    }
    test->setBridgeResistance(VALUEUNIT{ohms, kUnitOhm});
  }
  // The shared part still has to run, since it fetches the reference value for the gain cases of
  // the same step.
  return SelfMeasExecutor<ModeChecksAITestTest>::RetrieveDynamicTestcaseData(tests);
}

// --- results handed on and calculated cases -------------------------------

int ModeChecksAI::ProcessingUpdateResults(background::AvgDataAcq_tag& record) {
  for (auto& [name, state] : record.channels) {
    background::AvgAdmin* admin = nullptr;
    // A channel without an admin entry or an averager has no mean to read and is passed over, with
    // its case left as it is.
    if (!record.findAdmin(&admin, name) || !admin->averager) continue;
    const int b = admin->board, c = admin->channel;
    const auto running = testList.getRunningTestsOfChannel(b, c);
    KORVA_LOG(LogDeveloperDebug, "{} running tests for board {}, channel {}", running.size(), b, c);
    if (running.empty()) continue;
    // selectNextMeasTests admits one case per channel to a step, so the first running case is the
    // one this average belongs to.
    ModeChecksAITestTest& test = *running.front();
    // An averager that saw no sample has measured nothing; a 0 in the
    // range unit would pass an offset check.
    if (admin->averager->count == 0) {
      test.setFinalState(kStateSetupError, -1);
      continue;
    }
    // The mean is taken in the unit of the channel's range. Indexes outside the property table
    // fall back to volts instead of reading past its end.
    const std::uint32_t unit =
        b >= 0 && b < kBoardPropCount && c >= 0 && c < 32 ? g_boardProps[b].AiChnProp[c].RangeUnit : kUnitVolt;
    const VALUEUNIT value{static_cast<float>(admin->averager->mean()), unit};
    KORVA_LOG(LogDeveloperDebug, "(Bd {}/Ch {}) Meas: {}", b, c, valueUnitToText(value));
    KORVA_LOG(LogDeveloperDebug, "Bd {}/ Ch {} {}; {}", b, c, test.setValueText, test.getTestName());
    // The value goes in before the two hand-over calls, because both read the case's rawValue.
    test.setMeasuredValue(value);
    if (test.kind == kModeOffset) passOffsetToGainTests(test);
    if (test.kind == kModeCompletionVoltage) passCurrentToLineResistanceTests(test);
  }
  return ERR_NONE;
}

void ModeChecksAI::passOffsetToGainTests(const ModeChecksAITestTest& offset) {
  for (ModeChecksAITestTest* gain : testList.getPendingTestsOfChannel(offset.board, offset.channel)) {
    if (!gain->isPending() || !gain->isMeas() || gain->kind != kModeGain) continue;
    // The kind of unit is compared before the value: an offset measured at a setting of 10 V
    // reaches the pending gain cases set to 10 V, but not those set to 5 V or to a current. Gain
    // cases that have already started are not changed, so the offset has to be measured first.
    if (isSameUnitKind(gain->setValue, offset.setValue.Unit) && valueUnitEqual(gain->setValue, offset.setValue))
      gain->setOffsetValue(offset.rawValue);
  }
}

void ModeChecksAI::passCurrentToLineResistanceTests(const ModeChecksAITestTest& completion) {
  const VALUEUNIT& voltage = completion.rawValue;
  const VALUEUNIT& resistance = completion.getBridgeResistance();
  // If either operand lacks the expected kind of unit, no current is handed on and the line
  // resistance cases stay as they were.
  if (!isSameUnitKind(voltage, kUnitVolt) || !isSameUnitKind(resistance, kUnitOhm)) return;
  // Both operands are brought to base units first, so the quotient is in ampere: 3500 mV across
  // 350 ohm becomes 3.5 / 350 = 0.01 A.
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
    // A board that is not valid or has no identity part yields 0, which does not match the
    // supported archetype, so its cases take the error path.
    return identity ? identity->getArchetype() : 0;
  };
  int result = ERR_NONE;
  for (;;) {
    // The pending cases are fetched anew on each pass, since ending one changes the selection. The
    // loop stops when no "Calc" case of the board is left pending.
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
// The local static is built on the first call, so the slots can be used whatever the order in
// which other global objects are initialised.
ModeCheckExecutors& executorSlots() {
  static ModeCheckExecutors executors;
  return executors;
}
}  // namespace

const ModeCheckExecutors& modeCheckExecutors() { return executorSlots(); }

// Only empty slots are filled. A repeated call keeps the existing executors along with their test
// lists and stored configurations.
void createModeCheckExecutors() {
  ModeCheckExecutors& slots = executorSlots();
  if (!slots.modeCheck) slots.modeCheck = std::make_shared<ModeChecksAI>();
  if (!slots.completionVoltage) slots.completionVoltage = std::make_shared<CompletionVoltageMeasurement>();
  if (!slots.lineResistance) slots.lineResistance = std::make_shared<LineResistanceMeasurement>();
}

// This gives up the slots' share of the executors, and one still held elsewhere lives on. A
// registered run passes its executor as a plain pointer to ModeChecksProcessingFunc, so no run may
// be active when the last share goes.
void releaseModeCheckExecutors() { executorSlots() = {}; }
