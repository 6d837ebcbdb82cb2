// The gain self-adjustment on the shared run: its test map, its composed
// ranges, its factors into the board's self-calibration document, its
// result element and store, and its place in the self-test singleton.
#include "SelfJustageAI.h"

#include <fmt/format.h>

#include <stdexcept>

#include "AiChannelAccess.h"
#include "AiSelfTestExecutors.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardRebuild.h"
#include "CalAccess.h"
#include "GainErrors.h"
#include "GainFactors.h"
#include "HwTestFacet.h"
#include "KorvaBoardMgr.h"
#include "OffsetCompensationMeasurement.h"
#include "SelfCal.h"
#include "SelfMeasBackground.h"
#include "SelfTestAI.h"
#include "SelfTestDefinitions.h"
#include "ThreeWireOffsetMeasurement.h"
#include "TraceResultLog.h"
#include "vmpxi_api_codes.h"

namespace {

// The 4130 LV's: its 100 V and 50 V ranges are composed.
constexpr int kDividedRangesArchetype = 1;

std::shared_ptr<SelfJustageAI>& instanceSlot() {
  static std::shared_ptr<SelfJustageAI> instance;
  return instance;
}

SelfJustageAI& self() {
  const std::shared_ptr<SelfJustageAI>& instance = instanceSlot();
  if (!instance) throw std::runtime_error("Singleton not instantiated");
  return *instance;
}

// The board item's text; `failed` when it cannot be read.
std::string boardText(int board, const char* item, const char* failed) {
  std::string text;
  return InternalGetParamStruct_str(fmt::format("BoardId{}", board), item, text) == ERR_NONE ? text : failed;
}

// The "Gain" node of the range in the board's self-calibration document:
// the range's id from the channel's calibration method of the base
// document.
int gainNodeOf(int board, int channel, const VALUEUNIT& range, pugi::xml_node& gain) {
  gain = pugi::xml_node();
  const auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  const std::shared_ptr<pugi::xml_document> base = facets ? facets->getBaseE2PromXML() : nullptr;
  const std::shared_ptr<pugi::xml_document> selfCal = facets ? facets->getSelfCalE2PromXML() : nullptr;
  if (!base || !selfCal) {
    KORVA_LOG(LogOnError, "No calibration documents on board {}", board);
    return korva_trace::logResult(ERR_INTERNAL_ERROR);
  }
  const auto backendAccess = getBoardMgr().part<BoardBackendAccess>(board);
  const auto backends = backendAccess ? backendAccess->getBackends() : nullptr;
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const pugi::xml_node ranges =
      access ? access->getCalMethodNode(channel, base->document_element()).child("Range") : pugi::xml_node();
  return korva_selfjustage::findSelfCalGainNode(ranges, selfCal->document_element(), channel, range, gain);
}

}  // namespace

int SelfJustageAI::prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo) {
  list.clear();
  for (const int b : selfmeas::expandBoards(boardNo)) {
    if (storedConfigs.find(b) == storedConfigs.end()) continue;
    const auto documents = getBoardMgr().part<BoardDocuments>(b);
    const pugi::xml_document* properties = documents ? documents->getPropertiesXML() : nullptr;
    int version = 0;
    const pugi::xml_node definition =
        properties ? GetGainSelfJustageNode(properties->document_element(), version) : pugi::xml_node();
    if (!definition) continue;
    std::vector<std::int32_t> channels;
    expandAIChannelList(channels, b, channelNo);
    for (const int c : channels) list.read(b, c, definition, version, {});
  }
  return ERR_NONE;
}

int SelfJustageAI::performcalctests(int board) {
  int result = ERR_NONE;
  const auto identity = getBoardMgr().part<BoardIdentity>(board);
  for (;;) {
    const auto pending = testList.getPendingTestOfBoard(board, kOperationCalc);
    if (pending.empty()) return result;
    HWChecksAITestTest& test = *pending.front();
    const auto measured = testList.getTestsOfChannelInPhase(board, test.channel, kOperationMeas);
    result = identity && identity->getArchetype() == kDividedRangesArchetype
                 ? korva_41xx_gainerrors::calcGainErrorForRange(test, measured)
                 : ERR_INTERNAL_ERROR;
    if (result > 0) korva_trace::logResult(result);
    // Every round ends the case it took.
    if (result > 0 || test.isPending()) test.setFinalState(kStateSetupError, -1);
  }
}

