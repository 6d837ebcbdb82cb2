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
#include "TraceResultLog.h"
#include "signatures/SelfTestSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

template <class TestT>
struct Names;
template <>
struct Names<HWChecksAITestTest> {
  static constexpr const char* setupAcquisition = "SelfMeasExecutor<class HWChecksAITestTest>::setupAcquisition";
  static constexpr const char* blockSize = "SelfMeasExecutor<class HWChecksAITestTest>::CalcBlockSizeBlockCount";
  static constexpr const char* implicit = "SelfMeasExecutor<class HWChecksAITestTest>::SetupImplicitAcqProps";
  static constexpr const char* expl = "SelfMeasExecutor<class HWChecksAITestTest>::SetupExpliciteAcqProps";
  static constexpr const char* rules = "SelfMeasExecutor<class HWChecksAITestTest>::ExecuteRules";
};
template <>
struct Names<ModeChecksAITestTest> {
  static constexpr const char* setupAcquisition = "SelfMeasExecutor<class ModeChecksAITestTest>::setupAcquisition";
  static constexpr const char* blockSize = "SelfMeasExecutor<class ModeChecksAITestTest>::CalcBlockSizeBlockCount";
  static constexpr const char* implicit = "SelfMeasExecutor<class ModeChecksAITestTest>::SetupImplicitAcqProps";
  static constexpr const char* expl = "SelfMeasExecutor<class ModeChecksAITestTest>::SetupExpliciteAcqProps";
  static constexpr const char* rules = "SelfMeasExecutor<class ModeChecksAITestTest>::ExecuteRules";
};

constexpr std::uint32_t kMilliseconds = makeUnitCode(UNITKIND_TIME, -3);
constexpr std::int64_t kLargestBlockBytes = 0xFFFFFF;
constexpr double kShortestStart = 2147483648.0;  // 2^31 ms: no time seen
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
  const char* end = text.data() + text.size();
  const auto [last, ec] = std::from_chars(text.data(), end, rate);
  return ec == std::errc() && last == end && std::isfinite(rate) && rate > 0.0f;
}

}  // namespace

template <class TestT>
int SelfMeasExecutor<TestT>::RetrieveDynamicTestcaseData(hwctestptrvec_t&) {
  return ERR_NONE;
}

template <class TestT>
int SelfMeasExecutor<TestT>::SetupImplicitAcqPropsOfTemplate(hwctestvec_t& list, int boardno) {
  korva_trace::ExecutorAcqPropsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::implicit, list,
                                           boardno);
  struct Item {
    const char* szItem;
    const char* value;
  };
  static constexpr Item sMap[] = {
      {"SampleRate", "100000"}, {"OperationMode", "Slave"}, {"ExtClk", "False"}, {"ExtTrigger", "False"}};
  const std::string target = boardTarget(boardno) + "/AcqProp";
  for (const Item& item : sMap) {
    if (korva_trace::logResult(trace, InternalSetParamStruct_str(target, item.szItem, item.value)) > 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Failed to setup AcquisitionProp:  const char* sMap[i].szItem = '{}' ({}),", item.szItem,
                      static_cast<const void*>(item.szItem));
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
  const int rc = ExecuteRules(boardno, 0, list.getSetupRules(boardno, 0), flags);
  if (rc <= 0 || rc == ERROR_AREF_VALUE_TO_HIGH) return ERR_NONE;
  return rc;
}

