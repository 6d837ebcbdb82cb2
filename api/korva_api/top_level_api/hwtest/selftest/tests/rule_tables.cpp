/*
 * Stands in for the real property rows, so that rules can be run through the router without a
 * device. The set and get calls registered here do no more than append a text to one shared record
 * and answer from the script kept in that same record. A test builds the tables, presents its
 * boards, empties the record, scripts its answers under a key, runs a rule and then reads the
 * recorded calls. Script and calls use the same key text, so both sides must spell board, channel
 * and item alike.
 */
#include "rule_tables.h"

#include <fmt/format.h>

#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "TargetInfo.h"

namespace selftest_rows {

// One instance serves the whole process, so calls, answers and texts carry over from test to test
// until a caller assigns an empty value to it.
Rows& rows() {
  static Rows instance;
  return instance;
}

namespace {

// Board 2, channel 5 and item "range" give "BoardID2/AI5:range"; channel number 100000 stands for
// the address of all channels and gives "/AIAll". The reference is written as 0 whatever its
// number, and a kind not listed adds nothing, so a board item reads "BoardID2:serialnumber".
std::string keyOf(const TargetInfo& target, const TargetInfo& subTarget, const char* item) {
  std::string where = fmt::format("BoardID{}", target.nNo);
  if (subTarget.kind == TargetKind::AI)
    where += subTarget.nNo == 100000 ? "/AIAll" : fmt::format("/AI{}", subTarget.nNo);
  else if (subTarget.kind == TargetKind::ARef)
    where += "/ARef0";
  else if (subTarget.kind == TargetKind::AcqProp)
    where += "/AcqProp";
  return where + ":" + item;
}

int answerOf(const std::string& key) {
  // A lookup by find leaves the script unchanged, and a key without an entry counts as success, 0.
  const auto it = rows().answers.find(key);
  return it == rows().answers.end() ? 0 : it->second;
}

int recordSet(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* value) {
  const std::string key = keyOf(target, subTarget, item);
  rows().calls.push_back(key + "=" + value);
  return answerOf(key);
}

int recordGet(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& value) {
  const std::string key = keyOf(target, subTarget, item);
  rows().calls.push_back(key + "?");
  // The index operator adds an empty text for a key not scripted, so the caller's string is
  // overwritten on each read, also when the answer is an error.
  value = rows().texts[key];
  return answerOf(key);
}

constexpr Fanout kPass{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
constexpr PropertyCallSpec kSet = callSpec(&recordSet, kPass);
constexpr PropertyCallSpec kGet = callSpec(&recordGet, kPass);

void registerRows(PropertyTableBuilder& tables) {
  static constexpr PropertyTableEntry kAcq[] = {
      {kSet, kGet, "SampleRate"}, {kSet, kGet, "OperationMode"},      {kSet, kGet, "ExtClk"},
      {kSet, kGet, "ExtTrigger"}, {kNoCall, kGet, "acqclkchaininfo"},
  };
  // Holds "hardwarecheck" too, an item rules may not write: its refusal then comes from the reader
  // of the rules and not from a missing row.
  static constexpr PropertyTableEntry kAi[] = {
      {kSet, kGet, "Mode"},           {kSet, kGet, "InputType"},
      {kSet, kGet, "range"},          {kSet, kGet, "inputoffset"},
      {kSet, kGet, "Used"},           {kSet, kGet, "lpfilter_type"},
      {kSet, kGet, "hardwarecheck"},  {kSet, kGet, "bridgeres", kMatchPrefix},
      {kSet, kGet, "lpfilter_order"}, {kSet, kGet, "lpfilter_val"},
      {kSet, kGet, "hpfilter_type"},  {kSet, kGet, "hpfilter_order"},
      {kSet, kGet, "hpfilter_val"},   {kSet, kGet, "Excitation"},
      {kSet, kGet, "BridgeRes"},
  };
  static constexpr PropertyTableEntry kARef[] = {{kSet, kGet, "Mode"}, {kSet, kGet, "Value"}};
  // What an "AcqProp" rule must not reach: the board's own items.
  static constexpr PropertyTableEntry kBoard[] = {
      {kSet, kGet, "serialnumber"}, {kSet, kGet, "Config"}, {kSet, kGet, "", kMatchExact, 1}};
  tables.add(TargetKind::AcqProp, kAcq);
  tables.add(TargetKind::AI, kAi);
  tables.add(TargetKind::ARef, kARef);
  tables.add(TargetKind::BoardInfo, kBoard);
}

}  // namespace

void buildRuleRows() { buildPropertyTables({&registerRows}); }

// Boards get the numbers 0 to count - 1, and count must fit the property array, as it is not
// checked here.
void presentBoards(int count) {
  createBoardMgr();
  getBoardMgr().createBoards();
  g_boardCount = count;
  for (int b = 0; b < count; ++b) {
    // Starts from a blank entry, so nothing a former test left on this board number stays.
    g_boardProps[b] = BOARD_PROP{};
    g_boardProps[b].UpdateState.BoardPresent = 1;
    g_boardProps[b].Opened = true;
    g_boardProps[b].FeatureInfo.Declared.AI = 8;
    g_boardProps[b].FeatureInfo.Declared.ARef = 1;
  }
}

void releaseBoards() {
  // The count goes to 0 before the manager is released, so it does not announce boards that have
  // no manager.
  g_boardCount = 0;
  releaseBoardMgr();
}

}  // namespace selftest_rows
