// The system model over a recording node: its roots and saves, and the
// trees it builds from fixed answers: where each board goes, what a failed
// request leaves, and a board read again.
#include "exq/system_model.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "exq/korva_cfg_handler.h"
#include "exq/korva_node.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq_log.h"
#include "korvanet_api/client_node.h"
#include "recording_node.h"
#include "uni/log_forwarder.h"

namespace exq {
namespace {
namespace fs = std::filesystem;

using exq_test::Answer;
using exq_test::RecordingNode;

// Slots 0 to 31, user slots from 1 on; "KORVA3 Controller" with a controller.
std::string enclosure(bool controller = false) {
  return std::string("<Properties><EnclosureInfo><Name>Rack</Name><UserSlotCnt>8</UserSlotCnt>") +
         (controller ? "<Controller>1</Controller>" : "") + "</EnclosureInfo></Properties>";
}

// With an empty systemInfo the document says nothing about where the board sits.
std::string board(const std::string& name, const std::string& systemInfo) {
  return "<Properties><BoardInfo><BoardName>" + name + "</BoardName></BoardInfo>" + systemInfo + "</Properties>";
}

// Without a segment the element is missing altogether, which is not the same as being there and
// empty.
std::string placed(const std::string& enclosureId, const std::string& slot, const std::string& segment = "") {
  return "<SystemInfo><EnclosureInfo><EnclosureID>" + enclosureId + "</EnclosureID></EnclosureInfo><SlotNo>" + slot +
         "</SlotNo>" + (segment.empty() ? "" : "<InternalSegmentNo>" + segment + "</InternalSegmentNo>") +
         "</SystemInfo>";
}

// Tests set the node's answers first and then build, since the build is what asks for them.
class ModelTree : public ::testing::Test {
 protected:
  void SetUp() override {
    model.getCurrentLayer()->attachNode(node);
    model.getCurrentLayer()->setAttached(true);
  }

  // Sets the count and the two documents of each enclosure. A second call overwrites the same ids;
  // answers for ids above the new count stay behind, but the count no longer includes them.
  void enclosures(const std::vector<std::string>& properties) {
    node->answers["get System EnclosureCount"] = {0, std::to_string(properties.size())};
    for (std::size_t i = 0; i < properties.size(); ++i) {
      node->answers["get EnclosureId" + std::to_string(i) + " enclosureproperties"] = {0, properties[i]};
      node->answers["get EnclosureId" + std::to_string(i) + " key"] = {0, "<KEY EncName='01FFFFF0'/>"};
    }
  }
  // The number of boards is a field of the node and not a stored answer. The call also overwrites
  // the properties of each board id it covers, so a test that wants one to fail must set that
  // answer afterwards.
  void boards(const std::vector<std::string>& properties) {
    node->boards = static_cast<std::int32_t>(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i)
      node->answers["get BoardID" + std::to_string(i) + " boardproperties"] = {0, properties[i]};
  }

  RootItem& root(std::int32_t branch = BRANCH_SYSTEM) { return static_cast<RootItem&>(*model.getRootItem(branch)); }

