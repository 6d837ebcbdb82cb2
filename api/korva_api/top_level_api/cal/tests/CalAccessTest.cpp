// The base calibration access: which hardware-range node the lookup picks
// from the described and the calibrated range lists, how it fails, which
// entries it passes over; the tagged calibration-method lookup; and the
// access the factory makes of a board's "CalAccessType".
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "CalAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "one_board_fixture.h"

namespace cal_access_test {
namespace {

using cal_test::parse;

// Every test starts with one board whose two range lists hold the same entries, so that a lookup
// can be run against either source with the same expectation. A test calls describe again to
// replace both lists, sets the amplitude with need, and then asks the access.
class CalAccessTest : public cal_test::OneBoardTest {
 protected:
  void SetUp() override {
    OneBoardTest::SetUp();
    describe("<ID0>0.1</ID0><ID1>1</ID1><ID2>10</ID2>");
  }
  // The same entries as the described ranges and as channel 0's calibrated
  // ranges.
  void describe(const std::string& entries, const std::string& baseBoard = {}) {
    board().setPropertiesXML(parse("<BoardProperties><Variable><RangeDef>" + entries +
                                   "</RangeDef></Variable><BoardSetup><BaseBoard>" + baseBoard +
                                   "</BaseBoard></BoardSetup></BoardProperties>"));
    // The single AI_ADC carries no Tag. The base access manages without one, since its
    // getCalMethodNode takes the first method whatever the channel.
    board().setBaseE2PromXML(
        parse("<BaseE2Prom><CalMethod><AI_ADC><Range>" + entries + "</Range></AI_ADC></CalMethod></BaseE2Prom>"), 0);
  }
  KorvaBoard& board() { return *getBoardMgr().boardAt(0); }
  // The lookup has no argument for the wanted amplitude; it reads it from this global channel
  // property, so it has to be set before the call.
  void need(float amplitude) { g_boardProps[0].AiChnProp[0].AmplRange = amplitude; }

