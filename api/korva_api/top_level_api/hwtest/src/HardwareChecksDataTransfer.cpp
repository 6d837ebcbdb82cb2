// The data-transfer check: the boards are set up so that every scan holds
// board counter 0 counting the acquisition clock, then acquire together
// while the test follows the counter through each board's ring in place.
#include <fmt/format.h>
#include <strings.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "CommandCodes.h"
#include "HardwareChecksBoardTests.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "WaitClock.h"

namespace {

// Checks that boards deliver gapless data while acquiring at the same time. Configuring a board
// loads its command test, applies the fixed settings and records which elements a scan holds;
// executing derives a common time-out, polls the boards in turn and writes their result XML. Both
// phases share the layout table and the CommandTest in the board's list, so configuration has to
// come first. The test's state carries the outcome: 2 while it runs, 3 when enough samples were
// seen, 4 after a gap, and 9 or 10 when it ended otherwise.
constexpr const char* kTestName = "DataTransferCheck";
// A batch is checked once this many scans are waiting, which equals one block of the configuration
// below: 100 ms of data at 200 kHz.
constexpr std::int32_t kBatchScans = 20000;
constexpr int kMaxStarts = 5;
constexpr std::uint32_t kPassPauseMs = 20;
constexpr float kDefaultRate = 200000.0f;
constexpr std::size_t kMinTimeOutSeconds = 2;

// Written during configuration and read when the acquisition starts, so it must outlive a single
// call.
std::array<DataTransferLayout, kTestBoards>& layouts() {
  static std::array<DataTransferLayout, kTestBoards> table;
  return table;
}

std::string boardTarget(int board, const char* sub) { return fmt::format("BoardId{:02}/{}", board, sub); }

// Whether the item reads "True"; a failed read's code joins `failed`.
bool isUsed(hwtest::CheckCalls& calls, const std::string& target, const char* item, int& failed) {
  std::string value;
  const int result = calls.getText(target, item, value);
  // Codes are joined bit by bit, so the sum only tells that something failed; it need not be a
  // valid error code.
  if (result != ERR_NONE) failed |= result;
  return result == ERR_NONE && strcasecmp(value.c_str(), "True") == 0;
}

void logFailure(const char* what, int code) {
  KORVA_LOG(LogOnError, "SetDataTransferCheck({}) : {}", what, getErrorConstantText(code));
}

// The ring of a board as the execute phase reads it.
struct Ring {
  // First byte of the ring; size and scanSize are in bytes too. The memory belongs to the board
  // and is only read here.
  const std::uint8_t* start = nullptr;
  std::uint64_t size = 0;
  std::uint64_t scanSize = 0;
};

// The board's ring, read when a batch is checked: the ring may have been
// made again since the board was configured.
bool readRing(int board, hwtest::CheckCalls& calls, Ring& ring) {
  void* end = nullptr;
  std::int32_t size = 0;
  std::int32_t scan = 0;
  if (calls.getPtr(board, CMD_BUFFER_END_POINTER, &end) != ERR_NONE ||
      calls.getI32(board, CMD_BUFFER_TOTAL_MEM_SIZE, &size) != ERR_NONE ||
      calls.getI32(board, CMD_BUFFER_ONE_SCAN_SIZE, &scan) != ERR_NONE)
    return false;
  // Whole 4-byte words and a scan no longer than the ring are what checkBatch relies on: its
  // single subtraction per wrap and its 4-byte reads stay inside the ring only under these
  // conditions.
  if (!end || size <= 0 || scan <= 0 || size % 4 != 0 || scan % 4 != 0 || scan > size) return false;
  ring.size = static_cast<std::uint64_t>(size);
  ring.scanSize = static_cast<std::uint64_t>(scan);
  // The library reports the end of the ring, so the start is found by going back by its size.
  ring.start = static_cast<const std::uint8_t*>(end) - ring.size;
  return true;
}

// The per-board state of one acquisition run.
struct BoardRun {
  // Points into the board's command test list, which must not change while the run lasts.
  CommandTest* test = nullptr;
  std::vector<int> elements;
  int starts = 0;
  // Counts on over restarts, so samples seen before an overrun still add to the target.
  std::uint64_t samples = 0;
  std::int64_t previous = 0;
  bool hasPrevious = false;  // forgotten when the acquisition starts again
};

// Checks one batch of `available` scans from `position`: every element in
// the scan, scan after scan, continues the board's one counting sequence.
// The words are read where the board wrote them; an address at or beyond
// the ring's end wraps to its start, so no read leaves the ring.
void checkBatch(int board, BoardRun& run, const Ring& ring, const std::uint8_t* position, std::int32_t available) {
  const std::uint64_t offset = static_cast<std::uint64_t>(position - ring.start);
  // Size is in bytes and a sample has four, so the default of 10000 asks for 2500 samples.
  const std::uint64_t target = run.test->getSize() >> 2;
  // The run's state in locals: the ring's words cannot alias them.
  std::uint64_t samples = run.samples;
  std::int64_t previous = run.previous;
  bool hasPrevious = run.hasPrevious;
  int state = run.test->state;
  std::uint64_t element = 0;
  for (int flag : run.elements) {
    // An unused element takes no room in the scan, so the byte position does not advance: with
    // flags 0, 0, 4, 0 the third one is read at byte 0.
    if (flag == 0) continue;
    // A layout with more elements than the ring's scan holds reads no
    // further than the scan.
    if (element + 4 > ring.scanSize) break;
    std::uint64_t at = offset + element;
    // One subtraction is enough, as both the offset and the element lie below the ring size. In a
    // ring of 400 bytes, 396 + 4 wraps to 0.
    if (at >= ring.size) at -= ring.size;
    for (std::int32_t j = 0; j < available; ++j) {
      ++samples;
      std::int32_t word = 0;
      std::memcpy(&word, ring.start + at, sizeof(word));
      // Counter values are whole numbers: their difference is exact.
      const std::int64_t value = word;
      // The first sample after a start has nothing to be compared with. After that each must be
      // exactly one higher: 41 then 42 is fine, 41 then 43 or 41 again is a gap.
      if (hasPrevious && value - previous != 1) {
        KORVA_LOG(LogDeveloperDebug,
                  "Monotonous data error int i_brd = {}, float MeasData[i_brd] = {:f}, float PrevMeasData[i_brd] = "
                  "{:f},",
                  board, static_cast<double>(value), static_cast<double>(previous));
        // State 4 stays: the target test below only acts on state 2. The comparison goes on with
        // the new value, so one gap is logged once and not for all later samples.
        state = 4;
      }
      previous = value;
      hasPrevious = true;
      // A gap later in the same batch still turns this 3 into 4.
      if (samples == target && state == 2) state = 3;
      at += ring.scanSize;
      if (at >= ring.size) at -= ring.size;
    }
    element += 4;
  }
  run.samples = samples;
  run.previous = previous;
  run.hasPrevious = hasPrevious;
  run.test->state = state;
}

// One board's turn of a pass; false when the board was not looked at.
void handleBoard(int board, BoardRun& run, hwtest::CheckCalls& calls) {
  // A board that keeps stopping is given up with state 10, so it cannot restart until the
  // time-out.
  if (run.starts > kMaxStarts) {
    run.test->state = 10;
    return;
  }
  std::int32_t state = 0;
  calls.getI32(board, CMD_ACQ_STATE, &state);
  if (state == 0) {
    ++run.starts;
    // The counter is set to reset on a restart, so its next value does not continue the old
    // sequence.
    run.hasPrevious = false;
    if (calls.setI32(board, CMD_START_ACQUISITION, 0) > 0)
      KORVA_LOG(LogDeveloperDebug, "Command start failed int i_brd = {},", board);
    return;
  }
  std::int32_t available = 0;
  const int availableRead = calls.getI32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, &available);
  if (availableRead == ERR_BUFFER_OVERWRITE) {
    KORVA_LOG(LogDeveloperDebug, "Buffer overrun. Stopping. int i_brd = {}, int availSamples = {},", board, available);
    // Stopping is the recovery: a later turn that finds the acquisition state at 0 starts the
    // board again. The overwritten scans are not checked.
    if (calls.setI32(board, CMD_STOP_ACQUISITION, 0) > 0) KORVA_LOG(LogOnError, "CMD STOP ACQ FAILED");
    return;
  }
  // Too few scans are not an error; they stay in the ring until a later turn finds a full batch.
  if (availableRead > 0 || available < kBatchScans) return;
  void* position = nullptr;
  const int positionRead = calls.getPtr(board, CMD_BUFFER_ACT_SAMPLE_POS, &position);
  if (positionRead == ERR_BUFFER_OVERWRITE) {
    KORVA_LOG(LogDeveloperDebug, "No Samples available Brd int i_brd = {}, int availSamples = {},", board, available);
    if (calls.setI32(board, CMD_STOP_ACQUISITION, 0) > 0) KORVA_LOG(LogDeveloperDebug, "CMD STOP ACQ FAILED");
    return;
  }
  Ring ring;
  const auto* first = static_cast<const std::uint8_t*>(position);
  // The position must lie in the ring and on a word boundary counted from its start. Otherwise
  // nothing is read or freed, and the board is tried again on the next pass.
  if (positionRead != ERR_NONE || !readRing(board, calls, ring) || first < ring.start ||
      first >= ring.start + ring.size || (first - ring.start) % 4 != 0) {
    KORVA_LOG(LogDeveloperDebug, "Unexpected error int i_brd = {}, int ok = {},", board, positionRead);
    return;
  }
  checkBatch(board, run, ring, first, available);
  // Frees the scans only after they were checked, because checkBatch reads them in place and the
  // board may overwrite them once they are released.
  calls.setI32(board, CMD_BUFFER_FREE_NO_SAMPLE, available);
}

}  // namespace

