// The three-wire line-resistance measurement on the shared run: its test
// map, the range and excitation of its cases, the backup of the previous
// entries and their return, the new entries, the boards the host acquires,
// and its result element and store.
#include "ThreeWireOffsetMeasurement.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BackgroundMeasurement.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BoardRebuild.h"
#include "BoardRings.h"
#include "ErrorMerge.h"
#include "HwTestFacet.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "SelfCal.h"
#include "SelfMeasBackground.h"
#include "SelfTestAI.h"
#include "SelfTestDefinitions.h"
#include "ThreeWireResults.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "XMLSupport.h"
#include "signatures/SelfTestSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr std::uint32_t kMilliampere = 0x00021003;
constexpr std::uint32_t kOhm = 0x00030000;

std::shared_ptr<ThreeWireOffsetMeasurement>& threeWireSlot() {
  static std::shared_ptr<ThreeWireOffsetMeasurement> instance;
  return instance;
}

ThreeWireOffsetMeasurement& threeWire() {
  const std::shared_ptr<ThreeWireOffsetMeasurement>& instance = threeWireSlot();
  if (!instance) throw std::runtime_error("Singleton not instantiated");
  return *instance;
}

std::string channelTarget(int board, int channel) { return fmt::format("BoardId{}/AI{}", board, channel); }

std::shared_ptr<pugi::xml_document> selfCalDocumentOf(int board) {
  const auto facets = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardFacetAccess>(board) : nullptr;
  return facets ? facets->getSelfCalE2PromXML() : nullptr;
}

// "SelfCal/AI<c>" of the board's self-calibration document; null without.
pugi::xml_node channelSelfCalNode(int board, int channel) {
  const std::shared_ptr<pugi::xml_document> document = selfCalDocumentOf(board);
  const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
  return root ? FindNode(root, fmt::format("SelfCal/AI{}", channel)).node() : pugi::xml_node();
}

bool acquiring(int board) { return board >= 0 && board < kBoardPropCount && g_boardProps[board].AcqRunning; }

bool channelUsed(int board, int channel) {
  return channel >= 0 && channel < 32 && g_boardProps[board].AiChnProp[channel].Used == 1;
}

}  // namespace

bool parseSampleRate(const std::string& text, float& rate) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [last, ec] = std::from_chars(begin, end, rate);
  if (ec != std::errc() || last == begin || !std::isfinite(rate) || !(rate > 0.0f)) return false;
  std::string_view rest(last, static_cast<std::size_t>(end - last));
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return rest.empty() || rest == "Hz";
}

void recordHostBoardAcqSettings(HWChecksAITestList& list, const std::vector<int>& boards) {
  for (const int b : boards) {
    std::int32_t blockSize = 0;
    korva_trace::logResult(InternalGetParam_i32(b, CMD_BUFFER_BLOCK_SIZE, &blockSize));
    std::string text;
    korva_trace::logResult(InternalGetParamStruct_str(fmt::format("BoardId{}/AcqProp", b), "SampleRate", text));
    float rate = 0.0f;
    if (!parseSampleRate(text, rate)) {
      // Averaging at no rate would never end, or pass empty.
      KORVA_LOG(LogOnError, "SampleRate of board {} is no number: {}", b, text);
      list.setFinalStateOfBoard(b, kStateSetupError);
      continue;
    }
    const auto rings = getBoardMgr().part<BoardRings>(b);
    if (rings && rings->hasScanDescriptor(0) && rings->getScanSize(0) != 0)
      list.setBoardAcqSettings(b, blockSize, rate);
  }
}

int ThreeWireOffsetMeasurementTestList::checkDefinition(const pugi::xml_node& element, int formatVersion) const {
  return checkDefinitionNamed(element, "ThreeWireInternalLineResistance", formatVersion, false);
}

