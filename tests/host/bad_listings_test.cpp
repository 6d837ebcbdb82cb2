// Listings that describe one board badly, as a new user writes them: an
// import of itself, a cycle, a block count that is no number, an EEPROM
// default without readable features, no property template. The board so
// described answers 100010 and says why in the developer log; the boards
// described well start and work as ever, and nothing crashes. Also the two
// forms of a named document's XPath, the virtual board after a failed
// evaluation, and the enclosures that keep their identification in a
// controller board.
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

// The 4130 LV's listing entry and its EEPROM default; the L1B has its own.
const std::string kPlainEntry = R"(BoardName="4130-LV")";
const std::string kPlainDefault = R"(<BaseEEPROM Name="KORVA-4130-LV">)";

const std::string kPlainKey =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";
const std::string kL1bKey = "<KEY BaseModel='02000001' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>";

std::string inSlot(const std::string& key, int slot) {
  return key + "<EncNumber>0</EncNumber><SlotNumber>" + std::to_string(slot) + "</SlotNumber>";
}

// Board 0 a 4130 LV, board 1 a 4130 LV L1B, in one enclosure.
std::string plainAndL1b(const std::string& enclosureKey = "<KEY EncName='01FFFFF0'/>") {
  return loggerSection("LogOnError") +
         simulatedBoards({inSlot(kPlainKey, 2), inSlot(kL1bKey, 3)}, simulatedEnclosures({enclosureKey}));
}

// The L1B, described well whatever was done to the plain board.
void expectTheL1bWorks(int board) {
  const std::string target = "BoardId" + std::to_string(board);
  EXPECT_EQ(getText(target, "boardname").text, "KORVA-4130-LV-L1B");
  EXPECT_EQ(getText(target, "boardproperties").result, ERR_NONE);
  EXPECT_EQ(getText(target + "/ai", "channels").text, "8");
  EXPECT_EQ(api().SetParam_i32(board, CMD_OPEN_BOARD, 0), ERR_NONE);
  EXPECT_EQ(setText(target + "/AI2", "Excitation", "5 V"), ERR_NONE);
}

struct BadBoardCase {
  const char* name;
  std::vector<ListingEdit> edits;
  int code;  // the start's and the open's answer
  // Whether the board keeps a (channel-less) description: an EEPROM default
  // without readable features, or a block count that is no count, still
  // describes the board from its entry.
  bool described;
  const char* logged;  // part of the developer log's line about board 0
};

void PrintTo(const BadBoardCase& c, std::ostream* os) { *os << c.name; }

const std::string kSelfImport = R"(<X><ImportFrom src="Variable:/Variable/X"/></X></Variable>)";
const std::string kCycle =
    R"(<X><ImportFrom src="Variable:/Variable/Y"/></X><Y><ImportFrom src="Variable:/Variable/X"/></Y></Variable>)";

// Six levels of twelve imports of the next level each: 12^6 copies.
std::string fanningImports() {
  std::string text;
  for (int level = 0; level < 6; ++level) {
    const std::string name = "L" + std::to_string(level);
    text += "<" + name + ">";
    for (int i = 0; i < 12; ++i)
      text += R"(<ImportFrom src="Variable:/Variable/L)" + std::to_string(level + 1) + R"("/>)";
    text += "</" + name + ">";
  }
  return text + "<L6><x/></L6></Variable>";
}

