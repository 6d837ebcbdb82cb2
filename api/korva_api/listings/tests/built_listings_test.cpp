// The listings the build placed beside the library: both documents parse,
// hold the entries the library cannot do without and the 4130 LV's key, and
// the archive holds both under the names the library looks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

#include "DocumentCache.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = KORVA_LISTING_FOLDER;

std::string builtListingText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BuiltListings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto [document, name] : {std::pair{&board_, "BoardListing.xml"}, {&enclosure_, "EnclosureListing.xml"}}) {
      const pugi::xml_parse_result parsed = document->load_file((kFolder / name).c_str());
      ASSERT_TRUE(parsed) << name << ": " << parsed.description();
    }
  }
  pugi::xml_node boardRoot() const { return board_.document_element(); }
  pugi::xml_node enclosureRoot() const { return enclosure_.document_element(); }

  pugi::xml_document board_, enclosure_;
};

TEST_F(BuiltListings, TheBoardListingHoldsTheSkeletonAndThe4130Lv) {
  EXPECT_STREQ(boardRoot().name(), "BoardListing");
  for (const char* section : {"XMLVersion", "XMLDescription", "BaseRevision", "GlobalUsedListing/BoardFeatures/AllSafe",
                              "PropertyTemplate/BoardProperty/Properties[@Version='00001']/Variable", "Peripherals",
                              "CrossBoardSamplingRates"})
    EXPECT_TRUE(boardRoot().select_node(section)) << section;
  EXPECT_TRUE(boardRoot().select_node(
      "Listing/Board[@FamilyName='KORVA' and @BoardName='UNKNOWN' and @BaseModel='FFFFFFFF']/General"));

  // The key as the board identification selects it.
  const pugi::xpath_node_set keys = boardRoot().select_nodes(
      "Key2Name/KEY[@BaseModel = '02000001' and @ConModel='FFFFFFFF' and @FeatureSet='00000000']");
  ASSERT_EQ(keys.size(), 1u);
  const pugi::xml_node key = keys.first().node();
  EXPECT_STREQ(key.child("DisplayName").text().get(), "KORVA-4130-LV");
  EXPECT_STREQ(key.select_node("InternalId/Archetype").node().text().get(), "KBT_4130_LV");
  EXPECT_STREQ(key.select_node("InternalId/InternalName").node().text().get(), "korva-4130-lv");
  // Its board description, found by the key's names and model.
  const std::string board = std::string("Listing/Board[@FamilyName = '") + key.child("FamilyName").text().get() +
                            "' and @BoardName = '" + key.child("Type").text().get() +
                            "' and @BaseModel = '02000001']/General";
  EXPECT_TRUE(boardRoot().select_node(board.c_str())) << board;
  // Its EEPROM default and the connector default of a board without one.
  EXPECT_TRUE(boardRoot().select_node("BaseEEPromDefault/BaseEEPROM[BoardInfo/BaseModel='02000001']"));
  EXPECT_TRUE(boardRoot().select_node("ConEEPromDefault/ConEEPROM[BoardInfo/ConModel='FFFFFFFF']"));
}

// The boards that open on a legacy PCI function of the board driver: a
// legacy FPGA streams straight from its FIFOs, its driver refuses a board
// memory partition, and a description naming one fails every open.
TEST_F(BuiltListings, TheBoardsOfLegacyFunctionsDescribeNoBoardMemoryPartition) {
  for (const char* name : {"4130-LV", "4130-LV-L1B", "CAN-4", "TIMING-GNSS"}) {
    const std::string path = std::string("Listing/Board[@BoardName='") + name + "']";
    const pugi::xml_node board = boardRoot().select_node(path.c_str()).node();
    ASSERT_TRUE(board) << name;
    EXPECT_FALSE(board.select_node(".//BoardRamPartition")) << name;
  }
}

TEST_F(BuiltListings, TheEnclosureListingHoldsTheDefaultKey) {
  EXPECT_TRUE(enclosureRoot().child("BaseRevision"));
  EXPECT_TRUE(enclosureRoot().select_node("Key2Name/KEY[@EncName='01FFFFF0']/Name"));
  EXPECT_TRUE(enclosureRoot().select_node("EnclosureOptions/Table[@Type and @Version]/Option[@Value and @Tag]/Key"));
}

TEST_F(BuiltListings, TheArchiveHoldsBothListingsAsTheLibraryReadsThem) {
  for (const char* name : {"BoardListing.xml", "EnclosureListing.xml"}) {
    pugi::xml_document fromArchive;
    ASSERT_TRUE(DocumentCache::loadFromListingArchive(fromArchive, "XML", name, kFolder.string())) << name;
    pugi::xml_document fromFile;
    ASSERT_TRUE(fromFile.load_file((kFolder / name).c_str()));
    std::ostringstream archived, filed;
    fromArchive.save(archived);
    fromFile.save(filed);
    EXPECT_EQ(archived.str(), filed.str()) << name;
  }
  // The enclosure listing is copied as it is written.
  EXPECT_EQ(builtListingText(kFolder / "EnclosureListing.xml"),
            builtListingText(fs::path(KORVA_LISTING_SOURCES) / "enclosure" / "EnclosureListing.xml"));
}

}  // namespace
