// The system tree model on hand-made trees below a system model that was
// not started: the display rules, the colours, the row operations, and
// Qt's own model checks through every change.
#include "views/tree_view_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QIcon>
#include <QPersistentModelIndex>
#include <functional>

#include "exq/system_model.h"
#include "views/tree_icons.h"
#include "views_test_support.h"

namespace {

using exq::SystemTreeItemPtr;
using views_test::device;
using views_test::info;
using views_test::rowTexts;
using views_test::slot;

// Hangs hand-made items below a branch root of a system model that was not started, lets the tree
// model make rows of them and checks what the rows show. The rows follow the item tree at
// resetBranch and, for single rows, at appendItem and updateItem, so a test builds its items first
// and resets the model afterwards. The helper rowTexts gives one string per row, depth first and
// indented by two spaces per level, so a single comparison covers order, nesting and text. Tests
// that change rows attach Qt's model tester after the first reset.
class TreeViewModelTest : public ::testing::Test {
 protected:
  // The demo branch's root item, to hang hand-made items on.
  SystemTreeItemPtr demo() const { return system->getRootItem(exq::BRANCH_SIMULATION); }
  // The row of the root item's first child after a reset of the demo branch.
  QModelIndex firstRow() {
    // An EXPECT because the ASSERT macros return without a value and do not compile here. After a
    // failed reset the index may be invalid, so a caller that depends on the row checks it.
    EXPECT_TRUE(model.resetBranch(system, exq::BRANCH_SIMULATION));
    return model.index(0, 0, model.index(0, 0));
  }

