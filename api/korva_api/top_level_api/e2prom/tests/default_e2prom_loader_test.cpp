// The default EEPROM documents of the board listing: which default a model
// and version find, and what the loaders store into a board object (the
// resolved copy, the simulated feature set, the all-safe features, the
// source kinds) or refuse to store.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ApiErrorCodes.h"
#include "DefaultE2PromLoader.h"
#include "DocumentCache.h"
#include "E2PromXML.h"
#include "KorvaBoard.h"
#include "XMLSupport.h"
#include "board_fixture.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"

namespace korva_test {
namespace {

// Every default carries a "Tag" in its BoardInfo that tells it apart.
constexpr const char* kDefaultsListing = R"(<BoardListing>
  <GlobalUsedListing>
    <BoardFeatures>
      <AllSafe><Feature Name="Safe"/></AllSafe>
      <Full><Feature Name="Full"/></Full>
    </BoardFeatures>
  </GlobalUsedListing>
  <BaseEEPromDefault>
    <BaseEEPROM><BoardInfo><BaseModel>00000001</BaseModel><BaseVersion>3</BaseVersion><Tag>v3</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000001</BaseModel><BaseVersion>5</BaseVersion><Tag>v5</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000001</BaseModel><BaseVersion>4</BaseVersion><Tag>v4</Tag></BoardInfo></BaseEEPROM>

    <BaseEEPROM><BoardInfo><BaseModel>00000002</BaseModel><BaseVersion>3</BaseVersion><Tag>three</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000002</BaseModel><BaseVersion>5</BaseVersion><Tag>first</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000002</BaseModel><BaseVersion>0x5</BaseVersion><Tag>second</Tag></BoardInfo></BaseEEPROM>

    <BaseEEPROM><BoardInfo><BaseModel>00000003</BaseModel><BaseVersion>0x0 9</BaseVersion><Tag>space</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000003</BaseModel><BaseVersion>0x00007</BaseVersion><Tag>hex7</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000003</BaseModel><BaseVersion>0x1G</BaseVersion><Tag>letterG</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000003</BaseModel><BaseVersion> 8</BaseVersion><Tag>leading</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000003</BaseModel><BaseVersion>1FFFFFFFF</BaseVersion><Tag>wide</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000003</BaseModel><BaseVersion>0x</BaseVersion><Tag>bare</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000003</BaseModel><Tag>none</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000003</BaseModel><BaseVersion>6
    </BaseVersion><Tag>trailing</Tag></BoardInfo></BaseEEPROM>

    <BaseEEPROM><BoardInfo><BaseModel>00000004</BaseModel><BaseVersion>0</BaseVersion><Tag>zero</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000005</BaseModel><BaseVersion>0</BaseVersion><Tag>zero</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>00000005</BaseModel><BaseVersion>2</BaseVersion><Tag>two</Tag></BoardInfo></BaseEEPROM>

    <BaseEEPROM><BoardInfo><BaseModel>8200000C</BaseModel><BaseVersion>1</BaseVersion><Tag>upper</Tag></BoardInfo></BaseEEPROM>
    <BaseEEPROM><BoardInfo><BaseModel>8200000d</BaseModel><BaseVersion>1</BaseVersion><Tag>lower</Tag></BoardInfo></BaseEEPROM>

