// The generic getter and setters of the AI items on a small test board
// description: limits, units, markers, the dependent node, the reference
// node with its aliases and the re-applied defaults through the router.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardBackendInterfaces.h"
#include "BoardRings.h"
#include "ChannelPropAiGeneric.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OneAiBoard.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "ValueText.h"
#include "paramupdateai.h"

namespace {

constexpr int kBase = 125006;  // the code base c of the test items
constexpr uint32_t kHz = 0x40000u;
constexpr uint32_t kKHz = 0x40003u;
constexpr uint32_t kVolt = 0x10000u;
constexpr uint32_t kPercent = 0x90000u;
constexpr uint32_t kVoltageMode = 1;
constexpr int kAoWindowValueType = 125003;

Prop::IDElement entry(int id, Prop::ValueVariant value, const char* type = nullptr, const char* alias = nullptr) {
  Prop::IDElement e{std::move(value), {}};
  e.attributes.set("ID", Prop::ValueVariant(static_cast<uint32_t>(id)));
  if (type) e.attributes.set("Type", Prop::ValueVariant(type));
  if (alias) e.attributes.set("Alias", Prop::ValueVariant(alias));
  return e;
}

Prop::Property& item(Prop::PropertyMap& mode, const char* name, std::vector<Prop::IDElement> values,
                     const char* progMin = nullptr, const char* progMax = nullptr, const char* unit = nullptr) {
  Prop::Property& p = mode.getOrCreate(name);
  for (Prop::IDElement& v : values) p.values.push_back(std::move(v));
  if (progMin) p.attributes.set("ProgMin", Prop::ValueVariant(progMin));
  if (progMax) p.attributes.set("ProgMax", Prop::ValueVariant(progMax));
  if (unit) p.attributes.set("Unit", Prop::ValueVariant(unit));
  return p;
}

// The test board: one AI channel in mode "Voltage".
//  - fullscalegain (float) 1.0 or 0.5..2; SampleRateDivider (uint32) 1 or
//    1..4000000000; MathOperation (uint32) 0 or 1 without limits;
//    Frequency (Hz) 1000 Hz or 10..10000.
//  - OutputValueType selects, by "Type", the DutyCycle occurrence ("A":
//    only 50 %, default 50 %; "B": 0..100 %, default 20 %) and the
//    MathOperation (any type, default 1). Its value 1 has the alias "RMS"
//    (code 2 of its kind).
std::shared_ptr<Prop::Board> testBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  model->addChannel(0, Prop::kChannelAI);
  model->addMode(0, Prop::kChannelAI, "Voltage");
  Prop::PropertyMap& mode = model->findMode(0, Prop::kChannelAI, "Voltage")->properties;
  item(mode, "fullscalegain", {entry(0, Prop::ValueVariant(1.0f))}, "0.5", "2");
  item(mode, "SampleRateDivider", {entry(0, Prop::ValueVariant(1u))}, "1", "4000000000");
  item(mode, "Frequency", {entry(0, Prop::ValueVariant(VALUEUNIT{1000.0f, kHz}))}, "10", "10000", "Hz");
  Prop::Property& selector = item(
      mode, "OutputValueType", {entry(0, Prop::ValueVariant(0u), "A"), entry(1, Prop::ValueVariant(1u), "B", "RMS")});
  selector.attributes.set("ReferenceNode", Prop::ValueVariant(";;Unrouted;DutyCycle;MathOperation;"));
  // Listed, with a default, but no row of the router serves it.
  Prop::Property& unrouted = item(mode, "Unrouted", {entry(0, Prop::ValueVariant(1u))});
  unrouted.attributes.set("Type", Prop::ValueVariant("*"));
  unrouted.attributes.set("Default", Prop::ValueVariant(0u));
  Prop::Property& dutyA =
      item(mode, "DutyCycle", {entry(0, Prop::ValueVariant(VALUEUNIT{50.0f, kPercent}))}, nullptr, nullptr, "%");
  dutyA.attributes.set("Type", Prop::ValueVariant("A"));
  dutyA.attributes.set("Default", Prop::ValueVariant(0u));
  Prop::Property& dutyB =
      item(mode, "DutyCycle B", {entry(0, Prop::ValueVariant(VALUEUNIT{20.0f, kPercent}))}, "0", "100", "%");
  dutyB.attributes.set("Type", Prop::ValueVariant("B"));
  dutyB.attributes.set("Default", Prop::ValueVariant(0u));
  item(mode, "ChannelFeatures", {entry(0, Prop::ValueVariant("TEDS")), entry(1, Prop::ValueVariant("Shunt"))});
  Prop::Property& mathA =
      item(mode, "MathOperation", {entry(0, Prop::ValueVariant(0u)), entry(1, Prop::ValueVariant(1u))});
  mathA.attributes.set("Type", Prop::ValueVariant("*"));
  mathA.attributes.set("Default", Prop::ValueVariant(1u));
  return model;
}