  // The branch root items exist without a call of initLocalSystem, so items can be hung below them
  // at once.
  std::shared_ptr<exq::SystemModel> system = std::make_shared<exq::SystemModel>(false);
  CTreeViewModel model;
};

TEST_F(TreeViewModelTest, ANewModelIsEmpty) {
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 1);
  EXPECT_FALSE(model.index(0, 0).isValid());
  const QVariant header = model.headerData(0, Qt::Horizontal, Qt::DisplayRole);
  // The one horizontal display header is a valid but empty string, while other orientations and
  // roles give no value at all.
  EXPECT_TRUE(header.isValid());
  EXPECT_TRUE(header.toString().isEmpty());
  EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST_F(TreeViewModelTest, TheRulesOfEachItemType) {
  // The item comes from a function, so it is made only when its case runs. The text is compared
  // exactly, including the three spaces after a colon.
  struct Case {
    const char* what;
    std::function<SystemTreeItemPtr()> make;
    const char* text;
    std::int32_t icon;  // -1: none
  };
  // Text and icon follow separate rules. The icon goes by the type number alone, while the text
  // also needs the class that belongs to the type: an InfoItem of type 3 gets the icon of a board
  // but an empty text. Type 13 has neither rule, so it shows no text and no icon.
  const Case cases[] = {
      {"board with two texts",
       [] {
         return device(3, {"A", "B"});
       },
       "Slot 3:   A + B", TREE_ICON_SLOT_FULL},
      {"board with one text", [] { return device(3, {"A"}); }, "Slot 3:   A", TREE_ICON_SLOT_FULL},
      {"board with three texts",
       [] {
         // A board shows its first two texts at most, so C is dropped.
         return device(3, {"A", "B", "C"});
       },
       "Slot 3:   A + B", TREE_ICON_SLOT_FULL},
      {"board without texts", [] { return device(4, {}); }, "Slot 4:   ", TREE_ICON_SLOT_FULL},
      {"flagged board",
       [] {
         auto item = device(2, {"X"});
         item->setFlag(true);
         return item;
       },
       "!! Slot 2:   X", TREE_ICON_SLOT_FULL},
      {"orphan board",
       [] {
         // The 6 is the item type of a board without a slot. It changes the word in front of the
         // number and leaves the icon and the joining of the texts as they are.
         return device(1, {"X", "Y"}, 6);
       },
       "Orphan 1:   X + Y", TREE_ICON_SLOT_FULL},
      // A percent sign in a value is not a placeholder for the next one.
      {"board text with a percent",
       [] {
         return device(3, {"50%2", "%1"});
       },
       "Slot 3:   50%2 + %1", TREE_ICON_SLOT_FULL},
      {"empty slot", [] { return slot(5); }, "Slot 5:   Empty", TREE_ICON_SLOT_EMPTY},
      {"covered slot", [] { return slot(7, 12); }, "Slot 7:   Not Accessible", TREE_ICON_SLOT_FULL},
      {"enclosure",
       [] {
         auto item = std::make_shared<exq::EnclosureItem>();
         item->setEncId(2);
         // An enclosure shows its first text only, where a board would join the two.
         item->setTexts({"Default", "second"});
         return item;
       },
       "Enclosure 2:   Default", -1},
      {"enclosure without texts",
       [] {
         auto item = std::make_shared<exq::EnclosureItem>();
         item->setEncId(0);
         return item;
       },
       "Enclosure 0:   ", -1},
      {"controller",
       [] {
         auto item = std::make_shared<exq::ControllerItem>();
         item->setSegmentId(4);
         item->setText("CPX");
         return item;
       },
       "Segment 4:   CPX", -1},
      {"info with unit and texts",
       [] {
         // For type 5 the unit stands once, in brackets behind the name, and the texts are joined
         // by commas. Without texts the colon goes too.
         return info(5, "T", "u", {"a", "b"});
       },
       "T [u]:   a, b", TREE_ICON_PROPERTY},
      {"info with unit alone", [] { return info(5, "T", "u", {}); }, "T [u]", TREE_ICON_PROPERTY},
      {"info with name alone", [] { return info(5, "T", "", {}); }, "T", TREE_ICON_PROPERTY},
      {"info list",
       [] {
         // Type 7 differs from type 5 in the semicolon between the texts and in the icon.
         return info(7, "T", "u", {"a", "b"});
       },
       "T [u]:   a; b", TREE_ICON_DOT},
      {"info list of type 11", [] { return info(11, "T", "", {"a"}); }, "T:   a", TREE_ICON_DOT},
      {"temperatures",
       [] {
         // For type 8 the unit moves from the name to each value. Without values it is therefore
         // not shown at all, as the next case expects.
         return info(8, "T", "u", {"a", "b"});
       },
       "T:   a u; b u", TREE_ICON_TEMPERATURE},
      {"temperatures without texts", [] { return info(8, "T", "u", {}); }, "T", TREE_ICON_TEMPERATURE},
      {"error",
       [] {
         auto item = std::make_shared<exq::ErrorItem>();
         item->setName("E");
         item->setTexts({"x", "y"});
         return item;
       },
       "E:   x; y", TREE_ICON_PROPERTY},
      {"type without a rule", [] { return info(13, "T", "u", {"a"}); }, "", -1},
      {"class that does not match its type", [] { return info(3, "T", "u", {"a"}); }, "", TREE_ICON_SLOT_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system->getRootItem(exq::BRANCH_SIMULATION)->appendChild(c.make());
    const QModelIndex row = firstRow();
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.data().toString().toStdString(), c.text);
    const QVariant decoration = row.data(Qt::DecorationRole);
    // No icon means an invalid variant, not an empty QIcon.
    if (c.icon < 0) {
      EXPECT_FALSE(decoration.isValid());
    } else {
      ASSERT_NE(getTreeIcon(c.icon), nullptr);
      // Copies of a QIcon share their cache key, so equal keys show that the row hands out the
      // table's own icon, without comparing pixels.
      EXPECT_EQ(decoration.value<QIcon>().cacheKey(), getTreeIcon(c.icon)->cacheKey());
    }
    // firstRow looks at child 0, so an item left here would be checked again in place of the next
    // case's.
    demo()->removeChild(demo()->getChildren().front());
  }
}

TEST_F(TreeViewModelTest, TheBranchRootsAndTheirIcons) {
  for (int branch : {1, 2, 3}) {
    SCOPED_TRACE(branch);
    ASSERT_TRUE(model.resetBranch(system, branch));
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    // Nothing was started or appended, so each branch is its root row alone.
    EXPECT_EQ(model.rowCount(root), 0);
    EXPECT_EQ(root.data().toString(), QString::fromStdString(system->getRootItem(branch)->name()));
    // Only the simulation branch has an icon of its own; the other two share the system icon.
    const std::int32_t icon = branch == exq::BRANCH_SIMULATION ? TREE_ICON_SIMULATION : TREE_ICON_SYSTEM;
    EXPECT_EQ(root.data(Qt::DecorationRole).value<QIcon>().cacheKey(), getTreeIcon(icon)->cacheKey());
  }
  // An unknown branch changes nothing.
  EXPECT_FALSE(model.resetBranch(system, 4));
  EXPECT_FALSE(model.resetBranch(nullptr, 1));
  ASSERT_EQ(model.rowCount(), 1);
  // The rows are still those of branch 3, from the last round of the loop: a refused reset must
  // not empty the model first.
  EXPECT_EQ(model.index(0, 0).data().toString(), QString::fromStdString(system->getRootItem(3)->name()));
}

// Names, texts and the rules' words are translated; units and numbers are
// not.
TEST_F(TreeViewModelTest, TheTranslatedPieces) {
  // The entries for 3 and u are there to be ignored in places. The number 3 must never turn into
  // drei, and u becomes U as a text of an item but stays u in the brackets and behind a
  // temperature.
  views_test::DevicesTranslation translation({{"Slot", "Platz"},
                                              {"A", "\u00c4"},
                                              {"u", "U"},
                                              {"3", "drei"},
                                              {"Orphan", "Waise"},
                                              {"Empty", "Leer"},
                                              {"Not Accessible", "Gesperrt"},
                                              {"T", "Temp"}});
  demo()->appendChild(device(3, {"A", "A"}));
  // B has no entry, so it shows untranslated beside the translated word for an orphan.
  demo()->appendChild(device(3, {"B"}, 6));
  demo()->appendChild(slot(3));
  demo()->appendChild(slot(3, 12));
  demo()->appendChild(info(5, "T", "u", {"A", "u"}));
  demo()->appendChild(info(8, "T", "u", {"A"}));
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_SIMULATION));
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Demo System", "  Platz 3:   \u00c4 + \u00c4", "  Waise 3:   B",
                                                       "  Platz 3:   Leer", "  Platz 3:   Gesperrt",
                                                       "  Temp [u]:   \u00c4, U", "  Temp:   \u00c4 u"}));
}

