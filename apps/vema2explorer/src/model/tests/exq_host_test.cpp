// The command layer, the firmware status and the listing readers through
// the assembled device library: the local node in forced simulation with
// two simulated 4130 LV boards of the installed listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <pugixml.hpp>

#include "exq/board_firmware_status.h"
#include "exq/board_item_builder.h"
#include "exq/enclosure_item_builder.h"
#include "exq/enclosure_option_mgr.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/listing_readers.h"
#include "exq/system_model.h"
#include "exq/system_report_rows.h"
#include "korvanet_api/device_api.h"
#include "korvanet_api/local_client_node.h"
#include "node_test_support.h"
#include "report/check_result_formatters.h"

namespace exq {
namespace {

class CommandLayerHostTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    auto local = std::make_shared<korvanet_api::KORVANetLocalClientNode>(0, 0);
    ASSERT_GT(local->loadLibrary(), 0);
    std::int32_t boards = 0;
    ASSERT_EQ(local->initDriver(boards), 0);
    node = local;
    layer->attachNode(local);
    layer->setAttached(true);
  }
  void TearDown() override {
    if (node) node->deInitDriver();
    DeviceLibraryTest::TearDown();
  }

  // The root element's name of a document text, empty when it does not parse.
  static std::string rootName(const std::string& text) {
    pugi::xml_document document;
    if (!document.load_string(text.c_str())) return "";
    return document.document_element().name();
  }

  std::shared_ptr<korvanet_api::KORVANetLocalClientNode> node;
  std::shared_ptr<KorvaNodeUtilWrapper> layer = KorvaNodeUtilWrapper::create();
};

TEST_F(CommandLayerHostTest, TheDocumentsTheTreeIsBuiltFrom) {
  EXPECT_EQ(layer->getNrBoards(), 2);
  EXPECT_EQ(layer->getEnclosureCount(), 1);
  std::string text;
  EXPECT_EQ(layer->getBoardProperties(1, text), 0);
  EXPECT_EQ(rootName(text), "Properties");
  EXPECT_EQ(layer->getBoardKey(0, text), 0);
  EXPECT_EQ(rootName(text), "KEY");
  EXPECT_EQ(layer->getSystemVersions(text), 0);
  EXPECT_EQ(rootName(text), "Versions");
  EXPECT_EQ(layer->getBaseEepromXml(0, text), 0);
  EXPECT_EQ(rootName(text), "BaseEEPROM");
  EXPECT_EQ(layer->getBoardProperties(7, text), command_result::kBoardPropertiesFailed);
}

TEST_F(CommandLayerHostTest, AVirtualBoardMadeOfARealBoardsKey) {
  std::string key;
  ASSERT_EQ(layer->getBoardKey(0, key), 0);
  const std::string request = "<SimulatedBoards><IDDEMO>" + key + "</IDDEMO></SimulatedBoards>";
  std::string properties, config, firmware;
  EXPECT_EQ(layer->getVirtualBoardProperties(request, properties, config, firmware), 0);
  EXPECT_EQ(rootName(properties), "Properties");
  EXPECT_FALSE(config.empty());
  EXPECT_FALSE(firmware.empty());
}

TEST_F(CommandLayerHostTest, TheSimulatedBoardsBaseFirmwareIsOld) {
  const std::vector<BoardFirmwareStatus> statuses = getBoardFirmwareStatus(layer, 0);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses[0].kind, 0);
  EXPECT_EQ(statuses[0].code, -260901);
  EXPECT_EQ(statuses[0].warning, "  [WARNING: Firmware old.]");
  EXPECT_FALSE(statuses[0].information.empty());
}

TEST_F(CommandLayerHostTest, AStartOnABoardTheNodeHasNotIsNotReportedAsStarted) {
  EXPECT_EQ(layer->startAmplifierOffset(5), 700009);
  EXPECT_NE(layer->startHardwareCheck(9, "<HardwareCheck/>"), 0);
}

