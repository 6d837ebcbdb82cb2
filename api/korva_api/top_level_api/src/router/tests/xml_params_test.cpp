// The XML parameter interface over a small base EEPROM document.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "ApiXmlParams.h"
#include "BoardFacetAccess.h"
#include "E2PromFacet.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "router_test_support.h"

namespace {

using router_test::RouterTest;

constexpr const char* kBaseDocument =
    "<E2PromData>"
    "<BoardInfo><SerialNumber> AB12 </SerialNumber><Model id=\"7\" rev=\" 2 \"/></BoardInfo>"
    "<BaseCal>"
    "<CNT0><Threshold>1.5</Threshold><Empty/></CNT0>"
    "<Range>1</Range><Range>2</Range><Range>3</Range>"
    "<Multi>line1\nline2</Multi>"
    "</BaseCal>"
    "</E2PromData>";

// Board 0 holds the base and self-calibration documents and one peripheral
// EEPROM data processor with the self-calibration document.
class XmlParams : public RouterTest {
 protected:
  void SetUp() override {
    RouterTest::SetUp();
    base->load_string(kBaseDocument);
    selfCal->load_string("<SelfCal><Gain>1</Gain></SelfCal>");
    BoardFacetAccess& board = *getBoardMgr().partAt<BoardFacetAccess>(0);
    board.setBaseE2PromXML(base, 0);
    board.setSelfCalE2PromXML(selfCal, 0);
    board.facet<E2PromFacet>().dataProcessors().push_back({1, "Sensor", selfCal});
  }

  std::string get(const std::string& target, const std::string& item, int expected = 0) {
    std::string value = "stale";
    EXPECT_EQ(InternalGetParamXML_str(target, item, value), expected) << target << " " << item;
    return value;
  }

