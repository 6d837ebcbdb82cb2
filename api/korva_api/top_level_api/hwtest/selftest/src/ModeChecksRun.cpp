// The run of a bridge mode check: the start, the step function that each
// completed average of a registered board calls, a board's end, normal or
// abnormal, and the publication of its channel documents.
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurement.h"
#include "BackgroundMeasurementState.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "HwTestFacet.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ModeChecksAI.h"
#include "NumericDispatch.h"
#include "PropertyTable.h"
#include "SelfMeasBackground.h"
#include "SelfMeasRun.h"
#include "TraceResultLog.h"
#include "signatures/SelfTestSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

// The stored configuration back; a board the run acquired on gets its ring
// geometry back too, so that it reads as before the run.
constexpr std::uint8_t kRestoreTestBoard = kPopUpdateAll | kPopRestoreBuffer;

using selfmeas::backgroundStateOf;
using selfmeas::expandBoards;
using selfmeas::stopMeasuredBoard;

bool contains(const std::vector<int>& boards, int board) {
  return std::find(boards.begin(), boards.end(), board) != boards.end();
}

// The restore works on a copy: a board's entry stays for a later end of
// the same board (a failed stop, an abnormal end after the last step).
void restoreBoard(ModeChecksAI& mc, int board, bool testBoard) {
  _mBoardConfig copy = mc.storedConfigs;
  if (copy.find(board) == copy.end()) return;
  if (testBoard)
    PopBoardConfig(copy, board, kRestoreTestBoard);
  else
    PopBoardConfigHWTests(copy, board, true);
}

void endOpenCases(ModeChecksAI& mc, int board, int code) {
  for (ModeChecksAITestTest* test : mc.testList.getTestsOfBoard(board))
    if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, code);
}

int finishBoard(ModeChecksAI& mc, background::AvgDataAcq_tag& record) {
  const int b = record.board;
  korva_trace::logResult(mc.performcalctests(b));
  KORVA_LOG(LogDeveloperDebug, "All Tests run for Board int boardno = {},", b);
  BackgroundMeasurementState& block = backgroundStateOf(b);
  // A master stays registered while boards it drains still measure; its
  // next completed average brings it here again.
  const bool drainsOthers = !block.otherBoards().empty();
  if (!drainsOthers) selfmeas::clearBackgroundRegistration(block);
  if (!record.callerFlag) {
    restoreBoard(mc, b, false);
    mc.storeBoardResults(b);
    return ERR_NONE;
  }
  if (!drainsOthers) {
    KORVA_LOG(LogDeveloperDebug, "No other boards relying on {} - Will stop it.", b);
    const int rc = stopMeasuredBoard(b);
    // A board that finished while it was armed was never started: it gets
    // its configuration back all the same.
    if (rc > 0 && b < kBoardPropCount && g_boardProps[b].AcqRunning)
      KORVA_LOG(LogDeveloperDebug, "Unable to stop Board {}", b);
    else
      restoreBoard(mc, b, true);
  }
  selfmeas::leaveDrainingGroup(b);
  mc.storeBoardResults(b);
  return ERR_NONE;
}

}  // namespace

std::int32_t ModeChecksProcessingFunc(void* context, std::int32_t reason, void* pDataAcq,
                                      std::int32_t (*fAcquisition)(std::uint64_t, void*),
                                      void (*fError)(void*, std::int32_t, std::int32_t), void* data) {
  auto* mc = static_cast<ModeChecksAI*>(context);
  if (!mc) return korva_trace::logResult(ERR_HW_TEST);
  auto* record = static_cast<background::AvgDataAcq_tag*>(pDataAcq);
  if (!record) return korva_trace::logResult(ERR_INTERNAL_ERROR);
  const int b = record->board;
  if (reason > 0) korva_trace::logResult(mc->ProcessingUpdateResults(*record));
  const auto leader = mc->testList.getPendingTestOfBoard(b, kOperationMeas);
  if (leader.empty()) return finishBoard(*mc, *record);
  korva_trace::logResult(mc->setupnextMeasTest(mc->testList, b, leader.front(), record));
  selfmeas::armBoard(b, *record, &ModeChecksProcessingFunc, mc, fError, data, fAcquisition);
  return ERR_NONE;
}

namespace mode_checks {

void AbnormalBackgroundTermination(void* data, std::int32_t board, std::int32_t code) {
  KORVA_LOG(LogDeveloperDebug, "Abnormal Termination called");
  BackgroundMeasurementState& block = backgroundStateOf(board);
  const std::vector<std::int32_t> slaves = block.otherBoards();
  block.clearOtherBoards();
  // Each slave still registered ends through here in turn.
  for (const std::int32_t s : slaves) stopMeasuredBoard(s);
  auto* mc = static_cast<ModeChecksAI*>(data);
  const bool ours = background::getBackgroundAvgState(board).callerFlag;
  // Only a board the run started is the run's to stop: a host's own
  // acquisition stays as the host left it.
  if (ours && board < kBoardPropCount && g_boardProps[board].AcqRunning) stopMeasuredBoard(board);
  selfmeas::clearBackgroundRegistration(block);
  if (!mc) return;
  endOpenCases(*mc, board, code);
  restoreBoard(*mc, board, ours);
  mc->storeBoardResults(board);
}

}  // namespace mode_checks