// The rows the report shows for a simulated board's hardware check: the
// expanders' I2C check on the base board, the AI channels' checks.
TEST_F(CommandLayerHostTest, AHardwareCheckDocumentAsReportRows) {
  ASSERT_EQ(layer->startHardwareCheck(0, ""), 0);
  std::string text;
  ASSERT_EQ(layer->getHardwareCheckResult(0, text), 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text.c_str())) << text.substr(0, 200);
  const pugi::xml_node board = document.document_element().child("BoardId0");
  ASSERT_TRUE(board) << text.substr(0, 200);
  const pugi::xml_node base = board.find_child_by_attribute("Check", "Target", "Base");
  const ReportItemPtr expanders = I2CCheckFormatter(base).format();
  EXPECT_EQ(expanders->name, "Base");
  // Whether the simulated expanders answer depends on how far the board was
  // brought up; the rows show what the document says either way.
  const std::map<std::string, std::string> words = {{"True", " PASSED"}, {"HardwareError", " HARDWARE FAILURE"}};
  ASSERT_EQ(words.count(base.attribute("Passed").value()), 1u) << text.substr(0, 400);
  EXPECT_EQ(expanders->result, words.at(base.attribute("Passed").value()));
  ASSERT_EQ(expanders->children.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const pugi::xml_node device = base.child(("ID" + std::to_string(i)).c_str());
    EXPECT_EQ(expanders->children[i]->name,
              "AI" + std::to_string(i) + " channel expander [tries: " + device.attribute("TriesNeeded").value() + "]");
    EXPECT_EQ(expanders->children[i]->result, words.at(device.attribute("Passed").value()));
    EXPECT_TRUE(expanders->children[i]->children.empty());
  }
  // The AI channels' checks are not part of this run.
  const ReportItemPtr channel = AICheckFormatter(board.find_child_by_attribute("Check", "Target", "AI0")).format();
  EXPECT_EQ(channel->name, "AI0");
  EXPECT_EQ(channel->result, " NOT PERFORMED");
  EXPECT_TRUE(channel->children.empty());
}

// The listings the demo system and the dialogs are made from, read as the
// explorer reads them at its start; each list is checked against the
// document itself, read here with pugixml and strtoul.
TEST_F(CommandLayerHostTest, TheListingsAsTypedLists) {
  std::string text;
  ASSERT_EQ(layer->getBoardKey2Name(text), 0);
  std::vector<BoardKeyEntry> boards;
  ASSERT_EQ(parseBoardKey2Name(text, boards), 0);
  const auto listing = parseXmlDocument(text);
  ASSERT_NE(listing, nullptr);
  std::size_t index = 0;
  const auto hex = [](const pugi::xml_node& key, const char* name) {
    return static_cast<std::uint32_t>(std::strtoul(key.attribute(name).value(), nullptr, 16));
  };
  for (const pugi::xml_node& key : listing->document_element().children("KEY")) {
    ASSERT_LT(index, boards.size());
    const BoardKeyEntry& entry = boards[index++];
    EXPECT_EQ(entry.displayName, key.child_value("DisplayName"));
    EXPECT_EQ(entry.familyName, key.child_value("FamilyName"));
    EXPECT_EQ(entry.baseModel, hex(key, "BaseModel")) << entry.displayName;
    EXPECT_EQ(entry.baseVersion, hex(key, "BaseVersion")) << entry.displayName;
    EXPECT_EQ(entry.conModel, hex(key, "ConModel")) << entry.displayName;
    EXPECT_EQ(entry.featureSet, hex(key, "FeatureSet")) << entry.displayName;
  }
  EXPECT_EQ(index, boards.size());
  ASSERT_GE(boards.size(), 2u);
  EXPECT_EQ(boards[0].displayName, "KORVA-4130-LV");
  EXPECT_EQ(boards[0].baseModel, 0x02000001u);
  EXPECT_EQ(boards[0].conModel, 0xFFFFFFFFu);
  EXPECT_EQ(boards[1].featureSet, 0x00010000u);
  // The raw key is a document of its own, the listing's element.
  const auto key = parseXmlDocument(boards[0].keyText);
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->document_element().child_value("Type"), "4130-LV");

  ASSERT_EQ(layer->getBaseEepromEntries(text), 0);
  std::vector<EepromListingEntry> eeproms;
  ASSERT_EQ(parseBaseEepromEntries(text, eeproms), 0);
  const auto eepromListing = parseXmlDocument(text);
  ASSERT_NE(eepromListing, nullptr);
  const auto listed = eepromListing->document_element().children("BaseEEPROM");
  ASSERT_EQ(eeproms.size(), static_cast<std::size_t>(std::distance(listed.begin(), listed.end())));
  EXPECT_EQ(eeproms[0].first, "02000001");
  EXPECT_EQ(eeproms[0].second, "KORVA-4130-LV");
  EXPECT_EQ(eeproms[0].third, "01000");
}

