// The run of a balance check: the start (one check at a time), the saved
// board configurations, the set-up and start of the boards, the background
// processing that steps each board from round to round, and the end of a
// board's part in the check, normal, abnormal or cancelled.
//
// Everything runs under the API lock: the start in its exported call, the
// processing in the free-samples hook of the board's ring.
#include <fmt/format.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurement.h"
#include "BackgroundMeasurementState.h"
#include "BalanceChecksAI.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "CommandCodes.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "SavedBoardConfigs.h"
#include "ScanDescriptor.h"
#include "TraceResultLog.h"
#include "signatures/CommandSignatures.h"
#include "signatures/SharedSignatures.h"

namespace balance {

namespace {

// Given as nBoardNo this stands for all boards, so averagingFits tests the ring of each one
// instead of a single board's.
constexpr int kAllBoards = 100010;
constexpr int kAllChannels = 100000;
constexpr int kMaxBoardIndex = 128;
// Has to agree with the "SampleRate" text that setupAcquisition writes. averagingFits uses this
// number to judge the averaging time before a board is touched, so a different text would make it
// test the wrong block size.
constexpr int kCheckSampleRate = 30000;
constexpr int kCheckBlockCount = 50;
// Restores the buffer geometry (while the board does not acquire) and
// updates the whole board.
constexpr std::uint8_t kRestoreFlags = kPopUpdateAll | kPopRestoreBuffer;

_mBoardConfig& configStore() { return balanceConfigStore(); }

BackgroundMeasurementState& blockOf(int board) {
  return getBoardMgr().getBoard(board)->getBackgroundMeasurementState();
}

std::string runBoardTarget(int board) { return fmt::format("BoardId{}", board); }

// "SampleRate" of the board's acquisition target read as a float (a unit
// after the number is allowed); false when the text starts with no number.
bool readSampleRate(int board, float& rate) {
  // The rate is read back from the board instead of using kCheckSampleRate, because a board that
  // was already acquiring keeps its own rate and its scans must be counted at that one.
  std::string text;
  if (InternalGetParamStruct_str(runBoardTarget(board) + "/AcqProp", "SampleRate", text) != ERR_NONE) return false;
  // "30000 Hz" gives 30000, while a text that starts with letters makes sscanf return 0 and the
  // read fail. The isfinite test is needed because %f also accepts "nan" and "inf", which cannot
  // be turned into a scan count.
  return std::sscanf(text.c_str(), "%f", &rate) == 1 && std::isfinite(rate);
}

// The board's remaining cases end: those picked for the round that could
// not be measured as set-up errors, the others as not performed, so that
// the board's part ends and its documents tell why. Without a round picked
// yet (the board could not be armed at all), the round it would have
// measured first is picked.
void abandonBoardCases(int board) {
  BalanceBoardEntry* entry = findBoardTestEntry(board);
  if (!entry) return;
  bool picked = false;
  for (const auto& [c, channel] : entry->channels)
    for (const BalanceRangeGroup& group : channel.rangeGroups)
      for (const TestCase& test : group.testCases) picked = picked || test.Result == eTR_InProgress;
  // The pick marks the first pending case of each open channel as in progress, which the loop
  // below then turns into a set-up error. A channel with three pending cases so ends with one
  // set-up error and two not performed.
  if (!picked) pickNextTestCases(*entry);
  for (auto& [c, channel] : entry->channels) {
    for (BalanceRangeGroup& group : channel.rangeGroups) {
      for (TestCase& test : group.testCases) {
        if (test.Result == eTR_InProgress) test.Result = eTR_SetupError;
        if (test.Result == eTR_Pending) test.Result = eTR_NotPerformed;
      }
      // With the group and channel flags set, the next pickNextTestCases finds nothing,
      // setupNextTestCase returns no names, and the processing goes on to finalise.
      group.Done = true;
    }
    channel.Done = true;
  }
}

// Undoes what BalanceAIProcessingFunc sets at the end of a round. The free-samples callback
// matters most: performBalanceCheck reads it as the sign of a check in progress, so a block that
// kept it would refuse the next start.
void clearBlock(BackgroundMeasurementState& block) {
  block.setFreeSamplesCallback(nullptr);
  block.setCompletion(nullptr, nullptr);
  block.setAbnormalTermination(nullptr, nullptr);
  block.setDrainFailureTermination(nullptr);
  block.setLastError(0);
  block.setDataAcq(nullptr);
}

// The board's part ends: offsets and documents stored.
void storeBoard(int board) {
  // Offsets are stored before the result documents are written. Callers must have given the cases
  // their final results by now, since this reads the board's state as it stands.
  storeCalibrationData(board);
  writeBalanceResults(board, kAllChannels);
}

void drainFailed(std::int32_t board, bool linked) { terminateBoard(board, linked); }

// Ends the part of a board that has no case left. record.callerFlag tells whether the check
// started the board: one that was already acquiring keeps running and just gets its configuration
// back, while one started by the check is stopped first.
int finalise(background::AvgDataAcq_tag& record, korva_trace::BalanceProcessingTrace& trace) {
  const int board = record.board;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "All Tests run - trying to finalize Resultset");
  BackgroundMeasurementState& block = blockOf(board);
  // A board with linked boards keeps its callbacks and its acquisition here, because the linked
  // boards are still served from its hook. Clearing the block now would leave them without
  // processing.
  const bool hasLinked = !block.otherBoards().empty();
  if (!hasLinked) clearBlock(block);
  if (!record.callerFlag) {
    PopBoardConfig(configStore(), board, kRestoreFlags);
  } else if (!hasLinked) {
    const int stopped = korva_trace::logResult(trace, InternalSetParam_i32(board, CMD_STOP_ACQUISITION, 0, true));
    // A board with nothing to measure is finalised while the check arms it,
    // before its start: the stop finds nothing to stop, and the board gets
    // its configuration back all the same. Only a board the stop left
    // acquiring keeps the check's settings.
    if (stopped == ERR_NONE || !g_boardProps[board].AcqRunning) {
      PopBoardConfig(configStore(), board, kRestoreFlags);
    } else if (stopped > 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unable to stop Board  int boardno = {},", board);
    }
    // A linked board leaves its master's list; the master's hook walks a
    // copy of it.
    for (int b = 0; b < kMaxBoardIndex && getBoardMgr().isValidBoard(b); ++b) {
      BackgroundMeasurementState& master = blockOf(b);
      std::vector<std::int32_t> linked = master.otherBoards();
      const auto it = std::find(linked.begin(), linked.end(), board);
      if (it == linked.end()) continue;
      linked.erase(it);
      master.setOtherBoards(std::move(linked));
      break;
    }
  }
  storeBoard(board);
  return ERR_NONE;
}

}  // namespace

