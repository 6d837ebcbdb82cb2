// The remote branch: the version comparison, the node information with its
// warnings, the communication problem form and the announced enclosures on
// records filled by hand, and the whole build against the loopback test
// node, free and held by another client.
#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>

#include "exq/korva_node.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "exq/version_heads.h"
#include "exq_log.h"
#include "korvanet_api/client_node.h"
#include "test_node/test_node_process.h"

namespace exq {
namespace {

using Lines = std::vector<std::string>;

// The result describes the second version as seen from the first: 1 when it is newer, -1 when it
// is older, 0 when the first two numbers agree, whatever follows them. The parts compare as
// numbers, so 8.10 is newer than 8.3. A version that cannot be read gives -1 on either side, and
// so does one whose number is too large for 32 bits: 99999999999.0 does not pass as newer than
// 4.0. A leading plus is accepted, a leading blank is not.
TEST(VersionHeads, TheFirstTwoNumbersDecide) {
  const std::tuple<const char*, const char*, std::int32_t> cases[] = {
      {kExplorerVersion, "8.3.0.1", 0},
      {kExplorerVersion, "8.2.9", -1},
      {kExplorerVersion, "9.0", 1},
      {kExplorerVersion, "8", -1},
      {kExplorerVersion, "", -1},
      {kExplorerVersion, "8.x", -1},
      {kExplorerVersion, "8.", -1},
      {kExplorerVersion, "8.10", 1},
      {kExplorerVersion, " 8.3", -1},
      {"4.0.0", "3.99.0", -1},
      {"4.0.0", "+4.0", 0},
      {"4.0.0", "4.-1", -1},
      {"8.x", "8.3", -1},
      {"4.0", "99999999999.0", -1},
  };
  for (const auto& [reference, other, result] : cases)
    EXPECT_EQ(compareVersionHeads(reference, other), result) << reference << " / " << other;
}

// The children's names, in order.
Lines namesBelow(const SystemTreeItem& item) {
  Lines names;
  for (const SystemTreeItemPtr& child : item.getChildren()) names.push_back(child->name());
  return names;
}

// Gives the first child of that name, or null. Most callers dereference the result at once, so
// they may only ask for names they know to be there.
SystemTreeItemPtr childNamed(const SystemTreeItem& item, const std::string& name) {
  for (const SystemTreeItemPtr& child : item.getChildren())
    if (child->name() == name) return child;
  return nullptr;
}

// No node is attached here: the tests fill the records by hand, and what the tree shows comes from
// them alone.
class RemoteTree : public ::testing::Test {
 protected:
  RootItem& remote() { return static_cast<RootItem&>(*model.getRootItem(BRANCH_REMOTE)); }

