// The analog-output items on a small board description: one output mode
// with its choices, values with units, the amplitude and offset per unit
// and the coefficients, and the board sections of the constants and lookup
// tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AoItems.h"
#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "OneAiBoard.h"
#include "PropBoard.h"

namespace ao_items_test {

constexpr uint32_t kVoltageMode = 1;
constexpr uint32_t kHertz = 0x40000u;
constexpr uint32_t kMilliVolt = 0x11003u;
constexpr uint32_t kMilliAmpere = 0x21003u;
// The same number as 0x7FFFFC00, which marks an unused field of type uint32_t further down. A
// float holds it exactly, so it can be found by comparing for equality.
constexpr float kNotUsed = 2147482624.0f;

// Builds one property from just the parts a test gives; a null attribute is left out, not set
// empty. Which parts exist decides how an item behaves: limits let a value be clamped, a list
// without limits means an outside value is refused.
Prop::Property& define(Prop::PropertyMap& map, const std::string& name, std::initializer_list<float> values,
                       const char* unit = nullptr, const char* progMin = nullptr, const char* progMax = nullptr,
                       const char* defaultId = nullptr) {
  Prop::Property& p = map.getOrCreate(name);
  if (unit) p.attributes.set("Unit", Prop::ValueVariant(unit));
  if (progMin) p.attributes.set("ProgMin", Prop::ValueVariant(progMin));
  if (progMax) p.attributes.set("ProgMax", Prop::ValueVariant(progMax));
  if (defaultId) p.attributes.set("Default", Prop::ValueVariant(defaultId));
  // The values get the IDs 0, 1, 2 in list order. defaultId names such an ID and not a value: "0"
  // on the mA offset selects its first value, 4.
  uint32_t id = 0;
  for (float v : values) {
    Prop::AttributeMap attributes;
    attributes.set("ID", Prop::ValueVariant(id++));
    p.values.push_back({Prop::ValueVariant(v), attributes});
  }
  return p;
}

// The choices are stored as integer codes without IDs, unlike the float values of define().
void defineChoices(Prop::PropertyMap& map, const char* name, std::initializer_list<uint32_t> codes) {
  Prop::Property& p = map.getOrCreate(name);
  for (uint32_t code : codes) p.values.push_back({Prop::ValueVariant(code), {}});
  // Limits around the list: a choice outside it must still be refused.
  p.attributes.set("ProgMin", Prop::ValueVariant("0"));
  p.attributes.set("ProgMax", Prop::ValueVariant("24"));
}

std::shared_ptr<Prop::Board> testBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  model->addChannel(0, Prop::kChannelAI);
  model->addMode(0, Prop::kChannelAI, "Voltage");
  Prop::PropertyMap& mode = model->findMode(0, Prop::kChannelAI, "Voltage")->properties;
  defineChoices(mode, "OutputMode", {0});              // HighSpeed only
  defineChoices(mode, "sourcechannel_a", {0, 8, 24});  // AI0, CONST0, ZERO
  defineChoices(mode, "Direction", {1});               // Output
  // Limits without a list: each frequency from 0 to 1000 Hz is allowed, and a higher one is cut to
  // 1000.
  define(mode, "Frequency", {}, "Hz", "0", "1000");
  // Amplitude and offset are defined once per unit, with the unit as part of the property's name.
  // A value in a unit without such an entry, for example volts, has no definition to be checked
  // against.
  define(mode, "Amplitude Unit='mV'", {1000.0f}, "mV", "0", "5000", "0");
  define(mode, "Offset Unit='mV'", {0.0f}, "mV", "-5000", "5000", "0");
  define(mode, "Amplitude Unit='mA'", {20.0f}, "mA", "0", "20", "0");
  define(mode, "Offset Unit='mA'", {4.0f}, "mA", "-20", "20", "0");
  // The sole coefficient this mode defines, which makes Coefficient4 an unused one for the tests.
  define(mode, "Coefficient3", {}, nullptr, "-10", "10");
  define(mode, "fullscalegain", {1.0f, 2.0f});
  // The constants belong to a section of the board and not to a mode. Const2 has limits only and
  // Const3 has a list only, so the tests meet both the clamped and the refused case.
  Prop::PropertyMap& constants = model->sharedSections.modes["SourceChannel_A_CONST"].properties;
  define(constants, "Const2", {}, nullptr, "-10", "10");
  define(constants, "Const3", {1.0f, 2.0f});
  return model;
}