// The order is that of the words in a scan: analog inputs, counters, board counters, discrete
// lines. checkBatch derives its byte positions from it, so a changed order would make it read the
// wrong words.
std::vector<int> DataTransferLayout::elements() const {
  std::vector<int> all(aiFlags);
  all.insert(all.end(), counterFlags.begin(), counterFlags.end());
  all.insert(all.end(), boardCounterFlags.begin(), boardCounterFlags.end());
  all.insert(all.end(), discreteFlags.begin(), discreteFlags.end());
  return all;
}

DataTransferLayout& dataTransferLayoutOf(int board) { return layouts().at(static_cast<std::size_t>(board)); }

int collectDataTransferLayout(int board, hwtest::CheckCalls& calls) {
  DataTransferLayout& layout = dataTransferLayoutOf(board);
  // Starts from an empty layout, so configuring a board again does not add to its old flags.
  layout = DataTransferLayout{};
  auto identity = getBoardMgr().part<BoardIdentity>(board);
  const BOARD_PROP* record = identity ? identity->getRawBoard() : nullptr;
  if (record) {
    const auto& info = record->FeatureInfo.Board;
    layout.aiCount = static_cast<int>(info.MaxChannelCountAI);
    layout.counterCount = static_cast<int>(info.MaxChannelCountCNT);
    layout.boardCounterCount = static_cast<int>(info.MaxChannelCountBoardCNT);
    const std::uint32_t lines = info.MaxChannelCountDiscret;
    // Up to 32 lines share one word: 8 lines give 1 word, 48 give 2, and none gives 0.
    layout.discreteWords = lines > 32 ? 2 : (lines > 0 ? 1 : 0);
  }
  // The flag values 1 to 6 tell the kinds of element apart; checkBatch only asks whether a flag is
  // zero.
  int failed = 0;
  for (int i = 0; i < layout.aiCount; ++i)
    layout.aiFlags.push_back(isUsed(calls, boardTarget(board, fmt::format("AI{}", i).c_str()), "Used", failed) ? 1 : 0);
  for (int j = 0; j < layout.counterCount; ++j) {
    const std::string target = boardTarget(board, fmt::format("CNT{}", j).c_str());
    // A counter has two entries, one for itself and one for its sub counter, in this order.
    layout.counterFlags.push_back(isUsed(calls, target, "Used", failed) ? 2 : 0);
    layout.counterFlags.push_back(isUsed(calls, target, "UsedSub", failed) ? 3 : 0);
  }
  for (int j = 0; j < layout.boardCounterCount; ++j) {
    const std::string target = boardTarget(board, fmt::format("BoardCNT{}", j).c_str());
    layout.boardCounterFlags.push_back(isUsed(calls, target, "Used", failed) ? 4 : 0);
    layout.boardCounterFlags.push_back(isUsed(calls, target, "UsedSub", failed) ? 5 : 0);
  }
  for (int word = 0; word < layout.discreteWords; ++word) {
    bool used = false;
    for (int line = word * 32; line < (word == 0 ? 32 : 48); ++line)
      used = isUsed(calls, fmt::format("BoardId{:02}/DISCRET{}", board, line), "Used", failed) || used;
    layout.discreteFlags.push_back(used ? 6 : 0);
  }
  return failed;
}