// A hidden slot or information item takes its subtree with it; the rows
// around it stay in their order.
TEST_F(TreeViewModelTest, HiddenItemsAreLeftOutWithTheirSubtrees) {
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  enclosure->setText("E");
  demo()->appendChild(enclosure);
  enclosure->appendChild(slot(1));
  auto hiddenSlot = slot(2);
  // The flag depends on the item type: it hides a slot or an information item, but on a board it
  // puts two exclamation marks in front of the row.
  hiddenSlot->setFlag(true);
  hiddenSlot->appendChild(info(5, "below", "", {}));
  enclosure->appendChild(hiddenSlot);
  auto board = device(3, {"B"});
  auto hiddenInfo = info(5, "hidden", "", {});
  hiddenInfo->setFlag(true);
  hiddenInfo->appendChild(info(5, "deeper", "", {}));
  board->appendChild(hiddenInfo);
  // Follows the hidden item under the same board, so it shows that leaving one out does not end
  // the walk over its siblings.
  board->appendChild(info(8, "shown", "C", {"1.5"}));
  enclosure->appendChild(board);
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_SIMULATION));
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Demo System", "  Enclosure 0:   E", "    Slot 1:   Empty",
                                                       "    Slot 3:   B", "      shown:   1.5 C"}));
}

TEST_F(TreeViewModelTest, TheColourFollowsTheItemsStateWhenAsked) {
  auto board = device(1, {"B"});
  demo()->appendChild(board);
  const QModelIndex row = firstRow();
  EXPECT_FALSE(row.data(Qt::ForegroundRole).isValid());
  const std::pair<std::int32_t, QColor> states[] = {{1, Qt::blue}, {2, Qt::red}, {3, Qt::red}};
  for (const auto& [state, colour] : states) {
    // The state changes on the item alone, with no reset and no signal, and the same index gives
    // the new colour at the next call. The model does not keep a colour of its own.
    board->setState(state);
    EXPECT_EQ(row.data(Qt::ForegroundRole).value<QColor>(), colour) << state;
  }
  // Values on both sides of the range 1 to 3 give no colour, so the view keeps its default.
  for (std::int32_t state : {0, 4, -1}) {
    board->setState(state);
    EXPECT_FALSE(row.data(Qt::ForegroundRole).isValid()) << state;
  }
}

