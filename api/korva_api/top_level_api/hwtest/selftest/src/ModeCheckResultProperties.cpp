// What a host reads of the bridge mode checks: per board of the request
// the stored channel documents of one class with the board's verdict, or,
// while a run acquires, its remaining duration.
#include <fmt/format.h>
#include <strings.h>

#include <stdexcept>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "HwTestFacet.h"
#include "KorvaBoardMgr.h"
#include "ModeChecksAI.h"
#include "NumericDispatch.h"
#include "PropertyTable.h"
#include "SelfMeasBackground.h"
#include "SelfMeasRun.h"
#include "signatures/SelfTestSignatures.h"
#include "vmpxi_api_codes.h"
#include "xpugi/serialize.h"

namespace {

constexpr std::uint32_t kMillisecondCode = 0x00071003u;
constexpr std::int32_t kAcqStateRunning = 3;

// Throws when the executor was never created, and the getters below let that exception through to
// their caller. The returned reference does not keep the executor alive; the shared_ptr's owner
// has to.
const ModeChecksAI& executorOf(const std::shared_ptr<ModeChecksAI>& executor) {
  if (!executor) throw std::runtime_error("Singleton not instantiated");
  return *executor;
}

using selfmeas::expandBoards;

// Leaves sval untouched on failure, because the text is assigned only once a document exists.
int answer(const ModeChecksAI& executor, const char* rootName, int board, int channel, std::string& sval) {
  const std::shared_ptr<pugi::xml_document> document = buildModeCheckResultXML(executor, rootName, board, channel);
  if (!document) return ERR_INTERNAL_ERROR;
  sval = xpugi::documentToString(*document, false);
  return ERR_NONE;
}

}  // namespace

// Compares prefixes without regard to case, so the "NA Check" that the channel document writes for
// an empty test list still reads as not applicable (2). A missing attribute yields an empty string
// and, like any unknown word, counts as failed (1).
int readPassedVerdict(const pugi::xml_node& element) {
  const char* passed = element.attribute("Passed").value();
  if (strncasecmp(passed, "true", 4) == 0) return 0;
  if (strncasecmp(passed, "false", 5) == 0) return 1;
  if (strncasecmp(passed, "NA", 2) == 0) return 2;
  return 1;
}

// Looks only at tests of the requested boards. Boards without a test in the list count as
// finished, so their stored results are served at once.
bool allTestsFinished(const ModeChecksAI& executor, int board) {
  for (const int b : expandBoards(board))
    for (const ModeChecksAITestTest& test : executor.testList.tests)
      if (test.board == b && test.state < kStateTrue) return false;
  return true;
}

// Adds preparation and measuring time of the tests that have not finished, over all requested
// boards. A test already running counts in full, without deducting elapsed time: with two tests of
// 100 ms plus 400 ms each, one finished and one running, the sum is 500 ms.
VALUEUNIT estimateRemainingDuration(const ModeChecksAI& executor, int board) {
  VALUEUNIT total{0.0f, kMillisecondCode};
  for (const int b : expandBoards(board)) {
    VALUEUNIT sum{0.0f, kMillisecondCode};
    for (const ModeChecksAITestTest& test : executor.testList.tests) {
      if (test.board != b || test.state > kStateRunning) continue;
      sum = addValueUnits(sum, test.PreTime);
      sum = addValueUnits(sum, test.MeasTime);
    }
    total = addValueUnits(total, sum);
  }
  return total;
}

