// The AI balance checks: test map queries, the evaluation of an averaging
// round, the check documents and the result document of the items.
#include "BalanceChecksAI.h"

#include <fmt/format.h>
#include <strings.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BackgroundAverage.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "HardwareChecksCommon.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "SelfMeasTestTest.h"
#include "TraceResultLog.h"
#include "XMLResults.h"
#include "signatures/CommandSignatures.h"
#include "xpugi/serialize.h"

namespace balance {

namespace {

// The one state shared by the whole check. Functions without a state parameter work on it; their
// overloads with one can evaluate a separate state.
BalanceCheckState g_state;

// A balance result shows as the self-measurement state of the same
// meaning; one that was not performed as the board checks' "Undone".
struct ResultRow {
  const char* name;
  int state;  // kNotPerformed: the board check result "Undone"
};
// Marker outside the self-measurement states: resultText tests for it before it looks up a state
// text, so it must differ from each kState value used in the table.
constexpr int kNotPerformed = -1;
constexpr int kBoardCheckUndone = 2;

// By code; codes 2 and 3 have no row.
const ResultRow* resultRow(std::uint32_t code) {
  // The position in the table is the result code, so rows may not be reordered or dropped; the two
  // null rows keep eTR_NotPerformed at index 4 and eTR_Success at 6.
  static const ResultRow kRows[] = {
      {"eTR_Empty", kStateTrue},
      {"eTR_Pending", kStateFalse},
      {nullptr, 0},
      {nullptr, 0},
      {"eTR_NotPerformed", kNotPerformed},
      {"eTR_InvalidTest", kStateNA},
      {"eTR_Success", kStateTrue},
      {"eTR_Failure", kStateFalse},
      {"eTR_MeasError", kStateOverLimit},
      {"eTR_HardwareError", kStateHardwareError},
      {"eTR_SetupError", kStateSetupError},
  };
  // The bounds test must come first, as it guards the table access after it. Codes past the end
  // and the null rows both come back as null.
  if (code >= std::size(kRows) || !kRows[code].name) return nullptr;
  return &kRows[code];
}

// Takes the text from one of two tables: the board check results for the marker, the
// self-measurement states for the rest.
const char* resultText(const ResultRow& row) {
  return row.state == kNotPerformed ? TestResultTextOf(kBoardCheckUndone) : knownTestStateText(row.state);
}

// The stored-document slot store of a test type, or null.
ChannelResultStore* resultStore(int board, int eTestType) {
  // Other test types have no store; turning them away here keeps the two-way index below valid.
  if (eTestType != kAmplifierBalance && eTestType != kSensorBalance) return nullptr;
  auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  if (!facets) return nullptr;
  // Slot 0 holds the amplifier documents and slot 1 the sensor documents, so a check of one type
  // leaves the other type's results alone.
  return &facets->getBalanceCheckResults()[eTestType == kAmplifierBalance ? 0 : 1];
}

// Fixed notation with six decimals, so 0.00123456 is written as "0.001235".
std::string fixed6(float value) { return fmt::format("{:.6f}", value); }

// A temperature as a default output stream writes it; "NA" when it could
// not be read.
std::string temperatureText(float value) {
  if (std::isnan(value)) return "NA";
  // Default stream formatting keeps six significant digits and drops trailing zeros: 25.123456
  // gives "25.1235" and 25.0 gives "25".
  std::ostringstream os;
  os << value;
  return os.str();
}

// Gives an empty string for a unit without a name, so the attribute writers never receive null.
const char* unitText(const VALUEUNIT& value) {
  const char* name = unitName(value.Unit);
  return name ? name : "";
}

// The results an averaging round may still overwrite. Failure and overload are among them, so such
// a case can be evaluated again, whereas eTR_Success and eTR_MeasError stay as they are.
bool isMeasuredOrEvaluable(std::uint32_t result) {
  return result == eTR_Pending || result == eTR_InProgress || result == eTR_Overload || result == eTR_Failure;
}

// Narrower than the test above: a failed or overloaded case may be evaluated again but no longer
// counts as remaining work.
bool stillToMeasure(std::uint32_t result) { return result == eTR_Pending || result == eTR_InProgress; }

}  // namespace

// Hands out the shared state itself, not a copy, so changes made through the reference are seen by
// the queries and writers below.
BalanceCheckState& balanceCheckState() { return g_state; }

// Gives the code's name or the text for result documents. Codes without a row yield an empty
// string, never null. A pending case asked for as a final result is logged but still gets its
// text.
const char* TestResultAsString(std::uint32_t eTestResult, bool asName) {
  korva_trace::TestResultTextTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "TestResultAsString", eTestResult);
  const ResultRow* row = resultRow(eTestResult);
  if (!row) return "";
  if (!asName && eTestResult == eTR_Pending)
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Illegal final result:  uint32 eTestResult = 0x{:08X},", eTestResult);
  return asName ? row->name : resultText(*row);
}