TEST_F(TreeViewModelTest, IndexesRowsAndFlags) {
  demo()->appendChild(device(1, {"B"}));
  const QModelIndex row = firstRow();
  const QModelIndex root = model.index(0, 0);
  EXPECT_FALSE(model.index(-1, 0).isValid());
  // There is one top row, so this asks for row 1, the first one past the end.
  EXPECT_FALSE(model.index(model.rowCount(), 0).isValid());
  EXPECT_FALSE(model.index(1, 0, root).isValid());
  // Any column is given out, but below the first column there are no rows.
  const QModelIndex second = model.index(0, 1, root);
  ASSERT_TRUE(second.isValid());
  // The column plays no part in the text: column 1 repeats what column 0 shows.
  EXPECT_EQ(second.data().toString(), row.data().toString());
  EXPECT_EQ(model.rowCount(second), 0);
  EXPECT_EQ(model.parent(row), root);
  EXPECT_FALSE(model.parent(root).isValid());
  EXPECT_FALSE(model.parent(QModelIndex()).isValid());
  EXPECT_EQ(model.flags(row), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
  EXPECT_FALSE(model.data(QModelIndex()).isValid());
  EXPECT_FALSE(row.data(Qt::ToolTipRole).isValid());
  EXPECT_EQ(model.index(0, 0, root).data(Qt::UserRole), QVariant());
}

TEST_F(TreeViewModelTest, RemovingRows) {
  demo()->appendChild(device(1, {"A"}));
  demo()->appendChild(device(2, {"B"}));
  demo()->appendChild(device(3, {"C"}));
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_SIMULATION));
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const QModelIndex root = model.index(0, 0);
  // Removing no rows counts as success and leaves the three rows alone.
  EXPECT_TRUE(model.removeRows(0, 0, root));
  EXPECT_EQ(model.rowCount(root), 3);
  // Not the top row, nor more rows than there are, nor backwards.
  EXPECT_FALSE(model.removeRows(0, 1, QModelIndex()));
  // Rows 2 and 3 are asked for, but the last one is 2. The call is refused as a whole and row 2
  // stays.
  EXPECT_FALSE(model.removeRows(2, 2, root));
  EXPECT_FALSE(model.removeRows(-1, 1, root));
  EXPECT_FALSE(model.removeRows(0, -1, root));
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.rowCount(root), 3);
  // The second argument is a count, not a last row: rows 1 and 2 go and row 0 stays.
  EXPECT_TRUE(model.removeRows(1, 2, root));
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Demo System", "  Slot 1:   A"}));
  // The items stay the system model's.
  EXPECT_EQ(demo()->getChildren().size(), 3u);
}

TEST_F(TreeViewModelTest, AppendingARow) {
  demo()->appendChild(device(1, {"A"}));
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_SIMULATION));
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const QModelIndex root = model.index(0, 0);
  auto hidden = slot(6);
  hidden->setFlag(true);
  hidden->appendChild(info(5, "below", "", {}));
  // Appending does not apply the rule that hides flagged items, unlike a reset. The flagged slot
  // gets a row with an empty text, keeps its icon, and its child item gets no row.
  ASSERT_TRUE(model.appendItem(root, hidden));
  ASSERT_TRUE(model.appendItem(model.index(0, 0, root), info(5, "T", "u", {"a"})));
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Demo System", "  Slot 1:   A", "    T [u]:   a", "  "}));
  EXPECT_EQ(model.index(1, 0, root).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
            getTreeIcon(TREE_ICON_SLOT_EMPTY)->cacheKey());
  // The internal pointer of an index is the model's entry for that row, which leads back to the
  // item.
  auto* entry = static_cast<TreeModelEntry*>(model.index(1, 0, root).internalPointer());
  EXPECT_EQ(entry->getItem(), hidden);
  EXPECT_EQ(entry->childCount(), 0);
  // An invalid parent would mean a second top row beside the branch root, so it is refused.
  EXPECT_FALSE(model.appendItem(QModelIndex(), device(2, {})));
  EXPECT_FALSE(model.appendItem(root, nullptr));
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.rowCount(root), 2);
}

