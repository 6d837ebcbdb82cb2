// The programmable limits of unsigned settings: plain and calculated
// limits, their order, the list beside them, and what an unreadable board
// setting leaves as the limit.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "ApiErrorCodes.h"
#include "AvailabilityChecker.h"
#include "ChannelPropSupport.h"
#include "ChannelPropTestRows.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"

namespace {

// What the board answers for its "MaxBaud" setting; an empty text refuses.
std::string& boardMaxBaud() {
  // The getter is registered as a plain function and cannot carry state, so the tests steer it
  // through this static text. It lasts for the whole process, which is why SetUp sets it again for
  // each test.
  static std::string text;
  return text;
}
std::string& lastMaxBaudItem() {
  // Holds the last request as channel and item text, so a test can see which setting was read and
  // in what form.
  static std::string item;
  return item;
}

// The request is recorded before the refusal, so a failed read leaves its trace too. On refusal
// the value is not touched.
int getTestMaxBaud(int, int channel, const char* item, std::string& value) {
  lastMaxBaudItem() = std::to_string(channel) + " " + item;
  if (boardMaxBaud().empty()) return ERR_PARAM_INVALID;
  value = boardMaxBaud();
  return 0;
}

}  // namespace

// Stands outside the unnamed namespace because buildChannelPropTestTables in the shared header
// refers to it. The row matches by prefix, since the item arrives with a unit suffix, as in
// "MaxBaud[asUnit(Hz)]".
void registerProgLimitsTestRows(PropertyTableBuilder& tables) {
  static constexpr PropertyTableEntry kRows[] = {
      {kNoCall, callSpec<GetterForm2>(getTestMaxBaud), "maxbaud", kMatchPrefix},
  };
  tables.add(TargetKind::Discret, kRows);
}