int SelfJustageAI::updatee2prom_selfcal(int board, int channel, const std::vector<HWChecksAITestTest*>& tests) {
  for (HWChecksAITestTest* test : tests) {
    if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, -1);
    if (test->kind != kHwGain) continue;
    pugi::xml_node gain;
    if (gainNodeOf(board, channel, test->setValue, gain) != ERR_NONE) continue;
    korva_selfjustage::updateGainFactor(*test, gain);
  }
  std::string time, date;
  formatCurrentTimeAndDate(time, date);
  return SetSelfCalAdminData(board, boardText(board, "BaseTemp", ""), boardText(board, "ConTemp", ""), date, time);
}

std::shared_ptr<pugi::xml_document> SelfJustageAI::buildCheckXML(int board, int channel, int errorValue,
                                                                 const std::vector<HWChecksAITestTest*>& tests) {
  return korva_selfjustage::buildSelfJustageCheckXML(channel, errorValue, tests, boardText(board, "BaseTemp", "False"),
                                                     boardText(board, "ConTemp", "False"));
}

ChannelResultStore& SelfJustageAI::resultStore(BoardFacetAccess& board) const { return board.getSelfJustageResults(); }

// --- the self-test singleton ----------------------------------------------------

std::shared_ptr<SelfJustageAI> selfJustageAIInstance() { return instanceSlot(); }

int createSelfCalAISingleton() {
  const int rc = createSelfTestAISingleton();
  if (!instanceSlot()) instanceSlot() = std::make_shared<SelfJustageAI>();
  createThreeWireOffsetMeasurement();
  createOffsetCompensationMeasurement();
  return rc;
}

int releaseSelfCalAISingleton() {
  instanceSlot().reset();
  releaseThreeWireOffsetMeasurement();
  releaseOffsetCompensationMeasurement();
  return releaseSelfTestAISingleton();
}

int GetSelfJustageResult(int boardNo, int channelNo, const std::string& channelSegment, std::string& xml) {
  return self().getResult(boardNo, channelNo, channelSegment, xml);
}

namespace {

// The self tests' executors with the self-calibration measurements joined.
class SelfCalAIExecutors final : public IfSelfTestAI {
 public:
  explicit SelfCalAIExecutors(std::shared_ptr<IfSelfTestAI> selfTests) : selfTests_(std::move(selfTests)) {}

  int performHWCheckAI(int board, int channel, int selection) override {
    return selfTests_->performHWCheckAI(board, channel, selection);
  }
  int performHWCheckRangeAI(int board, int channel, int selection) override {
    return selfTests_->performHWCheckRangeAI(board, channel, selection);
  }
  int performModeChecks(ModeCheckExecutor executor, int board, int channel) override {
    return selfTests_->performModeChecks(executor, board, channel);
  }
  int performSelfJustageAI(int board, int channel) override { return self().performSelfJustageAI(board, channel); }
  int performThreeWireOffsetMeasurement(int board, int channel) override {
    return ::performThreeWireOffsetMeasurement(board, channel);
  }
  int performOffsetCompensationMeasurement(int board, int channel) override {
    return ::performOffsetCompensationMeasurement(board, channel);
  }
  int getThreeWireOffsetMeasurementResult(int board, int channel, const std::string& keyword,
                                          std::string& result) override {
    return GetThreeWireOffsetMeasurementResult(board, channel, keyword, result);
  }
  int getOffsetCompensationMeasurementResult(int board, int channel, const std::string& keyword,
                                             std::string& result) override {
    return GetOffsetCompensationMeasurementResult(board, channel, keyword, result);
  }
  std::vector<RangeCheckCase> rangeCheckCases() override { return selfTests_->rangeCheckCases(); }

 private:
  std::shared_ptr<IfSelfTestAI> selfTests_;
};

}  // namespace

int selfCalAIExecutors(std::shared_ptr<IfSelfTestAI>& executors) {
  std::shared_ptr<IfSelfTestAI> selfTests;
  const int rc = selfTestAIExecutors(selfTests);
  executors = selfTests && instanceSlot() ? std::make_shared<SelfCalAIExecutors>(std::move(selfTests)) : nullptr;
  return rc;
}