  exq_test::ExqLog log;
  SystemModel model{false};
};

TEST_F(RemoteTree, ServerAtLeast4NeedsARecordAndAServerOf4OrLater) {
  // Before any record has been built the answer is no.
  EXPECT_FALSE(model.nodeServerAtLeast4());
  // The major number counts as a number, so "10.0" passes. "4" without a second number does not,
  // although "4.0" does.
  const std::pair<const char*, bool> cases[] = {{"3.99.0", false}, {"4.0", true}, {"4.1.7", true},
                                                {"10.0", true},    {"4", false},  {"", false}};
  for (const auto& [server, atLeast4] : cases) {
    KORVANode record;
    record.connectionState = 1;
    record.serverVersion = server;
    // Empties the remote branch, so that each version is judged on a tree of its own and not on
    // the one from the round before.
    model.clearRemoteSystem();
    EXPECT_EQ(model.buildRemoteTree(&record), 0);
    EXPECT_EQ(model.nodeServerAtLeast4(), atLeast4) << server;
  }
}

// One set of versions and what "Node Info" must show for it: the warning items in their order, the
// item's own state and texts, and the texts of the three version items.
struct NodeInfoCase {
  const char* what;
  std::string server, api, driver, firmware, mac;
  Lines warnings;
  std::int32_t state;
  Lines infoTexts;
  // The texts of "Server", "API" and "Driver".
  Lines versionTexts;
};

TEST_F(RemoteTree, TheNodeInformationWarnsOfOldAndMismatchedSoftware) {
  // The versions are judged against 8.3, and server and API also against each other. Server 8.2.5
  // with API 8.3.0 gives a mismatch and an old server. Server 8.2.1 with API 8.2.0 agrees in its
  // first two numbers, so there is no mismatch line, but both count as old. An old or unknown
  // driver adds a warning and the text, yet leaves the state at 0; the cases with state 3 all have
  // an old server.
  const NodeInfoCase cases[] = {
      {"current", "8.3.1", "8.3.2", "8.3.0", "FW 2", "02:00:00:00:00:01", {}, 0, {}, {"8.3.1", "8.3.2", "8.3.0"}},
      {"an old server",
       "8.2.5",
       "8.3.0",
       "8.3.0",
       "FW 2",
       "m",
       {"WARNING: KORVANet Server and KORVA Api version mismatch", "WARNING: KORVANet Server version old: 8.2.5"},
       3,
       {"WARNING versions mismatch"},
       {"8.2.5\t[older software version]", "8.3.0", "8.3.0"}},
      {"an old API",
       "8.2.1",
       "8.2.0",
       "8.3.0",
       "FW 2",
       "m",
       {"WARNING: KORVANet Server version old: 8.2.1", "WARNING: KORVA API version old: 8.2.0"},
       3,
       {"WARNING versions mismatch"},
       {"8.2.1\t[older software version]", "8.2.0\t[older software version]", "8.3.0"}},
      {"only the driver old",
       "8.3.1",
       "8.3.1",
       "7.9",
       "FW 2",
       "m",
       {"WARNING: KORVA Driver version old : 7.9"},
       0,
       {"WARNING versions mismatch"},
       {"8.3.1", "8.3.1", "7.9\t[older software version]"}},
      {"no driver version",
       "8.3.1",
       "8.3.1",
       "",
       "FW 2",
       "m",
       {"WARNING: KORVA Driver version unknown"},
       0,
       {"WARNING versions mismatch"},
       {"8.3.1", "8.3.1", "\t[unknown software version]"}},
  };
  for (const NodeInfoCase& c : cases) {
    SCOPED_TRACE(c.what);
    KORVANode record;
    record.name = "Node-3";
    record.serverVersion = c.server;
    record.apiVersion = c.api;
    record.driverVersion = c.driver;
    record.firmwareVersion = c.firmware;
    record.macAddress = c.mac;
    record.ipAddress = "10.0.0.9";
    record.netMask = "255.0.0.0";
    // A root outside the model is enough, because the information is added below whatever parent
    // is passed in.
    auto parent = std::make_shared<RootItem>(item_type::kRoot);
    EXPECT_EQ(model.addNodeInformation(parent, &record), 2);
    ASSERT_EQ(namesBelow(*parent), (Lines{"Node Name", "Node Info"}));
    EXPECT_EQ(parent->getChildren()[0]->getTexts(), Lines{"Node-3"});
    const SystemTreeItem& info = *parent->getChildren()[1];
    EXPECT_EQ(info.getState(), c.state);
    EXPECT_EQ(info.getTexts(), c.infoTexts);
    // The warnings are told from the information items by their type, not by their text.
    Lines warnings;
    for (const SystemTreeItemPtr& child : info.getChildren())
      if (child->getType() == item_type::kError) warnings.push_back(child->name());
    EXPECT_EQ(warnings, c.warnings);
    const Lines below = namesBelow(info);
    // The warnings stand before the information items, so leaving out as many names as there are
    // warnings must give the same ten items in every case.
    const Lines items(below.begin() + static_cast<std::ptrdiff_t>(warnings.size()), below.end());
    EXPECT_EQ(items, (Lines{"Server", "Firmware", "API", "Driver", "IP Version", "IP Mode", "IP Address", "Net Mask",
                            "MAC Address", "Access State"}));
    Lines versions;
    // A tab parts the version from the remark about it. An unknown version has nothing before the
    // tab.
    for (const char* name : {"Server", "API", "Driver"}) versions.push_back(childNamed(info, name)->getFirstText());
    EXPECT_EQ(versions, c.versionTexts);
    EXPECT_EQ(childNamed(info, "IP Address")->getTexts(), Lines{"10.0.0.9"});
    EXPECT_EQ(childNamed(info, "Access State")->getTexts(), Lines{"Free"});
  }
}

TEST_F(RemoteTree, WithoutFirmwareAndMacAddressEightItems) {
  KORVANode record;
  // Three equal, current versions raise no warning, so the names below hold information items
  // only.
  record.serverVersion = record.apiVersion = record.driverVersion = "8.3.1";
  record.occupied = true;
  auto parent = std::make_shared<RootItem>(item_type::kRoot);
  model.addNodeInformation(parent, &record);
  const SystemTreeItem& info = *parent->getChildren()[1];
  // An empty firmware version and an empty MAC address are left out altogether, not shown as items
  // without text: ten items become eight.
  EXPECT_EQ(namesBelow(info),
            (Lines{"Server", "API", "Driver", "IP Version", "IP Mode", "IP Address", "Net Mask", "Access State"}));
  EXPECT_EQ(childNamed(info, "Access State")->getTexts(), Lines{"Occupied"});
  EXPECT_EQ(childNamed(info, "IP Mode")->getTexts(), Lines{"Static"});
}

// A record as a node that cannot be reached announced itself: one
// enclosure of three slots, a board in the second.
KORVANode announcedRecord(std::int32_t connectionState) {
  KORVANode record;
  record.connectionState = connectionState;
  record.ipAddress = "10.1.2.3";
  record.netMask = "255.255.0.0";
  KORVAEnclosureRecord enclosure;
  enclosure.name = "Rack";
  enclosure.serialNumber = "E-9";
  enclosure.slotCount = 3;
  // The entries count from 0 and the slots shown from 1, so entry 1 is the board of slot 2. The
  // other two stay empty.
  enclosure.slotRecords.resize(3);
  enclosure.slotRecords[1] = {"4130 LV", "B-7"};
  record.enclosures.push_back(enclosure);
  return record;
}

TEST_F(RemoteTree, ANodeWithoutConnectionShowsTheProblemAndItsAnnouncement) {
  // The selection named no node: the record's addresses are shown.
  model.selectNode(nullptr, nullptr, 1);
  KORVANode record = announcedRecord(1);
  ASSERT_EQ(model.buildRemoteTree(&record), 0);
  // The problem item stands where a node that can be reached shows its name and information; the
  // announced enclosure follows it.
  ASSERT_EQ(namesBelow(remote()), (Lines{"Communication problem", "Enclosure"}));

  const SystemTreeItem& problem = *remote().getChildren()[0];
  EXPECT_EQ(problem.getTexts(), Lines{"possible IP mismatch or firewall restrictions"});
  EXPECT_EQ(problem.getState(), 2);
  Lines texts;
  for (const SystemTreeItemPtr& child : problem.getChildren()) texts.push_back(child->getFirstText());
  // The first two texts carry the record's address and net mask behind the tab. With no node
  // selected there is nothing to put in the next two beyond the tab itself.
  EXPECT_EQ(texts, (Lines{"\t10.1.2.3", "\t255.255.0.0", "\t", "\t", "", ""}));
  EXPECT_EQ(problem.getChildren()[4]->getState(), 2);

  const auto enclosure = std::dynamic_pointer_cast<EnclosureItem>(remote().getChildren()[1]);
  EXPECT_EQ(enclosure->getEncId(), 0);
  EXPECT_EQ(enclosure->getTexts(), Lines{"Rack"});
  EXPECT_TRUE(enclosure->hasNoActions());
  EXPECT_EQ(childNamed(*enclosure, "SerialNumber")->getTexts(), Lines{"E-9"});
  std::vector<std::int32_t> slots;
  Lines boardTexts;
  for (const SystemTreeItemPtr& child : enclosure->getChildren()) {
    const auto board = std::dynamic_pointer_cast<DeviceItem>(child);
    // The enclosure's serial number is a child as well, and it is no board.
    if (!board) continue;
    slots.push_back(board->getSlot());
    // Each slot has a board item, even an empty one. The text joins the board's name with whether
    // it has a serial number, so an empty slot reads "/none".
    boardTexts.push_back(board->getFirstText() + "/" + (childNamed(*board, "SerialNumber") ? "serial" : "none"));
    EXPECT_TRUE(board->hasNoActions());
  }
  EXPECT_EQ(slots, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(boardTexts, (Lines{"/none", "4130 LV/serial", "/none"}));
  // Child 0 is the enclosure's serial number, so child 2 is slot 2.
  EXPECT_EQ(childNamed(*enclosure->getChildren()[2], "SerialNumber")->getTexts(), Lines{"B-7"});
}

TEST_F(RemoteTree, AnnouncementsBeyondTheRecordOrTheTree) {
  KORVANode record = announcedRecord(5);
  auto item = std::make_shared<EnclosureItem>();
  item->addText("old");
  // The record has one enclosure and index 4 is asked for. That is no error: the item takes the
  // id, loses its old text and gets no children.
  EXPECT_EQ(SystemModel::fillEnclosureFromRecord(item, 4, &record), 0);
  EXPECT_EQ(item->getEncId(), 4);
  EXPECT_TRUE(item->getTexts().empty());
  EXPECT_TRUE(item->getChildren().empty());
  EXPECT_EQ(SystemModel::fillEnclosureFromRecord(nullptr, 0, &record), 6);
  EXPECT_EQ(SystemModel::fillEnclosureFromRecord(item, 0, nullptr), 6);

  // A node may announce any count; the tree shows no more than a row.
  record.enclosures[0].slotCount = 2000000000;
  auto large = std::make_shared<EnclosureItem>();
  EXPECT_EQ(SystemModel::fillEnclosureFromRecord(large, 0, &record), 0);
  // One child for the serial number and 32 for the slots. The record still has three slot entries,
  // so the slots after them must be shown without reading past its end.
  EXPECT_EQ(large->getChildren().size(), 1u + 32u);
}

// The test node as a child process, and its node record as the main
// window's event thread fills it from the client's node: a node of its own
// connects once to read what the node says about itself.
class LoopbackNode : public RemoteTree {
 protected:
  void start(std::vector<std::string> options) {
    testNode = std::make_unique<korvanet_api_test::TestNode>(std::move(options));
    ASSERT_NE(testNode->port(), 0);
    // The probe has to connect before it is asked, since the record is to hold what the node says
    // about itself. Its requests are counted by the test node too, so the tests note the count
    // after start().
    korvanet_api::KORVANetClientNode probe(7, "127.0.0.1", testNode->port());
    ASSERT_EQ(probe.connect(), 0);
    record.simulation = probe.isSimulated() != 0;
    // With a node held by another client the probe's connect still answers 0; the state is what
    // tells that it is occupied.
    record.occupied = probe.getState() == korvanet_api::KORVANetClientNode::Occupied;
    record.syncState = static_cast<std::int32_t>(probe.getSyncState());
    record.name = probe.getName();
    record.ipAddress = probe.getIpAddress();
    record.connectionState = probe.getState();
    record.nodeId = 7;
    record.serverVersion = probe.getServerVersion();
    // What the node announced of its enclosures (Rack E-500, two slots).
    record.enclosures.resize(static_cast<std::size_t>(probe.getNrEnclosures()));
    for (KORVAEnclosureRecord& enclosure : record.enclosures) {
      enclosure.name = "Rack";
      enclosure.serialNumber = "E-500";
      enclosure.slotCount = 2;
      enclosure.slotRecords = {{"4312", "1001"}, {"5212", "1002"}};
    }
    // The probe lets go before the node under test exists. That one is created unconnected,
    // because connecting it is the model's part.
    probe.disconnect();
    node = std::make_shared<korvanet_api::KORVANetClientNode>(7, "127.0.0.1", testNode->port());
  }
  // Looks through all requests so far, the probe's included. The code is matched with its tags, so
  // a part of a longer number does not count.
  bool sawCommand(const char* code) const {
    const Lines lines = testNode->requests();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find("<Code>" + std::string(code) + "</Code>") != std::string::npos;
    });
  }

