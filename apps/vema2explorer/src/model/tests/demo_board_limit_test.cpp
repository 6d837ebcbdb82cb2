// The demo system's limit of 128 boards (the library's board indexes 0 to
// 127; 128 is its virtual board), from the board count the library answers
// when the demo tree is built, here over a recording node.
#include <gtest/gtest.h>

#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "recording_node.h"

namespace exq::demo_limit {
namespace {

TEST(DemoBoardLimit, ABoardMayBeAddedBelow128Boards) {
  const struct {
    std::int32_t boards;
    bool canAdd;
  } cases[] = {{0, true}, {127, true}, {128, false}, {130, false}};
  for (const auto& c : cases) {
    SystemModel model(false);
    auto node = std::make_shared<exq_test::RecordingNode>();
    node->boards = c.boards;
    model.getCurrentLayer()->attachNode(node);
    model.getCurrentLayer()->setAttached(true);
    model.buildSystemTree(BRANCH_SIMULATION);
    ASSERT_EQ(model.getBoardCount(BRANCH_SIMULATION), c.boards);
    EXPECT_EQ(model.canAddSimulatedBoard(), c.canAdd) << c.boards;
    model.resetDemoBoardCount();
    EXPECT_TRUE(model.canAddSimulatedBoard()) << c.boards;
  }
}

}  // namespace
}  // namespace exq::demo_limit
