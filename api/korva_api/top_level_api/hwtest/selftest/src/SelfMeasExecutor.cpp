// The executor's preparation of the boards for a self-measurement.
#include "SelfMeasExecutor.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BackgroundAverage.h"
#include "BoardDescription.h"
#include "BoardDocuments.h"
#include "BoardRings.h"
#include "DescriptionText.h"
#include "ErrorMerge.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "ScanDescriptor.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/SelfTestSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

// The traced names of the members, with their instance as the trace shows
// them ("SelfMeasExecutor<class HWChecksAITestTest>::setupAcquisition").
template <class TestT>
struct Names;
// The primary template is only declared, so using the executor with a test type that has no line
// below fails to compile. A new test type needs such a line and an explicit instantiation at the
// end of the file.
#define KORVA_EXECUTOR_NAMES(TestType)                                                                         \
  template <>                                                                                                  \
  struct Names<TestType> {                                                                                     \
    static constexpr const char* setupAcquisition = "SelfMeasExecutor<class " #TestType ">::setupAcquisition"; \
    static constexpr const char* blockSize = "SelfMeasExecutor<class " #TestType ">::CalcBlockSizeBlockCount"; \
    static constexpr const char* implicit = "SelfMeasExecutor<class " #TestType ">::SetupImplicitAcqProps";    \
    static constexpr const char* expl = "SelfMeasExecutor<class " #TestType ">::SetupExpliciteAcqProps";       \
    static constexpr const char* rules = "SelfMeasExecutor<class " #TestType ">::ExecuteRules";                \
    static constexpr const char* hwSettings = "SelfMeasExecutor<class " #TestType ">::UpdateHWSettings";       \
    static constexpr const char* hardware = "SelfMeasExecutor<class " #TestType ">::setupHWforTestcases";      \
    static constexpr const char* avgAdmin = "SelfMeasExecutor<class " #TestType ">::SetupAvgAcqAdminData";     \
    static constexpr const char* nextTest = "SelfMeasExecutor<class " #TestType ">::setupnextMeasTest";        \
  }
KORVA_EXECUTOR_NAMES(HWChecksAITestTest);
KORVA_EXECUTOR_NAMES(ModeChecksAITestTest);
#undef KORVA_EXECUTOR_NAMES

// The second argument is the power of ten. The ring is worked out in milliseconds, the sample
// counts of a step in seconds.
constexpr std::uint32_t kMilliseconds = makeUnitCode(UNITKIND_TIME, -3);
constexpr std::uint32_t kSeconds = makeUnitCode(UNITKIND_TIME, 0);
// 16777215 bytes is the upper limit for block size times scan size in CalcBlockSizeBlockCount.
constexpr std::int64_t kLargestBlockBytes = 0xFFFFFF;
constexpr double kShortestStart = 2147483648.0;  // 2^31 ms: no time seen
// The ring covers three times the longest test time but at least this long: 500 ms still gives
// 5000 ms, while 2000 ms gives 6000 ms.
constexpr double kShortestRing = 5000.0;         // ms

std::string boardTarget(int board) { return fmt::format("BoardId{}", board); }

// The board's largest block count as its description gives it; none when
// it gives none (the block count command then judges).
std::optional<std::uint32_t> largestBlockCount(int board) {
  if (!getBoardMgr().isValidBoard(board)) return std::nullopt;
  const auto documents = getBoardMgr().part<BoardDocuments>(board);
  const std::shared_ptr<Prop::Board> model = documents ? documents->getPropBoard() : nullptr;
  const Prop::ValueVariant* max =
      model ? model->findSectionPropertyAttribute(getDmaBufferName(0), "BlockCount", "ProgMax") : nullptr;
  return max ? description_text::parseUnsignedDecimal(max->toString()) : std::nullopt;
}

