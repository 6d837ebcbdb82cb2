// The command layer and the firmware status through the assembled device
// library: the local node in forced simulation with two simulated 4130 LV
// boards of the installed listing.
#include <gtest/gtest.h>

#include <map>
#include <pugixml.hpp>

#include "exq/board_firmware_status.h"
#include "exq/korva_node_util_wrapper.h"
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

}  // namespace
}  // namespace exq
