// The run of an AI hardware check: the start, the test maps, the
// registration and start of the boards, the block processing that steps
// each board through its measurements, and a board's end, normal or
// abnormal.
#include "SelfTestAI.h"

#include <fmt/format.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "AiChannelAccess.h"
#include "AiSelfTestExecutors.h"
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
#include "SelfTestDefinitions.h"
#include "TraceResultLog.h"
#include "korva_core/Seams.h"
#include "vmpxi_api_codes.h"

using selfmeas::backgroundStateOf;
using selfmeas::clearBackgroundRegistration;
using selfmeas::expandBoards;
using selfmeas::stopMeasuredBoard;
using selfmeas::updateTestsFromAverages;

namespace {

constexpr std::uint32_t kRangeVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);
// The stored configuration back, the buffer geometry while the board is
// idle, then the whole board updated.
constexpr std::uint8_t kRestoreFlags = kPopUpdateAll | kPopRestoreBuffer;

// The background callbacks carry just a void pointer, so the store to write to travels as the
// address of one of these two constants. The address is what is compared, and there is nothing to
// allocate or free.
const AICheckStore kChannelStoreTag = AICheckStore::Channel;
const AICheckStore kRangeStoreTag = AICheckStore::Range;

void* storeTag(AICheckStore store) {
  return const_cast<AICheckStore*>(store == AICheckStore::Channel ? &kChannelStoreTag : &kRangeStoreTag);
}
// Every pointer other than the range tag, null included, means the channel store.
AICheckStore storeOf(const void* tag) { return tag == &kRangeStoreTag ? AICheckStore::Range : AICheckStore::Channel; }

// The slot is returned by reference because creating and releasing the singleton replace the
// pointer held in it.
std::shared_ptr<SelfTestAI>& instanceSlot() {
  static std::shared_ptr<SelfTestAI> instance;
  return instance;
}

// The returned reference does not keep the object alive, so the singleton must not be released
// while a check or one of its callbacks is still using it.
SelfTestAI& self() {
  const std::shared_ptr<SelfTestAI>& instance = instanceSlot();
  if (!instance) throw std::runtime_error("Singleton not instantiated");
  return *instance;
}

// An empty name makes definitionOf return an empty node, so an unknown type leads to a run without
// cases. For ranges just types 1 and 2 have a map.
const char* testMapName(int type, bool range) {
  switch (type) {
    case 1:
      return range ? "Standard" : "StandardTest";
    case 2:
      return "FactoryTest";
    case 3:
      return range ? "" : "ExcitationTest";
    case 4:
      return range ? "" : "HSMULTI_IEPE_Test";
    default:
      return "";
  }
}

// The node is a handle into the properties document of the board and owns nothing, so it must not
// be used after that document has gone. The version is 0 unless the lookup sets it.
pugi::xml_node definitionOf(int board, const char* name, int& version) {
  const auto documents = getBoardMgr().part<BoardDocuments>(board);
  pugi::xml_document* properties = documents ? documents->getPropertiesXML() : nullptr;
  const pugi::xml_node root = properties ? properties->document_element() : pugi::xml_node();
  version = 0;
  return root && *name ? GetHardwareCheckNode(root, version, name) : pugi::xml_node();
}

// A failed read counts as not used.
bool channelUsed(int board, int channel) {
  std::string used;
  return InternalGetParamStruct_str(fmt::format("BoardId{}/AI{}", board, channel), "Used", used) == ERR_NONE &&
         (strcasecmp(used.c_str(), "True") == 0 || used == "1");
}

