// The simulated system section written from small branches and built back:
// entry names and numbers, the values a board or enclosure lacks, slot
// offsets, simulation values, channel modules, enclosure ids, and that what
// is written passes the check of the next load.
#include <gtest/gtest.h>

#include "exq/korva_cfg_handler.h"
#include "exq/listing_readers.h"
#include "scratch_folder.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace exq {
namespace {

const std::string kSection = "/vmpxi_api_config/Configuration/Simulation/";

// An enclosure as a listing describes it: a key with its model and name only.
std::shared_ptr<EnclosureItem> addEnclosure(const std::shared_ptr<RootItem>& root, std::int32_t slotOffset = 0,
                                            std::int32_t slots = 8) {
  auto enclosure = std::make_shared<EnclosureItem>();
  enclosure->setModelCode(0x01FFFFF0);
  enclosure->setDescription(parseXmlDocument("<KEY EncName='01FFFFF0'><Name>Rack</Name></KEY>"));
  enclosure->setSerialNumber("E1");
  enclosure->setSlotCount(slots);
  enclosure->setSlotOffset(slotOffset);
  root->appendChild(enclosure);
  return enclosure;
}

std::shared_ptr<DeviceItem> addBoard(const std::shared_ptr<EnclosureItem>& enclosure, std::int32_t slot,
                                     const std::string& serial = "S1", const std::string& revision = "0010") {
  auto board = std::make_shared<DeviceItem>();
  board->setSlot(slot);
  board->setSerialNumber(serial);
  board->setFirmwareRevision(0, revision);
  board->setBoardDocument(
      parseXmlDocument("<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' ConVersion='0' "
                       "FeatureSet='00000000'><FamilyName>VM4130</FamilyName><Type>LV</Type><ConBv/>"
                       "<DisplayName>VM4130-LV</DisplayName></KEY>"));
  enclosure->appendChild(board);
  return board;
}

// A "SimulationInfo" child with one value item of that name and text.
void addSimulationValue(const std::shared_ptr<DeviceItem>& board, const std::string& name, const std::string& text) {
  SystemTreeItemPtr info = board->findChild("SimulationInfo");
  if (!info) info = createInfoItem(5, board, "SimulationInfo");
  createInfoItemWithTexts(5, info, name, {text});
}

void addChannelModule(const std::shared_ptr<DeviceItem>& board, const std::string& channel, const std::string& module) {
  SystemTreeItemPtr properties = board->findChild("ChannelProperties");
  if (!properties) properties = createInfoItem(5, board, "ChannelProperties");
  const SystemTreeItemPtr item = createInfoItem(5, properties, channel);
  createInfoItemWithTexts(5, item, "ChannelModule", {"first", module});
}

class SimulatedSystem : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml"))); }

  std::string text(const std::string& path) {
    return xpugi::getChildText(xpugi::selectNode(handler.document(), kSection + path).node());
  }
  std::vector<std::string> names(const std::string& path) {
    std::vector<std::string> out;
    for (const pugi::xpath_node& node : xpugi::selectNodes(handler.document(), kSection + path))
      out.push_back(node.node().name());
    return out;
  }
  // The handler's document saved, and built back by a fresh handler.
  std::shared_ptr<RootItem> buildBack(bool* checked = nullptr) {
    const std::string file = folder.file("vmpxi_api_config.xml");
    EXPECT_TRUE(handler.saveConfiguration(file));
    KorvaCfgHandler fresh;
    EXPECT_TRUE(fresh.loadConfiguration(file));
    if (checked) *checked = fresh.fallbackReason().empty();
    auto root = std::make_shared<RootItem>();
    EXPECT_TRUE(fresh.buildSimulatedEnclosures(root, nullptr));
    EXPECT_TRUE(fresh.buildSimulatedBoards(root));
    return root;
  }

  exq_test::ScratchFolder folder;
  KorvaCfgHandler handler;
  std::shared_ptr<RootItem> root = std::make_shared<RootItem>();
};