// One store serves the whole process. It is filled by PushBoardConfig at the start of a check and
// used up by the PopBoardConfig calls at the end of each board's part.
_mBoardConfig& balanceConfigStore() {
  static _mBoardConfig store;
  return store;
}

// The product is formed in 64 bits, as a rate of 30000 with an averaging time above about 71
// seconds would overflow an int. The division drops fractions: 30000 and 100 ms give 3000 scans,
// 500 and 3 ms give 1.
std::int64_t averagingScans(int rate, int averagingMs) { return std::int64_t{rate} * std::int64_t{averagingMs} / 1000; }

// Fills two lists in step, so that vChannelName[i] belongs to vChannelNo[i]; SetupAvgAcqAdminData
// relies on equal lengths. A channel whose "Used" state cannot be read is left out and the result
// is still ERR_NONE.
int GetUsedChannelList(int nBoardNo, std::vector<int>& vChannelNo, std::vector<std::string>& vChannelName) {
  korva_trace::UsedChannelListTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetUsedChannelList", nBoardNo,
                                          vChannelNo, vChannelName);
  vChannelNo.clear();
  vChannelName.clear();
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, nBoardNo, kAllChannels);
  for (const std::int32_t channel : channels) {
    const std::string target = fmt::format("BoardId{}/AI{}", nBoardNo, channel);
    std::string used;
    if (korva_trace::logResult(trace, InternalGetParamStruct_str(target, "Used", used)) != ERR_NONE) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unable to get Used-State  std::stringstream ssTarget = '{}',", target);
      continue;
    }
    if (strcasecmp(used.c_str(), "True") != 0) continue;
    vChannelNo.push_back(channel);
    vChannelName.push_back(fmt::format("AI{}", channel));
  }
  return ERR_NONE;
}