// A view that holds an index of a child row that the update drops lets go
// of it: the rows are announced as removed, the new ones as inserted.
TEST_F(TreeViewModelTest, UpdatingARowReplacesItsChildRowsAsAnnounced) {
  auto board = device(1, {"A"});
  board->appendChild(info(5, "old one", "", {}));
  board->appendChild(info(5, "old two", "", {}));
  demo()->appendChild(board);
  const QModelIndex row = firstRow();
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Qt moves or invalidates a persistent index according to the announced row changes. Were the
  // rows swapped without an announcement, this one would stay valid and point at an entry that is
  // no longer in the tree.
  const QPersistentModelIndex held(model.index(1, 0, row));
  ASSERT_TRUE(held.isValid());
  int removed = 0, inserted = 0;
  std::vector<QModelIndex> changed;
  QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex& parent, int first, int last) {
    EXPECT_EQ(parent, row);
    // The last row is inclusive: an announcement of rows 0 to 1 adds 2. Summing up lets the model
    // announce the rows together or one by one.
    removed += last - first + 1;
  });
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
    EXPECT_EQ(parent, row);
    inserted += last - first + 1;
  });
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
    // The change covers the one updated row, so both corners are the same index.
    EXPECT_EQ(from, to);
    changed.push_back(from);
  });

  auto fresh = device(1, {"B", "C"});
  fresh->setFlag(true);
  fresh->appendChild(info(5, "new", "", {}));
  ASSERT_TRUE(model.updateItem(row, fresh));
  EXPECT_FALSE(held.isValid());
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(inserted, 1);
  EXPECT_EQ(changed, std::vector<QModelIndex>{row});
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Demo System", "  !! Slot 1:   B + C", "    new"}));
  // The plain index taken before the update still works, because the row's entry stays in place
  // and only takes over the new item and new child rows. An update that replaced the entry would
  // leave this pointer dangling.
  EXPECT_EQ(static_cast<TreeModelEntry*>(row.internalPointer())->getItem(), fresh);
  EXPECT_FALSE(model.updateItem(QModelIndex(), fresh));
  EXPECT_FALSE(model.updateItem(row, nullptr));
  // A row without children before and after announces the change alone.
  const QModelIndex child = model.index(0, 0, row);
  // The child index is fetched after the first update, since that one replaced the child rows.
  ASSERT_TRUE(model.updateItem(child, info(5, "newer", "", {})));
  // The counts stand where the first update left them, so no empty removal or insertion was
  // announced.
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(inserted, 1);
  EXPECT_EQ(changed, (std::vector<QModelIndex>{row, child}));
  EXPECT_EQ(child.data().toString(), QStringLiteral("newer"));
}

TEST_F(TreeViewModelTest, ClearingTheRemoteBranch) {
  auto remote = system->getRootItem(exq::BRANCH_REMOTE);
  remote->appendChild(device(1, {"A"}));
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_REMOTE));
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Branch 0 does not exist: the call fails and the rows shown stay.
  EXPECT_FALSE(model.clearBranch(system, 0));
  EXPECT_EQ(model.rowCount(), 1);
  ASSERT_TRUE(model.clearBranch(system, exq::BRANCH_REMOTE));
  // The root row goes as well, whereas a reset of an empty branch would show it.
  EXPECT_EQ(model.rowCount(), 0);
  // Unlike removeRows, this also takes the items out of the system model, so a later reset cannot
  // bring them back.
  EXPECT_TRUE(remote->getChildren().empty());
  // An empty branch: the model empties, nothing else happens.
  ASSERT_TRUE(model.resetBranch(system, exq::BRANCH_REMOTE));
  // The reset just before showed the bare root row again, so there is a row to clear although the
  // branch has no items.
  ASSERT_TRUE(model.clearBranch(system, exq::BRANCH_REMOTE));
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