// The board's measurements are done: the Calc cases, its end and its
// documents.
int finishBoard(SelfTestAI& st, background::AvgDataAcq_tag& record, AICheckStore store) {
  const int b = record.board;
  // The Calc cases come before the results are stored, so that the documents hold their verdicts
  // too.
  korva_trace::logResult(st.performcalctests(b));
  KORVA_LOG(LogDeveloperDebug, "All Tests run for Board int boardno = {},", b);
  BackgroundMeasurementState& block = backgroundStateOf(b);
  // Boards in this list are drained through this one. As long as there are some, it keeps its
  // registration and goes on acquiring, although its own cases are done.
  const bool drainsOthers = !block.otherBoards().empty();
  if (!drainsOthers) clearBackgroundRegistration(block);
  // Without the flag the acquisition belongs to the host: the configuration goes back, but the
  // board is not stopped.
  if (!record.callerFlag) {
    PopBoardConfig(st.storedConfigs, b, kRestoreFlags);
  } else {
    if (!drainsOthers) {
      const int rc = stopMeasuredBoard(b);
      // A board finished while the check arms it was never started: it
      // gets its configuration back all the same.
      if (rc <= 0 || !g_boardProps[b].AcqRunning)
        PopBoardConfig(st.storedConfigs, b, kRestoreFlags);
      else
        KORVA_LOG(LogDeveloperDebug, "Unable to stop Board int boardno = {},", b);
    }
    // Taken off the list of its master, the board no longer counts as one to drain. Once the last
    // one has left, the master's own finishBoard can take the full path.
    selfmeas::leaveDrainingGroup(b);
  }
  st.storeResults(b, store, -1);
  return ERR_NONE;
}

}  // namespace

// --- the background measurement of the AI self-measurements ------------------