const BadBoardCase kBadBoards[] = {
    {"ImportOfItself", {{kPlainEntry, "</Variable>", kSelfImport}}, ERR_INTERNAL_ERROR, false, "Recursion error in"},
    {"ImportCycle", {{kPlainEntry, "</Variable>", kCycle}}, ERR_INTERNAL_ERROR, false, "Recursion error in"},
    {"ImportsGrowingBeyondTheirBound",
     {{kPlainEntry, "</Variable>", fanningImports()}},
     ERR_INTERNAL_ERROR,
     false,
     "grows the document by more than"},
    {"BlockCountNoNumber",
     {{kPlainEntry, R"(BlockCnt="[Variable:ChnCnt/AI]")", R"(BlockCnt="abc")"}},
     ERR_NONE,
     true,
     R"(BlockCnt "abc" of AI is no count above 0)"},
    {"BlockCountNegative",
     {{kPlainEntry, R"(BlockCnt="[Variable:ChnCnt/AI]")", R"(BlockCnt="-1")"}},
     ERR_NONE,
     true,
     R"(BlockCnt "-1" of AI is no count above 0)"},
    {"BlockCountFromAMissingImport",
     {{kPlainEntry, R"(BlockCnt="[Variable:ChnCnt/AI]")", R"(BlockCnt="[Variable:ChnCnt/None]")"}},
     ERR_NONE,
     true,
     R"(BlockCnt "[Variable:ChnCnt/None]" of AI is no count above 0)"},
    {"NoListingEntry",
     {{kPlainEntry, kPlainEntry, R"(BoardName="4130-LV-GONE")"}},
     ERR_INTERNAL_ERROR,
     false,
     "board 0 has no property document"},
    {"DefaultWithoutFeatures",
     {{kPlainDefault, "<BoardFeatures>", "<Features>"}, {kPlainDefault, "</BoardFeatures>", "</Features>"}},
     ERR_INTERNAL_ERROR,
     true,
     "board 0: the base EEPROM document gives no channel counts: BoardFeatures"},
    {"DefaultCountNoNumber",
     {{kPlainDefault, "<AI>8</AI>", "<AI>abc</AI>"}},
     ERR_INTERNAL_ERROR,
     true,
     R"(board 0: the base EEPROM document gives no channel counts: BoardFeatures/AI "abc")"},
    {"DefaultCountNegative",
     {{kPlainDefault, "<AI>8</AI>", "<AI>-1</AI>"}},
     ERR_INTERNAL_ERROR,
     true,
     R"(board 0: the base EEPROM document gives no channel counts: BoardFeatures/AI "-1")"},
    {"DefaultCountAboveTheRecords",
     {{kPlainDefault, "<AI>8</AI>", "<AI>4294967294</AI>"}},
     ERR_INTERNAL_ERROR,
     true,
     R"(board 0: the base EEPROM document gives no channel counts: BoardFeatures/AI "4294967294" is more than the 32)"},
    {"DefaultImportResolvingNothing",
     {{kPlainDefault, R"(src="Variable:Features/Standard")", R"(src="Variable:Features/Missing")"}},
     ERR_INTERNAL_ERROR,
     true,
     R"(the base EEPROM document gives no channel counts: BoardFeatures ImportFrom src="Variable:Features/Missing")"},
    {"ConnectorDefaultImportingItself",
     {{"<ConEEPromDefault>", "</ConEEPromDefault>",
       R"(<ConEEPROM><BoardInfo><ConModel>FFFFFFFF</ConModel><ConVersion>00001</ConVersion></BoardInfo>)"
       R"(<Variable><X><ImportFrom src="Variable:/Variable/X"/></X></Variable></ConEEPROM></ConEEPromDefault>)"}},
     ERR_INTERNAL_ERROR,
     false,
     "board 0: its preparation failed (Recursion error in"},
};

class BadBoardDescription : public HostTest, public ::testing::WithParamInterface<BadBoardCase> {};

TEST_P(BadBoardDescription, AnswersItsCodeWhileTheOtherBoardsWork) {
  const BadBoardCase& c = GetParam();
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits(c.edits))) return;
  // The connector default serves both boards: only the plain one is started.
  const bool bothBoards = std::string(c.name) != "ConnectorDefaultImportingItself";
  writeConfiguration(bothBoards ? plainAndL1b()
                                : loggerSection("LogOnError") + simulatedBoards({inSlot(kPlainKey, 2)}));
  const Start s = start();
  EXPECT_EQ(s.result, c.code);
  EXPECT_EQ(s.boards, bothBoards ? -2 : -1);
  EXPECT_EQ(getText("BoardId0", "boardproperties").result, c.described ? ERR_NONE : ERR_PARAM_INVALID);
  EXPECT_EQ(getText("BoardId0/ai", "channels").text, "0");
  // A board without description answers its error for its acquisition
  // items too, and prints no not-used marker as a value.
  if (!c.described) {
    for (const char* item : {"SampleRate", "OperationMode", "ExtClk", "StartDelay", "ResolutionAI"}) {
      const TextAnswer acq = getText("BoardId0/AcqProp", item);
      EXPECT_EQ(acq.result, c.code) << item << " " << acq.text;
      EXPECT_EQ(acq.text.find("E+"), std::string::npos) << item << " " << acq.text;
      EXPECT_EQ(setText("BoardId0/AcqProp", item, "1"), c.code) << item;
    }
    EXPECT_EQ(getText("BoardId0/AcqProp/Timing", "CorrLimit").result, c.code);
    EXPECT_EQ(getText("BoardId0/TRIG0", "Source").result, c.code);
  }
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), c.code);
  if (bothBoards) expectTheL1bWorks(1);
  stop();
  EXPECT_FALSE(linesWith(developerLog(), c.logged).empty()) << developerLog();
}

INSTANTIATE_TEST_SUITE_P(Listings, BadBoardDescription, ::testing::ValuesIn(kBadBoards),
                         [](const ::testing::TestParamInfo<BadBoardCase>& info) { return info.param.name; });

// Listing faults that leave every board described: the first of two equal
// keys names the board, and elements nobody reads are carried along.
struct HarmlessCase {
  const char* name;
  std::vector<ListingEdit> edits;
};

