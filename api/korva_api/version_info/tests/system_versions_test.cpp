// The "SystemVersions" document.
#include <gtest/gtest.h>
#include <korva_test/plat_root.h>

#include <pugixml.hpp>

#include "VersionInfo.h"
#include "korva_core/Seams.h"
#include "xml_names.h"

namespace {

using version_test::attributeNames;
using version_test::childNames;

class SystemVersionsTest : public korva_test::PlatRootFixture {
 protected:
  void TearDown() override {
    korva_seams::clearAllSeams();
    korva_test::PlatRootFixture::TearDown();
  }

  static pugi::xml_document parse(const std::string& text) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    return document;
  }
};

// The bridge filter driver's text is always composed (its version
// "Unknown" while the driver file cannot be read): ID2 is its ID0, and it
// has no ID1, so there is no ID3.
TEST_F(SystemVersionsTest, WithoutListingsTheEntriesKeepTheirNumbers) {
  std::string text;
  ASSERT_EQ(0, GetSystemVersions_Str(0, 0, text));
  EXPECT_EQ(0u, text.rfind("<?xml version=\"1.0\"", 0)) << text;
  EXPECT_EQ(std::string::npos, text.find('\n')) << text;
  const pugi::xml_document document = parse(text);
  const pugi::xml_node versions = document.child("Versions");
  EXPECT_EQ((std::vector<std::string>{"ID0", "ID1", "ID2", "ID4", "ID5", "ID6", "ID7"}), childNames(versions));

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

  const pugi::xml_node bridge = versions.child("ID2");
  EXPECT_EQ((std::vector<std::string>{"Description", "FileName", "FilePath", "Version"}), attributeNames(bridge));
  EXPECT_STREQ("VELMARIS VEMA2 Driver", bridge.attribute("Description").value());
  EXPECT_STREQ("vema2.sys", bridge.attribute("FileName").value());
  EXPECT_STREQ("Unknown", bridge.attribute("Version").value());

  const char* listings[] = {"BoardListing.xml", "EnclosureListing.xml", "FirmwareListing.xml", "TedsListing.xml"};
  for (int n = 4; n < 8; ++n) {
    const pugi::xml_node entry = versions.child(("ID" + std::to_string(n)).c_str());
    EXPECT_EQ((std::vector<std::string>{"FileName"}), attributeNames(entry)) << n;
    EXPECT_STREQ(listings[n - 4], entry.attribute("FileName").value());
  }
}

// The document cache's listings; the firmware listing's seam stays empty.
TEST_F(SystemVersionsTest, ListingFactsAreCopied) {
  const auto listing = [](const char* path) {
    return [path](std::shared_ptr<const pugi::xml_document>& document, std::string& where) {
      auto doc = std::make_shared<pugi::xml_document>();
      doc->load_string(
          "<Listing><XMLDescription>  Board listing  </XMLDescription><BaseRevision>12</BaseRevision></Listing>");
      document = doc;
      where = path;
      return 0;
    };
  };
  korva_seams::boardListingAndPath.refill(listing("/lists/BoardListing.xml"));
  korva_seams::enclosureListingAndPath.refill(listing(""));
  korva_seams::tedsListingAndPath.refill([](std::shared_ptr<const pugi::xml_document>&, std::string& where) {
    where = "/lists/TedsListing.xml";  // a path without document
    return 0;
  });
  std::string text;
  ASSERT_EQ(0, GetSystemVersions_Str(0, 0, text));
  const pugi::xml_document document = parse(text);
  const pugi::xml_node versions = document.child("Versions");

  const pugi::xml_node board = versions.child("ID4");
  EXPECT_EQ((std::vector<std::string>{"Description", "FileName", "FilePath", "Version"}), attributeNames(board));
  EXPECT_STREQ("Board listing", board.attribute("Description").value());
  EXPECT_STREQ("/lists/BoardListing.xml", board.attribute("FilePath").value());
  EXPECT_STREQ("12", board.attribute("Version").value());
  EXPECT_EQ((std::vector<std::string>{"Description", "FileName", "Version"}), attributeNames(versions.child("ID5")));
  EXPECT_EQ((std::vector<std::string>{"FileName"}), attributeNames(versions.child("ID6")));
  EXPECT_EQ((std::vector<std::string>{"FileName", "FilePath"}), attributeNames(versions.child("ID7")));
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
