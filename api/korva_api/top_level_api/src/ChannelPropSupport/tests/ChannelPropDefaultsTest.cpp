// The default setter, the generic integer setter and its value-with-unit
// variant of the frame, reached through test rows of the digital kind in
// the router's property tables, over a property model of two digital
// modes on board 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "ChannelPropTestRows.h"
#include "DiKeywordTable.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "korva_test/captured_dev_log.h"

namespace {

// This sizes the arrays of test fields beside the board record and is the record count in
// kDefaultsKind. The rows index those arrays straight by channel, so a channel passed to them has
// to stay below 64.
constexpr int kDefaultsRecords = 64;
constexpr uint32_t kModeDI = 1;  // "DI"
constexpr uint32_t kModeDO = 2;  // "DO"
// Results are built from this base: base + 1 (153311) for a text or code that is not accepted, and
// the negated base (-153310) for an item that is not used or not there. The frequency base works
// the same way and adds + 2 for above and + 3 for below the limits.
constexpr int kDirectionBase = 153310;
constexpr int kFrequencyBase = 153410;
constexpr uint32_t kHertz = makeUnitCode(UNITKIND_FREQUENCY, 0);

// Stored fields of the test rows: the direction code lives in the record
// (its Direction and Source), the floats and the value with unit beside it.
float g_defaultsFilter[kDefaultsRecords];
VALUEUNIT g_defaultsFrequency[kDefaultsRecords];
uint8_t g_defaultsUpdate[kDefaultsRecords];
int g_defaultsFollowUps = 0;

// Bound to board 0 whatever board the caller works on, as is sourceWord. The returned reference
// points into the record itself, so a write through it is a write to the stored field.
uint32_t& directionWord(int channel) { return g_boardProps[0].DiChnProp[channel].Direction; }
uint32_t& sourceWord(int channel) { return g_boardProps[0].DiChnProp[channel].Source; }

uint32_t* defaultsModeField(int board, int channel) { return &g_boardProps[board].DiChnProp[channel].Mode; }
// Every row fills exactly one of the three pointers, and the filled one decides how the default is
// converted: code word, float or value with unit. The name is the key looked up in the mode's
// properties, so it has to match the spelling used in the model built by SetUp.
std::vector<ChannelDefaultField> defaultsFields(int, int channel) {
  return {{&directionWord(channel), nullptr, nullptr, "direction"},
          {&sourceWord(channel), nullptr, nullptr, "Source"},
          {nullptr, &g_defaultsFilter[channel], nullptr, "filter"},
          {nullptr, nullptr, &g_defaultsFrequency[channel], "Frequency"}};
}
// The flag lies outside the board record, so resetting the record does not clear it; SetUp does
// that by itself.
uint8_t* defaultsUpdateFlag(int, int channel) { return &g_defaultsUpdate[channel]; }
void defaultsFollowUp(int, int) { ++g_defaultsFollowUps; }

// Initialized by position, so the order has to follow the members of ChannelDefaultKind. 0x10000u
// is the same code group that setDefaultsMode passes to the parser; the two have to agree for a
// parsed mode to be recognised by the setter.
const ChannelDefaultKind kDefaultsKind{
    Prop::kChannelDiscret, kDefaultsRecords, ERR_DI_CHANNEL_NOT_VALID, getDiKeywordTable(), 0x10000u, false,
    defaultsModeField,     defaultsFields,   defaultsUpdateFlag,       defaultsFollowUp};

// A name the parser refuses returns 151112 before the default setter runs, so no field, flag or
// counter is touched. "Events" takes this way out, while "DI" goes on and ends as mode 1 in the
// record.
int setDefaultsMode(int board, int channel, const char* value) {
  uint32_t code = 0;
  if (parseChannelCode(getDiKeywordTable(), value, 0x10000u, 151112, code) != 0) return 151112;
  return runChannelDefaultSetter(kDefaultsKind, board, channel, code);
}

// The parser gets the same code, 153311, that the generic setter returns for a code missing from
// the list, so a caller sees one result for both refusals. The request "1" parses to code 1 and is
// then checked against the list of the current mode.
int setDefaultsDirection(int board, int channel, const char* value) {
  uint32_t code = 0;
  if (parseChannelCode(getDiKeywordTable(), value, 0x30000u, kDirectionBase + 1, code) != 0) {
    return kDirectionBase + 1;
  }
  return setChannelPropGeneric(board, channel, Prop::kChannelDiscret, "direction", &code, &directionWord(channel),
                               kDirectionBase, &g_defaultsUpdate[channel]);
}

// The parser returns a bool here, not a result code, so its failure is turned into base + 1 by
// hand. Limits and unit are checked later by the generic setter against the property of the
// current mode.
int setDefaultsFrequency(int board, int channel, const char* value) {
  VALUEUNIT request{};
  if (!parseValueUnitChecked(&request, value)) return kFrequencyBase + 1;
  return setChannelPropGenericValueUnit(board, channel, Prop::kChannelDiscret, "Frequency", &request,
                                        &g_defaultsFrequency[channel], kFrequencyBase, &g_defaultsUpdate[channel]);
}

// Fits the shared expansion to the signature the fan-out wants, fixing the channel kind and the
// error code for a refused selector.
int expandDefaultsChannels(std::vector<int32_t>& list, int32_t board, int32_t selector) {
  return expandDescribedChannels(list, board, selector, Prop::kChannelDiscret, ERR_DI_CHANNEL_NOT_VALID);
}

}  // namespace

