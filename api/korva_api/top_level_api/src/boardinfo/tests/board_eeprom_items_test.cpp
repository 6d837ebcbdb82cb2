// The EEPROM document items through the real router on documents set on a
// board object: the merge of the base and self-calibration documents, the
// split of a new base text, the calibration sections, the connector
// document and the file items.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardFacetAccess.h"
#include "DataFolders.h"
#include "E2PromXML.h"
#include "KorvaBoardMgr.h"
#include "TargetInfo.h"
#include "boardInfoSystemInfo.h"
#include "config_rows.h"
#include "default_config_support.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

// It has a BaseCal section but no self-calibration part, so any SelfCal in an answer must come
// from the other document.
constexpr const char* kBase =
    "<BaseEEProm Version=\"2\"><BoardInfo><BaseModel>02000001</BaseModel></BoardInfo><BaseCal><Gain>1</Gain></BaseCal>"
    "</BaseEEProm>";
// SelfCal occurs twice, once inside BoardInfo and once below the root. The merge has to bring over
// both, and the values 0 and 3 tell them apart.
constexpr const char* kSelfCal =
    "<BaseEEProm Version=\"2\"><BoardInfo><SelfCal><FeatureSet>0</FeatureSet></SelfCal></BoardInfo>"
    "<SelfCal><Offset>3</Offset></SelfCal></BaseEEProm>";

// EXPECT is used because gtest's ASSERT macros need a void function. A bad text is recorded as a
// failure and the document is returned all the same.
std::shared_ptr<pugi::xml_document> documentOf(const char* text) {
  auto document = std::make_shared<pugi::xml_document>();
  EXPECT_TRUE(document->load_string(text)) << text;
  return document;
}

// Binary mode keeps the bytes unchanged for the comparison of the connector images. A file that
// cannot be opened gives an empty string, so it shows up in the caller's own check.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tests put documents straight onto board 0 through board() and then use them by item name
// through the router. This way the table rows are exercised along with the handlers.
class BoardEEPromItems : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useOneItemsBoard();
  }
  void TearDown() override {
    // The seam lives outside the fixture, so whatever stayed in it would carry over into the next
    // test.
    korva_seams::ResetBoardLogical.clear();
    ConfigDocumentTest::TearDown();
  }
  static BoardFacetAccess& board() { return *getBoardMgr().part<BoardFacetAccess>(0); }
  struct ItemAnswer {
    int result;
    std::string text;
  };
  // The string goes both ways. For the file items input is the path; for the others it is a marker
  // that shows whether the handler wrote into the text.
  static ItemAnswer get(const char* item, const std::string& input = {}) {
    ItemAnswer answer{0, input};
    answer.result = InternalGetParamStruct_str("BoardId0", item, answer.text);
    return answer;
  }
  static int set(const char* item, const std::string& value) {
    return InternalSetParamStruct_str("BoardId0", item, value);
  }
  // The node returned points into document, so the caller must keep that object alive, and loading
  // another text into it invalidates nodes taken earlier.
  static pugi::xml_node topOf(pugi::xml_document& document, const std::string& text) {
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    return document.document_element();
  }
  static std::string logFolder() {
    std::string folder;
    EXPECT_EQ(getLogFilesFolder(folder), 0);
    return folder;
  }
};

TEST_F(BoardEEPromItems, TheBaseDocumentComesWithTheSelfCalibrationPartsItLacks) {
  EXPECT_EQ(get("baseeeprom").result, ERR_PARAM_INVALID) << "no base document";
  // The documents are added one at a time, so each missing one shows its own code:
  // ERR_PARAM_INVALID without the base document, ERR_INTERNAL_ERROR with the base document alone.
  board().setBaseE2PromXML(documentOf(kBase), E2PromSourceDefault);
  EXPECT_EQ(get("baseeeprom").result, ERR_INTERNAL_ERROR) << "no self-calibration document";
  board().setSelfCalE2PromXML(documentOf(kSelfCal), E2PromSourceDefault);
  const ItemAnswer merged = get("baseeeprom");
  ASSERT_EQ(merged.result, 0);
  pugi::xml_document document;
  const pugi::xml_node top = topOf(document, merged.text);
  EXPECT_STREQ(top.child("BoardInfo").child("SelfCal").child_value("FeatureSet"), "0");
  EXPECT_STREQ(top.child("SelfCal").child_value("Offset"), "3");
  EXPECT_STREQ(top.child("BoardInfo").child_value("BaseModel"), "02000001");
  // The merge must work on a copy; otherwise each get would change what the board holds.
  EXPECT_FALSE(board().getBaseE2PromXML()->document_element().child("SelfCal")) << "the stored one is not changed";

  // A base document that holds both parts already comes back as it is.
  board().setBaseE2PromXML(documentOf(merged.text.c_str()), E2PromSourceDefault);
  // The self-calibration document is still set here, so a merge that did not look for existing
  // parts would answer with two SelfCal sections instead of one.
  const std::string stored = get("baseeeprom").text;
  pugi::xml_document again;
  const auto sections = topOf(again, stored).children("SelfCal");
  EXPECT_EQ(std::distance(sections.begin(), sections.end()), 1);
}

