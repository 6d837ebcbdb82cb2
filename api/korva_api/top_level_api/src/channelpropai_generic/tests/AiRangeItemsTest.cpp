// The range items of an AI channel on a small test board description: the
// range texts and their read-back, the unit suffix of the range ends, the
// ADC scaling, the clamp of the amplifier range and the largest range and
// offset span of a mode.
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <cmath>
#include <cstdio>
#include <string>

#include "AiChannelAccess.h"
#include "AiRangeItems.h"
#include "ApiErrorCodes.h"
#include "KorvaBoardMgr.h"
#include "OneAiBoard.h"
#include "PropBoard.h"
#include "PropertyTable.h"

namespace airange_items_test {

constexpr uint32_t kVolt = 0x10000u;
constexpr uint32_t kMilliVolt = 0x11003u;
constexpr uint32_t kVoltageMode = 1;
constexpr uint32_t kCalibrationMode = 0;
constexpr uint32_t kResistanceMode = 2;
constexpr uint32_t kOhm = 0x30000u;

// The unit stands both in the item's name and in its "Unit" attribute. The reference is returned
// so that the caller can add limits and offsets to the same item.
Prop::Property& rangeItem(Prop::PropertyMap& mode, std::initializer_list<Prop::ValueVariant> values) {
  Prop::Property& p = mode.getOrCreate("range Unit='V'");
  p.attributes.set("Unit", Prop::ValueVariant("V"));
  for (const Prop::ValueVariant& v : values) p.values.push_back({v, {}});
  return p;
}

// "Voltage": the ranges 1 V, 10 V and 0..100 V (free between -100 and
// 100 V), input, output and total offsets up to 100 %. "Calibration" admits -20..20 V, but its amplifier covers 8 V
// at most.
std::shared_ptr<Prop::Board> testBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  model->addChannel(0, Prop::kChannelAI);
  model->addMode(0, Prop::kChannelAI, "Voltage");
  model->addMode(0, Prop::kChannelAI, "Calibration");
  // The span is written with its high end first: 100 and 0 mean 0..100 V.
  Prop::Property& voltage = rangeItem(
      model->findMode(0, Prop::kChannelAI, "Voltage")->properties,
      {Prop::ValueVariant(1.0f), Prop::ValueVariant(10.0f), Prop::ValueVariant(Prop::ValueSpan{100.0f, 0.0f})});
  voltage.attributes.set("ProgMin", Prop::ValueVariant("-100"));
  voltage.attributes.set("ProgMax", Prop::ValueVariant("100"));
  voltage.attributes.set("MaxInputOffset", Prop::ValueVariant("100"));
  voltage.attributes.set("MinInputOffset", Prop::ValueVariant("-100"));
  voltage.attributes.set("MaxOutputOffset", Prop::ValueVariant("100"));
  voltage.attributes.set("MaxTotalOffset", Prop::ValueVariant("100"));
  voltage.attributes.set("MinTotalOffset", Prop::ValueVariant("-100"));
  model->addMode(0, Prop::kChannelAI, "Resistance");
  Prop::Property& resistance =
      model->findMode(0, Prop::kChannelAI, "Resistance")->properties.getOrCreate("range Unit='Ohm'");
  resistance.attributes.set("Unit", Prop::ValueVariant("Ohm"));
  resistance.values.push_back({Prop::ValueVariant(100.0f), {}});
  // 10 V lies inside the limits of -20 to 20 but above the amplifier's 8 V, so a range can pass
  // the range check and still be cut down.
  Prop::Property& clamped =
      rangeItem(model->findMode(0, Prop::kChannelAI, "Calibration")->properties, {Prop::ValueVariant(10.0f)});
  clamped.attributes.set("ProgMin", Prop::ValueVariant("-20"));
  clamped.attributes.set("ProgMax", Prop::ValueVariant("20"));
  clamped.attributes.set("AmplRangeMax", Prop::ValueVariant("8"));
  clamped.attributes.set("AmplRangeMaxUnit", Prop::ValueVariant("V"));
  return model;
}