// A sample rate text as a number, the whole text, locale-free.
bool parseRate(const std::string& text, float& rate) {
  // from_chars accepts neither leading blanks nor a plus sign, and the end check turns trailing
  // text away: "100000" passes, "100000 Hz" does not. It can also yield infinity or NaN, hence the
  // isfinite test. On a false return the rate may already have been overwritten.
  const char* end = text.data() + text.size();
  const auto [last, ec] = std::from_chars(text.data(), end, rate);
  return ec == std::errc() && last == end && std::isfinite(rate) && rate > 0.0f;
}

}  // namespace

template <class TestT>
int SelfMeasExecutor<TestT>::RetrieveDynamicTestcaseData(hwctestptrvec_t& tests) {
  for (TestT* test : tests) {
    // Only measured gain cases are judged against the board's reference, so the other cases pass
    // through without a read.
    if (!test->isGain() || test->isCalc()) continue;
    std::string text;
    const int rc =
        korva_trace::logResult(InternalGetParamStruct_str(boardTarget(test->board) + "/Aref0", "Value", text));
    // A failed read is turned into the invalid value, so one check below covers both a read error
    // and a text that does not parse. A warning still lets its text through.
    const VALUEUNIT reference = rc > 0 ? kNoValue : parseValueUnit(text.c_str());
    if (isValidValueUnit(reference))
      test->setReferenceValue(reference);
    else
      test->setFinalState(kStateSetupError, -1);
  }
  return ERR_NONE;
}

// A step is the set of cases measured by one average. It takes the first fitting pending case of
// each channel, in list order, if its kind equals the leader's and it is compatible with the
// leader. With two offset cases on AI0 and one on AI1, the step holds the first of AI0 and the one
// of AI1; the second on AI0 waits for a later step.
template <class TestT>
typename SelfMeasExecutor<TestT>::hwctestptrvec_t SelfMeasExecutor<TestT>::selectNextMeasTests(
    const hwctestptrvec_t& pending, const TestT* leader) {
  hwctestptrvec_t step;
  if (!leader || !leader->isMeas()) return step;
  for (TestT* test : pending) {
    // The averages are kept by channel name, so two cases on one channel would share a single
    // entry and could not be told apart.
    const bool channelTaken =
        std::any_of(step.begin(), step.end(), [&](const TestT* member) { return member->channel == test->channel; });
    if (!channelTaken && test->kind == leader->kind && test->isCompatibleWith(*leader)) step.push_back(test);
  }
  return step;
}

template <class TestT>
int SelfMeasExecutor<TestT>::UpdateHWSettings(int boardno, int chnno, const hwupdateneeded_tag& hwupdateneeded) {
  korva_trace::ExecutorHwSettingsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::hwSettings, boardno,
                                             chnno, hwupdateneeded);
  // The reference is updated before the channel, and an error there returns at once with the
  // channel update not attempted. Warnings do not stop the sequence.
  if (hwupdateneeded.arefUpdateNeeded) {
    const int rc = korva_trace::logResult(trace, InternalSetParam_i32(boardno, CMD_UPDATE_PARAM_AREF, 0, true));
    if (rc > 0) return rc;
  }
  if (hwupdateneeded.aiUpdateNeeded) {
    const int rc = korva_trace::logResult(trace, InternalSetParam_i32(boardno, CMD_UPDATE_PARAM_AI, chnno, true));
    if (rc > 0) return rc;
  }
  return ERR_NONE;
}