TEST_F(BoardEEPromItems, ANewBaseTextIsSplitIntoBothDocuments) {
  // The two sections A and B show that the split moves all SelfCal children in their order and not
  // just the first.
  const std::string twoSections =
      "<BaseEEProm Version=\"2\"><BoardInfo><BaseModel>02000001</BaseModel></BoardInfo><SelfCal><A>1</A></SelfCal>"
      "<SelfCal><B>2</B></SelfCal></BaseEEProm>";
  EXPECT_EQ(set("baseeeprom", twoSections), ERR_PARAM_INVALID) << "no base document to replace";
  board().setBaseE2PromXML(documentOf(kBase), E2PromSourceDefault);
  // The tag is left open, so the parse fails. BaseCal, which only the former document has, proves
  // that nothing was replaced.
  EXPECT_EQ(set("baseeeprom", "<BaseEEProm"), ERROR_BASE_EEPROM_READ);
  EXPECT_TRUE(board().getBaseE2PromXML()->document_element().child("BaseCal")) << "a failed set keeps the document";

  // The texts are joined, so the result also counts the entries: a single one gives "E2PROM", a
  // doubled one "E2PROME2PROM" and a missing one an empty string.
  const auto sourcesOf = [](const std::shared_ptr<pugi::xml_document>& document) {
    std::string sources;
    for (pugi::xml_node s : document->document_element().children("Source")) sources += s.text().get();
    return sources;
  };
  ASSERT_EQ(set("baseeeprom", twoSections), 0);
  // Both nodes point into documents held by the board and must not be used once a later set has
  // replaced them. That is why the bare root below is fetched anew.
  const pugi::xml_node base = board().getBaseE2PromXML()->document_element();
  const pugi::xml_node selfCal = board().getSelfCalE2PromXML()->document_element();
  EXPECT_FALSE(base.child("SelfCal"));
  EXPECT_TRUE(selfCal.child("SelfCal").child("A") && selfCal.child("SelfCal").next_sibling("SelfCal").child("B"));
  EXPECT_EQ(sourcesOf(board().getBaseE2PromXML()), "E2PROM");
  EXPECT_EQ(sourcesOf(board().getSelfCalE2PromXML()), "E2PROM");

  // Without sections: a bare root of the same name and attributes.
  ASSERT_EQ(set("baseeeprom", kBase), 0);
  const pugi::xml_node bare = board().getSelfCalE2PromXML()->document_element();
  EXPECT_STREQ(bare.name(), "BaseEEProm");
  EXPECT_STREQ(bare.attribute("Version").value(), "2");
  // Exactly one child also means that sections A and B of the previous set are gone.
  EXPECT_EQ(std::distance(bare.begin(), bare.end()), 1) << "its Source alone";

  // The file setter splits the same way, on a board without document too.
  board().setBaseE2PromXML(nullptr, E2PromSourceUnknown);
  const std::filesystem::path file = root() / "base.xml";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the setter opens it.
  std::ofstream(file) << twoSections;
  ASSERT_EQ(set("baseeepromfile", file.string()), 0);
  EXPECT_FALSE(board().getBaseE2PromXML()->document_element().child("SelfCal"));
  EXPECT_TRUE(board().getSelfCalE2PromXML()->document_element().child("SelfCal").next_sibling("SelfCal"));
  // An index outside the found boards names the manager's shared empty
  // board, which no file may fill.
  for (const int index : {1, 128, kAllBoards})
    EXPECT_EQ(SetBaseEEPromXMLFile_Str(index, 0, file.c_str()),
              index == kAllBoards ? ERR_INVALID_BOARD_NO : ERR_BOARD_NOT_FOUND)
        << index;
  // The parent step is refused at the start, with a backslash and in the middle of a path. The
  // code differs from the ERROR_BASE_EEPROM_READ that an ordinary missing file gives.
  for (const char* name : {"../x", "..\\x", "a/../x"})
    EXPECT_EQ(set("baseeepromfile", name), ERR_PARAM_INVALID) << name;
  EXPECT_EQ(set("baseeepromfile", (root() / "none.xml").string()), ERROR_BASE_EEPROM_READ);
}