    <BaseEEPROM>
      <BoardInfo><BaseModel>4E000001</BaseModel><BaseVersion>1</BaseVersion><Tag>full</Tag>
        <SelfCal><FeatureSet>00000003</FeatureSet></SelfCal></BoardInfo>
      <Variable><Board><Label>Probe</Label></Board></Variable>
      <BoardFeatures><Fixed/><ImportFrom src="GlobalUsedListing:BoardFeatures/Full"/><Tail/></BoardFeatures>
      <Channel Name="[Variable:Board/Label]"/>
      <SelfCal><Gain>1</Gain></SelfCal>
    </BaseEEPROM>
    <BaseEEPROM>
      <BoardInfo><BaseModel>4E000002</BaseModel><BaseVersion>1</BaseVersion><Tag>noimport</Tag>
        <SelfCal><FeatureSet>00000003</FeatureSet></SelfCal></BoardInfo>
      <BoardFeatures><Fixed/></BoardFeatures>
      <SelfCal><Gain>1</Gain></SelfCal>
    </BaseEEPROM>
    <BaseEEPROM>
      <BoardInfo><BaseModel>4E000003</BaseModel><BaseVersion>1</BaseVersion><Tag>noselfcal</Tag>
        <SelfCal><FeatureSet>00000003</FeatureSet></SelfCal></BoardInfo>
      <BoardFeatures><ImportFrom src="GlobalUsedListing:BoardFeatures/Full"/></BoardFeatures>
    </BaseEEPROM>
  </BaseEEPromDefault>
  <ConEEPromDefault>
    <ConEEPROM><BoardInfo><ConModel>00000010</ConModel><ConVersion>2</ConVersion><Tag>con2</Tag></BoardInfo></ConEEPROM>
    <ConEEPROM><BoardInfo><ConModel>00000010</ConModel><ConVersion>1</ConVersion><Tag>con1</Tag></BoardInfo></ConEEPROM>
  </ConEEPromDefault>
</BoardListing>)";

// The listing gives this model an import, a Variable element for the Channel name, and a SelfCal
// element both inside BoardInfo and at the top level, so one load exercises resolving and
// splitting together.
constexpr std::uint32_t kFullModel = 0x4E000001u;
// BoardFeatures of this default holds just Fixed and no ImportFrom. The plain load accepts that,
// but the safe load has nothing to redirect to the safe features and refuses it.
constexpr std::uint32_t kNoImportModel = 0x4E000002u;
// Without a top-level SelfCal there is nothing to split off, so the BoardInfo/SelfCal part stays
// in the base document.
constexpr std::uint32_t kNoSelfCalModel = 0x4E000003u;

// Takes the document element, whether BaseEEPROM or ConEEPROM, and reads its marker. An empty
// document yields null nodes all the way down and so an empty text, which lets the table below use
// "" for a default that was not found.
std::string tagOfDefault(const pugi::xml_node& found) {
  return xpugi::getText(found.first_child().child("BoardInfo").child("Tag"));
}

// The path is relative to the document element, so "Source" means a child of the root. A null
// document gives an empty text, so a board that stored nothing shows up as a failed comparison
// instead of a crash.
std::string textAt(const std::shared_ptr<pugi::xml_document>& document, const char* path) {
  return document ? xpugi::getText(selectXPathNode(document->document_element(), path)) : std::string();
}

class DefaultE2PromLoaderTest : public BoardFixture {
 protected:
  // The base fixture comes first. The listing kept for the process is dropped here as well as in
  // TearDown, so that a listing left by an earlier test cannot answer instead of the one this test
  // installs.
  void SetUp() override {
    BoardFixture::SetUp();
    library_ = root() / "library";
    std::filesystem::create_directories(library_);
    DocumentCache::forgetProcessBoardListing();
  }
  void TearDown() override {
    DocumentCache::ReleaseInstance();
    DocumentCache::forgetProcessBoardListing();
    BoardFixture::TearDown();
  }
  // The board listing of a fresh library folder, read by a fresh cache.
  void installListing(const char* text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the cache is created and reads it.
    std::ofstream(library_ / "BoardListing.xml", std::ios::binary) << text;
    DocumentCache::CreateInstance(library_.string());
    // A failed ASSERT leaves this helper but not the test that called it, which then runs on
    // without a listing.
    ASSERT_NE(getBoardListingDocument(), nullptr);
  }
  // Board 0 with the identification words of its record.
  KorvaBoard& boardOfModel(std::uint32_t model, std::uint32_t version = 1, std::uint32_t featureSet = 0xFFFFFFFFu) {
    // The values stay in the global record, so a later plain board(0) in the same test still has
    // the model, version and feature set given here. The default feature set 0xFFFFFFFF counts as
    // none. Documents the board already holds are not cleared.
    g_boardProps[0].TypeInfo.BaseModel = model;
    g_boardProps[0].TypeInfo.BaseVersion = version;
    g_boardProps[0].TypeInfo.FeatureSet = featureSet;
    return board(0);
  }
  // Tests compare this text before and after a load to show that the loaders worked on a copy and
  // left the shared listing unchanged.
  std::string listingText() const { return xpugi::toString(*getBoardListingDocument(), false); }

