// The three-wire line voltage of the 5212 MULTI channels from the base and
// self-calibration tables of a board's EEPROM documents. Expected voltages
// are exact fractions of the line through the calibration points: 1 mA x
// 5.0 Ohm = 5 mV and 10 mA x 5.2 Ohm = 52 mV give 5 + (x - 1) x 47/9 mV.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_5212_MULTI_common.h"
#include "KorvaBoardMgr.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using paramupdateai::ChannelUpdateAI_5212_MULTI_common;
using paramupdateai::lineResTable;

constexpr std::uint32_t kMa = makeUnitCode(UNITKIND_CURRENT, -3);
constexpr std::uint32_t kA = makeUnitCode(UNITKIND_CURRENT, 0);
constexpr std::uint32_t kV = makeUnitCode(UNITKIND_VOLTAGE, 0);
// Tied to the AI2 elements in the XML texts below; another channel number here needs those
// elements renamed as well.
constexpr int kChannel = 2;

// Currents stand under CalMethod and resistances under BaseCal, paired by element name: ID0 is 1
// mA with 5.0 Ohm, ID1 is 10 mA with 5.2 Ohm. The text has two top elements and no root, so users
// wrap it in E2P.
const std::string kBasePoints =
    "<CalMethod><ThreeWireLineRes><ID0>1</ID0><ID1>10</ID1></ThreeWireLineRes></CalMethod>"
    "<BaseCal><AI2><ThreeWireLineRes><ID0>5.0</ID0><ID1>5.2</ID1></ThreeWireLineRes></AI2></BaseCal>";

// EXPECT is used because gtest's ASSERT macros need a void function. A text that does not parse
// marks the test failed, yet the document is still returned and the test runs on.
std::shared_ptr<pugi::xml_document> document(const std::string& text) {
  auto d = std::make_shared<pugi::xml_document>();
  EXPECT_TRUE(d->load_string(text.c_str())) << text;
  return d;
}

// The static helpers set up board 0's documents and excitation record, and GetLineResValue of the
// updater for board 0 works from them. baseTable goes round that state and hands a document
// straight to the table reader.
class LineResistance5212MultiTest : public BringUpFixture {
 protected:
  // An empty text installs a null pointer, which is a different case from a document whose root is
  // empty. Both documents are set on every call, so nothing from an earlier call in the same test
  // remains.
  static void documents(const std::string& base, const std::string& self) {
    BoardFacetAccess& facets = *getBoardMgr().partAt<BoardFacetAccess>(0);
    facets.setBaseE2PromXML(base.empty() ? nullptr : document(base), 0);
    facets.setSelfCalE2PromXML(self.empty() ? nullptr : document(self), 0);
  }
  // Writes the record directly, with no setter to reject or round the value, so a marker such as
  // 2147482624 can be put in too.
  static void excitation(float value, std::uint32_t unit) {
    g_boardProps[0].AiChnProp[kChannel].Excitation = value;
    g_boardProps[0].AiChnProp[kChannel].ExcitationUnit = unit;
  }
  static lineResTable baseTable(const std::string& content) {
    // The table starts with an entry that no case expects, so a match also proves that the reader
    // drops old content, even where the result is empty.
    lineResTable table{{99.0, 99.0}};
    // The temporary document lives until the end of this statement, which keeps the root node
    // valid during the call.
    ChannelUpdateAI_5212_MULTI_common(0).GetLineResBaseCalTable(kChannel, document(content)->document_element(), table);
    return table;
  }
  ChannelUpdateAI_5212_MULTI_common lines{0};
};

