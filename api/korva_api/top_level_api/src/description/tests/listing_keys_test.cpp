// The board listing entry of a board identification and the names it gives.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "DocumentCache.h"
#include "ListingKeys.h"
#include "description_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace korva_test {
namespace {

// Checks how a board's models, version and feature set lead to one KEY entry of the listing, and
// how its names are built from that entry. Small helpers put the listing text together, useListing
// loads it, and the tests then call Key2NodeBoard with texts or key2Name with numbers.
// Key2NodeBoard gives the bare node, while key2Name also logs what went wrong and hands out an
// entry that can be changed without touching the shared listing.
std::string entry(const char* base, const char* con, const char* features, const char* version,
                  const std::string& children) {
  return fmt::format("<KEY BaseModel='{}' ConModel='{}' FeatureSet='{}' BaseVersion='{}'>{}</KEY>", base, con, features,
                     version, children);
}
std::string names(const char* family, const char* type, const std::string& more = "") {
  return fmt::format("<FamilyName>{}</FamilyName><Type>{}</Type>{}", family, type, more);
}

class ListingKeys : public DescriptionFixture {};

TEST_F(ListingKeys, TheKeyMatchesModelsFeatureSetAndVersionBits) {
  useListing("<Key2Name>" + entry("02000005", "00000003", "00000001", "01000", names("F", "one")) +
             entry("02000005", "00000003", "00000002", "0x02000", names("F", "two")) +
             entry("02000005", "00000003", "00000001", "02FFF", names("F", "three")) +
             entry("02000005", "00000003", "00000001", "zz", names("F", "bad")) + "</Key2Name>");
  const pugi::xml_node root = getBoardListingDocument()->document_element();
  struct Row {
    const char* con;
    const char* base;
    const char* version;
    const char* features;
    const char* type;  // empty: none
  };
  // Only bits 12..19 of the version count: 01345 & FF000 is 01000 and finds "one", and the 02FFF
  // of "three" matches 02345 in the same way. With the feature set left out, "two" and "three"
  // both fit and the first in the listing wins. The version "nope" matches nothing, not even the
  // entry whose own version is no number.
  const Row rows[] = {
      {"00000003", "02000005", "01345", "00000001", "one"},
      {"00000003", "02000005", "02345", "00000001", "three"},  // bits 12..19 are 0x02000
      {"00000003", "02000005", "02345", "FFFFFFFF", "two"},    // the feature set left out of the key
      {"00000003", "02000005", "02345", "ffffffff", "two"},
      {"00000003", "02000005", "03000", "00000001", ""},
      {"00000004", "02000005", "01000", "00000001", ""},
      {"00000003", "02000005", "nope", "00000001", ""},
      {"00000003", "02000005' or '1'='1", "01000", "00000001", ""},  // a text is compared, never evaluated
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.base) + " " + row.version + " " + row.features);
    // A search without a result gives an empty node, and pugixml returns an empty text for a child
    // of it, so one comparison serves the found and the missing rows.
    const pugi::xml_node key = Key2NodeBoard(root, row.con, row.base, row.version, row.features);
    EXPECT_STREQ(key.child("Type").text().get(), row.type);
  }
  EXPECT_FALSE(Key2NodeBoard(root.child("Key2Name"), "00000003", "02000005", "01000", "00000001"))
      << "the node must hold Key2Name";
}

TEST_F(ListingKeys, NamesComeFromTheEntry) {
  useListing("<Key2Name>" +
             entry("0200000A", "00000003", "00000000", "01000",
                   names("F", "T", "<ConBv>2</ConBv><DisplayName>X</DisplayName>")) +
             entry("0200000B", "00000003", "00000001", "01000", names("F", "T", "<ConBv>2</ConBv>")) +
             entry("0200000B", "00000004", "00000001", "01000", names("F", "T", "<ConBv/>")) +
             entry("0200000C", "00000003", "00000000", "01000", names("F", "T")) +
             entry("0200000D", "00000003", "00000001", "01000", "<Type>T</Type>") +
             entry("0200000E", "00000003", "00000001", "01000", "<FamilyName>F</FamilyName>") + "</Key2Name>");
  struct Row {
    std::uint32_t base;
    std::uint32_t con;
    std::uint32_t features;
    bool found;
    const char* name;
    const char* record;  // a developer-log record, or empty
  };
  // A DisplayName goes before a built name. Without one the name is the family, a hyphen and the
  // type, then a point and ConBv if that is not empty, so F, T and 2 give F-T.2. Features 5
  // against an entry with 00000000 still find it once the features are reset, and the DisplayName
  // then gets its suffix. An entry without a family or a type counts as not found.
  const Row rows[] = {
      {0x200000Au, 3, 0, true, "X", ""},
      {0x200000Au, 3, 5, true, "X-UNKNOWN", "Invalid feature bits - reset features to 00000000"},
      {0x200000Au, 3, 6, true, "X-UNKNOWN", ""},  // never X-UNKNOWN-UNKNOWN
      {0x200000Bu, 3, 1, true, "F-T.2", ""},
      {0x200000Bu, 4, 1, true, "F-T", ""},
      {0x200000Cu, 3, 9, true, "F-T", "Invalid feature bits"},  // a built name gets no suffix
      {0x200000Du, 3, 1, false, "", "No Family Name given within Node"},
      {0x200000Eu, 3, 1, false, "", "No Type given within Node"},
      {0x2000099u, 3, 1, false, "", "Key2Name not matchable"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.base << " " << row.features);
    korva_test::CapturedDevLog log(LogOnError);
    // 0x01234 has 0x01000 in bits 12..19, so the version fits each entry here and the rows differ
    // by models and features alone.
    const Key2NameInfo info = key2Name(row.base, 0x01234u, row.con, row.features);
    EXPECT_EQ(info.found, row.found);
    EXPECT_EQ(info.name, row.name);
    EXPECT_EQ(info.displayName, row.name);
    // An empty record is found in every text, so the rows with one say nothing about the log.
    EXPECT_NE(log.all().find(row.record), std::string::npos) << log.all();
    if (row.found) {
      EXPECT_EQ(info.familyName, "F");
      EXPECT_EQ(info.type, "T");
      EXPECT_STREQ(info.keyNode().attribute("BaseModel").value(), fmt::format("{:08X}", row.base).c_str());
    }
  }
  // The suffix went into the boards' own copies only.
  const pugi::xml_node shared = getBoardListingDocument()->document_element().first_element_by_path("Key2Name/KEY");
  // Both rows with unknown features have run by now. A suffix written into the shared entry would
  // show up in the name of a later board whose features are valid.
  EXPECT_STREQ(shared.child("DisplayName").text().get(), "X");
  EXPECT_STREQ(key2Name(0x200000Au, 0x01234u, 3, 5).keyNode().child("DisplayName").text().get(), "X-UNKNOWN");
}

// The listing is never set up here, and the fixture has dropped one kept from an earlier test. Its
// absence is told by the found flag and a log record.
TEST_F(ListingKeys, WithoutAListingNothingIsFound) {
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_FALSE(key2Name(1, 2, 3, 4).found);
  EXPECT_NE(log.all().find("Unable to open BoardListing.XML"), std::string::npos) << log.all();
}

}  // namespace
}  // namespace korva_test