template <class TestT>
int SelfMeasExecutor<TestT>::setupHWforTestcases(hwctestptrvec_t& tcvec) {
  korva_trace::ExecutorTestcaseHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::hardware,
                                                   tcvec);
  // The flags of each test case whose rules ran, in step order.
  std::vector<hwupdateneeded_tag> flagsOf(tcvec.size());
  for (std::size_t i = 0; i < tcvec.size(); ++i) {
    TestT* test = tcvec[i];
    // The inherent rules come first and the setting rules second, so where both touch the same
    // item the test's own setting is the one that remains.
    for (const HWChecksAITestSetupRuleList* rules : {&test->inherentRules, &test->settingRules}) {
      const int rc = korva_trace::logResult(trace, ExecuteRules(test->board, test->channel, *rules, flagsOf[i]));
      if (rc > 0) {
        test->setFinalState(kStateSetupError, rc);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < tcvec.size(); ++i) {
    TestT* test = tcvec[i];
    // A case whose rules failed has left the pending state, and its channel is not updated with a
    // half-applied setup.
    if (!test->isPending()) continue;
    const int rc = korva_trace::logResult(trace, UpdateHWSettings(test->board, test->channel, flagsOf[i]));
    if (rc > 0) test->setFinalState(kStateSetupError, rc);
  }
  return ERR_NONE;
}

template <class TestT>
int SelfMeasExecutor<TestT>::SetupAvgAcqAdminData(hwctestvec_t& list, hwctestptrvec_t& tstvec, bool bAPIBoard,
                                                  background::AvgDataAcq_tag* pAvgDataAcq) {
  korva_trace::ExecutorAvgAdminTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::avgAdmin, tstvec,
                                           bAPIBoard, pAvgDataAcq);
  if (!pAvgDataAcq) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  background::AvgDataAcq_tag& record = *pAvgDataAcq;
  // The flag is kept in the record because the end of the board depends on it: finishBoard stops
  // and fully restores a board the run started, but leaves a host's own acquisition running.
  record.callerFlag = bAPIBoard;
  // Only the channels of the present step may remain, since ProcessingUpdateResults walks this map
  // and would otherwise meet those of the step before.
  record.channels.clear();
  int result = ERR_NONE;
  for (TestT* test : tstvec) {
    const std::string name = fmt::format("AI{}", test->channel);
    background::AvgAdmin& admin = record.admins[name];
    // The admins map is not cleared, so an entry may still hold the averager of an earlier step.
    // Replacing the whole entry makes the new mean start from no samples.
    admin = background::AvgAdmin{};
    admin.board = test->board;
    admin.channel = test->channel;
    admin.averager = std::make_shared<background::Int64RawSampleAverager>();
    background::BackGroundAvgState& state = record.channels[name];
    std::vector<background::SampleEntry> entries;
    bool valid = false;
    int scanSize = 0;
    const auto rings = getBoardMgr().isValidBoard(test->board) ? getBoardMgr().part<BoardRings>(test->board) : nullptr;
    if (rings) {
      const ScanDescriptorEntries& found = rings->getScanDescriptorProperty(0, name);
      // The channel must have at least one scan entry and all its entries must be valid. A single
      // bad one makes the whole channel unusable for averaging.
      valid = !found.empty();
      for (const ScanDescriptorData& entry : found) {
        valid = valid && entry.isValid();
        entries.push_back({static_cast<std::uint32_t>(entry.getOffset()), static_cast<std::uint32_t>(entry.getSize())});
      }
      scanSize = rings->getScanSize(0);
    }
    if (!valid) {
      result = mergeErrorCode(result, korva_trace::logResult(trace, WARNING_CHANNEL_NOT_AVAILABLE));
      test->setFinalState(kStateSetupError, -1);
      continue;
    }
    // The scan size is rounded up to a multiple of four bytes: 10 becomes 12, and 12 stays 12.
    background::BackGroundAvgState::assign(state, test->channel, (scanSize + 3) / 4 * 4, entries);
  }
  for (TestT* test : tstvec) {
    std::int32_t avail = 0;
    // The count is read after setupHWforTestcases has changed the settings, so the samples already
    // waiting in the ring can be added to those to be skipped.
    const int rc = korva_trace::logResult(trace, InternalGetParam_i32(test->board, CMD_BUFFER_AVAIL_NO_SAMPLE, &avail));
    result = mergeErrorCode(result, rc);
    // These are the settings that CalcBlockSizeBlockCount records for boards the run sets up
    // itself. For boards a host is already running, setupAvgAdminAppBoards has to provide them
    // before the first step.
    const BoardAcqSettings* settings = list.getBoardAcqSettings(test->board);
    if (rc <= 0 && !settings) {
      // The ring was never sized for this board: nothing to count the
      // samples against.
      result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
    }
    if (rc > 0 || !settings) {
      // The check keeps a case that has already ended from having its state overwritten.
      if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, -1);
      continue;
    }
    const float sr = settings->sampleRate;
    const float preSeconds = convertValueUnit(test->PreTime, kSeconds).Val;
    const float measSeconds = convertValueUnit(test->MeasTime, kSeconds).Val;
    // What is skipped is the backlog, two further blocks and the settling time. With 1000 samples
    // waiting, blocks of 5000 and a PreTime of 0.1 s at 100000 samples per second, that is 1000 +
    // 10000 + 10000 = 21000 samples.
    const auto preSamples =
        static_cast<std::int64_t>(static_cast<float>(avail + 2 * settings->blockSize) + preSeconds * sr);
    // The fraction is cut off: 0.5 s at 100000 samples per second gives 50000, while a time
    // shorter than one sample period gives 0 and ends the case below.
    const auto measSamples = static_cast<std::int64_t>(measSeconds * sr);
    background::BackGroundAvgState* state = nullptr;
    if (record.findChannel(&state, fmt::format("AI{}", test->channel))) {
      // The counters are unsigned, so a negative count is raised to 0 first; converted directly it
      // would become a huge number of samples.
      state->settlingNeeded = static_cast<std::uint64_t>(std::max<std::int64_t>(preSamples, 0));
      state->measurementNeeded = static_cast<std::uint64_t>(std::max<std::int64_t>(measSamples, 0));
    }
    // An averager fed no sample delivers nothing an evaluation could pass.
    if (measSamples <= 0 && test->state <= kStateRunning) test->setFinalState(kStateSetupError, -1);
  }
  return result;
}

