// The boards and enclosures the router tests run on (the per-board records,
// the board and enclosure managers) and the small property tables the tests
// register.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TargetInfo.h"

namespace router_test {

// One handler call as the scripted handlers saw it.
struct HandlerCall {
  int32_t board;
  int32_t channel;
  std::string item;
  std::string value;  // the input text of a getter, the value of a setter
};

// What the scripted handlers answer and what they saw.
struct Script {
  std::map<std::pair<int32_t, int32_t>, int> codes;            // (board, channel) -> result, default 0
  std::map<std::pair<int32_t, int32_t>, std::string> answers;  // default "b<board>c<channel>"
  std::vector<HandlerCall> calls;
  TargetInfo lastTarget;
  TargetInfo lastSubTarget;
};
Script& script();

// Two present boards with 4 AI and 2 CNT channels, one enclosure, fresh
// board objects; resets the script and builds the test property tables on
// first use. Releases the managers and clears the records at the end.
class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Present boards with the given AI and CNT counts, records reset.
  void useBoards(std::vector<std::pair<uint32_t, uint32_t>> aiAndCnt);
  // The channel count of a kind on every board.
  void setChannelCount(int32_t kind, uint32_t count);
};

}  // namespace router_test
