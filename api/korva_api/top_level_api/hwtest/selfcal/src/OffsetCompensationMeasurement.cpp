// The offset compensation measurement on the shared run: its test map, the
// range of its cases, the fixed acquisition settings of the boards it
// starts, the boards the host acquires, and its result document and store.
#include "OffsetCompensationMeasurement.h"

#include <fmt/format.h>

#include <map>
#include <stdexcept>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BackgroundMeasurement.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "SelfMeasBackground.h"
#include "SelfTestAI.h"
#include "SelfTestDefinitions.h"
#include "ThreeWireOffsetMeasurement.h"
#include "ThreeWireResults.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "XMLResults.h"
#include "signatures/SelfTestSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

// Returns the pointer itself by reference, so that create and release can change it. The static is
// built at the first call and starts out null.
std::shared_ptr<OffsetCompensationMeasurement>& offsetSlot() {
  static std::shared_ptr<OffsetCompensationMeasurement> instance;
  return instance;
}

// The reference carries no ownership: it is valid as long as the slot, or a copy taken from it,
// keeps the object alive.
OffsetCompensationMeasurement& offsetMeasurement() {
  const std::shared_ptr<OffsetCompensationMeasurement>& instance = offsetSlot();
  if (!instance) throw std::runtime_error("Singleton not instantiated");
  return *instance;
}

// The range check comes first because g_boardProps is indexed with the number.
bool boardAcquiring(int board) { return board >= 0 && board < kBoardPropCount && g_boardProps[board].AcqRunning; }

// Checks the channel but not the board. prepareTestMap asks it after boardAcquiring has returned
// true, which has already proved the board index.
bool usedChannel(int board, int channel) {
  return channel >= 0 && channel < 32 && g_boardProps[board].AiChnProp[channel].Used == 1;
}

// The list's cases of the definitions of the boards of the (board, channel)
// pairs, for the channels that list the feature. Reading runs no rule: a
// case's settings are written only when its step is set up. 0.
int prepareOffsetTestMap(HWChecksAITestList& list, const std::vector<std::pair<int, int>>& pairs) {
  korva_trace::OffsetCompensationTestMapTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                                    "`anonymous-namespace'::prepareTestMap", list);
  list.clear();
  // Remembers each board's definition node and version, so that the properties are searched once
  // per board however many of its channels are listed. A board without definition is remembered as
  // well, with an empty node, and adds no cases.
  std::map<int, std::pair<pugi::xml_node, int>> definitions;
  for (const auto& [b, c] : pairs) {
    auto found = definitions.find(b);
    if (found == definitions.end()) {
      const auto documents = getBoardMgr().isValidBoard(b) ? getBoardMgr().part<BoardDocuments>(b) : nullptr;
      const pugi::xml_document* properties = documents ? documents->getPropertiesXML() : nullptr;
      int version = -1;
      const pugi::xml_node node =
          properties ? GetOffsetCompensationNode(properties->document_element(), &version) : pugi::xml_node();
      found = definitions.emplace(b, std::pair{node, version}).first;
    }
    const auto& [node, version] = found->second;
    if (node && isChannelAIFeatureSupported(b, c, "OffsetCompensation")) list.read(b, c, node, version, {});
  }
  return korva_trace::logResult(trace, ERR_NONE);
}

}  // namespace

int OffsetCompensationMeasurementTestList::checkDefinition(const pugi::xml_node& element, int formatVersion) const {
  return checkDefinitionNamed(element, "OffsetCompensationMeasurement", formatVersion, false);
}

// --- the run ------------------------------------------------------------------

int OffsetCompensationMeasurement::prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo) {
  std::vector<std::pair<int, int>> pairs;
  for (const int b : selfmeas::expandBoards(boardNo)) {
    if (storedConfigs.find(b) == storedConfigs.end()) continue;
    std::vector<std::int32_t> channels;
    expandAIChannelList(channels, b, channelNo);
    // The host's acquisition keeps its channels: only those it uses are
    // measured.
    for (const int c : channels)
      if (!boardAcquiring(b) || usedChannel(b, c)) pairs.emplace_back(b, c);
  }
  return prepareOffsetTestMap(list, pairs);
}