  // Declared before the client node, so the test's own hold on that node is given up before the
  // test node goes.
  std::unique_ptr<korvanet_api_test::TestNode> testNode;
  std::shared_ptr<korvanet_api::KORVANetClientNode> node;
  KORVANode record;
};

TEST_F(LoopbackNode, AFreeNodeIsConnectedAndItsBranchBuiltFromItsDocuments) {
  start({});
  ASSERT_EQ(record.enclosures.size(), 1u);
  // The probe has already sent requests; only what comes on top of this number is the model's
  // doing.
  const std::size_t probeRequests = testNode->requests().size();
  ASSERT_EQ(model.selectNode(node, &record, 1), 0);
  EXPECT_TRUE(node->isConnected());
  EXPECT_GT(testNode->requests().size(), probeRequests);

  ASSERT_EQ(model.buildRemoteTree(&record), 0);
  EXPECT_TRUE(sawCommand("1104"));
  EXPECT_TRUE(sawCommand("1106"));
  const Lines names = namesBelow(remote());
  // Further items may follow, so only the first three are fixed.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(Lines(names.begin(), names.begin() + 3), (Lines{"Node Name", "Node Info", "Enclosure"}));
  EXPECT_EQ(remote().getChildren()[0]->getTexts(), Lines{"TestNode-7"});
  EXPECT_EQ(childNamed(*remote().getChildren()[1], "Access State")->getTexts(), Lines{"Free"});
  EXPECT_EQ(remote().getChildren()[2]->getTexts(), Lines{"Rack"});
  // An enclosure built from the node's documents offers actions, unlike one that is only
  // announced.
  EXPECT_FALSE(remote().getChildren()[2]->hasNoActions());
  // The boards sit in the enclosure's slots their documents name, under
  // their names.
  std::vector<std::int32_t> boards;
  Lines boardNames;
  for (const SystemTreeItemPtr& child : remote().getChildren()[2]->getChildren())
    if (const auto board = std::dynamic_pointer_cast<DeviceItem>(child)) {
      boards.push_back(board->getBoardId());
      boardNames.push_back(board->getFirstText());
    }
  EXPECT_EQ(boards, (std::vector<std::int32_t>{0, 1}));
  // These names come from the boards' documents. The record announced "4312" and "5212", so a tree
  // built from the announcement would fail here.
  EXPECT_EQ(boardNames, (Lines{"KORVA-4312", "KORVA-5212"}));
  // A board item directly below the root is one for which no slot was found.
  for (const SystemTreeItemPtr& child : remote().getChildren())
    EXPECT_FALSE(std::dynamic_pointer_cast<DeviceItem>(child)) << "a board without a place";
  EXPECT_EQ(model.getBoardCount(BRANCH_REMOTE), 2);

  // The refresh fills the record; one more replaces its boards.
  ASSERT_EQ(record.boardDocuments.size(), 2u);
  ASSERT_TRUE(record.boardDocuments[1]);
  EXPECT_STREQ(record.boardDocuments[1]->child("Properties").child("BoardInfo").child_value("SerialNumber"), "1002");
  ASSERT_TRUE(record.enclosures[0].properties && record.enclosures[0].key);
  // Reading the record again must replace the two documents, not add two more.
  model.refreshNodeRecord(&record);
  EXPECT_EQ(record.boardDocuments.size(), 2u);

  // The next node shown counts only its own boards.
  KORVANode unreachable = announcedRecord(0);
  // The branch still holds the node shown before, and its two boards must not be counted with the
  // next one.
  model.clearRemoteSystem();
  ASSERT_EQ(model.buildRemoteTree(&unreachable), 0);
  // The record announces a board in slot 2, but announced boards are shown without being counted.
  EXPECT_EQ(model.getBoardCount(BRANCH_REMOTE), 0);
}

// A record as the window makes it from discovery, before the node was
// connected: it knows no enclosure yet. The node tells its enclosure on
// connect, and the boards go into its slots.
TEST_F(LoopbackNode, ARecordFromDiscoveryGetsTheEnclosureTheNodeTellsOnConnect) {
  start({});
  // Takes away the enclosure that start() entered, leaving the record as discovery would.
  record.enclosures.clear();
  ASSERT_EQ(model.selectNode(node, &record, 1), 0);
  ASSERT_EQ(model.buildRemoteTree(&record), 0);
  // The enclosure has been added to the caller's own record, not only to the tree.
  ASSERT_EQ(record.enclosures.size(), 1u);
  std::shared_ptr<SystemTreeItem> enclosure;
  for (const SystemTreeItemPtr& child : remote().getChildren()) {
    EXPECT_FALSE(std::dynamic_pointer_cast<DeviceItem>(child)) << "a board without a place";
    if (std::dynamic_pointer_cast<EnclosureItem>(child)) enclosure = child;
  }
  ASSERT_TRUE(enclosure);
  Lines boardNames;
  for (const SystemTreeItemPtr& child : enclosure->getChildren())
    if (const auto board = std::dynamic_pointer_cast<DeviceItem>(child)) boardNames.push_back(board->getFirstText());
  EXPECT_EQ(boardNames, (Lines{"KORVA-4312", "KORVA-5212"}));
}

TEST_F(LoopbackNode, AnOccupiedNodeIsNeitherConnectedNorAsked) {
  // The option makes the test node appear held by another client, which the probe has written to
  // the record.
  start({"--held"});
  ASSERT_TRUE(record.occupied);
  const std::size_t probeRequests = testNode->requests().size();
  // Finding the node occupied is not an error: selecting it answers 0 and simply does not connect.
  EXPECT_EQ(model.selectNode(node, &record, 1), 0);
  ASSERT_EQ(model.buildRemoteTree(&record), 0);
  EXPECT_FALSE(node->isConnected());
  // The same count as before shows that neither the selection nor the build sent anything.
  EXPECT_EQ(testNode->requests().size(), probeRequests);
  EXPECT_TRUE(record.occupied);
  EXPECT_FALSE(model.getCurrentLayer()->isAttached());

  ASSERT_EQ(namesBelow(remote()), (Lines{"Node Name", "Node Info", "Enclosure"}));
  EXPECT_EQ(childNamed(*remote().getChildren()[1], "Access State")->getTexts(), Lines{"Occupied"});
  // The announced enclosure, without actions.
  const SystemTreeItem& enclosure = *remote().getChildren()[2];
  // The enclosure is drawn from the record alone, so it has its serial number but offers no
  // actions.
  EXPECT_TRUE(enclosure.hasNoActions());
  EXPECT_EQ(childNamed(enclosure, "SerialNumber")->getTexts(), Lines{"E-500"});
}

}  // namespace
}  // namespace exq
