// The "SystemVersions" document.
#include <gtest/gtest.h>
#include <korva_test/plat_root.h>

#include <pugixml.hpp>

#include "VersionInfo.h"

namespace {

std::vector<std::string> attributeNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_attribute& a : node.attributes()) names.push_back(a.name());
  return names;
}

std::vector<std::string> childNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_node& child : node.children()) names.push_back(child.name());
  return names;
}

class SystemVersionsTest : public korva_test::PlatRootFixture {
 protected:
  void TearDown() override {
    setVersionSources(nullptr);
    korva_test::PlatRootFixture::TearDown();
  }

  static pugi::xml_document parse(const std::string& text) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    return document;
  }
};

TEST_F(SystemVersionsTest, WithoutBridgeFilterOrListingsTheEntriesKeepTheirNumbers) {
  std::string text;
  ASSERT_EQ(0, GetSystemVersions_Str(0, 0, text));
  EXPECT_EQ(0u, text.rfind("<?xml version=\"1.0\"", 0)) << text;
  EXPECT_EQ(std::string::npos, text.find('\n')) << text;
  const pugi::xml_document document = parse(text);
  const pugi::xml_node versions = document.child("Versions");
  EXPECT_EQ((std::vector<std::string>{"ID0", "ID1", "ID4", "ID5", "ID6", "ID7"}), childNames(versions));

  const pugi::xml_node api = versions.child("ID0");
  EXPECT_EQ((std::vector<std::string>{"Comment", "Description", "FileName", "FilePath", "Version"}),
            attributeNames(api));
  EXPECT_STREQ("VELMARIS KORVA API", api.attribute("Description").value());
  EXPECT_STREQ("vmpxi_api.dll", api.attribute("FileName").value());
  std::string version;
  GetVersion_Str(0, 0, version);
  EXPECT_EQ(version, api.attribute("Version").value());

  const pugi::xml_node driver = versions.child("ID1");
  EXPECT_EQ((std::vector<std::string>{"Description", "FileName", "FilePath", "Version"}), attributeNames(driver));
  EXPECT_STREQ("VELMARIS KORVA Driver", driver.attribute("Description").value());
  EXPECT_STREQ("korva.sys", driver.attribute("FileName").value());
  EXPECT_EQ((root() / "Windows/System32/drivers/korva.sys").string(), driver.attribute("FilePath").value());
  EXPECT_STREQ("", driver.attribute("Version").value());

  const char* listings[] = {"BoardListing.xml", "EnclosureListing.xml", "FirmwareListing.xml", "TedsListing.xml"};
  for (int n = 4; n < 8; ++n) {
    const pugi::xml_node entry = versions.child(("ID" + std::to_string(n)).c_str());
    EXPECT_EQ((std::vector<std::string>{"FileName"}), attributeNames(entry)) << n;
    EXPECT_STREQ(listings[n - 4], entry.attribute("FileName").value());
  }
}

class FullSources : public IfVersionSources {
 public:
  int getBridgeFilterVersionText(std::string& text) override {
    text =
        "<Versions><ID1 Version=\"3.1\" Other=\"x\" FileName=\"vema2.sys\"/>"
        "<ID0 Description=\"Bridge filter\" FilePath=\"/drivers/vema2.sys\" Version=\"3.0\" Comment=\"c\"/></Versions>";
    return 0;
  }
  int getListingAndPath(Listing listing, std::shared_ptr<const pugi::xml_document>& document,
                        std::string& path) override {
    if (listing == Listing::Firmware) return 100011;
    auto doc = std::make_shared<pugi::xml_document>();
    doc->load_string("<Listing><XMLDescription>  Board listing  </XMLDescription><BaseRevision>12</BaseRevision></Listing>");
    document = doc;
    path = listing == Listing::Board ? "/lists/BoardListing.xml" : "";
    return 0;
  }
};

TEST_F(SystemVersionsTest, BridgeFilterEntriesAndListingFactsAreCopied) {
  setVersionSources(std::make_shared<FullSources>());
  std::string text;
  ASSERT_EQ(0, GetSystemVersions_Str(0, 0, text));
  const pugi::xml_document document = parse(text);
  const pugi::xml_node versions = document.child("Versions");
  EXPECT_EQ((std::vector<std::string>{"ID0", "ID1", "ID2", "ID3", "ID4", "ID5", "ID6", "ID7"}), childNames(versions));

  const pugi::xml_node id2 = versions.child("ID2");
  EXPECT_EQ((std::vector<std::string>{"Description", "FilePath", "Version"}), attributeNames(id2));
  EXPECT_STREQ("3.0", id2.attribute("Version").value());
  const pugi::xml_node id3 = versions.child("ID3");
  EXPECT_EQ((std::vector<std::string>{"FileName", "Version"}), attributeNames(id3));

  const pugi::xml_node board = versions.child("ID4");
  EXPECT_EQ((std::vector<std::string>{"Description", "FileName", "FilePath", "Version"}), attributeNames(board));
  EXPECT_STREQ("Board listing", board.attribute("Description").value());
  EXPECT_STREQ("/lists/BoardListing.xml", board.attribute("FilePath").value());
  EXPECT_STREQ("12", board.attribute("Version").value());
  EXPECT_EQ((std::vector<std::string>{"Description", "FileName", "Version"}),
            attributeNames(versions.child("ID5")));
  EXPECT_EQ((std::vector<std::string>{"FileName"}), attributeNames(versions.child("ID6")));
}

TEST_F(SystemVersionsTest, AnUnparsableBridgeDocumentAddsNoEntries) {
  class Broken : public IfVersionSources {
    int getBridgeFilterVersionText(std::string& text) override {
      text = "<Versions><ID0";
      return 0;
    }
  };
  setVersionSources(std::make_shared<Broken>());
  pugi::xml_document document;
  buildSystemVersions(document);
  EXPECT_FALSE(document.child("Versions").child("ID2"));
  EXPECT_TRUE(document.child("Versions").child("ID4"));
}

TEST(AppendVersionEntryTest, AttributesComeOutInNameOrder) {
  pugi::xml_document document;
  pugi::xml_node versions = document.append_child("Versions");
  ASSERT_EQ(0, appendVersionEntry(versions, 12,
                                  {{"Version", "1"}, {"FileName", "f"}, {"Comment", "c"}, {"Description", "d"}}));
  EXPECT_EQ((std::vector<std::string>{"Comment", "Description", "FileName", "Version"}),
            attributeNames(versions.child("ID12")));
  EXPECT_EQ(100010, appendVersionEntry(pugi::xml_node(), 0, {}));
}

}  // namespace