TEST_F(SimulatedSystem, TwoEnclosuresOfTwoBoardsEachPassTheNextLoad) {
  for (int e = 0; e < 2; ++e) {
    const auto enclosure = addEnclosure(root);
    addBoard(enclosure, 2);
    addBoard(enclosure, 3);
  }
  EXPECT_TRUE(handler.storeSimulatedSystem(root));
  EXPECT_EQ(names("SimulatedEnclosures/*"), (std::vector<std::string>{"ID0", "ID1"}));
  EXPECT_EQ(names("SimulatedBoards/*"), (std::vector<std::string>{"AIScale", "ID0", "ID1", "ID2", "ID3"}));
  const std::vector<std::string> enclosures = {"0", "0", "1", "1"};
  for (int b = 0; b < 4; ++b)
    EXPECT_EQ(text("SimulatedBoards/ID" + std::to_string(b) + "/EncNumber"), enclosures[b]) << b;
  EXPECT_EQ(text("SimulatedBoards/ID3/SlotNumber"), "3");
  // The listing's key lacks what the check requires of an enclosure key.
  EXPECT_EQ(text("SimulatedEnclosures/ID1/KEY/StarHubSlot"), "0");
  EXPECT_EQ(text("SimulatedEnclosures/ID1/KEY/SubVersion"), "0");
  EXPECT_EQ(text("SimulatedEnclosures/ID1/KEY/UserSlotCnt"), "8");
  EXPECT_EQ(text("SimulatedEnclosures/ID1/KEY/SlotNoOffset"), "0");
  EXPECT_TRUE(xpugi::selectNode(handler.document(), kSection + "SimulatedEnclosures/ID1/KEY/SystemInfo"));
  EXPECT_EQ(text("SimulatedEnclosures/ID0/Sync"), "SYNC I/O");
  EXPECT_EQ(text("SimulatedEnclosures/ID0/EncType"), "1");
  EXPECT_EQ(text("SimulatedEnclosures/ID0/EncVersion"), "2");
  EXPECT_EQ(std::static_pointer_cast<EnclosureItem>(root->getChildren()[0])->getEncType(), 1);

  bool checked = false;
  const auto built = buildBack(&checked);
  EXPECT_TRUE(checked) << "the next load rejects what was stored";
  ASSERT_EQ(built->getChildren().size(), 2u);
  const auto second = built->getEnclosure(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->getEncId(), 1);
  EXPECT_EQ(second->getSerialNumber(), "E1");
  EXPECT_EQ(second->getModelCode(), 0x01FFFFF0);
  const auto board = std::dynamic_pointer_cast<DeviceItem>(second->findSlot(3));
  ASSERT_TRUE(board);
  EXPECT_EQ(board->getBoardId(), 3);
  EXPECT_EQ(board->getTexts(), (std::vector<std::string>{"VM4130-LV"}));
}

TEST_F(SimulatedSystem, ValuesABoardLacks) {
  const auto enclosure = addEnclosure(root, 0, 30);
  for (int b = 0; b < 10; ++b) addBoard(enclosure, 2 + b);
  const auto bare = addBoard(enclosure, 12, "", "");
  bare->setConSerialNumber("");
  // A listing's key of a board without connector.
  bare->setBoardDocument(parseXmlDocument(
      "<KEY BaseModel='02000001' BaseVersion='01000'><FamilyName>KORVA</FamilyName><Type>4130-LV</Type>"
      "<DisplayName>KORVA-4130-LV</DisplayName></KEY>"));
  const auto described = addBoard(enclosure, 13, "S9", "0100");
  described->setConSerialNumber("C7");
  ASSERT_TRUE(handler.storeSimulatedSystem(root));
  EXPECT_EQ(text("SimulatedBoards/ID10/SerialNumber"), "0000000A");
  EXPECT_EQ(text("SimulatedBoards/ID10/ConSerialNumber"), "00000000");
  EXPECT_EQ(text("SimulatedBoards/ID10/FWRevision"), "0000");
  EXPECT_EQ(xpugi::getText(xpugi::selectNode(handler.document(), kSection + "SimulatedBoards/ID10/KEY/@ConVersion")),
            "FFFFFFFF");
  EXPECT_EQ(text("SimulatedBoards/ID11/SerialNumber"), "S9");
  EXPECT_EQ(text("SimulatedBoards/ID11/ConSerialNumber"), "C7");
  EXPECT_EQ(text("SimulatedBoards/ID11/FWRevision"), "0100");
  EXPECT_TRUE(KorvaCfgCheck().check(handler.document()));
}