int prepareTestMap(HWChecksAITestList& list, const std::vector<std::pair<int, int>>& pairs) {
  korva_trace::ThreeWireTestMapTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "`anonymous-namespace'::prepareTestMap", list);
  list.clear();
  std::map<int, std::pair<pugi::xml_node, int>> definitions;
  for (const auto& [b, c] : pairs) {
    auto found = definitions.find(b);
    if (found == definitions.end()) {
      const auto documents = getBoardMgr().isValidBoard(b) ? getBoardMgr().part<BoardDocuments>(b) : nullptr;
      const pugi::xml_document* properties = documents ? documents->getPropertiesXML() : nullptr;
      int version = -1;
      const pugi::xml_node node =
          properties ? GetThreeWireLineResistanceNode(properties->document_element(), &version) : pugi::xml_node();
      found = definitions.emplace(b, std::pair{node, version}).first;
    }
    const auto& [node, version] = found->second;
    if (node) list.read(b, c, node, version, {});
  }
  return korva_trace::logResult(trace, ERR_NONE);
}

// --- temperatures -------------------------------------------------------------

int TemperatureManager::measure(int boardNo) {
  int result = ERR_NONE;
  for (auto [item, texts] : {std::pair{"BaseTemp", &baseTemps_}, std::pair{"ConTemp", &conTemps_}})
    for (const int b : selfmeas::expandBoards(boardNo)) {
      std::string text;
      const int rc = InternalGetParamStruct_str(fmt::format("BoardId{}", b), item, text);
      if (rc == ERR_NONE) {
        (*texts)[b] = text;
        continue;
      }
      korva_trace::logResult(rc);
      texts->erase(b);
      result = rc;
    }
  return result;
}

std::string TemperatureManager::baseBoardTemp(int board) const {
  const auto found = baseTemps_.find(board);
  return found == baseTemps_.end() ? "False" : found->second;
}

std::string TemperatureManager::conPanelTemp(int board) const {
  const auto found = conTemps_.find(board);
  return found == conTemps_.end() ? "False" : found->second;
}

// --- the run ------------------------------------------------------------------

int ThreeWireOffsetMeasurement::prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo) {
  std::vector<std::pair<int, int>> pairs;
  for (const int b : selfmeas::expandBoards(boardNo)) {
    if (storedConfigs.find(b) == storedConfigs.end()) continue;
    std::vector<std::int32_t> channels;
    expandAIChannelList(channels, b, channelNo);
    // The host's acquisition keeps its channels: only those it uses are
    // measured.
    for (const int c : channels)
      if (!acquiring(b) || channelUsed(b, c)) pairs.emplace_back(b, c);
  }
  return ::prepareTestMap(list, pairs);
}

int ThreeWireOffsetMeasurement::performMeasurement(int boardNo, int channelNo) {
  if (!areAllTestsFinished(*this, boardNo)) return korva_trace::logResult(ERR_BOARD_ALREADY_STARTED);
  const std::vector<int> boards = selfmeas::expandBoards(boardNo);
  // Another self-measurement drains the board: its registration is not
  // ours to overwrite.
  for (const int b : boards)
    if (background::isBackgroundMeasurementRegistered(b)) return korva_trace::logResult(ERR_DAQ_ALREADY_STARTED);
  backups.clear();
  storedConfigs.clear();
  if (korva_trace::logResult(PushBoardConfig(storedConfigs, boardNo)) != ERR_NONE)
    KORVA_LOG(LogDeveloperDebug, "was not able to store away current Board-Configurations - aborting");
  if (korva_trace::logResult(temperatures.measure(boardNo)) != ERR_NONE)
    KORVA_LOG(LogDeveloperDebug, "Temperature measurement failed");
  prepareTestMap(testList, boardNo, channelNo);
  for (const int b : boards) moveLineResToBackup(b);
  std::vector<int> idle, hostAcquired;
  splitBoardsByAcquisitionState(boards, idle, hostAcquired);
  return run(boards, hostAcquired);
}