// Builds the averaging records of one board under the channel names "AI0", "AI1" and so on. Each
// name gets an admin with its own averager and a channel state that says where its samples lie in
// a scan.
int SetupAvgAcqAdminData(int nBoardNo, const std::vector<std::string>& vChannelName, const std::vector<int>& vChannels,
                         bool started, background::AvgDataAcq_tag* pAvgDataAcq) {
  korva_trace::BalanceAvgAdminTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetupAvgAcqAdminData", nBoardNo,
                                          vChannels, pAvgDataAcq);
  if (!pAvgDataAcq || vChannelName.size() != vChannels.size()) return ERR_INTERNAL_ERROR;
  pAvgDataAcq->callerFlag = started;
  pAvgDataAcq->channels.clear();
  for (std::size_t i = 0; i < vChannelName.size(); ++i) {
    // The entry is reset as a whole, so that no test case pointer or overload flag of an earlier
    // check survives in it.
    background::AvgAdmin& admin = pAvgDataAcq->admins[vChannelName[i]];
    admin = background::AvgAdmin{};
    admin.board = nBoardNo;
    admin.channel = vChannels[i];
    admin.averager = std::make_shared<background::Int64RawSampleAverager>();
    pAvgDataAcq->channels[vChannelName[i]] = background::BackGroundAvgState{};
  }
  const auto rings = getBoardMgr().part<BoardRings>(nBoardNo);
  for (auto& [name, state] : pAvgDataAcq->channels) {
    // The channel number is taken from the first digits of the name: "AI12" gives 12. A name
    // without digits keeps the empty state it was given above.
    const auto digit = name.find_first_of("0123456789");
    int channel = 0;
    if (digit == std::string::npos || std::sscanf(name.c_str() + digit, "%d", &channel) != 1) continue;
    std::vector<background::SampleEntry> entries;
    bool valid = rings != nullptr;
    if (rings) {
      const ScanDescriptorEntries& found = rings->getScanDescriptorProperty(0, name);
      // A channel counts as valid when the ring knows it and all its scan entries are valid. An
      // invalid one is logged as a warning but still gets its state, with the entries found so
      // far.
      valid = !found.empty();
      for (const ScanDescriptorData& entry : found) {
        valid = valid && entry.isValid();
        entries.push_back({static_cast<std::uint32_t>(entry.getOffset()), static_cast<std::uint32_t>(entry.getSize())});
      }
    }
    if (!valid) korva_trace::logResult(trace, WARNING_CHANNEL_NOT_AVAILABLE);
    const int scanSize = rings ? rings->getScanSize(0) : 0;
    // Rounds the scan size up to a multiple of 4: a size of 10 becomes 13 / 4 * 4 = 12, and 12
    // stays 12. Without a ring the stride is 0.
    const int stride = (scanSize + 3) / 4 * 4;
    background::BackGroundAvgState::assign(state, channel, stride, entries);
  }
  return ERR_NONE;
}