  DefaultE2PromLoader loader;
  std::filesystem::path library_;
};

TEST_F(DefaultE2PromLoaderTest, TheWantedVersionElseTheFirstOfTheHighestIsFound) {
  installListing(kDefaultsListing);
  // An exact version wins even when it need not match: model 00000001 wanted as 0x00004 finds v4,
  // not v5. Without one, the highest listed version is taken even if it lies above the wanted one:
  // model 00000005 has versions 0 and 2, and wanted as 1 it gives "two".
  const struct {
    const char* model;
    const char* version;
    bool matchVersion;
    const char* tag;  // empty: nothing found
  } cases[] = {
      {"00000001", "6", false, "v5"},           // 3, 5, 4: the highest below the wanted one
      {"00000001", "6", true, ""},              // no exact version
      {"00000001", "4", true, "v4"},            // the exact version, also when a higher one is listed
      {"00000001", "0x00004", false, "v4"},     // the wanted version is hexadecimal text as well
      {"00000001", "x4", false, ""},            // and must be a number
      {"00000002", "9", false, "first"},        // two of the highest version: the first
      {"00000002", "5", true, "first"},         // "5" and "0x5" are the same version
      {"00000003", "7", true, "hex7"},          // "0x00007" counts as 7
      {"00000003", "6", true, "trailing"},      // white space at the end is dropped
      {"00000003", "9", true, ""},              // "0x0 9" is no number
      {"00000003", "8", true, ""},              // nor is " 8"
      {"00000003", "1G", false, ""},            // nor "1G", wanted
      {"00000003", "FFFFFFFF", false, "hex7"},  // passed over: 1G, " 8", "0x0 9", 1FFFFFFFF, "0x", none
      {"00000004", "1", false, ""},             // version 0 is never a candidate
      {"00000004", "0", true, "zero"},          // but an exact match
      {"00000005", "1", false, "two"},
      {"00000005", "00000", true, "zero"},
      {"0000000F", "1", false, ""},  // no default of the model
      {"8200000c", "1", false, ""},  // the model text is compared as it stands
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.version + (c.matchVersion ? " matching" : ""));
    // Each row gets a document of its own, so the content found by one row cannot pass for the
    // result of the next.
    pugi::xml_document found;
    // The empty tag doubles as the expected return value: a row with "" must return false, and any
    // other row true.
    EXPECT_EQ(loader.findBaseEEPromDefault(c.model, c.version, c.matchVersion, found), *c.tag != '\0');
    EXPECT_EQ(tagOfDefault(found), c.tag);
  }
}

TEST_F(DefaultE2PromLoaderTest, ConnectorDefaultsAreFoundByTheirOwnModelAndVersion) {
  installListing(kDefaultsListing);
  pugi::xml_document found;
  // Version 7 is not listed, so the higher of 2 and 1 is taken. It stands first in the listing, so
  // the exact search for version 1 below has to go past it.
  EXPECT_TRUE(loader.findConEEPromDefault("00000010", "7", false, found));
  EXPECT_EQ(tagOfDefault(found), "con2");
  pugi::xml_document exact;
  EXPECT_TRUE(loader.findConEEPromDefault("00000010", "1", true, exact));
  EXPECT_EQ(tagOfDefault(exact), "con1");
  // The base defaults are no connector defaults.
  pugi::xml_document none;
  // Model 00000001 with version 5 does exist among the base defaults, so this lookup would succeed
  // if the two sections were searched together.
  EXPECT_FALSE(loader.findConEEPromDefault("00000001", "5", false, none));
  EXPECT_FALSE(none.first_child());
}

TEST_F(DefaultE2PromLoaderTest, AModelTextWithAQuoteFindsNothing) {
  installListing(kDefaultsListing);
  pugi::xml_document found;
  // Pasted between single quotes into an XPath condition, this text would make the condition true
  // for every default, and the lone quote below would break the expression. Both have to end as a
  // plain miss that leaves the document empty.
  EXPECT_FALSE(loader.findBaseEEPromDefault("x' or '1'='1", "5", false, found));
  EXPECT_FALSE(loader.findBaseEEPromDefault("'", "5", false, found));
  EXPECT_FALSE(found.first_child());
}