// Returns a reference, so tests can both prepare and check the live record. To compare with an
// earlier state, a copy must be taken.
BOARD_AI_CHANNEL_PROP& record(int channel = 0) { return g_boardProps[0].AiChnProp[channel]; }
uint8_t& updateNeeded(int channel = 0) { return g_boardProps[0].UpdateState.AiChannel[channel].UpdateNeeded; }

TargetInfo segment(int number) {
  TargetInfo info;
  info.nNo = number;
  return info;
}

class AoItems : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_ai_test::openOneAiBoard(testBoard());
    // Four declared channels, 0 to 3. The test of the constants relies on this number when it
    // expects channel 4 to stay untouched.
    g_boardProps[0].FeatureInfo.Declared.AI = 4;
    for (int channel = 0; channel < 4; ++channel) record(channel).Mode = kVoltageMode;
    // The constants and the lookup table need an entry in the board record besides any definition.
    // An item without one, such as const4 or lookupcsv2, is refused and not created on first use.
    g_boardProps[0].AoConstantValues["Const2"] = 7;
    g_boardProps[0].AoConstantValues["Const3"] = 1;
    g_boardProps[0].AoPatternMemory["LookupCsv1"] = AoPatternSetting{};
  }
  void TearDown() override { korva_ai_test::closeOneAiBoard(); }
};