namespace dt_test {

// Allows twice the requested size divided by the sample rate, rounded up, and at least 2 seconds.
// A size of 4000000 at 200000 gives 40 seconds; the default 10000 gives 0.1, rounded to 1 and
// raised to 2.
std::size_t timeOutSeconds(std::uint32_t size, const std::string& rateText) {
  char* end = nullptr;
  double rate = std::strtod(rateText.c_str(), &end);
  // A rate that is unreadable, infinite, zero or negative is replaced, so the division below has a
  // usable divisor.
  if (end == rateText.c_str() || !std::isfinite(rate) || rate <= 0.0) rate = kDefaultRate;
  const double seconds = std::ceil(2.0 * static_cast<double>(size) / rate);
  return std::max(kMinTimeOutSeconds, static_cast<std::size_t>(seconds));
}

// Polls the boards in turn until none is at state 2 or the time is up. The outcome is left in each
// test's state; the return value is ERR_NONE in both cases. Boards without the test are skipped.
int doAcquisition(const std::vector<int>& vBoards, std::size_t time_out_sec, hwtest::CheckCalls& calls) {
  std::vector<std::pair<int, BoardRun>> runs;
  for (int board : vBoards) {
    CommandTest* test = findCommandTest(testListsOf(board).commandTests, kTestName);
    if (!test) continue;
    BoardRun run;
    run.test = test;
    run.elements = dataTransferLayoutOf(board).elements();
    runs.emplace_back(board, std::move(run));
  }
  korva::IfWaitClock& clock = korva::waitClock();
  // Limits the seconds so that the multiplication by a thousand million cannot overflow the signed
  // 64-bit value.
  const std::int64_t budget = static_cast<std::int64_t>(
      std::min<std::size_t>(time_out_sec, std::numeric_limits<std::int64_t>::max() / 1000000000));
  const std::int64_t deadline = clock.nowNs() + budget * 1000000000;
  for (;;) {
    // The pause comes first in each pass, which keeps the loop from spinning while the boards fill
    // their rings.
    clock.sleepMs(kPassPauseMs);
    bool active = false;
    for (auto& [board, run] : runs) {
      // A finished board gets no more turns, while the others go on.
      if (run.test->state != 2) continue;
      if (run.starts <= kMaxStarts) active = true;
      handleBoard(board, run, calls);
    }
    // Checked after the boards had their turn, so data that arrived during the last pause still
    // counts.
    if (clock.nowNs() >= deadline) {
      for (auto& entry : runs)
        if (entry.second.test->state == 2) entry.second.test->state = 10;
      return ERR_NONE;
    }
    if (!active) return ERR_NONE;
  }
}

}  // namespace dt_test

