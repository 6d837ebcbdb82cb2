// The demo tree's rows made on a thread of their own while the model goes
// on to start the local system, as the window's start makes them, over
// the assembled device library loaded by name from a private copy (forced
// simulation, two simulated 4130 LV boards); seen by the ThreadSanitizer
// build too.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "exq/system_model.h"
#include "node_test_support.h"
#include "views/tree_icons.h"
#include "views/tree_view_model.h"
#include "views_test_support.h"

namespace {

using views_test::rowTexts;

class StartRowsTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void TearDown() override {
    system.reset();
    DeviceLibraryTest::TearDown();
  }

  std::shared_ptr<exq::SystemModel> system = std::make_shared<exq::SystemModel>(false);
};

TEST_F(StartRowsTest, TheDemoRowsMadeWhileTheLocalSystemStartsAreTheDemoTreesRows) {
  system->setEmulatedTimes(false);
  getTreeIcon(TREE_ICON_SYSTEM);  // the icon table made by the GUI thread, as the window does
  std::future<std::unique_ptr<TreeModelEntry>> demoRows;
  int calls = 0;
  const std::shared_ptr<exq::SystemModel> model = system;
  ASSERT_EQ(system->initLocalSystem(true,
                                    [&] {
                                      ++calls;
                                      // The demo tree stands; the local one is still to come.
                                      EXPECT_FALSE(model->getRootItem(exq::BRANCH_SIMULATION)->getChildren().empty());
                                      EXPECT_TRUE(model->getRootItem(exq::BRANCH_SYSTEM)->getChildren().empty());
                                      demoRows = std::async(std::launch::async, [model] {
                                        return CTreeViewModel::prepareBranch(model, exq::BRANCH_SIMULATION);
                                      });
                                    }),
            0);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(demoRows.valid());
  std::unique_ptr<TreeModelEntry> localRows = CTreeViewModel::prepareBranch(system, exq::BRANCH_SYSTEM);

  // The rows made beside the start are those the finished demo tree gives.
  CTreeViewModel beside, after, local;
  ASSERT_TRUE(beside.installBranch(demoRows.get()));
  ASSERT_TRUE(after.resetBranch(system, exq::BRANCH_SIMULATION));
  ASSERT_TRUE(local.installBranch(std::move(localRows)));
  const std::vector<std::string> texts = rowTexts(beside);
  EXPECT_EQ(texts, rowTexts(after));
  // Both boards, directly below the enclosure's row or the root's.
  std::size_t boards = 0;
  for (const std::string& text : texts)
    if (text.rfind("    ", 0) != 0 && text.find(":   KORVA-4130-LV") != std::string::npos) ++boards;
  EXPECT_EQ(boards, 2u) << ::testing::PrintToString(texts);
  EXPECT_EQ(local.rowCount(local.index(0, 0)), after.rowCount(after.index(0, 0)));
}

}  // namespace