namespace {

// The attributes are stored as text and the listed numbers as floats, which hold the whole numbers
// used here exactly. A property with unsigned entries has to be built by hand.
Prop::Property limited(std::initializer_list<std::pair<const char*, const char*>> attributes,
                       std::initializer_list<uint32_t> listed = {}) {
  Prop::Property p;
  for (const auto& [name, text] : attributes) p.attributes.set(name, Prop::ValueVariant(text));
  for (uint32_t v : listed) p.appendValue(Prop::ValueVariant(static_cast<float>(v)));
  return p;
}

class ProgLimits : public ::testing::Test {
 protected:
  // Board 0 is marked present with eight digital channels, so that the targets discret3 and
  // discret4 used by the settings exist.
  void SetUp() override {
    buildChannelPropTestTables();
    createBoardMgr();
    g_boardCount = 1;
    g_boardProps[0].UpdateState.BoardPresent = 1;
    g_boardProps[0].FeatureInfo.Declared.Discret = 8;
    boardMaxBaud() = "500000";
    lastMaxBaudItem().clear();
  }
  void TearDown() override {
    releaseBoardMgr();
    g_boardProps[0] = BOARD_PROP{};
    g_boardCount = 0;
  }
  // A "Calculated" property whose limits read the board's MaxBaud.
  static Prop::Property calculated(const char* low, const char* high) {
    Prop::Property p = limited({{"Calculated", ""}, {"ProgMin", low}, {"ProgMax", high}});
    p.settings["MaxBaud"] = Prop::Setting{"discret3", "", "MaxBaud", "Hz"};
    // This name also begins with "MaxBaud" and would reach the same getter, but on channel 4, so a
    // needless read could show up in lastMaxBaudItem.
    p.settings["Unused"] = Prop::Setting{"discret4", "", "MaxBaudUnused", "Hz"};
    return p;
  }
};

// Once both limits are there, the list is not consulted: 2000000 is listed and still refused above
// 1000000. The list decides only for a property without limits. Limits may stand in either order,
// and "-1" is taken as the largest unsigned value, so {-1, 1000} admits 1000 to 4294967295 and
// refuses the listed 500.
TEST_F(ProgLimits, LimitsAdmitEveryValueBetweenThemAndTheListAdmitsTheRest) {
  const Prop::Property plain = limited({{"ProgMin", "125000"}, {"ProgMax", "1000000"}}, {125000, 2000000});
  const Prop::Property swapped = limited({{"ProgMin", "1000000"}, {"ProgMax", "125000"}});
  const Prop::Property allOnes = limited({{"ProgMin", "-1"}, {"ProgMax", "1000"}}, {500});
  const Prop::Property fraction = limited({{"ProgMin", "125000.5"}, {"ProgMax", "1000000"}}, {100000});
  const Prop::Property listOnly = limited({}, {125000, 250000});
  Prop::Property unsignedList;
  unsignedList.appendValue(Prop::ValueVariant(uint32_t{250000}));
  const struct {
    const char* name;
    const Prop::Property* property;
    uint32_t value;
    bool accepted;
  } cases[] = {
      {"inside, not listed", &plain, 500000, true},
      {"listed, above the limits", &plain, 2000000, false},
      {"the low limit itself", &plain, 125000, true},
      {"below", &plain, 124999, false},
      {"swapped limits are ordered", &swapped, 500000, true},
      {"swapped, above", &swapped, 1000001, false},
      {"-1 counts as 4294967295", &allOnes, 500, false},
      {"-1 counts as 4294967295, top", &allOnes, 4294967295u, true},
      {"a fractional limit is a number", &fraction, 500000, true},
      {"a fractional limit still limits", &fraction, 125000, false},
      {"without limits the list decides", &listOnly, 250000, true},
      {"without limits, not listed", &listOnly, 500000, false},
      {"without limits nothing but the list", &listOnly, 0, false},
      {"a list of unsigned entries", &unsignedList, 250000, true},
      {"no property", nullptr, 250000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(checkProgMinMax(0, c.property, c.value), c.accepted) << c.name;

  // The unit tells real limits from the empty pair: UNIT_NONE_MARKER comes with limits that were
  // read, UNIT_NONE with none. The value 0 alone cannot tell them apart. One unreadable limit
  // discards the other as well.
  const ProgLimitPair pair = getProgMinMax(0, &fraction);
  EXPECT_EQ(pair.low.Val, 125000.5f);
  EXPECT_EQ(pair.low.Unit, UNIT_NONE_MARKER);
  EXPECT_EQ(pair.high.Val, 1000000.0f);
  const ProgLimitPair empty = getProgMinMax(0, &listOnly);
  EXPECT_EQ(empty.low.Val, 0.0f);
  EXPECT_EQ(empty.high.Unit, UNIT_NONE);
  EXPECT_EQ(getProgMinMax(0, nullptr).high.Unit, UNIT_NONE);
  const Prop::Property wordy = limited({{"ProgMin", "low"}, {"ProgMax", "1000"}});
  EXPECT_EQ(getProgMinMax(0, &wordy).high.Val, 0.0f) << "a limit that is no number gives the empty pair";
}

// The quoted name leads to the setting, whose target gives the channel and whose unit is added to
// the item. With 500000 from the board, min('MaxBaud', 1000000) is 500000, so 500001 is refused.
TEST_F(ProgLimits, CalculatedLimitsReadTheBoardSettingsTheyName) {
  const Prop::Property p = calculated("125000", "min('MaxBaud', 1000000)");
  const ProgLimitPair pair = getProgMinMax(0, &p);
  EXPECT_EQ(pair.low.Val, 125000.0f);
  EXPECT_EQ(pair.high.Val, 500000.0f);
  EXPECT_EQ(pair.high.Unit, UNIT_NONE_MARKER);
  EXPECT_EQ(lastMaxBaudItem(), "3 MaxBaud[asUnit(Hz)]") << "only the named setting is read";
  EXPECT_TRUE(checkProgMinMax(0, &p, 500000));
  EXPECT_FALSE(checkProgMinMax(0, &p, 500001));

  // Here the low expression gives 1000000 and the high one 125000, so the ordering has to come
  // after the evaluation.
  const Prop::Property larger = calculated("max('MaxBaud', 1000000)", "125000");
  const ProgLimitPair ordered = getProgMinMax(0, &larger);
  EXPECT_EQ(ordered.low.Val, 125000.0f) << "the results are ordered";
  EXPECT_EQ(ordered.high.Val, 1000000.0f);

  // A setting the board cannot answer leaves the constant as the limit.
  boardMaxBaud().clear();
  EXPECT_EQ(getProgMinMax(0, &p).high.Val, 1000000.0f);
  EXPECT_FALSE(checkProgMinMax(0, &p, 2000000)) << "an unreadable setting must not lift the limit";
  // The board answers this time, but with text that is no number. That counts like a refusal, and
  // the constant stays the limit.
  boardMaxBaud() = "fast";
  EXPECT_EQ(getProgMinMax(0, &p).high.Val, 1000000.0f);
}

TEST_F(ProgLimits, ExpressionsAreMinOrMaxOfASettingAndAConstantOrANumber) {
  Prop::SettingMap settings;
  settings["MaxBaud"] = Prop::Setting{"can0", "", "MaxBaud", "Hz"};
  // This reader takes the place of the board and gives 500000 for any setting, so only the
  // handling of the expression is tested.
  AvailabilityChecker checker([](const std::string&, const std::string&, std::string& value) {
    value = "500000";
    return 0;
  });
  checker.setContext(settings, 0);
  const struct {
    const char* text;
    double expected;  // NaN: not a number
  } cases[] = {
      {"min('MaxBaud', 1000000)", 500000.0},
      {"max('MaxBaud',   1000000)", 1000000.0},
      {"min('Missing', 1000000)", 1000000.0},
      {"min('MaxBaud',1000)", NAN},  // no white space after the comma
      {"min('MaxBaud', )", NAN},
      {"Min('MaxBaud', 1000)", NAN},
      {"min('MaxBaud', 1000) ", NAN},
      {"250000.5", 250000.5},
      {"fast", NAN},
  };
  // The form is strict: lower-case min or max, white space after the comma, a constant, and
  // nothing after the bracket. A setting missing from the map leaves the constant as the result.
  for (const auto& c : cases) {
    const double value = evaluateLimitExpression(checker, c.text);
    // NaN is not equal to itself, so the expected failures need a test of their own.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(value)) << c.text << ": " << value;
    } else {
      EXPECT_EQ(value, c.expected) << c.text;
    }
  }

  Prop::Property p;
  p.settings["MaxBaud"] = Prop::Setting{"can0", "", "MaxBaud", "Hz"};
  p.settings["Max"] = Prop::Setting{"can0", "", "Max", "Hz"};
  p.settings["Rate"] = Prop::Setting{"can0", "", "Rate", "Hz"};
  // Both calls add to the same map, and MaxBaud, named in both, is held once, which gives two
  // entries with Rate. "Max" is part of 'MaxBaud' but never stands alone in quotes, so it must
  // stay out.
  Prop::SettingMap referenced;
  collectReferencedSettings(&p, referenced, "min('MaxBaud', 10)");
  collectReferencedSettings(&p, referenced, "max('MaxBaud', 10) and 'Rate'");
  EXPECT_EQ(referenced.size(), 2u);
  EXPECT_TRUE(referenced.find("MaxBaud"));
  EXPECT_TRUE(referenced.find("Rate"));
  EXPECT_FALSE(referenced.find("Max")) << "a name counts only in quotes";
}

}  // namespace