TEST_F(DefaultE2PromLoaderTest, TheBoardIsLookedUpByItsModelInEightUpperCaseDigits) {
  installListing(kDefaultsListing);
  pugi::xml_document upper;
  // The board holds its model as a number, so the loader makes the text that is compared with the
  // listing. Since that comparison is by character, the case of the hexadecimal letters decides
  // whether a default is found.
  EXPECT_TRUE(loader.FindDefaultBaseEEPromXML(boardOfModel(0x8200000Cu), true, upper));
  EXPECT_EQ(tagOfDefault(upper), "upper");
  // The listing writes 8200000D in lower case.
  pugi::xml_document lower;
  EXPECT_FALSE(loader.FindDefaultBaseEEPromXML(boardOfModel(0x8200000Du), false, lower));
  // Model 1 as "00000001", version 6 as "00006".
  pugi::xml_document padded;
  EXPECT_TRUE(loader.FindDefaultBaseEEPromXML(boardOfModel(1, 6), false, padded));
  EXPECT_EQ(tagOfDefault(padded), "v5");
}

TEST_F(DefaultE2PromLoaderTest, WithoutListingOrSectionNothingIsFound) {
  pugi::xml_document found;
  // This call has to come before installListing, because it checks the lookup while no cache
  // instance exists.
  EXPECT_FALSE(loader.findBaseEEPromDefault("00000001", "5", false, found));  // no cache at all
  // This listing parses, but it has no BaseEEPromDefault section, so the miss below comes from the
  // section and not from a missing document.
  installListing("<BoardListing><ConEEPromDefault/></BoardListing>");
  EXPECT_FALSE(loader.findBaseEEPromDefault("00000001", "5", false, found));
  EXPECT_EQ(loader.loadIntoBoard(boardOfModel(1, 5), false, false), ERROR_BASEEEPROM_FILE_NULL);
  // The record still holds model 1 and version 5 from the call above, so both loaders are asked
  // for the same default and fail alike.
  EXPECT_EQ(loader.loadSafeDefaultIntoBoard(board(0)), ERROR_BASEEEPROM_FILE_NULL);
  EXPECT_EQ(board(0).getBaseE2PromXML(), nullptr);
}