  // The item of that board id, wherever it is.
  static std::shared_ptr<DeviceItem> find(const SystemTreeItem& from, std::int32_t board) {
    // Goes depth first and returns the first match, or null when no item has the id.
    for (const SystemTreeItemPtr& child : from.getChildren()) {
      auto device = std::dynamic_pointer_cast<DeviceItem>(child);
      if (device && device->getBoardId() == board) return device;
      if (auto below = find(*child, board)) return below;
    }
    return nullptr;
  }
  // Where the board item is: "root", "enclosure <n> slot <slot>",
  // "controller <segment> below <parent name>", or "none".
  std::string whereIs(std::int32_t board) {
    const auto item = find(root(), board);
    if (!item) return "none";
    const SystemTreeItem* parent = item->getParent();
    // Compared by address: a direct child of the root is a board that found no place, so its type
    // and state are given instead of a slot.
    if (parent == &root())
      return "root type " + std::to_string(item->getType()) + " state " + std::to_string(item->getState());
    if (item->getType() == item_type::kController)
      return "controller " + std::to_string(std::static_pointer_cast<ControllerItem>(item)->getSegmentId()) +
             " below " + parent->name();
    // getEnclosure gives null past the last enclosure, which ends the loop.
    for (std::int32_t i = 0; auto enclosureItem = root().getEnclosure(i); ++i) {
      if (enclosureItem.get() != parent) continue;
      const auto& children = parent->getChildren();
      const auto at = std::find(children.begin(), children.end(), item) - children.begin();
      // Looks at the item just before the board. "slot 5 after slot 4" shows that the board took
      // the place of the slot 5 item in the list and was not added at the end. The -1 stands for a
      // neighbour that is no slot.
      const auto slot = std::dynamic_pointer_cast<SlotItem>(children[at - 1]);
      return "enclosure " + std::to_string(i) + " slot " + std::to_string(item->getSlot()) + " after slot " +
             std::to_string(slot ? slot->getSlot() : -1);
    }
    return "elsewhere";
  }
  std::size_t rowsOf(std::int32_t board, std::int32_t branch = BRANCH_SYSTEM) {
    std::size_t count = 0;
    // Each comparison adds 0 or 1. The header is a row too, but it does not match a board id.
    for (const SystemReportRow& row : root(branch).getReportRows()) count += row.board == board;
    return count;
  }

