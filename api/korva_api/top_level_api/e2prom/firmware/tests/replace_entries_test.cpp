// The XML edits of a firmware release on the board's EEPROM documents: the
// copy that takes the old element's place and name, the place below the
// root element, the widths of the fields and the refusals of each edit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "FirmwareUpdateItem.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

class ReplaceEntries : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    g_boardCount = 1;
    facets(0).setBaseE2PromXML(
        parseDocument("<BaseEEPROM><BoardInfo><Replace Keep='1'/><BaseVersion>01000</BaseVersion></BoardInfo>"
                      "<Top>t</Top></BaseEEPROM>"),
        4);
    facets(0).setConE2PromXML(parseDocument("<ConEEPROM><ConInfo><ConVersion>2</ConVersion></ConInfo></ConEEPROM>"), 4);
  }
  // Applies the release and answers its result; `history` holds its
  // Replace elements.
  int apply(const std::string& keyword, const std::string& history) {
    release = parseDocument(("<History FWRevision='1'>" + history + "</History>").c_str());
    return applyFirmwareReplaceEntries(0, keyword, release->document_element());
  }
  // The documents carry their source ("E2PROM") as their last element.
  static std::string text(const std::shared_ptr<pugi::xml_document>& document) {
    std::ostringstream out;
    document->document_element().print(out, "", pugi::format_raw);
    return out.str();
  }
  std::string base() { return text(facets(0).getBaseE2PromXML()); }
  std::shared_ptr<pugi::xml_document> release;
};

constexpr char kUnchanged[] =
    "<BaseEEPROM><BoardInfo><Replace Keep=\"1\"/><BaseVersion>01000</BaseVersion></BoardInfo><Top>t</Top>"
    "<Source>E2PROM</Source></BaseEEPROM>";

// The parent holds a Replace element of its own before the edited one: the
// inserted copy is renamed, the other left as it is.
TEST_F(ReplaceEntries, TheInsertedCopyTakesTheOldNameBesideAnotherReplace) {
  EXPECT_EQ(apply("Base", "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/BaseVersion' Note='n'>02000</Replace>"),
            ERR_NONE);
  EXPECT_EQ(base(),
            "<BaseEEPROM><BoardInfo><Replace Keep=\"1\"/><BaseVersion Note=\"n\">02000</BaseVersion></BoardInfo>"
            "<Top>t</Top><Source>E2PROM</Source></BaseEEPROM>");
}

// A path of one segment names the document alone: the edit is made below
// its root element.
TEST_F(ReplaceEntries, APathWithoutPlaceEditsBelowTheRoot) {
  EXPECT_EQ(apply("base", "<Replace Target='__api_xmlBaseEEPROM/Top'><Inner/></Replace>"), ERR_NONE);
  EXPECT_EQ(base(),
            "<BaseEEPROM><BoardInfo><Replace Keep=\"1\"/><BaseVersion>01000</BaseVersion></BoardInfo>"
            "<Top><Inner/></Top><Source>E2PROM</Source></BaseEEPROM>");
  EXPECT_EQ(apply("Con", "<Replace Target='__API_XMLConEEPROM/ConInfo/ConVersion'>3</Replace>"), ERR_NONE);
  EXPECT_EQ(text(facets(0).getConE2PromXML()),
            "<ConEEPROM><ConInfo><ConVersion>3</ConVersion></ConInfo><Source>E2PROM</Source></ConEEPROM>");
}

TEST_F(ReplaceEntries, EachRefusedEditChangesNothing) {
  const std::string longPath = "BaseEEPROM/" + std::string(245, 'P');  // 256 characters
  const std::string longItem(64, 'I');
  const std::string longName(128, 'N');
  const struct {
    const char* name;
    std::string keyword, history;
    int result;
  } cases[] = {
      {"no target", "Base", "<Replace>x</Replace>", ERR_INTERNAL_ERROR},
      {"an empty target", "Base", "<Replace Target=''>x</Replace>", ERR_INTERNAL_ERROR},
      {"another target", "Base", "<Replace Target='__API_XM/BoardInfo/BaseVersion'>x</Replace>", ERR_TARGET_UNKNOWN},
      {"no slash", "Base", "<Replace Target='__API_XMLBaseVersion'>x</Replace>", ERR_PARAM_INVALID},
      {"a path of 256", "Base", "<Replace Target='__API_XML" + longPath + "/BaseVersion'>x</Replace>",
       ERR_PARAM_INVALID},
      {"an item of 64", "Base", "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/" + longItem + "'>x</Replace>",
       ERR_PARAM_INVALID},
      {"an attribute item of 64", "Base",
       "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/@" + longItem.substr(1) + "'>x</Replace>", ERR_PARAM_INVALID},
      {"a keyword without document", "mcu", "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/BaseVersion'>x</Replace>",
       ERR_TARGET_UNKNOWN},
      {"no such parent", "Base", "<Replace Target='__API_XMLBaseEEPROM/Nowhere/BaseVersion'>x</Replace>",
       ERR_INTERNAL_ERROR},
      {"no such element", "Base", "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/Nothing'>x</Replace>",
       ERR_INTERNAL_ERROR},
      {"a text node", "Base", "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/BaseVersion/text()'>x</Replace>",
       ERR_INTERNAL_ERROR},
      {"no XPath", "Base", "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/[['>x</Replace>", ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply(c.keyword, c.history), c.result) << c.name;
    EXPECT_EQ(base(), kUnchanged) << c.name;
  }

  // An element whose name is longer than the copy's name may be.
  facets(0).setBaseE2PromXML(parseDocument(("<BaseEEPROM><" + longName + "/></BaseEEPROM>").c_str()), 4);
  EXPECT_EQ(apply("Base", "<Replace Target='__API_XMLBaseEEPROM/" + longName + "'>x</Replace>"), ERR_PARAM_INVALID);
  EXPECT_EQ(base(), "<BaseEEPROM><" + longName + "/><Source>E2PROM</Source></BaseEEPROM>");
}

// Every edit is tried; the release answers with the last one.
TEST_F(ReplaceEntries, TheLastEditsResultIsTheReleases) {
  EXPECT_EQ(apply("Base",
                  "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/Nothing'>x</Replace>"
                  "<Replace Target='__API_XMLBaseEEPROM/Top'>u</Replace>"),
            ERR_NONE);
  EXPECT_NE(base().find("<Top>u</Top>"), std::string::npos) << base();
  EXPECT_EQ(apply("Base",
                  "<Replace Target='__API_XMLBaseEEPROM/Top'>v</Replace>"
                  "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/Nothing'>x</Replace>"),
            ERR_INTERNAL_ERROR);
  EXPECT_NE(base().find("<Top>v</Top>"), std::string::npos) << base();
  EXPECT_EQ(apply("Base", ""), ERR_NONE);
  EXPECT_EQ(applyFirmwareReplaceEntries(129, "Base", release->document_element()), ERR_BOARD_NOT_FOUND);
}

}  // namespace
}  // namespace korva_test
