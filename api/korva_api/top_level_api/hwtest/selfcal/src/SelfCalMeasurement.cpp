// The shared run of the AI self-calibration measurements: the start, the
// block processing of a board, its normal and abnormal end, the storing of
// its results and the result document.
#include "SelfCalMeasurement.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurement.h"
#include "BackgroundMeasurementState.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "ErrorMerge.h"
#include "HwTestFacet.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "SelfMeasBackground.h"
#include "SelfTestAI.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "XMLResults.h"
#include "vmpxi_api_codes.h"
#include "xpugi/serialize.h"

using selfmeas::backgroundStateOf;
using selfmeas::clearBackgroundRegistration;
using selfmeas::expandBoards;
using selfmeas::stopMeasuredBoard;

namespace {

// The stored configuration back, the buffer geometry while the board is
// idle, then the whole board updated.
constexpr std::uint8_t kRestoreFlags = kPopUpdateAll | kPopRestoreBuffer;
constexpr std::uint32_t kMilliseconds = makeUnitCode(UNITKIND_TIME, -3);

// The context travels through the callbacks as void*, so it must have been a SelfCalMeasurement*
// when it was registered. run passes its own this, which has that type; a pointer to a derived
// class passed directly could have another address.
SelfCalMeasurement& measurementOf(void* context) {
  if (!context) throw std::runtime_error("Singleton not instantiated");
  return *static_cast<SelfCalMeasurement*>(context);
}

std::vector<int> channelsOf(int board, int channelNo) {
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board, channelNo);
  return {channels.begin(), channels.end()};
}

// Null when the channel has no result or the stored object is no CheckDocument; the callers treat
// both as not measured.
std::shared_ptr<CheckDocument> storedCheck(const ChannelResultStore& store, int channel) {
  return std::dynamic_pointer_cast<CheckDocument>(getChannelResult(store, channel));
}

}  // namespace

namespace korva_selfcal {

// One step of a board's measurement, registered again for each next step: it evaluates the
// averages, looks for the next pending case, sets it up and arms the board with itself as
// callback. When nothing is pending it finishes the board. run makes the first call directly with
// -1 samples, so that call evaluates nothing and only prepares the first case.
std::int32_t HWTestAIProcessingFunc(void* context, std::int32_t nSamples, void* pDataAcq,
                                    std::int32_t (*fAcquisition)(std::uint64_t, void*),
                                    void (*fError)(void*, std::int32_t, std::int32_t), void* data) {
  auto* record = static_cast<background::AvgDataAcq_tag*>(pDataAcq);
  if (!record) return ERR_INTERNAL_ERROR;
  SelfCalMeasurement& measurement = measurementOf(context);
  HWChecksAITestList& list = measurement.getTestList();
  const int b = record->board;
  if (nSamples > 0) selfmeas::updateTestsFromAverages(list, *record);
  const auto leader = list.getPendingTestOfBoard(b, kOperationMeas);
  if (leader.empty()) return measurement.finishBoard(*record);
  // The code is only logged and the board is armed in any case. A case that ended during its setup
  // is no longer pending, so the following step moves on to the next one.
  korva_trace::logResult(measurement.setupnextMeasTest(list, b, leader.front(), record));
  selfmeas::armBoard(b, *record, &HWTestAIProcessingFunc, context, fError, data, fAcquisition);
  return ERR_NONE;
}

// The argument order differs from the processing function: data comes first and must be the
// measurement, which run passes as the last argument of its first step.
void AbnormalBackgroundTermination(void* data, std::int32_t board, std::int32_t code) {
  KORVA_LOG(LogDeveloperDebug, "Abnormal Termination called");
  measurementOf(data).abandonBoard(board, code);
}

}  // namespace korva_selfcal

// Default for measurements without calculated cases. finishBoard calls the override before it
// stores, so that calculated cases have their values when the documents are built.
int SelfCalMeasurement::performcalctests(int) { return ERR_NONE; }