template <class TestT>
int SelfMeasExecutor<TestT>::ExecuteRules(int boardno, int chnno, const HWChecksAITestSetupRuleList& rulelist,
                                          hwupdateneeded_tag& hwupdateneeded) {
  korva_trace::ExecutorRulesTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::rules, boardno, chnno,
                                        rulelist, hwupdateneeded);
  int result = ERR_NONE;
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
  const auto fail = [&](int code) {
    list.setFinalStateOfBoard(boardno, kStateSetupError);
    return code;
  };
  double shortest = kShortestStart, longest = 0.0;
  for (const TestT* test : list.getTestsOfBoard(boardno)) {
    if (!test->isMeas()) continue;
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
    blocksize = static_cast<std::int64_t>(shortest / 1000.0 * static_cast<double>(sr));
    blockcount = static_cast<std::int64_t>(std::ceil(static_cast<float>(total / shortest)));
  }
  // One scan larger than a block may be can never be halved into one.
  const bool scanFits = scanSize >= 0 && scanSize <= kLargestBlockBytes;
  if (blocksize <= 0 || blockcount <= 0 || !scanFits) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error calculating Acq-Buffer for {}", target);
    return fail(ERR_INTERNAL_ERROR);
  }
  while (blocksize * scanSize > kLargestBlockBytes) {
    blockcount *= 2;
    blocksize = (blocksize + 1) / 2;
  }
  const std::optional<std::uint32_t> largest = largestBlockCount(boardno);
  if (blockcount > (largest ? static_cast<std::int64_t>(*largest) : std::int64_t{INT32_MAX})) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error calculating Acq-Buffer for {}", target);
    return fail(ERR_INTERNAL_ERROR);
  }
  *pblocksize = static_cast<int>(blocksize);
  *pblockcount = static_cast<int>(blockcount);
  list.setBoardAcqSettings(boardno, *pblocksize, sr);
  return ERR_NONE;
}

template <class TestT>
int SelfMeasExecutor<TestT>::setupAcquisition(hwctestvec_t& list, const std::vector<int>& boardvec, bool resetFirst) {
  korva_trace::ExecutorAcquisitionTrace trace(getDevLogger(), 4, __FILE__, __LINE__, Names<TestT>::setupAcquisition,
                                              list, boardvec);
  for (const int boardno : boardvec) {
    const hwctestptrvec_t tests = list.getTestsOfBoard(boardno);
    if (tests.empty()) continue;
    const auto failed = [&](int code) { return korva_trace::logResult(trace, code) > 0; };
    const auto failBoard = [&] { list.setFinalStateOfBoard(boardno, kStateSetupError); };
    if (resetFirst && failed(InternalSetParam_i32(boardno, CMD_RESET_BOARD, 0, true))) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Board is prone to blue-scree the system, as Update ACQ failed  int boardno = {},", boardno);
      failBoard();
      continue;
    }
    std::vector<int> channels;
    for (const TestT* test : tests)
      if (std::find(channels.begin(), channels.end(), test->channel) == channels.end())
        channels.push_back(test->channel);
    for (const int channel : channels) {
      const std::string tgtC = fmt::format("{}/AI{}", boardTarget(boardno), channel);
      if (failed(InternalSetParamStruct_str(tgtC, "Used", "True"))) {
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed to activate Channel  std::string tgtC = '{}',", tgtC);
        list.setFinalStateOfChannel(boardno, channel, kStateSetupError);
      }
    }
    for (const int channel : channels) {
      if (failed(InternalSetParam_i32(boardno, CMD_UPDATE_PARAM_AI, channel, true))) {
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Updating Hardware on Board failed  int boardno = {},", boardno);
        list.setFinalStateOfChannel(boardno, channel, kStateSetupError);
      }
    }
    if (failed(SetupImplicitAcqProps(list, boardno)) || failed(SetupExpliciteAcqProps(list, boardno))) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Updating Hardware on Board failed  int boardno = {},", boardno);
      failBoard();
      continue;
    }
    int scanSize = 0;
    if (const std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(boardno)) {
      korva_trace::logResult(trace, board->updateScanDescriptor(0));
      scanSize = getBoardMgr().part<BoardRings>(boardno)->getScanSize(0);
    }
    int blocksize = 0, blockcount = 0;
    if (failed(CalcBlockSizeBlockCount(list, boardno, scanSize, &blocksize, &blockcount))) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Blocksize calculation on Board failed  int boardno = {},", boardno);
      failBoard();
      continue;
    }
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "HardwareChecks: BlockSize  int blocksize = {},", blocksize);
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "HardwareChecks: BlockCount  int blockcount = {},", blockcount);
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

template class SelfMeasExecutor<HWChecksAITestTest>;
template class SelfMeasExecutor<ModeChecksAITestTest>;

bool areAllTestsFinished(SelfMeasExecutor<HWChecksAITestTest>& executor, int BrdNo) {
  std::vector<int> boards;
  if (expandBoardList(boards, BrdNo, 0) != ERR_NONE) return true;
  HWChecksAITestList& list = executor.getTestList();
  for (const int board : boards)
    for (const HWChecksAITestTest* test : list.getTestsOfBoard(board))
      if (test->state <= kStateRunning) return false;
  return true;
}