namespace selfmeas {

BackgroundMeasurementState& backgroundStateOf(int board) {
  return getBoardMgr().getBoard(board)->getBackgroundMeasurementState();
}

// The empty free-samples callback is also the mark of a board that is not being measured:
// startArmedBoards and drainBoards both test for it.
void clearBackgroundRegistration(BackgroundMeasurementState& block) {
  block.setFreeSamplesCallback(nullptr);
  block.setCompletion(nullptr, nullptr);
  block.setAbnormalTermination(nullptr, nullptr);
  block.setDrainFailureTermination(nullptr);
  block.setDataAcq(nullptr);
}

// The record is registered by address and must live until the registration is cleared. The
// processing function calls this again after setting up each further measurement.
void armBoard(int board, background::AvgDataAcq_tag& record, Processing processing, void* context,
              Termination termination, void* terminationContext, FreeSamples freeSamples) {
  BackgroundMeasurementState& block = backgroundStateOf(board);
  block.setDataAcq(&record);
  block.setCompletion(processing, context);
  block.setAbnormalTermination(termination, terminationContext);
  block.setLastError(0);
  block.setFreeSamplesCallback(freeSamples);
}

background::AvgDataAcq_tag& freshAveragingState(int board, bool startedHere) {
  background::AvgDataAcq_tag& record = background::getBackgroundAvgState(board);
  record.board = board;
  // The record is reused from run to run. Channels left over from an earlier run would be taken by
  // updateTestsFromAverages for averages of this one.
  record.channels.clear();
  record.admins.clear();
  // This flag later decides whether the check may stop the board.
  record.callerFlag = startedHere;
  return record;
}

// Returns the boards that really run. For one that does not start, the registration is cleared
// before the caller is told, so drainBoards will not pick it.
std::vector<int> startArmedBoards(const std::vector<int>& boards, const std::function<void(int, int)>& failed) {
  std::vector<int> started;
  for (const int b : boards) {
    BackgroundMeasurementState& block = backgroundStateOf(b);
    // No callback means that the board had no cases or completed them while it was being armed.
    if (!block.freeSamplesCallback()) continue;
    const int rc = korva_trace::logResult(InternalSetParam_i32(b, CMD_START_ACQUISITION, 0, true));
    // Just a positive code is an error; zero and negative codes count as started.
    if (rc <= 0) {
      started.push_back(b);
      continue;
    }
    KORVA_LOG(LogDeveloperDebug, "Unable to start Board  int nBoardNo = {},", b);
    clearBackgroundRegistration(block);
    failed(b, rc);
  }
  return started;
}

// Board numbers are walked from 0 up to the first invalid one, and the search ends at the first
// list that holds the board. This relies on a board being in one group at a time.
void leaveDrainingGroup(int board) {
  for (int m = 0; m < selfmeas_run::kMaxBoardIndex && getBoardMgr().isValidBoard(m); ++m) {
    BackgroundMeasurementState& master = backgroundStateOf(m);
    std::vector<std::int32_t> group = master.otherBoards();
    if (std::find(group.begin(), group.end(), board) == group.end()) continue;
    group.erase(std::remove(group.begin(), group.end(), board), group.end());
    master.setOtherBoards(std::move(group));
    return;
  }
}

int stopMeasuredBoard(int board) {
  return korva_trace::logResult(InternalSetParam_i32(board, CMD_STOP_ACQUISITION, 0, true));
}

void updateTestsFromAverages(HWChecksAITestList& list, background::AvgDataAcq_tag& record) {
  for (auto& [name, state] : record.channels) {
    background::AvgAdmin* admin = nullptr;
    if (!record.findAdmin(&admin, name) || !admin->averager) continue;
    const int b = admin->board, c = admin->channel;
    const auto running = list.getRunningTestsOfChannel(b, c);
    // An average without a running case has nothing to be assigned to, so the channel is passed
    // over.
    if (running.empty()) continue;
    HWChecksAITestTest& test = *running.front();
    // An averager that saw no sample has measured nothing.
    if (admin->averager->count == 0) {
      test.setFinalState(kStateSetupError, -1);
      continue;
    }
    // The property arrays are indexed only after both bounds are checked; outside them the value
    // is taken as volts.
    const std::uint32_t unit =
        b >= 0 && b < kBoardPropCount && c >= 0 && c < 32 ? g_boardProps[b].AiChnProp[c].RangeUnit : kRangeVolt;
    const VALUEUNIT value{static_cast<float>(admin->averager->mean()), unit};
    // This also evaluates the case, so the state read from here on is the verdict.
    test.setMeasuredValue(value);
    if (test.kind != kHwOffset) continue;
    // The measured offset goes to the first pending gain measurement of the channel with the same
    // set value, where evaluateGain subtracts it. So the offset case has to run before its gain
    // case; otherwise the gain is computed with an offset of 0.
    for (HWChecksAITestTest* pending : list.getPendingTestsOfChannel(b, c)) {
      if (pending->isPending() && pending->isMeas() && pending->isGain() &&
          valueUnitEqual(pending->setValue, test.setValue)) {
        pending->setOffsetValue(value);
        break;
      }
    }
  }
}

std::vector<int> expandBoards(int boardNo) {
  std::vector<std::int32_t> boards;
  expandBoardList(boards, boardNo, 0);
  return {boards.begin(), boards.end()};
}

}  // namespace selfmeas

void selfmeas::drainBoards(const std::vector<int>& hostBoards, const std::vector<int>& idle,
                           const std::vector<int>& measured) {
  if (idle.empty()) return;
  // A board the host acquires on is preferred if it is still registered. It gets the started
  // boards as its list, and no PerformDataAcq call is made here.
  const auto drainer = std::find_if(hostBoards.begin(), hostBoards.end(),
                                    [](int b) { return backgroundStateOf(b).freeSamplesCallback(); });
  if (drainer != hostBoards.end()) {
    backgroundStateOf(*drainer).setOtherBoards({measured.begin(), measured.end()});
    return;
  }
  // Without a board to drain the master would stand in its own list.
  std::vector<int> slaves;
  const int master = chooseDrainingMaster(idle, measured, slaves);
  if (master < 0) return;
  // The list must be set before the acquisition runs, since finishBoard reads it to decide whether
  // the master may stop. The stop afterwards covers a master whose own cases ended while others
  // were still listed, as finishBoard leaves such a board running.
  backgroundStateOf(master).setOtherBoards({slaves.begin(), slaves.end()});
  background::PerformDataAcq(master);
  stopMeasuredBoard(master);
}