// The normal end of a board. The order matters: the registration goes first, then a board started
// here is stopped, and its configuration returns only after that, because the buffer geometry can
// be put back only while the board is idle. Storing comes last.
int SelfCalMeasurement::finishBoard(background::AvgDataAcq_tag& record) {
  const int b = record.board;
  korva_trace::logResult(performcalctests(b));
  KORVA_LOG(LogDeveloperDebug, "All Tests run for Board int boardno = {},", b);
  BackgroundMeasurementState& block = backgroundStateOf(b);
  // A master whose group still runs keeps draining it; it is stopped,
  // restored and stored once the last of them has left.
  if (!block.otherBoards().empty()) return ERR_NONE;
  clearBackgroundRegistration(block);
  // callerFlag is true for boards started by run. A host-acquired board is not stopped; it goes on
  // acquiring and gets just its channels back.
  if (record.callerFlag) {
    if (korva_trace::logResult(stopMeasuredBoard(b)) > 0)
      KORVA_LOG(LogDeveloperDebug, "Unable to stop Board int boardno = {},", b);
    selfmeas::leaveDrainingGroup(b);
  }
  restoreBoard(b, record.callerFlag);
  korva_trace::logResult(storeResult(b, -1, true));
  return ERR_NONE;
}

// The abnormal end, reached from the error callback, from a failed start and from an exception in
// run. Unlike finishBoard it does not wait for the group: the other boards are stopped as well. No
// corrections are written and the previous ones are put back, yet the results are stored, so that
// a later query shows the error.
void SelfCalMeasurement::abandonBoard(int board, int code) {
  BackgroundMeasurementState& block = backgroundStateOf(board);
  // Copied before the list is cleared, as the loop still needs the members.
  const std::vector<std::int32_t> group = block.otherBoards();
  block.clearOtherBoards();
  for (const std::int32_t g : group) stopMeasuredBoard(g);
  const bool startedHere = background::getBackgroundAvgState(board).callerFlag;
  if (startedHere && board < kBoardPropCount && g_boardProps[board].AcqRunning) stopMeasuredBoard(board);
  clearBackgroundRegistration(block);
  selfmeas::leaveDrainingGroup(board);
  // The cases the end cut short carry its code; nothing half measured
  // reaches the self-calibration document.
  for (HWChecksAITestTest* test : getTestList().getTestsOfBoard(board))
    if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, code);
  abandonCorrections(board);
  korva_trace::logResult(storeResult(board, code, false));
  restoreBoard(board, startedHere);
}

// A board started here was reconfigured as a whole and gets everything back. On a board the host
// acquires only the channels are restored, because its buffer is in use.
void SelfCalMeasurement::restoreBoard(int board, bool startedHere) {
  PopBoardConfig(storedConfigs, board, startedHere ? kRestoreFlags : std::uint8_t{kPopUpdateChannels});
}

// First the corrections of all channels, then the check documents, then a single write to the
// board. The corrections receive the cases as changeable pointers, so a case that fails while its
// correction is written is already reported as failed in its document. Failures are merged and do
// not keep the remaining channels from being handled.
int SelfCalMeasurement::storeResult(int board, int errorValue, bool withCorrections) {
  const auto documents = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardDocuments>(board) : nullptr;
  const auto facets = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardFacetAccess>(board) : nullptr;
  if (!documents || !facets) return ERR_INTERNAL_ERROR;
  HWChecksAITestList& list = getTestList();
  const int count = documents->getAIChannelCount();
  int result = ERR_NONE;
  if (withCorrections)
    for (int channel = 0; channel < count; ++channel) {
      const auto tests = list.getTestsOfChannel(board, channel);
      if (!tests.empty())
        result = mergeErrorCode(result, korva_trace::logResult(updateCorrections(board, channel, tests)));
    }
  ChannelResultStore& store = resultStore(*facets);
  // Corrections cover all the board's channels, while the store has a fixed number of slots;
  // channels beyond them get no result document.
  for (int channel = 0; channel < std::min(count, kChannelResultSlots); ++channel) {
    const auto tests = list.getTestsOfChannel(board, channel);
    // Depending on the measurement, a channel without cases either keeps its earlier result or has
    // it replaced by a document built from an empty list.
    if (tests.empty() && keepsUnmeasuredResults()) continue;
    const std::shared_ptr<pugi::xml_document> built = buildCheckXML(board, channel, errorValue, tests);
    auto stored = std::make_shared<CheckDocument>();
    // reset copies the built document. If none could be built, the empty one is stored and
    // replaces the old result.
    if (built) stored->document.reset(*built);
    setChannelResult(store, channel, std::move(stored));
  }
  // The document goes to the board only if this run had cases on it and no correction failed, so a
  // partly updated document is not made permanent. An abandoned board never gets here with
  // withCorrections set.
  if (withCorrections && writesSelfCalDocument() && !list.getTestsOfBoard(board).empty() && result < 1)
    result = mergeErrorCode(
        result, korva_trace::logResult(InternalSetParam_i32(board, CMD_BOARD_BASEEEPROM_SELFCAL_WRITE, 0, true)));
  return result;
}

