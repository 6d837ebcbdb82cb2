// The XML parameter interface (VeMaGetParamXML_str, _strLEN and
// VeMaSetParamXML_str) as a host sees it: the board documents of simulated
// boards (no EEPROM documents for models the listing has no default of, the
// property document from the listing's description) and the property
// document of a simulated enclosure, which the host gives.
#include "listed_configuration.h"

namespace korva_host {
namespace {

int xmlLength(const std::string& target, const std::string& item, int32_t& length) {
  return api().GetParamXML_strLEN(target.c_str(), item.c_str(), &length);
}

class BoardDocuments : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(twoSimulatedBoards());
    ASSERT_TRUE(started(start()));
  }
};

struct Lookup {
  const char* target;
  const char* item;
  int result;
};

void PrintTo(const Lookup& l, std::ostream* os) { printCase(os, {l.target, l.item}); }

class BoardDocumentLookup : public BoardDocuments, public ::testing::WithParamInterface<Lookup> {};

TEST_P(BoardDocumentLookup, GetAndSetAnswerTheirCode) {
  TextAnswer answer = getXml(GetParam().target, GetParam().item);
  EXPECT_EQ(answer.result, GetParam().result) << GetParam().target;
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(setXml(GetParam().target, GetParam().item, "5"), GetParam().result) << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(Targets, BoardDocumentLookup,
                         ::testing::Values(
                             // The EEPROM documents are absent until a board has read them.
                             Lookup{"BoardId0/BaseEEPROM", "BoardInfo/SerialNumber", ERR_TARGET_UNKNOWN},
                             Lookup{"BoardId0/BaseEEPROM/BaseCal/CNT0", "Threshold", ERR_TARGET_UNKNOWN},
                             Lookup{"boardid1/baseeepromselfcal", "Gain", ERR_TARGET_UNKNOWN},
                             Lookup{"BoardId1/ConEEPROM", "Gain", ERR_TARGET_UNKNOWN},
                             Lookup{"BoardId0/Peripheral", "Gain", ERR_TARGET_UNKNOWN},
                             // Target errors come before any document.
                             Lookup{"BoardId2/BaseEEPROM", "Gain", ERR_BOARD_NO_NOT_VALID},
                             Lookup{"BoardId0/AITEDSEx1000", "Gain", ERR_AI_CHANNEL_NOT_VALID},
                             Lookup{"BoardId0/NoSuchDocument", "Gain", ERR_TARGET_UNKNOWN},
                             Lookup{"BoardIdAll/BaseEEPROM", "Gain", ERR_TARGET_UNKNOWN},
                             Lookup{"EnclosureId0/EncProperties", "Gain", ERR_ENCLOSURE_NO_NOT_VALID},
                             Lookup{"", "Gain", ERR_PARAM_INVALID}));

// The property document is the board's description: the listing's
// fallback board for these unlisted models. An item it lacks is unknown to
// a get; a set adds it.
TEST_F(BoardDocuments, ThePropertyDocumentIsTheBoardsDescription) {
  EXPECT_EQ(getXml("BoardId0/BoardProperties", "Gain").result, ERR_TARGET_UNKNOWN);
  EXPECT_EQ(setXml("BoardId0/BoardProperties", "Gain", "5"), 0);
  const TextAnswer gain = getXml("BoardId0/BoardProperties", "Gain");
  EXPECT_EQ(gain.result, 0);
  EXPECT_NE(gain.text.find("5"), std::string::npos) << gain.text;
}

TEST_F(BoardDocuments, LengthIsZeroOnAnErrorAndNeedsAnOutput) {
  int32_t length = 77;
  EXPECT_EQ(xmlLength("BoardId0/BaseEEPROM", "BoardInfo", length), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(api().GetParamXML_strLEN("BoardId0/BaseEEPROM", "BoardInfo", nullptr), ERR_PARAM_INVALID);
}

// A simulated enclosure with a property document that the host set, read
// and changed through XPath items. Gets address the document element: a
// node path in a get target is looked up by the board description's
// element path search, which is not part of the library yet.
constexpr const char* kTarget = "EnclosureId0/EncProperties";

class EnclosureDocument : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(twoSimulatedBoards(simulatedEnclosures({"<KEY EncName='1A2B3C40'/>"})));
    ASSERT_TRUE(started(start()));
    ASSERT_EQ(setText("EnclosureId0", "enclosureproperties",
                      "<EnclosureProperties><EnclosureInfo Kind=' rack '><SerialNumber>00001234</SerialNumber>"
                      "<UserData>AB\nCD</UserData><Empty/></EnclosureInfo>"
                      "<Range Min='1'/><Range Min='2'/><Range Min='3'/></EnclosureProperties>"),
              0);
  }
};