TEST_F(LineResistance5212MultiTest, TheBaseTableIsInterpolatedAndExtendedAtTheExcitationCurrent) {
  documents("<E2P>" + kBasePoints + "</E2P>", "");
  // 5 mA lies between the points: 5 + 4 x 47/9 = 233/9 mV. 20 mA and 0.5 mA lie outside and follow
  // the same line: 5 + 19 x 47/9 = 938/9 and 5 - 0.5 x 47/9 = 43/18.
  const struct {
    float current;
    std::uint32_t unit;
    double numerator, denominator;
  } cases[] = {
      {1.0f, kMa, 5, 1},    {10.0f, kMa, 52, 1}, {5.0f, kMa, 233, 9},
      {20.0f, kMa, 938, 9}, {0.5f, kMa, 43, 18}, {0.005f, kA, 233, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    excitation(c.current, c.unit);
    const double expected = c.numerator / c.denominator;
    // The tolerance is relative, one millionth of the expected voltage, because the excitation is
    // a float and 0.005 has no exact binary form.
    EXPECT_NEAR(lines.GetLineResValue(kChannel), expected, expected * 1e-6);
  }
}

TEST_F(LineResistance5212MultiTest, OnlyPointsWithAValueOnBothSidesEnterTheBaseTable) {
  // A point needs the same element name on both sides and texts that are numbers as a whole: "5.2
  // Ohm" drops out, while " 5.5 " with blanks counts and gives 20 x 5.5 = 110. For a current given
  // twice, 2 x 3 = 6 stays and 2 x 4 = 8 is ignored.
  const struct {
    const char* name;
    std::string content;
    lineResTable table;
  } cases[] = {
      {"both points", kBasePoints, {{1.0, 5.0}, {10.0, 52.0}}},
      {"a point without the channel's value",
       "<CalMethod><ThreeWireLineRes><ID0>1</ID0><ID1>10</ID1></ThreeWireLineRes></CalMethod>"
       "<BaseCal><AI2><ThreeWireLineRes><ID1>5.2</ID1></ThreeWireLineRes></AI2></BaseCal>",
       {{10.0, 52.0}}},
      {"a current twice: the first",
       "<CalMethod><ThreeWireLineRes><ID0>2</ID0><ID1>2</ID1></ThreeWireLineRes></CalMethod>"
       "<BaseCal><AI2><ThreeWireLineRes><ID0>3</ID0><ID1>4</ID1></ThreeWireLineRes></AI2></BaseCal>",
       {{2.0, 6.0}}},
      {"names beginning with ID only",
       "<CalMethod><ThreeWireLineRes><ID>1</ID><IDX>2</IDX><I>3</I><Point1>4</Point1></ThreeWireLineRes></CalMethod>"
       "<BaseCal><AI2><ThreeWireLineRes><ID>1</ID><IDX>1</IDX><I>1</I><Point1>1</Point1></ThreeWireLineRes></AI2>"
       "</BaseCal>",
       {{1.0, 1.0}, {2.0, 2.0}}},
      {"texts that are no numbers",
       "<CalMethod><ThreeWireLineRes><ID0>one</ID0><ID1>10</ID1><ID2>20</ID2></ThreeWireLineRes></CalMethod>"
       "<BaseCal><AI2><ThreeWireLineRes><ID0>5</ID0><ID1>5.2 Ohm</ID1><ID2> 5.5 </ID2></ThreeWireLineRes></AI2>"
       "</BaseCal>",
       {{20.0, 110.0}}},
      {"another channel's values",
       "<BaseCal><AI3><ThreeWireLineRes><ID0>5</ID0></ThreeWireLineRes></AI3></BaseCal>",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tables are compared without a tolerance, so each product must equal its literal exactly.
    EXPECT_EQ(baseTable("<E2P>" + c.content + "</E2P>"), c.table);
  }
}

TEST_F(LineResistance5212MultiTest, TheSelfCalibrationPointsAddTheirOwnLineAtTheirCurrents) {
  // Self-calibration points 2 mA x 1 Ohm and 4 mA x 1.5 Ohm: the line
  // 2 + (x - 2) x 2 mV; the others are left out.
  const std::string self =
      "<E2P><SelfCal><AI2><ThreeWireLineRes>"
      "<ID0 Excitation='0.002' ExcitationUnit='A'>1</ID0>"
      "<ID1 Excitation='4' ExcitationUnit='mA'>1.5</ID1>"
      "<ID2 Excitation='3' ExcitationUnit='V'>9</ID2>"
      "<ID3 Excitation='3' ExcitationUnit='furlong'>9</ID3>"
      "<ID4 Excitation='3'>9</ID4>"
      "<ID5 Excitation='x' ExcitationUnit='mA'>9</ID5>"
      "<ID6 Excitation='3' ExcitationUnit='mA'>nine</ID6>"
      "</ThreeWireLineRes></AI2></SelfCal></E2P>";
  // Here each point carries its own current as attributes, converted to mA for the key: 0.002 A
  // becomes 2, and 2 x 1 Ohm = 2 mV.
  lineResTable table;
  lines.GetLineResSelfCalTable(kChannel, document(self)->document_element(), table);
  EXPECT_EQ(table, (lineResTable{{2.0, 2.0}, {4.0, 6.0}}));

  // 3 mA: 4 mV of the self-calibration, 5 + 2 x 47/9 = 139/9 mV of the
  // base table.
  excitation(3.0f, kMa);
  documents("", self);
  EXPECT_NEAR(lines.GetLineResValue(kChannel), 4.0, 4e-6);
  documents("<E2P>" + kBasePoints + "</E2P>", self);
  // Each table is evaluated on its own line and the voltages are added: 36/9 + 139/9 = 175/9,
  // about 19.44 mV.
  EXPECT_NEAR(lines.GetLineResValue(kChannel), 175.0 / 9.0, 2e-5);
  // A base document without a root element adds nothing.
  getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(std::make_shared<pugi::xml_document>(), 0);
  // Only the base document was replaced, so the self-calibration document from the call before
  // still supplies its 4 mV.
  EXPECT_NEAR(lines.GetLineResValue(kChannel), 4.0, 4e-6);
}

// A single point gives no line, so even at exactly its own 1 mA the answer is 0 and not the 5 mV
// of the point.
TEST_F(LineResistance5212MultiTest, WithoutACurrentOrTwoPointsThereIsNoLineVoltage) {
  const struct {
    const char* name;
    std::string base;
    float value;
    std::uint32_t unit;
  } cases[] = {
      {"one point, at its current",
       "<E2P><CalMethod><ThreeWireLineRes><ID0>1</ID0></ThreeWireLineRes></CalMethod>"
       "<BaseCal><AI2><ThreeWireLineRes><ID0>5</ID0></ThreeWireLineRes></AI2></BaseCal></E2P>",
       1.0f, kMa},
      {"an excitation voltage", "<E2P>" + kBasePoints + "</E2P>", 5.0f, kV},
      {"an excitation not used", "<E2P>" + kBasePoints + "</E2P>", 2147482624.0f, kMa},
      {"no tables", "<E2P/>", 2.0f, kMa},
      {"no documents", "", 2.0f, kMa},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    documents(c.base, "");
    excitation(c.value, c.unit);
    // Compared exactly, since 0 stands for "no line voltage" here and is not a rounded result.
    EXPECT_EQ(lines.GetLineResValue(kChannel), 0.0f);
  }
}

}  // namespace
}  // namespace board_init_test