// Start for measurements that need idle boards: one acquiring board, or one whose state cannot be
// read, refuses the whole call. The checks come before storedConfigs is cleared, so a refusal
// changes nothing.
int SelfCalMeasurement::perform(int boardNo, int channelNo) {
  if (!areAllTestsFinished(*this, boardNo)) return korva_trace::logResult(ERR_BOARD_ALREADY_STARTED);
  const std::vector<int> boards = expandBoards(boardNo);
  // Another self-measurement drains the board: its registration is not
  // ours to overwrite.
  for (const int b : boards)
    if (background::isBackgroundMeasurementRegistered(b)) return korva_trace::logResult(ERR_DAQ_ALREADY_STARTED);
  for (const int b : boards) {
    std::int32_t state = 0;
    const int rc = InternalGetParam_i32(b, CMD_ACQ_STATE, &state);
    if (rc > 0 || state != 0) return korva_trace::logResult(ERR_BOARD_ALREADY_STARTED);
  }
  storedConfigs.clear();
  if (korva_trace::logResult(PushBoardConfig(storedConfigs, boardNo)) != ERR_NONE)
    KORVA_LOG(LogDeveloperDebug, "was not able to store away current Board-Configurations - aborting");
  // Leaving here is still simple: no board has been set up, armed or started yet.
  if (const int rc = korva_trace::logResult(prepareTestMap(getTestList(), boardNo, channelNo)); rc != ERR_NONE) {
    KORVA_LOG(LogDeveloperDebug, "generation of Test-Tree for System failed");
    return rc;
  }
  return run(boards);
}

// Boards without cases are restored and stored at once; the others are set up, armed and, unless
// the host runs them, started. With boards 0 and 1, both with cases, and board 1 acquired by the
// host, idle is {0}, withTests is {0, 1} and armed is {0}.
int SelfCalMeasurement::run(const std::vector<int>& boards, const std::vector<int>& hostAcquired) {
  HWChecksAITestList& list = getTestList();
  const auto isHostAcquired = [&hostAcquired](int b) {
    return std::find(hostAcquired.begin(), hostAcquired.end(), b) != hostAcquired.end();
  };
  std::vector<int> idle;
  std::vector<int> withTests;
  for (const int b : boards) {
    if (!isHostAcquired(b)) idle.push_back(b);
    if (!list.getTestsOfBoard(b).empty()) {
      withTests.push_back(b);
      continue;
    }
    restoreBoard(b, !isHostAcquired(b));
    korva_trace::logResult(storeResult(b, -1, true));
  }
  try {
    if (!idle.empty()) korva_trace::logResult(setupAcquisition(list, idle, resetsIdleBoards()));
    setupHostAcquiredBoards(list, hostAcquired);
    // A board whose preparation ended all its cases is finished here, so
    // that it too is restored and stored.
    for (const int b : withTests) {
      // The flag becomes the record's callerFlag, which later decides whether finishBoard and
      // abandonBoard stop the board and how much of its configuration they restore.
      background::AvgDataAcq_tag& record = selfmeas::freshAveragingState(b, !isHostAcquired(b));
      korva_trace::logResult(korva_selfcal::HWTestAIProcessingFunc(
          this, -1, &record, &background::BackgroundAvgAcq_v2, &korva_selfcal::AbnormalBackgroundTermination, this));
    }
    // Only a board still measured is started: one that finished while it
    // was armed has been restored already.
    std::vector<int> armed;
    for (const int b : withTests)
      if (!isHostAcquired(b)) armed.push_back(b);
    // A board that cannot be started is abandoned through the callback, which ends its open cases
    // with the start's error code.
    const std::vector<int> measured =
        selfmeas::startArmedBoards(armed, [this](int b, int code) { abandonBoard(b, code); });
    selfmeas::drainBoards(hostAcquired, idle, measured);
    return ERR_NONE;
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "AI self-calibration ended: {}", e.what());
    // Covers host-acquired boards too, so that no registration is left pointing to this run. Cases
    // that are still open end with ERR_INTERNAL_ERROR.
    for (const int b : withTests) abandonBoard(b, ERR_INTERNAL_ERROR);
    return ERR_INTERNAL_ERROR;
  }
}

