// The listing merge of a board: which listing entry and subtypes it takes,
// the unknown board, the identification it adds, its peripherals, the
// inspection copy and the reuse of a board's merge result.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "BoardPropertyXML.h"
#include "BuildInfo.h"
#include "DataFolders.h"
#include "E2PromFacet.h"
#include "ListingMerge.h"
#include "description_fixture.h"
#include "korva_test/captured_dev_log.h"
#include "xpugi/serialize.h"

namespace korva_test {
namespace {

constexpr std::uint32_t kModel = 0x02000005u;

// Two keys of one base model: connector 3 has the variant D9, connector 4
// none.
constexpr const char* kMergeKeys =
    "<Key2Name>"
    "<KEY BaseModel='02000005' ConModel='00000003' FeatureSet='00000000' BaseVersion='00000'>"
    "<FamilyName>KORVA</FamilyName><Type>AI8</Type><ConBv>D9</ConBv></KEY>"
    "<KEY BaseModel='02000005' ConModel='00000004' FeatureSet='00000000' BaseVersion='00000'>"
    "<FamilyName>KORVA</FamilyName><Type>AI8</Type></KEY>"
    "</Key2Name>";

// Each subtype names itself in the element it overrides: Base for the base
// subtypes, Con for the connector subtypes, Variant for the variants.
constexpr const char* kMergeBoard =
    "<Board FamilyName='KORVA' BoardName='AI8' BaseModel='02000005'>"
    "<General><Base>general</Base><Con>general</Con><Variant>general</Variant></General>"
    "<SubType BaseVersion='00010' FeatureSet='00000000'><Base>10</Base></SubType>"
    "<SubType BaseVersion='0x20' FeatureSet='00000000'><Base>20</Base></SubType>"
    "<SubType BaseVersion='00030' FeatureSet='00000000'><Base>30a</Base></SubType>"
    "<SubType BaseVersion=' 30 ' FeatureSet='00000000'><Base>30b</Base></SubType>"
    "<SubType BaseVersion='00010' FeatureSet='00000007'><Base>fs7</Base></SubType>"
    "<SubType BaseVersion='00010' FeatureSet='00000005'><Alias FeatureSet='00000006'/><Base>fs5</Base></SubType>"
    "<SubType BaseVersion='00010' FeatureSet='00000006'><Base>fs6</Base></SubType>"
    "<SubType ConVersion='00002' FeatureSet='00000000'><Con>c2</Con></SubType>"
    "<SubType ConVersion='00002' FeatureSet='00000006'><Con>c2fs6</Con></SubType>"
    "<SubType ConBv=''><Variant>empty</Variant></SubType>"
    "<SubType ConBv='D9'><Variant>D9</Variant></SubType>"
    "</Board>";

constexpr const char* kUnknownBoard =
    "<Board FamilyName='KORVA' BoardName='UNKNOWN' BaseModel='FFFFFFFF'><General><Label>unknown</Label></General>"
    "</Board>";

class ListingMerge : public DescriptionFixture {
 protected:
  void identify(int board, std::uint32_t base, std::uint32_t baseVersion, std::uint32_t con, std::uint32_t conVersion,
                std::uint32_t featureSet) {
    BOARD_TYPE_INFO& t = type(board);
    t.BaseModel = base;
    t.BaseVersion = baseVersion;
    t.ConModel = con;
    t.ConVersion = conVersion;
    t.FeatureSet = featureSet;
  }
  // A merge from scratch: the board's held result is dropped first.
  std::shared_ptr<const pugi::xml_document> mergeAfresh(int board) {
    getBoardMgr().partAt<BoardDocuments>(board)->setMergedListingXML(nullptr);
    return ProcessBoardListing_Merge(board);
  }
  static std::string childText(const std::shared_ptr<const pugi::xml_document>& merged, const char* path) {
    return merged ? merged->document_element().first_element_by_path(path).text().get() : "(no result)";
  }
  static std::string text(const std::shared_ptr<const pugi::xml_document>& document) {
    return document ? xpugi::toString(document->document_element(), false) : "(none)";
  }
  static std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }
};

TEST_F(ListingMerge, PicksTheSubtypesOfVersionsFeatureSetAndVariant) {
  useListing(std::string(kMergeKeys) + "<Listing>" + kMergeBoard + "</Listing>");
  struct Row {
    std::uint32_t baseVersion;
    std::uint32_t con;
    std::uint32_t conVersion;
    std::uint32_t featureSet;
    const char* base;
    const char* connector;
    const char* variant;
  };
  const Row rows[] = {
      {0x15, 3, 2, 0, "10", "c2", "D9"},                // the greatest version not above the board's
      {0x0F, 3, 2, 0, "general", "c2", "D9"},           // below every subtype: none
      {0x25, 3, 2, 0, "20", "c2", "D9"},                // "0x" prefix
      {0x35, 3, 2, 0, "30b", "c2", "D9"},               // one version twice: the later
      {0x15, 3, 1, 0, "10", "general", "D9"},           // no connector subtype
      {0x15, 3, 2, 9, "10", "c2", "D9"},                // no subtype of feature set 9: those of 0
      {0x15, 3, 2, 7, "fs7", "general", "D9"},          // one subtype, no alias
      {0x15, 3, 2, 5, "fs6", "c2fs6", "D9"},            // one subtype with alias: the alias's subtypes
      {0x15, 3, 2, 0xFFFFFFFFu, "fs6", "c2fs6", "D9"},  // FeatureSet ignored: the later of version 10
      {0x15, 4, 2, 0, "10", "c2", "general"},           // no variant: not the subtype of the empty ConBv
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.baseVersion << " con " << row.con << "/" << row.conVersion
                                    << " fs " << row.featureSet);
    identify(0, kModel, row.baseVersion, row.con, row.conVersion, row.featureSet);
    const std::shared_ptr<const pugi::xml_document> merged = mergeAfresh(0);
    ASSERT_TRUE(merged);
    EXPECT_EQ(childText(merged, "Base"), row.base) << text(merged);
    EXPECT_EQ(childText(merged, "Con"), row.connector);
    EXPECT_EQ(childText(merged, "Variant"), row.variant);
  }
}