// Stands between the two unnamed namespaces so that it has external linkage and can be called from
// outside. The rows are static, so they outlive the call. They carry setters and no getter:
// reading these items through the router is not offered.
void registerChannelDefaultsTestRows(PropertyTableBuilder& tables) {
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandDefaultsChannels};
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<SetterForm1>(setDefaultsMode, kChannels), kNoCall, "mode"},
      {callSpec<SetterForm1>(setDefaultsDirection, kChannels), kNoCall, "direction"},
      {callSpec<SetterForm1>(setDefaultsFrequency, kChannels), kNoCall, "Frequency"},
  };
  tables.add(TargetKind::Discret, kRows);
}

namespace {

// The ID is stored as an unsigned number, the same form in which addProperty writes "Default", so
// that the two can be matched.
Prop::IDElement idElement(int id, const Prop::ValueVariant& value) {
  Prop::IDElement element{value, {}};
  element.attributes.set("ID", Prop::ValueVariant(static_cast<uint32_t>(id)));
  return element;
}

// A property with its values (IDs 0, 1, ...) and the default of that ID
// (none when below 0).
Prop::Property& addProperty(Prop::PropertyMap& map, const char* name, std::vector<Prop::ValueVariant> values,
                            int defaultId) {
  Prop::Property& p = map.getOrCreate(name);
  for (std::size_t i = 0; i < values.size(); ++i) p.values.push_back(idElement(static_cast<int>(i), values[i]));
  // "Default" names the ID of an entry, not a value. For the list {2.9} the default 0 means the
  // entry with ID 0, which is 2.9, and not the number 0.
  if (defaultId >= 0) p.attributes.set("Default", Prop::ValueVariant(static_cast<uint32_t>(defaultId)));
  return p;
}

// Rebuilds the global board state around each test: one board with eight digital channels that all
// offer the modes "DI" and "DO". The two modes differ in the type of their defaults, so switching
// between them runs through the different conversions.
class ChannelDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: the manager has to exist before its boards are created, and board 0 has
    // to exist before its documents part can take the model further down.
    buildChannelPropTestTables();
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    g_boardProps[0] = BOARD_PROP{};
    g_boardProps[0].UpdateState.BoardPresent = 1;
    // The declared count equals the number of channels added to the model below. If the loop is
    // changed, this number has to follow, as the channel selectors are expanded from the described
    // channels.
    g_boardProps[0].FeatureInfo.Declared.Discret = 8;
    auto model = std::make_shared<Prop::Board>(0);
    for (int c = 0; c < 8; ++c) {
      model->addChannel(c, Prop::kChannelDiscret);
      // "DI": unsigned codes, a float default into a code field, a float
      // without default, a frequency with limits and no default value.
      model->addMode(c, Prop::kChannelDiscret, "DI");
      // The mode was added on the line before, so the lookup result is used without a null check.
      // The reference is not used again once "DO" is added.
      Prop::PropertyMap& di = model->findMode(c, Prop::kChannelDiscret, "DI")->properties;
      addProperty(di, "direction", {Prop::ValueVariant(0u), Prop::ValueVariant(1u)}, 1);
      // 2.9 tells truncation from rounding: the code field has to become 2, where rounding would
      // give 3.
      addProperty(di, "Source", {Prop::ValueVariant(2.9f)}, 0);
      addProperty(di, "filter", {Prop::ValueVariant(1.5f)}, -1);
      // The entry serves two tests: as a default it must leave the field alone, and as a list
      // entry it makes "1000 Hz" a listed value for the generic setter.
      Prop::Property& frequency = addProperty(di, "Frequency", {Prop::ValueVariant(VALUEUNIT{1000.0f, kHertz})}, 0);
      frequency.attributes.set("Unit", Prop::ValueVariant("Hz"));
      frequency.attributes.set("ProgMin", Prop::ValueVariant("10"));
      frequency.attributes.set("ProgMax", Prop::ValueVariant("5000"));
      // "DO": a text default, an unsigned one into a float field and into
      // a value with unit; no "direction" item.
      model->addMode(c, Prop::kChannelDiscret, "DO");
      Prop::PropertyMap& dout = model->findMode(c, Prop::kChannelDiscret, "DO")->properties;
      addProperty(dout, "Source", {Prop::ValueVariant("Internal")}, 0);
      addProperty(dout, "filter", {Prop::ValueVariant(7u)}, 0);
      addProperty(dout, "Frequency", {Prop::ValueVariant(50u)}, 0);
    }
    getBoardMgr().partAt<BoardDocuments>(0)->setPropBoard(model);
    for (int c = 0; c < kDefaultsRecords; ++c) {
      // -1 is neither a default of the model nor the "not used" marker, so a field that was left
      // alone can be told from one that was written.
      g_defaultsFilter[c] = -1.0f;
      g_defaultsFrequency[c] = VALUEUNIT{-1.0f, kHertz};
      g_defaultsUpdate[c] = 0;
    }
    g_defaultsFollowUps = 0;
  }
  // Releasing the manager also matters to tests outside this fixture: the last test of the file
  // expects that none exists.
  void TearDown() override {
    g_boardProps[0] = BOARD_PROP{};
    g_boardCount = 0;
    releaseBoardMgr();
  }
  // Writes the mode directly, past the default setter, so no field, flag or counter moves. It also
  // lets a test store a number that stands for no mode, such as 0x55.
  static void putMode(int channel, uint32_t mode) { g_boardProps[0].DiChnProp[channel].Mode = mode; }
};