TEST_F(CommandLayerHostTest, TheEnclosureListingsOptionsAndNames) {
  std::string text;
  ASSERT_EQ(layer->getEnclosureListing(text), 0);
  auto manager = std::make_shared<VxEnclosureOptionMgr>();
  ASSERT_EQ(loadEnclosureListing(text, manager), 0);
  const EnclosureOptionSet set = manager->getOptions(-1, -1);
  EXPECT_EQ(set.type, 1u);
  EXPECT_EQ(set.version, 1u);
  std::vector<std::string> tags;
  for (const XmlDocumentPtr& option : set.options) tags.push_back(VxEnclosureOptionMgr::getOptionText(option));
  EXPECT_EQ(tags, (std::vector<std::string>{"Interface", "Sync", "CPU", "Supply", "SupplyOpt", "Fiber"}));
  ASSERT_GE(set.options.size(), 2u);
  EXPECT_EQ(VxEnclosureOptionMgr::getKeyTexts(set.options[1]),
            (std::vector<std::string>{"None", "IRIG", "GPS", "PTP"}));
  EXPECT_EQ(VxEnclosureOptionMgr::getKeyValue(set.options[1], "PTP"), 3);

  ASSERT_EQ(layer->getEnclosureKey2Name(text), 0);
  std::vector<EnclosureKeyEntry> enclosures;
  ASSERT_EQ(parseEnclosureKey2Name(text, enclosures), 0);
  const auto enclosureListing = parseXmlDocument(text);
  ASSERT_NE(enclosureListing, nullptr);
  const auto keys = enclosureListing->document_element().children("KEY");
  ASSERT_EQ(enclosures.size(), static_cast<std::size_t>(std::distance(keys.begin(), keys.end())));
  EXPECT_EQ(enclosures[0].name, "Default");
  EXPECT_EQ(enclosures[0].modelCode, 0x01FFFFF0);
  // A named model of the listing, by its name code.
  const auto named = std::find_if(enclosures.begin(), enclosures.end(),
                                  [](const EnclosureKeyEntry& e) { return e.name == "VEMA3-R9-DC"; });
  ASSERT_NE(named, enclosures.end());
  EXPECT_EQ(named->modelCode, 0x010304A0);
  // The enclosure of eight user slots the demo system editor's tests use.
  const auto rack = std::find_if(enclosures.begin(), enclosures.end(),
                                 [](const EnclosureKeyEntry& e) { return e.name == "KORVA-Rack-8"; });
  ASSERT_NE(rack, enclosures.end());
  EXPECT_EQ(rack->modelCode, 0x01000080);
}

TEST_F(CommandLayerHostTest, TheSystemVersionsAndFirmwareFiles) {
  std::string text;
  ASSERT_EQ(layer->getSystemVersions(text), 0);
  std::vector<SystemVersionEntry> versions;
  ASSERT_EQ(parseSystemVersions(text, versions), 0);
  const auto document = parseXmlDocument(text);
  ASSERT_NE(document, nullptr);
  std::size_t index = 0;
  for (const pugi::xml_node& component : document->document_element().children()) {
    ASSERT_LT(index, versions.size());
    EXPECT_EQ(versions[index].fileName, component.attribute("FileName").value());
    EXPECT_EQ(versions[index].version, component.attribute("Version").value());
    ++index;
  }
  EXPECT_EQ(index, versions.size());
  ASSERT_FALSE(versions.empty());
  EXPECT_EQ(versions[0].fileName, "vmpxi_api.dll");
  EXPECT_FALSE(versions[0].version.empty());

  ASSERT_EQ(layer->getFirmwareFileList(text), 0);
  std::vector<std::string> files;
  ASSERT_EQ(parseFirmwareFileList(text, files), 0);
  EXPECT_EQ(files, (std::vector<std::string>{"korva_4130lv_base_0010.bin"}));
}

// Every item below `item` of that type.
int countOfType(const SystemTreeItem& item, std::int32_t type) {
  int count = 0;
  for (const SystemTreeItemPtr& child : item.getChildren())
    count += (child->getType() == type ? 1 : 0) + countOfType(*child, type);
  return count;
}

