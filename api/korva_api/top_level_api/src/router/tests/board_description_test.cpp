// Serial numbers written into the EEPROM documents, and the two questions
// to the board listing.
#include <gtest/gtest.h>

#include "BoardDescriptionHelpers.h"
#include "router_test_support.h"

namespace {

using router_test::RouterTest;

class Description : public BoardDescriptionSource {
 public:
  std::optional<std::pair<uint32_t, uint32_t>> simulationSerialNumbers(int32_t board) override {
    if (board != 0) return std::nullopt;
    return serials;
  }
  uint32_t baseModel(int32_t) override { return model; }
  pugi::xml_node boardListingRoot() override { return listing.document_element(); }
  std::optional<std::string> key2NameFamily(const BoardIdentification& id) override {
    if (id.baseModel == 0x8200000Cu) return std::string("dACC");
    return std::nullopt;
  }

  std::pair<uint32_t, uint32_t> serials{0xAB12u, 0x12345678u};
  uint32_t model = 0x8200000Cu;
  pugi::xml_document listing;
};

pugi::xml_node findByPath(const pugi::xml_node& start, const std::string& path) {
  return start.first_element_by_path(path.c_str());
}

class BoardDescriptionHelpers : public RouterTest {
 protected:
  void SetUp() override {
    RouterTest::SetUp();
    installBoardDescriptionSource(description);
    installFindNode(findByPath);
    document.load_string("<E2PromData><BoardInfo><SerialNumber>0</SerialNumber></BoardInfo></E2PromData>");
  }
  void TearDown() override {
    installBoardDescriptionSource(nullptr);
    RouterTest::TearDown();
  }
  std::string serialText() {
    return document.child("E2PromData").child("BoardInfo").child("SerialNumber").text().get();
  }

  std::shared_ptr<Description> description = std::make_shared<Description>();
  pugi::xml_document document;
};

TEST_F(BoardDescriptionHelpers, SerialNumbersAreWrittenUnlessPlaceholders) {
  const pugi::xml_node root = document.document_element();
  EXPECT_EQ(writeBaseSerialNumber(0, root), 0);
  EXPECT_EQ(serialText(), "AB12");
  EXPECT_EQ(writeConSerialNumber(0, root), 0);  // 0x12345678 is a connector serial number
  EXPECT_EQ(serialText(), "12345678");

  description->serials = {0x12345678u, 0u};
  EXPECT_EQ(writeBaseSerialNumber(0, root), 0);
  EXPECT_EQ(writeConSerialNumber(0, root), 0);
  EXPECT_EQ(serialText(), "12345678");
  description->serials = {0x0Fu, 0u};
  EXPECT_EQ(writeBaseSerialNumber(1, root), 0);  // no simulation entry
  EXPECT_EQ(serialText(), "12345678");

  pugi::xml_document bare;
  bare.load_string("<E2PromData/>");
  EXPECT_EQ(writeBaseSerialNumber(0, bare.document_element()), 0);  // a missing element is not created
  EXPECT_FALSE(bare.document_element().first_child());
}

TEST_F(BoardDescriptionHelpers, ListingDecidesWhetherAConnectorPartExists) {
  EXPECT_FALSE(lookupKey2NameByBaseModel(0));  // no listing
  const struct {
    const char* rows;
    bool expected;
  } cases[] = {
      {"<KEY BaseModel='8200000C' ConModel='FFFFFFFF'/>", false},
      {"<KEY BaseModel='8200000C' ConModel='ffffffff'/><KEY BaseModel='8200000C' ConModel='00000003'/>", true},
      {"<KEY BaseModel='8200000C'/>", true},
      {"<KEY BaseModel='8200000D'/>", false},
  };
  for (const auto& c : cases) {
    description->listing.load_string(
        (std::string("<BoardListing><Key2Name>") + c.rows + "</Key2Name></BoardListing>").c_str());
    EXPECT_EQ(lookupKey2NameByBaseModel(0), c.expected) << c.rows;
  }
}

TEST_F(BoardDescriptionHelpers, FamilyNameFromTheListing) {
  BoardIdentification id;
  id.baseModel = 0x8200000Cu;
  EXPECT_EQ(lookupBoardFamilyName(&id), (std::pair<bool, std::string>{true, "dACC"}));
  id.baseModel = 1;
  EXPECT_EQ(lookupBoardFamilyName(&id), (std::pair<bool, std::string>{false, ""}));
  EXPECT_EQ(lookupBoardFamilyName(nullptr), (std::pair<bool, std::string>{false, ""}));
}

}  // namespace