TEST_F(ChannelDefaults, TheModeSetsEveryFieldFromItsDefault) {
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret2", "mode", "DI"), 0);
  EXPECT_EQ(g_boardProps[0].DiChnProp[2].Mode, kModeDI);
  EXPECT_STREQ(GetChannelModeName(g_boardProps[0], 2, Prop::kChannelDiscret), "DI");
  EXPECT_EQ(directionWord(2), 1u);                // unsigned into a code field
  EXPECT_EQ(sourceWord(2), 2u);                   // float truncated into a code field
  EXPECT_EQ(g_defaultsFilter[2], kNotUsedFloat);  // no default: the marker
  // A value with unit as default leaves the field as it was.
  EXPECT_EQ(g_defaultsFrequency[2].Val, -1.0f);
  EXPECT_EQ(g_defaultsFrequency[2].Unit, kHertz);
  // SetUp zeroes the counter, so 1 shows that the follow-up ran once for the one mode change.
  EXPECT_EQ(g_defaultsFollowUps, 1);
  EXPECT_EQ(g_defaultsUpdate[2], 1);

  // Capturing starts after the change to "DI", so the text searched below can come from the change
  // to "DO" alone.
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret2", "mode", "DO"), 0);
  EXPECT_EQ(g_boardProps[0].DiChnProp[2].Mode, kModeDO);
  EXPECT_EQ(sourceWord(2), kMarkerParamNotUsed);     // a text default: the marker
  EXPECT_EQ(directionWord(2), kMarkerParamNotUsed);  // not offered by "DO"
  EXPECT_EQ(g_defaultsFilter[2], 7.0f);
  EXPECT_EQ(g_defaultsFrequency[2].Val, 50.0f);
  // The unit is replaced too: the field held hertz, and a plain number as default leaves it
  // without a unit.
  EXPECT_EQ(g_defaultsFrequency[2].Unit, UNIT_NONE_MARKER);
  // The text default's conversion is reported behind the default setter's
  // entry text.
  EXPECT_NE(log.all().find("Entering SetChannelPropDiDefault( int nBoardNo = 0, int nChannelNo = 2, "
                           "BOARD_DI_CHANNEL_PROP DiChnProp = {...},) : Invalid Conversion Type  uint32 "
                           "vv.GetValueType() = 0x00000001,"),
            std::string::npos)
      << log.all();
}