// The master is the first idle board that also has tests, and the other idle boards become its
// slaves. Idle {0, 1, 2} with tests on {1, 2} gives master 1 and slaves {0, 2}. Without a match
// the result is -1 and the slave list is empty.
int chooseDrainingMaster(const std::vector<int>& idle, const std::vector<int>& withTests, std::vector<int>& slaves) {
  slaves = idle;
  const auto it = std::find_if(slaves.begin(), slaves.end(), [&](int b) {
    return std::find(withTests.begin(), withTests.end(), b) != withTests.end();
  });
  if (it == slaves.end()) {
    slaves.clear();
    return -1;
  }
  const int master = *it;
  slaves.erase(it);
  return master;
}

// One step of a board's measurement sequence: evaluate the block just averaged, set up the next
// pending measurement and register itself again for its end. When no measurement is pending,
// finishBoard closes the board. The context carries the store tag through all steps.
std::int32_t HWTestAIProcessingFunc(void* context, std::int32_t nSamples, void* pDataAcq,
                                    std::int32_t (*fAcquisition)(std::uint64_t, void*),
                                    void (*fError)(void*, std::int32_t, std::int32_t), void* data) {
  auto* record = static_cast<background::AvgDataAcq_tag*>(pDataAcq);
  if (!record) return ERR_INTERNAL_ERROR;
  SelfTestAI& st = self();
  HWChecksAITestList& list = st.getTestList();
  const int b = record->board;
  // The first call comes from performCheck with -1 samples. It has no averages to evaluate and
  // just sets up the first measurement.
  if (nSamples > 0) updateTestsFromAverages(list, *record);
  // Calc cases are not looked for here; they run in finishBoard once the measurements are done.
  const auto leader = list.getPendingTestOfBoard(b, kOperationMeas);
  if (leader.empty()) return finishBoard(st, *record, storeOf(context));
  const int rc = korva_trace::logResult(st.setupnextMeasTest(list, b, leader.front(), record));
  selfmeas::armBoard(b, *record, &HWTestAIProcessingFunc, context, fError, data, fAcquisition);
  return rc;
}

// The same step without a context argument: the store is fixed to the range store.
std::int32_t HWTestAIRangeProcessingFunc(std::int32_t nSamples, void* pDataAcq, int,
                                         std::int32_t (*fAcquisition)(std::uint64_t, void*),
                                         void (*fError)(void*, std::int32_t, std::int32_t)) {
  // The range store travels with every later block of the board.
  return HWTestAIProcessingFunc(storeTag(AICheckStore::Range), nSamples, pDataAcq, fAcquisition, fError,
                                storeTag(AICheckStore::Range));
}

void AbnormalBackgroundTermination(void* data, std::int32_t board, std::int32_t code) {
  KORVA_LOG(LogDeveloperDebug, "Abnormal Termination called");
  SelfTestAI& st = self();
  BackgroundMeasurementState& block = backgroundStateOf(board);
  // The list is copied before it is cleared, because the slaves still have to be stopped: with
  // this board gone nothing drains them.
  const std::vector<std::int32_t> slaves = block.otherBoards();
  block.clearOtherBoards();
  for (const std::int32_t s : slaves) stopMeasuredBoard(s);
  // Only a board the check started is the check's to stop: a host's own
  // acquisition runs on.
  if (background::getBackgroundAvgState(board).callerFlag) stopMeasuredBoard(board);
  clearBackgroundRegistration(block);
  st.storeResults(board, storeOf(data), code);
  PopBoardConfig(st.storedConfigs, board, kRestoreFlags);
}