// One step from round to round. It evaluates the round just measured, sets up the next one, and
// registers itself as the completion for it, so the chain goes on until setupNextTestCase returns
// no names and finalise ends the board's part.
std::int32_t BalanceAIProcessingFunc(void* context, std::int32_t nSamplesProcessed, void* pDataAcq,
                                     AcquisitionCallback fAcquisition, ErrorCallback fError, void* data) {
  korva_trace::BalanceProcessingTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "BalanceAIProcessingFunc",
                                            nSamplesProcessed, pDataAcq, reinterpret_cast<void*>(fAcquisition),
                                            reinterpret_cast<void*>(fError));
  auto* record = static_cast<background::AvgDataAcq_tag*>(pDataAcq);
  if (!record) return ERR_INTERNAL_ERROR;
  const int board = record->board;
  // armBoard passes -1 because nothing has been measured yet. Evaluation has to precede the set-up
  // below, which resets the averagers and points the admins at new cases.
  if (nSamplesProcessed > 0) korva_trace::logResult(trace, ProcessBalanceResults(record));
  std::vector<std::string> names;
  setupNextTestCase(record, names);
  if (names.empty()) return finalise(*record, trace);

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Resetting board for new test  int boardno = {},", board);
  float rate = 0.0f;
  if (!readSampleRate(board, rate)) {
    // Without a rate the round cannot be counted: the old counts would let
    // the next free evaluate averagers just reset.
    abandonBoardCases(board);
    return finalise(*record, trace);
  }
  // One averaging time in scans at the board's real rate, used both as the measuring length and as
  // part of the settling length.
  const std::int64_t measure = averagingScans(static_cast<int>(rate), balanceCheckState().averagingMs);
  std::int32_t available = 0;
  std::int32_t blockSize = 0;
  InternalGetParam_i32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, &available);
  InternalGetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, &blockSize);
  for (const std::string& name : names) {
    background::BackGroundAvgState* state = nullptr;
    if (!record->findChannel(&state, name)) continue;
    // Samples taken before the new settings took hold must not enter the average. So a block,
    // whatever already waits in the buffer and one averaging time are skipped: with a block of
    // 3000, 500 waiting and 3000 to measure, 6500 are passed over before 3000 are used.
    state->settlingNeeded = static_cast<std::uint64_t>(std::max<std::int64_t>(0, blockSize)) +
                            static_cast<std::uint64_t>(std::max<std::int32_t>(0, available)) +
                            static_cast<std::uint64_t>(measure);
    state->settlingTaken = 0;
    state->measurementNeeded = static_cast<std::uint64_t>(measure);
    state->measurementTaken = 0;
  }
  BackgroundMeasurementState& block = blockOf(board);
  block.setDataAcq(record);
  block.setCompletion(&BalanceAIProcessingFunc, context);
  block.setAbnormalTermination(fError, data);
  block.setDrainFailureTermination(&drainFailed);
  block.setLastError(0);
  // Set after the data, completion and termination handlers, since this is the hook that makes the
  // board's samples flow into them.
  block.setFreeSamplesCallback(fAcquisition);
  return ERR_NONE;
}

// Registered by armBoard as the error handler. The linked boards end too, as their processing
// depends on this board's hook.
void AbnormalBackgroundTermination(void*, std::int32_t nBoardNo, std::int32_t) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "AbnormalBackgroundTermination", nBoardNo);
  terminateBoard(nBoardNo, true);
}

// Ends a board's part early. The order is the same for linked boards and the board itself: stop,
// close the open cases, store, then restore the configuration. Restoring last matters because the
// buffer geometry can be restored only while the board does not acquire.
void terminateBoard(int nBoardId, bool bTerminateLinked) {
  korva_trace::TerminateBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "BalanceChecksAI::terminateBoard",
                                         nBoardId);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "terminateBoard  int nBoardId = {},", nBoardId);
  BackgroundMeasurementState& block = blockOf(nBoardId);
  if (bTerminateLinked && !block.otherBoards().empty()) {
    // The list is copied since a board that ends can take itself out of its master's list through
    // finalise, which would change the vector under the loop.
    const std::vector<std::int32_t> linked = block.otherBoards();
    for (const std::int32_t b : linked) {
      const int stopped = InternalSetParam_i32(b, CMD_STOP_ACQUISITION, 0, true);
      // Comes before storeBoard, so that the documents carry final results instead of pending
      // ones.
      abandonBoardCases(b);
      storeBoard(b);
      PopBoardConfig(configStore(), b, kRestoreFlags);
      korva_trace::logResult(trace, stopped);
    }
    block.clearOtherBoards();
  }
  // The record is null when the block holds no acquisition data, for example after clearBlock. A
  // board that was acquiring before the check has callerFlag false and is not stopped.
  const auto* record = static_cast<const background::AvgDataAcq_tag*>(block.dataAcq());
  if (record && record->callerFlag) InternalSetParam_i32(nBoardId, CMD_STOP_ACQUISITION, 0, true);
  // The cases the end cut short end too: left open, the check would read
  // as running for ever.
  abandonBoardCases(nBoardId);
  storeBoard(nBoardId);
  PopBoardConfig(configStore(), nBoardId, kRestoreFlags);
}

