// Doubles for the router's seams and the small property tables the tests
// register.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RouterSeams.h"
#include "TargetInfo.h"

namespace router_test {

struct FakeBoard {
  bool present = true;
  std::map<int32_t, uint32_t> channels;  // TargetKind -> count
};

class FakeBoardDirectory : public BoardDirectory {
 public:
  std::vector<FakeBoard> boards;
  bool enclosureManager = true;
  uint32_t enclosures = 1;

  int32_t boardCount() const override { return static_cast<int32_t>(boards.size()); }
  bool isBoardPresent(int32_t board) const override { return boards.at(static_cast<std::size_t>(board)).present; }
  uint32_t channelCount(int32_t board, int32_t kind) const override;
  bool hasEnclosureManager() const override { return enclosureManager; }
  uint32_t enclosureCount() const override { return enclosures; }
};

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

// Installs a directory with `boards` and resets the script; builds the test
// property tables on first use. Uninstalls everything at the end.
class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Boards with the given AI and CNT counts.
  void useBoards(std::vector<std::pair<uint32_t, uint32_t>> aiAndCnt);

  std::shared_ptr<FakeBoardDirectory> directory = std::make_shared<FakeBoardDirectory>();
};

}  // namespace router_test