// Turns the averages of a finished round into results, written straight into the test cases the
// record points to. A null record is accepted as nothing to do.
int ProcessBalanceResults(background::AvgDataAcq_tag* record) {
  korva_trace::ProcessBalanceResultsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessBalanceResults", record);
  if (!record) return ERR_NONE;
  for (auto& [name, admin] : record->admins) {
    TestCase* test = admin.testCase;
    // Entries without a test case are passed over, and so are cases whose result is already
    // settled.
    if (!test || !isMeasuredOrEvaluable(test->Result)) continue;
    // A missing averager is treated as NaN, which leads to eTR_MeasError in the branches below
    // unless a sensor overload takes precedence.
    const double mean = admin.averager ? admin.averager->mean() : std::nan("");
    if (test->eTestType == kAmplifierBalance) {
      // The offset is stored before it is judged, so a failed case still shows what was measured.
      // With a limit of 0.01, an offset of -0.004 passes by its magnitude and 0.02 does not.
      test->Offset = static_cast<float>(mean);
      // Strict, so an offset at the limit fails and a NaN offset too.
      test->Result = test->Limit > std::fabs(test->Offset) ? eTR_Success : eTR_MeasError;
    } else if (test->eTestType == kSensorBalance) {
      // Overload is tested before the mean, since an average over clipped samples says nothing
      // about the balance. In this branch and the NaN branch the case keeps its earlier Offset.
      if (admin.overload) {
        test->Result = eTR_Overload;
      } else if (std::isnan(mean)) {
        test->Result = eTR_MeasError;
      } else {
        test->Result = eTR_Success;
        test->Offset = static_cast<float>(mean);
      }
    }
  }
  return ERR_NONE;
}

// The pointer leads into the shared test map and is valid only while that board's entry exists;
// null means the board takes no part in the check.
BalanceBoardEntry* findBoardTestEntry(int nBoardNo) {
  auto it = g_state.testMap.find(nBoardNo);
  return it == g_state.testMap.end() ? nullptr : &it->second;
}

// Goes by the Done flags of channels and range groups, not by the results of single cases. A
// finished channel hides its open groups, and a channel without groups has nothing pending.
bool hasPendingTestCase(const BalanceCheckState& state, int nBoardNo) {
  auto board = state.testMap.find(nBoardNo);
  if (board == state.testMap.end()) return false;
  for (const auto& [channel, entry] : board->second.channels) {
    if (entry.Done) continue;
    for (const BalanceRangeGroup& group : entry.rangeGroups)
      if (!group.Done) return true;
  }
  return false;
}

bool hasPendingTestCase(int nBoardNo) { return hasPendingTestCase(g_state, nBoardNo); }

void getRemainingTestCasesPerChannel(const BalanceCheckState& state, int nBoardNo,
                                     std::map<std::int32_t, int>& counts) {
  // Cleared before the board lookup, so an unknown board leaves an empty map and not the counts of
  // a previous call.
  counts.clear();
  auto board = state.testMap.find(nBoardNo);
  if (board == state.testMap.end()) return;
  for (const auto& [channel, entry] : board->second.channels) {
    if (entry.Done) continue;
    int count = 0;
    if (state.eTestType == kSensorBalance) {
      // A sensor channel ends with its first success.
      for (const BalanceRangeGroup& group : entry.rangeGroups) {
        // For a sensor the first case stands for its range group. First results of failure,
        // pending, pending count 2; failure, success, pending count 0, because the success drops
        // what was counted and ends the loop.
        if (group.testCases.empty()) continue;
        const std::uint32_t first = group.testCases.front().Result;
        if (first == eTR_Success) {
          count = 0;
          break;
        }
        if (stillToMeasure(first)) ++count;
      }
    } else {
      // For an amplifier each open case of each unfinished group counts, as success in one range
      // does not spare the others.
      for (const BalanceRangeGroup& group : entry.rangeGroups) {
        if (group.Done) continue;
        for (const TestCase& test : group.testCases)
          if (stillToMeasure(test.Result)) ++count;
      }
    }
    // Channels with nothing left get no entry, so an empty map means the board has no remaining
    // cases.
    if (count > 0) counts[channel] = count;
  }
}