BOARD_AI_CHANNEL_PROP& record() { return g_boardProps[0].AiChnProp[0]; }
uint8_t& updateNeeded() { return g_boardProps[0].UpdateState.AiChannel[0].UpdateNeeded; }

std::string text(int (*getter)(int, int, std::string&)) {
  std::string value = "untouched";
  EXPECT_EQ(getter(0, 0, value), ERR_NONE);
  return value;
}

class AiRangeItems : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_ai_test::openOneAiBoard(testBoard());
    freshChannel();
  }
  // Also called for each row of a table, so that a range or update flag left by one row cannot
  // satisfy the next.
  static void freshChannel() {
    record() = BOARD_AI_CHANNEL_PROP{};
    updateNeeded() = 0;
    record().Mode = kVoltageMode;
    record().RangeUnit = kVolt;
  }
  void TearDown() override { korva_ai_test::closeOneAiBoard(); }
};

struct RangeText {
  const char* value;
  int result;
  const char* range;
  const char* offset;
};

// The offset is the middle of the range: 0..10 gives (0 + 10) / 2 = 5, and -500..1000 gives 250. A
// symmetric range has offset 0 and prints as its upper end alone, which is why "-5..5 V" reads
// back as "5 V".
TEST_F(AiRangeItems, RangeTextsAreStoredAndReadBack) {
  const RangeText cases[] = {
      {"10 V", 0, "10 V", "0"},
      {"0..10 V", 0, "0..10 V", "5"},
      {"10..0 V", 0, "0..10 V", "5"},
      // A lone number after the unit end is the other end of a symmetric range.
      {"10 V..0", 0, "10 V", "0"},
      {"-5..5 V", 0, "5 V", "0"},
      // Each end in its own unit: the high end is taken into the low end's unit.
      {"-500 mV..1 V", 0, "-500..1000 mV", "250"},
  };
  for (const RangeText& c : cases) {
    freshChannel();
    EXPECT_EQ(SetChannelPropAiRange_Str(0, 0, c.value), c.result) << c.value;
    EXPECT_EQ(text(GetChannelPropAiRange_Str), c.range) << c.value;
    EXPECT_EQ(text(GetChannelPropAiScaleOffset_Str), c.offset) << c.value;
    EXPECT_EQ(updateNeeded(), 1) << c.value;
  }
}

