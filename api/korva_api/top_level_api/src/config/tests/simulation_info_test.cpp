#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "DocumentCache.h"
#include "EnclosureSetup.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "SimulationInfo.h"
#include "config_test_support.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace {

// The configuration fixture; the board listing, where a test gives one,
// read by a document cache from a fresh library folder.
class SimulatedBoardsTest : public ConfigFixture {
 protected:
  void TearDown() override {
    DocumentCache::ReleaseInstance();
    DocumentCache::forgetProcessBoardListing();
    ConfigFixture::TearDown();
  }
  void useBoardListing(const std::string& text) {
    const std::filesystem::path library = root() / "library";
    std::filesystem::create_directories(library);
    std::ofstream(library / "BoardListing.xml") << text;
    DocumentCache::forgetProcessBoardListing();
    DocumentCache::CreateInstance(library.string());
  }
};

std::string board(const std::string& name, const std::string& inner) {
  return "<" + name + ">" + inner + "</" + name + ">";
}
std::string boards(const std::string& inner) { return "<SimulatedBoards>" + inner + "</SimulatedBoards>"; }
std::string key(const std::string& baseModel) { return "<KEY BaseModel='" + baseModel + "'/>"; }

TEST_F(SimulatedBoardsTest, BoardsWithGapsAreAllKeptAndNumberedInOrder) {
  ASSERT_EQ(
      readSimulatedBoards(boards(board("ID5", key("55")) + board("ID0", key("10")) + board("ID1", key("11"))), false),
      0);
  EXPECT_EQ(simulationDescription().boardCount, 3);
  EXPECT_EQ(g_boardCount, 3);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->id.baseModel, 0x10u);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(1)->id.baseModel, 0x11u);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(2)->id.baseModel, 0x55u);
  EXPECT_FALSE(getBoardMgr().getSimulationInfo(3)->isFilled());

  EXPECT_EQ(installConnectorBlocks(), 3);
  EXPECT_EQ(g_boardProps[2].TypeInfo.BaseModel, 0x55u);
}

// The record keeps the feature set without the family's variant field,
// which the simulated FPGA reports instead; -1 means none and stays.
TEST_F(SimulatedBoardsTest, RecordTakesTheFeatureSetWithoutItsVariantField) {
  struct Row {
    const char* baseModel;
    const char* featureSet;
    uint32_t recorded;
  };
  const Row rows[] = {
      {"02000005", "00015A78", 0x15078u},     // bits 8..11
      {"02000014", "0000CCDD", 0xCC00u},      // bits 0..7
      {"0200000B", "0000CCDD", 0xCCDDu},      // no variant field
      {"82000010", "1234CCDD", 0x12340000u},  // bits 0..15
      {"02000005", "FFFFFFFF", 0xFFFFFFFFu},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.baseModel + std::string(" ") + row.featureSet);
    const std::string entry =
        std::string("<KEY BaseModel='") + row.baseModel + "' FeatureSet='" + row.featureSet + "'/>";
    ASSERT_EQ(readSimulatedBoards(boards(board("ID0", entry)), false), 0);
    ASSERT_EQ(installConnectorBlocks(), 1);
    EXPECT_EQ(g_boardProps[0].TypeInfo.FeatureSet, row.recorded);
  }
}

TEST_F(SimulatedBoardsTest, BoardWithoutKeyIsLeftOutWithoutDroppingTheRest) {
  ASSERT_EQ(readSimulatedBoards(
                boards(board("ID0", key("10")) + board("ID1", "<SlotNumber>4</SlotNumber>") + board("ID2", key("12"))),
                false),
            0);
  EXPECT_EQ(simulationDescription().boardCount, 2);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(1)->id.baseModel, 0x12u);
}

TEST_F(SimulatedBoardsTest, DemoEntryDescribesTheVirtualBoardOnly) {
  ASSERT_EQ(readSimulatedBoards(boards(board("ID0", key("10")) + board("IDDEMO", key("99")) +
                                       board("ID128", key("77")) + board("IDdemo", key("66"))),
                                false),
            0);
  EXPECT_EQ(simulationDescription().boardCount, 1);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(kVirtualBoardIndex)->id.baseModel, 0x99u);
  EXPECT_THROW(getBoardMgr().getSimulationInfo(129), std::out_of_range);
  EXPECT_THROW(getBoardMgr().getSimulationInfo(-1), std::out_of_range);
}

TEST_F(SimulatedBoardsTest, TheRecordsAreTheBoardObjects) {
  ASSERT_EQ(readSimulatedBoards(boards(board("ID0", key("10") + "<ConnectorBlock>XK</ConnectorBlock>")), false), 0);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->connectorBlock, "XK");

  // Without board objects there is nowhere to write.
  releaseBoardMgr();
  try {
    readSimulatedBoards(boards(board("ID0", key("10"))), false);
    ADD_FAILURE() << "no board manager";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Singleton not instantiated");
  }
  createBoardMgr();
}