// Both refusals come before storedConfigs is cleared, so a rejected call leaves a running
// measurement's cases and saved configurations untouched. A board that is already acquiring is no
// reason to refuse here, unlike in SelfCalMeasurement::perform: it is passed to run as
// host-acquired.
int OffsetCompensationMeasurement::performMeasurement(int boardNo, int channelNo) {
  if (!areAllTestsFinished(*this, boardNo)) return korva_trace::logResult(ERR_BOARD_ALREADY_STARTED);
  const std::vector<int> boards = selfmeas::expandBoards(boardNo);
  // Another self-measurement drains the board: its registration is not
  // ours to overwrite.
  for (const int b : boards)
    if (background::isBackgroundMeasurementRegistered(b)) return korva_trace::logResult(ERR_DAQ_ALREADY_STARTED);
  storedConfigs.clear();
  if (korva_trace::logResult(PushBoardConfig(storedConfigs, boardNo)) != ERR_NONE)
    KORVA_LOG(LogDeveloperDebug, "was not able to store away current Board-Configurations - aborting");
  prepareTestMap(testList, boardNo, channelNo);
  std::vector<int> idle, hostAcquired;
  splitBoardsByAcquisitionState(boards, idle, hostAcquired);
  // The idle list is not handed over; run derives it again as the boards that are not in
  // hostAcquired.
  return run(boards, hostAcquired);
}

// The result is ERR_NONE even when a setting is refused: the failure shows in the board's cases,
// which end SetupError, and the setup of other boards can go on.
int OffsetCompensationMeasurement::SetupImplicitAcqProps(HWChecksAITestList& list, int boardno) {
  korva_trace::ExecutorAcqPropsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "OffsetCompensationMeasurement::SetupImplicitAcqProps", list, boardno);
  struct Item {
    const char* szItem;
    const char* value;
  };
  // No sample rate: a board started here keeps the one it has.
  static constexpr Item sMap[] = {{"OperationMode", "Slave"}, {"ExtClk", "False"}, {"ExtTrigger", "False"}};
  const std::string target = fmt::format("BoardId{}/AcqProp", boardno);
  for (const Item& item : sMap) {
    // Codes above 0 count as failures. The first one ends the loop, since the board's cases are
    // finished by then and further settings would serve nothing.
    if (korva_trace::logResult(trace, InternalSetParamStruct_str(target, item.szItem, item.value)) > 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Failed to setup AcquisitionProp:  const char* sMap[i].szItem = '{}' ({}),", item.szItem,
                      static_cast<const void*>(item.szItem));
      list.setFinalStateOfBoard(boardno, kStateSetupError);
      break;
    }
  }
  return korva_trace::logResult(trace, ERR_NONE);
}

// The definition does not fix the range: each case takes the one its channel is set to at this
// moment. A case whose range cannot be queried or parsed ends SetupError by itself, without
// holding up the others.
int OffsetCompensationMeasurement::RetrieveDynamicTestcaseData(hwctestptrvec_t& tests) {
  korva_trace::DynamicTestcaseDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                              "OffsetCompensationMeasurement::RetrieveDynamicTestcaseData", tests);
  for (HWChecksAITestTest* test : tests) {
    std::string range;
    const int rc = korva_trace::logResult(
        InternalGetParamStruct_str(fmt::format("BoardId{}/AI{}", test->board, test->channel), "Range", range));
    // The text is parsed only when the query succeeded; otherwise range would still be empty.
    if (rc > 0 || korva_trace::logResult(test->parseValue(range)) > 0) test->setFinalState(kStateSetupError, -1);
  }
  return korva_trace::logResult(trace, ERR_NONE);
}

// This measurement has no calculation of its own, so a pending Calc case could never be completed
// here and is reported as ERR_HW_TEST.
int OffsetCompensationMeasurement::performcalctests(int board) {
  return testList.getPendingTestOfBoard(board, kOperationCalc).empty() ? ERR_NONE : ERR_HW_TEST;
}

// Host-acquired boards get none of the settings of SetupImplicitAcqProps, because the host's
// acquisition goes on with its own. The ring settings are merely recorded, for the averagers to
// count with.
void OffsetCompensationMeasurement::setupHostAcquiredBoards(HWChecksAITestList& list, const std::vector<int>& boards) {
  korva_trace::OffsetCompensationAppBoardsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                                      "`anonymous-namespace'::setupAvgAdminAppBoards", list, boards);
  recordHostBoardAcqSettings(list, boards);
}

// --- the result document ------------------------------------------------------

bool OffsetCompensationMeasurement::definesCases(int board, int channelNo) {
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board, channelNo);
  std::vector<std::pair<int, int>> pairs;
  for (const int c : channels) pairs.emplace_back(board, c);
  // A separate list keeps the question free of side effects: getResult asks it for each board, and
  // building the cases in testList would wipe out the finished ones.
  OffsetCompensationMeasurementTestList probe;
  prepareOffsetTestMap(probe, pairs);
  return !probe.tests.empty();
}