int SelfTestAI::prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo, int testMapType) {
  list.clear();
  for (const int b : expandBoards(boardNo)) {
    // Without a stored configuration the board could not be put back after the run, so it gets no
    // cases.
    if (storedConfigs.find(b) == storedConfigs.end()) continue;
    std::vector<std::int32_t> channels;
    expandAIChannelList(channels, b, channelNo);
    int version = 0;
    const pugi::xml_node definition = definitionOf(b, testMapName(testMapType, false), version);
    if (!definition) {
      // A check without tests for the channel leaves no earlier document.
      const auto facets = getBoardMgr().part<BoardFacetAccess>(b);
      for (const int c : channels)
        if (facets && c >= 0 && c < kChannelResultSlots)
          facets->getHWCheckResults().slots.at(static_cast<std::size_t>(kAiCheckFirstSlot + c)) =
              std::make_shared<CheckDocument>();
      continue;
    }
    const bool acquiring = b < kBoardPropCount && g_boardProps[b].AcqRunning;
    for (const int c : channels)
      if (!acquiring || channelUsed(b, c)) list.read(b, c, definition, version, {});
    if (checkAiTestLimitUpdate(b))
      for (HWChecksAITestTest* test : list.getTestsOfBoard(b))
        if (test->kind != kHwIEPEBias && test->kind != kHwOpenInputOffset) test->doubleSetting();
  }
  return ERR_NONE;
}

// Works like prepareTestMap, except that the cases are built for the one range value the channel
// reports. A board without a definition is skipped and its documents are left alone.
int SelfTestAI::prepareTestMapForRange(HWChecksAITestList& list, int boardNo, int channelNo, int testMapType) {
  list.clear();
  for (const int b : expandBoards(boardNo)) {
    if (storedConfigs.find(b) == storedConfigs.end()) continue;
    std::vector<std::int32_t> channels;
    expandAIChannelList(channels, b, channelNo);
    int version = 0;
    const pugi::xml_node definition = definitionOf(b, testMapName(testMapType, true), version);
    if (!definition) continue;
    const bool acquiring = b < kBoardPropCount && g_boardProps[b].AcqRunning;
    for (const int c : channels) {
      if (acquiring && !channelUsed(b, c)) continue;
      std::int32_t id = -1;
      float value = std::nanf("");
      // A failed read and an id still at -1 both mean that there is no range to check.
      if (korva_seams::getHWRangeNode(b, c, id, value) != ERR_NONE || id == -1) continue;
      list.read(b, c, definition, version, std::vector<VALUEUNIT>{VALUEUNIT{value, kRangeVolt}});
    }
    if (checkAiTestLimitUpdate(b))
      for (HWChecksAITestTest* test : list.getTestsOfBoard(b))
        if (test->kind != kHwIEPEBias) test->doubleSetting();
  }
  return ERR_NONE;
}

void SelfTestAI::abandonRun(const std::vector<int>& boards, AICheckStore store, int code) {
  for (const int b : boards) {
    BackgroundMeasurementState& block = backgroundStateOf(b);
    // Another measurement may have registered on the board in the meantime. Its callbacks and its
    // list must stay, so just a registration with this check's own processing function is removed.
    const bool ours = block.completionCallback() == &HWTestAIProcessingFunc;
    if (ours) {
      clearBackgroundRegistration(block);
      block.clearOtherBoards();
    }
    if (background::getBackgroundAvgState(b).callerFlag && b < kBoardPropCount && g_boardProps[b].AcqRunning)
      stopMeasuredBoard(b);
    for (HWChecksAITestTest* test : testList.getTestsOfBoard(b))
      if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, code);
    storeResults(b, store, code);
    PopBoardConfig(storedConfigs, b, kRestoreFlags);
  }
}