  std::shared_ptr<RecordingNode> node = std::make_shared<RecordingNode>();
  SystemModel model{false};
};

TEST_F(ModelTree, ANewModelHoldsThreeEmptyRoots) {
  const char* names[] = {"Local System", "Demo System", "Remote System"};
  for (std::int32_t branch = 1; branch <= 3; ++branch) {
    SCOPED_TRACE(branch);
    ASSERT_NE(model.getRootItem(branch), nullptr);
    EXPECT_EQ(model.getRootItem(branch)->name(), names[branch - 1]);
    EXPECT_EQ(model.getRootItem(branch)->getBranch(), branch);
    EXPECT_TRUE(model.getRootItem(branch)->getChildren().empty());
    // The single row of a new root is the header of the report.
    ASSERT_EQ(root(branch).getReportRows().size(), 1u);
    EXPECT_EQ(root(branch).getReportRows()[0].texts[0], "Board Name");
  }
  EXPECT_EQ(model.getRootItem(0), nullptr);
  EXPECT_EQ(model.getRootItem(4), nullptr);
  EXPECT_EQ(model.getDemoRootItem(), model.getRootItem(2));
  EXPECT_FALSE(model.hasExtendedFeatures());
  EXPECT_TRUE(SystemModel(true).hasExtendedFeatures());
}

TEST_F(ModelTree, BoardsWithoutPlacementBecomeOrphansBelowTheRootInBoardOrder) {
  boards({board("First", ""), board("Second", "")});
  EXPECT_EQ(model.buildSystemTree(BRANCH_SYSTEM), 0);
  ASSERT_EQ(root().getChildren().size(), 2u);
  for (std::int32_t i = 0; i < 2; ++i) {
    const auto item = std::dynamic_pointer_cast<DeviceItem>(root().getChildren()[i]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getBoardId(), i);
    // Type 6 and state 3 mark a board without a place throughout these tests.
    EXPECT_EQ(item->getType(), 6);
    EXPECT_EQ(item->getState(), 3);
    EXPECT_EQ(rowsOf(i), 1u);
  }
  EXPECT_EQ(model.getBoardCount(BRANCH_SYSTEM), 2);
  // The header and one row for each of the two boards.
  EXPECT_EQ(root().getReportRows().size(), 3u);
}

// One placement: the enclosures' documents, the board's system information and the text whereIs()
// must give for it.
struct PlacementCase {
  // Also becomes part of the test's name, so it may hold only letters, digits and underscores and
  // must differ from case to case.
  const char* what;
  std::vector<std::string> enclosures;
  std::string systemInfo;
  std::string where;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const PlacementCase& placement, std::ostream* out) { *out << placement.what; }

class BoardPlacementTest : public ModelTree, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(BoardPlacementTest, TheBoardGoesWhereItsDocumentSays) {
  enclosures(GetParam().enclosures);
  boards({board("Board", GetParam().systemInfo)});
  EXPECT_EQ(model.buildSystemTree(BRANCH_SYSTEM), 0);
  EXPECT_EQ(whereIs(0), GetParam().where);
  // Every board is shown and reported, placed or not.
  EXPECT_EQ(rowsOf(0), 1u);
}

const std::string kOne = enclosure();
const std::string kWithController = enclosure(true);

// An id may have blanks around it, so " 1 " is enclosure 1, but the whole text must be a number:
// "1a" is not read as 1. With two enclosures the ids end at 1, so "3" finds nothing, and slot 40
// lies past the last slot, 31. Slot 0 alone is no place; with a segment number the board becomes a
// controller item, below the controller if the enclosure has one and else below the enclosure
// itself. A segment does not help when the enclosure is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardPlacementTest,
    ::testing::Values(
        PlacementCase{"InItsSlot", {kOne}, placed("0", "5"), "enclosure 0 slot 5 after slot 4"},
        PlacementCase{"TheIdBetweenBlanks", {kOne, kOne}, placed(" 1 ", "5"), "enclosure 1 slot 5 after slot 4"},
        PlacementCase{"AnIdThatIsNoNumber", {kOne, kOne}, placed("1a", "5"), "root type 6 state 3"},
        PlacementCase{"AnIdPastTheEnclosures", {kOne, kOne}, placed("3", "5"), "root type 6 state 3"},
        PlacementCase{"ASlotTheEnclosureHasNot", {kOne}, placed("0", "40"), "root type 6 state 3"},
        PlacementCase{"SlotZeroWithoutSegment", {kOne}, placed("0", "0"), "root type 6 state 3"},
        PlacementCase{"ASegmentBelowTheController",
                      {kWithController},
                      placed("0", "0", "1"),
                      "controller 1 below KORVA3 Controller"},
        PlacementCase{"ASegmentWithoutController", {kOne}, placed("0", "0", "2"), "controller 2 below Enclosure"},
        PlacementCase{"ASegmentPastTheEnclosures", {kWithController}, placed("2", "0", "1"), "root type 6 state 3"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ModelTree, AWideBoardCoversTheNextSlotOnlyWhenItIsEmpty) {
  enclosures({kOne});
  // The width comes from the board's key and not from its properties. Two slots from slot 5 on
  // cover slot 6, which changes to type 12, while slot 7 keeps type 4.
  node->answers["get BoardID0 key"] = {0, "<KEY><NumSlots>2</NumSlots></KEY>"};
  boards({board("Wide", placed("0", "5"))});
  ASSERT_EQ(model.buildSystemTree(BRANCH_SYSTEM), 0);
  EXPECT_EQ(root().getEnclosure(0)->findSlot(6)->getType(), 12);
  EXPECT_EQ(root().getEnclosure(0)->findSlot(7)->getType(), 4);

  // A board in slot 6 first: the wide board beside it leaves it alone.
  node->answers["get BoardID1 key"] = {0, "<KEY><NumSlots>2</NumSlots></KEY>"};
  // The boards are placed in the order of their ids, so slot 6 is taken before the wide board
  // arrives at slot 5.
  boards({board("Narrow", placed("0", "6")), board("Wide", placed("0", "5"))});
  ASSERT_EQ(model.buildSystemTree(BRANCH_SYSTEM), 0);
  // Type 3 and not 12: the slot still shows its own board.
  EXPECT_EQ(root().getEnclosure(0)->findSlot(6)->getType(), 3);
}

TEST_F(ModelTree, AFailedEnclosureLeavesOnlyTheHeader) {
  // The first enclosure is good, yet it must not stay either: a failure among the enclosures
  // leaves the branch without children and with the header as its only row.
  enclosures({kOne, "not xml"});
  boards({board("Board", placed("0", "5"))});
  EXPECT_EQ(model.buildSystemTree(BRANCH_SYSTEM), 6);
  EXPECT_TRUE(root().getChildren().empty());
  EXPECT_EQ(root().getReportRows().size(), 1u);

  // Here the request itself fails, and the node's code comes back as it is, unlike the 6 for a
  // document that cannot be read.
  node->answers["get EnclosureId1 enclosureproperties"] = {100008, ""};
  EXPECT_EQ(model.buildSystemTree(BRANCH_SIMULATION), 100008);
  EXPECT_TRUE(root(BRANCH_SIMULATION).getChildren().empty());

  enclosures({kOne});
  ASSERT_EQ(model.buildSystemTree(BRANCH_SYSTEM), 0);
  // An unknown branch is refused before anything is cleared, so the tree built just above still
  // has its enclosure.
  EXPECT_EQ(model.buildSystemTree(7), 1);
  EXPECT_EQ(root().getChildren().size(), 1u);
}

TEST_F(ModelTree, AFailedBoardRequestKeepsTheOthersAndShowsTheBoardWithItsCode) {
  enclosures({kOne});
  boards({board("A", placed("0", "2")), board("B", placed("0", "3")), board("C", placed("0", "4"))});
  // Has to follow boards(), which would set this answer to a good one again.
  node->answers["get BoardID1 boardproperties"] = {100008, ""};
  // The build reports 200 and not the node's 100008. Boards 0 and 2, before and after the failing
  // one, still reach their slots.
  EXPECT_EQ(model.buildSystemTree(BRANCH_SIMULATION), 200);
  for (std::int32_t good : {0, 2}) {
    ASSERT_NE(find(root(BRANCH_SIMULATION), good), nullptr);
    EXPECT_EQ(find(root(BRANCH_SIMULATION), good)->getParent()->getType(), item_type::kEnclosure);
  }
  const auto failed = find(root(BRANCH_SIMULATION), 1);
  ASSERT_NE(failed, nullptr);
  // Without its properties nobody knows the board's slot, so it is shown below the root.
  EXPECT_EQ(failed->getParent(), &root(BRANCH_SIMULATION));
  EXPECT_EQ(failed->getType(), 6);
  EXPECT_EQ(failed->getState(), 3);
  // The board item may have other children, so the error is looked up by its type. Its text is the
  // code the build answered.
  const auto error = std::find_if(failed->getChildren().begin(), failed->getChildren().end(),
                                  [](const auto& child) { return child->getType() == item_type::kError; });
  ASSERT_NE(error, failed->getChildren().end());
  EXPECT_EQ((*error)->getFirstText(), "200");

  // The last board failing is no different.
  node->answers["get BoardID1 boardproperties"] = {0, board("B", placed("0", "3"))};
  node->answers["get BoardID2 boardproperties"] = {100008, ""};
  // Built on the other branch with the failure in last place: the result is the same 200, so it
  // does not depend on a good board following.
  EXPECT_EQ(model.buildSystemTree(BRANCH_SYSTEM), 200);
  EXPECT_NE(find(root(), 0), nullptr);
  EXPECT_NE(find(root(), 1), nullptr);
  EXPECT_EQ(find(root(), 2)->getParent(), &root());
}

TEST_F(ModelTree, ABoardReadAgainTakesItsPlaceAndItsRowsOnce) {
  enclosures({kOne});
  boards({board("A", placed("0", "4")), board("B", placed("0", "5"))});
  ASSERT_EQ(model.buildSystemTree(BRANCH_SYSTEM), 0);
  // Keeping this pointer holds the old item alive after the refresh, so that it can be compared
  // with its successor and seen to have no parent.
  const auto before = find(root(), 0);
  ASSERT_EQ(whereIs(0), "enclosure 0 slot 4 after slot 3");

  // The library now gives the board a new name: the rows show it where the
  // old ones stood.
  node->answers["get BoardID0 boardproperties"] = {0, board("A2", placed("0", "4"))};
  EXPECT_EQ(model.refreshBoardItem(before), 0);
  EXPECT_EQ(whereIs(0), "enclosure 0 slot 4 after slot 3");
  EXPECT_NE(find(root(), 0), before);
  EXPECT_EQ(before->getParent(), nullptr);
  const auto& rows = root().getReportRows();
  // Still the header and one row per board. The new row of board 0 stands before that of board 1,
  // so it was put in the old place and not added at the end.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].texts[0], "A2");
  EXPECT_EQ(rows[2].texts[0], "B");
  EXPECT_EQ(model.getBoardCount(BRANCH_SYSTEM), 2);

  // An orphan read again is one orphan still.
  node->answers["get BoardID1 boardproperties"] = {0, board("B", "")};
  // The first refresh takes the board out of slot 5 and puts it below the root, the second reads
  // it again there. The item is looked up anew each time, because a refresh replaces it.
  ASSERT_EQ(model.refreshBoardItem(find(root(), 1)), 0);
  EXPECT_EQ(model.refreshBoardItem(find(root(), 1)), 0);
  std::size_t orphans = 0;
  for (const auto& child : root().getChildren()) orphans += child->getType() == 6;
  // A refresh that did not remove the old item would leave two here.
  EXPECT_EQ(orphans, 1u);
  EXPECT_EQ(rowsOf(1), 1u);
}

TEST_F(ModelTree, ChannelModulesOfTheAnalogInputsWithAReadableChain) {
  const XmlDocumentPtr properties = parseXmlDocument(
      "<Properties><ChannelProperties>"
      "<AI0><ChannelModule> M-1 </ChannelModule></AI0><AI1><ChannelModule>M-2</ChannelModule></AI1>"
      "<AI2/><CNT0><ChannelModule>M-3</ChannelModule></CNT0><AI3><ChannelModule>M-4</ChannelModule></AI3>"
      "</ChannelProperties></Properties>");
  // AI1 gets no stored answer, AI3 a failing one.
  node->answers["get BoardID0/AI0 TedsReadExChain"] = {0, "<Chain/>"};
  node->answers["get BoardID0/AI3 TedsReadExChain"] = {100008, ""};
  ChannelModuleMap modules;
  EXPECT_EQ(model.readChannelModules(0, properties, modules), 0);
  // AI0 loses the blanks around its module name. AI1 stays with an empty chain, since its request
  // did not fail. AI2 names no module, CNT0 is no analog input, and AI3 drops out because its
  // chain could not be read; that failure does not change the result 0.
  const ChannelModuleMap expected = {{"AI0", {"M-1", "<Chain/>"}}, {"AI1", {"M-2", ""}}};
  EXPECT_EQ(modules, expected);
}

TEST_F(ModelTree, SelectingANodeBindsTheCurrentLayer) {
  // No node in mode 1: the layer keeps the node it had.
  EXPECT_EQ(model.selectNode(nullptr, nullptr, 1), 0);
  EXPECT_TRUE(model.getCurrentLayer()->isAttached());
  // Only the recording node can give this 3, so it is still the node behind the layer.
  node->answers["get System EnclosureCount"] = {0, "3"};
  EXPECT_EQ(model.getCurrentLayer()->getEnclosureCount(), 3);

  // An occupied node: its texts are taken, nothing connects.
  auto remote = std::make_shared<korvanet_api::KORVANetClientNode>(7, "127.0.0.9", 1);
  KORVANode occupied;
  occupied.occupied = true;
  // Port 1 has no listener, so a try to connect would not end in this 0.
  EXPECT_EQ(model.selectNode(remote, &occupied, 1), 0);
  EXPECT_EQ(model.getNodeAddress(), "127.0.0.9");
  EXPECT_EQ(model.getNodeIpMode(), "Static");
  EXPECT_EQ(model.getNodeIpVersion(), "IPv4");
  // The layer was attached until now; choosing an occupied node takes the mark away.
  EXPECT_FALSE(model.getCurrentLayer()->isAttached());
  EXPECT_FALSE(remote->isConnected());

  // Nothing listens on port 1 of the loopback: the connect result comes back.
  auto refusing = std::make_shared<korvanet_api::KORVANetClientNode>(8, "127.0.0.1", 1);
  EXPECT_NE(model.selectNode(refusing, nullptr, 1), 0);
  EXPECT_FALSE(model.getCurrentLayer()->isAttached());
  // After the failed connect the node must not stay marked as in use.
  EXPECT_FALSE(refusing->isInUse());

  // The local node: attached, though its library is not loaded here.
  EXPECT_EQ(model.selectNode(nullptr, nullptr, 0), 0);
  // Mode 0 marks the layer attached without asking whether the library is there. Without it the
  // count is 0 and no longer the 3 of the recording node.
  EXPECT_TRUE(model.getCurrentLayer()->isAttached());
  EXPECT_EQ(model.getCurrentLayer()->getEnclosureCount(), 0);
  // The model held the remote node, not the test alone.
  EXPECT_EQ(remote.use_count(), 1);
}

// Collects the messages of one channel. Both methods take the lock, so a record may arrive on
// another thread while the test reads.
class LogCapture : public uni::log::UniLogReceiver {
 public:
  void receive(const uni::log::UniLogRecord& record) override {
    std::lock_guard lock(mutex_);
    if (record.channel() == "VEMA2EXPLORER") messages_.push_back(record.message());
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    // Hands out a copy made under the lock, so the caller can compare it without holding on to the
    // list.
    return messages_;
  }

 private:
  std::mutex mutex_;  // guards messages_
  std::vector<std::string> messages_;
};

TEST(SystemModelSave, AFailedSaveKeepsTheChangesMarked) {
  std::string pattern = (fs::temp_directory_path() / "exq-save-XXXXXX").string();
  // mkdtemp writes the final name over the six X in the string itself, so the folder path can only
  // be taken from it afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  uni::log::prepareLogging();
  const auto capture = std::make_shared<LogCapture>();
  const auto sink = uni::log::addForwarderSink(capture);
  {
    // The inner block ends the model before the sink is removed and the folder deleted.
    SystemModel model(false);
    // A configuration file that does not exist still counts as loaded.
    ASSERT_TRUE(model.getConfigurationHandler()->loadConfiguration((folder / "missing.xml").string()));
    model.markDemoModified();
    const std::string unwritable = (folder / "no such folder" / "vmpxi_api_config.xml").string();
    // The failed save must neither clear the mark nor create the missing folder, so the changes
    // can be saved again to a good path below.
    EXPECT_EQ(model.saveApiConfiguration(unwritable), 1001);
    EXPECT_TRUE(model.isDemoModified());
    EXPECT_FALSE(fs::exists(folder / "no such folder"));

    const std::string good = (folder / "vmpxi_api_config.xml").string();
    EXPECT_EQ(model.saveApiConfiguration(good), 0);
    EXPECT_FALSE(model.isDemoModified());
    EXPECT_TRUE(fs::exists(good));
    // The failed attempt is logged like the successful one. The comparison has to stand before the
    // saves further down, so that only these two attempts are in the list.
    const std::vector<std::string> expected = {"SaveConfig '" + unwritable + "'", "SaveConfig '" + good + "'"};
    EXPECT_EQ(capture->messages(), expected);

    // An empty path is no error here and answers 0, while a path that cannot be written gives the
    // same 1001 as above.
    EXPECT_EQ(model.saveDemoConfiguration(""), 0);
    EXPECT_EQ(model.saveDemoConfiguration(unwritable), 1001);
    EXPECT_EQ(model.saveSystemConfiguration((folder / "local.xml").string()), 0);
    EXPECT_TRUE(fs::exists(folder / "local.xml"));
  }
  uni::log::removeForwarderSink(sink);
  std::error_code ec;
  // With the error code passed in, a folder that cannot be removed does not throw and so does not
  // fail the test.
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace exq