// The updater the test description names ("AiUpdate_None"): it records
// its calls and answers a warning.
struct RecordingAiUpdate : paramupdateai::ChannelUpdateAI_None {
  RecordingAiUpdate() : ChannelUpdateAI_None(0) {}
  int updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) override {
    calls.push_back(channel);
    record.EffectiveDelayCompensation = {1.5f, 0x50000u};
    return -122611;
  }
  std::vector<int> calls;
};

RecordingAiUpdate*& installedUpdater() {
  static RecordingAiUpdate* updater = nullptr;
  return updater;
}

void describeWithNoneUpdater() {
  backendFactories().channelUpdateAI.registerType("AiUpdate_None", [](int) {
    auto updater = std::make_shared<RecordingAiUpdate>();
    installedUpdater() = updater.get();
    return updater;
  });
  ASSERT_TRUE(korva_ai_test::describeAiUpdater("AiUpdate_None"));
}

BOARD_AI_CHANNEL_PROP& record() { return g_boardProps[0].AiChnProp[0]; }
uint8_t& updateNeeded() { return g_boardProps[0].UpdateState.AiChannel[0].UpdateNeeded; }

// Router rows for the re-applied items.
int setDutyCycle(int board, int channel, const char* text) {
  const VALUEUNIT value = parseValueUnit(text);
  return setChannelPropGenericDependentNode(board, channel, "DutyCycle", &value,
                                            &g_boardProps[board].AiChnProp[channel].DutyCycle, 125010);
}
int setMathOperation(int board, int channel, const char* text) {
  const uint32_t value = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  return setChannelPropGeneric(board, channel, "MathOperation", &value,
                               &g_boardProps[board].AiChnProp[channel].MathOperation, 125020);
}
std::vector<std::string>& routed() {
  static std::vector<std::string> texts;
  return texts;
}
int traceDutyCycle(int board, int channel, const char* text) {
  routed().push_back(std::string("DutyCycle=") + text);
  return setDutyCycle(board, channel, text);
}
int traceMathOperation(int board, int channel, const char* text) {
  routed().push_back(std::string("MathOperation=") + text);
  return setMathOperation(board, channel, text);
}

int getMathOperation(int board, int channel, std::string& value) {
  return getChannelPropGeneric("MathOperation", value, "MathOperation",
                               &g_boardProps[board].AiChnProp[channel].MathOperation);
}

void registerGenericTestRows(PropertyTableBuilder& tables) {
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandAIChannelList};
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<SetterForm1>(traceDutyCycle, kChannels), kNoCall, "DutyCycle"},
      {callSpec<SetterForm1>(traceMathOperation, kChannels), callSpec<GetterForm1>(getMathOperation, kChannels),
       "MathOperation"},
  };
  tables.add(TargetKind::AI, kRows);
}

class GenericAiSetters : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_ai_test::openOneAiBoard(testBoard(), {registerGenericTestRows});
    record().Mode = kVoltageMode;
    routed().clear();
  }
  void TearDown() override { korva_ai_test::closeOneAiBoard(); }
};

struct FloatCase {
  const char* what;
  float stored;
  float requested;
  int result;
  float after;
  uint8_t flag;
};

