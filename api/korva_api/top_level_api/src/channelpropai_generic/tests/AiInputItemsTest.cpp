// The input offset of an AI channel, held in its range unit, and the
// setters of the automatic range switching, over a small board description.
#include <gtest/gtest.h>

#include <string>

#include "AiFilterItems.h"
#include "AiInputItems.h"
#include "ApiErrorCodes.h"
#include "SensorCircuitBoard.h"

namespace sensor_circuit_test::input_items {

class AiInputItems : public SensorCircuitBoard {
 protected:
  // A 10 V voltage channel, or the same range in mV.
  static void voltageChannel(uint32_t unit = kVolt) {
    // Must come first, since the lines below overwrite parts of what it sets. It also returns the
    // offset to 0 between rows: the refused texts expect 0 right after a row that stored 5000.
    bridgeChannel();
    record().Mode = kVoltageMode;
    record().RangeUnit = unit;
    record().RangeMax = unit == kVolt ? 10.0f : 10000.0f;
    record().RangeMin = -record().RangeMax;
  }
  static std::string offsetText() {
    std::string text = "untouched";
    EXPECT_EQ(GetChannelPropAiInputOffset_Str(0, 0, text), ERR_NONE);
    return text;
  }
};

// An offset is converted into the record's range unit before it is stored, so "0.5 V" in a mV
// range is held as 500. The limit is converted too: 8 V on a 10 V range ends at 5 V, or 5000 when
// the range is in mV. A number without a unit is refused.
TEST_F(AiInputItems, TheInputOffsetIsHeldInTheRangeUnit) {
  const struct {
    uint32_t range;
    const char* value;
    int result;
    float stored;
    const char* text;
  } cases[] = {
      {kVolt, "500 mV", ERR_NONE, 0.5f, "0.5 V"},
      {kVolt, "-2 V", ERR_NONE, -2.0f, "-2 V"},
      {kMilliVolt, "500 mV", ERR_NONE, 500.0f, "500 mV"},
      {kMilliVolt, "0.5 V", ERR_NONE, 500.0f, "500 mV"},
      // Beyond half the range: clamped to the limit.
      {kVolt, "8 V", WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED, 5.0f, "5 V"},
      {kMilliVolt, "8 V", WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED, 5000.0f, "5000 mV"},
      {kVolt, "0.5", ERROR_AI_INPUTOFFSET_NOT_VALID, 0.0f, "0 V"},
      {kVolt, "0.5 A", ERROR_AI_INPUTOFFSET_NOT_VALID, 0.0f, "0 V"},
      {kVolt, "Butterworth", ERROR_AI_INPUTOFFSET_NOT_VALID, 0.0f, "0 V"},
  };
  for (const auto& c : cases) {
    voltageChannel(c.range);
    EXPECT_EQ(SetChannelPropAiInputOffset_Str(0, 0, c.value), c.result) << c.value;
    EXPECT_FLOAT_EQ(record().InputOffset, c.stored) << c.value;
    EXPECT_EQ(offsetText(), c.text) << c.value;
  }
  // A mode without a range has no offset.
  voltageChannel();
  // Only the mode changes; the range fields keep their 10 V values, so both errors come from the
  // mode.
  record().Mode = kCurrentMode;
  EXPECT_EQ(SetChannelPropAiInputOffset_Str(0, 0, "1 V"), ERROR_AI_RANGE_NOT_VALID);
  std::string text = "untouched";
  EXPECT_EQ(GetChannelPropAiInputOffset_Str(0, 0, text), ERR_INTERNAL_ERROR);
  EXPECT_EQ(text, "untouched");
}

// voltageChannel runs once, so the rows share one record and the checks after the loop see what
// the whole sequence left.
TEST_F(AiInputItems, AutomaticRangeSwitchingTakesWholeNumbers) {
  voltageChannel();
  const struct {
    int (*setter)(int, int, const char*);
    const char* value;
    int result;
  } cases[] = {
      {SetChannelPropSmallRangeSampleCount_Str, "20", ERR_NONE},
      {SetChannelPropSmallRangeSampleCount_Str, "5000", -126212},
      {SetChannelPropSmallRangeSampleCount_Str, "12abc", ERROR_SMALL_RANGE_SAMPLE_COUNT_NOT_VALID},
      {SetChannelPropSmallRangeSampleCount_Str, "abc", ERROR_SMALL_RANGE_SAMPLE_COUNT_NOT_VALID},
      {SetChannelPropSmallRangeSampleCount_Str, "Butterworth", ERROR_SMALL_RANGE_SAMPLE_COUNT_NOT_VALID},
      {SetChannelPropSamplerateDivider_Str, "2", ERR_NONE},
      {SetChannelPropSamplerateDivider_Str, "3", ERROR_SAMPLERATE_DIVIER_NOT_VALID},
      {SetChannelPropSamplerateDivider_Str, "12abc", ERROR_SAMPLERATE_DIVIER_NOT_VALID},
      {SetChannelPropSamplerateDivider_Str, "2.0", ERROR_SAMPLERATE_DIVIER_NOT_VALID},
      {SetChannelPropAutoRanging_Str, "False", ERR_NONE},
      {SetChannelPropAutoRanging_Str, "True", ERROR_AI_AUTORANGING_NOT_VALID},
  };
  for (const auto& c : cases) EXPECT_EQ(c.setter(0, 0, c.value), c.result) << c.value;
  // The 1000 comes from the second row: 5000 is out of range and is brought to 1000 despite its
  // negative answer, and the refused texts after it change nothing.
  EXPECT_EQ(record().SmallRangeSampleCount, 1000.0f);
  EXPECT_EQ(record().SampleRateDivider, 2u);
  // "False" was accepted in the table, so the warning here is due to the marker alone.
  record().AutoRanging = 0x7FFFFC00u;
  EXPECT_EQ(SetChannelPropAutoRanging_Str(0, 0, "False"), WARNING_AI_AUTORANGING_NOT_USED);
}

}  // namespace sensor_circuit_test::input_items