TEST_F(ListingMerge, AnUnknownBoardIsMergedFromTheUnknownEntry) {
  struct Row {
    const char* boards;
    bool merged;
    const char* record;
  };
  const Row rows[] = {
      {kUnknownBoard, true, "Unable to Locate Key2Name - Trying to obtain Unknown Info as minimum"},
      {"", false, "Board not found within Listing Node"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.boards);
    DocumentCache::ReleaseInstance();
    DocumentCache::forgetProcessBoardListing();
    useListing(std::string(kMergeKeys) + "<Listing>" + kMergeBoard + row.boards + "</Listing>");
    identify(0, 0x12345678u, 0x10, 3, 2, 0);
    CapturedDevLog log(LogDeveloperDebug);
    const std::shared_ptr<const pugi::xml_document> merged = mergeAfresh(0);
    EXPECT_NE(log.all().find("Unable to Locate Key2Name - Trying to obtain Unknown Info as minimum"), std::string::npos)
        << log.all();
    EXPECT_NE(log.all().find(row.record), std::string::npos) << log.all();
    if (!row.merged) {
      EXPECT_FALSE(merged) << text(merged);
      EXPECT_NE(log.all().find(" std::string boardNameParts.sType = 'UNKNOWN',"), std::string::npos);
      EXPECT_NE(log.all().find("Unable to find BoardDetails for given Board"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(merged);
    EXPECT_EQ(childText(merged, "Label"), "unknown");
    // The board's own key, with its real identification.
    const pugi::xml_node key = merged->document_element().first_element_by_path("Key2Name/KEY");
    EXPECT_STREQ(key.attribute("BaseModel").value(), "12345678");
    EXPECT_STREQ(key.attribute("ConVersion").value(), "00002");
    EXPECT_STREQ(key.child_value("DisplayName"), "KORVA-UNKNOWN");
    EXPECT_STREQ(key.child_value("ConBv"), "UNKNOWN");
    EXPECT_STREQ(key.first_element_by_path("InternalId/Archetype").child_value(), "KBT_UNKNOWN");
    EXPECT_STREQ(key.first_element_by_path("InternalId/InternalName").child_value(), "korva-unknown");
  }
}

TEST_F(ListingMerge, ABoardThatHoldsAResultGetsItBackWithoutMerging) {
  useListing(std::string(kMergeKeys) + "<Listing>" + kMergeBoard + "</Listing>");
  identify(1, kModel, 0x15, 3, 2, 0);
  const std::shared_ptr<const pugi::xml_document> first = mergeAfresh(1);
  ASSERT_TRUE(first);
  documents(1).setMergedListingXML(first);

  CapturedDevLog log(LogDeveloperDebug);
  EXPECT_EQ(ProcessBoardListing_Merge(1), first);
  EXPECT_NE(log.all().find(std::string(57, '-') + "Start Merge" + std::string(59, '-')), std::string::npos)
      << log.all();
  for (const char* banner : {"Key2Name -", "BoardFromName -", "Merge1 -", "Merge End"})
    EXPECT_EQ(log.all().find(banner), std::string::npos) << banner;

  // An empty document is no result: the board is merged.
  documents(1).setMergedListingXML(std::make_shared<pugi::xml_document>());
  const std::shared_ptr<const pugi::xml_document> again = ProcessBoardListing_Merge(1);
  ASSERT_TRUE(again);
  EXPECT_EQ(childText(again, "Base"), "10");

  CapturedDevLog errors(LogOnError);
  for (int outside : {-1, 129}) {
    EXPECT_FALSE(ProcessBoardListing_Merge(outside));
    EXPECT_NE(errors.all().find(fmt::format("Invalid BoardNumber  int nBoardNo = {},", outside)), std::string::npos)
        << errors.all();
  }
}

TEST_F(ListingMerge, TheResultCarriesTheIdentificationAndIsSavedForInspection) {
  useListing(std::string("<XMLVersion>7</XMLVersion><BaseRevision>3.1</BaseRevision>") + kMergeKeys + "<Listing>" +
             kMergeBoard + "</Listing>");
  identify(3, kModel, 0x15, 3, 2, 0);
  const std::shared_ptr<const pugi::xml_document> merged = mergeAfresh(3);
  ASSERT_TRUE(merged);
  std::string folder;
  ASSERT_EQ(getSystemXMLFolder(folder), 0);
  const std::string saved = fileText(std::filesystem::path(folder) / "Board3_MergeResult.XML");
  EXPECT_EQ(saved, xpugi::toString(merged->document_element(), false)) << "written unformatted";
  const std::string identification = fmt::format(
      "<XMLVersion>7</XMLVersion><BaseRevision>3.1</BaseRevision><APIVersion>{}</APIVersion>"
      "<BaseModel>02000005</BaseModel><BaseVersion>00015</BaseVersion><ConModel>00000003</ConModel>"
      "<ConVersion>00002</ConVersion><Key2Name Visible=\"false\"><KEY BaseModel=\"02000005\" ConModel=\"00000003\"",
      BuildInfo::revision);
  EXPECT_NE(saved.find(identification), std::string::npos) << saved;
  EXPECT_NE(saved.find("<FamilyName>KORVA</FamilyName><Type>AI8</Type><ConBv>D9</ConBv></KEY></Key2Name>"),
            std::string::npos)
      << saved;
}

TEST_F(ListingMerge, NamePartsWithQuotesStillFindTheirBoard) {
  useListing(
      "<Key2Name><KEY BaseModel='02000005' ConModel='00000003' FeatureSet='00000000' BaseVersion='00000'>"
      "<FamilyName>O'Brien \"X\"</FamilyName><Type>A' or '1'='1</Type><ConBv>D\"9'</ConBv></KEY></Key2Name>"
      "<Listing>"
      "<Board FamilyName='KORVA' BoardName='AI8' BaseModel='02000005'><General><Label>wrong</Label></General></Board>"
      "<Board FamilyName=\"O'Brien &quot;X&quot;\" BoardName=\"A' or '1'='1\" BaseModel='02000005'>"
      "<General><Label>quoted</Label></General><SubType ConBv=\"D&quot;9'\"><Variant>quoted</Variant></SubType>"
      "</Board></Listing>");
  identify(0, kModel, 0x15, 3, 2, 0);
  const std::shared_ptr<const pugi::xml_document> merged = mergeAfresh(0);
  ASSERT_TRUE(merged);
  EXPECT_EQ(childText(merged, "Label"), "quoted");
  EXPECT_EQ(childText(merged, "Variant"), "quoted");
}

TEST_F(ListingMerge, VariablesBuiltInsAndBlocksAreResolved) {
  useListing(std::string(kMergeKeys) +
             "<GlobalUsedListing><Unit>mV</Unit></GlobalUsedListing><Listing>"
             "<Board FamilyName='KORVA' BoardName='AI8' BaseModel='02000005'><General>"
             "<Variable><ChnCnt><AI>2</AI></ChnCnt></Variable>"
             "<Info Count='[Variable:/Variable/ChnCnt/AI]' Unit='[GlobalUsedListing:/GlobalUsedListing/Unit]'"
             " Id='[__API:/__API/Board/board_id]'/>"
             "<Channels><AI BlockCnt='2'/></Channels></General></Board></Listing>");
  korva_seams::appendBuiltInVariables.refill([](int board, pugi::xml_node parent, const pugi::xml_node& key) {
    pugi::xml_node variables = parent.append_child("Board");
    variables.append_child("board_id").text().set(board);
    variables.append_child("type").text().set(key.child_value("Type"));
    return 0;
  });
  identify(1, kModel, 0x15, 3, 2, 0);
  const std::shared_ptr<const pugi::xml_document> merged = mergeAfresh(1);
  ASSERT_TRUE(merged);
  const pugi::xml_node info = merged->document_element().child("Info");
  EXPECT_STREQ(info.attribute("Count").value(), "2") << text(merged);
  EXPECT_STREQ(info.attribute("Unit").value(), "mV");
  EXPECT_STREQ(info.attribute("Id").value(), "1");
  EXPECT_EQ(std::distance(merged->document_element().child("Channels").children().begin(),
                          merged->document_element().child("Channels").children().end()),
            2)
      << text(merged);
  // The built-in variables were made once, from the board's key.
  const std::shared_ptr<pugi::xml_document> variables = documents(1).getBuiltInVariablesXMLShared();
  ASSERT_TRUE(variables);
  EXPECT_EQ(text(variables), "<__API><Board><board_id>1</board_id><type>AI8</type></Board></__API>");
  mergeAfresh(1);
  EXPECT_EQ(documents(1).getBuiltInVariablesXMLShared(), variables) << "a board keeps its built-in variables";
}

// Identical boards are resolved once, and what they get is what a merge
// of their own would give, byte for byte, in the merge result, its saved
// copy and the property document made from it; a board that brings other
// content to the resolution (listing, identification, built-in variables,
// channel configuration) is resolved for itself.
class ListingMergeKeptResults : public ListingMerge {
 protected:
  void SetUp() override {
    ListingMerge::SetUp();
    forgetResolvedMergeResults();
    useUnit("mV");
    korva_seams::appendBuiltInVariables.refill([this](int board, pugi::xml_node parent, const pugi::xml_node& key) {
      pugi::xml_node variables = parent.append_child("Board");
      const std::string type = key.child_value("Type");
      variables.append_child("type").text().set(builtInsNameTheBoard_ ? fmt::format("{}-{}", type, board).c_str()
                                                                      : type.c_str());
      return 0;
    });
    for (int board = 0; board < 2; ++board) {
      identify(board, kModel, 0x15, 3, 2, 0);
      useGain(board, 5);
    }
  }
  void TearDown() override {
    forgetResolvedMergeResults();
    ListingMerge::TearDown();
  }
  void useGain(int board, int gain) {
    this->documents(board).setModularChannelConfigXML(
        parseDocument(fmt::format("<Config><Gain>{}</Gain></Config>", gain).c_str()));
  }
  // The listing in use, with this unit in its GlobalUsedListing; with
  // `referToBoard` its Info takes the board's built-in type and gain.
  void useUnit(const char* unit, bool referToBoard = true) {
    DocumentCache::ReleaseInstance();
    DocumentCache::forgetProcessBoardListing();
    useListing(fmt::format(
        "{}<GlobalUsedListing><Unit>{}</Unit></GlobalUsedListing>"
        "<PropertyTemplate><BoardProperty><Properties Version='1'>"
        "<Made Base='[XMLMergeResult:/Properties/Base]' Unit='[XMLMergeResult:/Properties/Info/@Unit]'/>"
        "</Properties></BoardProperty></PropertyTemplate><Listing>"
        "<Board FamilyName='KORVA' BoardName='AI8' BaseModel='02000005'><General>"
        "<Variable><ChnCnt><AI>2</AI></ChnCnt></Variable><Base>general</Base>"
        "<Info Count='[Variable:/Variable/ChnCnt/AI]' Unit='[GlobalUsedListing:/GlobalUsedListing/Unit]'"
        "{}/>"
        "<Channels><AI BlockCnt='2'/></Channels></General>"
        "<SubType BaseVersion='00010' FeatureSet='00000000'><Base>10</Base></SubType>"
        "<SubType BaseVersion='00020' FeatureSet='00000000'><Base>20</Base></SubType>"
        "</Board></Listing>",
        kMergeKeys, unit, referToBoard ? " Type='[__API:/__API/Board/type]' Gain='[ChannelConfig:/Config/Gain]'" : ""));
  }
  // What a board's merge gives: the result, its saved copy and the
  // property document made from it.
  struct Outcome {
    std::string merged, saved, properties;
    bool operator==(const Outcome&) const = default;
    friend void PrintTo(const Outcome& o, std::ostream* os) { *os << o.merged << "\n" << o.properties; }
  };
  Outcome mergeAndDescribe(int board) {
    // A board keeps its built-in variables: each merge makes them anew.
    getBoardMgr().partAt<BoardDocuments>(board)->releaseDocuments();
    const std::shared_ptr<const pugi::xml_document> merged = mergeAfresh(board);
    if (!merged) return {"(no result)", "", ""};
    std::string folder;
    EXPECT_EQ(getSystemXMLFolder(folder), 0);
    getBoardMgr().partAt<BoardDocuments>(board)->setMergedListingXML(merged);
    return {text(merged), fileText(std::filesystem::path(folder) / fmt::format("Board{}_MergeResult.XML", board)),
            text(GenerateBoardPropertyXML(board, 1))};
  }
  // Each board merged with nothing kept from an earlier merge.
  std::vector<Outcome> mergedAlone() {
    std::vector<Outcome> outcomes;
    for (int board = 0; board < 2; ++board) {
      forgetResolvedMergeResults();
      outcomes.push_back(mergeAndDescribe(board));
    }
    forgetResolvedMergeResults();
    return outcomes;
  }
  std::vector<Outcome> mergedOneAfterTheOther() {
    std::vector<Outcome> outcomes;
    for (int board = 0; board < 2; ++board) outcomes.push_back(mergeAndDescribe(board));
    return outcomes;
  }

  bool builtInsNameTheBoard_ = false;
};

TEST_F(ListingMergeKeptResults, IdenticalBoardsGetTheResultOfTheirOwnMerge) {
  const std::vector<Outcome> alone = mergedAlone();
  ASSERT_NE(alone[0].merged.find("<Base>10</Base>"), std::string::npos) << alone[0].merged;
  ASSERT_NE(alone[0].merged.find("Count=\"2\" Unit=\"mV\" Type=\"AI8\" Gain=\"5\""), std::string::npos)
      << alone[0].merged;
  ASSERT_NE(alone[0].properties.find("<Made Base=\"10\" Unit=\"mV\""), std::string::npos) << alone[0].properties;
  ASSERT_EQ(alone[0].saved, alone[0].merged);

  const std::vector<Outcome> together = mergedOneAfterTheOther();
  EXPECT_EQ(resolvedMergeResultsKept(), 1u) << "the second board was resolved from the first";
  for (int board = 0; board < 2; ++board) {
    EXPECT_EQ(together[board].merged, alone[board].merged) << board;
    EXPECT_EQ(together[board].saved, alone[board].saved) << board;
    EXPECT_EQ(together[board].properties, alone[board].properties) << board;
  }
  // The second board shares the first one's result instead of a copy of it.
  EXPECT_EQ(getBoardMgr().partAt<BoardDocuments>(1)->getMergedListingXMLShared(),
            getBoardMgr().partAt<BoardDocuments>(0)->getMergedListingXMLShared());
}

TEST_F(ListingMergeKeptResults, OtherContentIsResolvedForItself) {
  struct Change {
    const char* what;
    std::function<void()> apply;
    const char* inSecondResult;
  };
  const Change changes[] = {
      {"base version", [this] { identify(1, kModel, 0x25, 3, 2, 0); }, "<Base>20</Base>"},
      {"built-in variables", [this] { builtInsNameTheBoard_ = true; }, "Type=\"AI8-1\""},
      {"channel configuration", [this] { useGain(1, 7); }, "Gain=\"7\""},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    const std::vector<Outcome> alone = mergedAlone();
    const std::vector<Outcome> together = mergedOneAfterTheOther();
    EXPECT_EQ(resolvedMergeResultsKept(), 2u);
    EXPECT_EQ(together, alone);
    EXPECT_NE(together[1].merged.find(change.inSecondResult), std::string::npos) << together[1].merged;
    // Back to two identical boards for the next change.
    identify(1, kModel, 0x15, 3, 2, 0);
    builtInsNameTheBoard_ = false;
    useGain(1, 5);
    forgetResolvedMergeResults();
  }

  // A listing read anew with other content: a board of the same
  // identification is resolved against it.
  mergedOneAfterTheOther();
  useUnit("V");
  const std::vector<Outcome> afterReading = mergedOneAfterTheOther();
  EXPECT_EQ(resolvedMergeResultsKept(), 2u);
  EXPECT_NE(afterReading[0].merged.find("Unit=\"V\""), std::string::npos) << afterReading[0].merged;
  EXPECT_EQ(afterReading, mergedAlone());
}

// A listing that never refers to the board's built-in variables or channel
// configuration resolves alike whatever they hold: boards that differ in
// them share one kept result, and each gets what its own merge gives.
TEST_F(ListingMergeKeptResults, BoardDocumentsTheListingDoesNotConsultDoNotPartTheResults) {
  useUnit("mV", false);
  builtInsNameTheBoard_ = true;
  useGain(1, 7);
  const std::vector<Outcome> alone = mergedAlone();
  ASSERT_NE(alone[0].merged.find("Count=\"2\" Unit=\"mV\""), std::string::npos) << alone[0].merged;
  ASSERT_EQ(alone[1].merged.find("Type="), std::string::npos) << alone[1].merged;
  const std::vector<Outcome> together = mergedOneAfterTheOther();
  EXPECT_EQ(resolvedMergeResultsKept(), 1u) << "the second board was resolved from the first";
  EXPECT_EQ(together, alone);

  // The same boards with a listing that consults them: one result each.
  forgetResolvedMergeResults();
  useUnit("mV", true);
  const std::vector<Outcome> consulting = mergedOneAfterTheOther();
  EXPECT_EQ(resolvedMergeResultsKept(), 2u);
  EXPECT_EQ(consulting, mergedAlone());
  EXPECT_NE(consulting[1].merged.find("Type=\"AI8-1\" Gain=\"7\""), std::string::npos) << consulting[1].merged;
}

class ListingMergePeripherals : public ListingMerge {
 protected:
  void SetUp() override {
    ListingMerge::SetUp();
    useListing(std::string(kMergeKeys) +
               "<Listing><Board FamilyName='KORVA' BoardName='AI8' BaseModel='02000005'><General>"
               "<Base>general</Base><Other>kept</Other><BoardSetup><PeripheralSupport/></BoardSetup>"
               "</General></Board></Listing>");
    identify(0, kModel, 0x15, 3, 2, 0);
    auto listing = parseDocument(
        "<Peripherals><Listing>"
        "<PeripheralDevice Model='0000ABCD'><ExtType><Base>extended</Base></ExtType><EEPROM><Id>abcd</Id></EEPROM>"
        "</PeripheralDevice>"
        "<PeripheralDevice Model='0000BEEF'><EEPROM><Id>beef</Id></EEPROM></PeripheralDevice>"
        "</Listing></Peripherals>");
    korva_seams::peripheralListing.refill([listing](std::shared_ptr<const pugi::xml_document>& document) {
      document = listing;
      return 0;
    });
  }
  std::vector<E2PromDataProcessorEntry>& entries() { return facets(0).facet<E2PromFacet>().dataProcessors(); }
};

TEST_F(ListingMergePeripherals, ListedDevicesAddTheirContentAndExtensions) {
  entries() = {{0xABCDu, "listed, no content", nullptr},
               {0x1234u, "not listed", nullptr},
               {0xBEEFu, "own content", parseDocument("<EEPROM><Id>own</Id></EEPROM>")}};
  const std::shared_ptr<const pugi::xml_document> merged = mergeAfresh(0);
  ASSERT_TRUE(merged);
  const pugi::xml_node root = merged->document_element();
  EXPECT_EQ(childText(merged, "Base"), "extended") << "the device's fragment overrides the board's";
  EXPECT_EQ(childText(merged, "Other"), "kept");
  std::vector<std::string> contents;
  for (const pugi::xml_node peripherals : root.children("Peripherals"))
    contents.push_back(peripherals.first_element_by_path("EEPROM/Id").text().get());
  EXPECT_EQ(contents, (std::vector<std::string>{"abcd", "own"})) << text(merged);
  // The identification survived the rebuild around the fragment.
  EXPECT_STREQ(root.first_element_by_path("Key2Name/KEY").attribute("ConModel").value(), "00000003");
  // A listed device without content took the listing's default.
  ASSERT_TRUE(entries()[0].document);
  EXPECT_EQ(text(entries()[0].document), "<EEPROM><Id>abcd</Id></EEPROM>");
  EXPECT_FALSE(entries()[1].document);
}

// The devices are each board's own: a second board of the same listing
// entry and identification gets its devices, not those of the first.
TEST_F(ListingMergePeripherals, BoardsOfOneEntryGetTheirOwnDevices) {
  identify(1, kModel, 0x15, 3, 2, 0);
  entries() = {{0xABCDu, "listed, no content", nullptr}};
  facets(1).facet<E2PromFacet>().dataProcessors() = {
      {0xBEEFu, "own content", parseDocument("<EEPROM><Id>own</Id></EEPROM>")}};
  const std::shared_ptr<const pugi::xml_document> first = mergeAfresh(0);
  const std::shared_ptr<const pugi::xml_document> second = mergeAfresh(1);
  EXPECT_EQ(childText(first, "Peripherals/EEPROM/Id"), "abcd") << text(first);
  EXPECT_EQ(childText(first, "Base"), "extended");
  EXPECT_EQ(childText(second, "Peripherals/EEPROM/Id"), "own") << text(second);
  EXPECT_EQ(childText(second, "Base"), "general");
}

TEST_F(ListingMergePeripherals, WithoutThePeripheralListingDevicesAreSkipped) {
  korva_seams::peripheralListing.clear();
  entries() = {{0xABCDu, "listed", nullptr}};
  const std::shared_ptr<const pugi::xml_document> merged = mergeAfresh(0);
  ASSERT_TRUE(merged);
  EXPECT_FALSE(merged->document_element().child("Peripherals"));
  EXPECT_EQ(childText(merged, "Base"), "general");
}

}  // namespace
}  // namespace korva_test