TEST_F(SimulatedBoardsTest, SlotsAreGivenOnceAndNeverSlotOne) {
  auto entry = [](const char* name, const char* enclosure, const char* slot) {
    return board(name, key("1") + "<EncNumber>" + enclosure + "</EncNumber><SlotNumber>" + slot + "</SlotNumber>");
  };
  ASSERT_EQ(readSimulatedBoards(boards(entry("ID0", "0", "3") + entry("ID1", "0", "3") + entry("ID2", "1", "3") +
                                       entry("ID3", "0", "1") + entry("ID4", "0", "40") + entry("ID5", "x", "5") +
                                       entry("ID6", "-1", "5")),
                                false),
            0);
  int expected[] = {3, -1, 3, -1, 40, 5, -1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(getBoardMgr().getSimulationInfo(i)->slotNumber, expected[i]) << "board " << i;
  EXPECT_TRUE(simulationDescription().enclosures[0].slotFlags[2]);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(5)->enclosureNumber, -1);
}

TEST_F(SimulatedBoardsTest, EntryFieldsAndFallbacks) {
  ASSERT_EQ(readSimulatedBoards(
                boards(board("ID0",
                             "<KEY BaseModel='0x82000010' BaseVersion='' ConModel='C1' ConVersion='2' FeatureSet='1F'/>"
                             "<NMEAStartTime>1.5</NMEAStartTime><SimType>Preinit</SimType><FWRevision>zz</FWRevision>"
                             "<SerialNumber>00ABCDEF</SerialNumber><ConnectorBlock>XK27R</ConnectorBlock>"
                             "<ChannelModules><AI0>SUB1</AI0><AI1>SUB2</AI1></ChannelModules>") +
                       board("ID1", key("1") + "<NMEAStartTime>abc</NMEAStartTime><SimType>preinit+marker</SimType>")),
                false),
            0);
  const BoardSimulationInfo& first = *getBoardMgr().getSimulationInfo(0);
  EXPECT_EQ(first.id.baseModel, 0x82000010u);
  EXPECT_EQ(first.id.baseVersion, 0xFFFFFFFFu);
  EXPECT_EQ(first.id.conModel, 0xC1u);
  EXPECT_EQ(first.id.conVersion, 2u);
  EXPECT_EQ(first.id.featureSet, 0x1Fu);
  EXPECT_EQ(first.nmeaStartTime, 1500000);
  EXPECT_EQ(first.simType, 0);
  EXPECT_EQ(first.id.fwRevision, 0u);
  EXPECT_EQ(first.id.serialNumber, 0xABCDEFu);
  EXPECT_EQ(first.connectorBlock, "XK27R");
  EXPECT_EQ(first.driverKind, "Simulation");
  EXPECT_EQ(first.channelModules.at("AI1"), "SUB2");
  EXPECT_EQ(getBoardMgr().getSimulationInfo(1)->nmeaStartTime, 0);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(1)->simType, 2);
  EXPECT_STREQ(simTypeName(getBoardMgr().getSimulationInfo(1)->simType), "preinit+marker");

  // The virtual form keeps what the new text is silent about.
  ASSERT_EQ(readSimulatedBoards(boards(board("ID0", "<KEY ConModel='C2'/>")), true), 0);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->id.baseModel, 0x82000010u);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->id.conModel, 0xC2u);
  EXPECT_EQ(simulationDescription().boardCount, 2);
}

// Start times before the recording or beyond the 64-bit microsecond field
// are refused: the field keeps its fallback 0 instead of a wrapped value.
TEST_F(SimulatedBoardsTest, StartTimesOutsideTheFieldAreRefused) {
  struct StartTimeCase {
    const char* text;
    int64_t micros;
  } cases[] = {
      {"0", 0},
      {"1099511627776", 1099511627776000000},  // 2^40 s: exact in a double
      {"9223372036855", 0},                    // just beyond 2^63 microseconds
      {"1e300", 0},
      {"-1.5", 0},
      {"-0.0000001", 0},
      {"inf", 0},
      {"nan", 0},
  };
  for (const StartTimeCase& c : cases) {
    ASSERT_EQ(
        readSimulatedBoards(boards(board("ID0", key("1") + "<NMEAStartTime>" + c.text + "</NMEAStartTime>")), false),
        0);
    EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->nmeaStartTime, c.micros) << c.text;
  }
}

TEST_F(SimulatedBoardsTest, UnparsableTextIsRefused) {
  EXPECT_EQ(readSimulatedBoards("", false), ERROR_XML_PARSING_FAILED);
  EXPECT_EQ(readSimulatedEnclosures("<SimulatedEnclosures>", false), ERROR_XML_PARSING_FAILED);
}