namespace {

struct ConfigRow {
  // For a command row the value is a number in text form, and null stands for 0; target and item
  // are used by string rows only.
  std::uint32_t command;  // 0: a string item
  const char* target;
  const char* item;
  const char* value;
};
// The fixed acquisition of the check: board counter 0 alone, counting the
// acquisition clock, at 200 kHz into 100 blocks of 20000 scans.
constexpr ConfigRow kConfigRows[] = {
    {CMD_RESET_BOARD, nullptr, nullptr, nullptr},
    {CMD_BUFFER_BLOCK_SIZE, nullptr, nullptr, "20000"},
    {CMD_BUFFER_BLOCK_COUNT, nullptr, nullptr, "100"},
    {0, "AcqProp", "SampleRate", "200000"},
    {0, "AcqProp", "OperationMode", "Slave"},
    {0, "AcqProp", "ExtTrigger", "False"},
    {0, "AcqProp", "ExtClk", "False"},
    {0, "AcqProp", "OverSampling", "Off"},
    {0, "AIALL", "Used", "False"},
    {0, "CNTALL", "Used", "False"},
    {0, "CNTALL", "UsedSub", "False"},
    {0, "DISCRETALL", "Used", "False"},
    {0, "BoardCNTALL", "Used", "False"},
    {0, "BoardCNTALL", "UsedSub", "False"},
    {0, "BoardCNT0", "Used", "True"},
    {0, "BoardCNT0", "Mode", "Events"},
    {0, "BoardCNT0", "Source_A", "ACQ_CLK"},
    {0, "BoardCNT0", "Filter_A", "0.5"},
    {0, "BoardCNT0", "Reset", "OnReStart"},
    {CMD_UPDATE_PARAM_ALL, nullptr, nullptr, nullptr},
};

// Prepares one board: a fresh test, the fixed settings, then the layout that results from them.
// Settings that fail are logged and the remaining rows are still applied.
void configureBoard(int board, hwtest::CheckCalls& calls) {
  // Removes the old test first, because loading keeps a test that is already listed and its
  // finished state would remain.
  clearBoardChecks(board, kCheckKindCommand, kCheckSideBase, kTestName);
  loadBoardChecks(board, kCheckKindCommand, kCheckSideBase);
  // A board whose definitions lack this check is left unchanged.
  if (!findCommandTest(testListsOf(board).commandTests, kTestName)) return;
  std::int32_t state = 0;
  if (const int read = calls.getI32(board, CMD_ACQ_STATE, &state); read != ERR_NONE) logFailure("ConfigBrds", read);
  if (state != 0) {
    logFailure("ConfigBrds", ERR_DAQ_ALREADY_STARTED);
    // A board that is already acquiring keeps its settings; the rows below start with a reset.
    return;
  }
  auto identity = getBoardMgr().part<BoardIdentity>(board);
  testListsOf(board).boardName = identity ? identity->getDisplayName() : std::string();
  for (const ConfigRow& row : kConfigRows) {
    const int result = row.command != 0 ? calls.setI32(board, row.command, row.value ? std::atoi(row.value) : 0)
                                        : calls.setText(boardTarget(board, row.target), row.item, row.value);
    if (result > 0) logFailure("ConfigBrds", result);
  }
  // Comes after the rows, since it reads back which channels are in use.
  collectDataTransferLayout(board, calls);
}

}  // namespace