TEST_F(ChannelDefaults, RefusalsChangeNothing) {
  putMode(3, kModeDI);
  // The default of "DI" is 1, so starting from 0 makes a default written in spite of the refusal
  // visible in the check at the end.
  directionWord(3) = 0;
  const struct {
    const char* name;
    int board;
    int channel;
    uint32_t mode;
    int result;
  } cases[] = {
      {"a mode the model does not have", 0, 3, 3, -1},
      {"a code no name stands for", 0, 3, 0x77, -1},
      {"a channel the model does not have", 0, 70, kModeDI, -1},
      {"a board outside the model", 130, 3, kModeDI, -1},
  };
  for (const auto& c : cases) {
    // A new capture per case, so a message from an earlier case cannot satisfy a later one.
    korva_test::CapturedDevLog log(LogOnError);
    // Called directly and not through the router, whose selector expansion would turn away channel
    // 70 before the setter saw it.
    EXPECT_EQ(runChannelDefaultSetter(kDefaultsKind, c.board, c.channel, c.mode), c.result) << c.name;
    EXPECT_NE(log.all().find("BOARD_DI_CHANNEL_PROP DiChnProp = {...},) : Mode not found"), std::string::npos)
        << c.name << ": " << log.all();
  }
  // Through the router: a name of another kind is no mode either.
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret3", "mode", "Events"), 151112);
  EXPECT_EQ(g_boardProps[0].DiChnProp[3].Mode, kModeDI);
  EXPECT_EQ(directionWord(3), 0u);
  EXPECT_EQ(g_defaultsUpdate[3], 0);
  EXPECT_EQ(g_defaultsFollowUps, 0);
}

TEST_F(ChannelDefaults, WriteDefaultByValueType) {
  // Selects which of the three destinations a case uses; code, real and unit in the row are
  // compared as far as they belong to that destination.
  enum Field { kCode, kReal, kWithUnit };
  const struct {
    const char* name;
    Prop::ValueVariant value;
    Field field;
    uint32_t code;
    float real;
    uint32_t unit;
  } cases[] = {
      {"none into a code", Prop::ValueVariant(), kCode, kMarkerParamNotUsed, 0, 0},
      {"none into a float", Prop::ValueVariant(), kReal, 0, kNotUsedFloat, 0},
      {"none into a value with unit", Prop::ValueVariant(), kWithUnit, 0, kNotUsedFloat, UNIT_NONE_MARKER},
      {"unsigned into a code", Prop::ValueVariant(5u), kCode, 5, 0, 0},
      {"unsigned into a float", Prop::ValueVariant(5u), kReal, 0, 5, 0},
      {"unsigned into a value with unit", Prop::ValueVariant(5u), kWithUnit, 0, 5, UNIT_NONE_MARKER},
      {"float truncated toward zero", Prop::ValueVariant(-2.75f), kCode, static_cast<uint32_t>(-2), 0, 0},
      {"float into a float", Prop::ValueVariant(0.25f), kReal, 0, 0.25f, 0},
      {"float into a value with unit", Prop::ValueVariant(0.25f), kWithUnit, 0, 0.25f, UNIT_NONE_MARKER},
      {"value with unit keeps the field", Prop::ValueVariant(VALUEUNIT{3, kHertz}), kWithUnit, 0, -4, 7},
      {"text into a float", Prop::ValueVariant("x"), kReal, 0, kNotUsedFloat, 0},
      {"span into a code", Prop::ValueVariant(Prop::ValueSpan{1, 2}), kCode, kMarkerParamNotUsed, 0, 0},
  };
  for (const auto& c : cases) {
    uint32_t code = 0;
    float real = 0;
    // The start value -4 with unit 7 is what the "keeps the field" case expects back; a write of
    // either member would show.
    VALUEUNIT withUnit{-4, 7};
    // One pointer is set and the other two are null, the same rule that defaultsFields follows.
    ChannelDefaultField field{c.field == kCode ? &code : nullptr, c.field == kReal ? &real : nullptr,
                              c.field == kWithUnit ? &withUnit : nullptr, "x"};
    writeChannelDefault(field, c.value);
    if (c.field == kCode) {
      // For -2.75 the stored word is -2 seen as unsigned, 4294967294.
      EXPECT_EQ(code, c.code) << c.name;
    } else if (c.field == kReal) {
      EXPECT_EQ(real, c.real) << c.name;
    } else {
      EXPECT_EQ(withUnit.Val, c.real) << c.name;
      EXPECT_EQ(withUnit.Unit, c.unit) << c.name;
    }
  }
}

