// The shared helpers of the channel property handlers: rounding to the
// allowed values, the programmable limits (float and exact), the keyword
// lookups with their markers, the value parsing, the address checks and
// the channel-list expander rule.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardRings.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"

namespace {

// The property gets only a value list, in the order given, and no attributes, so the rounding
// tests see no programmable limits.
Prop::Property allowedFloats(std::initializer_list<float> values) {
  Prop::Property p;
  for (const float v : values) p.values.push_back({Prop::ValueVariant(v), {}});
  return p;
}

// A null argument leaves its attribute out altogether, which lets a test tell a missing limit from
// a limit of "0". The limits go in as text, the form the checks have to parse.
Prop::Property progLimits(const char* low, const char* high) {
  Prop::Property p;
  if (low) p.attributes.set("ProgMin", Prop::ValueVariant(low));
  if (high) p.attributes.set("ProgMax", Prop::ValueVariant(high));
  return p;
}

// One row for either rounding direction. allowZero reaches only AdjustFloatToLower, so it means
// nothing where lower is false. The allowed member merely refers to its numbers: they live as long
// as the array the rows are written in, so a row must not be copied out and kept longer.
struct RoundingCase {
  const char* name;
  std::initializer_list<float> allowed;
  bool lower;
  uint32_t allowZero;
  float request;
  float stored;
  int result;
};

// Shows both directions on the same list: 5 in {1, 10, 100} becomes 10 when rounding up and 1 when
// rounding down. A request outside the list is clamped to its nearest end with a result of its
// own. Zero counts as a lower choice only with allowZero: 3 in {0, 5} gives 0 with it, but 5
// without it, although that is above the request.
TEST(ChannelFloatRounding, StoresTheChosenAllowedValue) {
  const RoundingCase cases[] = {
      {"higher 5", {1, 10, 100}, false, 0, 5, 10, kValueAdjusted},
      {"higher below all (clamped, positive)", {1, 10, 100}, false, 0, 0.5f, 1, kAdjustedTooLow},
      {"higher above all (clamped, positive)", {1, 10, 100}, false, 0, 500, 100, kAdjustedTooHigh},
      {"higher allowed", {1, 10, 100}, false, 0, 10, 10, 0},
      {"lower 5", {1, 10, 100}, true, 0, 5, 1, kValueAdjusted},
      {"lower 3 without zero", {0, 5}, true, 0, 3, 5, kValueAdjusted},
      {"lower 3 with zero", {0, 5}, true, 1, 3, 0, kValueAdjusted},
      {"lower below all", {1, 10}, true, 0, 0.5f, 1, kAdjustedTooLow},
  };
  for (const RoundingCase& c : cases) {
    const Prop::Property p = allowedFloats(c.allowed);
    // The start value is in none of the lists, so a store changes it every time and the flag must
    // rise even for the allowed request 10, whose result is 0.
    float stored = -7.0f;
    uint8_t changed = 0;
    const int result = c.lower ? AdjustFloatToLower(&changed, &stored, c.request, p, c.allowZero)
                               : AdjustFloatToHigher(&changed, &stored, c.request, p);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(stored, c.stored) << c.name;
    EXPECT_EQ(changed, 1) << c.name;
  }
}

// The flag follows the stored value and not the request: with 10 already stored and 10 chosen
// again it stays 0. One flag serves both calls, so it must still be clear after the second.
TEST(ChannelFloatRounding, AnUnchangedValueRaisesNoFlag) {
  const Prop::Property p = allowedFloats({1, 10});
  float stored = 10.0f;
  uint8_t changed = 0;
  EXPECT_EQ(AdjustFloatToHigher(&changed, &stored, 10.0f, p), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(AdjustFloatToLower(&changed, &stored, 10.0f, p), 0);
  EXPECT_EQ(changed, 0);
}

// Nothing is stored on an error: no target, a not-used field, a value that
// is no number, or a list without float values.
TEST(ChannelFloatRounding, ErrorsStoreNothing) {
  const Prop::Property allowed = allowedFloats({1, 10});
  const Prop::Property empty;
  Prop::Property texts;
  texts.values.push_back({Prop::ValueVariant("Auto"), {}});
  EXPECT_EQ(AdjustFloatToHigher(nullptr, nullptr, 1.0f, allowed), kValueNotValid);
  const struct {
    // The start column matters for "not used": a target that already holds kNotUsedFloat is left
    // alone, although 5 could be rounded to 10 from this list. The other rows start from an
    // ordinary 3.
    const char* name;
    const Prop::Property& p;
    float start;
    float request;
    int result;
  } cases[] = {
      {"not used", allowed, kNotUsedFloat, 5.0f, kValueNotUsed},
      {"nan", allowed, 3.0f, std::numeric_limits<float>::quiet_NaN(), kValueNotValid},
      {"inf", allowed, 3.0f, std::numeric_limits<float>::infinity(), kValueNotValid},
      {"empty list", empty, 3.0f, 5.0f, ERR_INTERNAL_ERROR},
      {"texts only", texts, 3.0f, 5.0f, ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    // Both directions must refuse with the same code and leave the target and the flag as they
    // were.
    for (const bool lower : {false, true}) {
      float stored = c.start;
      uint8_t changed = 0;
      const int result = lower ? AdjustFloatToLower(&changed, &stored, c.request, c.p)
                               : AdjustFloatToHigher(&changed, &stored, c.request, c.p);
      EXPECT_EQ(result, c.result) << c.name << " lower=" << lower;
      EXPECT_EQ(stored, c.start) << c.name << " lower=" << lower;
      EXPECT_EQ(changed, 0) << c.name << " lower=" << lower;
    }
  }
}

// Unlike the rounding helpers, this check raises the flag on every successful store. The request 4
// meets a stored 4 and still has to set it, so callers cannot read the flag here as "the value is
// different".
TEST(ChannelProgLimits, ClampsAndRaisesTheFlagEvenWhenUnchanged) {
  const Prop::Property p = progLimits("0", "10");
  const struct {
    float request;
    float stored;
    int result;
  } cases[] = {{12, 10, kAdjustedTooHigh}, {-1, 0, kAdjustedTooLow}, {4, 4, 0}};
  for (const auto& c : cases) {
    float stored = 4.0f;
    uint8_t changed = 0;
    EXPECT_EQ(CheckProgMinMax(&changed, &stored, c.request, p), c.result) << c.request;
    EXPECT_EQ(stored, c.stored) << c.request;
    EXPECT_EQ(changed, 1) << c.request;
  }
}

// Both limits are needed: a property with only ProgMin counts as having none. A non-finite request
// is refused before any clamping, otherwise minus infinity would end up as the low limit 0.
TEST(ChannelProgLimits, MissingLimitsAndNonFiniteValuesStoreNothing) {
  float stored = 3.0f;
  uint8_t changed = 0;
  EXPECT_EQ(CheckProgMinMax(&changed, &stored, 5.0f, progLimits("0", nullptr)), kNoProgLimits);
  EXPECT_FALSE(HasProgMinMax(progLimits("0", nullptr)));
  EXPECT_TRUE(HasProgMinMax(progLimits("0", "1")));
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(CheckProgMinMax(&changed, &stored, bad, progLimits("0", "10")), kValueNotValid);
  }
  // Checked once at the end, since the three refused calls share the same target and flag.
  EXPECT_EQ(stored, 3.0f);
  EXPECT_EQ(changed, 0);
}

// This overload compares rational numbers and only reports: it takes no target and no flag. The
// limit 1/3 has no exact float form, so it shows that the limit text itself is read as a fraction.
TEST(ChannelProgLimits, ExactLimitsCompareExactly) {
  Prop::Property p = progLimits("1/3", "10");
  EXPECT_EQ(checkProgMinMax(parseRationalScalar("1/3", "V"), p), kNoProgLimits);  // no "Unit"
  p.attributes.set("Unit", Prop::ValueVariant("V"));
  const struct {
    const char* value;
    const char* unit;
    int result;
  } cases[] = {
      {"1/3", "V", 0},
      {"333333/1000000", "V", kAdjustedTooLow},
      {"10001/1000", "V", kAdjustedTooHigh},
      {"10000", "mV", 0},
  };
  // 333333/1000000 is below 1/3 by just 1/3000000 and is still too low, and 10001/1000 is 10.001,
  // just above 10. The value is converted to the property's unit first: 10000 mV is 10 V, the high
  // limit itself, which is accepted.
  for (const auto& c : cases) {
    EXPECT_EQ(checkProgMinMax(parseRationalScalar(c.value, c.unit), p), c.result) << c.value << " " << c.unit;
  }
}

// A small kind table: two kinds and the markers.
const CodeNameRow kTestKeywords[] = {
    {0x10000u | 0, "Off"},
    {0x10000u | 1, "Rising"},
    {0x20000u | 1, "Rising"},
    {0x20000u | 2, "Both"},
    {kMarkerParamNotKnown, "PARAM_NOT_KNOWN"},
    {kMarkerParamNotUsed, "PARAM_NOT_USED"},
    {kMarkerAuto, "Auto"},
    {kMarkerOff, "Off"},
    {kMarkerParamNotKnown, ""},
};

// A table row holds the kind in the upper half of its code and the plain code below it, and the
// lookups return the plain code: "Both" is stored as 0x20002 and found as 2. Names match in any
// letter case. A name of another kind is not found, while marker rows are found whatever kind is
// asked for.
TEST(ChannelKeywords, LookupsKeepKindsAndMarkers) {
  EXPECT_EQ(lookupChannelKeywordCode(kTestKeywords, "rising", 0x20000u), 1u);
  EXPECT_EQ(lookupChannelKeywordCode(kTestKeywords, "BOTH", 0x10000u), kMarkerParamNotKnown);
  EXPECT_EQ(lookupChannelKeywordCode(kTestKeywords, "Both", kAnyKeywordKind), 2u);
  EXPECT_EQ(lookupChannelKeywordCode(kTestKeywords, "auto", 0x10000u), kMarkerAuto);
  EXPECT_EQ(lookupChannelKeywordCode(kTestKeywords, nullptr, 0x10000u), 0xFFFFFFFFu);

  // The way back needs the right kind, because the same code can stand for different names in
  // different kinds. An unknown pair gives an empty string, not null. kAnyKeywordKind works only
  // from name to code: code 1 gives no name with it.
  EXPECT_STREQ(lookupChannelKeywordName(kTestKeywords, 2, 0x20000u), "Both");
  EXPECT_STREQ(lookupChannelKeywordName(kTestKeywords, 2, 0x10000u), "");
  EXPECT_STREQ(lookupChannelKeywordName(kTestKeywords, kMarkerParamNotUsed, 0x10000u), "PARAM_NOT_USED");
  EXPECT_STREQ(lookupChannelKeywordName(kTestKeywords, 1, kAnyKeywordKind), "");
}

// A float that equals a marker is printed as the marker's name, anything else as a number with up
// to seven significant digits. 123456789 needs nine, so it is rounded and changes to the exponent
// form, 1.234568E+08.
TEST(ChannelKeywords, GettersPrintMarkersByName) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {kNotUsedFloat, "PARAM_NOT_USED"},       {static_cast<float>(kMarkerAuto), "Auto"},
      {static_cast<float>(kMarkerOff), "Off"}, {1.5f, "1.5"},
      {123456789.0f, "1.234568E+08"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatChannelFloat(kTestKeywords, c.value), c.text) << c.text;
  EXPECT_EQ(formatChannelCode(kTestKeywords, kMarkerParamNotUsed, 0x20000u), "PARAM_NOT_USED");
  EXPECT_EQ(formatChannelCode(kTestKeywords, 2, 0x20000u), "Both");
}

// The 12345 in the calls is the caller's own error code, handed back for text that cannot be used.
// Text is tried as a keyword of any kind as well as a number, so "Both" gives 2. "1e39" is written
// like a number but exceeds the float range, so it is refused like "inf".
TEST(ChannelKeywords, ParsingRefusesNonFiniteNumbers) {
  const struct {
    const char* text;
    int result;
    float value;
  } cases[] = {
      {"2.5", 0, 2.5f},
      {"Both", 0, 2.0f},
      {"PARAM_NOT_USED", 0, kNotUsedFloat},
      {"nan", 12345, 0},
      {"inf", 12345, 0},
      {"-INF", 12345, 0},
      {"1e39", 12345, 0},
      {"abc", 12345, 0},
      // A marker name is the marker, also where a value of the table has
      // the same name before the marker rows ("Off" of kind 1).
      {"off", 0, static_cast<float>(kMarkerOff)},
      // The number the text begins with, as "%f" reads it.
      {" +3.5x", 0, 3.5f},
      {"12abc", 0, 12.0f},
      {"--1", 12345, 0},
      {"-0.25", 0, -0.25f},
      // A unit name is no text to leave aside: without the item's unit to
      // convert it into, the value is not valid.
      {"2.5 V", 12345, 0},
      {"2.5mA", 12345, 0},
  };
  for (const auto& c : cases) {
    // Starting from 0 makes the value column meaningful for refused texts too: nothing may have
    // been written.
    float value = 0.0f;
    EXPECT_EQ(parseChannelFloat(kTestKeywords, c.text, 12345, value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // Codes are looked up within one kind, so "Both" is 2 for the second kind and refused with the
  // caller's 777 for the first. A plain number is taken without a table row: 7 is no code of this
  // table and still passes.
  uint32_t code = 0;
  EXPECT_EQ(parseChannelCode(kTestKeywords, "Both", 0x20000u, 777, code), 0);
  EXPECT_EQ(code, 2u);
  EXPECT_EQ(parseChannelCode(kTestKeywords, "7", 0x20000u, 777, code), 0);
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(parseChannelCode(kTestKeywords, "Auto", 0x20000u, 777, code), 0);
  EXPECT_EQ(code, kMarkerAuto);
  EXPECT_EQ(parseChannelCode(kTestKeywords, "Both", 0x10000u, 777, code), 777);
}

TEST(ChannelKeywords, NumbersAreReadAndPrintedInTheCLocale) {
  // A host may set a locale whose decimal mark is a comma.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.utf8")) GTEST_SKIP() << "no de_DE.utf8 locale";
  float value = 0.0f;
  EXPECT_EQ(parseChannelFloat(kTestKeywords, "2.75", 12345, value), 0);
  const std::string printed = formatChannelFloat(kTestKeywords, 1.25f);
  // The locale belongs to the whole process, so it is put back before the results are checked. The
  // earlier name was copied into a string because a later setlocale call may overwrite the text it
  // returned.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(value, 2.75f);
  EXPECT_EQ(printed, "1.25");
}

// Selector 100000 stands for all eight channels and 100001 for the given group, from which the
// entries outside 0 to 7 are dropped: {1, 5, -2, 9} becomes {1, 5}. Other selectors are single
// channel numbers and give an error when out of range.
TEST(ChannelExpander, EveryIndexIsChecked) {
  const std::vector<int32_t> group = {1, 5, -2, 9};
  const struct {
    int32_t board;
    int32_t selector;
    int result;
    std::vector<int32_t> list;
  } cases[] = {
      {0, 100000, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 100001, 0, {1, 5}},
      {0, 3, 0, {3}},
      {0, 8, ERR_DI_CHANNEL_NOT_VALID, {}},
      {0, -1, ERR_DI_CHANNEL_NOT_VALID, {}},
      {0, -100000, ERR_DI_CHANNEL_NOT_VALID, {}},
      {-1, 0, ERR_BOARD_NOT_FOUND, {}},
      {129, 0, ERR_BOARD_NOT_FOUND, {}},
  };
  for (const auto& c : cases) {
    // The old entry 42 must disappear in every case: a result replaces the list instead of
    // extending it, and an error leaves it empty.
    std::vector<int32_t> list = {42};
    EXPECT_EQ(expandChannelListFrom(list, c.board, c.selector, 8, group, ERR_DI_CHANNEL_NOT_VALID), c.result)
        << c.selector;
    EXPECT_EQ(list, c.list) << c.selector;
  }
  // Board numbers run up to 128, and the channel must be below the count passed in: 63 of 64 is
  // accepted.
  EXPECT_EQ(checkChannelAddress(0, -1, 64, ERR_DI_CHANNEL_NOT_VALID), ERR_DI_CHANNEL_NOT_VALID);
  EXPECT_EQ(checkChannelAddress(128, 63, 64, ERR_DI_CHANNEL_NOT_VALID), 0);
  EXPECT_EQ(checkChannelAddress(129, 0, 64, ERR_DI_CHANNEL_NOT_VALID), ERR_BOARD_NOT_FOUND);
}

// Type 0 names the analog input modes. A channel or a type outside the known range gives null, so
// callers have to test the result before using it as text.
TEST(ChannelModeName, AiModesReadTheRecord) {
  BOARD_PROP record;
  record.AiChnProp[3].Mode = 5;
  EXPECT_STREQ(GetChannelModeName(record, 3, 0), "Bridge");
  record.AiChnProp[3].Mode = 1;
  EXPECT_STREQ(GetChannelModeName(record, 3, 0), "Voltage");
  EXPECT_EQ(GetChannelModeName(record, 32, 0), nullptr);
  EXPECT_EQ(GetChannelModeName(record, 0, 8), nullptr);
}

// The counter, digital, board-counter, CAN FD and UART records keep their
// mode code in a word of their own; each is named through its kind's table.
// The CAN record's Mode word is the controller's sync-counter setting: a CAN
// channel is in the kind's one mode whatever it holds.
TEST(ChannelModeName, EveryKindReadsItsOwnModeWord) {
  // The last entry of several record arrays is filled, so the cases can test the highest valid
  // channel and the first one beyond it.
  BOARD_PROP record;
  record.CntChnProp[15].Mode = 3;
  record.DiChnProp[63].Mode = 2;
  record.BdCntChnProp.Mode = 1;
  record.UartChnProp[3].Mode = 2;
  record.UartChnProp[0].Mode = kMarkerParamNotUsed;
  record.CanChnProp[1].Mode = 2;
  record.CanFDChnProp[2].Mode = kMarkerParamNotUsed;
  record.CanFDChnProp[3].Mode = 1;
  // Null and an empty name are different answers. Null means the type has no such channel, such as
  // 16 for type 1. An empty name means the channel exists but its mode code has no name, as with
  // mode 1 of type 5. A not-used mode is named by its marker.
  const struct {
    uint32_t type;
    int channel;
    const char* name;
  } cases[] = {
      {1, 15, "Period"},   {1, 16, nullptr},         {2, 63, "DO"},       {2, 64, nullptr}, {2, -1, nullptr},
      {3, 0, "Events"},    {3, 1, nullptr},          {7, 3, "NMEA"},      {7, 4, nullptr},  {7, 0, "PARAM_NOT_USED"},
      {7, 1, ""},          {4, 0, "HighSpeed"},      {4, 1, "HighSpeed"}, {4, 4, nullptr},  {4, -1, nullptr},
      {5, 0, "HighSpeed"}, {5, 2, "PARAM_NOT_USED"}, {5, 3, ""},          {5, 4, nullptr},
  };
  for (const auto& c : cases) {
    const char* name = GetChannelModeName(record, c.channel, c.type);
    if (!c.name) {
      EXPECT_EQ(name, nullptr) << c.type << "/" << c.channel;
    } else {
      EXPECT_STREQ(name, c.name) << c.type << "/" << c.channel;
    }
  }
}

}  // namespace

namespace channel_prop_support_board_test {

// Board 0 with a property document; the board manager exists.
class ChannelBoardHelpers : public ::testing::Test {
 protected:
  // The order matters: the manager must exist before it can create the boards, and the boards
  // before board 0 can be given its document. The document mixes numbers, a keyword, plain text
  // and names that only resemble ID<n>.
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(
        document->load_string("<Properties><Variable><LPFlt><ID0>10000</ID0><Note>x</Note><ID1>abc</ID1>"
                              "<ID2>30000</ID2><ID3>off</ID3><ID4x>5</ID4x></LPFlt><Empty/></Variable>"
                              "</Properties>"));
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
  }
  // The board count is a global that outlives the fixture, so it goes back to 0 for the tests that
  // follow.
  void TearDown() override {
    g_boardCount = 0;
    releaseBoardMgr();
  }
};

// The index found is that of the ID name: 30000 gives 2 for ID2, though it is the fourth child,
// because Note is not counted. A node text may be a keyword, so ID3 with "off" is found by the
// marker's number. Text that is neither, like "abc", is passed over without ending the search.
TEST_F(ChannelBoardHelpers, ValueNodesAreFoundByValue) {
  const struct {
    const char* path;
    float value;
    int result;
    int32_t index;
  } cases[] = {
      {"Properties/Variable/LPFlt", 30000.0f, 0, 2},
      {"Properties/Variable/LPFlt", 2147480064.0f, 0, 3},
      {"Properties/Variable/LPFlt", 5.0f, ERR_INTERNAL_ERROR, -1},  // "ID4x" is no ID<n> name
      {"Properties/Variable/LPFlt", 20000.0f, ERR_INTERNAL_ERROR, -1},
      {"Properties/Variable/Empty", 1.0f, ERR_TARGET_UNKNOWN, -1},
      {"Properties/Variable/None", 1.0f, ERR_TARGET_UNKNOWN, -1},
  };
  for (const auto& c : cases) {
    // Starting from index 7 shows that a failed search sets the index to -1 and does not leave the
    // old one standing.
    _sValNode node{7, 7.0f};
    EXPECT_EQ(GetXMLNodeEqual(0, c.path, c.value, &node), c.result) << c.path << " " << c.value;
    EXPECT_EQ(node.index, c.index) << c.path << " " << c.value;
  }
  EXPECT_EQ(GetXMLNodeEqual(0, "Properties/Variable/LPFlt", 1.0f, nullptr), ERR_PARAM_INVALID);
  _sValNode node;
  EXPECT_EQ(GetXMLNodeEqual(129, "Properties", 1.0f, &node), ERR_INTERNAL_ERROR);
}

// Each accepted type writes two entries, the first argument to the main one and the second to the
// one after it: type 1 fills entries 1 and 2, type 3 fills 4 and 5.
TEST_F(ChannelBoardHelpers, ConfigurationWordsByChannelType) {
  const BOARD_CHANNEL_CONFIG main{3, 4};
  const BOARD_CHANNEL_CONFIG sub{5, 2};
  EXPECT_EQ(updateChannelConfig(0, 1, main, sub), 0);
  BoardChannelConfig config = getBoardMgr().partAt<BoardRings>(0)->getChannelConfig();
  EXPECT_EQ(config.entries[1].count, 3);
  EXPECT_EQ(config.entries[2].size, 2);
  EXPECT_EQ(updateChannelConfig(0, 3, sub, main), 0);
  // config is a copy, so it has to be fetched again after each update to show the new words.
  config = getBoardMgr().partAt<BoardRings>(0)->getChannelConfig();
  EXPECT_EQ(config.entries[4].count, 5);
  EXPECT_EQ(config.entries[5].count, 3);
  for (const uint32_t type : {4u, 9u}) {
    EXPECT_EQ(updateChannelConfig(0, type, BOARD_CHANNEL_CONFIG{9, 9}, BOARD_CHANNEL_CONFIG{9, 9}),
              ERR_CHANNEL_NOT_AVAILABLE);
  }
  EXPECT_EQ(updateChannelConfig(129, 0, main, sub), ERR_BOARD_NO_NOT_VALID);
  EXPECT_EQ(updateChannelConfig(-1, 0, main, sub), ERR_BOARD_NO_NOT_VALID);
  // No accepted call wrote entry 0, so its count of 0 shows that the refused boards stored
  // nothing. Entry 1 still holds the 3 from the first update.
  config = getBoardMgr().partAt<BoardRings>(0)->getChannelConfig();
  EXPECT_EQ(config.entries[0].count, 0) << "unchanged";
  EXPECT_EQ(config.entries[1].count, 3) << "unchanged";
}

}  // namespace channel_prop_support_board_test