int ModeChecksAI::storeBoardResults(int board) {
  const auto documents = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardDocuments>(board) : nullptr;
  const auto facets = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardFacetAccess>(board) : nullptr;
  if (!documents || !facets) return ERR_NONE;
  const std::string base = readBaseTemp(board), con = readConTemp(board);
  ChannelResultStore& store = getResultStore(*facets);
  const int count = documents->getAIChannelCount();
  for (int channel = 0; channel < count && channel < kChannelResultSlots; ++channel) {
    const std::shared_ptr<pugi::xml_document> built =
        buildModeCheckChannelXML(board, channel, testList.getTestsOfChannel(board, channel), base, con);
    auto stored = std::make_shared<CheckDocument>();
    if (built) stored->document.reset(*built);
    setChannelResult(store, channel, std::move(stored));
  }
  return ERR_NONE;
}

int setupAvgAdminAppBoards(ModeChecksAITestList& testlist, const std::vector<int>& appboards_vec) {
  korva_trace::ModeCheckAppBoardsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "setupAvgAdminAppBoards", testlist,
                                             appboards_vec);
  selfmeas_run::recordAppBoardAcqSettings(testlist, appboards_vec);
  return ERR_NONE;
}

int ModeChecksAI::performModeChecks(int nBoardNo, int nChannelNo) {
  for (int b = 0; b < selfmeas_run::kMaxBoardIndex && getBoardMgr().isValidBoard(b); ++b) {
    if (!background::isBackgroundMeasurementRegistered(b)) continue;
    KORVA_LOG(LogDeveloperDebug, "Tried to start a Mode-Check, while one is in progress");
    return korva_trace::logResult(ERR_DAQ_ALREADY_STARTED);
  }
  temperatures.clear();
  channelExcitations.clear();
  channelRanges.clear();
  excitationUnits.clear();
  storedConfigs.clear();
  if (korva_trace::logResult(PushBoardConfig(storedConfigs, nBoardNo)) != ERR_NONE)
    KORVA_LOG(LogDeveloperDebug, "was not able to store away current Board-Configurations - aborting");
  if (korva_trace::logResult(getBoardTemperatures(nBoardNo)) != ERR_NONE)
    KORVA_LOG(LogDeveloperDebug, "GetBoardTemperatures failed");
  if (const int rc = korva_trace::logResult(prepareTestMap(testList, nBoardNo, nChannelNo)); rc != ERR_NONE) {
    KORVA_LOG(LogDeveloperDebug, "generation of Test-Tree for System failed");
    return rc;
  }
  const std::vector<int> boards = expandBoards(nBoardNo);
  std::vector<int> withTests;
  for (const int b : boards) {
    if (!testList.getTestsOfBoard(b).empty()) {
      withTests.push_back(b);
      continue;
    }
    restoreBoard(*this, b, false);
    korva_trace::logResult(storeBoardResults(b));
  }
  std::vector<int> idle, app;
  try {
    splitBoardsByAcquisitionState(boards, idle, app);
    korva_trace::logResult(setupAcquisition(testList, idle, false));
    korva_trace::logResult(setupAvgAdminAppBoards(testList, app));
    for (const int b : boards) {
      if (testList.getPendingTestsOfBoards({b}).empty()) continue;
      background::AvgDataAcq_tag& record = selfmeas::freshAveragingState(b, contains(idle, b));
      korva_trace::logResult(ModeChecksProcessingFunc(this, -1, &record, &background::BackgroundAvgAcq_v2,
                                                      &mode_checks::AbnormalBackgroundTermination, this));
    }
    // Only a board still registered is started: one that finished while it
    // was armed has been restored and published already.
    const std::vector<int> measured = selfmeas::startArmedBoards(idle, [&](int b, int rc) {
      endOpenCases(*this, b, rc);
      restoreBoard(*this, b, true);
      storeBoardResults(b);
    });
    selfmeas::drainBoards(app, idle, measured);
    return ERR_NONE;
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "Mode check ended: {}", e.what());
    for (const int b : withTests) {
      BackgroundMeasurementState& block = backgroundStateOf(b);
      if (block.completionCallback() == &ModeChecksProcessingFunc) {
        selfmeas::clearBackgroundRegistration(block);
        block.clearOtherBoards();
      }
      const bool testBoard = contains(idle, b);
      if (testBoard && b < kBoardPropCount && g_boardProps[b].AcqRunning) stopMeasuredBoard(b);
      endOpenCases(*this, b, ERR_INTERNAL_ERROR);
      restoreBoard(*this, b, testBoard);
      storeBoardResults(b);
    }
    return korva_trace::logResult(ERR_INTERNAL_ERROR);
  }
}