TEST_F(SimulatedSystem, SlotNumbersCountFromTheEnclosuresOffset) {
  const auto enclosure = addEnclosure(root, 1);
  addBoard(enclosure, 5);
  ASSERT_TRUE(handler.storeSimulatedSystem(root));
  EXPECT_EQ(text("SimulatedBoards/ID0/SlotNumber"), "4");
  const auto built = buildBack();
  const auto back = built->getEnclosure(0);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getSlotOffset(), 1);
  const auto board = std::dynamic_pointer_cast<DeviceItem>(back->findSlot(5));
  ASSERT_TRUE(board);
  EXPECT_EQ(board->getType(), 3);
  EXPECT_EQ(board->getSlot(), 5);
}

TEST_F(SimulatedSystem, SimulationValuesAreWrittenAsKeys) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Pre-initialized", "preinit"},
      {"Pre-initialized with block-marker", "preinit+marker"},
      {"Auto", "auto"},
      {"Other", "auto"},
      {"", "auto"},
  };
  for (const auto& [shown, key] : cases) {
    root = std::make_shared<RootItem>();
    const auto board = addBoard(addEnclosure(root), 2);
    addSimulationValue(board, "SimType", shown);
    addSimulationValue(board, "CANDataFile", "can.dat");
    ASSERT_TRUE(handler.storeSimulatedSystem(root));
    EXPECT_EQ(text("SimulatedBoards/ID0/SimType"), key) << shown;
    EXPECT_EQ(text("SimulatedBoards/ID0/CANDataFile"), "can.dat");
    EXPECT_FALSE(xpugi::selectNode(handler.document(), kSection + "SimulatedBoards/ID0/NMEADataFile"));
  }
}

TEST_F(SimulatedSystem, ChannelModulesInChannelOrderAndGoneWithTheModules) {
  const auto board = addBoard(addEnclosure(root), 2);
  addChannelModule(board, "AI0", "VM-TC");
  addChannelModule(board, "AI1", "VM-PT");
  ASSERT_TRUE(handler.storeSimulatedSystem(root));
  EXPECT_EQ(names("SimulatedBoards/ID0/ChannelModules/*"), (std::vector<std::string>{"AI0", "AI1"}));
  EXPECT_EQ(text("SimulatedBoards/ID0/ChannelModules/AI1"), "VM-PT");
  const auto built = buildBack();
  const auto back = std::dynamic_pointer_cast<DeviceItem>(built->getEnclosure(0)->findSlot(2));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getChannelModules(), "<ChannelModules><AI0>VM-TC</AI0><AI1>VM-PT</AI1></ChannelModules>");

  board->removeChild(board->findChild("ChannelProperties"));
  ASSERT_TRUE(handler.storeSimulatedSystem(root));
  EXPECT_FALSE(xpugi::selectNode(handler.document(), kSection + "SimulatedBoards/ID0/ChannelModules"));
}

TEST_F(SimulatedSystem, AnEmptyBranchLeavesTheScaleAndTheComments) {
  addBoard(addEnclosure(root), 2);
  ASSERT_TRUE(handler.storeSimulatedSystem(root));
  ASSERT_TRUE(handler.storeSimulatedSystem(std::make_shared<RootItem>()));
  EXPECT_EQ(names("SimulatedEnclosures/*").size(), 0u);
  EXPECT_EQ(names("SimulatedBoards/*"), (std::vector<std::string>{"AIScale"}));
  EXPECT_EQ(xpugi::selectNodes(handler.document(), kSection + "SimulatedBoards/comment()").size(), 3u);
  EXPECT_TRUE(handler.storeSimulatedSystem(nullptr));
}

TEST_F(SimulatedSystem, AnEntryOfTheSameModelIsKept) {
  pugi::xml_node enclosures = xpugi::selectNode(handler.document(), kSection + "SimulatedEnclosures").node();
  pugi::xml_document entry;
  ASSERT_TRUE(entry.load_string("<ID0><KEY EncName='01fffff0'/><Mine>kept</Mine></ID0>"));
  enclosures.append_copy(entry.document_element());
  addEnclosure(root);
  ASSERT_TRUE(handler.storeSimulatedSystem(root));
  EXPECT_EQ(text("SimulatedEnclosures/ID0/Mine"), "kept");

  std::static_pointer_cast<EnclosureItem>(root->getChildren()[0])->setModelCode(0x40000000);
  ASSERT_TRUE(handler.storeSimulatedSystem(root));
  EXPECT_EQ(names("SimulatedEnclosures/ID0/Mine").size(), 0u);
  EXPECT_TRUE(xpugi::selectNode(handler.document(), kSection + "SimulatedEnclosures/ID0/Sync"));
  EXPECT_EQ(text("SimulatedEnclosures/ID0/Sync"), "");
}