TEST_F(GenericAiSetters, FloatsAreCheckedAgainstValuesAndLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const FloatCase cases[] = {
      {"at ProgMax", 1.0f, 2.0f, 0, 2.0f, 1},
      {"above ProgMax", 1.0f, 2.001f, -(kBase + 2), 2.0f, 1},
      {"below ProgMin", 1.0f, 0.25f, -(kBase + 3), 0.5f, 1},
      {"allowed", 1.5f, 1.0f, 0, 1.0f, 1},
      {"not used", 2147482624.0f, 1.0f, -kBase, 2147482624.0f, 0},
      {"not a number", 1.0f, nan, kBase + 1, 1.0f, 0},
      {"infinite", 1.0f, std::numeric_limits<float>::infinity(), kBase + 1, 1.0f, 0},
  };
  for (const FloatCase& c : cases) {
    record().FullScaleGain = c.stored;
    updateNeeded() = 0;
    EXPECT_EQ(setChannelPropGeneric(0, 0, "fullscalegain", &c.requested, &record().FullScaleGain, kBase), c.result)
        << c.what;
    EXPECT_EQ(record().FullScaleGain, c.after) << c.what;
    EXPECT_EQ(updateNeeded(), c.flag) << c.what;
  }
}

struct CodeCase {
  const char* item;
  uint32_t requested;
  int result;
  uint32_t after;
};

TEST_F(GenericAiSetters, UnsignedValuesKeepTheirExactInteger) {
  const CodeCase cases[] = {
      {"SampleRateDivider", 3000000000u, 0, 3000000000u},
      {"SampleRateDivider", 4000001024u, -(kBase + 2), 4000000000u},
      {"SampleRateDivider", 0u, -(kBase + 3), 1u},
      // Without limits a value outside the list is not valid.
      {"MathOperation", 7u, kBase + 1, 5u},
      {"MathOperation", 1u, 0, 1u},
      // An item the mode does not define: its warning that it is not used.
      {"NoSuchItem", 1u, -kBase, 5u},
  };
  for (const CodeCase& c : cases) {
    record().SampleRateDivider = 5;
    record().MathOperation = 5;
    uint32_t* field = std::string(c.item) == "MathOperation" ? &record().MathOperation : &record().SampleRateDivider;
    updateNeeded() = 0;
    EXPECT_EQ(setChannelPropGeneric(0, 0, c.item, &c.requested, field, kBase), c.result) << c.item << c.requested;
    EXPECT_EQ(*field, c.after) << c.item << c.requested;
    EXPECT_EQ(updateNeeded(), c.result == 0 || c.result < -kBase ? 1 : 0) << c.item << c.requested;
  }
}

struct UnitCase {
  const char* what;
  VALUEUNIT stored;
  VALUEUNIT requested;
  int result;
  VALUEUNIT after;
};

TEST_F(GenericAiSetters, ValuesWithUnitCompareInThePropertysUnit) {
  const UnitCase cases[] = {
      {"5 kHz inside 10..10000 Hz", {1.0f, kHz}, {5.0f, kKHz}, 0, {5.0f, kKHz}},
      {"20 kHz above", {1.0f, kHz}, {20.0f, kKHz}, -(kBase + 2), {10000.0f, kHz}},
      {"5 Hz below", {1.0f, kHz}, {5.0f, kHz}, -(kBase + 3), {10.0f, kHz}},
      {"volts", {1.0f, kHz}, {5.0f, kVolt}, kBase + 1, {1.0f, kHz}},
      {"volts on a field not used", {2147482624.0f, kHz}, {5.0f, kVolt}, kBase + 1, {2147482624.0f, kHz}},
      {"not used", {2147482624.0f, kHz}, {5.0f, kHz}, -kBase, {2147482624.0f, kHz}},
  };
  for (const UnitCase& c : cases) {
    record().Frequency = c.stored;
    EXPECT_EQ(setChannelPropGeneric(0, 0, "Frequency", &c.requested, &record().Frequency, kBase), c.result) << c.what;
    EXPECT_FLOAT_EQ(record().Frequency.Val, c.after.Val) << c.what;
    EXPECT_EQ(record().Frequency.Unit, c.after.Unit) << c.what;
  }
}