struct Evaluation {
  const char* target;
  const char* item;
  int result;
  const char* text;
};

void PrintTo(const Evaluation& e, std::ostream* os) { printCase(os, {e.target, e.item}); }

class EnclosureDocumentGet : public EnclosureDocument, public ::testing::WithParamInterface<Evaluation> {};

TEST_P(EnclosureDocumentGet, AnswersByTheResultType) {
  TextAnswer answer = getXml(GetParam().target, GetParam().item);
  EXPECT_EQ(answer.result, GetParam().result) << GetParam().item;
  EXPECT_EQ(answer.text, GetParam().text) << GetParam().item;
}

INSTANTIATE_TEST_SUITE_P(
    Items, EnclosureDocumentGet,
    ::testing::Values(Evaluation{kTarget, "EnclosureInfo/SerialNumber", 0, "00001234"},
                      // Attribute values lose their surrounding blanks; line breaks in
                      // text become blanks.
                      Evaluation{kTarget, "EnclosureInfo/@Kind", 0, "rack"},
                      Evaluation{kTarget, "EnclosureInfo/UserData", 0, "AB CD"},
                      Evaluation{kTarget, "EnclosureInfo/Empty", 0, ""},
                      Evaluation{kTarget, "count(Range)", 0, "3.000000"}, Evaluation{kTarget, "boolean(/)", 0, "1"},
                      Evaluation{kTarget, "string(Range[2]/@Min)", 0, "2"},
                      // Two attributes: the first value, no warning; two elements: the
                      // first one with a warning.
                      Evaluation{kTarget, "Range/@Min", 0, "1"},
                      Evaluation{kTarget, "Range", WARNING_XML_XPATH_MULTIPLE_RESULT_NODES, ""},
                      Evaluation{kTarget, "NoSuchNode", ERR_TARGET_UNKNOWN, ""},
                      Evaluation{kTarget, "EnclosureInfo[", ERROR_XML_XPATH_COMPILATION_ERROR, ""}));

TEST_F(EnclosureDocument, AnElementWithChildrenIsPrintedOnOneLine) {
  TextAnswer answer = getXml(kTarget, "EnclosureInfo");
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.text.find('\n'), std::string::npos);
  EXPECT_EQ(answer.text.rfind("<EnclosureInfo", 0), 0u) << answer.text;
  EXPECT_NE(answer.text.find("<SerialNumber>00001234</SerialNumber>"), std::string::npos) << answer.text;
}

TEST_F(EnclosureDocument, LengthCountsTheAnswerText) {
  int32_t length = 0;
  EXPECT_EQ(xmlLength(kTarget, "EnclosureInfo/SerialNumber", length), 0);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(xmlLength(kTarget, "Range", length), WARNING_XML_XPATH_MULTIPLE_RESULT_NODES);
  EXPECT_EQ(length, 0);  // an element without children answers the empty text
}