// Prepares the next step of a board: it picks the cases that fit the leader, sets up their
// hardware, fetches their run-time data and lays out the averaging. A failing case is ended on its
// own while the rest of the step goes on. The returned code merges those of the three stages.
template <class TestT>
int SelfMeasExecutor<TestT>::setupnextMeasTest(hwctestvec_t& list, int boardno, TestT* leader,
                                               background::AvgDataAcq_tag* pAvgDataAcq) {
  korva_trace::ExecutorNextTestTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::nextTest, boardno,
                                           leader, pAvgDataAcq);
  hwctestptrvec_t step = selectNextMeasTests(list.getPendingTestsOfBoard(boardno), leader);
  // The hardware comes first because the later stages depend on it: the sample backlog read in
  // SetupAvgAcqAdminData must include what was acquired under the old settings.
  const int c = korva_trace::logResult(trace, setupHWforTestcases(step));
  const int a = korva_trace::logResult(trace, RetrieveDynamicTestcaseData(step));
  const int b = korva_trace::logResult(
      trace, SetupAvgAcqAdminData(list, step, pAvgDataAcq ? pAvgDataAcq->callerFlag : false, pAvgDataAcq));
  // Despite its name, setFinalState also marks the start here. Cases that one of the three stages
  // has ended are no longer pending and keep their error. The rest become running, which is how
  // ProcessingUpdateResults finds them.
  for (TestT* test : step)
    if (test->isPending()) test->setFinalState(kStateRunning, -1);
  return mergeErrorCode(mergeErrorCode(mergeErrorCode(ERR_NONE, c), a), b);
}