// Takes the maximum over all channels of all boards, not the sum: channels with 3 and 5 remaining
// cases give 5. The counts map can be reused in the loop because each call clears it.
int countRemainingTestCases(const BalanceCheckState& state) {
  int largest = 0;
  std::map<std::int32_t, int> counts;
  for (const auto& [board, entry] : state.testMap) {
    getRemainingTestCasesPerChannel(state, board, counts);
    for (const auto& [channel, count] : counts) largest = std::max(largest, count);
  }
  return largest;
}

int countRemainingTestCases() { return countRemainingTestCases(g_state); }

// Writes one item per test case, numbered ID0, ID1 and so on across all range groups. Returns 0
// for passed, 1 for failed and 2 for not applicable, which buildCheckDocument uses as an index.
int writeAmplifierBalance(pugi::xml_node check, const BalanceChannelEntry& channel) {
  bool anyFailed = false;
  bool anyPassed = false;
  int number = 0;
  for (const BalanceRangeGroup& group : channel.rangeGroups) {
    for (const TestCase& test : group.testCases) {
      // Relies on the order of the codes: eTR_Success and those above it carry a result. Lower
      // ones, such as pending or invalid, show "NA" for limit and offset.
      const bool evaluated = test.Result >= eTR_Success;
      pugi::xml_node item = check.append_child(fmt::format("ID{}", number++).c_str());
      item.append_attribute("Device") = "AmplifierBalance";
      item.append_attribute("Range") = test.ChannelInfo.Range.sRange.c_str();
      item.append_attribute("Limit") = evaluated ? fixed6(test.Limit).c_str() : "NA";
      item.append_attribute("Passed") = TestResultAsString(test.Result, false);
      item.append_attribute("Coupling") = test.Coupling == 1 ? "AC" : "DC";
      const std::string offset = evaluated ? fixed6(test.Offset) : std::string("NA");
      pugi::xml_node node = item.append_child("Offset");
      node.text() = offset.c_str();
      node.append_attribute("RawMeas") = offset.c_str();
      node.append_attribute("RefValRaw") = "0";
      node.append_attribute("Unit") = unitText(test.ChannelInfo.Range.RangeValue);
      node.append_attribute("Passed") = test.Result == eTR_InvalidTest ? "NA" : "True";
      if (test.Result == eTR_Success) anyPassed = true;
      // Invalid cases count neither way, but a case still pending counts as failed. Success with
      // invalid returns 0, success with pending returns 1, and invalid alone or no case at all
      // returns 2.
      if (test.Result != eTR_Success && test.Result != eTR_InvalidTest) anyFailed = true;
    }
  }
  if (anyFailed) return 1;
  return anyPassed ? 0 : 2;
}

// Reduces the channel to a single item for the case that decides it, and returns whether that case
// succeeded.
bool writeSensorBalance(pugi::xml_node check, const BalanceChannelEntry& channel) {
  // The first success in group order decides, which is why both loops stop there.
  const TestCase* deciding = nullptr;
  for (const BalanceRangeGroup& group : channel.rangeGroups) {
    for (const TestCase& test : group.testCases) {
      if (test.Result == eTR_Success) {
        deciding = &test;
        break;
      }
    }
    if (deciding) break;
  }
  if (!deciding) {
    // Without a success the loop runs on without a break, so the last case of the last group that
    // has any is reported.
    for (const BalanceRangeGroup& group : channel.rangeGroups)
      if (!group.testCases.empty()) deciding = &group.testCases.back();
  }
  // No test cases at all: no item is written and the caller records the check as failed.
  if (!deciding) return false;
  const char* passed = deciding->Result == eTR_Overload  ? "Overload"
                       : deciding->Result == eTR_Success ? "True"
                                                         : "False";
  pugi::xml_node item = check.append_child("ID0");
  item.append_attribute("Device") = "SensorBalance";
  item.append_attribute("Range") = deciding->ChannelInfo.Range.sRange.c_str();
  item.append_attribute("Passed") = passed;
  pugi::xml_node node = item.append_child("Offset");
  node.text() = fixed6(deciding->Offset).c_str();
  node.append_attribute("Unit") = unitText(deciding->ChannelInfo.Range.RangeValue);
  node.append_attribute("Passed") = passed;
  return deciding->Result == eTR_Success;
}

