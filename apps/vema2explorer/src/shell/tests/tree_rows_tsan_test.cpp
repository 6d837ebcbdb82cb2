// The rows of large system trees made as the window's start makes them:
// off the GUI thread, the two branches at the same time, and within each
// branch the subtrees of the root's children on several threads. Every
// shown item gets its row in its place, the hidden ones none; seen by the
// ThreadSanitizer build too.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exq/system_model.h"
#include "exq/system_tree_item.h"
#include "shell/gui_wait.h"
#include "views/tree_icons.h"
#include "views/tree_view_model.h"
#include "watched_item.h"

namespace {

using exq::SystemTreeItemPtr;

constexpr int kEnclosures = 12;
constexpr int kSlots = 18;

// Enclosures full of boards with a few information rows each; every fifth
// slot is an empty one the rules hide (flagged), every seventh an empty one
// shown; two orphans and a hidden slot directly below the root.
void fillBranch(const SystemTreeItemPtr& root, const std::string& prefix) {
  for (int e = 0; e < kEnclosures; ++e) {
    auto enclosure = std::make_shared<exq::EnclosureItem>();
    enclosure->setEncId(e);
    enclosure->addText(prefix + " enclosure " + std::to_string(e));
    root->appendChild(enclosure);
    for (int s = 1; s <= kSlots; ++s) {
      if (s % 5 == 0 || s % 7 == 0) {
        auto slot = std::make_shared<exq::SlotItem>();
        slot->setSlot(s);
        slot->setFlag(s % 5 == 0);
        enclosure->appendChild(slot);
        continue;
      }
      auto board = std::make_shared<exq::DeviceItem>();
      board->setSlot(s);
      board->addText(prefix + " board " + std::to_string(e) + "/" + std::to_string(s));
      enclosure->appendChild(board);
      for (int i = 0; i < 4; ++i) {
        auto row = std::make_shared<exq::InfoItem>(i % 2 ? 7 : 5);
        row->setName("Property " + std::to_string(i));
        row->addText(std::to_string(e * 1000 + s * 10 + i));
        board->appendChild(row);
      }
    }
  }
  auto hidden = std::make_shared<exq::SlotItem>();
  hidden->setFlag(true);
  root->appendChild(hidden);
  for (int s : {3, 9}) {
    auto orphan = std::make_shared<exq::DeviceItem>(6);
    orphan->setSlot(s);
    orphan->addText(prefix + " orphan " + std::to_string(s));
    root->appendChild(orphan);
  }
}

// The hidden items of fillBranch: the flagged empty slots.
bool hiddenItem(const exq::SystemTreeItem& item) { return item.getType() == 4 && item.getFlag(); }

// The entry's rows against the item's children, depth first: the shown
// ones in their order, each row below its parent; the texts a board row
// shows.
void expectRowsOf(const TreeModelEntry& entry, const SystemTreeItemPtr& item, int& boards) {
  std::vector<SystemTreeItemPtr> shown;
  for (const SystemTreeItemPtr& child : item->getChildren())
    if (!hiddenItem(*child)) shown.push_back(child);
  ASSERT_EQ(entry.children.size(), shown.size()) << item->name() << " " << entry.text.toStdString();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const TreeModelEntry& row = *entry.children[i];
    ASSERT_EQ(row.item, shown[i]) << entry.text.toStdString() << " row " << i;
    EXPECT_EQ(row.parent, &entry);
    if (shown[i]->getType() == 3 || shown[i]->getType() == 6) {
      ++boards;
      EXPECT_NE(row.text.toStdString().find(shown[i]->getFirstText()), std::string::npos) << row.text.toStdString();
    }
    expectRowsOf(row, shown[i], boards);
  }
}

TEST(TreeRows, TwoLargeBranchesMadeAtOnceKeepEveryShownItemInItsPlace) {
  const auto system = std::make_shared<exq::SystemModel>(false);
  fillBranch(system->getRootItem(exq::BRANCH_SIMULATION), "demo");
  fillBranch(system->getRootItem(exq::BRANCH_SYSTEM), "local");
  getTreeIcon(TREE_ICON_SYSTEM);  // the icon table made by the GUI thread, as the window does
  std::unique_ptr<TreeModelEntry> demo, local;
  vema2explorer::runBesideEvents([&] {
    std::thread other([&] { local = CTreeViewModel::prepareBranch(system, exq::BRANCH_SYSTEM); });
    demo = CTreeViewModel::prepareBranch(system, exq::BRANCH_SIMULATION);
    other.join();
  });
  const int boardsEach = kEnclosures * (kSlots - kSlots / 5 - kSlots / 7 + kSlots / 35) + 2;
  for (const auto& [entry, branch] :
       {std::pair{demo.get(), exq::BRANCH_SIMULATION}, {local.get(), exq::BRANCH_SYSTEM}}) {
    SCOPED_TRACE(branch);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->item, system->getRootItem(branch));
    int boards = 0;
    expectRowsOf(*entry, system->getRootItem(branch), boards);
    EXPECT_EQ(boards, boardsEach);
  }

  // Installed on the GUI thread, the rows are the model's.
  CTreeViewModel model;
  ASSERT_TRUE(model.installBranch(std::move(demo)));
  EXPECT_EQ(model.rowCount(model.index(0, 0)), kEnclosures + 2);
}

using shell_test::WatchedItem;

// A large branch replaced by another, as a loaded demo file replaces the
// demo system (the system model lets go of its items first): the rows that
// go, and the items only they still held, end off the GUI thread while the
// GUI thread reads the new rows; the model's end waits for them.
TEST(TreeRows, TheRowsANewBranchReplacesEndOffTheGuiThread) {
  const auto system = std::make_shared<exq::SystemModel>(false);
  getTreeIcon(TREE_ICON_SYSTEM);
  const auto demo = std::static_pointer_cast<exq::RootItem>(system->getRootItem(exq::BRANCH_SIMULATION));
  constexpr int kRounds = 4;
  std::vector<std::atomic<std::thread::id>> endedOn(kRounds);
  {
    CTreeViewModel model;
    for (int round = 0; round < kRounds; ++round) {
      demo->reset();
      fillBranch(demo, "round " + std::to_string(round));
      demo->getChildren().front()->getChildren().front()->appendChild(std::make_shared<WatchedItem>(endedOn[round]));
      std::unique_ptr<TreeModelEntry> rows = CTreeViewModel::prepareBranch(system, exq::BRANCH_SIMULATION);
      demo->reset();
      ASSERT_TRUE(model.installBranch(std::move(rows)));
      // Every new row read while the old ones go.
      int shown = 0;
      const std::function<void(const QModelIndex&)> read = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
          const QModelIndex at = model.index(row, 0, parent);
          shown += model.data(at).toString().contains("round") ? 1 : 0;
          read(at);
        }
      };
      read(QModelIndex());
      EXPECT_GT(shown, 0);
    }
  }
  const std::thread::id gui = std::this_thread::get_id();
  for (int round = 0; round + 1 < kRounds; ++round) {
    EXPECT_NE(endedOn[round].load(), std::thread::id()) << round;
    EXPECT_NE(endedOn[round].load(), gui) << round;
  }
  // The last rows went with the model, on the GUI thread.
  EXPECT_EQ(endedOn[kRounds - 1].load(), gui);
}

}  // namespace
