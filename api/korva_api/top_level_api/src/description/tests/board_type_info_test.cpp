// A board's identity from its FPGA registers and its EEPROM documents.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ApiErrorCodes.h"
#include "BoardRegisters.h"
#include "BoardTypeInfo.h"
#include "E2PromXML.h"
#include "KorvaIoctl.h"
#include "description_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace korva_test {
namespace {

// Checks how a board's type record is filled: from FPGA registers by TypeInfoFromFPGA, from the
// base and self-calibration documents by TypeInfoBoardFromXML, and from the connector document by
// TypeInfoConnectorFromXML. The tests preset the global g_boardProps record or the board's
// documents, run a loader and read the same record back, so a preset that survives shows a field
// left alone. Where both are used, the FPGA read comes before the XML step, which joins its
// feature set to the bits already there. The last group loads default connector documents from the
// board listing, matched by the connector model and version in that record.
class TypeInfoFromFpga : public DescriptionFixture {
 protected:
  void setFpga(std::uint32_t model, std::uint32_t version, std::uint32_t featureBits) {
    boards[0]->setReg(1, 0x00, model);
    boards[0]->setReg(1, 0x04, version);
    boards[0]->setReg(1, 0x0C, featureBits);
  }
};

// The FPGA's variant field replaces that of the feature set on the models
// whose FPGA reports it; the EEPROM's feature set then joins the field.
TEST_F(TypeInfoFromFpga, TheFpgaGivesModelVersionAndTheVariantField) {
  struct Row {
    std::uint32_t model;
    std::uint32_t featureBits;
    std::uint32_t featureSetBefore;
    std::uint32_t featureSetAfter;
  };
  // The field's place depends on the model. 0x1234 & 0xF00 is 0x200, so 0xFFFFFFFF becomes
  // 0xFFFFF2FF: the bits are replaced, not ORed. For 0x2000014 the low byte 0x12 of 0xAB12 goes
  // into 0x0000CC00. The last two models keep their feature set whole.
  const Row rows[] = {
      {0x2000005u, 0x1234u, 0xFFFFFFFFu, 0xFFFFF2FFu},  // bits 8..11 from the FPGA
      {0x2000005u, 0x1234u, 0x00010000u, 0x00010200u}, {0x2000014u, 0xAB12u, 0x0000CC00u, 0x0000CC12u},  // bits 0..7
      {0x200000Bu, 0x1234u, 0x12345678u, 0x12345678u},                                                   // not read
      {0x2000012u, 0x1234u, 0x12345678u, 0x12345678u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.model << " " << row.featureSetBefore);
    // Only the low 16 bits of the version register reach BaseFWRevision: 0xABCD0102 gives 0x0102.
    setFpga(row.model, 0xABCD0102u, row.featureBits);
    // Preset on each row because the call keeps the bits outside the FPGA's field, so a value left
    // by the row before would change the result. The ConModel of 3 is there to be reset.
    type(0).FeatureSet = row.featureSetBefore;
    type(0).ConModel = 3;
    ASSERT_EQ(TypeInfoFromFPGA(0), ERR_NONE);
    EXPECT_EQ(type(0).FPGAType, row.model);
    EXPECT_EQ(type(0).BaseModel, row.model);
    EXPECT_EQ(type(0).BaseFWRevision, 0x0102u);
    EXPECT_EQ(type(0).FeatureSet, row.featureSetAfter);
    EXPECT_EQ(type(0).ConModel, 0xFFFFFFFFu) << "no connector is known yet";
    EXPECT_FALSE(g_boardProps[0].Opened) << "opened for the read only";
  }
}

// The FPGA read leaves 0x200 in the feature set, and the XML step then adds the hexadecimal
// 00010000, which gives 0x00010200. If the XML step assigned its value instead, the FPGA's bits
// would be lost. The empty BoardFeatures node is needed for ERR_NONE, while a missing BaseVersion
// is no error.
TEST_F(TypeInfoFromFpga, JoinsTheSelfCalibrationFeatureSet) {
  setFpga(0x2000005u, 1, 0x1234u);
  ASSERT_EQ(TypeInfoFromFPGA(0), ERR_NONE);
  setDocument(&BoardFacetAccess::setBaseE2PromXML, facets(0),
              "<E2PromData><BoardInfo><BaseModel>02000005</BaseModel></BoardInfo><BoardFeatures/></E2PromData>");
  setDocument(&BoardFacetAccess::setSelfCalE2PromXML, facets(0),
              "<E2PromData><BoardInfo><SelfCal><FeatureSet>00010000</FeatureSet></SelfCal></BoardInfo></E2PromData>");
  ASSERT_EQ(TypeInfoBoardFromXML(0), ERR_NONE);
  EXPECT_EQ(type(0).FeatureSet, (0x1234u & 0xF00u) | 0x00010000u) << "the FPGA field and the listed rest";
}

// The variable is read as hexadecimal, so 40000000 becomes 0x40000000 and goes into both BaseModel
// and FPGAType in place of the register's 0x2000005. The feature set keeps its preset 7, since no
// register is read for it.
TEST_F(TypeInfoFromFpga, TheEnvironmentNamesTheModelWithoutARead) {
  setFpga(0x2000005u, 1, 0);
  ::setenv("VEMA_BASE_MODEL", "40000000", 1);
  // Drops the requests recorded so far, so that the list checked below holds only what the call
  // itself sends.
  boards[0]->clearRequests();
  type(0).FeatureSet = 7;
  ASSERT_EQ(TypeInfoFromFPGA(0), ERR_NONE);
  EXPECT_EQ(type(0).BaseModel, 0x40000000u);
  EXPECT_EQ(type(0).FPGAType, 0x40000000u);
  EXPECT_EQ(type(0).FeatureSet, 7u);
  EXPECT_TRUE(boards[0]->requests().empty()) << "the board is not even opened";
}

// The presets differ from what the registers would give, so a partly written record would show.
// After a failed read the old identity must stay whole. Board numbers out of range get a code of
// their own, which tells them apart from a board that did not answer.
TEST_F(TypeInfoFromFpga, AFailedReadChangesNothingAndSaysSo) {
  setFpga(0x2000005u, 1, 0x1234u);
  type(0).BaseModel = 0x11u;
  type(0).FPGAType = 0x11u;
  type(0).FeatureSet = 0x22u;
  boards[0]->failCall(KORVA_BAR_GET);
  EXPECT_EQ(TypeInfoFromFPGA(0), ERR_GET_VALUE);
  EXPECT_EQ(type(0).BaseModel, 0x11u);
  EXPECT_EQ(type(0).FPGAType, 0x11u);
  EXPECT_EQ(type(0).FeatureSet, 0x22u);

  EXPECT_EQ(TypeInfoFromFPGA(-1), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(TypeInfoFromFPGA(129), ERR_BOARD_NOT_FOUND);
}

// The call closes a board again only if it opened it itself. Otherwise a caller that holds the
// board open would lose it by asking for its type.
TEST_F(TypeInfoFromFpga, AnOpenBoardStaysOpen) {
  setFpga(0x2000012u, 1, 0);
  ASSERT_TRUE(RtOpen(0));
  ASSERT_EQ(TypeInfoFromFPGA(0), ERR_NONE);
  EXPECT_TRUE(g_boardProps[0].Opened);
}

// The base identity and the channel counts from the base document; the
// connector identity and first channel numbers from the connector document.
class TypeInfoFromXml : public DescriptionFixture {};

// Models and versions are read as hexadecimal, with spaces around them or a 0x prefix allowed,
// while counts are decimal: a Discret of 16 gives 16 channels. Both documents have to be present,
// even if the self-calibration one is an empty root.
TEST_F(TypeInfoFromXml, BaseDocumentGivesIdentityAndCounts) {
  type(0).SerialNumber = 0x55u;
  type(0).FeatureSet = 0xFFFFFFFFu;
  EXPECT_EQ(TypeInfoBoardFromXML(0), ERR_INTERNAL_ERROR) << "no documents";
  setDocument(&BoardFacetAccess::setBaseE2PromXML, facets(0),
              "<E2PromData><BoardInfo><BaseModel> 0200000A </BaseModel><BaseVersion>0x02345</BaseVersion>"
              "<SerialNumber>serial</SerialNumber></BoardInfo>"
              "<BoardFeatures><AI>8</AI><CNT>2</CNT><Discret> 16 </Discret><CAN>x</CAN><UART>4</UART>"
              "</BoardFeatures></E2PromData>");
  EXPECT_EQ(TypeInfoBoardFromXML(0), ERR_INTERNAL_ERROR) << "no self-calibration document";
  setDocument(&BoardFacetAccess::setSelfCalE2PromXML, facets(0), "<E2PromData/>");
  // A stale value that must read 0 afterwards: the call leaves nothing old in the counts, so kinds
  // the document does not list, such as ARef, end at 0 too.
  g_boardProps[0].FeatureInfo.Board.Unused = 9;
  // The count that is no number is reported; the others are read.
  ASSERT_EQ(TypeInfoBoardFromXML(0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(type(0).BaseModel, 0x200000Au);
  EXPECT_EQ(type(0).BaseVersion, 0x2345u);
  EXPECT_EQ(type(0).SerialNumber, 0x55u) << "a text that is no number leaves the field";
  EXPECT_EQ(type(0).FeatureSet, 0xFFFFFFFFu) << "no feature set in the self-calibration document";
  const BOARD_FEATURE_COUNTS& counts = g_boardProps[0].FeatureInfo.Board;
  EXPECT_EQ(counts.MaxChannelCountAI, 8u);
  EXPECT_EQ(counts.MaxChannelCountCNT, 2u);
  EXPECT_EQ(counts.MaxChannelCountDiscret, 16u);
  EXPECT_EQ(counts.MaxChannelCountCAN, 0u);
  EXPECT_EQ(counts.MaxChannelCountUART, 4u);
  EXPECT_EQ(counts.MaxChannelCountARef, 0u);
  EXPECT_EQ(counts.Unused, 0u);

  setDocument(&BoardFacetAccess::setBaseE2PromXML, facets(0), "<E2PromData><BoardInfo/></E2PromData>");
  EXPECT_EQ(TypeInfoBoardFromXML(0), ERR_INTERNAL_ERROR) << "no BoardFeatures";
}

// Features whose counts cannot be read leave the board without those
// channels and are reported with the node that could not be read.
TEST_F(TypeInfoFromXml, UnreadableFeaturesAreReportedWithTheirNode) {
  setDocument(&BoardFacetAccess::setSelfCalE2PromXML, facets(0), "<E2PromData/>");
  // An absent BoardFeatures is an error, but an empty one or a count of 0 is not. The limits are
  // tried at their edge: 32 AI channels pass and 33 fail, 64 Discret channels pass and 65 fail.
  // 4294967294 fits an unsigned 32-bit value, so being a readable number is not enough for a count
  // to be accepted.
  const struct {
    const char* features;
    int result;
    const char* logged;  // nullptr: nothing logged
  } cases[] = {
      {"<BoardFeatures><AI>8</AI><UART>0</UART></BoardFeatures>", ERR_NONE, nullptr},
      {"<BoardFeatures/>", ERR_NONE, nullptr},
      {"", ERR_INTERNAL_ERROR, "no channel counts: BoardFeatures"},
      {"<BoardFeatures><AI>abc</AI></BoardFeatures>", ERR_INTERNAL_ERROR, "BoardFeatures/AI \"abc\""},
      {"<BoardFeatures><AI>8</AI><CNT>-1</CNT></BoardFeatures>", ERR_INTERNAL_ERROR, "BoardFeatures/CNT \"-1\""},
      {"<BoardFeatures><AI><ImportFrom src=\"Variable:/Variable/Nothing\"/></AI></BoardFeatures>", ERR_INTERNAL_ERROR,
       "ImportFrom src=\"Variable:/Variable/Nothing\""},
      // As many channels as the board's records of each kind hold.
      {"<BoardFeatures><AI>32</AI><CNT>16</CNT><Discret>64</Discret><BoardCNT>1</BoardCNT><CAN>4</CAN><CANFD>4</CANFD>"
       "<ARef>1</ARef><UART>4</UART></BoardFeatures>",
       ERR_NONE, nullptr},
      {"<BoardFeatures><AI>33</AI></BoardFeatures>", ERR_INTERNAL_ERROR,
       "BoardFeatures/AI \"33\" is more than the 32 channel records of its kind"},
      {"<BoardFeatures><AI>4294967294</AI></BoardFeatures>", ERR_INTERNAL_ERROR, "BoardFeatures/AI \"4294967294\""},
      {"<BoardFeatures><Discret>65</Discret></BoardFeatures>", ERR_INTERNAL_ERROR, "BoardFeatures/Discret \"65\""},
      {"<BoardFeatures><ARef>2</ARef></BoardFeatures>", ERR_INTERNAL_ERROR, "BoardFeatures/ARef \"2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.features);
    setDocument(&BoardFacetAccess::setBaseE2PromXML, facets(0),
                std::string("<E2PromData><BoardInfo/>") + c.features + "</E2PromData>");
    // One capture per case, because the rows without an error expect a log that is completely
    // empty.
    korva_test::CapturedDevLog log(LogOnError);
    EXPECT_EQ(TypeInfoBoardFromXML(0), c.result);
    if (c.logged) {
      EXPECT_NE(log.all().find(c.logged), std::string::npos) << log.all();
      EXPECT_NE(log.all().find("board 0"), std::string::npos) << log.all();
    } else {
      EXPECT_EQ(log.all(), "");
    }
  }
}

// A count above the board's records leaves the board without channels of
// that kind; the other kinds keep theirs.
TEST_F(TypeInfoFromXml, ACountAboveTheRecordsGivesNoChannelsOfItsKind) {
  setDocument(&BoardFacetAccess::setSelfCalE2PromXML, facets(0), "<E2PromData/>");
  setDocument(&BoardFacetAccess::setBaseE2PromXML, facets(0),
              "<E2PromData><BoardInfo/><BoardFeatures><AI>4294967294</AI><CNT>3</CNT><CAN>5</CAN></BoardFeatures>"
              "</E2PromData>");
  // One bad kind makes the whole call return an error, yet reading goes on: AI becomes 0, the CNT
  // of 3 after it is kept, and CAN, with 5 against 4 records, becomes 0. Counts are therefore
  // stored even when the call reports an error.
  EXPECT_EQ(TypeInfoBoardFromXML(0), ERR_INTERNAL_ERROR);
  const BOARD_FEATURE_COUNTS& counts = g_boardProps[0].FeatureInfo.Board;
  EXPECT_EQ(counts.MaxChannelCountAI, 0u);
  EXPECT_EQ(counts.MaxChannelCountCNT, 3u);
  EXPECT_EQ(counts.MaxChannelCountCAN, 0u);
}

// The identity fields are hexadecimal and may be padded with spaces, while the first channel
// numbers are decimal: an AI start of 17 is channel 17.
TEST_F(TypeInfoFromXml, ConnectorDocumentGivesIdentityAndFirstChannelNumbers) {
  EXPECT_EQ(TypeInfoConnectorFromXML(0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(getChannelOffsetInfo(0), ERR_INTERNAL_ERROR);
  setDocument(&BoardFacetAccess::setConE2PromXML, facets(0), "<E2PromData><Other/></E2PromData>");
  EXPECT_EQ(TypeInfoConnectorFromXML(0), ERR_INTERNAL_ERROR) << "no BoardInfo";

  setDocument(&BoardFacetAccess::setConE2PromXML, facets(0),
              "<E2PromData><BoardInfo><ConModel>00000003</ConModel><ConVersion>    2</ConVersion>"
              "<SerialNumber>00C0FFEE</SerialNumber></BoardInfo>"
              "<ChannelProperties><ChnNoStart><AI>17</AI><CAN>x</CAN><CANFD>3</CANFD></ChnNoStart>"
              "</ChannelProperties></E2PromData>");
  // This call fills ChannelOffsetInfo as well. The unreadable CAN start is no error here, unlike
  // an unreadable count in the base document; that kind falls back to 1.
  ASSERT_EQ(TypeInfoConnectorFromXML(0), ERR_NONE);
  EXPECT_EQ(type(0).ConModel, 3u);
  EXPECT_EQ(type(0).ConVersion, 2u);
  EXPECT_EQ(type(0).ConSerialNumber, 0xC0FFEEu);
  const BOARD_CHANNEL_OFFSET_INFO& offsets = g_boardProps[0].ChannelOffsetInfo;
  const std::pair<ChannelNumberKind, std::uint32_t> firsts[] = {
      {ChannelNumberKind::AI, 17},      {ChannelNumberKind::CNT, 1}, {ChannelNumberKind::BdCNT, 1},
      {ChannelNumberKind::Discrete, 1}, {ChannelNumberKind::CAN, 1}, {ChannelNumberKind::CANFD, 3},
  };
  // Valid is 1 for the fallback numbers too, so it does not tell a listed start from the default.
  for (const auto& [kind, first] : firsts) {
    EXPECT_EQ(offsets.of(kind).Valid, 1u);
    EXPECT_EQ(offsets.of(kind).First, first) << static_cast<int>(kind);
  }

  // Board 1 goes through getChannelOffsetInfo alone, which needs a connector document but no
  // ChannelProperties in it.
  setDocument(&BoardFacetAccess::setConE2PromXML, facets(1), "<E2PromData><BoardInfo/></E2PromData>");
  ASSERT_EQ(getChannelOffsetInfo(1), ERR_NONE);
  for (const CHANNEL_NUMBER_START& start : g_boardProps[1].ChannelOffsetInfo.ChnNoStart) {
    EXPECT_EQ(start.Valid, 1u);
    EXPECT_EQ(start.First, 1u) << "1 everywhere without ChnNoStart";
  }
}

TEST_F(TypeInfoFromXml, BaseEEPromReadWithoutAManagerFails) {
  // The board objects of this test have no EEPROM manager.
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(LoadBaseEEPromXML(0), ERROR_BASE_EEPROM_READ);
  EXPECT_NE(log.all().find("API : LoadBaseEEPromXML<> : Read error on board 0"), std::string::npos) << log.all();
  // The simulated board still gets ERROR_BASE_EEPROM_READ, so the caller learns that nothing was
  // read; only the log record is left out. The second capture keeps this search apart from the
  // record of the first call.
  g_simulatedMode = true;
  korva_test::CapturedDevLog quiet(LogOnError);
  EXPECT_EQ(LoadBaseEEPromXML(0), ERROR_BASE_EEPROM_READ);
  EXPECT_EQ(quiet.all().find("Read error"), std::string::npos) << "simulated boards have no EEPROM to fail";
  EXPECT_EQ(LoadBaseEEPromXML(200), ERR_BOARD_NOT_FOUND);
}

// The default connector documents of the board listing, by the board's
// connector model and version.
class DefaultConnector : public DescriptionFixture {
 protected:
  // Builds a default for connector model 7. The version goes in as given, so a text that is no
  // number can be tried, and the tag tells candidates of equal version apart.
  static std::string candidate(const char* version, const char* tag) {
    return std::string("<ConEEPROM><BoardInfo><ConModel>00000007</ConModel><ConVersion>") + version +
           "</ConVersion></BoardInfo><Tag>" + tag + "</Tag></ConEEPROM>";
  }
  // Empty when the board has no connector document. The text is copied into the returned string
  // while the local pointer still holds the document.
  std::string chosenTag(int board) {
    auto document = this->facets(board).getConE2PromXML();
    return document ? document->document_element().child("Tag").text().get() : "";
  }
};

TEST_F(DefaultConnector, ChoosesByVersion) {
  useListing("<ConEEPromDefault>" + candidate("1", "one") + candidate("3", "first three") + candidate("x", "none") +
             candidate("3", "second three") + candidate("2", "two") + "</ConEEPromDefault>");
  struct Row {
    bool simulated;
    std::uint32_t wanted;
    const char* tag;
  };
  // The candidates stand in the order 1, 3, x, 3, 2. Without simulation the wanted version plays
  // no part. A simulated board gets the highest version not above the wanted one, so 4 leads to
  // the first 3, while a wanted 0xFFFFFFFF makes it follow the rule of the real boards. The
  // candidate with version x is not chosen in any row.
  const Row rows[] = {
      {false, 0xFFFFFFFFu, "second three"},  // the highest, the last of equal ones
      {false, 1, "second three"},
      {true, 3, "first three"},
      {true, 4, "first three"},  // the highest below, the first of equal ones
      {true, 1, "one"},
      {true, 0, "one"},  // none fits: the first candidate
      {true, 0xFFFFFFFFu, "second three"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.simulated << " " << row.wanted);
    g_simulatedMode = row.simulated;
    // Needed before each load, because a board that still holds a connector document is refused.
    facets(0).setConE2PromXML(nullptr, E2PromSourceUnknown);
    type(0).ConModel = 7;
    type(0).ConVersion = row.wanted;
    ASSERT_EQ(LoadDefaultConEEPromXML(0), ERR_NONE);
    EXPECT_EQ(chosenTag(0), row.tag);
    EXPECT_EQ(facets(0).getConE2PromXMLSource(), row.simulated ? E2PromSourceSimulation : E2PromSourceDefault);
  }
  g_simulatedMode = true;
  type(0).ConVersion = 4;
  facets(0).setConE2PromXML(nullptr, E2PromSourceUnknown);
  ASSERT_EQ(LoadDefaultConEEPromXML(0), ERR_NONE);
  // The chosen default says version 3, but the board's document must carry the wanted 4, padded
  // with spaces to five characters.
  EXPECT_STREQ(
      facets(0).getConE2PromXML()->document_element().first_element_by_path("BoardInfo/ConVersion").text().get(),
      "    4")
      << "a simulated board's wanted version is written in";
  EXPECT_EQ(LoadDefaultConEEPromXML(0), ERR_INTERNAL_ERROR) << "the board has a connector document";

  // A model without a default still returns ERR_NONE, so success does not mean that there is a
  // document; the pointer has to be tested.
  type(1).ConModel = 8;
  ASSERT_EQ(LoadDefaultConEEPromXML(1), ERR_NONE);
  EXPECT_FALSE(facets(1).getConE2PromXML()) << "no default for that model";
}

// The import's source lies in another section of the listing, outside the default itself. After
// the load the Range with 10V must stand in place of the ImportFrom node. Model FFFFFFFF, the
// value TypeInfoFromFPGA sets while no connector is known, is matched like an ordinary one.
TEST_F(DefaultConnector, ResolvesImportsAgainstTheListing) {
  useListing(
      "<GlobalUsedListing><Ranges><Range>10V</Range></Ranges></GlobalUsedListing><ConEEPromDefault>"
      "<ConEEPROM><BoardInfo><ConModel>FFFFFFFF</ConModel><ConVersion>1</ConVersion></BoardInfo>"
      "<Ranges><ImportFrom src='GlobalUsedListing:/GlobalUsedListing/Ranges/Range'/></Ranges></ConEEPROM>"
      "</ConEEPromDefault>");
  type(0).ConModel = 0xFFFFFFFFu;
  ASSERT_EQ(LoadDefaultConEEPromXML(0), ERR_NONE);
  const pugi::xml_node root = facets(0).getConE2PromXML()->document_element();
  EXPECT_STREQ(root.first_element_by_path("Ranges/Range").text().get(), "10V");
  EXPECT_FALSE(root.first_element_by_path("Ranges/ImportFrom"));
}

// The first check has to run before useListing. A missing listing and a listing without
// ConEEPromDefault give different codes, so a caller can tell them apart.
TEST_F(DefaultConnector, NeedsTheListingAndItsDefaults) {
  EXPECT_EQ(LoadDefaultConEEPromXML(0), ERR_BOARDLISTINGXML_OPEN);
  useListing("<Key2Name/>");
  EXPECT_EQ(LoadDefaultConEEPromXML(0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(LoadDefaultConEEPromXML(-1), ERR_BOARD_NOT_FOUND);
}

}  // namespace
}  // namespace korva_test