// Fills the caller's document for one channel. After an unknown board or channel it is left empty,
// so a half-built check is never handed on.
int buildCheckDocument(const BalanceCheckState& state, int nBoardNo, int nChannelNo, pugi::xml_document& document) {
  document.reset();
  auto board = state.testMap.find(nBoardNo);
  if (board == state.testMap.end()) return ERR_BOARD_NOT_FOUND;
  pugi::xml_node check = document.append_child("Check");
  if (!check) return ERR_INTERNAL_ERROR;
  check.append_attribute("Target") = fmt::format("AI{}", nChannelNo).c_str();
  auto channel = board->second.channels.find(nChannelNo);
  if (channel == board->second.channels.end()) {
    document.reset();
    return ERR_AI_CHANNEL_NOT_VALID;
  }
  const bool amplifier = state.eTestType == kAmplifierBalance;
  check.append_attribute("Type") = amplifier ? "Amplifier Balance Test" : "Sensor Balance Test";
  check.append_attribute("Test") = "BalanceCheck";
  check.append_child("Averaging").text() = fmt::format("{}msec", state.averagingMs).c_str();
  addDateTimeNodes(check);
  check.append_child("BaseBoardTemp").text() = temperatureText(board->second.info.BaseTemp).c_str();
  check.append_child("ConPanelTemp").text() = temperatureText(board->second.info.ConTemp).c_str();
  const char* verdict = nullptr;
  if (amplifier) {
    // The order must match the return codes 0, 1 and 2 of writeAmplifierBalance.
    static const char* const kVerdicts[] = {"True", "False", "NA"};
    verdict = kVerdicts[writeAmplifierBalance(check, channel->second)];
  } else {
    verdict = writeSensorBalance(check, channel->second) ? "True" : "False";
  }
  // Known only once the items are written, hence added last. appendBoardResultTable reads this
  // attribute to form the board's verdict.
  check.append_attribute("Passed") = verdict;
  return ERR_NONE;
}

int writeCheckDocument(int nBoardNo, int nChannelNo) {
  // Held by a shared pointer because the slot store keeps the document beyond this call.
  auto stored = std::make_shared<CheckDocument>();
  const int rc = buildCheckDocument(g_state, nBoardNo, nChannelNo, stored->document);
  // Leaves before the store is touched, so a failed build does not replace the document already in
  // the slot.
  if (rc != ERR_NONE) return rc;
  if (ChannelResultStore* store = resultStore(nBoardNo, g_state.eTestType))
    setChannelResult(*store, nChannelNo, std::move(stored));
  return ERR_NONE;
}

int writeBoardBalanceResults(int nBoardNo, int nChannelNo) {
  const BalanceBoardEntry* board = findBoardTestEntry(nBoardNo);
  if (!board) return ERR_BOARD_NOT_FOUND;
  std::vector<std::int32_t> selected;
  expandAIChannelList(selected, nBoardNo, nChannelNo);
  int rc = ERR_NONE;
  // Walks the channels of the test map and filters by the selection, so a selected channel that
  // was not part of the check keeps its stored document.
  for (const auto& [channel, entry] : board->channels) {
    if (std::find(selected.begin(), selected.end(), channel) == selected.end()) continue;
    rc = writeCheckDocument(nBoardNo, channel);
  }
  return rc;
}

int writeBalanceResults(int nBoardNo, int nChannelNo) {
  std::vector<std::int32_t> boards;
  expandBoardList(boards, nBoardNo, 0);
  int rc = ERR_NONE;
  // Same pattern one level up: only boards that are both in the test map and in the expanded
  // selection get documents.
  for (const auto& [board, entry] : g_state.testMap) {
    if (std::find(boards.begin(), boards.end(), board) == boards.end()) continue;
    rc = writeBoardBalanceResults(board, nChannelNo);
  }
  return rc;
}

// Unlike the writers, this goes by the expanded selection and not by the test map, so old
// documents also vanish from channels the current check does not cover.
void clearBalanceResults(int nBoardNo, int nChannelNo, int eTestType) {
  std::vector<std::int32_t> boards;
  expandBoardList(boards, nBoardNo, 0);
  for (std::int32_t board : boards) {
    ChannelResultStore* store = resultStore(board, eTestType);
    // A board without a store is skipped and the remaining boards are still cleared.
    if (!store) continue;
    std::vector<std::int32_t> channels;
    expandAIChannelList(channels, board, nChannelNo);
    // Channels from 32 on have no slot; setChannelResult leaves them alone.
    for (std::int32_t channel : channels) setChannelResult(*store, channel, nullptr);
  }
}

