// What the configuration editor writes, read by the assembled device library:
// a demo system of the installed listing's models and changed logger
// settings, stored and saved beside the library's private copy, start the
// library on exactly those boards and log to the files named.
#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>

#include "exq/korva_cfg_handler.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/listing_readers.h"
#include "korvanet_api/local_client_node.h"
#include "node_test_support.h"
#include "scratch_folder.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace exq {
namespace {
namespace fs = std::filesystem;

// The files of that name anywhere below the folder.
std::vector<fs::path> filesNamed(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename() == name) found.push_back(it->path());
  return found;
}

class WrittenConfigurationHostTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    node = std::make_shared<korvanet_api::KORVANetLocalClientNode>(0, 0);
    ASSERT_GT(node->loadLibrary(), 0);
    layer->attachNode(node);
    layer->setAttached(true);
  }
  void TearDown() override {
    if (node) node->deInitDriver();
    DeviceLibraryTest::TearDown();
  }

  std::shared_ptr<korvanet_api::KORVANetLocalClientNode> node;
  std::shared_ptr<KorvaNodeUtilWrapper> layer = KorvaNodeUtilWrapper::create();
};

TEST_F(WrittenConfigurationHostTest, StartsTheLibraryOnTheDemoSystemItNames) {
  // The models the user picks from, as the explorer reads them from the
  // library it started first.
  std::int32_t boards = 0;
  ASSERT_EQ(node->initDriver(boards), 0);
  std::string text;
  ASSERT_EQ(layer->getBoardKey2Name(text), 0);
  std::vector<BoardKeyEntry> models;
  ASSERT_EQ(parseBoardKey2Name(text, models), 0);
  ASSERT_GE(models.size(), 2u);
  ASSERT_EQ(layer->getEnclosureKey2Name(text), 0);
  std::vector<EnclosureKeyEntry> enclosures;
  ASSERT_EQ(parseEnclosureKey2Name(text, enclosures), 0);
  ASSERT_FALSE(enclosures.empty());
  node->deInitDriver();

  // The user's own file, in forced simulation.
  const std::string path = (fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml").string();
  {
    pugi::xml_document user;
    ASSERT_TRUE(user.load_string(kKorvaCfgTemplate, pugi::parse_default | pugi::parse_comments));
    xpugi::selectNode(user, "//Configuration/Simulation/SimulationMode").node().text().set("SIMMODE_FORCE");
    ASSERT_TRUE(user.save_file(path.c_str()));
  }
  KorvaCfgHandler handler;
  ASSERT_TRUE(handler.loadConfiguration(path));
  ASSERT_TRUE(handler.fallbackReason().empty()) << handler.fallbackReason();
  LoggerSettings settings;
  ASSERT_TRUE(handler.getLoggerConfig(&settings));
  settings.cmdLogFile = "ExplorerCmd.log";
  settings.logLevel = "LogCommand";
  ASSERT_TRUE(handler.setLoggerConfig(&settings));

  auto branch = std::make_shared<RootItem>();
  auto enclosure = std::make_shared<EnclosureItem>();
  enclosure->setModelCode(enclosures[0].modelCode);
  enclosure->setDescription(parseXmlDocument(enclosures[0].keyText));
  enclosure->setSlotCount(8);
  branch->appendChild(enclosure);
  // The second model in the first user slot, the first in the next: the
  // library numbers its boards by slot.
  const std::int32_t slots[] = {3, 2};
  for (int i = 0; i < 2; ++i) {
    auto board = std::make_shared<DeviceItem>();
    board->setSlot(slots[i]);
    board->setBoardDocument(parseXmlDocument(models[i].keyText));
    enclosure->appendChild(board);
  }
  ASSERT_TRUE(handler.storeSimulatedSystem(branch));
  ASSERT_TRUE(handler.saveConfiguration(path));
  KorvaCfgHandler reread;
  ASSERT_TRUE(reread.loadConfiguration(path));
  EXPECT_TRUE(reread.fallbackReason().empty()) << "the explorer's next load rejects it:\n" << exq_test::readFile(path);

  ASSERT_EQ(node->initDriver(boards), 0);
  EXPECT_EQ(boards, -2);
  // The keys the library reports, in its board order, against the listing.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reported;
  for (std::int32_t index = 0; index < 2; ++index) {
    ASSERT_EQ(layer->getBoardKey(index, text), 0);
    const XmlDocumentPtr key = parseXmlDocument(text);
    ASSERT_NE(key, nullptr) << text;
    const pugi::xml_node element = key->document_element();
    reported.emplace_back(std::stoul(element.attribute("BaseVersion").value(), nullptr, 16),
                          std::stoul(element.attribute("FeatureSet").value(), nullptr, 16));
    EXPECT_EQ(std::stoul(element.attribute("BaseModel").value(), nullptr, 16), models[index].baseModel);
  }
  EXPECT_EQ(reported,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{models[1].baseVersion, models[1].featureSet},
                                                                  {models[0].baseVersion, models[0].featureSet}}));
  EXPECT_EQ(fs::path(korvanet_test::directRead("driver/api", "CmdLogFileLocation")).filename(), "ExplorerCmd.log");
  EXPECT_EQ(fs::path(korvanet_test::directRead("driver/api", "LogFileLocation")).filename(), "ExplorerCmd_Dev.log");
  node->deInitDriver();
  EXPECT_EQ(filesNamed(root(), "ExplorerCmd_Dev.log").size(), 1u);
}

}  // namespace
}  // namespace exq
