#include "router_test_support.h"

#include "ApiErrorCodes.h"
#include "PropertyTable.h"

namespace router_test {

uint32_t FakeBoardDirectory::channelCount(int32_t board, int32_t kind) const {
  const auto& counts = boards.at(static_cast<std::size_t>(board)).channels;
  const auto it = counts.find(kind);
  return it == counts.end() ? 0 : it->second;
}

Script& script() {
  static Script instance;
  return instance;
}

namespace {

int scriptedCode(int32_t b, int32_t c) {
  const auto it = script().codes.find({b, c});
  return it == script().codes.end() ? 0 : it->second;
}

std::string scriptedAnswer(int32_t b, int32_t c) {
  const auto it = script().answers.find({b, c});
  return it == script().answers.end() ? "b" + std::to_string(b) + "c" + std::to_string(c) : it->second;
}

int get1(int b, int c, std::string& value) {
  script().calls.push_back({b, c, "", value});
  value = scriptedAnswer(b, c);
  return scriptedCode(b, c);
}

int get2(int b, int c, const char* item, std::string& value) {
  script().calls.push_back({b, c, item, value});
  value = item;
  return scriptedCode(b, c);
}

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
  const auto directory = boardDirectory();
  if (!directory || board < 0 || board >= directory->boardCount()) return ERR_BOARD_NOT_FOUND;
  const uint32_t count = directory->channelCount(board, Kind);
  if (channel == kAllChannels) {
    for (uint32_t c = 0; c < count; ++c) list.push_back(static_cast<int32_t>(c));
    return 0;
  }
  if (channel == kChannelGroup) {
    if (count > 0) list.push_back(0);
    return 0;
  }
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
constexpr Fanout kNoCallback{kSelectorExpanded, nullptr, kSelectorExpanded, nullptr};
constexpr Fanout kBadMode{7, nullptr, 7, nullptr};

void registerTestTables(PropertyTableBuilder& tables) {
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
  };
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
  useBoards({{4, 2}, {4, 2}});
  installBoardDirectory(directory);
}

void RouterTest::TearDown() {
  installBoardDirectory(nullptr);
  installXmlDocumentProvider(nullptr);
  installFindNode(nullptr);
  installApiLevelPropertyHooks(nullptr, nullptr);
}

void RouterTest::useBoards(std::vector<std::pair<uint32_t, uint32_t>> aiAndCnt) {
  directory->boards.clear();
  for (const auto& [ai, cnt] : aiAndCnt) {
    FakeBoard board;
    board.channels[TargetKind::AI] = ai;
    board.channels[TargetKind::CNT] = cnt;
    directory->boards.push_back(board);
  }
}

}  // namespace router_test