TEST_F(SimulatedBoardsTest, EnclosureEntries) {
  // The manager's options of type 1 version 2.
  EnclosureOptionTable table;
  table.EncType = 1;
  table.EncVersion = 2;
  table.options = {{1, "Sync", 7, {{7, "7"}}}, {2, "CPU", 9, {{3, "3"}, {9, "9"}}}};
  getEnclosureMgr().setOptionVocabulary({table});
  ASSERT_EQ(
      readSimulatedEnclosures("<SimulatedEnclosures>"
                              "<ID0><KEY EncName='12340'><UserSlotCnt>8</UserSlotCnt><Controller>2</Controller>"
                              "<EncFamily>VEMA2</EncFamily></KEY><SerialNumber>12</SerialNumber>"
                              "<EncType>1</EncType><EncVersion>2</EncVersion><CPU>3</CPU></ID0>"
                              "<ID3><KEY><Controller>0</Controller></KEY><SerialNumber>FFFFFFFF</SerialNumber></ID3>"
                              "<ID65><KEY EncName='1'/></ID65><IDx/><Other/>"
                              "</SimulatedEnclosures>",
                              false),
      0);
  const SimulationDescription& description = simulationDescription();
  EXPECT_EQ(description.enclosureCount, 2);  // ID65 is neither read nor counted
  const EnclosureRecord& first = description.enclosures[0];
  EXPECT_EQ(first.nameCode, 0x12340u);
  EXPECT_EQ(first.userSlotCount, 8);
  EXPECT_EQ(first.family, 1);
  EXPECT_EQ(first.controllerCount, 2);
  EXPECT_EQ(first.serialNumber, 0x12u);
  ASSERT_EQ(first.options.size(), 2u);
  EXPECT_EQ(first.options[0].values, std::vector<uint16_t>{7});  // default
  EXPECT_EQ(first.options[1].values, std::vector<uint16_t>{3});
  EXPECT_EQ(description.enclosures[3].serialNumber, 4u);
  EXPECT_EQ(description.enclosures[3].family, 1);
  EXPECT_EQ(description.enclosures[3].type, -1);
}

TEST_F(SimulatedBoardsTest, ControllerFamilyAddsItsBoards) {
  useBoardListing(
      "<BoardListing><Key2Name>"
      "<KEY BaseModel='8200000C' FeatureSet='1' Name='CC low'/><KEY BaseModel='8200000C' FeatureSet='4' Name='CC'/>"
      "<KEY BaseModel='8200000C' FeatureSet='' Name='CC none'/><KEY BaseModel='8200000B' Name='SEG'/>"
      "</Key2Name></BoardListing>");
  ASSERT_EQ(readSimulatedEnclosures(
                "<SimulatedEnclosures><ID0><KEY><Controller>2</Controller></KEY></ID0></SimulatedEnclosures>", false),
            0);
  ASSERT_EQ(readSimulatedBoards(boards(board("ID0", key("10")) + board("ID2", key("12"))), false), 0);
  ASSERT_EQ(simulationDescription().boardCount, 4);
  const BoardSimulationInfo& first = *getBoardMgr().getSimulationInfo(2);
  const BoardSimulationInfo& second = *getBoardMgr().getSimulationInfo(3);
  EXPECT_EQ(first.id.baseModel, 0x8200000Cu);
  EXPECT_EQ(first.id.featureSet, 4u);  // the highest listed feature set
  EXPECT_EQ(first.segmentNumber, 1);
  EXPECT_EQ(first.slotNumber, 0);
  EXPECT_EQ(first.id.serialNumber, 0x12345678u);
  EXPECT_EQ(second.id.baseModel, 0x8200000Bu);
  EXPECT_EQ(second.segmentNumber, 2);
  EXPECT_EQ(second.slotNumber, -1);
  EXPECT_EQ(second.enclosureNumber, 0);

  // An empty boards element still gets the controllers; an empty text does not parse.
  ASSERT_EQ(readSimulatedBoards("<SimulatedBoards/>", false), 0);
  EXPECT_EQ(simulationDescription().boardCount, 2);
  EXPECT_EQ(readSimulatedBoards("", false), ERROR_XML_PARSING_FAILED);
}

// A controller count of two thousand million builds no entry per segment:
// only as many as there are board numbers below the virtual board.
TEST_F(SimulatedBoardsTest, HugeControllerCountEndsAtTheBoardLimit) {
  useBoardListing(
      "<BoardListing><Key2Name><KEY BaseModel='8200000C'/><KEY BaseModel='8200000B'/>"
      "</Key2Name></BoardListing>");
  ASSERT_EQ(readSimulatedEnclosures("<SimulatedEnclosures><ID0><KEY><Controller>2026543127</Controller></KEY></ID0>"
                                    "</SimulatedEnclosures>",
                                    false),
            0);
  ASSERT_EQ(readSimulatedBoards(boards(board("ID0", key("10"))), false), 0);
  EXPECT_EQ(simulationDescription().boardCount, kVirtualBoardIndex);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(kVirtualBoardIndex - 1)->segmentNumber, kVirtualBoardIndex - 1);
  EXPECT_FALSE(getBoardMgr().getSimulationInfo(kVirtualBoardIndex)->isFilled());
  // The virtual form reads the entries that land below the virtual board.
  ASSERT_EQ(readSimulatedBoards(boards(board("ID0", key("10"))), true), 0);
}

}  // namespace