// Collects one Passed text per selected channel and merges them; a channel without stored result
// adds the caller's text for unmeasured ones. If no text is left, as with empty documents only,
// the answer is "NA".
std::string SelfCalMeasurement::overallResult(int board, int channelNo, const char* unmeasured) {
  const auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  std::vector<std::string> passed;
  for (const int c : channelsOf(board, channelNo)) {
    const std::shared_ptr<CheckDocument> stored = facets ? storedCheck(resultStore(*facets), c) : nullptr;
    if (!stored) {
      passed.emplace_back(unmeasured);
      continue;
    }
    // A document without element says nothing about the board.
    if (const pugi::xml_node root = stored->document.document_element())
      passed.emplace_back(root.attribute("Passed").value());
  }
  return passed.empty() ? "NA" : getOverallResult(passed);
}

// Answers in one of two forms: the boards' stored check documents once everything has ended,
// otherwise just the estimated remaining time as EstDuration. It starts nothing and can be called
// repeatedly while a run goes on.
int SelfCalMeasurement::getResult(int boardNo, int channelNo, const std::string& channelSegment, std::string& xml) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child(resultRoot());
  const std::vector<int> boards = expandBoards(boardNo);
  // A board whose last cases ended in their setup still waits for its step
  // to end: its results are not stored before.
  const bool registered = std::any_of(boards.begin(), boards.end(), [this](int b) {
    const BackgroundMeasurementState& block = backgroundStateOf(b);
    // Both comparisons are needed: all measurements of this kind register the same function and
    // differ only in their context.
    return block.completionCallback() == &korva_selfcal::HWTestAIProcessingFunc && block.completionContext() == this;
  });
  if (!registered && areAllTestsFinished(*this, boardNo)) {
    for (const int b : boards) {
      const auto identity = getBoardMgr().part<BoardIdentity>(b);
      const auto documents = getBoardMgr().part<BoardDocuments>(b);
      const auto facets = getBoardMgr().part<BoardFacetAccess>(b);
      pugi::xml_node element = root.append_child(fmt::format("BoardId{}", b).c_str());
      element.append_attribute("BrdName") = identity ? identity->getDisplayName().c_str() : "";
      element.append_attribute("Slot") = documents ? documents->getSlotNoString().c_str() : "SlotNo Failed";
      element.append_attribute("SerialNumber") = facets ? facets->getSerialNumberFromE2Prom().c_str() : "";
      // channelNo counts only if the caller named a channel segment; otherwise the selector 100000
      // is expanded instead.
      const int channels = channelSegment.empty() ? 100000 : channelNo;
      // Tells a channel that could be measured but was not ("Undone") from one on a board whose
      // definition gives no case for the selection ("NA").
      const char* unmeasured = definesCases(b, channels) ? "Undone" : "NA";
      element.append_attribute("Passed") = overallResult(b, channels, unmeasured).c_str();
      for (const int c : channelsOf(b, channels)) {
        const std::shared_ptr<CheckDocument> stored = facets ? storedCheck(resultStore(*facets), c) : nullptr;
        if (stored) {
          // A copy, since the stored document stays in the board's store for later queries.
          if (const pugi::xml_node check = stored->document.document_element()) element.append_copy(check);
          continue;
        }
        pugi::xml_node check = element.append_child("Check");
        check.append_attribute("Target") = fmt::format("AI{}", c).c_str();
        check.append_attribute("Type") = checkType();
        if (checkTest()) check.append_attribute("Test") = checkTest();
        check.append_attribute("Passed") = unmeasured;
      }
    }
  } else {
    // Adds the preparation and measuring times of the unfinished cases, skipping invalid ones: two
    // open cases with 100 ms and 400 ms each give 1000 ms. If all cases have ended and only the
    // registration remains, the sum stays 0.
    VALUEUNIT sum{0.0f, kMilliseconds};
    for (const HWChecksAITestTest* test : getTestList().getTestsOfBoards(boards))
      if (test->state <= kStateRunning)
        for (const VALUEUNIT& time : {test->PreTime, test->MeasTime})
          if (isValidValueUnit(time)) sum = addValueUnits(sum, time);
    if (isValidValueUnit(sum)) sum = convertValueUnit(sum, kMilliseconds);
    root.append_attribute("EstDuration") = formatValueUnit(sum).c_str();
  }
  xml = xpugi::toString(root, false);
  return ERR_NONE;
}
