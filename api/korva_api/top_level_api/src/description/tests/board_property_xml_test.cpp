// The board property document of a board: the template of a version
// resolved against the board's named documents, the enclosure's document,
// and the simulation data of simulated boards.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BoardPropertyXML.h"
#include "KorvaEnclosureMgr.h"
#include "ListingMerge.h"
#include "description_fixture.h"
#include "korva_core/DriverState.h"
#include "korva_test/captured_dev_log.h"
#include "xpugi/serialize.h"

namespace korva_test {
namespace {

// Every named document of the resolver, referenced from one element.
constexpr const char* kSourcesTemplate =
    "<Properties Version='ff'><Variable><ChnCnt><AI>4</AI></ChnCnt></Variable>"
    "<Info Variable='[Variable:/Variable/ChnCnt/AI]' Global='[GlobalUsedListing:/GlobalUsedListing/Unit]'"
    " Api='[__API:/__API/Board/board_id]' Merge='[XMLMergeResult:/Properties/BaseModel]'"
    " Base='[XMLBaseEEProm:/E2PromData/BoardInfo/SerialNumber]' Con='[XMLConEEProm:/E2PromData/BoardInfo/ConModel]'"
    " Enclosure='[XMLEnclosureProperty:/Properties/EnclosureInfo/Name]'/></Properties>";

// Templates of the simulation cases, one version each (versions are
// hexadecimal).
constexpr const char* kSimulationTemplates =
    // CAN, NMEA and the connector block's TEDS, with a SimulationInfo of its own.
    "<Properties Version='10'><Variable><ChnCnt><CAN>2</CAN><UART>1</UART></ChnCnt></Variable>"
    "<ChannelProperties><UART0><Mode Mode='NMEA'/></UART0></ChannelProperties>"
    "<BoardSetup><BaseBoard><TedsType>teds_xk27r</TedsType></BaseBoard></BoardSetup>"
    "<SimulationInfo><Given/></SimulationInfo></Properties>"
    // Nothing simulated but the type.
    "<Properties Version='11'><Variable><ChnCnt><CAN>0</CAN><UART>1</UART></ChnCnt></Variable></Properties>"
    // CAN FD only.
    "<Properties Version='12'><Variable><ChnCnt><CANFD>0x2</CANFD></ChnCnt></Variable></Properties>"
    // An NMEA mode without UART channels.
    "<Properties Version='13'><Variable><ChnCnt><UART>0</UART></ChnCnt></Variable>"
    "<ChannelProperties><UART0><Mode Mode='NMEA'/></UART0></ChannelProperties></Properties>"
    // NMEA alone.
    "<Properties Version='14'><Variable><ChnCnt><UART>1</UART></ChnCnt></Variable>"
    "<ChannelProperties><UART0><Mode Mode='NMEA'/></UART0></ChannelProperties></Properties>";

// Common ground for the document tests: SetUp gives board 0 the templates and a merge result,
// which is the least that generation needs. Tests that want the other named documents add them
// with giveEverySource, and the simulation test switches the global simulated mode on itself.
class BoardPropertyXml : public DescriptionFixture {
 protected:
  void SetUp() override {
    DescriptionFixture::SetUp();
    // The newest template, ff, stands in the middle of the listing, between version 1 and versions
    // 10 to 14, so picking the first or the last entry would not find it.
    useListing(
        fmt::format("<GlobalUsedListing><Unit>mV</Unit></GlobalUsedListing><PropertyTemplate><BoardProperty>"
                    "<Properties Version='1'><Old/></Properties>{}{}</BoardProperty></PropertyTemplate>",
                    kSourcesTemplate, kSimulationTemplates));
    // Generation returns null for a board without a merge result, so board 0 gets one here. Board
    // 1 stays without, which MissingSourcesAndBoards relies on.
    documents(0).setMergedListingXML(parseDocument("<Properties><BaseModel>02000005</BaseModel></Properties>"));
  }
  void TearDown() override {
    // The mode is a global that outlives the fixture. Resetting it here also covers a test that
    // left early through a failed ASSERT.
    g_simulatedMode = false;
    DescriptionFixture::TearDown();
  }
  // Board 0 with every source: built-in variables, both EEPROM documents,
  // and enclosure 0 with its property document.
  void giveEverySource() {
    // The seam is filled before initBuiltInVariables runs, so that the variables hold a board_id.
    // It is the board number, hence the "0" expected for Api.
    korva_seams::appendBuiltInVariables.refill([](int board, pugi::xml_node parent, const pugi::xml_node&) {
      parent.append_child("Board").append_child("board_id").text().set(board);
      return 0;
    });
    initBuiltInVariables(0, pugi::xml_node());
    setDocument(&BoardFacetAccess::setBaseE2PromXML, facets(0),
                "<E2PromData><BoardInfo><SerialNumber>1234</SerialNumber></BoardInfo></E2PromData>");
    setDocument(&BoardFacetAccess::setConE2PromXML, facets(0),
                "<E2PromData><BoardInfo><ConModel>00000003</ConModel></BoardInfo></E2PromData>");
    // With a count of 1 only enclosure 0 is below the limit, which makes chassis number 5 an
    // unknown enclosure in the enclosure test.
    getEnclosureMgr().setEnclosureCount(1);
    getEnclosureMgr().getEnclosure(0).propertyDocument =
        parseDocument("<Properties><EnclosureInfo><Name>Rack</Name></EnclosureInfo></Properties>");
    // The chassis number ties the board to the enclosure whose document answers the
    // XMLEnclosureProperty references.
    g_boardProps[0].SystemInfo.ChassisNo = 0;
  }
  static std::string text(const std::shared_ptr<pugi::xml_document>& document) {
    return document ? xpugi::toString(document->document_element(), false) : "(none)";
  }
  // "(none)" means there is no document at all. A missing Info element or attribute gives an empty
  // string instead, because pugixml's null handles can be read without harm.
  static std::string info(const std::shared_ptr<pugi::xml_document>& document, const char* name) {
    return document ? document->document_element().child("Info").attribute(name).value() : "(none)";
  }
};

TEST_F(BoardPropertyXml, TheTemplateIsResolvedAgainstTheNamedDocuments) {
  giveEverySource();
  const std::shared_ptr<pugi::xml_document> document = GenerateBoardPropertyXML(0, kNewestPropertyTemplate);
  ASSERT_TRUE(document);
  EXPECT_STREQ(document->document_element().attribute("Version").value(), "ff") << "the newest template";
  // Each attribute of Info draws on a different named document, so a wrong value points straight
  // at the source that failed.
  const std::pair<const char*, const char*> resolved[] = {
      {"Variable", "4"}, {"Global", "mV"},    {"Api", "0"},          {"Merge", "02000005"},
      {"Base", "1234"},  {"Con", "00000003"}, {"Enclosure", "Rack"},
  };
  for (const auto& [name, value] : resolved) EXPECT_EQ(info(document, name), value) << name << ": " << text(document);

  // An explicit version selects its own template even though a newer one exists.
  EXPECT_EQ(text(GenerateBoardPropertyXML(0, 1)), "<Properties Version=\"1\"><Old/></Properties>");
  EXPECT_FALSE(GenerateBoardPropertyXML(0, 3)) << "no template of the version";
  // The top bit is set here, so the value would turn negative if it were handled as a signed
  // 32-bit number. It must simply match no template.
  EXPECT_FALSE(GenerateBoardPropertyXML(0, 0x80000000u));
  // The newest template of a board that holds its document: a copy of it.
  documents(0).setPropertiesXML(document);
  const std::shared_ptr<pugi::xml_document> copy = GenerateBoardPropertyXML(0, kNewestPropertyTemplate);
  ASSERT_TRUE(copy);
  // The pointers must differ while the text agrees: a caller that changes the result must not
  // alter the document the board holds.
  EXPECT_NE(copy, document);
  EXPECT_EQ(text(copy), text(document));
}

TEST_F(BoardPropertyXml, TheEnclosureSourceNeedsAnAcceptedEnclosure) {
  giveEverySource();
  struct Row {
    std::int32_t chassis;
    const char* enclosure;  // the resolved attribute
    bool errorRecord;
  };
  // A reference whose source is unavailable stays in the attribute as written. It is neither
  // emptied nor does it make the whole generation fail.
  const char* unresolved = "[XMLEnclosureProperty:/Properties/EnclosureInfo/Name]";
  const Row rows[] = {
      {0, "Rack", false},      {64, unresolved, false},  // the virtual enclosure, without a document
      {5, unresolved, true},                             // beyond the enclosure count
      {65, unresolved, false},                           // above 64: no source, no message
      {-1, unresolved, false},                           // no enclosure: above 64 unsigned
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chassis);
    // Only the chassis number changes between rows. The other sources stay in place, so the
    // Enclosure attribute alone tells the cases apart.
    g_boardProps[0].SystemInfo.ChassisNo = row.chassis;
    // A new capture for each row keeps the record logged for chassis 5 from being found again in
    // the rows after it.
    CapturedDevLog log(LogOnError);
    const std::shared_ptr<pugi::xml_document> document = GenerateBoardPropertyXML(0, kNewestPropertyTemplate);
    EXPECT_EQ(info(document, "Enclosure"), row.enclosure);
    // The trailing comma closes the number, so a record for 5 could not be mistaken for one that
    // merely starts with 5, such as 50.
    const std::string record =
        "No enclosure for given id int pBrdRaw->SystemInfo.ChassisNo = " + std::to_string(row.chassis) + ",";
    EXPECT_EQ(log.all().find(record) != std::string::npos, row.errorRecord) << log.all();
  }
}

TEST_F(BoardPropertyXml, MissingSourcesAndBoards) {
  // One capture at debug level spans the whole test, because the notes about absent EEPROM
  // documents are looked for as well as the record for board 129.
  CapturedDevLog log(LogDeveloperDebug);
  const std::shared_ptr<pugi::xml_document> document = GenerateBoardPropertyXML(0, kNewestPropertyTemplate);
  ASSERT_TRUE(document) << "the EEPROM documents are optional";
  EXPECT_EQ(info(document, "Base"), "[XMLBaseEEProm:/E2PromData/BoardInfo/SerialNumber]");
  // The missing documents are reported by the text of the check that found them, so rewording that
  // expression in the generator breaks these lines.
  EXPECT_NE(log.all().find("0 == pBrd.GetBaseEEPROMXML()"), std::string::npos) << log.all();
  EXPECT_NE(log.all().find("0 == pBrd.GetConEEPROMXML()"), std::string::npos);
  // The closing ruler is 57 dashes, "End" and 59 dashes, 119 characters in all, and must match
  // exactly.
  EXPECT_NE(log.all().find(std::string(57, '-').append("End").append(59, '-')), std::string::npos);

  EXPECT_FALSE(GenerateBoardPropertyXML(1, kNewestPropertyTemplate)) << "no merge result";
  // A document object without any element is not enough: it is refused just like a missing merge
  // result.
  documents(1).setMergedListingXML(std::make_shared<pugi::xml_document>());
  EXPECT_FALSE(GenerateBoardPropertyXML(1, kNewestPropertyTemplate)) << "an emptied merge result";
  // A board number out of range gives null and an error record that names the number, rather than
  // reading past the boards' data.
  EXPECT_FALSE(GenerateBoardPropertyXML(129, kNewestPropertyTemplate));
  EXPECT_NE(log.all().find("Invalid BoardNumber  int nBoardNo = 129,"), std::string::npos) << log.all();
}

TEST_F(BoardPropertyXml, SimulatedBoardsGetOneSimulationInfo) {
  g_simulatedMode = true;
  // The reference lets the loop below change the start time and type in place. File names and
  // connector block stay set for every row, so an element missing from the result is due to the
  // template and not to missing data.
  BoardSimulationInfo& simulation = *identity(0).getSimulationInfo();
  simulation.canDataFile = "can.txt";
  simulation.nmeaDataFile = "nmea.txt";
  simulation.connectorBlock = "XK27";
  struct Row {
    std::uint32_t version;
    std::int64_t startTime;
    std::int32_t simType;
    const char* expected;
  };
  // The start time is divided by 1,000,000: 1,500,000 gives 1.5, and 100,000 gives
  // 0.10000000000000001, which is 0.1 printed with 17 significant digits. Types 0, 1 and 2 become
  // auto, preinit and preinit+marker, and the unknown 7 falls back to auto. Version 12 shows that
  // CAN FD channels alone bring the CAN file, and version 13 that an NMEA mode counts for nothing
  // while the UART count is 0.
  const Row rows[] = {
      {0x10, 1'500'000, 1,
       "<SimulationInfo><Given/><CANDataFile>can.txt</CANDataFile><NMEADataFile>nmea.txt</NMEADataFile>"
       "<NMEAStartTime>1.5</NMEAStartTime><ConnectorBlock>XK27</ConnectorBlock><SimType>preinit</SimType>"
       "</SimulationInfo>"},
      {0x11, 0, 0, "<SimulationInfo><SimType>auto</SimType></SimulationInfo>"},
      {0x11, 0, 7, "<SimulationInfo><SimType>auto</SimType></SimulationInfo>"},
      {0x12, 0, 2,
       "<SimulationInfo><CANDataFile>can.txt</CANDataFile><SimType>preinit+marker</SimType></SimulationInfo>"},
      {0x13, 0, 0, "<SimulationInfo><SimType>auto</SimType></SimulationInfo>"},
      {0x14, 100'000, 0,
       "<SimulationInfo><NMEADataFile>nmea.txt</NMEADataFile><NMEAStartTime>0.10000000000000001</NMEAStartTime>"
       "<SimType>auto</SimType></SimulationInfo>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    simulation.nmeaStartTime = row.startTime;
    simulation.simType = row.simType;
    const std::shared_ptr<pugi::xml_document> document = GenerateBoardPropertyXML(0, row.version);
    ASSERT_TRUE(document);
    const pugi::xpath_node_set infos = document->document_element().select_nodes("SimulationInfo");
    // Version 10 brings a SimulationInfo of its own. The data must be appended to it after Given,
    // since a second element would leave readers of the first without the simulation data.
    ASSERT_EQ(infos.size(), 1u) << text(document);
    EXPECT_EQ(xpugi::toString(infos.first().node(), false), row.expected);
  }
  g_simulatedMode = false;
  // Outside simulated mode the template's own SimulationInfo remains but gains no SimType,
  // although the simulation data is still filled in.
  EXPECT_FALSE(GenerateBoardPropertyXML(0, 0x10)->document_element().child("SimulationInfo").child("SimType"));
}

// Boards that bring the same merge result and the same content of the
// documents their template consults share one resolution, and each gets
// what a resolution of its own gives, byte for byte; a board that differs
// in one of them is resolved for itself.
class BoardPropertyXmlKept : public BoardPropertyXml {
 protected:
  // Starts both boards off identical, with the same merge result, sources and enclosure, so that a
  // test can vary one input of board 1 and see whether the kept resolution is still shared.
  void SetUp() override {
    BoardPropertyXml::SetUp();
    // Kept resolutions live outside the fixture. Without dropping them here and in TearDown, the
    // counts would depend on which tests ran before.
    forgetResolvedPropertyDocuments();
    // Two enclosures are needed so that a board can move to one with different content: Rack is
    // number 0, Desk number 1.
    getEnclosureMgr().setEnclosureCount(2);
    const char* names[] = {"Rack", "Desk"};
    for (int enclosure = 0; enclosure < 2; ++enclosure) {
      getEnclosureMgr().getEnclosure(enclosure).propertyDocument = parseDocument(
          fmt::format("<Properties><EnclosureInfo><Name>{}</Name></EnclosureInfo></Properties>", names[enclosure])
              .c_str());
    }
    // Both boards hold the very same merge result object, and it replaces the one the base SetUp
    // gave board 0.
    const std::shared_ptr<pugi::xml_document> merged =
        parseDocument("<Properties><BaseModel>02000005</BaseModel></Properties>");
    for (int board = 0; board < 2; ++board) {
      documents(board).setMergedListingXML(merged);
      useSources(board, 7, "1234", "00000003", 0);
    }
  }
  void TearDown() override {
    forgetResolvedPropertyDocuments();
    BoardPropertyXml::TearDown();
  }
  // Sets all the sources of a board except its merge result. Each call overwrites the previous
  // values, so a test states the full set and the one argument that differs from the baseline 7,
  // "1234", "00000003", 0 is the change.
  void useSources(int board, int id, const char* serial, const char* conModel, std::int32_t enclosure) {
    // The variables are stored directly instead of through the seam, so that two boards can share
    // an id. With the seam the id would be the board number and the boards would always differ.
    documents(board).setBuiltInVariablesXML(
        parseDocument(fmt::format("<__API><Board><board_id>{}</board_id></Board></__API>", id).c_str()));
    setDocument(&BoardFacetAccess::setBaseE2PromXML, facets(board),
                fmt::format("<E2PromData><BoardInfo><SerialNumber>{}</SerialNumber></BoardInfo></E2PromData>", serial));
    setDocument(&BoardFacetAccess::setConE2PromXML, facets(board),
                fmt::format("<E2PromData><BoardInfo><ConModel>{}</ConModel></BoardInfo></E2PromData>", conModel));
    g_boardProps[board].SystemInfo.ChassisNo = enclosure;
  }
  // The two boards' documents of the template, each resolved with nothing
  // kept from the other; or one after the other.
  std::vector<std::string> describedAlone(std::uint32_t version) {
    std::vector<std::string> texts;
    for (int board = 0; board < 2; ++board) {
      // Dropping everything before each board forces a full resolution, which makes these texts
      // the reference for the shared ones.
      forgetResolvedPropertyDocuments();
      texts.push_back(text(GenerateBoardPropertyXML(board, version)));
    }
    // Leaves nothing kept, so a count taken after the next describedOneAfterTheOther call covers
    // that call alone.
    forgetResolvedPropertyDocuments();
    return texts;
  }
  std::vector<std::string> describedOneAfterTheOther(std::uint32_t version) {
    std::vector<std::string> texts;
    for (int board = 0; board < 2; ++board) {
      // Nothing is dropped between the boards, so board 1 may be served from what board 0 left
      // behind.
      const std::shared_ptr<pugi::xml_document> document = GenerateBoardPropertyXML(board, version);
      // The text is taken before the element is appended below. If the boards shared one document,
      // the addition would show up in the text of board 1.
      texts.push_back(text(document));
      // A board's document is its own: what it changes reaches no other board.
      if (document) document->document_element().append_child("ChangedByTheBoard");
    }
    return texts;
  }
};

TEST_F(BoardPropertyXmlKept, IdenticalBoardsShareOneResolution) {
  const std::vector<std::string> alone = describedAlone(kNewestPropertyTemplate);
  // Checks the reference itself first: two equally unresolved documents would also compare equal.
  // The attributes are expected in the order of the template.
  ASSERT_NE(alone[0].find("Api=\"7\" Merge=\"02000005\" Base=\"1234\" Con=\"00000003\" Enclosure=\"Rack\""),
            std::string::npos)
      << alone[0];
  // Equal text alone does not prove sharing, and the count alone does not prove correct content,
  // so both are checked.
  EXPECT_EQ(describedOneAfterTheOther(kNewestPropertyTemplate), alone);
  EXPECT_EQ(resolvedPropertyDocumentsKept(), 1u) << "the second board was described from the first";
}

TEST_F(BoardPropertyXmlKept, OtherContentIsResolvedForItself) {
  struct Change {
    const char* what;
    // Held as std::function because the lambdas capture the fixture, which a plain function
    // pointer could not do.
    std::function<void()> apply;
    const char* inSecond;
    // Boards that differ only in their built-in variables share the kept
    // resolution of the rest: only the parts that name a variable are
    // resolved again for each board.
    unsigned kept;
  };
  // Each row changes one input of board 1. The id goes from 7 to 8 and the count stays at 1,
  // because variables are filled in per board. Any other change makes board 1 need a resolution of
  // its own next to that of board 0, so 2 are kept.
  const Change changes[] = {
      {"built-in variables", [this] { useSources(1, 8, "1234", "00000003", 0); }, "Api=\"8\"", 1u},
      {"base EEPROM", [this] { useSources(1, 7, "5678", "00000003", 0); }, "Base=\"5678\"", 2u},
      {"connector EEPROM", [this] { useSources(1, 7, "1234", "00000004", 0); }, "Con=\"00000004\"", 2u},
      {"enclosure", [this] { useSources(1, 7, "1234", "00000003", 1); }, "Enclosure=\"Desk\"", 2u},
      {"merge result",
       [this] {
         documents(1).setMergedListingXML(parseDocument("<Properties><BaseModel>02000006</BaseModel></Properties>"));
       },
       "Merge=\"02000006\"", 2u},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Taken from board 0, which no row changes, so it can be handed back to board 1 after the row
    // that replaces the merge result.
    const std::shared_ptr<const pugi::xml_document> merged = documents(0).getMergedListingXMLShared();
    change.apply();
    // The reference is computed after the change, so it holds the new content for board 1 and the
    // old one for board 0.
    const std::vector<std::string> alone = describedAlone(kNewestPropertyTemplate);
    EXPECT_EQ(describedOneAfterTheOther(kNewestPropertyTemplate), alone);
    EXPECT_EQ(resolvedPropertyDocumentsKept(), change.kept);
    // Shows that the change really reached the document. Without this a row whose change had no
    // effect could pass on matching texts.
    EXPECT_NE(alone[1].find(change.inSecond), std::string::npos) << alone[1];
    // Back to two identical boards for the next change.
    useSources(1, 7, "1234", "00000003", 0);
    // useSources leaves the merge result alone, so it has to be restored separately.
    documents(1).setMergedListingXML(merged);
    forgetResolvedPropertyDocuments();
  }
}

// A template that consults no board document resolves alike whatever the
// boards hold: boards that differ in them share the kept resolution.
TEST_F(BoardPropertyXmlKept, DocumentsTheTemplateDoesNotConsultDoNotPartTheBoards) {
  // Variables, both EEPROM documents and the enclosure all differ from board 0, while the merge
  // result stays common.
  useSources(1, 8, "5678", "00000004", 1);
  const std::vector<std::string> alone = describedAlone(1);
  // Version 1 contains no reference, so nothing of the differing sources can appear in it. That is
  // why one kept resolution serves both boards.
  ASSERT_EQ(alone[1], "<Properties Version=\"1\"><Old/></Properties>");
  EXPECT_EQ(describedOneAfterTheOther(1), alone);
  EXPECT_EQ(resolvedPropertyDocumentsKept(), 1u);
}

// Asks the questions directly on small documents, without listing or boards, so the parsing limits
// are tested apart from the generation that uses the answers.
TEST(BoardPropertyQuestions, ChannelCountsModesAndTheConnectorBlock) {
  using Question = bool (*)(const pugi::xml_node&);
  struct Row {
    const char* document;
    Question question;
    bool answer;
  };
  // A count is trimmed and may be decimal, hexadecimal or signed, and the answer is true only
  // above 0: " 2 ", 0x10 and +3 pass, while 0, -1 and "two" do not. 4294967296 is 2 to the power
  // of 32, one more than 32 bits can hold, and gives false. NMEA needs a UART count as well as a
  // Mode, which may sit deeper in ChannelProperties. The TEDS type ignores case and outer blanks
  // but must match in full, so Teds_XK27 without the final r fails.
  const Row rows[] = {
      {"<P><Variable><ChnCnt><CAN> 2 </CAN></ChnCnt></Variable></P>", &hasCANChannels, true},
      {"<P><Variable><ChnCnt><CAN>0x10</CAN></ChnCnt></Variable></P>", &hasCANChannels, true},
      {"<P><Variable><ChnCnt><CAN>+3</CAN></ChnCnt></Variable></P>", &hasCANChannels, true},
      {"<P><Variable><ChnCnt><CAN>0</CAN></ChnCnt></Variable></P>", &hasCANChannels, false},
      {"<P><Variable><ChnCnt><CAN>-1</CAN></ChnCnt></Variable></P>", &hasCANChannels, false},
      {"<P><Variable><ChnCnt><CAN>two</CAN></ChnCnt></Variable></P>", &hasCANChannels, false},
      {"<P><Variable><ChnCnt><CAN>4294967296</CAN></ChnCnt></Variable></P>", &hasCANChannels, false},
      {"<P><Variable><ChnCnt><CAN>1</CAN></ChnCnt></Variable></P>", &hasCANFDChannels, false},
      {"<P><Variable><ChnCnt><CANFD>1</CANFD></ChnCnt></Variable></P>", &hasCANFDChannels, true},
      {"<P><Variable><ChnCnt><UART>1</UART></ChnCnt></Variable></P>", &hasUARTChannels, true},
      {"<P><Variable><ChnCnt><UART>1</UART></ChnCnt></Variable></P>", &hasNMEAChannels, false},
      {"<P><Variable><ChnCnt><UART>1</UART></ChnCnt></Variable><ChannelProperties><U><X><Mode Mode='NMEA'/></X></U>"
       "</ChannelProperties></P>",
       &hasNMEAChannels, true},
      {"<P><ChannelProperties><Mode Mode='NMEA'/></ChannelProperties></P>", &hasNMEAChannels, false},
      {"<P><BoardSetup><BaseBoard><TedsType> TEDS_XK27R </TedsType></BaseBoard></BoardSetup></P>",
       &hasConnectorBlockTeds, true},
      {"<P><BoardSetup><BaseBoard><TedsType>Teds_XK27</TedsType></BaseBoard></BoardSetup></P>", &hasConnectorBlockTeds,
       false},
  };
  for (const Row& row : rows) {
    // The document text names the failing row, as the function pointer in it would say little.
    SCOPED_TRACE(row.document);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(row.document));
    EXPECT_EQ(row.question(document.document_element()), row.answer);
  }
  // A null node, such as the root of an empty document, must answer no to every question.
  for (Question question :
       {&hasCANChannels, &hasCANFDChannels, &hasUARTChannels, &hasNMEAChannels, &hasConnectorBlockTeds})
    EXPECT_FALSE(question(pugi::xml_node()));
}

}  // namespace
}  // namespace korva_test
