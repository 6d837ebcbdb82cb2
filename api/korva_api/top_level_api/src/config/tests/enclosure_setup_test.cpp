#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnclosureSetup.h"
#include "KorvaConfig.h"
#include "SimulationInfo.h"
#include "config_test_support.h"
#include "plat/root.h"
#include "plat/system.h"

namespace {

// The registry copy of the enclosure identification. The set-up's decisions
// are tested with the enclosure manager and the bridges, beside them.
class EnclosureSetupTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    plat::setElevatedOverride(1);
  }
  void TearDown() override {
    plat::setElevatedOverride(-1);
    ConfigFixture::TearDown();
  }
  void storeRegistryImage(std::size_t bytes) {
    std::vector<uint8_t> image(bytes, 0x5A);
    ASSERT_TRUE(writeRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, image.data(), image.size()));
  }
};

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
