// The AI range and offset checks: the span rule and the programmable
// limits of the logical range, the amplifier limits, the offset checks
// (with the input offset kept in the range unit and the total offset no
// longer reported as an output-offset adjustment), the range property
// lookup by unit and type, and the checks on the ranges a 4130 LV's
// description gives.
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <fstream>
#include <limits>
#include <pugixml.hpp>
#include <sstream>

#include "AiRangeChecks.h"
#include "ApiErrorCodes.h"
#include "BoardPropertyReader.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ReferenceNodes.h"
#include "one_board_fixture.h"

namespace airange_check_test {

using namespace airangechecks;
using Prop::ValueVariant;
using Q = boost::rational<long long>;

// Unit codes of the requests. A "V" property also serves requests in mV, and its limits are
// converted: 8 V is 8000 for a range in mV.
constexpr uint32_t V = 0x10000u, mV = 0x11003u, A = 0x20000u;

// Expected values stay exact fractions until this last conversion, so rounding in the test's own
// arithmetic cannot hide a difference.
float f(Q q) { return static_cast<float>(boost::rational_cast<double>(q)); }

// A null unit leaves the "Unit" attribute out, which the checks answer with an error. Each value
// starts with an empty attribute map, to which a test can add limits of its own.
Prop::Property rangeProperty(const char* unit, std::initializer_list<float> allowed) {
  Prop::Property p;
  if (unit) p.attributes.set("Unit", ValueVariant(unit));
  for (const float v : allowed) p.values.push_back({ValueVariant(v), {}});
  return p;
}

// Sets only the range fields; the others keep what the record's default construction gives them.
BOARD_AI_CHANNEL_PROP requested(float low, float high, uint32_t unit) {
  BOARD_AI_CHANNEL_PROP r;
  r.RangeMin = low;
  r.RangeMax = high;
  r.RangeUnit = unit;
  return r;
}

// A plain number in the allowed list stands for the symmetric range: 10 admits -10 to 10 but not 0
// to 10. A one-sided range needs either a span entry or programmable limits. The low and high
// columns hold the range expected after the call.
TEST(LogicalRange, SpansProgrammableLimitsAndUnits) {
  Prop::Property fixed = rangeProperty("V", {10, 5, 1});
  Prop::Property programmable = fixed;
  programmable.attributes.set("ProgMin", ValueVariant("-10"));
  programmable.attributes.set("ProgMax", ValueVariant("10"));
  Prop::Property upTo8 = fixed;
  upTo8.attributes.set("ProgMin", ValueVariant("-10"));
  upTo8.attributes.set("ProgMax", ValueVariant("8"));
  Prop::Property oneSided = fixed;
  // The span names its upper end first: {10, 0} admits the range 0 to 10.
  oneSided.values.push_back({ValueVariant(Prop::ValueSpan{10.0f, 0.0f}), {}});
  const Prop::Property noUnit = rangeProperty(nullptr, {10});
  const struct {
    const char* name;
    const Prop::Property& p;
    BOARD_AI_CHANNEL_PROP r;
    int result;
    float low;
    float high;
  } cases[] = {
      {"symmetric", fixed, requested(-10, 10, V), 0, -10, 10},
      {"millivolt", fixed, requested(-5000, 5000, mV), 0, -5000, 5000},
      {"one-sided, fixed", fixed, requested(0, 10, V), ERROR_AI_RANGE_NOT_VALID, 0, 10},
      {"one-sided span", oneSided, requested(0, 10, V), 0, 0, 10},
      {"inside the limits", programmable, requested(0, 10, V), 0, 0, 10},
      {"above ProgMax", upTo8, requested(0, 10, V), WARNING_AI_RANGE_ADJUSTED, 0, 8},
      {"above ProgMax in mV", upTo8, requested(0, 10000, mV), WARNING_AI_RANGE_ADJUSTED, 0, 8000},
      {"another quantity", fixed, requested(-10, 10, A), ERROR_AI_RANGE_NOT_VALID, -10, 10},
      {"no unit", noUnit, requested(-10, 10, V), ERROR_AI_RANGE_NOT_VALID, -10, 10},
  };
  for (const auto& c : cases) {
    // The check adjusts the record it is given, so it works on a copy and the table keeps the
    // original request.
    BOARD_AI_CHANNEL_PROP r = c.r;
    EXPECT_EQ(TestLogicalRange(c.p, r), c.result) << c.name;
    EXPECT_FLOAT_EQ(r.RangeMin, c.low) << c.name;
    EXPECT_FLOAT_EQ(r.RangeMax, c.high) << c.name;
  }
  // Not a number cannot be moved to a limit, so it is refused instead of adjusted.
  VALUEUNIT out{};
  EXPECT_EQ(LimitRangeValue(programmable, VALUEUNIT{std::numeric_limits<float>::quiet_NaN(), V}, out),
            ERROR_AI_RANGE_NOT_VALID);
  // The limit of -10 V is applied in the unit of the value: -12000 mV becomes -10000 mV, and the
  // unit stays mV.
  EXPECT_EQ(LimitRangeValue(programmable, VALUEUNIT{-12000.0f, mV}, out), WARNING_AI_RANGE_ADJUSTED);
  EXPECT_FLOAT_EQ(out.Val, -10000.0f);
  EXPECT_EQ(out.Unit, mV);
}

// The end with the larger magnitude decides. Above the maximum, each end beyond it is cut, so -2
// to 12 becomes -2 to 10. Below the minimum, only the larger end is raised, so -0.1 to 0.2 becomes
// -0.1 to 0.5. On a tie both ends move.
TEST(AmplifierLimits, TheLargerEndIsLimited) {
  Prop::Property p = rangeProperty("V", {1, 10});
  p.attributes.set("AmplRangeMax", ValueVariant("10"));
  p.attributes.set("AmplRangeMaxUnit", ValueVariant("V"));
  // The allowed value nearest at or above the range has limits of its own.
  p.values[0].attributes.set("AmplRangeMin", ValueVariant("500"));
  // 500 mV is 0.5 V, the figure expected in the last two rows. It belongs to the allowed value 1
  // alone, so rows with range 10 meet only the property's maximum.
  p.values[0].attributes.set("AmplRangeMinUnit", ValueVariant("mV"));
  const struct {
    const char* name;
    float range;
    float hwLow;
    float hwHigh;
    int result;
    float low;
    float high;
  } cases[] = {
      {"both ends", 10, -12, 12, WARNING_AI_RANGE_ADJUSTED, -10, 10},
      {"upper end", 10, -2, 12, WARNING_AI_RANGE_ADJUSTED, -2, 10},
      {"lower end", 10, -12, 2, WARNING_AI_RANGE_ADJUSTED, -10, 2},
      {"inside", 10, -8, 9, 0, -8, 9},
      {"below the minimum of the value", 1, -0.1f, 0.2f, WARNING_AI_RANGE_ADJUSTED, -0.1f, 0.5f},
      {"minimum on a tie", 1, -0.25f, 0.25f, WARNING_AI_RANGE_ADJUSTED, -0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    // The requested range only selects the allowed value; the limits are applied to the hardware
    // range in the settings.
    const BOARD_AI_CHANNEL_PROP r = requested(-c.range, c.range, V);
    BOARD_AI_CHANNEL_PROP settings;
    settings.HWRangeMin = c.hwLow;
    settings.HWRangeMax = c.hwHigh;
    EXPECT_EQ(TestAmplifierLimits(p, r, settings), c.result) << c.name;
    EXPECT_FLOAT_EQ(settings.HWRangeMin, c.low) << c.name;
    EXPECT_FLOAT_EQ(settings.HWRangeMax, c.high) << c.name;
  }
  // Without a unit on the property the limits cannot be applied, and the request is refused.
  BOARD_AI_CHANNEL_PROP settings;
  EXPECT_EQ(TestAmplifierLimits(rangeProperty(nullptr, {10}), requested(-1, 1, V), settings), ERROR_AI_RANGE_NOT_VALID);
}

// Value and unit are looked up separately, each in the selected entry first and then in the range.
// In the first row the minimum takes 500 from the range and mV from the entry, giving 0.5. Without
// the entry that number has no unit, and the minimum stays 0.
TEST(OffsetLimitsRead, TheSelectedEntryOverridesTheRangeAndUnitsGiveBaseValues) {
  Prop::Property range = rangeProperty("V", {10.0f});
  range.attributes.set("MaxInputOffset", ValueVariant("100"));
  range.attributes.set("MinOutputOffset", ValueVariant("-20"));
  range.attributes.set("MaxTotalOffset", ValueVariant("wide"));  // no number: 0
  range.attributes.set("AmplRangeMax", ValueVariant("10"));
  range.attributes.set("AmplRangeMaxUnit", ValueVariant("mV"));
  range.attributes.set("AmplRangeMin", ValueVariant("500"));
  Prop::AttributeMap entry;
  entry.set("MaxInputOffset", ValueVariant("50"));
  entry.set("AmplRangeMinUnit", ValueVariant("mV"));
  Prop::AttributeMap volts;
  volts.set("AmplRangeMaxUnit", ValueVariant("V"));
  Prop::AttributeMap unknownUnit;
  unknownUnit.set("AmplRangeMaxUnit", ValueVariant("furlong"));
  const Prop::Property bare;

  // The largest finite float is the preset of the amplifier maximum; it remains when the attribute
  // is absent or its unit is unknown.
  constexpr float kNoLimit = 3.4028235e38f;
  const struct {
    const char* name;
    const Prop::Property* range;
    const Prop::AttributeMap* entry;
    float maxInput, minOutput, maxTotal, amplMin, amplMax;
  } cases[] = {
      {"the entry's offset wins", &range, &entry, 50, -20, 0, 0.5f, 0.01f},
      {"the range's without entry", &range, nullptr, 100, -20, 0, 0, 0.01f},
      {"the entry's unit", &range, &volts, 100, -20, 0, 0, 10},
      {"an unknown unit keeps the preset", &range, &unknownUnit, 100, -20, 0, 0, kNoLimit},
      {"neither node", &bare, nullptr, 0, 0, 0, 0, kNoLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OffsetLimits limits;
    // A nonzero start value shows that an absent offset limit is reset to 0 and not left as it
    // was.
    limits.MinInputOffset = 7;  // written even when absent
    ASSERT_EQ(getAIOffsetLimits(&limits, *c.range, c.entry), 0);
    EXPECT_EQ(limits.MinInputOffset, 0.0f);
    EXPECT_EQ(limits.MaxInputOffset, c.maxInput);
    EXPECT_EQ(limits.MinOutputOffset, c.minOutput);
    EXPECT_EQ(limits.MaxTotalOffset, c.maxTotal);
    EXPECT_FLOAT_EQ(limits.AmplRangeMin, c.amplMin);
    EXPECT_FLOAT_EQ(limits.AmplRangeMax, c.amplMax);
  }
  EXPECT_EQ(getAIOffsetLimits(nullptr, range, &entry), ERR_PARAM_INVALID);

  VALUEUNIT unit{1.5f, 0};
  // The entry holds only the unit of the minimum, so the unit of the maximum comes from the range.
  EXPECT_EQ(getUnitAttribute(&unit, range, &entry, "AmplRangeMaxUnit"), 0);
  EXPECT_EQ(unit.Unit, mV);
  EXPECT_EQ(unit.Val, 1.5f) << "only the unit is set";
  EXPECT_EQ(getUnitAttribute(&unit, range, &unknownUnit, "AmplRangeMaxUnit"), 0);
  // The code given for a unit name that is not known.
  EXPECT_EQ(unit.Unit, 0xFFFF0000u);
  EXPECT_EQ(getUnitAttribute(&unit, range, nullptr, "Missing"), 0);
  EXPECT_EQ(unit.Unit, 0xFFFF0000u);
  EXPECT_EQ(getUnitAttribute(nullptr, range, nullptr, "AmplRangeMaxUnit"), ERR_PARAM_INVALID);
  EXPECT_EQ(getUnitAttribute(&unit, range, nullptr, nullptr), ERR_PARAM_INVALID);
}

// The larger end stays and the smaller one moves until the offset meets the limit. For -9 to 1 the
// half width is 5 and the centre lies 4 away from zero, which is 80 %. Moving the upper end to 3
// gives a half width of 6 and a centre 3 away, exactly the permitted 50 %.
TEST(OffsetChecks, OutputOffsetMovesTheSmallerEnd) {
  OffsetLimits limits;
  limits.MaxOutputOffset = 50;
  const struct {
    float low;
    float high;
    int result;
    Q newLow;
    Q newHigh;
  } cases[] = {
      // o = (h - max) / h x 100 = 80 %: the upper end becomes (q - 1) K / (q + 1) with q = 1/2, K = -9.
      {-9, 1, WARNING_AI_RANGE_OUTPUT_OFFSET_ADJUSTED, Q(-9), (Q(1, 2) - 1) * Q(-9) / (Q(1, 2) + 1)},
      {-1, 9, WARNING_AI_RANGE_OUTPUT_OFFSET_ADJUSTED, (Q(1, 2) - 1) * Q(9) / (Q(1, 2) + 1), Q(9)},
      {-4, 6, 0, Q(-4), Q(6)},
      {3, 3, 0, Q(3), Q(3)},  // zero width: the offset is no number and passes
  };
  for (const auto& c : cases) {
    BOARD_AI_CHANNEL_PROP r = requested(c.low, c.high, V);
    EXPECT_EQ(OutputOffsetCheck(limits, r), c.result) << c.low << ".." << c.high;
    EXPECT_FLOAT_EQ(r.RangeMin, f(c.newLow)) << c.low << ".." << c.high;
    EXPECT_FLOAT_EQ(r.RangeMax, f(c.newHigh)) << c.low << ".." << c.high;
  }
}

// The clamped input offset is stored in the unit it is read in: an mV
// range keeps it in mV.
TEST(OffsetChecks, InputOffsetIsClampedInTheRangeUnit) {
  OffsetLimits limits;
  // The limits are percentages of the range's half width: 50 % of -1000 to 1000 mV is 500 mV, and
  // -20 % is -200 mV.
  limits.MaxInputOffset = 50;
  limits.MinInputOffset = -20;
  const struct {
    const char* name;
    BOARD_AI_CHANNEL_PROP r;
    float offset;
    int result;
    Q stored;
  } cases[] = {
      {"V above", requested(-1, 1, V), 0.6f, WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED, Q(1, 2)},
      {"mV above", requested(-1000, 1000, mV), 600, WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED, Q(500)},
      {"mV below", requested(-1000, 1000, mV), -300, WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED, Q(-200)},
      {"inside", requested(-1000, 1000, mV), 100, 0, Q(100)},
      {"zero width", requested(2, 2, V), 0.1f, WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED, Q(0)},
      {"marker", requested(-1, 1, V), 2147482624.0f, 0, Q(2147482624)},
  };
  for (const auto& c : cases) {
    // The settings record starts as a copy of the range and carries the offset, which is the only
    // field compared afterwards.
    BOARD_AI_CHANNEL_PROP settings = c.r;
    settings.InputOffset = c.offset;
    EXPECT_EQ(InputOffsetCheck(limits, c.r, settings), c.result) << c.name;
    EXPECT_FLOAT_EQ(settings.InputOffset, f(c.stored)) << c.name;
  }
}

// The total offset adjusts nothing: outside its limits it is refused, and
// never reported as an output-offset adjustment.
TEST(OffsetChecks, TotalOffsetIsNoAdjustment) {
  OffsetLimits limits;
  limits.MaxInputOffset = 50;
  limits.MinInputOffset = -50;
  limits.MaxOutputOffset = 100;
  limits.MaxTotalOffset = 40;
  limits.MinTotalOffset = -40;
  BOARD_AI_CHANNEL_PROP r = requested(-1, 1, V);
  BOARD_AI_CHANNEL_PROP settings = r;
  settings.InputOffset = 0.3f;  // 30 %
  EXPECT_EQ(TotalOffsetCheck(limits, r, settings), 0);
  // 45 % is inside the input limit of 50 % but above the total limit of 40 %, so the refusal comes
  // from the total check alone.
  settings.InputOffset = 0.45f;  // 45 %
  EXPECT_EQ(TotalOffsetCheck(limits, r, settings), ERROR_AI_RANGE_TOTAL_OFFSET);
  // The combined check gives the same refusal, and the offset must come through it unclamped.
  EXPECT_EQ(CheckOffsetRanges(limits, r, settings), ERROR_AI_RANGE_TOTAL_OFFSET);
  EXPECT_FLOAT_EQ(settings.InputOffset, 0.45f) << "the stored offset stays";
  settings.InputOffset = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(TotalOffsetCheck(limits, r, settings), 0) << "no number passes";

  // Output offset adjusted, total inside: the adjustment's warning, and the
  // new range reaches the stored record.
  limits.MaxOutputOffset = 50;
  // Two separate records, so the test can tell that an adjusted range is also copied into the
  // stored one.
  BOARD_AI_CHANNEL_PROP oneSided = requested(-9, 1, V);
  BOARD_AI_CHANNEL_PROP stored = oneSided;
  stored.InputOffset = 0.0f;
  limits.MaxTotalOffset = 60;
  EXPECT_EQ(CheckOffsetRanges(limits, oneSided, stored), WARNING_AI_RANGE_OUTPUT_OFFSET_ADJUSTED);
  // With an output limit of 50 % the range -9 to 1 widens to -9 to 3, as in the output-offset
  // test.
  EXPECT_FLOAT_EQ(stored.RangeMax, 3.0f);
  EXPECT_FLOAT_EQ(stored.RangeMin, -9.0f);
}

// The input type leads to a type name through the "InputType" entries, and unit and type name
// together select the range property.
TEST(RangeProperty, SelectedByUnitKindAndType) {
  Prop::PropertyMap mode;
  mode.getOrCreate("InputType").attributes.set("ReferenceNode", ValueVariant("range"));
  Prop::AttributeMap se;
  se.set("Type", ValueVariant("SE"));
  // Only input type 1 has an entry; type 0 therefore gives an empty type name.
  mode.find("InputType")->values.push_back({ValueVariant(uint32_t{1}), se});
  mode.getOrCreate("range Unit='A'").attributes.set("Unit", ValueVariant("A"));
  Prop::Property& diff = mode.getOrCreate("range Unit='V' Type='DIFF'");
  diff.attributes.set("Unit", ValueVariant("V"));
  diff.attributes.set("Type", ValueVariant("DIFF"));
  Prop::Property& single = mode.getOrCreate("range Unit='V' Type='SE'");
  single.attributes.set("Unit", ValueVariant("V"));
  single.attributes.set("Type", ValueVariant("SE"));

  BOARD_AI_CHANNEL_PROP settings;
  settings.InputType = 1;
  EXPECT_EQ(GetRangeType(mode, settings), "SE");
  settings.InputType = 0;
  EXPECT_EQ(GetRangeType(mode, settings), "");

  // Renders a property as "unit/type" so that one comparison covers both, with a text of its own
  // for the empty property.
  const auto typeOf = [](const Prop::Property& p) {
    const ValueVariant* t = p.findAttribute("Type");
    const ValueVariant* u = p.findAttribute("Unit");
    return p.isEmpty() ? std::string("<empty>") : (u ? u->toString() : "") + "/" + (t ? t->toString() : "");
  };
  // The request in mV finds the property in V, and the type name matches whatever its case.
  EXPECT_EQ(typeOf(selectRangeProp(mode, mV, "se")), "V/SE");
  // An empty type name does not narrow the choice; the first property of the quantity is taken.
  EXPECT_EQ(typeOf(selectRangeProp(mode, V, "")), "V/DIFF");
  // The code of an unknown unit does not narrow the choice either, so the first range property
  // answers. A real unit that no property has gives the empty one.
  EXPECT_EQ(typeOf(selectRangeProp(mode, 0xFFFF0000u, "")), "A/");
  EXPECT_EQ(typeOf(selectRangeProp(mode, 0x30000u, "")), "<empty>");
}

// Board 0 is a 4130 LV: its AI channel 0 read from the family's listing
// by the library's property reader.
class Described4130Ranges : public cal_test::OneBoardTest {
 protected:
  // Puts the listing's modes into a small document of the shape the property reader takes, with
  // the channel number in the element name, and gives the resulting model to board 0. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    OneBoardTest::SetUp();
    std::ifstream in(KORVA_4130_LISTING);
    std::stringstream text;
    text << in.rdbuf();
    pugi::xml_document listing;
    // If the listing cannot be opened the text is empty, which does not parse, so the setup stops
    // at this point.
    ASSERT_TRUE(listing.load_string(text.str().c_str()));
    const pugi::xml_node ai = listing.select_node("/BoardListing/Listing/Board/General/ChannelProperties/AI").node();
    ASSERT_TRUE(ai);
    pugi::xml_document document;
    pugi::xml_node channel =
        document.append_child("BoardProperties").append_child("ChannelProperties").append_child("AI0");
    for (const pugi::xml_node mode : ai.children("Mode")) channel.append_copy(mode);
    auto model = std::make_shared<Prop::Board>(0);
    ASSERT_EQ(ProcessBoardPropertyXML(document.document_element(), model.get()), 0u);
    getBoardMgr().boardAt(0)->setPropBoard(model);
    // FindRangeProp depends on the channel's mode, so it is set before the tests ask for a range.
    g_boardProps[0].AiChnProp[0].Mode = 1;  // "Voltage"
  }
};

// Checks the described ranges with the same functions as the handmade properties above. Only
// listed values pass: -100000 to 100000 mV is accepted as 100 V, while 3 V is refused and not
// rounded up to a larger range.
TEST_F(Described4130Ranges, TheDescribedRangesAreChecked) {
  const Prop::Property volts = FindRangeProp(0, 0, requested(-10, 10, V));
  ASSERT_FALSE(volts.isEmpty());
  EXPECT_EQ(volts.findAttribute("Unit")->toString(), "V");
  EXPECT_FALSE(FindRangeProp(0, 0, requested(-10, 10, mV)).isEmpty());
  EXPECT_TRUE(FindRangeProp(0, 0, requested(-10, 10, A)).isEmpty()) << "the setter answers 121212";

  const struct {
    BOARD_AI_CHANNEL_PROP r;
    int result;
  } cases[] = {
      {requested(-10, 10, V), 0},
      {requested(-0.005f, 0.005f, V), 0},
      {requested(-100000, 100000, mV), 0},
      {requested(-200, 200, V), ERROR_AI_RANGE_NOT_VALID},
      {requested(0, 10, V), ERROR_AI_RANGE_NOT_VALID},
      {requested(-3, 3, V), ERROR_AI_RANGE_NOT_VALID},
  };
  for (const auto& c : cases) {
    BOARD_AI_CHANNEL_PROP r = c.r;
    EXPECT_EQ(TestLogicalRange(volts, r), c.result) << c.r.RangeMin << ".." << c.r.RangeMax;
  }

  // The description gives no offset limits: an input offset is clamped to 0.
  BOARD_AI_CHANNEL_PROP r = requested(-10, 10, V);
  // A reference to the board's own record, so the checks below change the state of channel 0
  // directly.
  BOARD_AI_CHANNEL_PROP& stored = g_boardProps[0].AiChnProp[0];
  stored.InputOffset = 1.0f;
  stored.RangeUnit = V;
  EXPECT_EQ(TestOffsetLimits(volts, r, stored), WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED);
  // No amplifier limits described: any amplifier range stands.
  stored.HWRangeMin = -12.0f;
  stored.HWRangeMax = 12.0f;
  EXPECT_EQ(TestAmplifierLimits(volts, r, stored), 0);

  // The property found before belongs to the old mode, so it has to be looked up again after the
  // change.
  g_boardProps[0].AiChnProp[0].Mode = 4;  // "IEPE": ranges up to 10 V
  const Prop::Property iepe = FindRangeProp(0, 0, requested(-10, 10, V));
  BOARD_AI_CHANNEL_PROP twenty = requested(-20, 20, V);
  EXPECT_EQ(TestLogicalRange(iepe, twenty), ERROR_AI_RANGE_NOT_VALID);
  BOARD_AI_CHANNEL_PROP ten = requested(-10, 10, V);
  EXPECT_EQ(TestLogicalRange(iepe, ten), 0);
}

}  // namespace airange_check_test