void finishDataTransferCheck(int board, int TargetNo, const std::string& Target, hwtest::CheckCalls& calls) {
  CommandTest* test = findCommandTest(testListsOf(board).commandTests, kTestName);
  if (!test) return;
  // A failed stop is logged only, so the result is still written.
  if (const int stopped = calls.setI32(board, CMD_STOP_ACQUISITION, 0); stopped > 0) logFailure("ExecuteBrds", stopped);
  // doAcquisition leaves no test at 2, so 9 marks a check that is finished without having gone
  // through its loop to the end.
  if (test->state == 2) test->state = 9;
  if (const int written = hwcheck::GenerateResultXML_DataTrans(board, TargetNo, getTargetCode(Target));
      written != ERR_NONE)
    logFailure("ExecuteBrds", written);
}

namespace {

void executeBoards(const std::vector<int32_t>& boards, int TargetNo, const std::string& Target,
                   hwtest::CheckCalls& calls) {
  // The boards run together, so they share the longest time-out any of them needs.
  std::size_t timeOut = 0;
  bool prepared = false;
  for (int board : boards) {
    CommandTest* test = findCommandTest(testListsOf(board).commandTests, kTestName);
    if (!test) continue;
    std::string rate;
    // A failed read leaves the rate empty, and timeOutSeconds then falls back to its default rate.
    if (const int read = calls.getText(boardTarget(board, "AcqProp"), "SampleRate", rate); read != ERR_NONE)
      logFailure("ExecuteBrds", read);
    timeOut = std::max(timeOut, dt_test::timeOutSeconds(test->getSize(), rate));
    prepared = true;
  }
  if (!prepared) return;
  dt_test::doAcquisition(std::vector<int>(boards.begin(), boards.end()), timeOut, calls);
  // Results are written after the common run has ended for all boards, so this work does not delay
  // the polling.
  for (int board : boards) finishDataTransferCheck(board, TargetNo, Target, calls);
}

}  // namespace

// Carries out the phase named by Val on the listed boards; "TransferCheck" does both, and all
// boards are configured before the first one starts. Failures of single boards do not show in the
// return value but in the log and the written results.
int SetDataTransferCheck(int BrdNo, int TargetNo, const std::string& Target, const std::string& Val,
                         hwtest::CheckCalls& calls) {
  // Only the beginning of Target is tested, without regard to case.
  if (!beginsNoCase(Target, "Base")) return ERR_TARGET_UNKNOWN;
  std::vector<int32_t> boards;
  expandBoardList(boards, BrdNo, 0);
  // Val must match in exact case; any other text does nothing and still gives ERR_NONE.
  if (Val == "ConfigBrds" || Val == "TransferCheck")
    for (int board : boards) configureBoard(board, calls);
  if (Val == "ExecuteBrds" || Val == "TransferCheck") executeBoards(boards, TargetNo, Target, calls);
  return ERR_NONE;
}