// Runs in fixed stages: refuse if busy, save the configurations, build the cases, arm each board
// with its first measurement, start the idle boards and drain them. Boards the host already
// acquires on are armed but neither started nor stopped.
int SelfTestAI::performCheck(int boardNo, int channelNo, int testMapType, AICheckStore store) {
  if (!areAllTestsFinished(*this, boardNo)) return korva_trace::logResult(ERR_BOARD_ALREADY_STARTED);
  const std::vector<int> boards = expandBoards(boardNo);
  // Another self-measurement drains the board: its registration is not
  // ours to overwrite.
  for (const int b : boards)
    if (background::isBackgroundMeasurementRegistered(b)) return korva_trace::logResult(ERR_DAQ_ALREADY_STARTED);
  storedConfigs.clear();
  // A failed save does not end the run here. The boards missing from storedConfigs get no cases
  // from the map functions.
  if (korva_trace::logResult(PushBoardConfig(storedConfigs, boardNo)) != ERR_NONE)
    KORVA_LOG(LogDeveloperDebug, "was not able to store away current Board-Configurations - aborting");
  if (korva_trace::logResult(getBoardTemperatures(boardNo)) != ERR_NONE)
    KORVA_LOG(LogDeveloperDebug, "GetBoardTemperatures failed");
  if (store == AICheckStore::Channel)
    prepareTestMap(testList, boardNo, channelNo, testMapType);
  else
    prepareTestMapForRange(testList, boardNo, channelNo, testMapType);
  // rangeCheckCases reads this to tell whether the list holds cases of a range check.
  lastRunStore = store;

  // Declared outside the try block because the handler needs it. Boards without cases are restored
  // and stored right here, so abandonRun must not handle them again.
  std::vector<int> withTests;
  for (const int b : boards) {
    if (!testList.getTestsOfBoard(b).empty()) {
      withTests.push_back(b);
      continue;
    }
    PopBoardConfig(storedConfigs, b, kRestoreFlags);
    storeResults(b, store, -1);
  }
  try {
    std::vector<int> idle, app;
    splitBoardsByAcquisitionState(boards, idle, app);
    korva_trace::logResult(setupAcquisition(testList, idle, true));
    // This throws on a sample rate that is no number, and the handler below then closes the run.
    selfmeas_run::recordAppBoardAcqSettings(testList, app);
    for (const int b : boards) {
      if (testList.getPendingTestsOfBoard(b).empty()) continue;
      // A board that was idle at the split gets the flag that allows the check to stop it.
      background::AvgDataAcq_tag& record =
          selfmeas::freshAveragingState(b, std::find(idle.begin(), idle.end(), b) != idle.end());
      korva_trace::logResult(HWTestAIProcessingFunc(storeTag(store), -1, &record, &background::BackgroundAvgAcq_v2,
                                                    &AbnormalBackgroundTermination, storeTag(store)));
    }
    // Only a board still measured is started: one that completed while it
    // was armed has been restored already.
    const std::vector<int> measured = selfmeas::startArmedBoards(idle, [&](int b, int code) {
      for (HWChecksAITestTest* test : testList.getTestsOfBoard(b))
        if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, code);
      PopBoardConfig(storedConfigs, b, kRestoreFlags);
      storeResults(b, store, code);
    });
    // With host boards alone there is nothing to drain here. The call returns while their cases
    // may still be open, and the registered callbacks carry them on.
    if (idle.empty()) return ERR_NONE;
    selfmeas::drainBoards(app, idle, measured);
    // A drain that ended without samples leaves cases open; they would
    // refuse every later check.
    for (const int b : boards)
      for (HWChecksAITestTest* test : testList.getTestsOfBoard(b))
        if (test->isPending()) test->setFinalState(kStateSetupError, -1);
    return ERR_NONE;
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "AI hardware check ended: {}", e.what());
    abandonRun(withTests, store, ERR_INTERNAL_ERROR);
    return ERR_INTERNAL_ERROR;
  }
}

