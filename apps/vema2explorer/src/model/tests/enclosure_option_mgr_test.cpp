// The enclosure option manager over small options tables.
#include "exq/enclosure_option_mgr.h"

#include <gtest/gtest.h>

#include "exq/listing_readers.h"

namespace exq {
namespace {

std::shared_ptr<VxEnclosureOptionMgr> managerOf(const std::string& tables) {
  auto document =
      parseXmlDocument("<EnclosureListing><EnclosureOptions>" + tables + "</EnclosureOptions></EnclosureListing>");
  EXPECT_NE(document, nullptr) << tables;
  return std::make_shared<VxEnclosureOptionMgr>(document);
}

std::vector<std::string> tags(const EnclosureOptionSet& set) {
  std::vector<std::string> out;
  for (const XmlDocumentPtr& option : set.options) out.push_back(VxEnclosureOptionMgr::getOptionText(option));
  return out;
}

TEST(EnclosureOptions, TheHighestTypeAndVersionAreFoundEachOnItsOwn) {
  const auto manager = managerOf(R"(<Table Type="1" Version="2"><Option Tag="A"/><Option Tag="B"/></Table>
                                    <Table Type="3" Version="1"><Option Tag="C"/></Table>)");
  EnclosureOptionSet set = manager->getOptions(-1, -1);
  EXPECT_EQ(set.type, 3u);
  EXPECT_EQ(set.version, 2u);
  EXPECT_TRUE(set.options.empty());

  set = manager->getOptions(1, -1);
  EXPECT_EQ(set.type, 1u);
  EXPECT_EQ(set.version, 2u);
  EXPECT_EQ(tags(set), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(tags(manager->getOptions(3, 1)), (std::vector<std::string>{"C"}));
  EXPECT_TRUE(manager->getOptions(2, 2).options.empty());
}

TEST(EnclosureOptions, TablesOfOneTypeAndVersionAreCollectedInOrder) {
  const auto manager = managerOf(R"(<Table Type="1" Version="1"><Option Tag="First"/></Table>
                                    <Table Type="1" Version="1"><Option Tag="Second"/><Option/></Table>)");
  EXPECT_EQ(tags(manager->getOptions(1, 1)), (std::vector<std::string>{"First", "Second", ""}));
}

// Values that are no numbers read as 0, so such a table is the one of type
// and version 0, not one of an unset type.
TEST(EnclosureOptions, ATableWithoutUsableNumbersIsTypeAndVersionZero) {
  const auto manager = managerOf(R"(<Table Type="x" Version=""><Option Tag="Z"/></Table>
                                    <Table><Option Tag="M"/></Table>)");
  const EnclosureOptionSet set = manager->getOptions(-1, -1);
  EXPECT_EQ(set.type, 0u);
  EXPECT_EQ(set.version, 0u);
  EXPECT_EQ(tags(set), (std::vector<std::string>{"Z", "M"}));
}

TEST(EnclosureOptions, KeysAndTheirValues) {
  const auto manager = managerOf(R"(<Table Type="1" Version="1"><Option Tag="Sync">
      <Key Value="0">None</Key><Key Value="2">  GPS </Key><Key Value="5">GPS</Key><Key>PTP</Key>
      <Key Value="z">Bad</Key></Option></Table>)");
  const EnclosureOptionSet set = manager->getOptions(1, 1);
  ASSERT_EQ(set.options.size(), 1u);
  const XmlDocumentPtr& option = set.options[0];
  EXPECT_EQ(VxEnclosureOptionMgr::getKeyTexts(option), (std::vector<std::string>{"None", "GPS", "GPS", "PTP", "Bad"}));
  EXPECT_EQ(VxEnclosureOptionMgr::getKeyValue(option, "GPS"), 2);
  EXPECT_EQ(VxEnclosureOptionMgr::getKeyValue(option, "PTP"), 0);
  EXPECT_EQ(VxEnclosureOptionMgr::getKeyValue(option, "Bad"), 0);
  EXPECT_EQ(VxEnclosureOptionMgr::getKeyValue(option, "gps"), 0);
  // The option is a copy: it outlives the manager's listing.
  manager->setListingDocument(nullptr);
  EXPECT_EQ(VxEnclosureOptionMgr::getOptionText(option), "Sync");
}

TEST(EnclosureOptions, WithoutAListingThereAreNoOptions) {
  const VxEnclosureOptionMgr manager;
  const EnclosureOptionSet set = manager.getOptions(-1, -1);
  EXPECT_EQ(set.type, 0u);
  EXPECT_EQ(set.version, 0u);
  EXPECT_TRUE(set.options.empty());
  EXPECT_EQ(VxEnclosureOptionMgr::getOptionText(nullptr), "");
  EXPECT_TRUE(VxEnclosureOptionMgr::getKeyTexts(nullptr).empty());
  EXPECT_EQ(VxEnclosureOptionMgr::getKeyValue(nullptr, "x"), 0);
}

}  // namespace
}  // namespace exq
