// The command layer and the firmware status through the assembled device
// library: the local node in forced simulation with two simulated 4130 LV
// boards of the installed listing.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "exq/board_firmware_status.h"
#include "exq/korva_node_util_wrapper.h"
#include "korvanet_api/device_api.h"
#include "korvanet_api/local_client_node.h"
#include "node_test_support.h"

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

}  // namespace
}  // namespace exq
