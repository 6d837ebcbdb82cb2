// Serial numbers written into the EEPROM documents, and the two questions
// to the board listing.
#include <gtest/gtest.h>

#include "BoardDescriptionHelpers.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "KorvaBoardMgr.h"
#include "document_cache_fixture.h"
#include "korva_core/Seams.h"
#include "router_test_support.h"

namespace {

using router_test::RouterTest;

// The serial numbers of the board manager's simulation descriptions, the
// base model of the per-board records.
class BoardDescriptionHelpers : public RouterTest {
 protected:
  void SetUp() override {
    RouterTest::SetUp();
    setSerials(0, 0xAB12u, 0x12345678u);
    g_boardProps[0].TypeInfo.BaseModel = 0x8200000Cu;
    document.load_string("<E2PromData><BoardInfo><SerialNumber>0</SerialNumber></BoardInfo></E2PromData>");
  }
  void TearDown() override {
    korva_seams::clearAllSeams();
    RouterTest::TearDown();
  }
  static void setSerials(int32_t board, uint32_t base, uint32_t con) {
    BoardSimulationInfo& simulation = *getBoardMgr().getSimulationInfo(board);
    simulation.id.serialNumber = base;
    simulation.id.conSerialNumber = con;
  }
  std::string serialText() {
    return document.child("E2PromData").child("BoardInfo").child("SerialNumber").text().get();
  }

  pugi::xml_document document;
};

TEST_F(BoardDescriptionHelpers, SerialNumbersAreWrittenUnlessPlaceholders) {
  const pugi::xml_node root = document.document_element();
  EXPECT_EQ(writeBaseSerialNumber(0, root), 0);
  EXPECT_EQ(serialText(), "AB12");
  EXPECT_EQ(writeConSerialNumber(0, root), 0);  // 0x12345678 is a connector serial number
  EXPECT_EQ(serialText(), "12345678");

  setSerials(0, 0x12345678u, 0u);
  EXPECT_EQ(writeBaseSerialNumber(0, root), 0);
  EXPECT_EQ(writeConSerialNumber(0, root), 0);
  EXPECT_EQ(serialText(), "12345678");
  EXPECT_EQ(writeBaseSerialNumber(1, root), 0);  // board 1's description has no serial number
  EXPECT_EQ(serialText(), "12345678");

  pugi::xml_document bare;
  bare.load_string("<E2PromData/>");
  EXPECT_EQ(writeBaseSerialNumber(0, bare.document_element()), 0);  // a missing element is not created
  EXPECT_FALSE(bare.document_element().first_child());
}

TEST_F(BoardDescriptionHelpers, WithoutABoardListingNothingIsFound) {
  EXPECT_FALSE(lookupKey2NameByBaseModel(0));
  BoardIdentification id;
  id.baseModel = 0x8200000Cu;
  EXPECT_EQ(lookupBoardFamilyName(&id), (std::pair<bool, std::string>{false, ""}));
}

// The connector question reads the board listing of the document cache.
class BoardListingConnector : public DocumentCacheFixture {};

TEST_F(BoardListingConnector, ListingDecidesWhetherAConnectorPartExists) {
  g_boardProps[0].TypeInfo.BaseModel = 0x8200000Cu;
  const struct {
    const char* rows;
    bool expected;
  } cases[] = {
      {"", false},
      {"<KEY BaseModel='8200000C' ConModel='FFFFFFFF'/>", false},
      {"<KEY BaseModel='8200000C' ConModel='ffffffff'/><KEY BaseModel='8200000C' ConModel='00000003'/>", true},
      {"<KEY BaseModel='8200000C'/>", true},
      {"<KEY BaseModel='8200000D'/>", false},
  };
  for (const auto& c : cases) {
    writeLibraryFile("BoardListing.xml",
                     std::string("<BoardListing><Key2Name>") + c.rows + "</Key2Name></BoardListing>");
    startCache();
    EXPECT_EQ(lookupKey2NameByBaseModel(0), c.expected) << c.rows;
    stopCache();
    DocumentCache::forgetProcessBoardListing();
  }
}

// The name comes from the board listing of the document cache; the fourth
// word of the identification is the base version.
class BoardFamilyName : public DocumentCacheFixture {};

TEST_F(BoardFamilyName, IsTheDisplayNameOfTheListingEntry) {
  writeLibraryFile("BoardListing.xml",
                   "<BoardListing><Key2Name>"
                   "<KEY BaseModel='8200000C' ConModel='00000003' FeatureSet='00000001' BaseVersion='01000'>"
                   "<FamilyName>5212</FamilyName><Type>dACC</Type><DisplayName>VM5212-dACC</DisplayName></KEY>"
                   "</Key2Name></BoardListing>");
  startCache();
  BoardIdentification id{0x8200000Cu, 3, 1, 0x01234u};
  EXPECT_EQ(lookupBoardFamilyName(&id), (std::pair<bool, std::string>{true, "VM5212-dACC"}));
  id.fourth = 0x02000u;
  EXPECT_EQ(lookupBoardFamilyName(&id), (std::pair<bool, std::string>{false, ""}));
  EXPECT_EQ(lookupBoardFamilyName(nullptr), (std::pair<bool, std::string>{false, ""}));
}

}  // namespace