// The local branch as the tree builder makes it: the enclosure with its
// slots, each simulated board described in its slot, its report rows.
TEST_F(CommandLayerHostTest, TheSimulatedBoardsAndEnclosureAsTreeItems) {
  auto root = std::make_shared<RootItem>();
  root->setBranch(BRANCH_SYSTEM);
  root->reset();
  std::string text;
  ASSERT_EQ(layer->getEnclosureListing(text), 0);
  auto options = std::make_shared<VxEnclosureOptionMgr>();
  ASSERT_EQ(loadEnclosureListing(text, options), 0);
  std::string properties, key;
  ASSERT_EQ(layer->getEnclosureProperties(0, properties), 0);
  ASSERT_EQ(layer->getEnclosureKey(0, key), 0);
  ASSERT_EQ(addEnclosureItem(root, 0, parseXmlDocument(properties), parseXmlDocument(key), options, true), 0)
      << properties << "\n"
      << key;
  const std::shared_ptr<EnclosureItem> enclosure = root->getEnclosure(0);
  ASSERT_NE(enclosure, nullptr);
  EXPECT_EQ(countOfType(*enclosure, 15), 0) << properties;

  for (std::int32_t index = 0; index < 2; ++index) {
    auto board = std::make_shared<DeviceItem>();
    board->setBoardId(index);
    board->setTemperatures(layer->getTemperatures(index));
    board->setKeyedTexts(getBoardFirmwareStatus(layer, index));
    enclosure->appendChild(board);
    ASSERT_EQ(layer->getBoardProperties(index, text), 0);
    const XmlDocumentPtr document = parseXmlDocument(text);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(layer->getBoardKey(index, key), 0);
    EXPECT_EQ(describeBoard(board, document, parseXmlDocument(key), {}), 0) << "board " << index;
    EXPECT_EQ(countOfType(*board, 15), 0) << "board " << index;
    const SystemTreeItemPtr boardInfo = board->findChild("BoardInfo");
    ASSERT_NE(boardInfo, nullptr);
    const SystemTreeItemPtr boardName = boardInfo->findChild("BoardName");
    ASSERT_NE(boardName, nullptr);
    const std::string name = document->child("Properties").child("BoardInfo").child("BoardName").child_value();
    EXPECT_EQ(boardName->getFirstText(), name);
    EXPECT_EQ(board->getFirstText(), name);
    EXPECT_NE(board->findChild("ChannelProperties"), nullptr);
    // The firmware the simulated boards run is older than the listing's.
    EXPECT_EQ(board->getState(), 2);

    std::string baseRevision, conRevision;
    layer->getEepromRevisions(index, baseRevision, conRevision);
    ASSERT_EQ(appendBoardReportRows(document, baseRevision, conRevision, board, root->getReportRows()), 0);
    EXPECT_EQ(root->getReportRows().back().texts[0], name);
  }
  EXPECT_EQ(root->getReportRows().size(), 3u);
}

// The model in this process, as the shell holds it: the start on the two
// simulated boards and the versions handed out.
class SystemModelHostTest : public korvanet_test::DeviceLibraryTest {};

TEST_F(SystemModelHostTest, TheStartedModelHandsOutTheLibrarysVersions) {
  SystemModel model(false);
  ASSERT_EQ(model.initLocalSystem(true), 0);
  EXPECT_EQ(model.getConfigurationPath(),
            (std::filesystem::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml").string());
  EXPECT_EQ(model.getBoardCount(BRANCH_SIMULATION), 2);
  EXPECT_EQ(model.getBoardCount(BRANCH_SYSTEM), 2);
  EXPECT_FALSE(model.getBoardNames().empty());
  std::vector<SystemVersionEntry> versions;
  ASSERT_EQ(model.getVersionList(versions), 0);
  ASSERT_FALSE(versions.empty());
  const std::size_t once = versions.size();
  model.getVersionList(versions);
  ASSERT_EQ(versions.size(), 2 * once);
  EXPECT_EQ(versions[once].fileName, versions[0].fileName);
  EXPECT_EQ(std::count_if(versions.begin(), versions.begin() + static_cast<std::ptrdiff_t>(once),
                          [](const auto& entry) { return entry.fileName == "vmpxi_api.dll"; }),
            1);
}

}  // namespace
}  // namespace exq