int SelfTestAI::performHWCheckAI(int boardNo, int channelNo, int testMapType) {
  return performCheck(boardNo, channelNo, testMapType, AICheckStore::Channel);
}

int SelfTestAI::performHWCheckRangeAI(int boardNo, int channelNo, int testMapType) {
  return performCheck(boardNo, channelNo, testMapType, AICheckStore::Range);
}

// --- the driver's self-test singleton -----------------------------------------

std::shared_ptr<SelfTestAI> selfTestAIInstance() { return instanceSlot(); }

int createSelfTestAISingleton() {
  // A second call keeps the existing instance together with its test list.
  if (!instanceSlot()) instanceSlot() = std::make_shared<SelfTestAI>();
  createModeCheckExecutors();
  return ERR_NONE;
}

int releaseSelfTestAISingleton() {
  releaseModeCheckExecutors();
  // This drops just the share of the slot; whoever still holds a pointer from selfTestAIInstance
  // keeps the object alive.
  instanceSlot().reset();
  return ERR_NONE;
}

namespace {

// Callers get an error code and a log entry, not an exception.
int notBuilt(const char* name) {
  KORVA_LOG(LogOnError, "{} is not built yet", name);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

// The AI channel items' view of the singleton's executors.
class SelfTestAIExecutors final : public IfSelfTestAI {
 public:
  int performHWCheckAI(int board, int channel, int selection) override {
    return self().performHWCheckAI(board, channel, selection);
  }
  int performHWCheckRangeAI(int board, int channel, int selection) override {
    return self().performHWCheckRangeAI(board, channel, selection);
  }
  int performModeChecks(ModeCheckExecutor executor, int board, int channel) override {
    const ModeCheckExecutors& all = modeCheckExecutors();
    // Any value other than the two named ones selects the line resistance executor. The cast gives
    // the branches of the conditional a common pointer type.
    ModeChecksAI* chosen = executor == ModeCheckExecutor::ModeChecks ? all.modeCheck.get()
                           : executor == ModeCheckExecutor::CompletionVoltageMeasurement
                               ? static_cast<ModeChecksAI*>(all.completionVoltage.get())
                               : all.lineResistance.get();
    if (!chosen) throw std::runtime_error("Singleton not instantiated");
    return chosen->performModeChecks(board, channel);
  }
  int performSelfJustageAI(int, int) override { return notBuilt("performSelfJustageAI"); }
  int performThreeWireOffsetMeasurement(int, int) override { return notBuilt("performThreeWireOffsetMeasurement"); }
  int performOffsetCompensationMeasurement(int, int) override {
    return notBuilt("performOffsetCompensationMeasurement");
  }
  int getThreeWireOffsetMeasurementResult(int, int, const std::string&, std::string&) override {
    return notBuilt("getThreeWireOffsetMeasurementResult");
  }
  int getOffsetCompensationMeasurementResult(int, int, const std::string&, std::string&) override {
    return notBuilt("getOffsetCompensationMeasurementResult");
  }
  std::vector<RangeCheckCase> rangeCheckCases() override {
    std::vector<RangeCheckCase> cases;
    // The local shared pointer keeps the instance alive while its list is copied.
    const std::shared_ptr<SelfTestAI> st = instanceSlot();
    // After a channel check the list holds cases of another kind, so the answer is empty.
    if (!st || st->lastRunStore != AICheckStore::Range) return cases;
    for (const HWChecksAITestTest& test : st->testList.tests)
      cases.push_back({test.board, test.state, {test.PreTime, test.MeasTime}});
    return cases;
  }
};

}  // namespace

// A missing singleton is not an error: the result is ERR_NONE with an empty pointer, which the
// caller has to test.
int selfTestAIExecutors(std::shared_ptr<IfSelfTestAI>& executors) {
  if (!instanceSlot()) {
    executors.reset();
    return ERR_NONE;
  }
  executors = std::make_shared<SelfTestAIExecutors>();
  return ERR_NONE;
}