void PrintTo(const HarmlessCase& c, std::ostream* os) { *os << c.name; }

const HarmlessCase kHarmless[] = {
    {"DuplicateKey",
     {{"<Key2Name>", "<KEY ",
       R"(<KEY BaseModel="02000001" ConModel="FFFFFFFF" FeatureSet="00000000" BaseVersion="01000">)"
       R"(<FamilyName>KORVA</FamilyName><Type>4130-LV</Type><DisplayName>KORVA-4130-LV</DisplayName>)"
       R"(<InternalId><Archetype>KBT_4130_LV</Archetype><InternalName>korva-4130-lv</InternalName></InternalId>)"
       R"(</KEY><KEY )"}}},
    {"UnknownElements", {{kPlainEntry, "<BoardSetup>", "<Unheard><Of>1</Of></Unheard><BoardSetup>"}}},
    {"EmptyElements", {{kPlainEntry, "</Variable>", "<Empty/><Blank></Blank></Variable>"}}},
};

class HarmlessListingFault : public HostTest, public ::testing::WithParamInterface<HarmlessCase> {};

TEST_P(HarmlessListingFault, LeavesBothBoardsDescribed) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits(GetParam().edits))) return;
  writeConfiguration(plainAndL1b());
  const Start s = start();
  EXPECT_EQ(s.result, ERR_NONE);
  EXPECT_EQ(s.boards, -2);
  EXPECT_EQ(getText("BoardId0", "boardname").text, "KORVA-4130-LV");
  EXPECT_EQ(getText("BoardId0/ai", "channels").text, "8");
  expectTheL1bWorks(1);
}

INSTANTIATE_TEST_SUITE_P(Listings, HarmlessListingFault, ::testing::ValuesIn(kHarmless),
                         [](const ::testing::TestParamInfo<HarmlessCase>& info) { return info.param.name; });

// Without a property template (or without one that has a version) no board
// has a property document: each answers 100010 and the log names it.
class NoPropertyTemplate : public HostTest, public ::testing::WithParamInterface<std::vector<ListingEdit>> {};

TEST_P(NoPropertyTemplate, EveryBoardAnswers100010AndIsNamed) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits(GetParam()))) return;
  writeConfiguration(plainAndL1b());
  const Start s = start();
  EXPECT_EQ(s.result, ERR_INTERNAL_ERROR);
  EXPECT_EQ(s.boards, -2);
  for (int board : {0, 1}) {
    EXPECT_EQ(getText("BoardId" + std::to_string(board), "boardproperties").result, ERR_PARAM_INVALID);
    EXPECT_EQ(api().SetParam_i32(board, CMD_OPEN_BOARD, 0), ERR_INTERNAL_ERROR);
  }
  stop();
  for (const char* board : {"board 0 has no property document", "board 1 has no property document"})
    EXPECT_FALSE(linesWith(developerLog(), board).empty()) << developerLog();
}

INSTANTIATE_TEST_SUITE_P(
    Listings, NoPropertyTemplate,
    ::testing::Values(std::vector<ListingEdit>{{"<BoardListing>", "<PropertyTemplate>", "<NoTemplate>"},
                                               {"<BoardListing>", "</PropertyTemplate>", "</NoTemplate>"}},
                      std::vector<ListingEdit>{
                          {"<PropertyTemplate>", R"(<Properties Version="00001">)", "<Properties>"}}),
    [](const ::testing::TestParamInfo<std::vector<ListingEdit>>& info) {
      return info.index == 0 ? std::string("NoTemplate") : std::string("TemplateWithoutVersion");
    });

// A named document's XPath: a relative one starts at the registered
// element, as its two-level ranges do ("Variable:ChnCnt" is the Variable's
// ChnCnt); an absolute one at the document's root.
struct ImportPathCase {
  const char* name;
  const char* src;
  const char* imported;  // what the board property document shows in its place
};

void PrintTo(const ImportPathCase& c, std::ostream* os) { *os << c.name; }

const ImportPathCase kImportPaths[] = {
    {"RelativeElement", "Variable:ChnCnt", "<Counts><ChnCnt><AI>8</AI>"},
    {"AbsoluteElement", "Variable:/Variable/ChnCnt", "<Counts><ChnCnt><AI>8</AI>"},
    {"RelativeRange", "Variable:ChnCnt/AI", "<Counts>8</Counts>"},
    {"RelativeValue", "Variable:string(ChnCnt/AI)", "<Counts>8</Counts>"},
    {"AbsoluteValue", "Variable:string(/Variable/ChnCnt/AI)", "<Counts>8</Counts>"},
};

class NamedDocumentPath : public HostTest, public ::testing::WithParamInterface<ImportPathCase> {};