// Prepares a board that does not acquire: reset, channels switched on, rate and mode set, then the
// buffer sized for one averaging time per block. Codes above zero from the reset and the single
// settings are logged and passed over; only a failed acquisition update ends the set-up.
int setupAcquisition(int nBoardNo, int nAveragingMs) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "setupAcquisition", nBoardNo);
  if (nBoardNo < 0 || nBoardNo > kMaxBoardIndex) return ERR_BOARD_NOT_FOUND;
  // For performBalanceCheck this code is no failure. It puts the board among the running ones,
  // which are measured at their own settings and not started or stopped by the check.
  if (g_boardProps[nBoardNo].AcqRunning) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Board already started -> Background ACQ  int nBoardNo = {},", nBoardNo);
    return ERR_DAQ_ALREADY_STARTED;
  }
  if (korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_RESET_BOARD, 0, true)) > 0)
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Board is prone to blue-scree the system, as board reset failed {}",
                    nBoardNo);
  const std::string board = runBoardTarget(nBoardNo);
  bool activated = false;
  if (const BalanceBoardEntry* entry = findBoardTestEntry(nBoardNo)) {
    for (const auto& [channel, tests] : entry->channels) {
      // Channels without a range have nothing to measure and are not switched on for the check.
      if (tests.rangeGroups.empty()) continue;
      activated = true;
      const std::string target = fmt::format("{}/AI{}", board, channel);
      if (korva_trace::logResult(trace, InternalSetParamStruct_str(target, "Used", "True")) > 0)
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed to activate Channel  std::string sTgtC = '{}',", target);
    }
  }
  if (korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_UPDATE_PARAM_ALL, 0, true)) > 0)
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Updating Hardware on Board failed {}", nBoardNo);
  const std::string acq = board + "/AcqProp";
  static const std::pair<const char*, const char*> kAcquisition[] = {
      {"OperationMode", "Slave"}, {"ExtClk", "False"}, {"ExtTrigger", "False"}, {"SampleRate", "30000"}};
  for (const auto& [item, value] : kAcquisition)
    if (korva_trace::logResult(trace, InternalSetParamStruct_str(acq, item, value)) > 0)
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed to setup AcquisitionProp:  std::string sMap[i].item() = '{}',",
                      item);
  auto updateAcquisition = [&] {
    const int rc = korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_UPDATE_PARAM_ACQ_ALL, 0, true));
    if (rc > 0)
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Board is prone to blue-scree the system, as Update ACQ failed {}",
                      nBoardNo);
    // Codes below zero are warnings and count as success here, so callers can test the result
    // against ERR_NONE.
    return rc > 0 ? rc : ERR_NONE;
  };
  if (const int rc = updateAcquisition()) return rc;
  float rate = 0.0f;
  if (!readSampleRate(nBoardNo, rate)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed retrieving Samplerate for Board std::string sTgtB = '{}',",
                    board);
    rate = 0.0f;
  }
  if (!activated) return ERR_NONE;
  // Needs the rate read back above, hence the second update after it. Fractions are rounded up so
  // that a block holds the full averaging time: 100 ms at 30000 give 3000 scans, 1 ms at 2500
  // gives 2.5 and so 3.
  const auto blockSize = static_cast<std::int32_t>(std::ceil(static_cast<float>(nAveragingMs) * rate / 1000.0f));
  korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_BUFFER_BLOCK_SIZE, blockSize, true));
  korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_BUFFER_BLOCK_COUNT, kCheckBlockCount, true));
  return updateAcquisition();
}