// Works from the case list alone and touches no board, so it can also be called for a channel
// without cases. Such a channel, or one with several offset cases, gets a Check element with its
// attributes and time but no ID entry.
std::shared_ptr<pugi::xml_document> buildOffsetCompensationCheckXML(int channel, int errorValue,
                                                                    const std::vector<HWChecksAITestTest*>& tests) {
  // Has to run before anything is written: the open cases get their final state here, and both the
  // Passed attribute and the choice of evaluated cases below rely on it.
  const int highest = finishOpenTests(tests, errorValue);
  try {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node check = document->append_child("Check");
    check.append_attribute("Target") = fmt::format("AI{}", channel).c_str();
    check.append_attribute("Type") = "OffsetCompensation";
    check.append_attribute("Passed") = korva_threewire::resultStateText(highest).c_str();
    addDateTimeNodes(check);
    std::vector<const HWChecksAITestTest*> selected;
    for (const HWChecksAITestTest* test : tests)
      if (test->kind == kHwOffsetCompensation) selected.push_back(test);
    // Anything but one case says nothing about the channel's offset.
    if (selected.size() != 1) return document;
    // std::string orders its characters as unsigned bytes.
    std::map<std::string, std::vector<const HWChecksAITestTest*>> groups;
    // The key is the range text, not its value, so "1 V" and "1000 mV" would be different groups.
    // With the single case that gets this far there is one group, written as ID0.
    for (const HWChecksAITestTest* test : selected) groups[test->setValueText].push_back(test);
    int n = 0;
    for (const auto& [range, group] : groups) {
      const HWChecksAITestTest* first = group.front();
      // The highest state in the group decides the entry's Passed text.
      for (const HWChecksAITestTest* test : group)
        if (test->state > first->state) first = test;
      pugi::xml_node entry = check.append_child(fmt::format("ID{}", n++).c_str());
      entry.append_attribute("Device") = "ADC";
      entry.append_attribute("Range") = range.c_str();
      entry.append_attribute("Passed") = korva_threewire::resultStateText(first->state).c_str();
      for (const HWChecksAITestTest* test : group) {
        // A case that ended outside these states, for example in SetupError before measuring, has
        // no value worth showing. Its entry still appears with Range and Passed, but without an
        // OffsetCompensation item.
        const bool evaluated =
            (test->state >= kStateTrue && test->state <= kStateHardwareError) || test->state == kStateFalse;
        if (!evaluated) continue;
        pugi::xml_node item = entry.append_child("OffsetCompensation");
        // A case without a usable limit leaves the attribute out instead of writing a meaningless
        // text.
        if (isValidValueUnit(test->Limit)) item.append_attribute("Limit") = valueUnitToText(test->Limit).c_str();
        item.text() = valueUnitToText(test->resultValue).c_str();
      }
    }
    return document;
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "OffsetCompensation check of AI{} not built: {}", channel, e.what());
    // storeResult answers null with an empty stored document. getResult then leaves the channel
    // out and overallResult does not count it, so an old result is not shown as the new one.
    return nullptr;
  }
}

std::shared_ptr<pugi::xml_document> OffsetCompensationMeasurement::buildCheckXML(
    int, int channel, int errorValue, const std::vector<HWChecksAITestTest*>& tests) {
  return buildOffsetCompensationCheckXML(channel, errorValue, tests);
}

// The results live with the board, not with this object. The reference is good as long as the
// caller holds the board's facet access, as storeResult does through its shared pointer.
ChannelResultStore& OffsetCompensationMeasurement::resultStore(BoardFacetAccess& board) const {
  return board.getOffsetCompensationResults();
}

// --- the self-test singleton ----------------------------------------------------

std::shared_ptr<OffsetCompensationMeasurement> offsetCompensationMeasurementInstance() { return offsetSlot(); }

// A second call keeps the existing object, and with it the cases and saved configurations of a run
// that may still be going on.
void createOffsetCompensationMeasurement() {
  if (!offsetSlot()) offsetSlot() = std::make_shared<OffsetCompensationMeasurement>();
}

// Drops the slot's share only. Whoever holds a copy from offsetCompensationMeasurementInstance
// keeps the object, while the two functions below throw from now on.
void releaseOffsetCompensationMeasurement() { offsetSlot().reset(); }

int performOffsetCompensationMeasurement(int boardNo, int channelNo) {
  return offsetMeasurement().performMeasurement(boardNo, channelNo);
}

int GetOffsetCompensationMeasurementResult(int boardNo, int channelNo, const std::string& channelSegment,
                                           std::string& xml) {
  return offsetMeasurement().getResult(boardNo, channelNo, channelSegment, xml);
}