TEST_F(AiRangeItems, RefusedRangeTextsChangeNothing) {
  // Sets the state that the refused texts must keep; without an accepted range the checks on -1
  // and 1 would mean nothing.
  ASSERT_EQ(SetChannelPropAiRange_Str(0, 0, "1 V"), ERR_NONE);
  // A null pointer has to be refused like a bad text, without being read.
  const char* refused[] = {"10", "abc", "..10 V", "Auto", "10 mA", "", nullptr};
  for (const char* value : refused) {
    updateNeeded() = 0;
    EXPECT_EQ(SetChannelPropAiRange_Str(0, 0, value), ERROR_AI_RANGE_NOT_VALID) << (value ? value : "null");
    EXPECT_EQ(record().RangeMin, -1.0f) << (value ? value : "null");
    EXPECT_EQ(record().RangeMax, 1.0f) << (value ? value : "null");
    EXPECT_EQ(record().RangeUnit, kVolt) << (value ? value : "null");
  }
  // A failing step puts the whole record back: the resistance mode offers
  // no excitation current for its range.
  record().Mode = kResistanceMode;
  record().RangeUnit = kOhm;
  // 3 is a value that the refused 100 Ohm range would not produce, so finding it afterwards shows
  // that the amplifier range was restored along with the logical one.
  record().HWRangeMax = 3.0f;
  EXPECT_GT(SetChannelPropAiRange_Str(0, 0, "100 Ohm"), 0);
  EXPECT_EQ(record().RangeMax, 1.0f);
  EXPECT_EQ(record().HWRangeMax, 3.0f);
  record().Mode = kVoltageMode;
  record().RangeUnit = kVolt;
  EXPECT_EQ(SetChannelPropAiRange_Str(0, 32, "1 V"), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(SetChannelPropAiRange_Str(129, 0, "1 V"), ERR_BOARD_NOT_FOUND);
}

// The upper end of 200 exceeds "ProgMax" and is cut to 100, while the lower end stays at 0; the
// call warns but stores. The amplifier range follows the cut value, not the requested one.
TEST_F(AiRangeItems, EndsTheRangeCheckClampsAreStored) {
  EXPECT_EQ(SetChannelPropAiRange_Str(0, 0, "0..200 V"), WARNING_AI_RANGE_ADJUSTED);
  EXPECT_EQ(record().RangeMax, 100.0f);
  EXPECT_EQ(record().RangeMin, 0.0f);
  EXPECT_EQ(record().HWRangeMax, 100.0f);
}

TEST_F(AiRangeItems, ARangeTheModeDoesNotUseIsLeftAlone) {
  record().RangeNotUsed = true;
  record().RangeMax = 2147482624.0f;
  record().RangeMin = 0.0f;
  BOARD_AI_CHANNEL_PROP request = record();
  request.RangeMax = 10.0f;
  request.RangeMin = -10.0f;
  EXPECT_EQ(SetChannelPropAiRange(0, 0, request), WARNING_AI_RANGE_NOT_USED);
  EXPECT_EQ(record().RangeMax, 2147482624.0f);
  EXPECT_EQ(updateNeeded(), 0);
}

// The getters get the item's own text because the unit wish is part of it. The keyword ignores
// case but "asUnit" does not. With a wish the bare number is printed, converted from V to mV as 10
// to 10000; "NoUnit" leaves the stored number; a unit of another kind, such as Hz, is refused.
TEST_F(AiRangeItems, RangeEndsPrintWithUnitOrInTheAskedUnit) {
  ASSERT_EQ(SetChannelPropAiRange_Str(0, 0, "10 V"), ERR_NONE);
  const struct {
    const char* item;
    bool high;
    int result;
    const char* text;
  } cases[] = {
      {"rangemax", true, 0, "10 V"},
      {"RANGEMAX", true, 0, "10 V"},
      {"rangemin", false, 0, "-10 V"},
      {"rangemax[asUnit(mV)]", true, 0, "10000"},
      {"RangeMin[asUnit(mV)]", false, 0, "-10000"},
      {"rangemax[asUnit(NoUnit)]", true, 0, "10"},
      {"rangemax[ASUNIT(mV)]", true, ERR_COMMAND_INVALID, "untouched"},
      {"rangemax[asUnit(Hz)]", true, ERR_COMMAND_INVALID, "untouched"},
      {"rangemaxV", true, ERR_COMMAND_INVALID, "untouched"},
  };
  for (const auto& c : cases) {
    std::string value = "untouched";
    const int result =
        c.high ? GetChannelPropAiRangeMax_Str(0, 0, c.item, value) : GetChannelPropAiRangeMin_Str(0, 0, c.item, value);
    EXPECT_EQ(result, c.result) << c.item;
    EXPECT_EQ(value, c.text) << c.item;
  }
  EXPECT_EQ(text(GetChannelPropAiRangeUnit_Str), "V");
  // A range that holds a value name leaves the text as it was.
  record().RangeUnit = 0xFFFF0001u;
  std::string value = "untouched";
  EXPECT_EQ(GetChannelPropAiRangeMax_Str(0, 0, "rangemax", value), ERR_NONE);
  EXPECT_EQ(value, "untouched");
}

// One ADC step of -10..10 V, computed exactly and printed with 17 digits.
std::string step(long long steps) {
  // The fraction stays exact until one final conversion, so no rounding adds up; 17 significant
  // digits are enough to tell any two doubles apart.
  const boost::rational<long long> exact(20, steps);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", boost::rational_cast<double>(exact));
  return buffer;
}

// The span of 20 V is divided by 2^bits - 1 steps, so 16 bits give 20 / 65535. The unsupported 20
// bits are an error that also empties the text, unlike getters that leave it untouched.
TEST_F(AiRangeItems, ScaleValueFollowsTheResolution) {
  ASSERT_EQ(SetChannelPropAiRange_Str(0, 0, "10 V"), ERR_NONE);
  const struct {
    uint32_t bits;
    int result;
    std::string text;
  } cases[] = {
      {24, 0, step(16777215)},
      {16, 0, step(65535)},
      {32, 0, step(4294967295LL)},
      {20, ERR_INVALID_VALUE, ""},
  };
  for (const auto& c : cases) {
    g_boardProps[0].SampleRateInfo[0].Resolution = c.bits;
    std::string value = "untouched";
    EXPECT_EQ(GetChannelPropAiScaleValue_Str(0, 0, value), c.result) << c.bits;
    EXPECT_EQ(value, c.text) << c.bits;
  }
  // Fixed texts check the helper itself, so that it cannot share a mistake with the getter
  // unnoticed.
  EXPECT_EQ(step(16777215), "1.1920929665620903e-06");
  EXPECT_EQ(step(65535), "0.00030518043793392844");
}

// The logical range must shrink with the amplifier: 10 V asked, 8 V possible, so the ends become 8
// and -8.
TEST_F(AiRangeItems, AClampedAmplifierRangeIsCarriedIntoTheLogicalRange) {
  record().Mode = kCalibrationMode;
  EXPECT_EQ(SetChannelPropAiRange_Str(0, 0, "10 V"), WARNING_AI_RANGE_ADJUSTED);
  EXPECT_EQ(record().HWRangeMax, 8.0f);
  EXPECT_EQ(record().RangeMax, 8.0f);
  EXPECT_EQ(record().RangeMin, -8.0f);
  EXPECT_EQ(updateNeeded(), 1);
}

// The unit is taken from the probe, so 100 V comes back as 100000 mV. The listed values decide,
// not the limits: the calibration mode yields 10 although "ProgMax" is 20.
TEST_F(AiRangeItems, LargestRangeOfTheMode) {
  BOARD_AI_CHANNEL_PROP probe = record();
  probe.RangeUnit = kMilliVolt;
  EXPECT_EQ(GetMaxRange(0, 0, &probe), ERR_NONE);
  EXPECT_EQ(probe.RangeMax, 100000.0f);
  EXPECT_EQ(probe.RangeMin, 0.0f);
  // Without the span the largest number gives a symmetric range.
  record().Mode = kCalibrationMode;
  // The probe still carries the voltage mode; the answer of 10 shows that the mode is read from
  // the board's record.
  probe.RangeUnit = kVolt;
  EXPECT_EQ(GetMaxRange(0, 0, &probe), ERR_NONE);
  EXPECT_EQ(probe.RangeMax, 10.0f);
  EXPECT_EQ(probe.RangeMin, -10.0f);
  EXPECT_EQ(GetMaxRange(0, 0, nullptr), ERR_INVALID_VALUE);
  EXPECT_EQ(GetMaxRange(0, 32, &probe), ERR_AI_CHANNEL_NOT_VALID);
}

// Reads the range from the probe and writes the offset span over it. In the voltage rows an offset
// can pull the lower end below zero, as 2..10 becomes -2..10, while the upper end stays.
TEST_F(AiRangeItems, OffsetSpanOfTheRange) {
  const struct {
    uint32_t mode;
    float low;
    float high;
    float newLow;
    float newHigh;
  } cases[] = {
      {kVoltageMode, -10, 10, -10, 10},
      {kVoltageMode, 0, 10, -10, 10},
      {kVoltageMode, 2, 10, -2, 10},
      // Without "MaxInputOffset" a range starting at 0 has no offset span.
      {kCalibrationMode, 0, 10, 0, 0},
  };
  for (const auto& c : cases) {
    record().Mode = c.mode;
    BOARD_AI_CHANNEL_PROP probe = record();
    probe.RangeMin = c.low;
    probe.RangeMax = c.high;
    EXPECT_EQ(GetMaxOffsetRange(0, 0, &probe), ERR_NONE) << c.low << ".." << c.high;
    EXPECT_FLOAT_EQ(probe.RangeMin, c.newLow) << c.low << ".." << c.high;
    EXPECT_FLOAT_EQ(probe.RangeMax, c.newHigh) << c.low << ".." << c.high;
    EXPECT_FALSE(std::isnan(probe.RangeMin));
  }
}

}  // namespace airange_items_test