template <class TestT>
int SelfMeasExecutor<TestT>::SetupImplicitAcqProps(hwctestvec_t& list, int boardno) {
  korva_trace::ExecutorAcqPropsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::implicit, list,
                                           boardno);
  struct Item {
    const char* szItem;
    const char* value;
  };
  // These are defaults for the board. SetupExpliciteAcqProps runs afterwards, so a rule from the
  // test definition can replace them, the sample rate included.
  static constexpr Item sMap[] = {
      {"SampleRate", "100000"}, {"OperationMode", "Slave"}, {"ExtClk", "False"}, {"ExtTrigger", "False"}};
  const std::string target = boardTarget(boardno) + "/AcqProp";
  for (const Item& item : sMap) {
    if (korva_trace::logResult(trace, InternalSetParamStruct_str(target, item.szItem, item.value)) > 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Failed to setup AcquisitionProp:  const char* sMap[i].szItem = '{}' ({}),", item.szItem,
                      static_cast<const void*>(item.szItem));
      // A failed item is reported through the state of the board's cases; the return code stays
      // ERR_NONE. The remaining items are not tried.
      list.setFinalStateOfBoard(boardno, kStateSetupError);
      break;
    }
  }
  return ERR_NONE;
}

template <class TestT>
int SelfMeasExecutor<TestT>::SetupExpliciteAcqProps(hwctestvec_t& list, int boardno) {
  korva_trace::ExecutorAcqPropsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::expl, list, boardno);
  hwupdateneeded_tag flags;
  // The rules kept under channel 0 are run here for the board. The collected flags are not used
  // further, as setupAcquisition updates the acquisition settings itself at its end.
  const int rc = ExecuteRules(boardno, 0, list.getSetupRules(boardno, 0), flags);
  // A reference value reported as too high does not stop the board, and warnings are dropped as
  // well. Any other error goes back to setupAcquisition, which ends the board's cases.
  if (rc <= 0 || rc == ERROR_AREF_VALUE_TO_HIGH) return ERR_NONE;
  return rc;
}

template <class TestT>
int SelfMeasExecutor<TestT>::ExecuteRules(int boardno, int chnno, const HWChecksAITestSetupRuleList& rulelist,
                                          hwupdateneeded_tag& hwupdateneeded) {
  korva_trace::ExecutorRulesTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::rules, boardno, chnno,
                                        rulelist, hwupdateneeded);
  int result = ERR_NONE;
  // A failing rule does not stop the list: the later rules still run, and the merged code tells
  // the caller how the whole list went.
  for (const HWChecksAITestSetupRule& rule : rulelist)
    result = mergeErrorCode(result, rule.executeRule(static_cast<unsigned>(boardno), chnno, hwupdateneeded));
  return korva_trace::logResult(trace, result);
}

