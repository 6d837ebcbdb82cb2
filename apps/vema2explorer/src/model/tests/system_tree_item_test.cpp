// The system tree items: links between parents and children, searches, the
// factory, the report header and the dumps.
#include "exq/system_tree_item.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "exq_log.h"

namespace exq {
namespace {

// Branch and simulation are set to values that differ from what an item without a root reports
// (BRANCH_UNKNOWN and false), so a test can tell an inherited value from a default.
std::shared_ptr<RootItem> systemRoot() {
  auto root = std::make_shared<RootItem>();
  root->setBranch(BRANCH_SYSTEM);
  root->setSimulation(true);
  return root;
}

// The factory attaches the item to the parent. The cast is unchecked and relies on type 4 giving a
// SlotItem; a type the factory does not make would give null here.
SystemTreeItemPtr slot(std::int32_t number, const SystemTreeItemPtr& parent, const std::string& name = "") {
  SystemTreeItemPtr item = createSlotItem(4, parent, name);
  std::static_pointer_cast<SlotItem>(item)->setSlot(number);
  return item;
}

// Each factory accepts its own set of types: 12 is refused for slots, 13 for errors, 0 and 16 for
// information items. The parent can be handed over as a shared or as a raw pointer.
TEST(ItemFactory, TypesItDoesNotMakeGiveNullAndLeaveTheParent) {
  auto root = systemRoot();
  EXPECT_EQ(createSlotItem(12, root, "covered"), nullptr);
  EXPECT_EQ(createErrorItem(13, root, "x"), nullptr);
  EXPECT_EQ(createInfoItem(0, root, "x"), nullptr);
  EXPECT_EQ(createInfoItem(16, root.get(), "x"), nullptr);
  EXPECT_TRUE(root->getChildren().empty());
}

TEST(ItemFactory, AnErrorItemWithoutParentIsUnattachedAndInErrorState) {
  SystemTreeItemPtr item = createErrorItem(15, nullptr, "msg");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->name(), "msg");
  // State 3 is set by the factory, as nothing in the test sets it.
  EXPECT_EQ(item->getState(), 3);
  EXPECT_EQ(item->getParent(), nullptr);
  EXPECT_EQ(item->getType(), 15);
}

TEST(ItemFactory, AnEmptyNameKeepsTheClassDefaultAndTextsReplaceTheList) {
  auto root = systemRoot();
  // An empty name does not overwrite what the class starts with: a slot stays "Slot", while an
  // information item has an empty name to begin with.
  EXPECT_EQ(createSlotItem(4, root, "")->name(), "Slot");
  EXPECT_EQ(createInfoItem(5, root, "")->name(), "");
  SystemTreeItemPtr info = createInfoItemWithTexts(8, root, "BaseTemp", {"31.5", "degC"});
  EXPECT_EQ(info->getTexts(), (std::vector<std::string>{"31.5", "degC"}));
  EXPECT_EQ(info->getParent(), root.get());
  EXPECT_EQ(root->getChildren().size(), 3u);
}

// The constructor argument 3 has no influence on the type, which is 14 regardless.
TEST(Items, AControllerAlwaysReportsItsOwnType) {
  EXPECT_EQ(ControllerItem(3).getType(), 14);
  EXPECT_EQ(ControllerItem(3).name(), "Segment");
}

// Neither value is stored in the slot; both are looked up through the chain of parents, here slot,
// enclosure, root.
TEST(Items, BranchAndSimulationComeFromTheRootAbove) {
  auto root = systemRoot();
  auto enclosure = std::make_shared<EnclosureItem>();
  root->appendChild(enclosure);
  SystemTreeItemPtr board = slot(3, enclosure);
  EXPECT_EQ(board->getBranch(), BRANCH_SYSTEM);
  EXPECT_TRUE(board->isSimulation());
  EXPECT_EQ(board->getRootItem(), root.get());
  EXPECT_EQ(board->getTopItem(), root.get());

  // Below an item that is no root.
  auto loose = std::make_shared<EnclosureItem>();
  SystemTreeItemPtr child = slot(1, loose);
  EXPECT_EQ(child->getBranch(), BRANCH_UNKNOWN);
  EXPECT_FALSE(child->isSimulation());
  EXPECT_EQ(child->getRootItem(), nullptr);
  // The top item is simply where the chain of parents ends, whatever its class, while the root
  // item must be a RootItem. Under a loose enclosure the first is that enclosure and the second is
  // null.
  EXPECT_EQ(child->getTopItem(), loose.get());
}

TEST(Items, ARemovedOrReplacedItemForgetsItsParent) {
  auto root = systemRoot();
  auto enclosure = std::make_shared<EnclosureItem>();
  root->appendChild(enclosure);
  SystemTreeItemPtr removed = slot(1, enclosure, "a");
  SystemTreeItemPtr replaced = slot(2, enclosure, "b");
  SystemTreeItemPtr third = slot(3, enclosure, "c");

  enclosure->removeChild(removed);
  EXPECT_EQ(removed->getParent(), nullptr);
  EXPECT_EQ(removed->getBranch(), BRANCH_UNKNOWN);

  auto board = std::make_shared<DeviceItem>();
  replaced->replaceWith(board);
  EXPECT_EQ(replaced->getParent(), nullptr);
  EXPECT_EQ(replaced->getBranch(), BRANCH_UNKNOWN);
  EXPECT_EQ(board->getParent(), enclosure.get());
  // The replacement takes the place of the item it replaces: after "a" is removed the list is b,
  // c, and it becomes board, c rather than c, board.
  EXPECT_EQ(enclosure->getChildren(), (std::vector<SystemTreeItemPtr>{board, third}));

  // Children still held when their parent goes.
  root.reset();
  enclosure.reset();
  EXPECT_EQ(third->getParent(), nullptr);
  EXPECT_EQ(third->getTopItem(), third.get());
}

// An item has one parent at a time, so appending it elsewhere first takes it out of the old
// parent's list.
TEST(Items, AppendingMovesAnItemFromAnotherParent) {
  auto first = std::make_shared<EnclosureItem>();
  auto second = std::make_shared<EnclosureItem>();
  SystemTreeItemPtr item = slot(1, first);
  second->appendChild(item);
  EXPECT_TRUE(first->getChildren().empty());
  EXPECT_EQ(item->getParent(), second.get());
}

TEST(Items, AnItemAppendedTwiceIsListedTwiceAndRemovedOnceAtATime) {
  auto enclosure = std::make_shared<EnclosureItem>();
  SystemTreeItemPtr item = slot(1, enclosure);
  SystemTreeItemPtr other = slot(2, enclosure);
  // Appending to the parent it already has is not a move: the earlier entry stays and a second one
  // is added at the end. Each removal then takes the first entry found, and the parent link is
  // cleared only with the last one.
  enclosure->appendChild(item);
  EXPECT_EQ(enclosure->getChildren(), (std::vector<SystemTreeItemPtr>{item, other, item}));
  enclosure->removeChild(item);
  EXPECT_EQ(enclosure->getChildren(), (std::vector<SystemTreeItemPtr>{other, item}));
  EXPECT_EQ(item->getParent(), enclosure.get()) << "still listed once";
  enclosure->removeChild(item);
  EXPECT_EQ(item->getParent(), nullptr);
}

TEST(Items, AnItemIsNotPutIntoItsOwnSubtree) {
  exq_test::ExqLog log;
  auto root = systemRoot();
  auto enclosure = std::make_shared<EnclosureItem>();
  root->appendChild(enclosure);
  SystemTreeItemPtr board = slot(1, enclosure, "board");
  // The three refused calls are appending an ancestor, appending the item to itself, and replacing
  // the item by its own parent. Any of them would close a loop in the tree, on which a search
  // would never end; each one leaves the tree as it was and logs one warning.
  board->appendChild(root);
  board->appendChild(board);
  EXPECT_TRUE(board->getChildren().empty());
  EXPECT_EQ(root->getParent(), nullptr);
  board->replaceWith(enclosure);
  EXPECT_EQ(enclosure->getChildren(), std::vector<SystemTreeItemPtr>{board});
  EXPECT_EQ(root->findChild("none"), nullptr) << "the search ends";
  EXPECT_EQ(log.warnings().size(), 3u);
}

TEST(Items, FindChildIsDepthFirstInChildOrder) {
  auto root = systemRoot();
  SystemTreeItemPtr first = createInfoItem(5, root, "first");
  SystemTreeItemPtr deep = createInfoItem(5, createInfoItem(5, first, "middle"), "target");
  SystemTreeItemPtr later = createInfoItem(5, root, "target");
  // The search goes through the whole subtree of "first" before it looks at the next child, so the
  // deeper "target" wins over the one directly below the root. Names are compared with regard to
  // letter case.
  EXPECT_EQ(root->findChild("target"), deep);
  EXPECT_EQ(first->findChild("first"), nullptr) << "the item itself is not compared";
  EXPECT_EQ(root->findChild("Target"), nullptr);
  // A child before a match below it.
  SystemTreeItemPtr parent = createInfoItem(5, nullptr, "p");
  SystemTreeItemPtr near = createInfoItem(5, parent, "x");
  createInfoItem(5, near, "x");
  EXPECT_EQ(parent->findChild("x"), near);
}

TEST(Items, TextsOfAnItemWithoutTexts) {
  InfoItem item;
  // The first and last text fall back to an empty string, whereas access by index throws for every
  // index outside the list, negative ones included.
  EXPECT_EQ(item.getFirstText(), "");
  EXPECT_EQ(item.getLastText(), "");
  EXPECT_THROW(item.getText(0), std::out_of_range);
  EXPECT_THROW(item.getText(-1), std::out_of_range);
  item.setTexts({"a", "b"});
  // setText replaces the whole list by one text; it does not change just the first entry.
  item.setText("c");
  EXPECT_EQ(item.getTexts(), std::vector<std::string>{"c"});
}

TEST(RootItem, ResetLeavesTheHeaderRowAloneAndNoChildren) {
  auto root = systemRoot();
  SystemTreeItemPtr child = slot(1, root);
  // Two extra rows make sure that reset really cuts the list back to the header. The branch and
  // the simulation flag are not part of what is reset.
  root->getReportRows().resize(3);
  root->reset();
  EXPECT_TRUE(root->getChildren().empty());
  EXPECT_EQ(child->getParent(), nullptr);
  ASSERT_EQ(root->getReportRows().size(), 1u);
  const SystemReportRow& header = root->getReportRows()[0];
  EXPECT_EQ(header.texts[0], "Board Name");
  // Columns 2 and 13 have no heading, and 22 is the last column.
  EXPECT_EQ(header.texts[2], "");
  EXPECT_EQ(header.texts[13], "");
  EXPECT_EQ(header.texts[22], "Con Test Temp");
  EXPECT_EQ(root->getBranch(), BRANCH_SYSTEM);
  EXPECT_TRUE(root->isSimulation());
}

TEST(RootItem, GetEnclosureCountsOnlyEnclosures) {
  auto root = systemRoot();
  createInfoItem(7, root, "Node Info");
  auto first = std::make_shared<EnclosureItem>();
  auto second = std::make_shared<EnclosureItem>();
  root->appendChild(first);
  createErrorItem(15, root, "warning");
  root->appendChild(second);
  // The children are info, first, error, second. The index counts enclosures alone, so 1 means the
  // fourth child and 2 is already past the end.
  EXPECT_EQ(root->getEnclosure(0), first);
  EXPECT_EQ(root->getEnclosure(1), second);
  EXPECT_EQ(root->getEnclosure(2), nullptr);
}

TEST(EnclosureItem, SlotRangeAndSearch) {
  auto enclosure = std::make_shared<EnclosureItem>();
  // An enclosure without slots answers 0 for both ends of the range, so 0 alone does not tell
  // whether a slot exists.
  EXPECT_EQ(enclosure->getHighestSlot(), 0);
  EXPECT_EQ(enclosure->getLowestSlot(), 0);
  // A child that is no slot must not take part in the range; the slot numbers are also added out
  // of order, so the lowest and highest have to be searched for.
  createInfoItem(5, enclosure, "Connector");
  for (int number : {7, 5, 8}) slot(number, enclosure);
  auto board = std::make_shared<DeviceItem>();
  board->setSlot(6);
  // A board counts as a slot by its own number. It takes over the place of the first slot 6, and
  // the next line adds a plain slot with the same number behind it, so findSlot has two
  // candidates.
  slot(6, enclosure)->replaceWith(board);
  slot(6, enclosure);
  EXPECT_EQ(enclosure->getHighestSlot(), 8);
  EXPECT_EQ(enclosure->getLowestSlot(), 5);
  EXPECT_EQ(enclosure->findSlot(6), board) << "the first of that number";
  EXPECT_EQ(enclosure->findSlot(9), nullptr);
}

TEST(DeviceItem, EepromStatusAndFirmwareByKind) {
  DeviceItem board;
  // A kind never set reads as 0, the same value that can be stored on purpose. Setting a kind
  // again overwrites its value and leaves the other kinds alone.
  EXPECT_EQ(board.getEepromStatus(1), 0);
  board.setEepromStatus(1, 4006);
  board.setEepromStatus(0, 0);
  board.setEepromStatus(1, 4007);
  EXPECT_EQ(board.getEepromStatus(1), 4007);
  board.setKeyedTexts({{1, 0, "", "<mcu/>"}, {0, 0, "", "<base/>"}, {1, 0, "", "<second/>"}});
  // With two texts for key 1 the first in the list is returned, unlike the status and the firmware
  // revision, where the last value set counts. A key that is not listed gives an empty text.
  EXPECT_EQ(board.getKeyedText(1), "<mcu/>");
  EXPECT_EQ(board.getKeyedText(2), "");
  board.setFirmwareRevision(0, "0010");
  board.setFirmwareRevision(0, "0011");
  EXPECT_EQ(board.getFirmwareRevision(0), "0011");
  EXPECT_EQ(board.getFirmwareRevision(1), "");
}

TEST(Dump, LinesPerClass) {
  struct Case {
    const char* what;
    SystemTreeItemPtr item;
    std::string expected;
  };
  auto root = std::make_shared<RootItem>();
  root->setBranch(BRANCH_REMOTE);
  auto odd = std::make_shared<RootItem>();
  // A branch number without a name is dumped as an empty text after the label.
  odd->setBranch(7);
  auto enclosure = std::make_shared<EnclosureItem>();
  enclosure->setEncId(2);
  enclosure->setDisplayName("Rack");
  // The slot count is dumped as an unsigned 32-bit number, so -1 appears as 4294967295.
  enclosure->setSlotCount(-1);
  enclosure->setSlotOffset(1);
  auto board = std::make_shared<DeviceItem>();
  // The code is dumped as eight upper-case hex digits with leading zeros: 0x1A2B becomes 00001A2B.
  board->setHexCode(0x1A2B);
  board->setSerialNumber("S1");
  auto controller = std::make_shared<ControllerItem>();
  controller->setSegmentId(4);
  auto info = std::make_shared<InfoItem>();
  auto temperature = std::make_shared<InfoItem>(8);
  temperature->setUnit("degC");
  const Case cases[] = {
      {"root", root, "  branch: BRANCH_REMOTE\n  sim: 0\n"},
      {"root of another branch", odd, "  branch: \n  sim: 0\n"},
      {"enclosure", enclosure, "  enc_id : 2\n  display_name: Rack\n  slot_count: 4294967295\n  slot_offset: 1\n"},
      {"board", board, "  base_name: 00001A2B\n  serial no: S1\n"},
      {"controller", controller, "  segmentid: 4\n"},
      {"information without unit", info, ""},
      {"temperature", temperature, "  unit: degC\n"},
      {"error", createErrorItem(15, nullptr, "x"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = "before\n";
    // The dump is appended to the string, which is why "before" must survive, and the 2 is the
    // number of blanks in front of each line.
    c.item->dump(out, 2);
    EXPECT_EQ(out, "before\n" + c.expected);
  }
}

}  // namespace
}  // namespace exq