  cal::CalAccessBase access;
};

TEST_F(CalAccessTest, TheFirstRangeThatCoversTheNeedIsChosenElseTheLargest) {
  // The id is the number in the element's name, not its position: the descending list starts at
  // ID4, and 4 is expected. That row also shows that order decides, not the tightest fit, since 10
  // is taken for a need of 0.5 although 1 follows. Exclusion goes by value: without 1.0 the next
  // range that covers 0.5 is 10.
  const struct Case {
    const char* name;
    const char* entries;
    float need;
    std::vector<float> excluded;
    std::int32_t id;
    float value;
  } cases[] = {
      {"ascending", "<ID0>0.1</ID0><ID1>1</ID1><ID2>10</ID2>", 0.5f, {}, 1, 1.0f},
      {"exactly a range", "<ID0>0.1</ID0><ID1>1</ID1><ID2>10</ID2>", 1.0f, {}, 1, 1.0f},
      {"beyond every range", "<ID0>0.1</ID0><ID1>1</ID1><ID2>10</ID2>", 20.0f, {}, 2, 10.0f},
      {"1 V excluded", "<ID0>0.1</ID0><ID1>1</ID1><ID2>10</ID2>", 0.5f, {1.0f}, 2, 10.0f},
      {"descending: the first that covers", "<ID4>10</ID4><ID5>1</ID5><ID6>0.1</ID6>", 0.5f, {}, 4, 10.0f},
      {"equal largest: the first stays", "<ID0>5</ID0><ID1>5</ID1>", 20.0f, {}, 0, 5.0f},
      {"other names, comments and blanks passed over",
       "<Range5>3</Range5><!-- 4 V --><IDx>2</IDx><ID3>0.2</ID3><ID7>2 </ID7>",
       1.5f,
       {},
       7,
       2.0f},
  };
  for (const Case& c : cases) {
    for (const int source : {cal::eHWRRANGEDEF, cal::eHWRBASECAL}) {
      SCOPED_TRACE(std::string(c.name) + ", source " + std::to_string(source));
      describe(c.entries);
      need(c.need);
      // Starts with values no list contains, so a lookup that returns 0 without filling the node
      // is noticed.
      _sValNode node{-5, -5.0f};
      EXPECT_EQ(access.getHWRangeNode(0, 0, source, c.excluded, node), 0);
      EXPECT_EQ(node.index, c.id);
      EXPECT_EQ(node.value, c.value);
    }
  }
}

TEST_F(CalAccessTest, ALookupWithoutAUsableRangeFails) {
  need(0.5f);
  // The node tells how far a failed lookup came. At -5 it was not touched, at -1 with the old
  // value only the index was reset, and at -1 with NaN the list was walked without finding an
  // entry.
  const struct Case {
    const char* name;
    int board;
    int source;
    const char* entries;
    bool withBaseE2Prom;
    std::int32_t id;  // what the node holds afterwards
    bool walked;      // the list was walked: the node is the (empty) best
  } cases[] = {
      {"board 129", 129, cal::eHWRRANGEDEF, "<ID0>1</ID0>", true, -5, false},
      {"no base EEPROM document", 0, cal::eHWRRANGEDEF, "<ID0>1</ID0>", false, -5, false},
      {"source 3", 0, 3, "<ID0>1</ID0>", true, -1, false},
      {"an empty list", 0, cal::eHWRRANGEDEF, "", true, -1, true},
      {"no entry named ID<n>", 0, cal::eHWRBASECAL, "<Range1>1</Range1>", true, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    describe(c.entries);
    // Has to follow describe, which installs a document each time. The described ranges are still
    // there, yet the lookup fails without the EEPROM document even for that source.
    if (!c.withBaseE2Prom) board().setBaseE2PromXML(nullptr, 0);
    _sValNode node{-5, -5.0f};
    EXPECT_EQ(access.getHWRangeNode(c.board, 0, c.source, node), ERR_INTERNAL_ERROR);
    EXPECT_EQ(node.index, c.id);
    if (c.walked)
      EXPECT_TRUE(std::isnan(node.value));
    else
      EXPECT_EQ(node.value, -5.0f) << "the value is left as the caller put it";
  }
  // A board without the list at all.
  board().setPropertiesXML(parse("<BoardProperties/>"));
  _sValNode node;
  EXPECT_EQ(access.getHWRangeNode(0, 0, cal::eHWRRANGEDEF, node), ERR_INTERNAL_ERROR);
  EXPECT_EQ(access.getHWRangeNode(0, 32, cal::eHWRBASECAL, node), ERR_INTERNAL_ERROR) << "no such channel";
}

// The need of 5 matters: 0.1 does not cover it, so the walk reaches the text "abc" before the 10
// that would have matched. The conversion error reaches the caller as an exception, not as an
// error code.
TEST_F(CalAccessTest, AnEntryThatIsNoNumberStopsTheLookup) {
  describe("<ID0>0.1</ID0><ID1>abc</ID1><ID2>10</ID2>");
  need(5.0f);
  _sValNode node;
  EXPECT_THROW(access.getHWRangeNode(0, 0, cal::eHWRRANGEDEF, node), boost::bad_lexical_cast);
}

TEST_F(CalAccessTest, TheTaggedMethodIsTheOneTheChannelsCalibrationNames) {
  const auto document = parse(
      "<E><CalMethod><AI_ADC Tag='1'><Range/></AI_ADC><AI_ADC Tag='2'><Range><ID0>7</ID0></Range></AI_ADC>"
      "</CalMethod><BaseCal><AI0><ADC Tag='2'/></AI0><AI1><ADC Tag=\"x']|//*['\"/></AI1></BaseCal></E>");
  // Nodes are only handles into the document, so the document has to stay alive while they are
  // used.
  const pugi::xml_node root = document->document_element();
  // Channel 0's ADC entry carries tag 2, which selects the second AI_ADC although another one
  // comes first. Channel 1's tag is made of quotes and XPath syntax and has to match nothing, and
  // channel 2 has no entry at all.
  EXPECT_STREQ(cal::CalAccessBase::getCalMethodNodeByTag(0, root).attribute("Tag").value(), "2");
  EXPECT_FALSE(cal::CalAccessBase::getCalMethodNodeByTag(1, root)) << "a tag is a value, not part of the query";
  EXPECT_FALSE(cal::CalAccessBase::getCalMethodNodeByTag(2, root));
  // The untagged lookup ignores the channel: there is no AI5, and the first method is returned all
  // the same.
  EXPECT_STREQ(access.getCalMethodNode(5, root).attribute("Tag").value(), "1");
  EXPECT_FALSE(access.getRangeCalNode(0, pugi::xml_node()));
}

// A family's variant, registered under its name.
class VariantAccess : public cal::CalAccessBase {};

TEST_F(CalAccessTest, TheDescriptionNamesTheAccessWithoutRegardToCase) {
  cal::registerCalAccessBackend();
  // Registered in mixed case while the first row names it in lower case, so the match has to
  // ignore case.
  backendFactories().calAccess.registerType("Cal_52XX_LV_ACC", [](int) { return std::make_shared<VariantAccess>(); });
  const struct Case {
    const char* baseBoard;
    bool variant;
  } cases[] = {
      {"<CalAccessType>cal_52xx_lv_acc</CalAccessType>", true},
      {"<CalAccessType>CalAccessBase</CalAccessType>", false},
      {"<CalAccessType>Cal_Unknown</CalAccessType>", false},
      {"", false},
  };
  // An unknown name and a missing one both end in the base access, never in a null pointer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseBoard);
    // Comes before either creation, because the access type is read from the board's description
    // at that moment.
    describe("<ID0>1</ID0>", c.baseBoard);
    const std::shared_ptr<cal::IfCalAccess> made = cal::createCalAccess(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dynamic_cast<VariantAccess*>(made.get()) != nullptr, c.variant);
    // Holds for both outcomes, as the variant derives from the base; only the cast to
    // VariantAccess tells them apart.
    EXPECT_NE(dynamic_cast<cal::CalAccessBase*>(made.get()), nullptr);
    // The board's back ends get the same.
    board().getBackends()->createAll(0);
    const std::shared_ptr<cal::IfCalAccess> kept = board().getBackends()->getCalAccess();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(dynamic_cast<VariantAccess*>(kept.get()) != nullptr, c.variant);
  }
}

}  // namespace
}  // namespace cal_access_test