TEST_F(GenericAiSetters, TheDependentNodePicksTheDefinitionBeforeStoring) {
  // Type "B" admits 0..100 %; the mode's own occurrence only 50 %.
  record().OutputValueType = 1;
  record().DutyCycle = {50.0f, kPercent};
  const VALUEUNIT thirty{30.0f, kPercent};
  EXPECT_EQ(setChannelPropGenericDependentNode(0, 0, "DutyCycle", &thirty, &record().DutyCycle, kBase), 0);
  EXPECT_EQ(record().DutyCycle.Val, 30.0f);
  // Beyond the selected limits: clamped once, by the selected definition.
  const VALUEUNIT tooMuch{120.0f, kPercent};
  EXPECT_EQ(setChannelPropGenericDependentNode(0, 0, "DutyCycle", &tooMuch, &record().DutyCycle, kBase), -(kBase + 2));
  EXPECT_EQ(record().DutyCycle.Val, 100.0f);
  // Type "A": only the own 50 % is valid.
  record().OutputValueType = 0;
  EXPECT_EQ(setChannelPropGenericDependentNode(0, 0, "DutyCycle", &thirty, &record().DutyCycle, kBase), kBase + 1);
  EXPECT_EQ(record().DutyCycle.Val, 100.0f);
  record().DutyCycle = {2147482624.0f, kPercent};
  EXPECT_EQ(setChannelPropGenericDependentNode(0, 0, "DutyCycle", &thirty, &record().DutyCycle, kBase), -kBase);
}

TEST_F(GenericAiSetters, AReferenceNodeChangeResetsTheListedItems) {
  record().OutputValueType = 0;
  record().DutyCycle = {50.0f, kPercent};
  record().MathOperation = 0;
  updateNeeded() = 0;
  // 2 is "RMS", the alias of entry 1 (Type "B"): the entry's value is
  // stored. The unrouted item's failure stays the answer although the
  // later items are applied.
  const uint32_t rms = 2;
  EXPECT_EQ(setChannelPropGenericReferenceNode(0, 0, "OutputValueType", &rms, &record().OutputValueType,
                                               kAoWindowValueType, kAoWindowValueType + 1, {}, 0x500000),
            ERR_AI_ITEM_NOT_VALID);
  EXPECT_EQ(record().OutputValueType, 1u);
  EXPECT_EQ(updateNeeded(), 1);
  EXPECT_EQ(routed(), (std::vector<std::string>{"DutyCycle=20 %", "MathOperation=1"}));
  EXPECT_EQ(record().DutyCycle.Val, 20.0f);
  EXPECT_EQ(record().DutyCycle.Unit, kPercent);
  EXPECT_EQ(record().MathOperation, 1u);

  // The same value again changes nothing and routes nothing.
  routed().clear();
  updateNeeded() = 0;
  const uint32_t one = 1;
  EXPECT_EQ(setChannelPropGenericReferenceNode(0, 0, "OutputValueType", &one, &record().OutputValueType,
                                               kAoWindowValueType, kAoWindowValueType + 1, {}, 0x500000),
            0);
  EXPECT_TRUE(routed().empty());
  EXPECT_EQ(updateNeeded(), 0);

  const uint32_t unknown = 9;
  EXPECT_EQ(setChannelPropGenericReferenceNode(0, 0, "OutputValueType", &unknown, &record().OutputValueType,
                                               kAoWindowValueType, kAoWindowValueType + 1, {}, 0x500000),
            kAoWindowValueType + 1);
  record().OutputValueType = 0x7FFFFC00u;
  EXPECT_EQ(setChannelPropGenericReferenceNode(0, 0, "OutputValueType", &one, &record().OutputValueType,
                                               kAoWindowValueType, kAoWindowValueType + 1, {}, 0x500000),
            -kAoWindowValueType);
}