template <class TestT>
int SelfMeasExecutor<TestT>::CalcBlockSizeBlockCount(hwctestvec_t& list, int boardno, int scanSize, int* pblocksize,
                                                     int* pblockcount) {
  korva_trace::ExecutorBlockSizeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::blockSize, list,
                                            boardno, pblocksize, pblockcount);
  const std::string target = boardTarget(boardno) + "/AcqProp";
  // Ends all the cases of the board and hands the code back, so each error exit below can do both
  // in one return.
  const auto fail = [&](int code) {
    list.setFinalStateOfBoard(boardno, kStateSetupError);
    return code;
  };
  // The search starts from opposite extremes, so an untouched shortest shows that no measured case
  // was seen.
  double shortest = kShortestStart, longest = 0.0;
  for (const TestT* test : list.getTestsOfBoard(boardno)) {
    if (!test->isMeas()) continue;
    // PreTime and MeasTime count alike. The shortest of them sets the length of a block, the
    // longest the length of the ring.
    for (const VALUEUNIT& time : {test->PreTime, test->MeasTime}) {
      const double ms = convertValueUnit(time, kMilliseconds).Val;
      shortest = std::min(shortest, ms);
      longest = std::max(longest, ms);
    }
  }
  if (shortest == kShortestStart || !(longest > 0.0)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "No PreMeas, or MeasTime given");
    return fail(ERR_INTERNAL_ERROR);
  }
  std::string Buf;
  // The rate is read back from the board's properties rather than taken from the defaults, so a
  // rate set by the definition's rules is the one used.
  const int rc = korva_trace::logResult(trace, InternalGetParamStruct_str(target, "SampleRate", Buf));
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "HardwareChecks SampleRate:  std::string Buf = '{}',", Buf);
  if (rc > 0) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed retrieving Samplerate for Board std::string tgtB = '{}',",
                    target);
    return fail(rc);
  }
  float sr = 0.0f;
  // In 64 bits: a long ring at a high rate overflows an int.
  std::int64_t blocksize = 0, blockcount = 0;
  if (parseRate(Buf, sr) && shortest > 0.0) {
    const double total = std::max(3.0 * longest, kShortestRing);
    // One block lasts as long as the shortest time: 100 ms at 100000 samples per second gives
    // 10000 samples. A shortest time below one sample period gives 0 and is turned away below.
    blocksize = static_cast<std::int64_t>(shortest / 1000.0 * static_cast<double>(sr));
    // Enough blocks are taken to cover the total: 5000 ms over 100 ms gives 50. The step through
    // float drops a tiny rounding excess, so that a quotient just above 50 is not raised to 51.
    blockcount = static_cast<std::int64_t>(std::ceil(static_cast<float>(total / shortest)));
  }
  // One scan larger than a block may be can never be halved into one.
  const bool scanFits = scanSize >= 0 && scanSize <= kLargestBlockBytes;
  if (blocksize <= 0 || blockcount <= 0 || !scanFits) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error calculating Acq-Buffer for {}", target);
    return fail(ERR_INTERNAL_ERROR);
  }
  // Halving the block while doubling the count keeps the ring at least as long as before, since
  // odd sizes round up. With 10000 samples of 4096 bytes and 50 blocks, two passes lead to 2500
  // samples and 200 blocks, or 10240000 bytes per block. The loop ends because one scan alone is
  // known to fit.
  while (blocksize * scanSize > kLargestBlockBytes) {
    blockcount *= 2;
    blocksize = (blocksize + 1) / 2;
  }
  const std::optional<std::uint32_t> largest = largestBlockCount(boardno);
  // The count is checked after the halving, which may have raised it. The fallback limit also
  // keeps the conversion to int below from overflowing.
  if (blockcount > (largest ? static_cast<std::int64_t>(*largest) : std::int64_t{INT32_MAX})) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error calculating Acq-Buffer for {}", target);
    return fail(ERR_INTERNAL_ERROR);
  }
  *pblocksize = static_cast<int>(blocksize);
  *pblockcount = static_cast<int>(blockcount);
  // SetupAvgAcqAdminData needs this block size and rate to turn times into sample counts; without
  // the entry it ends the cases of its step.
  list.setBoardAcqSettings(boardno, *pblocksize, sr);
  return ERR_NONE;
}