TEST_F(ChannelDefaults, GenericIntegerSetter) {
  const struct {
    const char* name;
    uint32_t mode;
    uint32_t stored;
    const char* request;
    int result;
    uint32_t after;
    uint8_t flag;
  } cases[] = {
      {"a listed code", kModeDI, 0, "1", 0, 1, 1},
      {"an unchanged code still raises the flag", kModeDI, 1, "1", 0, 1, 1},
      {"a code not in the list", kModeDI, 0, "2", kDirectionBase + 1, 0, 0},
      {"a stored marker", kModeDI, kMarkerParamNotUsed, "0", -kDirectionBase, kMarkerParamNotUsed, 0},
      // An item the channel does not have: its warning that it is not used.
      {"a mode without the item", kModeDO, 0, "1", -kDirectionBase, 0, 0},
      {"a channel without a mode", 0x55, 0, "1", -kDirectionBase, 0, 0},
  };
  for (const auto& c : cases) {
    putMode(5, c.mode);
    // Stored straight into the record, so a case can begin with the "not used" marker, which the
    // setter has to respect before it looks at the request.
    directionWord(5) = c.stored;
    g_defaultsUpdate[5] = 0;
    korva_test::CapturedDevLog log(LogOnError);
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret5", "direction", c.request), c.result) << c.name;
    EXPECT_EQ(directionWord(5), c.after) << c.name;
    EXPECT_EQ(g_defaultsUpdate[5], c.flag) << c.name;
    const bool logged = log.all().find(
                            "Entering setChannelPropGenericDi( int nBoardNo = 0, int nChannelNo = 5,) : "
                            "direction not found") != std::string::npos;
    // Two refusals share the result -153310 and differ in the log. A stored marker ends the call
    // silently; an item missing from the mode, or a channel without a mode, is reported as not
    // found.
    EXPECT_EQ(logged, c.result == -kDirectionBase && c.stored != kMarkerParamNotUsed) << c.name << ": " << log.all();
  }
}

TEST_F(ChannelDefaults, GenericValueUnitSetter) {
  const struct {
    const char* name;
    uint32_t mode;
    VALUEUNIT stored;
    const char* request;
    int result;
    VALUEUNIT after;
  } cases[] = {
      {"a listed value", kModeDI, {1, kHertz}, "1000 Hz", 0, {1000, kHertz}},
      {"inside the limits", kModeDI, {1, kHertz}, "20 Hz", 0, {20, kHertz}},
      {"above the limits, not clipped", kModeDI, {1, kHertz}, "6000 Hz", kFrequencyBase + 2, {1, kHertz}},
      {"below the limits, not clipped", kModeDI, {1, kHertz}, "5 Hz", kFrequencyBase + 3, {1, kHertz}},
      {"another quantity", kModeDI, {1, kHertz}, "20 V", kFrequencyBase + 1, {1, kHertz}},
      {"a stored marker",
       kModeDI,
       {kNotUsedFloat, UNIT_NONE_MARKER},
       "20 Hz",
       -kFrequencyBase,
       {kNotUsedFloat, UNIT_NONE_MARKER}},
      {"a node without limits or unit", kModeDO, {1, kHertz}, "20 Hz", kFrequencyBase + 1, {1, kHertz}},
      {"a channel without a mode", 0x55, {1, kHertz}, "20 Hz", -kFrequencyBase, {1, kHertz}},
  };
  for (const auto& c : cases) {
    putMode(6, c.mode);
    // The limits are 10 and 5000. "6000 Hz" gives 153412 and "5 Hz" gives 153413, and both leave
    // the stored 1 Hz in place instead of moving it to the nearer limit.
    g_defaultsFrequency[6] = c.stored;
    g_defaultsUpdate[6] = 0;
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret6", "Frequency", c.request), c.result) << c.name;
    EXPECT_EQ(g_defaultsFrequency[6].Val, c.after.Val) << c.name;
    EXPECT_EQ(g_defaultsFrequency[6].Unit, c.after.Unit) << c.name;
    // The flag follows success exactly: a refused request must not mark the channel as changed.
    EXPECT_EQ(g_defaultsUpdate[6], c.result == 0 ? 1 : 0) << c.name;
  }
}

// A plain test without the fixture, because the fixture would create the board manager whose
// absence is tested here.
TEST(ChannelGenericSetters, WithoutABoardManagerTheyThrow) {
  uint32_t code = 1;
  uint32_t stored = 0;
  VALUEUNIT request{1, kHertz};
  VALUEUNIT held{0, kHertz};
  // The request is valid and the flag pointer is null, so the exception has to come from the
  // missing manager. The check of stored at the end shows that it is thrown before the write.
  EXPECT_THROW(setChannelPropGeneric(0, 0, Prop::kChannelDiscret, "direction", &code, &stored, 1, nullptr),
               std::runtime_error);
  EXPECT_THROW(setChannelPropGenericValueUnit(0, 0, Prop::kChannelDiscret, "Frequency", &request, &held, 1, nullptr),
               std::runtime_error);
  EXPECT_EQ(stored, 0u);
}

}  // namespace