TEST_F(AoItems, AChoiceOutsideItsListIsRefusedNeverClamped) {
  // The rows run in order on one record, so a refused row expects the value left by the row
  // before: after "const0" stores 8, the refused "AI3" must still find 8. The pointer to member
  // lets one loop check a different field per row.
  const struct {
    int (*setter)(int, int, const char*);
    const char* text;
    int result;
    uint32_t BOARD_AI_CHANNEL_PROP::*field;
    uint32_t stored;
  } cases[] = {
      {SetChannelPropAoOutputMode_Str, "HighSpeed", ERR_NONE, &BOARD_AI_CHANNEL_PROP::OutputMode, 0},
      {SetChannelPropAoOutputMode_Str, "HighResolution", ERR_INVALID_VALUE, &BOARD_AI_CHANNEL_PROP::OutputMode, 0},
      {SetChannelPropAoOutputMode_Str, "NoSuchMode", ERR_INVALID_VALUE, &BOARD_AI_CHANNEL_PROP::OutputMode, 0},
      {SetChannelPropAoSourceChannel_A_Str, "const0", ERR_NONE, &BOARD_AI_CHANNEL_PROP::SourceChannel_A, 8},
      {SetChannelPropAoSourceChannel_A_Str, "AI3", ERR_INVALID_VALUE, &BOARD_AI_CHANNEL_PROP::SourceChannel_A, 8},
      {SetChannelPropAoDirection_Str, "Output", ERR_NONE, &BOARD_AI_CHANNEL_PROP::Direction, 1},
      {SetChannelPropAoDirection_Str, "InputOutput", ERR_INVALID_VALUE, &BOARD_AI_CHANNEL_PROP::Direction, 1},
      // The mode defines no math operation: not used there.
      {SetChannelPropAoMathOperation_Str, "Add", WARNING_AO_MATH_OPERATION_NOT_USED,
       &BOARD_AI_CHANNEL_PROP::MathOperation, 0},
  };
  for (const auto& c : cases) {
    updateNeeded() = 0;
    EXPECT_EQ(c.setter(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(record().*c.field, c.stored) << c.text;
    // Only a stored choice asks for an update. The flag is cleared before each row, or an earlier
    // success would hide a wrong one.
    EXPECT_EQ(updateNeeded(), c.result == ERR_NONE ? 1 : 0) << c.text;
  }
  std::string text;
  // Set as "const0", read back as "CONST0": the getter makes its text from the stored code and
  // does not keep the caller's spelling.
  EXPECT_EQ(GetChannelPropAoSourceChannel_A_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "CONST0");
}

TEST_F(AoItems, AnUnusedItemAnswersItsOwnWarning) {
  const struct {
    int (*setter)(int, int, const char*);
    uint32_t BOARD_AI_CHANNEL_PROP::*field;
    int result;
  } cases[] = {
      {SetChannelPropAoOutputMode_Str, &BOARD_AI_CHANNEL_PROP::OutputMode, WARNING_AO_OUTPUTMODE_NOT_USED},
      {SetChannelPropAoSourceChannel_B_Str, &BOARD_AI_CHANNEL_PROP::SourceChannel_B,
       WARNING_AO_CHANNEL_SELECTION_NOT_USED},
      {SetChannelPropAoDirection_Str, &BOARD_AI_CHANNEL_PROP::Direction, WARNING_AO_DIRECTION_NOT_USED},
      {SetChannelPropAoOutputValueType_Str, &BOARD_AI_CHANNEL_PROP::OutputValueType,
       WARNING_AO_OUTPUT_VALUE_TYPE_NOT_USED},
      {SetChannelPropAoWaveform_Str, &BOARD_AI_CHANNEL_PROP::Waveform, WARNING_AO_WAVEFORM_NOT_USED},
  };
  for (const auto& c : cases) {
    // The marker for an unused field. "Sine" is a waveform and no direction or output mode, yet
    // each setter answers with its warning, so the marker is looked at before the text is judged.
    record().*c.field = 0x7FFFFC00u;
    EXPECT_EQ(c.setter(0, 0, "Sine"), c.result) << c.result;
    EXPECT_EQ(record().*c.field, 0x7FFFFC00u);
  }
  std::string text;
  // Reading an unused field is no error here; the text alone tells it. The coefficient getter
  // differs and returns its warning as well.
  EXPECT_EQ(GetChannelPropAoWaveform_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "PARAM_NOT_USED");
}

TEST_F(AoItems, AValueWithUnitNeedsAUnitOfItsDefinitionsKind) {
  // Each row builds on the record left by the one before. The unit must be present and be a
  // frequency; "1 V" fails although its number is within the limits. "2 kHz" is 2000 Hz, above the
  // limit of 1000, so 1000 Hz is stored in the unit of the definition and a warning is returned.
  const struct {
    const char* text;
    int result;
    VALUEUNIT stored;
  } cases[] = {
      {"10", ERROR_AO_FREQUENCY_NOT_VALID, {0.0f, UNIT_NONE}},
      {"Auto", ERROR_AO_FREQUENCY_NOT_VALID, {0.0f, UNIT_NONE}},
      {"1 V", ERROR_AO_FREQUENCY_NOT_VALID, {0.0f, UNIT_NONE}},
      {"500 Hz", ERR_NONE, {500.0f, kHertz}},
      {"Sine", ERROR_AO_FREQUENCY_NOT_VALID, {500.0f, kHertz}},
      {"2 kHz", WARNING_AO_FREQUENCY_TOO_HIGH, {1000.0f, kHertz}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetChannelPropAoFrequency_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(record().Frequency.Val, c.stored.Val) << c.text;
    EXPECT_EQ(record().Frequency.Unit, c.stored.Unit) << c.text;
  }
  std::string text;
  EXPECT_EQ(GetChannelPropAoFrequency_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "1000 Hz");
  // "5 Hz" would be valid, so the warning comes from the marker alone.
  record().Frequency = {kNotUsed, UNIT_NONE_MARKER};
  EXPECT_EQ(SetChannelPropAoFrequency_Str(0, 0, "5 Hz"), WARNING_AO_FREQUENCY_NOT_USED);
  EXPECT_EQ(GetChannelPropAoFrequency_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "PARAM_NOT_USED");
}

TEST_F(AoItems, ARefusedAmplitudeLeavesAmplitudeOffsetAndRangeAlone) {
  record().Amplitude = {1000.0f, kMilliVolt};
  record().Offset = {5.0f, kMilliVolt};
  record().RangeUnit = kMilliVolt;
  record().RangeMax = 3.0f;
  // A copy and not a reference, as it has to keep the state from before the refused calls.
  const BOARD_AI_CHANNEL_PROP before = record();
  // "2 V": the mode defines the amplitude only in mV and mA.
  for (const char* text : {"2 V", "2", "abc", "Auto", "1 Hz"}) {
    EXPECT_EQ(SetChannelPropAoAmplitude_Str(0, 0, text), ERROR_AO_AMPLITUDE_NOT_VALID) << text;
    EXPECT_EQ(record().Amplitude.Val, before.Amplitude.Val) << text;
    EXPECT_EQ(record().Offset.Val, before.Offset.Val) << text;
    EXPECT_EQ(record().Offset.Unit, before.Offset.Unit) << text;
    EXPECT_EQ(record().RangeUnit, before.RangeUnit) << text;
    EXPECT_EQ(record().RangeMax, before.RangeMax) << text;
  }
  // Only the number is set to the marker and the unit stays mV; the number is enough to make the
  // amplitude count as unused.
  record().Amplitude.Val = kNotUsed;
  EXPECT_EQ(SetChannelPropAoAmplitude_Str(0, 0, "10 mV"), WARNING_AO_AMPLITUDE_NOT_USED);
  EXPECT_EQ(record().Offset.Val, before.Offset.Val);
}

TEST_F(AoItems, AStoredAmplitudeOfAnotherKindBringsItsOffsetDefaultAndRangeUnit) {
  // The offset of 5 mV differs from the mV default of 0, so a default wrongly applied in the first
  // step would show.
  record().Amplitude = {1000.0f, kMilliVolt};
  record().Offset = {5.0f, kMilliVolt};
  // Same kind: the offset stays.
  SetChannelPropAoAmplitude_Str(0, 0, "2000 mV");
  EXPECT_EQ(record().Amplitude.Val, 2000.0f);
  EXPECT_EQ(record().Offset.Val, 5.0f);
  // The range unit was not set by the test, so it is the amplitude setter that writes it, even
  // when the kind stays the same.
  EXPECT_EQ(record().RangeUnit, kMilliVolt);
  // Another kind: the mode's offset default for the new unit.
  SetChannelPropAoAmplitude_Str(0, 0, "10 mA");
  EXPECT_EQ(record().Amplitude.Val, 10.0f);
  EXPECT_EQ(record().Amplitude.Unit, kMilliAmpere);
  // From 5 mV the offset goes to 4 mA: the 4 is the default of the mA offset, not the old number
  // under a new unit. Keeping the old offset would leave amplitude and offset in different kinds
  // of unit.
  EXPECT_EQ(record().Offset.Val, 4.0f);
  EXPECT_EQ(record().Offset.Unit, kMilliAmpere);
  EXPECT_EQ(record().RangeUnit, kMilliAmpere);
  // The offset follows the amplitude's kind.
  EXPECT_EQ(SetChannelPropAoOffset_Str(0, 0, "1 mV"), ERROR_AO_OFFSET_NOT_VALID);
  // Also a current, but the mode defines no offset in A. It is refused and neither converted to
  // 1000 mA nor clamped to 20 mA.
  EXPECT_EQ(SetChannelPropAoOffset_Str(0, 0, "1 A"), ERROR_AO_OFFSET_NOT_VALID);
  EXPECT_EQ(SetChannelPropAoOffset_Str(0, 0, "-2 mA"), ERR_NONE);
  std::string text;
  EXPECT_EQ(GetChannelPropAoOffset_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "-2 mA");
}

TEST_F(AoItems, CoefficientsZeroToEightReadAStrictNumber) {
  const TargetInfo board = segment(0);
  const TargetInfo channel = segment(0);
  // The digit at the end of the item name picks the element of Coefficient, and the case of the
  // name does not matter. The number may have an exponent.
  EXPECT_EQ(SetChannelPropAoCoefficient_Str(board, channel, "Coefficient3", "1e-3"), ERR_NONE);
  EXPECT_FLOAT_EQ(record().Coefficient[3], 1e-3f);
  EXPECT_EQ(SetChannelPropAoCoefficient_Str(board, channel, "coefficient3", "-2.5"), ERR_NONE);
  EXPECT_FLOAT_EQ(record().Coefficient[3], -2.5f);
  std::string text;
  EXPECT_EQ(GetChannelPropAoCoefficient_Str(board, channel, "COEFFICIENT3", text), ERR_NONE);
  EXPECT_EQ(text, "-2.5");
  // The whole text must be a number, so "1e-3x" is refused and not read as 0.001. A name without a
  // digit, or with a number above 8, is an unknown target, while an element that exists but has no
  // definition in the mode only gives the warning.
  const struct {
    const char* item;
    const char* text;
    int result;
  } refused[] = {
      {"Coefficient3", "1e-3x", ERROR_AO_COEFFICIENT_NOT_VALID},
      {"Coefficient3", "", ERROR_AO_COEFFICIENT_NOT_VALID},
      {"Coefficient3", "Sine", ERROR_AO_COEFFICIENT_NOT_VALID},
      {"Coefficient9", "1", ERR_TARGET_UNKNOWN},
      {"Coefficient10", "1", ERR_TARGET_UNKNOWN},
      {"Coefficient", "1", ERR_TARGET_UNKNOWN},
      // The mode does not define coefficient 4: not used there.
      {"Coefficient4", "1", WARNING_AO_COEFFICIENT_NOT_USED},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(SetChannelPropAoCoefficient_Str(board, channel, c.item, c.text), c.result) << c.item << " " << c.text;
  }
  // None of the refused rows may have changed the last value accepted.
  EXPECT_FLOAT_EQ(record().Coefficient[3], -2.5f);
  // Nothing beyond element 8 is read or written.
  EXPECT_EQ(GetChannelPropAoCoefficient_Str(board, channel, "Coefficient9", text), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(record().SensorSupply.Val, 0.0f);
  // Here the marker in the record makes the element unused, while for Coefficient4 it was the
  // missing definition. Both ways end in the same warning.
  record().Coefficient[8] = kNotUsed;
  EXPECT_EQ(GetChannelPropAoCoefficient_Str(board, channel, "Coefficient8", text), WARNING_AO_COEFFICIENT_NOT_USED);
  EXPECT_EQ(text, "PARAM_NOT_USED");
  EXPECT_EQ(SetChannelPropAoCoefficient_Str(board, channel, "Coefficient8", "1"), WARNING_AO_COEFFICIENT_NOT_USED);
}

TEST_F(AoItems, ConstantsAreCheckedTruncatedAndRaiseEveryChannel) {
  const TargetInfo board = segment(0);
  const TargetInfo anyChannel = segment(100000);
  // The number is cut toward zero: 3.9 gives 3 and -3.9 gives -3, where rounding down would give
  // -4. "12" is clamped to the limit 10, which the next two refused texts must leave in place.
  // const4 is a valid name without an entry and gives an internal error; const12 is no valid name
  // at all.
  const struct {
    const char* item;
    const char* text;
    int result;
    const char* key;
    int64_t stored;
  } cases[] = {
      {"const2", "3.9", ERR_NONE, "Const2", 3},
      {"CONST2", "-3.9", ERR_NONE, "Const2", -3},
      {"const2", "12", WARNING_AO_SOURCE_CHANNEL_A_CONST_TOO_HIGH, "Const2", 10},
      {"const2", "abc", ERR_INVALID_VALUE, "Const2", 10},
      {"const2", "3x", ERR_INVALID_VALUE, "Const2", 10},
      {"const3", "2", ERR_NONE, "Const3", 2},
      // Neither an allowed value nor limited: refused, the entry kept.
      {"const3", "5", ERROR_AO_SOURCE_CHANNEL_A_CONST_NOT_VALID, "Const3", 2},
      {"const4", "1", ERR_INTERNAL_ERROR, "Const3", 2},
      {"const12", "1", ERR_TARGET_UNKNOWN, "Const3", 2},
  };
  for (const auto& c : cases) {
    // Cleared for each row so that the flags seen below belong to this call alone.
    for (int channel = 0; channel < 4; ++channel) updateNeeded(channel) = 0;
    EXPECT_EQ(SetChannelPropAoConst_Str(board, anyChannel, c.item, c.text), c.result) << c.item << " " << c.text;
    EXPECT_EQ(g_boardProps[0].AoConstantValues[c.key], c.stored) << c.item << " " << c.text;
    // A result of zero or below means that a value was stored, a clamped one included; a positive
    // result is an error and must raise nothing. A constant belongs to the board, so one change
    // concerns each declared channel.
    const uint8_t raised = c.result <= 0 ? 1 : 0;
    for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(updateNeeded(channel), raised) << c.item << " " << c.text;
    // The first channel beyond the four declared ones.
    EXPECT_EQ(updateNeeded(4), 0);
  }
  std::string text;
  EXPECT_EQ(GetChannelPropAoConst_Str(board, anyChannel, "const2", text), ERR_NONE);
  // The clamped value from the table; the refused calls after it left it alone.
  EXPECT_EQ(text, "10");
  EXPECT_EQ(GetChannelPropAoConst_Str(board, anyChannel, "const5", text), ERR_INTERNAL_ERROR);
  EXPECT_EQ(SetChannelPropAoConst_Str(segment(129), anyChannel, "const2", "1"), ERR_BOARD_NOT_FOUND);
}

TEST_F(AoItems, LookupTablesKeepTheirSamplesAndText) {
  const TargetInfo board = segment(0);
  const TargetInfo anyChannel = segment(100000);
  // The entry made in SetUp. The reference is used through all rows, so the setter has to change
  // this entry in place.
  AoPatternSetting& pattern = g_boardProps[0].AoPatternMemory["LookupCsv1"];
  // One element that reads only as hexadecimal makes the whole list hexadecimal: in "10;FF" the 10
  // becomes 16. 16777216 is 2 to the power of 24 and is refused. A fraction is scaled: 0.5 *
  // 8388607 = 4194303.5, cut to 4194303, and a negative one is kept as the same bits in a
  // uint32_t. One bad element refuses the whole list, so samples and text always match. An empty
  // text clears both.
  const struct {
    const char* text;
    int result;
    std::vector<uint32_t> samples;
    const char* kept;
  } cases[] = {
      {"0x10;0x20", ERR_NONE, {16, 32}, "0x10;0x20"},
      {"16777216", ERR_INVALID_VALUE, {16, 32}, "0x10;0x20"},
      // "abc" reads as hexadecimal, "xyz" in no way.
      {"1;abc", ERR_NONE, {1, 0xABC}, "1;abc"},
      {"10;FF", ERR_NONE, {0x10, 0xFF}, "10;FF"},
      {"0.5;-0.5", ERR_NONE, {4194303u, static_cast<uint32_t>(-4194303)}, "0.5;-0.5"},
      {"1;xyz", ERR_INVALID_VALUE, {4194303u, static_cast<uint32_t>(-4194303)}, "0.5;-0.5"},
      {"", ERR_NONE, {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetChannelPropAoLookupCsv_Str(board, anyChannel, "lookupcsv1", c.text), c.result) << c.text;
    EXPECT_EQ(pattern.values, c.samples) << c.text;
    EXPECT_EQ(pattern.text, c.kept) << c.text;
  }
  EXPECT_EQ(SetChannelPropAoLookupCsv_Str(board, anyChannel, "lookupcsv2", "1"), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(SetChannelPropAoLookupCsv_Str(board, anyChannel, "lookupcsv12", "1"), ERR_TARGET_UNKNOWN);
  // Checked with count() so that the check itself cannot add the entry. The refused setter must
  // not have made one either.
  EXPECT_EQ(g_boardProps[0].AoPatternMemory.count("LookupCsv2"), 0u);
  std::string text = "untouched";
  EXPECT_EQ(GetChannelPropAoLookupCsv_Str(board, anyChannel, "lookupcsv2", text), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(text, "untouched");
}

TEST_F(AoItems, SettersCheckBoardAndChannel) {
  // One part of each pair is out of range and the other is valid, so each row shows one check by
  // itself.
  const struct {
    int board;
    int channel;
    int result;
  } cases[] = {{129, 0, ERR_BOARD_NOT_FOUND},
               {-1, 0, ERR_BOARD_NOT_FOUND},
               {0, 32, ERR_AI_CHANNEL_NOT_VALID},
               {0, -1, ERR_AI_CHANNEL_NOT_VALID}};
  for (const auto& c : cases) {
    // The text "1" has no unit and would be refused by the frequency and amplitude setters.
    // Getting the board or channel code instead shows that the target is checked before the text
    // is read.
    for (auto setter : {SetChannelPropAoOutputMode_Str, SetChannelPropAoFrequency_Str, SetChannelPropAoAmplitude_Str,
                        SetChannelPropAoOffset_Str, SetChannelPropAoFullScaleGain_Str, SetChannelPropAoWaveform_Str}) {
      EXPECT_EQ(setter(c.board, c.channel, "1"), c.result) << c.board << "/" << c.channel;
    }
    EXPECT_EQ(SetChannelPropAoCoefficient_Str(segment(c.board), segment(c.channel), "Coefficient3", "1"), c.result);
    std::string text = "untouched";
    // A refused getter leaves the caller's text as it was, so callers must look at the result
    // before using it.
    EXPECT_EQ(GetChannelPropAoPhase_Str(c.board, c.channel, text), c.result);
    EXPECT_EQ(text, "untouched");
  }
}

}  // namespace ao_items_test