// Prepares idle boards for the run. The order matters: channels are switched on, then the
// acquisition properties are set, then the scan size is read, and from both follow the block size
// and count. A board that fails has its cases ended and the next board is tried. The function
// itself returns ERR_NONE, so callers find failures in the states of the cases.
template <class TestT>
int SelfMeasExecutor<TestT>::setupAcquisition(hwctestvec_t& list, const std::vector<int>& boardvec, bool resetFirst) {
  korva_trace::ExecutorAcquisitionTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::setupAcquisition,
                                              list, boardvec);
  for (const int boardno : boardvec) {
    const hwctestptrvec_t tests = list.getTestsOfBoard(boardno);
    if (tests.empty()) continue;
    // Logs the code and treats only values above 0 as failure, so a warning lets the setup go on.
    const auto failed = [&](int code) { return korva_trace::logResult(trace, code) > 0; };
    const auto failBoard = [&] { list.setFinalStateOfBoard(boardno, kStateSetupError); };
    if (resetFirst && failed(InternalSetParam_i32(boardno, CMD_RESET_BOARD, 0, true))) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Board is prone to blue-scree the system, as Update ACQ failed  int boardno = {},", boardno);
      failBoard();
      continue;
    }
    std::vector<int> channels;
    // Several cases usually share a channel. Each channel is listed once, in the order of its
    // first case, so its commands are not repeated for every case.
    for (const TestT* test : tests)
      if (std::find(channels.begin(), channels.end(), test->channel) == channels.end())
        channels.push_back(test->channel);
    for (const int channel : channels) {
      const std::string tgtC = fmt::format("{}/AI{}", boardTarget(boardno), channel);
      if (failed(InternalSetParamStruct_str(tgtC, "Used", "True"))) {
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed to activate Channel  std::string tgtC = '{}',", tgtC);
        // Only the cases of this channel end here; the board goes on with its other channels.
        list.setFinalStateOfChannel(boardno, channel, kStateSetupError);
      }
    }
    for (const int channel : channels) {
      if (failed(InternalSetParam_i32(boardno, CMD_UPDATE_PARAM_AI, channel, true))) {
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Updating Hardware on Board failed  int boardno = {},", boardno);
        list.setFinalStateOfChannel(boardno, channel, kStateSetupError);
      }
    }
    // This has to come before the block calculation, which reads the sample rate these calls set.
    // The explicit settings are not tried if the implicit ones return an error.
    if (failed(SetupImplicitAcqProps(list, boardno)) || failed(SetupExpliciteAcqProps(list, boardno))) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Updating Hardware on Board failed  int boardno = {},", boardno);
      failBoard();
      continue;
    }
    int scanSize = 0;
    if (const std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(boardno)) {
      // The scan layout depends on which channels are in use, so it is refreshed after they were
      // switched on and before its size is read.
      korva_trace::logResult(trace, board->updateScanDescriptor(0));
      const auto rings = getBoardMgr().part<BoardRings>(boardno);
      scanSize = rings ? rings->getScanSize(0) : 0;
    }
    int blocksize = 0, blockcount = 0;
    if (failed(CalcBlockSizeBlockCount(list, boardno, scanSize, &blocksize, &blockcount))) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Blocksize calculation on Board failed  int boardno = {},", boardno);
      failBoard();
      continue;
    }
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "HardwareChecks: BlockSize  int blocksize = {},", blocksize);
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "HardwareChecks: BlockCount  int blockcount = {},", blockcount);
    // Both values are handed over before the update of the whole acquisition below. If the block
    // size is refused, the count is not sent.
    if (failed(InternalSetParam_i32(boardno, CMD_BUFFER_BLOCK_SIZE, blocksize, true)) ||
        failed(InternalSetParam_i32(boardno, CMD_BUFFER_BLOCK_COUNT, blockcount, true))) {
      failBoard();
      continue;
    }
    if (failed(InternalSetParam_i32(boardno, CMD_UPDATE_PARAM_ACQ_ALL, 0, true))) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Board is prone to blue-scree the system, as Update ACQ failed. Removing Test for  int boardno "
                      "= {},",
                      boardno);
      failBoard();
    }
  }
  return ERR_NONE;
}

// The member definitions live in this source file, so other files can link against the executor
// only for the types instantiated here.
template class SelfMeasExecutor<HWChecksAITestTest>;
template class SelfMeasExecutor<ModeChecksAITestTest>;

bool areAllTestsFinished(SelfMeasExecutor<HWChecksAITestTest>& executor, int BrdNo) {
  std::vector<int> boards;
  // A board selection that cannot be expanded counts as finished, so a caller waiting for the end
  // does not wait for boards that don't exist.
  if (expandBoardList(boards, BrdNo, 0) != ERR_NONE) return true;
  HWChecksAITestList& list = executor.getTestList();
  for (const int board : boards)
    for (const HWChecksAITestTest* test : list.getTestsOfBoard(board))
      if (test->state <= kStateRunning) return false;
  return true;
}
