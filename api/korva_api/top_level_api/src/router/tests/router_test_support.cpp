/*
 * Feeds the router with handlers whose answers a test sets beforehand and whose calls it reads
 * afterwards. Both directions go through the one object behind script(). The fixture fills the
 * global board records. The expand functions read channel counts back from those records, so
 * changing a count changes which channels a fan-out visits. The property rows tie each item name
 * to a getter, a setter and a fan-out rule, and SetUp must have built them before a target is
 * routed.
 */
#include "router_test_support.h"

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "PropertyTable.h"
#include "korva_core/DriverState.h"

namespace router_test {

// The handlers are plain functions that get no test object, so they reach the script through this
// single instance. It is returned by reference, and edits in a test apply to the next call.
Script& script() {
  static Script instance;
  return instance;
}

namespace {

// Returns a reference into the board's record, so the same function serves reading in
// expandChannels and writing in the fixture. The board number is not checked here; callers keep it
// in range.
uint32_t& channelCountField(int32_t board, int32_t kind) {
  BOARD_DECLARED_COUNTS& counts = g_boardProps[board].FeatureInfo.Declared;
  switch (kind) {
    case TargetKind::AI:
      return counts.AI;
    case TargetKind::CNT:
      return counts.CNT;
    case TargetKind::UART:
      return counts.UART;
    default:
      throw std::invalid_argument("no channel count of that kind in the tests");
  }
}

// Uses find rather than operator[], so asking for an unscripted pair adds no entry to the map.
int scriptedCode(int32_t b, int32_t c) {
  const auto it = script().codes.find({b, c});
  return it == script().codes.end() ? 0 : it->second;
}

std::string scriptedAnswer(int32_t b, int32_t c) {
  const auto it = script().answers.find({b, c});
  return it == script().answers.end() ? "b" + std::to_string(b) + "c" + std::to_string(c) : it->second;
}

// The input is recorded before value is overwritten. The answer is written even when the scripted
// code is an error, which lets tests see what the router does with the text of a failed call.
int get1(int b, int c, std::string& value) {
  script().calls.push_back({b, c, "", value});
  value = scriptedAnswer(b, c);
  return scriptedCode(b, c);
}

// Answers with the item it was handed, so a test can see the exact spelling that reached the
// handler.
int get2(int b, int c, const char* item, std::string& value) {
  script().calls.push_back({b, c, item, value});
  value = item;
  return scriptedCode(b, c);
}

// Keeps both parsed targets for inspection and ignores the scripted codes; it always succeeds.
int get4(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& value) {
  script().lastTarget = target;
  script().lastSubTarget = subTarget;
  script().calls.push_back({target.nNo, subTarget.nNo, item, value});
  value = subTarget.text;
  return 0;
}

int get5(int b, int c, const std::string& argument, std::string& value) {
  script().calls.push_back({b, c, "", value});
  value = argument;
  return 0;
}

// This call form carries no item, so the call is recorded with an empty one.
int set1(int b, int c, const char* value) {
  script().calls.push_back({b, c, "", value});
  return scriptedCode(b, c);
}

int set2(int b, int c, const char* item, const char* value) {
  script().calls.push_back({b, c, item, value});
  return scriptedCode(b, c);
}

// Channel lists of a kind on the fake boards: all channels, the group
// (channel 0 only), or one valid channel.
template <int32_t Kind, int Code>
int expandChannels(std::vector<int32_t>& list, int32_t board, int32_t channel) {
  list.clear();
  // Must come before the count is read, because channelCountField indexes the records unchecked.
  if (board < 0 || board >= g_boardCount) return ERR_BOARD_NOT_FOUND;
  const uint32_t count = channelCountField(board, Kind);
  if (channel == kAllChannels) {
    for (uint32_t c = 0; c < count; ++c) list.push_back(static_cast<int32_t>(c));
    return 0;
  }
  // A board without channels of the kind gives an empty list and still succeeds.
  if (channel == kChannelGroup) {
    if (count > 0) list.push_back(0);
    return 0;
  }
  // The cast turns a negative channel into a huge number, so one comparison refuses both ends.
  // With 4 channels, 3 is listed and 4 returns Code. The two selectors have to be handled above,
  // or they would be refused here.
  if (static_cast<uint32_t>(channel) >= count) return Code;
  list.push_back(channel);
  return 0;
}

constexpr auto expandAI = &expandChannels<TargetKind::AI, ERR_AI_CHANNEL_NOT_VALID>;
constexpr auto expandCnt = &expandChannels<TargetKind::CNT, ERR_CNT_CHANNEL_NOT_VALID>;
constexpr auto expandUart = &expandChannels<TargetKind::UART, ERR_UART_CHANNEL_NOT_VALID>;

constexpr Fanout kExpanded{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandAI};
constexpr Fanout kCntExpanded{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandCnt};
constexpr Fanout kUartExpanded{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandUart};
constexpr Fanout kRefused{kSelectorRefused, expandBoardList, kSelectorRefused, expandAI};
constexpr Fanout kPassed{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
// Asks for expansion but names no function to do it; the router is expected to answer
// ERR_INTERNAL_ERROR without calling a handler.
constexpr Fanout kNoCallback{kSelectorExpanded, nullptr, kSelectorExpanded, nullptr};
constexpr Fanout kBadMode{7, nullptr, 7, nullptr};

void registerTestTables(PropertyTableBuilder& tables) {
  // Row order matters: "gainhigh" stands before the prefix row "gain", which would otherwise take
  // it too. "gain7" matches no exact row and falls to the prefix.
  static constexpr PropertyTableEntry kAiRows[] = {
      {callSpec(&set1, kExpanded), callSpec(&get1, kExpanded), "used"},
      {callSpec(&set1, kExpanded), callSpec(&get1, kExpanded), "onlyai"},
      {callSpec(&set2, kExpanded), callSpec(&get2, kExpanded), "gainhigh"},
      {callSpec(&set2, kExpanded), callSpec(&get2, kExpanded), "gain", kMatchPrefix},
      {callSpec(&set1, kRefused), callSpec(&get1, kRefused), "refused"},
      {callSpec(&set1, kPassed), callSpec(&get1, kPassed), "passed"},
      {callSpec(&set1, kNoCallback), callSpec(&get1, kNoCallback), "nocallback"},
      {callSpec(&set1, kBadMode), callSpec(&get1, kBadMode), "badmode"},
      {kNoCall, callSpec(&get1, kExpanded), "readonly"},
      {kNoCall, callSpec(&get4, kExpanded), "form4"},
      {kNoCall, callSpec(&get5, kExpanded), "form5"},
      // Later rows of items an earlier row already takes.
      {kNoCall, callSpec(&get4, kExpanded), "gainlow"},
      {kNoCall, callSpec(&get4, kExpanded), "USED"},
  };
  static constexpr PropertyTableEntry kCntRows[] = {
      {callSpec(&set1, kCntExpanded), callSpec(&get1, kCntExpanded), "used"},
  };
  static constexpr PropertyTableEntry kUartRows[] = {
      {callSpec(&set1, kUartExpanded), callSpec(&get1, kUartExpanded), "used"},
  };
  static constexpr PropertyTableEntry kFolderRows[] = {
      {callSpec(&set2, {}), callSpec(&get2, {}), "path"},
      {callSpec(&set2, {}), callSpec(&get2, {}), nullptr, kMatchExact, 1},
      {callSpec(&set1, {}), callSpec(&get1, {}), "behindcatchall"},
  };
  // The rule expands over AI channels whatever the target kind, so "BoardId0/channelall" with 4 AI
  // channels makes four calls.
  static constexpr PropertyTableEntry kTedsRows[] = {
      {kNoCall, callSpec(&get2, kExpanded), "tedsreadex"},
  };
  static constexpr PropertyTableEntry kTedsDataRows[] = {
      {kNoCall, callSpec(&get2, kExpanded), "TedsMem", kMatchPrefix},
  };
  tables.add(TargetKind::AI, kAiRows);
  tables.add(TargetKind::CNT, kCntRows);
  tables.add(TargetKind::UART, kUartRows);
  tables.add(TargetKind::SystemFolder, kFolderRows);
  tables.addShared(SharedPropertyTable::TedsCommands, kTedsRows);
  tables.addShared(SharedPropertyTable::TedsData, kTedsDataRows);
}

}  // namespace

void RouterTest::SetUp() {
  buildPropertyTables({registerTestTables});
  script() = Script{};
  createBoardMgr();
  createEnclosureMgr();
  // Needs the enclosure manager created just above.
  getEnclosureMgr().setEnclosureCount(1);
  useBoards({{4, 2}, {4, 2}});
}

void RouterTest::TearDown() {
  releaseEnclosureMgr();
  releaseBoardMgr();
  // Sets the board count to 0 and blanks the records, so no board outlives the test.
  useBoards({});
}

void RouterTest::useBoards(std::vector<std::pair<uint32_t, uint32_t>> aiAndCnt) {
  // Clears every record, not just those about to be used, so a switch from two boards to one
  // leaves no old board behind. Counts of other kinds drop to 0 as well.
  for (BOARD_PROP& record : g_boardProps) record = BOARD_PROP{};
  g_boardCount = static_cast<int32_t>(aiAndCnt.size());
  int32_t board = 0;
  // The position in the list is the board number: {{2, 1}} makes board 0 with 2 AI channels and 1
  // CNT channel.
  for (const auto& [ai, cnt] : aiAndCnt) {
    g_boardProps[board].UpdateState.BoardPresent = 1;
    channelCountField(board, TargetKind::AI) = ai;
    channelCountField(board, TargetKind::CNT) = cnt;
    ++board;
  }
}

// Reaches only boards below g_boardCount, and a later useBoards resets the count, so call it after
// useBoards.
void RouterTest::setChannelCount(int32_t kind, uint32_t count) {
  for (int32_t board = 0; board < g_boardCount; ++board) channelCountField(board, kind) = count;
}

}  // namespace router_test