TEST_F(BoardEEPromItems, TheFileGettersWriteIntoTheLogFilesFolder) {
  board().setBaseE2PromXML(documentOf(kBase), E2PromSourceDefault);
  board().setSelfCalE2PromXML(documentOf(kSelfCal), E2PromSourceDefault);
  // A fixed mask makes the check independent of the environment: with 022 a file created as 0666
  // ends as 0644, without write access for others. The old mask is put back before any check runs.
  const mode_t mask = umask(022);
  const ItemAnswer written = get("baseeepromfile", "x");
  umask(mask);
  EXPECT_EQ(written.result, 0);
  EXPECT_EQ(written.text, "");
  // A bare name lands in the log files folder and gets ".xml" appended. "y.XML" below already has
  // the extension in capitals and keeps its name.
  const std::filesystem::path file = std::filesystem::path(logFolder()) / "x.xml";
  pugi::xml_document document;
  EXPECT_TRUE(topOf(document, fileText(file)).child("SelfCal"));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_write,
            std::filesystem::perms::none)
      << "the umask is kept";
  EXPECT_EQ(get("baseeepromfile", "y.XML").result, 0);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(logFolder()) / "y.XML"));

  const ItemAnswer empty = get("baseeepromfile", "");
  EXPECT_EQ(empty.result, 0);
  // The folder "none" is not created, so the name is accepted and the write itself fails. The
  // parent step in the next line is refused as a parameter instead.
  EXPECT_EQ(get("baseeepromfile", (root() / "none" / "x").string()).result, ERR_INTERNAL_ERROR);
  EXPECT_EQ(get("baseeepromfile", "../x").result, ERR_PARAM_INVALID);

  EXPECT_EQ(get("coneepromfile", "c").result, ERR_PARAM_INVALID) << "no connector document";
  board().setConE2PromXML(documentOf("<ConEEProm><BoardInfo/></ConEEProm>"), E2PromSourceDefault);
  EXPECT_EQ(get("coneepromfile", "c").result, 0);
  EXPECT_TRUE(topOf(document, fileText(std::filesystem::path(logFolder()) / "c.xml")).child("BoardInfo"));
  EXPECT_EQ(get("coneepromfile", (root() / "none" / "c").string()).result, ERR_INTERNAL_ERROR);

  // The connector EEPROM image: a 32-byte header before the archive.
  const std::filesystem::path bin = root() / "con.bin", zip = root() / "con.zip";
  ASSERT_EQ(get("coneeprombinfile", bin.string()).result, 0);
  ASSERT_EQ(get("coneepromzipfile", zip.string()).result, 0);
  const std::string image = fileText(bin);
  EXPECT_EQ(image.size(), fileText(zip).size() + 32);
  // The two files come from separate gets, so this also needs the archive to come out byte for
  // byte the same both times.
  EXPECT_EQ(image.substr(32), fileText(zip));
  EXPECT_EQ(get("coneeprombinfile", (root() / "none" / "b").string()).result, ERR_INTERNAL_ERROR);
}

TEST_F(BoardEEPromItems, TheCalibrationSectionsAndTheConnectorDocument) {
  board().setBaseE2PromXML(documentOf("<BaseEEProm><BoardInfo/></BaseEEProm>"), E2PromSourceDefault);
  // A missing section is no error: the call succeeds and leaves the marker in place. A missing
  // document, as in the next get, is one.
  const ItemAnswer noSection = get("baseeeprom/basecal", "caller's");
  EXPECT_EQ(noSection.result, 0);
  EXPECT_EQ(noSection.text, "caller's");
  EXPECT_EQ(get("baseeepromselfcal").result, ERR_PARAM_INVALID);
  board().setSelfCalE2PromXML(documentOf(kSelfCal), E2PromSourceDefault);
  const ItemAnswer selfCalDocument = get("baseeepromselfcal");
  EXPECT_EQ(selfCalDocument.result, 0);
  // rfind with position 0 can match only at the very start, so this is a test for the prefix, XML
  // declaration included.
  EXPECT_EQ(selfCalDocument.text.rfind("<?xml version=\"1.0\"?><BaseEEProm", 0), 0u) << selfCalDocument.text;

  EXPECT_EQ(get("coneeprom").result, ERR_PARAM_INVALID);
  EXPECT_EQ(set("coneeprom", "<ConEEProm/>"), ERR_PARAM_INVALID) << "no connector document to replace";
  board().setConE2PromXML(documentOf("<ConEEProm><A/></ConEEProm>"), E2PromSourceDefault);
  // The connector setter reports a parse failure with the same code as the base setter.
  EXPECT_EQ(set("coneeprom", "<ConEEProm"), ERROR_BASE_EEPROM_READ);
  ASSERT_EQ(set("coneeprom", "<ConEEProm><B/></ConEEProm>"), 0);
  // A is gone, so the new text replaces the document instead of being merged into it, and the
  // setter adds the Source entry at the end. This text has no XML declaration, unlike that of
  // "baseeepromselfcal".
  EXPECT_EQ(get("coneeprom").text, "<ConEEProm><B/><Source>E2PROM</Source></ConEEProm>");
}

}  // namespace
}  // namespace config_test
