// The system tree model over the trees of a model started on the assembled
// device library, loaded by name from a private copy as the explorer
// loads it, in forced simulation with two simulated 4130 LV boards.
#include <gtest/gtest.h>
#include <locale.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <clocale>
#include <pugixml.hpp>

#include "exq/system_model.h"
#include "node_test_support.h"
#include "views/tree_view_model.h"
#include "views_test_support.h"

namespace {

using views_test::rowTexts;

// A board the tree has no slot for.
constexpr std::int32_t kOrphanBoard = 6;

// The rows of the model whose item is of that type, depth first; boards
// with the orphans among them.
void rowsOfType(const QAbstractItemModel& model, const QModelIndex& parent, std::int32_t type,
                std::vector<QModelIndex>& found) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    const std::int32_t itemType = static_cast<TreeModelEntry*>(index.internalPointer())->getItem()->getType();
    if (itemType == type || (type == exq::item_type::kBoard && itemType == kOrphanBoard)) found.push_back(index);
    rowsOfType(model, index, type, found);
  }
}

class ViewsHostTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    ASSERT_EQ(system->initLocalSystem(true), 0);
  }
  void TearDown() override {
    system.reset();
    DeviceLibraryTest::TearDown();
  }

  std::shared_ptr<exq::SystemModel> system = std::make_shared<exq::SystemModel>(false);
};

// Every board row of the demo branch names its board; Qt's model checks
// hold through the changes the main window makes: a row added, a board's
// row rebuilt from its item, rows removed, the other branch shown.
TEST_F(ViewsHostTest, TheDemoBranchOfAStartedModel) {
  CTreeViewModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_SIMULATION));
  std::vector<QModelIndex> boards;
  rowsOfType(model, QModelIndex(), exq::item_type::kBoard, boards);
  ASSERT_EQ(boards.size(), 2u) << ::testing::PrintToString(rowTexts(model));
  for (const QModelIndex& row : boards) {
    const auto board =
        std::dynamic_pointer_cast<exq::DeviceItem>(static_cast<TreeModelEntry*>(row.internalPointer())->getItem());
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->getPropertyDocument(), nullptr);
    const std::string name =
        board->getPropertyDocument()->child("Properties").child("BoardInfo").child("BoardName").child_value();
    ASSERT_FALSE(name.empty());
    EXPECT_NE(row.data().toString().toStdString().find(name), std::string::npos) << row.data().toString().toStdString();
  }

  const QModelIndex board = boards[0];
  const int below = model.rowCount(board);
  ASSERT_GT(below, 1);
  const std::vector<std::string> before = rowTexts(model, board);
  auto added = std::make_shared<exq::InfoItem>(5);
  added->setName("Note");
  added->setText("added");
  ASSERT_TRUE(model.appendItem(board, added));
  ASSERT_EQ(model.rowCount(board), below + 1);
  EXPECT_EQ(model.index(below, 0, board).data().toString(), QStringLiteral("Note:   added"));

  // The rebuild from the board's own item brings back its rows, not the
  // added one, and lets go of the rows it dropped.
  const QPersistentModelIndex held(model.index(below - 1, 0, board));
  const exq::SystemTreeItemPtr item = static_cast<TreeModelEntry*>(board.internalPointer())->getItem();
  ASSERT_TRUE(model.updateItem(board, item));
  EXPECT_FALSE(held.isValid());
  EXPECT_EQ(rowTexts(model, board), before);

  ASSERT_TRUE(model.removeRows(1, below - 1, board));
  EXPECT_EQ(model.rowCount(board), 1);
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_SYSTEM));
  boards.clear();
  rowsOfType(model, QModelIndex(), exq::item_type::kBoard, boards);
  EXPECT_EQ(boards.size(), 2u);
}

// Its own registration runs this test under LANG and LC_ALL
// de_DE.UTF-8: the application object took the user's locale, the
// fixture put the numbers back to "C", and the tree texts of the boards
// are those of a start in the "C" locale.
TEST_F(ViewsHostTest, UnderAGermanLocaleTheTreeTextsAreTheSame) {
  const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages.rfind("de_DE", 0) != 0)
    GTEST_SKIP() << "the locale is " << messages << ", not de_DE.UTF-8 (not installed, or not asked for)";
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  CTreeViewModel model;
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_SIMULATION));
  const std::vector<std::string> german = rowTexts(model);

  const std::string user = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  system = std::make_shared<exq::SystemModel>(false);
  const std::int32_t started = system->initLocalSystem(true);
  const bool reset = model.resetBranch(system, exq::BRANCH_SIMULATION);
  const std::vector<std::string> plain = rowTexts(model);
  std::setlocale(LC_ALL, user.c_str());
  ASSERT_EQ(started, 0);
  ASSERT_TRUE(reset);
  EXPECT_EQ(german, plain);
}

}  // namespace