int ThreeWireOffsetMeasurement::RetrieveDynamicTestcaseData(hwctestptrvec_t& tests) {
  korva_trace::DynamicTestcaseDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                              "ThreeWireOffsetMeasurement::RetrieveDynamicTestcaseData", tests);
  for (HWChecksAITestTest* test : tests) {
    const std::string target = channelTarget(test->board, test->channel);
    std::string range;
    const int rc = korva_trace::logResult(InternalGetParamStruct_str(target, "Range", range));
    if (rc > 0 || test->parseValue(range) > 0) {
      test->setFinalState(kStateSetupError, -1);
      continue;
    }
    if (test->kind != kHwLineResistance) continue;
    std::string excitation;
    if (korva_trace::logResult(InternalGetParamStruct_str(target, "Excitation", excitation)) > 0) {
      test->setFinalState(kStateSetupError, -1);
      continue;
    }
    const VALUEUNIT value = parseValueUnit(excitation.c_str());
    if (value.Unit == UNIT_NONE) {
      test->setFinalState(kStateSetupError, -1);
      continue;
    }
    test->auxiliaryValue = value;
  }
  return korva_trace::logResult(trace, ERR_NONE);
}

int ThreeWireOffsetMeasurement::performcalctests(int board) {
  return testList.getPendingTestOfBoard(board, kOperationCalc).empty() ? ERR_NONE : ERR_HW_TEST;
}

void ThreeWireOffsetMeasurement::setupHostAcquiredBoards(HWChecksAITestList& list, const std::vector<int>& boards) {
  korva_trace::ThreeWireAppBoardsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                             "`anonymous-namespace'::setupAvgAdminAppBoards", list, boards);
  recordHostBoardAcqSettings(list, boards);
}

// --- the entries of the self-calibration document ------------------------------

void ThreeWireOffsetMeasurement::moveLineResToBackup(int board) {
  const std::vector<HWChecksAITestTest*> tests = testList.getTestsOfBoard(board);
  auto backup = std::make_shared<pugi::xml_document>();
  pugi::xml_node element = backup->append_child("Backup");
  const std::shared_ptr<pugi::xml_document> document = selfCalDocumentOf(board);
  const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
  if (!tests.empty() && !root) {
    // Nothing can be kept, so nothing may be measured.
    for (HWChecksAITestTest* test : tests) test->setFinalState(kStateSetupError, -1);
    backups[board] = std::make_shared<pugi::xml_document>();
    return;
  }
  for (const HWChecksAITestTest* test : tests) {
    pugi::xml_node previous = FindNode(root, fmt::format("SelfCal/AI{}/ThreeWireLineRes", test->channel)).node();
    if (!previous) continue;
    element.append_child(fmt::format("AI{}", test->channel).c_str()).append_copy(previous);
    previous.parent().remove_child(previous);
  }
  backups[board] = std::move(backup);
}

int ThreeWireOffsetMeasurement::restoreLineResFromBackup(int board, int channel) {
  pugi::xml_node node = channelSelfCalNode(board, channel);
  if (!node) return ERR_INTERNAL_ERROR;
  // What a failed write left of the new entries goes first: the channel
  // holds its previous entries only.
  while (pugi::xml_node partial = node.child("ThreeWireLineRes")) node.remove_child(partial);
  const auto found = backups.find(board);
  pugi::xml_node backup =
      found != backups.end() && found->second ? found->second->document_element() : pugi::xml_node();
  const pugi::xml_node kept = backup.child(fmt::format("AI{}", channel).c_str());
  if (!kept) return ERR_NONE;
  if (std::distance(kept.children().begin(), kept.children().end()) != 1) return ERR_INTERNAL_ERROR;
  node.append_copy(kept.first_child());
  backup.remove_child(kept);
  return ERR_NONE;
}

int ThreeWireOffsetMeasurement::writeLineResEntry(int n, const HWChecksAITestTest& test) {
  pugi::xml_node node = channelSelfCalNode(test.board, test.channel);
  if (!node) return ERR_INTERNAL_ERROR;
  pugi::xml_node entries = node.child("ThreeWireLineRes");
  if (!entries) entries = node.append_child("ThreeWireLineRes");
  pugi::xml_node entry = entries.append_child(fmt::format("ID{}", n).c_str());
  const std::string excitation = korva_threewire::excitationText(test.auxiliaryValue);
  if (excitation.empty()) return ERR_INTERNAL_ERROR;
  entry.append_attribute("Excitation") = excitation.c_str();
  entry.append_attribute("ExcitationUnit") = unitName(kMilliampere);
  entry.text() = korva_threewire::resistanceText(test.resultValue).c_str();
  return ERR_NONE;
}