TEST_F(DefaultE2PromLoaderTest, TheStoredDefaultIsResolvedSplitAndMarkedWithItsSource) {
  installListing(kDefaultsListing);
  const struct {
    bool simulated;
    std::int32_t kind;
    const char* source;
  } cases[] = {{false, E2PromSourceDefault, "Default"}, {true, E2PromSourceSimulation, "Simulation"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // The loaders refuse a board that already holds a base document, so both documents are
    // cleared, or the second row would end in ERR_INTERNAL_ERROR.
    board(0).setBaseE2PromXML(nullptr, 0);
    board(0).setSelfCalE2PromXML(nullptr, 0);
    ASSERT_EQ(loader.loadIntoBoard(boardOfModel(kFullModel), c.simulated, true), ERR_NONE);
    const auto base = board(0).getBaseE2PromXML();
    const auto selfCal = board(0).getSelfCalE2PromXML();
    ASSERT_TRUE(base && selfCal);
    // The source is kept twice: as a number in the board object and as a Source element in each of
    // the two documents. All three must agree.
    EXPECT_EQ(board(0).getBaseE2PromXMLSource(), c.kind);
    EXPECT_EQ(textAt(base, "Source"), c.source);
    EXPECT_EQ(textAt(selfCal, "Source"), c.source);
    // The imports of the copy are resolved from its Variable element and
    // the listing's GlobalUsedListing.
    EXPECT_EQ(xpugi::toString(base->document_element().child("BoardFeatures"), false),
              "<BoardFeatures><Fixed/><Feature Name=\"Full\"/><Tail/></BoardFeatures>");
    // The listing writes this attribute as "[Variable:Board/Label]". The lookup goes to the
    // Variable element of the same default, where Board/Label holds "Probe".
    EXPECT_EQ(xpugi::getAttributeValue(base->document_element().child("Channel"), "Name"), "Probe");
    // The self-calibration parts went to their own document.
    EXPECT_FALSE(base->document_element().child("SelfCal"));
    // BoardInfo has a SelfCal child of its own that carries the feature set. It leaves the base
    // together with the top-level element, while the rest of BoardInfo stays behind.
    EXPECT_FALSE(selectXPathNode(base->document_element(), "BoardInfo/SelfCal"));
    EXPECT_EQ(textAt(selfCal, "SelfCal/Gain"), "1");
    // The split-off document keeps the root name of the base, so paths such as BoardInfo/SelfCal
    // are written the same way for both.
    EXPECT_EQ(std::string(selfCal->document_element().name()), "BaseEEPROM");
  }
}

TEST_F(DefaultE2PromLoaderTest, ASimulatedBoardGivesTheDefaultItsFeatureSet) {
  installListing(kDefaultsListing);
  const struct {
    std::uint32_t model;
    bool simulated;
    std::uint32_t featureSet;
    bool inBase;  // where BoardInfo/SelfCal ends up
    // The feature set is written as eight upper-case hexadecimal digits: 42 is 0x2A and becomes
    // "0000002A". The second row loads the same model as the first and must find "00000003" again,
    // so the value written for one load may not remain in the default shared by later loads.
    const char* expected;
  } cases[] = {
      {kFullModel, true, 42, false, "0000002A"},
      {kFullModel, true, 0xFFFFFFFFu, false, "00000003"},  // no feature set: the listing's stays
      {kFullModel, false, 42, false, "00000003"},          // only in simulation
      {kNoSelfCalModel, true, 42, true, "0000002A"},       // no top-level SelfCal: it stays in the base
      {kNoSelfCalModel, true, 0xABCDEF01u, true, "ABCDEF01"},
  };
  const std::string listingBefore = listingText();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    board(0).setBaseE2PromXML(nullptr, 0);
    board(0).setSelfCalE2PromXML(nullptr, 0);
    ASSERT_EQ(loader.loadIntoBoard(boardOfModel(c.model, 1, c.featureSet), c.simulated, false), ERR_NONE);
    // The split moves BoardInfo/SelfCal into the self-calibration document just when the default
    // has a top-level SelfCal, so the row says which document to read.
    const auto holder = c.inBase ? board(0).getBaseE2PromXML() : board(0).getSelfCalE2PromXML();
    EXPECT_EQ(textAt(holder, "BoardInfo/SelfCal/FeatureSet"), c.expected);
  }
  // The change is made in the copy only.
  EXPECT_EQ(listingText(), listingBefore);
}

TEST_F(DefaultE2PromLoaderTest, TheSafeDefaultTakesTheAllSafeFeatures) {
  installListing(kDefaultsListing);
  const std::string listingBefore = listingText();
  // The wanted version 9 is not listed for this model, and still the load succeeds: the safe
  // loader falls back to the highest version and does not insist on a match.
  ASSERT_EQ(loader.loadSafeDefaultIntoBoard(boardOfModel(kFullModel, 9)), ERR_NONE);  // version 1 is the highest
  const auto base = board(0).getBaseE2PromXML();
  ASSERT_TRUE(base);
  EXPECT_EQ(board(0).getBaseE2PromXMLSource(), E2PromSourceSafeDefault);
  EXPECT_EQ(textAt(base, "Source"), "SafeDefault");
  EXPECT_EQ(textAt(board(0).getSelfCalE2PromXML(), "Source"), "SafeDefault");
  // The import moved to the end of BoardFeatures and took the safe set.
  EXPECT_EQ(xpugi::toString(base->document_element().child("BoardFeatures"), false),
            "<BoardFeatures><Fixed/><Tail/><Feature Name=\"Safe\"/></BoardFeatures>");
  // Redirecting the import changes both its place and its source, so this makes sure that the
  // change did not reach the listing itself.
  EXPECT_EQ(listingText(), listingBefore);
}