// Fills the board's averaging record and runs the processing once to set up the first round.
// Called for all mapped boards before the first one starts, so that the hooks are in place when
// samples arrive.
void armBoard(int nBoardNo, const std::vector<std::string>& vChannelName, const std::vector<int>& vChannels,
              bool started) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "armBoard", nBoardNo);
  background::AvgDataAcq_tag& record = background::getBackgroundAvgState(nBoardNo);
  record.board = nBoardNo;
  // Also when the records below are refused: the finalisation decides by it
  // whether the check stops the board, and a flag of the last check would
  // decide it otherwise.
  record.callerFlag = started;
  record.channels.clear();
  record.admins.clear();
  if (korva_trace::logResult(trace, SetupAvgAcqAdminData(nBoardNo, vChannelName, vChannels, started, &record)) !=
      ERR_NONE) {
    // The board cannot measure: its cases end, and the processing below
    // finalises its part.
    abandonBoardCases(nBoardNo);
  }
  // The count of -1 skips the evaluation. If the cases were ended above, or there are none, this
  // same call finds nothing to set up and finalises the board at once.
  korva_trace::logResult(trace, BalanceAIProcessingFunc(nullptr, -1, &record, &background::BackgroundAvgAcq_v2,
                                                        &AbnormalBackgroundTermination, nullptr));
}

namespace {

// The averaging time gives at least one scan, and one averaging time at the
// check's rate fits a block of each addressed board's ring.
bool averagingFits(int nBoardNo, int nAveragingMs) {
  const std::int64_t scans = averagingScans(kCheckSampleRate, nAveragingMs);
  // An averaging time of 0 or below gives no scan and is refused. The upper bound keeps the count
  // within the 32-bit block size: at 30 scans per ms, 71582788 ms still fits and one more does
  // not.
  if (scans <= 0 || scans > std::numeric_limits<std::int32_t>::max()) return false;
  const int count = getBoardMgr().getBoardCount();
  for (int b = 0; b < count; ++b) {
    if (nBoardNo != kAllBoards && b != nBoardNo) continue;
    const auto rings = getBoardMgr().part<BoardRings>(b);
    if (rings && !rings->isBufferSettingInRange(0, "BlockSize", static_cast<std::uint32_t>(scans))) return false;
  }
  return true;
}

}  // namespace