  std::shared_ptr<pugi::xml_document> base = std::make_shared<pugi::xml_document>();
  std::shared_ptr<pugi::xml_document> selfCal = std::make_shared<pugi::xml_document>();
};

TEST_F(XmlParams, GetByResultType) {
  const struct {
    const char* target;
    const char* item;
    int result;
    const char* value;
  } cases[] = {
      {"BoardId0/BaseEEPROM", "BoardInfo/SerialNumber", 0, "AB12"},
      {"BoardId0/BaseEEPROM", "BoardInfo/Model/@rev", 0, "2"},
      {"BoardId0/BaseEEPROM", "BoardInfo/Model/@*", 0, "7"},  // two attributes: the first, no warning
      {"BoardId0/BaseEEPROM", "BoardInfo/SerialNumber/text()", 0, "AB12"},
      {"BoardId0/BaseEEPROM", "count(//Range)", 0, "3.000000"},
      {"BoardId0/BaseEEPROM", "boolean(/)", 0, "1"},
      {"BoardId0/BaseEEPROM", "boolean(Nothing)", 0, "0"},
      {"BoardId0/BaseEEPROM", "concat('a', 'b')", 0, "ab"},
      {"BoardId0/BaseEEPROM", "BaseCal/Range", WARNING_XML_XPATH_MULTIPLE_RESULT_NODES, "1"},
      {"BoardId0/BaseEEPROM", "BaseCal/CNT0", 0, "<CNT0><Threshold>1.5</Threshold><Empty/></CNT0>"},
      {"BoardId0/BaseEEPROM", "BaseCal/CNT0/Empty", 0, ""},
      {"BoardId0/BaseEEPROM", "BaseCal/Multi", 0, "line1 line2"},
      {"BoardId0/BaseEEPROM", "Nothing", ERR_TARGET_UNKNOWN, ""},
      {"BoardId0/BaseEEPROM", "BoardInfo[", ERROR_XML_XPATH_COMPILATION_ERROR, ""},
      {"BoardId0/BaseEEPROM/BaseCal/CNT0", "Threshold", 0, "1.5"},
      {"BoardId0/BaseEEPROM/BaseCal/Range7", ".", 0, "1"},               // retried without the trailing digits
      {"BoardId0/BaseEEPROM/BoardInfo/Model[@id='7']", "@rev", 0, "2"},  // a node path with a filter
      {"BoardId0/BaseEEPROM/BaseCal/Nothing", "Threshold", ERR_TARGET_UNKNOWN, ""},
      {"boardid0/baseeepromselfcal", "Gain", 0, "1"},
      {"BoardId0/Peripheral", "name(.)", 0, "SelfCal"},
      {"BoardId0/ConEEPROM", "x", ERR_TARGET_UNKNOWN, ""},
      {"BoardId0/BoardProperties", "x", ERR_INTERNAL_ERROR, ""},
      {"BoardId7/BaseEEPROM", "x", ERR_BOARD_NO_NOT_VALID, ""},
      {"BoardId0/Nowhere", "x", ERR_TARGET_UNKNOWN, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(get(c.target, c.item, c.result), c.value) << c.target << " " << c.item;
}

TEST_F(XmlParams, SetTextsAndAttributes) {
  EXPECT_EQ(InternalSetParamXML_str("BoardId0/BaseEEPROM", "BoardInfo/SerialNumber", "CD34"), 0);
  EXPECT_EQ(get("BoardId0/BaseEEPROM", "BoardInfo/SerialNumber"), "CD34");
  EXPECT_EQ(InternalSetParamXML_str("BoardId0/BaseEEPROM", "BoardInfo/Model/@rev", "9"), 0);
  EXPECT_EQ(get("BoardId0/BaseEEPROM", "BoardInfo/Model/@rev"), "9");
  // A set reads the node path as XPath first.
  EXPECT_EQ(InternalSetParamXML_str("BoardId0/BaseEEPROM/BaseCal/Range[2]", ".", "20"), 0);
  EXPECT_EQ(get("BoardId0/BaseEEPROM", "BaseCal/Range[2]"), "20");
}

TEST_F(XmlParams, SetCreatesOnlyWellFormedChildren) {
  const char* node = "BoardId0/BaseEEPROM/BaseCal/CNT0";
  EXPECT_EQ(InternalSetParamXML_str(node, "Gain", "2.5"), 0);
  EXPECT_EQ(get(node, "Gain"), "2.5");
  const std::string before = get("BoardId0/BaseEEPROM", "BaseCal/CNT0");
  for (const char* item : {"Cal/Gain", "@Gain", "Gain[2]", "self::Nope"}) {
    EXPECT_EQ(InternalSetParamXML_str(node, item, "1"), ERR_TARGET_UNKNOWN) << item;
  }
  EXPECT_EQ(get("BoardId0/BaseEEPROM", "BaseCal/CNT0"), before);
}

TEST_F(XmlParams, SetReplacesAnElementByTheParsedChildOfTheSameName) {
  const char* node = "BoardId0/BaseEEPROM/BaseCal/CNT0";
  EXPECT_EQ(InternalSetParamXML_str(node, "Threshold", "<X><Threshold unit=\"V\">5</Threshold></X>"), 0);
  EXPECT_EQ(get(node, "Threshold/@unit"), "V");
  EXPECT_EQ(get(node, "Threshold"), "5");
  // The parsed root itself is not looked at: a value without the element
  // changes nothing and says so, as does markup that is not well-formed.
  EXPECT_EQ(InternalSetParamXML_str(node, "Threshold", "<Threshold>6</Threshold>"), ERROR_XML_PATH_NOT_FOUND);
  EXPECT_EQ(InternalSetParamXML_str(node, "Threshold", "<X><Threshold>7</Threshold>"), ERROR_XML_PARSING_FAILED);
  EXPECT_EQ(get(node, "Threshold"), "5");
  EXPECT_EQ(get(node, "Threshold/@unit"), "V");
  // An item with a path replaces the element it selects, by that element's name.
  EXPECT_EQ(InternalSetParamXML_str("BoardId0/BaseEEPROM/BaseCal", "CNT0/Threshold", "<X><Threshold>8</Threshold></X>"),
            0);
  EXPECT_EQ(get(node, "Threshold"), "8");
}

TEST_F(XmlParams, BadXPathAnswersTheSameCodeForGetAndSet) {
  const std::string before = get("BoardId0/BaseEEPROM", "BaseCal/CNT0");
  for (const char* item : {"BoardInfo[", "count(Range)"}) {
    EXPECT_EQ(InternalSetParamXML_str("BoardId0/BaseEEPROM/BaseCal/CNT0", item, "1"), ERROR_XML_XPATH_COMPILATION_ERROR)
        << item;
  }
  EXPECT_EQ(get("BoardId0/BaseEEPROM", "BaseCal/CNT0"), before);
}

TEST_F(XmlParams, LengthOfTheAnswer) {
  EXPECT_EQ(InternalGetParamXML_strLEN("BoardId0/BaseEEPROM", "BoardInfo/SerialNumber", nullptr), ERR_PARAM_INVALID);
  int32_t length = -1;
  EXPECT_EQ(InternalGetParamXML_strLEN("BoardId0/BaseEEPROM", "BoardInfo/SerialNumber", &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(InternalGetParamXML_strLEN("BoardId0/BaseEEPROM", "BaseCal/Range", &length),
            WARNING_XML_XPATH_MULTIPLE_RESULT_NODES);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(InternalGetParamXML_strLEN("BoardId0/BaseEEPROM", "Nothing", &length), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(length, 0);
}

TEST_F(XmlParams, EnclosurePropertyDocumentsComeFromTheEnclosureManager) {
  EXPECT_EQ(get("EnclosureId0/EncProperties", "x", ERR_INTERNAL_ERROR), "");  // no document yet
  auto document = std::make_shared<pugi::xml_document>();
  document->load_string(
      "<EnclosureProperties><EnclosureInfo><SerialNumber>1A</SerialNumber></EnclosureInfo>"
      "</EnclosureProperties>");
  getEnclosureMgr().getEnclosure(0).propertyDocument = document;
  EXPECT_EQ(get("EnclosureId0/EncProperties/EnclosureInfo", "SerialNumber"), "1A");
  EXPECT_EQ(InternalSetParamXML_str("EnclosureId0/EncProperties/EnclosureInfo", "SerialNumber", "2B"), 0);
  EXPECT_STREQ(document->child("EnclosureProperties").child("EnclosureInfo").child_value("SerialNumber"), "2B");
  EXPECT_EQ(get("EnclosureId1/EncProperties", "x", ERR_ENCLOSURE_NO_NOT_VALID), "");
}

}  // namespace