TEST_F(GenericAiSetters, KeptItemsKeepAValueTheirSetterStillTakes) {
  record().OutputValueType = 1;
  record().DutyCycle = {20.0f, kPercent};
  record().MathOperation = 0;
  const uint32_t typeA = 0;
  EXPECT_EQ(setChannelPropGenericReferenceNode(0, 0, "OutputValueType", &typeA, &record().OutputValueType,
                                               kAoWindowValueType, kAoWindowValueType + 1, {"mathoperation"}, 0x500000),
            ERR_AI_ITEM_NOT_VALID);
  EXPECT_EQ(routed(), (std::vector<std::string>{"DutyCycle=50 %", "MathOperation=0"}));
  EXPECT_EQ(record().DutyCycle.Val, 50.0f);
  EXPECT_EQ(record().MathOperation, 0u) << "kept, not reset to its default 1";
}

TEST_F(GenericAiSetters, FeaturesAreTheValuesOfTheModesChannelFeatures) {
  EXPECT_TRUE(isChannelAIFeatureSupported(0, 0, "TEDS"));
  EXPECT_FALSE(isChannelAIFeatureSupported(0, 0, "teds"));
  EXPECT_FALSE(isChannelAIFeatureSupported(0, 0, "Bridge"));
  EXPECT_FALSE(isChannelAIFeatureSupported(0, 32, "TEDS"));
  EXPECT_FALSE(isChannelAIFeatureSupported(129, 0, "TEDS"));
  record().Mode = 4;  // "IEPE": not described
  EXPECT_FALSE(isChannelAIFeatureSupported(0, 0, "TEDS"));
}

TEST_F(GenericAiSetters, TheDelayCompensationIsRefreshedOnlyWhileTheBoardSamples) {
  BoardRings& rings = *getBoardMgr().partAt<BoardRings>(0);
  EXPECT_EQ(refreshEffectiveDelayCompensation(0, 0), 0) << "no sample rate yet, no updater asked";
  rings.setRealSampleRate(0, 1000.0);
  EXPECT_EQ(refreshEffectiveDelayCompensation(0, 0), ERR_INTERNAL_ERROR) << "no updater";
  describeWithNoneUpdater();
  ASSERT_NE(installedUpdater(), nullptr);
  rings.setRealSampleRate(0, 0.0);
  EXPECT_EQ(refreshEffectiveDelayCompensation(0, 0), 0);
  EXPECT_TRUE(installedUpdater()->calls.empty());
  rings.setRealSampleRate(0, 1000.0);
  EXPECT_EQ(refreshEffectiveDelayCompensation(0, 0), -122611);
  EXPECT_EQ(installedUpdater()->calls, std::vector<int>{0});
  EXPECT_EQ(record().EffectiveDelayCompensation.Val, 1.5f);
}

TEST(GenericAiGetter, PrintsTheFieldOrItInTheRequestedUnit) {
  const float field = 2500.5f;
  const struct {
    const char* item;
    int result;
    const char* text;
  } cases[] = {
      {"firfilter_highcutofffreq_0", 0, "2500.5"},
      {"FIRFILTER_HIGHCUTOFFFREQ_0", 0, "2500.5"},
      {"firfilter_highcutofffreq_0[asUnit(kHz)]", 0, "2.5005"},
      {"firfilter_highcutofffreq_0[asUnit(NoUnit)]", 0, "2500.5"},
      {"firfilter_highcutofffreq_0[asUnit(V)]", ERR_COMMAND_INVALID, "unchanged"},
      {"firfilter_highcutofffreq_0[ASUNIT(kHz)]", ERR_COMMAND_INVALID, "unchanged"},
      {nullptr, ERR_COMMAND_INVALID, "unchanged"},
  };
  for (const auto& c : cases) {
    std::string text = "unchanged";
    EXPECT_EQ(getChannelPropGeneric(c.item, text, "firfilter_highcutofffreq_0", &field), c.result)
        << (c.item ? c.item : "(null)");
    EXPECT_EQ(text, c.text) << (c.item ? c.item : "(null)");
  }
  const uint32_t code = 65536;
  const uint32_t marker = 0x7FFFFC00u;
  std::string text;
  EXPECT_EQ(getChannelPropGeneric("firfilter_length", text, "firfilter_length", &code), 0);
  EXPECT_EQ(text, "65536");
  EXPECT_EQ(getChannelPropGeneric("firfilter_length[asUnit(kHz)]", text, "firfilter_length", &marker), 0);
  EXPECT_EQ(text, "PARAM_NOT_USED");
}

}  // namespace