TEST_F(DefaultE2PromLoaderTest, ImportAllSafeFeaturesNeedsAnImport) {
  installListing(kDefaultsListing);
  pugi::xml_document document;
  ASSERT_TRUE(loader.findBaseEEPromDefault("4E000002", "1", true, document));
  const std::string before = xpugi::toString(document, false);
  // The second argument says whether a missing import is acceptable. With true the call succeeds
  // and changes nothing, with false it reports failure. The text comparison below covers both
  // calls.
  EXPECT_TRUE(loader.importAllSafeFeatures(document, true));  // skipped
  EXPECT_FALSE(loader.importAllSafeFeatures(document, false));
  EXPECT_EQ(xpugi::toString(document, false), before);
  pugi::xml_document empty;
  // A document without a root element is a failure here, and for resolveImports as well, not an
  // import that may be skipped.
  EXPECT_FALSE(loader.importAllSafeFeatures(empty, false));
  EXPECT_FALSE(loader.resolveImports(empty));

  // The import keeps its other attributes and gets a "src" when it had none.
  pugi::xml_document withoutSource;
  ASSERT_TRUE(withoutSource.load_string("<D><BoardFeatures><ImportFrom mode='m'/><Tail/></BoardFeatures></D>"));
  EXPECT_TRUE(loader.importAllSafeFeatures(withoutSource, false));
  // The import is moved behind Tail and its source points to the AllSafe set, but it is not
  // resolved yet. The element itself is replaced by features when resolveImports runs later.
  EXPECT_EQ(xpugi::toString(withoutSource, false),
            "<D><BoardFeatures><Tail/><ImportFrom mode=\"m\" src=\"GlobalUsedListing:BoardFeatures/AllSafe\"/>"
            "</BoardFeatures></D>");

  // So the safe default of such a model is refused and nothing stored,
  // while its plain default loads.
  EXPECT_EQ(loader.loadSafeDefaultIntoBoard(boardOfModel(kNoImportModel)), ERROR_BASEEEPROM_FILE_NULL);
  // The missing import is noticed before anything is stored, so the board is still empty and the
  // plain load below is not turned away as a second load.
  EXPECT_EQ(board(0).getBaseE2PromXML(), nullptr);
  EXPECT_EQ(board(0).getSelfCalE2PromXML(), nullptr);
  // Uses the model set by the refused call above, since boardOfModel wrote it into the record of
  // board 0.
  EXPECT_EQ(loader.loadIntoBoard(board(0), false, true), ERR_NONE);
}

TEST_F(DefaultE2PromLoaderTest, ABoardThatHoldsABaseDocumentIsLeftAlone) {
  installListing(kDefaultsListing);
  KorvaBoard& held = boardOfModel(kFullModel, 1, 42);
  // Both documents differ from anything in the listing and carry the source kind of the EEPROM, so
  // a replaced document or a changed kind would show.
  held.setBaseE2PromXML(parseDocument("<Base><Mine/></Base>"), E2PromSourceE2Prom);
  held.setSelfCalE2PromXML(parseDocument("<Base><SelfCal/></Base>"), E2PromSourceE2Prom);
  // The pointers reveal a document that was exchanged, and the texts taken below reveal one that
  // was edited in place. Either check alone would miss the other case.
  const auto base = held.getBaseE2PromXML();
  const auto selfCal = held.getSelfCalE2PromXML();
  const std::string baseText = xpugi::toString(*base, false);
  const std::string selfCalText = xpugi::toString(*selfCal, false);
  // A simulated load with feature set 42 is the case that would write into BoardInfo/SelfCal, so
  // it is tried on the held documents first. The model itself has a matching default, hence the
  // error comes from the occupied board.
  EXPECT_EQ(loader.loadIntoBoard(held, true, false), ERR_INTERNAL_ERROR);
  EXPECT_EQ(loader.loadSafeDefaultIntoBoard(held), ERR_INTERNAL_ERROR);
  EXPECT_EQ(held.getBaseE2PromXML(), base);
  EXPECT_EQ(held.getSelfCalE2PromXML(), selfCal);
  EXPECT_EQ(xpugi::toString(*base, false), baseText);
  EXPECT_EQ(xpugi::toString(*selfCal, false), selfCalText);
  EXPECT_EQ(held.getBaseE2PromXMLSource(), E2PromSourceE2Prom);
}

