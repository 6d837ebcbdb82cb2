#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigServices.h"
#include "EnclosureSetup.h"
#include "KorvaConfig.h"
#include "SimulationInfo.h"
#include "config_test_support.h"
#include "plat/root.h"
#include "plat/system.h"

namespace {

// The enclosure manager and board access layer as the set-up sees them.
class EnclosureSetupTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    plat::setElevatedOverride(1);
    ConfigServices& services = configServices();
    services.countDeviceBoards = [this] { return deviceBoards; };
    services.forcedBreskBoardCount = [this] { return breskModules; };
    services.decodeEnclosureImage = [this](const uint16_t*, std::size_t count, EnclosureRecord& enclosure) {
      decodedWords.push_back(count);
      enclosure.modelCode = 0x01040001u;
      return true;
    };
    services.runBridgeUpdater = [this] { return ++updaterRuns, 0; };
    services.enumerateBridges = [this] { return bridges; };
    services.enumerateEnclosures = [this](SimulationDescription&) { return enumerated; };
    services.generateEnclosureXML = [this](int enclosure) { documents.push_back(enclosure); };
  }
  void TearDown() override {
    plat::setElevatedOverride(-1);
    ConfigFixture::TearDown();
  }
  void storeRegistryImage(std::size_t bytes) {
    std::vector<uint8_t> image(bytes, 0x5A);
    ASSERT_TRUE(writeRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, image.data(), image.size()));
  }
  static void setSetting(const char* key, const std::string& value) {
    ASSERT_TRUE(KorvaConfig::getInstance().setValue(key, value));
  }

  int deviceBoards = 1;
  int breskModules = 0;
  int bridges = 0;
  int enumerated = 0;
  int updaterRuns = 0;
  std::vector<std::size_t> decodedWords;
  std::vector<int> documents;
};

TEST_F(EnclosureSetupTest, RegistryCopyIsDecodedAndNothingElseIsAsked) {
  storeRegistryImage(264);
  std::string redirect = writeFile(root(), "redirect.bin", std::string(200, 'r')).string();
  setSetting("enclosure_e2prom/redirect_file", redirect);
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(decodedWords, std::vector<std::size_t>{132});
  EXPECT_EQ(updaterRuns, 0);
  const SimulationDescription& description = simulationDescription();
  EXPECT_EQ(description.enclosureCount, 1);
  EXPECT_EQ(description.enumerationMode, 0);
  EXPECT_EQ(description.enclosures[0].modelCode, 0x01040001u);
  EXPECT_EQ(documents, std::vector<int>{0});
}

TEST_F(EnclosureSetupTest, ShortContentNeverReachesTheDecoder) {
  storeRegistryImage(100);
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_TRUE(decodedWords.empty());
  EXPECT_EQ(simulationDescription().enclosures[0].modelCode, 0xFFFFFFF1u);
  EXPECT_EQ(simulationDescription().enclosureCount, 1);

  ASSERT_TRUE(clearRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue));
  setSetting("enclosure_e2prom/redirect_file", (root() / "missing.bin").string());
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_TRUE(decodedWords.empty());
  EXPECT_EQ(simulationDescription().enumerationMode, 2);
  EXPECT_EQ(simulationDescription().enclosures[0].modelCode, 0xFFFFFFF1u);
}

TEST_F(EnclosureSetupTest, RedirectFileIsHandedOverInWords) {
  setSetting("enclosure_e2prom/redirect_file", writeFile(root(), "redirect.bin", std::string(200, 'r')).string());
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(decodedWords, std::vector<std::size_t>{100});
  EXPECT_EQ(simulationDescription().enumerationMode, 2);
  EXPECT_EQ(updaterRuns, 0);
}

TEST_F(EnclosureSetupTest, WhenEnclosuresAreNotIdentified) {
  storeRegistryImage(264);
  // Forced simulation keeps the simulated enclosures.
  ASSERT_EQ(readSimulatedEnclosures("<E><ID0><KEY EncName='10'/></ID0><ID1/></E>", false), 0);
  setSetting("simulation/mode", "SIMMODE_FORCE");
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_TRUE(decodedWords.empty());
  EXPECT_EQ(simulationDescription().enclosureCount, 2);
  EXPECT_EQ(documents, (std::vector<int>{0, 1}));

  // Normal mode on a machine without boards and Bresk modules.
  setSetting("simulation/mode", "SIMMODE_NORMAL");
  deviceBoards = 0;
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_TRUE(decodedWords.empty());
  EXPECT_EQ(updaterRuns, 0);
}

TEST_F(EnclosureSetupTest, BreskModulesGetTheirDefaultEnclosure) {
  deviceBoards = 0;
  breskModules = 2;
  ASSERT_EQ(setUpEnclosures(), 0);
  const EnclosureRecord& first = simulationDescription().enclosures[0];
  EXPECT_EQ(first.modelCode, 0x01FFFFF0u);
  EXPECT_EQ(first.idStorage, 4);
  EXPECT_EQ(first.userSlotCount, 1);
  EXPECT_EQ(updaterRuns, 0);
}

TEST_F(EnclosureSetupTest, BridgesAndTheDefaultEnclosure) {
  bridges = 2;
  enumerated = 2;
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(updaterRuns, 1);
  EXPECT_EQ(simulationDescription().enumerationMode, 1);
  EXPECT_EQ(simulationDescription().enclosureCount, 2);

  bridges = 0;
  enumerated = 0;
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(simulationDescription().enumerationMode, 0);
  EXPECT_EQ(simulationDescription().enclosureCount, 1);
  EXPECT_EQ(simulationDescription().enclosures[0].modelCode, 0xFFFFFFF1u);
}

TEST_F(EnclosureSetupTest, RegistryHelpers) {
  std::vector<uint8_t> content{1, 2, 3};
  EXPECT_FALSE(readRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, content));
  EXPECT_EQ(content.size(), 3u);  // untouched

  storeRegistryImage(1025);
  EXPECT_FALSE(readRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, content));
  storeRegistryImage(1024);
  ASSERT_TRUE(readRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, content));
  EXPECT_EQ(content.size(), 1024u);

  std::vector<std::string> messages;
  plat::setMessageSink([&](std::string_view caption, std::string_view text) {
    messages.push_back(std::string(caption) + ": " + std::string(text));
  });
  EXPECT_TRUE(clearRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue));
  EXPECT_FALSE(clearRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue));  // already gone
  EXPECT_FALSE(clearRegistryContent("Software\\VELMARIS\\Nothing", kEnclosureInfoValue));
  plat::setMessageSink(nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Error: clearRegistryContent failed with error 2: ", 0), 0u) << messages[0];

  plat::setElevatedOverride(0);
  EXPECT_FALSE(writeRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, "x", 1));
}

}  // namespace