// Combines the channel verdicts, ignoring case. Without documents the board fails if channels were
// selected and is "NA" if none were.
const char* boardVerdict(const std::vector<std::string>& passed, bool channelsSelected) {
  if (passed.empty()) return channelsSelected ? "False" : "NA";
  bool anyPassed = false;
  bool anyFailed = false;
  bool anyUntested = false;
  for (const std::string& text : passed) {
    if (strcasecmp(text.c_str(), "true") == 0)
      anyPassed = true;
    else if (text.empty() || strcasecmp(text.c_str(), "NA") == 0)
      anyUntested = true;
    else
      anyFailed = true;
  }
  // A failure outranks a pass, and a pass outranks an untested channel: "True" with "NA" gives
  // "True", "True" with "False" gives "False", and "NA" alone stays "NA". Text other than true, NA
  // or empty counts as a failure.
  if (anyFailed) return "False";
  if (anyPassed) return "True";
  return anyUntested ? "NA" : "False";
}

namespace {

const char* resultRoot(int eTestType) { return eTestType == kAmplifierBalance ? "AmplifierOffset" : "SensorOffset"; }

// Adds one board's element: its identity, copies of the stored check documents, then the overall
// verdict. A board part that is not available leaves its text empty, and the element is still
// written.
void appendBoardResultTable(pugi::xml_node root, int board, int nChannelNo, int eTestType) {
  auto identity = getBoardMgr().part<BoardIdentity>(board);
  auto documents = getBoardMgr().part<BoardDocuments>(board);
  auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  const std::string name = fmt::format("BoardId{}", board);
  pugi::xml_node element = root.append_child(name.c_str());
  element.append_child("ID").text() = name.c_str();
  element.append_child("BrdName").text() = identity ? identity->getDisplayName().c_str() : "";
  element.append_child("Slot").text() = documents ? documents->getSlotNoString().c_str() : "";
  element.append_child("SerialNumber").text() = facets ? facets->getSerialNumberFromE2Prom().c_str() : "";
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board, nChannelNo);
  std::vector<std::string> passed;
  if (ChannelResultStore* store = resultStore(board, eTestType)) {
    for (std::int32_t channel : channels) {
      auto stored = std::dynamic_pointer_cast<CheckDocument>(getChannelResult(*store, channel));
      // Empty slots, objects of another type and documents without a root are left out and add
      // nothing to the verdict list.
      if (!stored || !stored->document.document_element()) continue;
      // A deep copy, so the result document does not depend on the stored one, which may be
      // cleared later.
      pugi::xml_node copy = element.append_copy(stored->document.document_element());
      passed.emplace_back(copy.attribute("Passed").value());
    }
  }
  element.append_child("Passed").text() = boardVerdict(passed, !channels.empty());
}

}  // namespace

bool buildProgressDocument(const BalanceCheckState& state, int eTestType, pugi::xml_document& document) {
  const int remaining = countRemainingTestCases(state);
  // Returns before anything is appended; getBalanceCheckResults relies on this when it builds the
  // result table in the same document.
  if (remaining < 1) return false;
  // The estimate allows three averaging times per remaining test case.
  const long long estimate = static_cast<long long>(remaining) * state.averagingMs * 3;
  pugi::xml_node root = document.append_child(resultRoot(eTestType));
  root.append_attribute("TestCount") = std::to_string(remaining).c_str();
  root.append_attribute("EstDuration") = std::to_string(estimate).c_str();
  return true;
}

// Answers with one of two forms under the same root name: a progress node with attributes only, or
// a table per selected board. The text in sval is replaced only on success.
int getBalanceCheckResults(int BoardNo, int ChannelNo, int eTestType, std::string& sval) {
  korva_trace::BalanceResultsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getBalanceCheckResults", BoardNo,
                                         ChannelNo, eTestType, sval);
  pugi::xml_document document;
  // The progress form while the check still has something to measure,
  // whatever acquisition state a board happens to report: the slots of a
  // running check are cleared and would read as a failed table.
  if (!buildProgressDocument(g_state, eTestType, document)) {
    pugi::xml_node root = document.append_child(resultRoot(eTestType));
    if (!root) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    std::vector<std::int32_t> boards;
    expandBoardList(boards, BoardNo, 0);
    for (std::int32_t board : boards) appendBoardResultTable(root, board, ChannelNo, eTestType);
  }
  sval = xpugi::documentToString(document, false);
  return ERR_NONE;
}

}  // namespace balance