int ThreeWireOffsetMeasurement::updatee2prom_selfcal(int board, int channel,
                                                     const std::vector<HWChecksAITestTest*>& tests) {
  korva_trace::SelfCalEepromTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                        "ThreeWireOffsetMeasurement::updatee2prom_selfcal", board, channel);
  bool replace = tests.size() == 2;
  for (HWChecksAITestTest* test : tests) {
    if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, -1);
    // A resistance is what goes in: a value of another kind is no result.
    if (test->state == kStateTrue && !isSameUnitKind(test->resultValue, kOhm)) test->setFinalState(kStateFalse, -1);
    replace = replace && test->kind == kHwLineResistance && test->state == kStateTrue;
  }
  if (!replace) {
    korva_trace::logResult(restoreLineResFromBackup(board, channel));
    return korva_trace::logResult(trace, ERR_NONE);
  }
  int result = ERR_NONE;
  int n = 0;
  for (const HWChecksAITestTest* test : tests) {
    result = mergeErrorCode(result, writeLineResEntry(n++, *test));
    if (result > 0) {
      korva_trace::logResult(result);
      korva_trace::logResult(restoreLineResFromBackup(board, channel));
      return korva_trace::logResult(trace, result);
    }
  }
  std::string time, date;
  formatCurrentTimeAndDate(time, date);
  const int admin = korva_trace::logResult(
      SetSelfCalAdminData(board, temperatures.baseBoardTemp(board), temperatures.conPanelTemp(board), date, time));
  return korva_trace::logResult(trace, mergeErrorCode(result, admin));
}

void ThreeWireOffsetMeasurement::abandonCorrections(int board) {
  const auto documents = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardDocuments>(board) : nullptr;
  const int count = documents ? documents->getAIChannelCount() : 0;
  for (int c = 0; c < count; ++c)
    if (!testList.getTestsOfChannel(board, c).empty()) korva_trace::logResult(restoreLineResFromBackup(board, c));
}

// --- the result document ------------------------------------------------------

bool ThreeWireOffsetMeasurement::definesCases(int board, int channelNo) {
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board, channelNo);
  std::vector<std::pair<int, int>> pairs;
  for (const int c : channels) pairs.emplace_back(board, c);
  ThreeWireOffsetMeasurementTestList probe;
  ::prepareTestMap(probe, pairs);
  return !probe.tests.empty();
}

std::shared_ptr<pugi::xml_document> ThreeWireOffsetMeasurement::buildCheckXML(
    int board, int channel, int errorValue, const std::vector<HWChecksAITestTest*>& tests) {
  return korva_threewire::buildThreeWireCheckXML(channel, errorValue, tests, temperatures.baseBoardTemp(board),
                                                 temperatures.conPanelTemp(board));
}

ChannelResultStore& ThreeWireOffsetMeasurement::resultStore(BoardFacetAccess& board) const {
  return board.getThreeWireOffsetResults();
}

// --- the self-test singleton ----------------------------------------------------

std::shared_ptr<ThreeWireOffsetMeasurement> threeWireOffsetMeasurementInstance() { return threeWireSlot(); }

void createThreeWireOffsetMeasurement() {
  if (!threeWireSlot()) threeWireSlot() = std::make_shared<ThreeWireOffsetMeasurement>();
}

void releaseThreeWireOffsetMeasurement() { threeWireSlot().reset(); }

int performThreeWireOffsetMeasurement(int boardNo, int channelNo) {
  return threeWire().performMeasurement(boardNo, channelNo);
}

int GetThreeWireOffsetMeasurementResult(int boardNo, int channelNo, const std::string& channelSegment,
                                        std::string& xml) {
  return threeWire().getResult(boardNo, channelNo, channelSegment, xml);
}