// Runs in a fixed order: refuse if a check is active, validate, save configurations, build the
// test map, set up, arm, start, then link the boards to one that drives them. The first three
// steps leave the boards' settings alone, so a refusal there needs no restoring.
int performBalanceCheck(int nBoardNo, int nChannelNo, int nAveragingMs, int eTestType) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "performBalanceCheck", nBoardNo,
                                       nChannelNo);
  const int boards = getBoardMgr().getBoardCount();
  for (int b = 0; b < boards; ++b) {
    if (blockOf(b).freeSamplesCallback()) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Tried to start a Balance-check, while one is in progress");
      return korva_trace::logResult(trace, ERR_DAQ_ALREADY_STARTED);
    }
  }
  if (!averagingFits(nBoardNo, nAveragingMs)) return korva_trace::logResult(trace, ERR_INVALID_VALUE);
  configStore().clear();
  // Any code other than zero aborts here, warnings included, because without a saved configuration
  // the boards could not be put back afterwards.
  if (const int rc = korva_trace::logResult(trace, PushBoardConfig(configStore(), nBoardNo))) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "was not able to store away current Board-Configurations - aborting");
    return rc;
  }
  BalanceCheckState& state = balanceCheckState();
  prepareTestMap(state, nBoardNo, nChannelNo, eTestType, nAveragingMs);
  // Has to follow prepareTestMap, which copies the stored offsets into the test cases. Cleared
  // earlier, the cases would carry the cleared values instead of those the board had before the
  // check.
  if (eTestType == kAmplifierBalance) clearOffsetData(state, boardCalibrationDataSink());
  clearBalanceResults(nBoardNo, nChannelNo, eTestType);

  std::vector<int> started;
  std::vector<int> running;
  std::vector<int> mapped;
  for (const auto& [b, entry] : state.testMap) mapped.push_back(b);
  for (const int b : mapped) {
    // Three outcomes: started by the check, already running, or failed. A failed board lands in
    // neither list but is still armed below with started false, so its end does not stop it.
    const int rc = setupAcquisition(b, nAveragingMs);
    if (rc == ERR_NONE)
      started.push_back(b);
    else if (rc == ERR_DAQ_ALREADY_STARTED)
      running.push_back(b);
    else
      korva_trace::logResult(trace, rc);
  }
  for (const int b : mapped) {
    std::vector<int> numbers;
    std::vector<std::string> names;
    GetUsedChannelList(b, numbers, names);
    armBoard(b, names, numbers, std::find(started.begin(), started.end(), b) != started.end());
  }
  for (const int b : started) {
    // Arming may already have finalised a board that has nothing to measure, and its configuration
    // is back by then, so it must not be started.
    if (!hasPendingTestCase(b)) continue;
    const int rc = korva_trace::logResult(trace, InternalSetParam_i32(b, CMD_START_ACQUISITION, 0, true));
    if (rc > 0) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unable to start Board  int *itB = {},", b);
  }
  if (started.empty()) return ERR_NONE;
  // With no board running beforehand, nothing else moves the data, so this call drives the
  // acquisition itself. The first started board with something to measure takes the role and the
  // rest hang on it: started boards 0, 1 and 2 give 0 as driver with 1 and 2 linked.
  if (running.empty()) {
    const auto driving = std::find_if(started.begin(), started.end(), [](int b) { return hasPendingTestCase(b); });
    if (driving == started.end()) return ERR_NONE;
    const int board = *driving;
    started.erase(driving);
    blockOf(board).setOtherBoards(started);
    background::PerformDataAcq(board);
    // finalise leaves a board with linked boards running, so the driver is stopped here once the
    // acquisition call returns. The result is ignored, as it may be stopped already.
    InternalSetParam_i32(board, CMD_STOP_ACQUISITION, 0, true);
  } else {
    // The user's own acquisition moves the data, so the started boards are linked to the first
    // running board and this call returns while the check goes on.
    blockOf(running.front()).setOtherBoards(started);
  }
  return ERR_NONE;
}

int performAmplifierBalanceCheck(int nBoardNo, int nChannelNo, int nAveragingMs) {
  return performBalanceCheck(nBoardNo, nChannelNo, nAveragingMs, kAmplifierBalance);
}

int performSensorBalanceCheck(int nBoardNo, int nChannelNo, int nAveragingMs) {
  return performBalanceCheck(nBoardNo, nChannelNo, nAveragingMs, kSensorBalance);
}

// Ends the check on all mapped boards. With nothing mapped it does nothing and still returns
// ERR_NONE.
int cancelBalanceCheck() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cancelBalanceCheck");
  std::vector<int> mapped;
  for (const auto& [b, entry] : balanceCheckState().testMap) mapped.push_back(b);
  // Boards without linked boards go in the first pass, masters in the second, so a master's hook
  // outlasts the boards it serves. For the pass with false the test picks empty lists, for true
  // the filled ones; each board is ended on its own, hence the false argument.
  for (const bool withLinked : {false, true})
    for (const int b : mapped)
      if (blockOf(b).otherBoards().empty() != withLinked) terminateBoard(b, false);
  return ERR_NONE;
}

}  // namespace balance