TEST_F(DefaultE2PromLoaderTest, AVersionThatMustMatchAndDoesNotStoresNothing) {
  installListing(kDefaultsListing);
  // Model 1 is listed with versions 3, 4 and 5. Version 6 with a required match therefore finds
  // nothing, and neither document may be stored.
  EXPECT_EQ(loader.loadIntoBoard(boardOfModel(1, 6), false, true), ERROR_BASEEEPROM_FILE_NULL);
  EXPECT_EQ(board(0).getBaseE2PromXML(), nullptr);
  EXPECT_EQ(board(0).getSelfCalE2PromXML(), nullptr);
  // The same board and version succeed once the match is no longer required, which shows that the
  // refusal above was due to the version and left the board ready for loading.
  ASSERT_EQ(loader.loadIntoBoard(board(0), false, false), ERR_NONE);
  EXPECT_EQ(textAt(board(0).getBaseE2PromXML(), "BoardInfo/Tag"), "v5");
}

// The boards of one model share one resolved default: each gets a copy of
// its own, and a listing read afresh is asked again.
TEST_F(DefaultE2PromLoaderTest, BoardsOfOneModelGetCopiesOfTheDefaultOfTheirListing) {
  installListing(kDefaultsListing);
  // boardOfModel writes just the record of board 0, so the two records are filled directly with
  // the same model, version and feature set.
  for (int index : {0, 1}) {
    g_boardProps[index].TypeInfo.BaseModel = kFullModel;
    g_boardProps[index].TypeInfo.BaseVersion = 1;
    g_boardProps[index].TypeInfo.FeatureSet = 0xFFFFFFFFu;
  }
  ASSERT_EQ(loader.loadIntoBoard(board(0), false, true), ERR_NONE);
  // The texts are taken before board 0 is edited, because they are what board 1 must receive
  // afterwards.
  const std::string master = xpugi::documentToString(*board(0).getBaseE2PromXML(), false);
  const std::string selfCal = xpugi::documentToString(*board(0).getSelfCalE2PromXML(), false);
  // Edits the document that board 0 holds. If it were the shared default and not a copy, board 1
  // would load "changed" instead of "full".
  xpugi::setText(selectXPathNode(board(0).getBaseE2PromXML()->document_element(), "BoardInfo/Tag"), "changed");
  ASSERT_EQ(loader.loadIntoBoard(board(1), false, true), ERR_NONE);
  // The second board's parts are those the first board's split gave.
  EXPECT_EQ(xpugi::documentToString(*board(1).getBaseE2PromXML(), false), master);
  EXPECT_EQ(xpugi::documentToString(*board(1).getSelfCalE2PromXML(), false), selfCal);
  // Two texts without any self-calibration would also compare equal, so this makes sure that the
  // split really produced that part.
  EXPECT_NE(selfCal.find("SelfCal"), std::string::npos) << selfCal;
  EXPECT_EQ(textAt(board(1).getBaseE2PromXML(), "BoardInfo/Tag"), "full");
  EXPECT_EQ(xpugi::getAttributeValue(board(1).getBaseE2PromXML()->document_element().child("Channel"), "Name"),
            "Probe");

  // Both the cache instance and the listing kept for the process have to go, so that the listing
  // installed below is read from the rewritten file.
  DocumentCache::ReleaseInstance();
  DocumentCache::forgetProcessBoardListing();
  std::string changed = kDefaultsListing;
  // The searched text is 15 characters long: 5 for the opening tag, 4 for "full" and 6 for the
  // closing tag. Just the default of kFullModel carries it.
  changed.replace(changed.find("<Tag>full</Tag>"), 15, "<Tag>next</Tag>");
  installListing(changed.c_str());
  board(1).setBaseE2PromXML(nullptr, 0);
  board(1).setSelfCalE2PromXML(nullptr, 0);
  ASSERT_EQ(loader.loadIntoBoard(board(1), false, true), ERR_NONE);
  // Model and version are unchanged, so "next" shows that a resolved default is not reused for
  // another listing merely because the model is the same.
  EXPECT_EQ(textAt(board(1).getBaseE2PromXML(), "BoardInfo/Tag"), "next");
}

}  // namespace
}  // namespace korva_test