// The entries as a file a user or an older explorer wrote.
class BuiltFromEntries : public SimulatedSystem {
 protected:
  void useEntries(const std::string& enclosures, const std::string& boards) {
    for (const auto& [section, content] : {std::pair{"SimulatedEnclosures", enclosures}, {"SimulatedBoards", boards}}) {
      pugi::xml_node node = xpugi::selectNode(handler.document(), kSection + section).node();
      pugi::xml_document part;
      ASSERT_TRUE(part.load_string(content.c_str())) << content;
      for (pugi::xml_node child : part.children()) node.append_copy(child);
    }
  }
};

const std::string kSlottedKey =
    "<KEY EncName='01FFFFF0'><Name>Rack</Name><UserSlotCnt>8</UserSlotCnt><SlotNoOffset>0</SlotNoOffset></KEY>";

std::string boardAt(int id, const std::string& encNumber, const std::string& slot, const std::string& key = "") {
  const std::string name = "ID" + std::to_string(id);
  return "<" + name + ">" + key + "<EncNumber>" + encNumber + "</EncNumber><SlotNumber>" + slot + "</SlotNumber></" +
         name + ">";
}

TEST_F(BuiltFromEntries, EveryEnclosureEntryTakesTheNextId) {
  useEntries("<ID0><SerialNumber>1</SerialNumber></ID0><ID1>" + kSlottedKey + "</ID1>",
             boardAt(0, "1", "3",
                     "<KEY BaseModel='02000001'><FamilyName>F</FamilyName><Type>T</Type><ConBv/><DisplayName/>"
                     "</KEY>") +
                 boardAt(1, "1", "4", "<KEY><FamilyName>F</FamilyName><DisplayName>Shown</DisplayName></KEY>"));
  ASSERT_TRUE(handler.buildSimulatedEnclosures(root, nullptr));
  ASSERT_TRUE(handler.buildSimulatedBoards(root));
  ASSERT_EQ(root->getChildren().size(), 2u);
  EXPECT_EQ(root->getEnclosure(0)->getEncId(), 0);
  EXPECT_EQ(root->getEnclosure(1)->getEncId(), 1);
  EXPECT_FALSE(root->getEnclosure(0)->getDescription());
  const auto first = std::dynamic_pointer_cast<DeviceItem>(root->getEnclosure(1)->findSlot(3));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getTexts(), (std::vector<std::string>{"F-T"}));
  EXPECT_EQ(first->getBoardId(), 0);
  const auto second = std::dynamic_pointer_cast<DeviceItem>(root->getEnclosure(1)->findSlot(4));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->getTexts(), (std::vector<std::string>{"Shown"}));
  EXPECT_EQ(second->getBoardId(), 1);
}

TEST_F(BuiltFromEntries, BoardEntriesThatNameNoSlot) {
  // The entry, whether the build is complete, the boards placed.
  const std::vector<std::tuple<std::string, bool, int>> cases = {
      {boardAt(0, "0", "3"), true, 1},
      {boardAt(0, "5", "3"), true, 0},
      {boardAt(0, "x", "3"), false, 0},
      {boardAt(0, "0", ""), false, 0},
      {boardAt(0, "0", "40"), false, 0},
      {boardAt(0, "0", "2147483647"), false, 0},
      {"<ID0><SlotNumber>3</SlotNumber></ID0>", false, 0},
  };
  for (const auto& [entry, complete, placed] : cases) {
    ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml")));
    useEntries("<ID0>" + kSlottedKey + "</ID0>", entry);
    root = std::make_shared<RootItem>();
    ASSERT_TRUE(handler.buildSimulatedEnclosures(root, nullptr));
    EXPECT_EQ(handler.buildSimulatedBoards(root), complete) << entry;
    int boards = 0;
    for (const SystemTreeItemPtr& child : root->getEnclosure(0)->getChildren()) boards += child->getType() == 3;
    EXPECT_EQ(boards, placed) << entry;
  }
}

}  // namespace
}  // namespace exq