TEST_F(EnclosureDocument, SetChangesTextsAttributesAndAddsChildren) {
  ASSERT_EQ(setXml(kTarget, "EnclosureInfo/SerialNumber", "00005678"), 0);
  EXPECT_EQ(getXml(kTarget, "EnclosureInfo/SerialNumber").text, "00005678");
  ASSERT_EQ(setXml(kTarget, "EnclosureInfo/@Kind", "desk"), 0);
  EXPECT_EQ(getXml(kTarget, "EnclosureInfo/@Kind").text, "desk");
  // A missing single-name item becomes a new child of the node.
  ASSERT_EQ(setXml("EnclosureId0/EncProperties/EnclosureInfo", "Sync", "PTP"), 0);
  EXPECT_EQ(getXml(kTarget, "EnclosureInfo/Sync").text, "PTP");
  // A missing path item is refused.
  EXPECT_EQ(setXml("EnclosureId0/EncProperties/EnclosureInfo", "Cal/Gain", "5"), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(getXml(kTarget, "EnclosureInfo/Cal").result, ERR_TARGET_UNKNOWN);
  // An item that does not compile is refused with the XPath error, not
  // passed on as an exception.
  EXPECT_EQ(setXml(kTarget, "EnclosureInfo[", "5"), ERROR_XML_XPATH_COMPILATION_ERROR);
}

TEST_F(EnclosureDocument, SetWithAnXmlValueReplacesTheElementByTheParsedChild) {
  const std::string node = "EnclosureId0/EncProperties/EnclosureInfo";
  ASSERT_EQ(setXml(node, "SerialNumber", "<X><SerialNumber>42</SerialNumber></X>"), 0);
  EXPECT_EQ(getXml(kTarget, "EnclosureInfo/SerialNumber").text, "42");
  // The parsed root itself is not a child of its own name: nothing changes,
  // and the set says so.
  ASSERT_EQ(setXml(node, "SerialNumber", "<SerialNumber>7</SerialNumber>"), ERROR_XML_PATH_NOT_FOUND);
  EXPECT_EQ(getXml(kTarget, "EnclosureInfo/SerialNumber").text, "42");
}

// Sets whose target or item names the document itself or a text node are
// refused: the document keeps its one root element and its texts.
struct NoPlace {
  const char* target;
  const char* item;
};

void PrintTo(const NoPlace& n, std::ostream* os) { printCase(os, {n.target, n.item}); }

class EnclosureDocumentNoPlace : public EnclosureDocument, public ::testing::WithParamInterface<NoPlace> {};

TEST_P(EnclosureDocumentNoPlace, SetIsRefusedAndChangesNothing) {
  EXPECT_EQ(setXml(GetParam().target, GetParam().item, "<Other><X>1</X></Other>"), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(setXml(GetParam().target, GetParam().item, "9"), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(getXml(kTarget, "count(/*)").text, "1.000000");
  EXPECT_EQ(getXml(kTarget, "name(/*)").text, "EnclosureProperties");
  EXPECT_EQ(getXml(kTarget, "EnclosureInfo/SerialNumber").text, "00001234");
  EXPECT_EQ(getXml(kTarget, "count(//*)").text, "8.000000");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, EnclosureDocumentNoPlace,
    ::testing::Values(NoPlace{"EnclosureId0/EncProperties//", "X"}, NoPlace{"EnclosureId0/EncProperties/..", "X"},
                      NoPlace{kTarget, "/"}, NoPlace{"EnclosureId0/EncProperties/EnclosureInfo/SerialNumber", "text()"},
                      NoPlace{"EnclosureId0/EncProperties/EnclosureInfo/SerialNumber/text()", "X"}));

// A value for calibration data that is no XML a set can use changes nothing
// of the base EEPROM document and answers why: markup that is not
// well-formed, and a well-formed value without the element the item names.
// Plain text is the element's text, and a value holding the element
// replaces it (on a listed board, its analog-input calibration).
class BaseCalibrationSets : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const ListedKey* acc = listedBoard("KORVA-43xx-ACC-4");
    ASSERT_NE(acc, nullptr);
    writeConfiguration(listedBoardConfiguration(*acc));
    ASSERT_EQ(start().result, 0);
  }
  static std::string document() { return getXml("BoardId0/BaseEEPROM", "/*").text; }
};

TEST_F(BaseCalibrationSets, AValueNoSetCanUseChangesNothingAndIsRefused) {
  const std::string before = getXml("BoardId0/BaseEEPROM", "BaseCal/AI0").text;
  ASSERT_NE(before.find("<AI0"), std::string::npos) << before;
  const std::string whole = document();
  const struct {
    const char* value;
    int result;
  } refused[] = {{"<X><Gain>5</Gain>", ERROR_XML_PARSING_FAILED},
                 {"<AI0><Gain>5</Gain>", ERROR_XML_PARSING_FAILED},
                 {"<X><Gain>5</Gain></X>", ERROR_XML_PATH_NOT_FOUND},
                 {"<AI0><Gain>5</Gain></AI0>", ERROR_XML_PATH_NOT_FOUND},
                 {"<X/>", ERROR_XML_PATH_NOT_FOUND},
                 {"5 <", ERROR_XML_PARSING_FAILED}};
  for (const auto& r : refused) {
    EXPECT_EQ(setXml("BoardId0/BaseEEPROM", "BaseCal/AI0", r.value), r.result) << r.value;
    EXPECT_EQ(document(), whole) << r.value;
  }
  // The element in a wrapper replaces it; the next get reads the new one.
  ASSERT_EQ(setXml("BoardId0/BaseEEPROM", "BaseCal/AI0", "<X><AI0><Gain>5</Gain></AI0></X>"), 0);
  EXPECT_EQ(getXml("BoardId0/BaseEEPROM", "BaseCal/AI0/Gain").text, "5");
  EXPECT_EQ(getXml("BoardId0/BaseEEPROM", "count(BaseCal/AI0)").text, "1.000000");
  // Plain text stays a text.
  ASSERT_EQ(setXml("BoardId0/BaseEEPROM", "BaseCal/AI0/Gain", "6"), 0);
  EXPECT_EQ(getXml("BoardId0/BaseEEPROM", "BaseCal/AI0/Gain").text, "6");
}

}  // namespace
}  // namespace korva_host