int appendModeCheckBoardXML(const ModeChecksAI& executor, pugi::xml_node parent, int board, int channel) {
  const std::string name = fmt::format("BoardId{}", board);
  pugi::xml_node element = parent.append_child(name.c_str());
  if (!element) return ERR_INTERNAL_ERROR;
  KorvaBoardMgr& manager = getBoardMgr();
  // Each part may be null, for an invalid board number as well. The element is still written then,
  // with empty attributes, so every requested board appears in the answer.
  const auto identity = manager.isValidBoard(board) ? manager.part<BoardIdentity>(board) : nullptr;
  const auto documents = manager.isValidBoard(board) ? manager.part<BoardDocuments>(board) : nullptr;
  const auto facets = manager.isValidBoard(board) ? manager.part<BoardFacetAccess>(board) : nullptr;
  element.append_attribute("ID") = name.c_str();
  element.append_attribute("BrdName") = identity ? identity->getDisplayName().c_str() : "";
  element.append_attribute("Slot") = documents ? documents->getSlotNoString().c_str() : "";
  element.append_attribute("SerialNumber") = facets ? facets->getSerialNumberFromE2Prom().c_str() : "";
  // Appended now to keep its place among the attributes, but filled in last, since the value
  // depends on the channel documents copied in below.
  pugi::xml_attribute verdict = element.append_attribute("Passed");

  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board, channel);
  bool passed = false, failed = false, notApplicable = false;
  for (const int c : channels) {
    // Without facets there is no result store to ask. The channel list stays non-empty, so the
    // board ends up as failed and not as not applicable.
    if (!facets) break;
    const auto stored = std::dynamic_pointer_cast<CheckDocument>(getChannelResult(executor.getResultStore(*facets), c));
    const pugi::xml_node check = stored ? stored->document.document_element() : pugi::xml_node();
    if (!check) continue;
    // The stored document is copied into the answer and the verdict is read from the copy, so the
    // stored one stays as it is. A channel with nothing stored was skipped above and sets none of
    // the three flags.
    const int v = readPassedVerdict(element.append_copy(check));
    passed = passed || v == 0;
    failed = failed || v == 1;
    notApplicable = notApplicable || v == 2;
  }
  // Channels asked for but none stored have not passed.
  int state = kStateFalse;
  // One failed channel outweighs everything, and a passed one outweighs not applicable: passed
  // plus NA gives kStateTrue, passed plus failed gives kStateFalse. An empty channel list gives
  // kStateNA.
  if (failed)
    state = kStateFalse;
  else if (passed)
    state = kStateTrue;
  else if (notApplicable || channels.empty())
    state = kStateNA;
  verdict = TestStateAsString(state).c_str();
  return ERR_NONE;
}

std::shared_ptr<pugi::xml_document> buildModeCheckResultXML(const ModeChecksAI& executor, const char* rootName,
                                                            int board, int channel) {
  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = document->append_child(rootName);
  if (!root) return nullptr;
  const std::vector<int> boards = expandBoards(board);
  // A board that cannot be written is logged and the others still follow, so the caller gets a
  // document in any case.
  const auto appendBoards = [&] {
    for (const int b : boards) korva_trace::logResult(appendModeCheckBoardXML(executor, root, b, channel));
    return document;
  };
  // Finished runs are answered before any duration is computed or any board is asked for its
  // acquisition state.
  if (allTestsFinished(executor, board)) return appendBoards();
  // The sum turns into seconds once a time in seconds joins it; the answer
  // counts in milliseconds.
  const VALUEUNIT remaining = convertValueUnit(estimateRemainingDuration(executor, board), kMillisecondCode);
  // Up to nine significant digits and no unit in the text: 1500 ms reads "1500".
  const std::string duration = fmt::format("{:.9g}", remaining.Val);
  for (const int b : boards) {
    std::int32_t state = 0;
    // A board whose state cannot be read is treated as not acquiring. The first running board
    // settles the answer: the root then carries only the two attributes, with the duration summed
    // over all requested boards, and no board elements.
    if (InternalGetParam_i32(b, CMD_ACQ_STATE, &state) != ERR_NONE || state != kAcqStateRunning) continue;
    root.append_attribute("TestCount") = "Unknown";
    root.append_attribute("EstDuration") = duration.c_str();
    return document;
  }
  // Tests are still open but no board acquires, for example before the start, so whatever results
  // are stored are returned.
  return appendBoards();
}

// The three getters differ only in the executor they ask and the root element name. Each opens its
// trace first, so a call that throws for a missing executor is traced too.
int GetModeCheckResult(int BoardNo, int ChannelNo, std::string& sval) {
  korva_trace::ModeCheckResultTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetModeCheckResult", BoardNo,
                                          ChannelNo, sval);
  return answer(executorOf(modeCheckExecutors().modeCheck), "ModeCheck", BoardNo, ChannelNo, sval);
}

int GetCompletionVoltageMeasurementResult(int BoardNo, int ChannelNo, std::string& sval) {
  korva_trace::ModeCheckResultTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "GetCompletionVoltageMeasurementResult", BoardNo, ChannelNo, sval);
  return answer(executorOf(modeCheckExecutors().completionVoltage), "CompletionVoltageMeasurement", BoardNo, ChannelNo,
                sval);
}

int GetLineResistaneMeasurementResult(int BoardNo, int ChannelNo, std::string& sval) {
  korva_trace::ModeCheckResultTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetLineResistaneMeasurementResult",
                                          BoardNo, ChannelNo, sval);
  return answer(executorOf(modeCheckExecutors().lineResistance), "LineResistanceMeasurement", BoardNo, ChannelNo, sval);
}
