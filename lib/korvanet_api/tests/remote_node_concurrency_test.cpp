// The remote node used from several threads at once, as the explorer's GUI
// and worker threads use it: requests are serialised over the one control
// connection, each answer reaches its own caller, and the record is read
// while a disconnect runs.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "korvanet_api/client_node.h"
#include "test_node/test_node_process.h"

namespace {

TEST(RemoteNodeConcurrency, EachCallerGetsItsOwnAnswer) {
  korvanet_api_test::TestNode testNode;
  ASSERT_NE(testNode.port(), 0);
  korvanet_api::KORVANetClientNode node(1, "127.0.0.1", testNode.port());
  ASSERT_EQ(node.connect(), 0);
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        std::string text = "t" + std::to_string(t) + "-" + std::to_string(i);
        const std::string sent = text;
        if (node.getParamStruct_Str("BoardID0", "echo", text) != 0 || text != sent) ++wrong;
        if (node.getName().empty() || node.getNrBoards() != 2) ++wrong;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0);

  std::thread reader([&] {
    for (int i = 0; i < 200; ++i) {
      node.isConnected();
      node.getBoardPropertyText(0);
      node.setInUse();
    }
  });
  node.disconnect();
  reader.join();
  std::string text;
  EXPECT_EQ(node.getParamStruct_Str("BoardID0", "x", text), 700002);
}

}  // namespace