TEST_P(NamedDocumentPath, SelectsBelowTheRegisteredElement) {
  const ImportPathCase& c = GetParam();
  const std::string counts = std::string(R"(<Counts><ImportFrom src=")") + c.src + R"("/></Counts></BoardFeatures>)";
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits({{kPlainEntry, "</BoardFeatures>", counts}})))
    return;
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, ERR_NONE);
  const TextAnswer properties = getText("BoardId0", "boardproperties");
  ASSERT_EQ(properties.result, ERR_NONE);
  EXPECT_NE(properties.text.find(c.imported), std::string::npos) << properties.text;
  EXPECT_EQ(properties.text.find("<Counts><ImportFrom"), std::string::npos) << "left unresolved";
}

INSTANTIATE_TEST_SUITE_P(Listings, NamedDocumentPath, ::testing::ValuesIn(kImportPaths),
                         [](const ::testing::TestParamInfo<ImportPathCase>& info) { return info.param.name; });

// The virtual board's evaluation of a description that cannot be built,
// or that ends in an exception, answers 100010 and keeps no document of an
// earlier evaluation, another board's, for the host to read.
const std::string kVirtualL1b = "<SimulatedBoards><IDDEMO>" + kL1bKey + "</IDDEMO></SimulatedBoards>";
const std::string kVirtualPlain = "<SimulatedBoards><IDDEMO>" + kPlainKey + "</IDDEMO></SimulatedBoards>";
const std::string kVirtualLooping =
    "<SimulatedBoards><IDDEMO><KEY BaseModel='02000001' BaseVersion='01000' ConModel='00000077' "
    "FeatureSet='00000000'/></IDDEMO></SimulatedBoards>";

struct VirtualCase {
  const char* name;
  std::string description;
};

void PrintTo(const VirtualCase& c, std::ostream* os) { *os << c.name; }

class FailedVirtualBoard : public HostTest, public ::testing::WithParamInterface<VirtualCase> {};

TEST_P(FailedVirtualBoard, AnswersTheErrorAndKeepsNoOtherBoardsDocument) {
  const std::string loopingConnector =
      R"(<ConEEPROM><BoardInfo><ConModel>00000077</ConModel><ConVersion>00001</ConVersion></BoardInfo>)"
      R"(<Variable><X><ImportFrom src="Variable:/Variable/X"/></X></Variable></ConEEPROM></ConEEPromDefault>)";
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY,
                         listingsWithEdits({{kPlainEntry, "</Variable>", kSelfImport},
                                            {"<ConEEPromDefault>", "</ConEEPromDefault>", loopingConnector}})))
    return;
  writeConfiguration(loggerSection("LogOnError") + simulatedBoards({inSlot(kL1bKey, 2)}));
  ASSERT_EQ(start().result, ERR_NONE);
  // (The L1B's evaluation answers its reset's failure; its documents are
  // what counts here.)
  setText("virtualboard", "key", kVirtualL1b);
  ASSERT_NE(getText("virtualboard", "properties").text.find("KORVA-4130-LV-L1B"), std::string::npos);

  EXPECT_EQ(setText("virtualboard", "key", GetParam().description), ERR_INTERNAL_ERROR) << developerLog();
  EXPECT_EQ(getText("virtualboard", "properties").result, ERR_PARAM_INVALID);
  expectTheL1bWorks(0);
  // The next evaluation of a board described well fills the stores again.
  setText("virtualboard", "key", kVirtualL1b);
  EXPECT_NE(getText("virtualboard", "properties").text.find("KORVA-4130-LV-L1B"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Listings, FailedVirtualBoard,
                         ::testing::Values(VirtualCase{"DescriptionImportingItself", kVirtualPlain},
                                           VirtualCase{"ConnectorDefaultImportingItself", kVirtualLooping}),
                         [](const ::testing::TestParamInfo<VirtualCase>& info) { return info.param.name; });

// An enclosure of the VEMA3 or BRESK family keeps its identification in a
// controller board's EEPROM: without a controller board holding both its
// EEPROM documents the store answers 260104, not a bridge's code.
class ControllerEnclosure : public HostTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ControllerEnclosure, StoresIntoAControllerBoardOnly) {
  writeConfiguration(
      plainAndL1b(std::string("<KEY EncName='01FFFFF0'><EncFamily>") + GetParam() + "</EncFamily></KEY>"));
  ASSERT_EQ(start().result, ERR_NONE);
  EXPECT_EQ(setText("EnclosureId0", "StoreData", ""), ERROR_EEPROM_WRITE_FAILED);
}

INSTANTIATE_TEST_SUITE_P(Enclosures, ControllerEnclosure, ::testing::Values("VEMA3", "BRESK"));

}  // namespace
}  // namespace korva_host
