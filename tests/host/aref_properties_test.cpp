// The analog reference of a simulated 4130 LV through the exports: its
// "mode" and "value" items (a programmable reference of 0..10 V in the mode
// RefPosOutEn, no value in RefPosOutDis), and the older numeric reference
// commands, which set those items and now report the helpers' errors.
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

constexpr const char* kARef = "BoardId0/ARef0";

class ARefProperties : public HostTest {};

TEST_F(ARefProperties, AModeBringsItsDefaultAndTheValueIsClampedIntoItsLimits) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(setText(kARef, "Mode", "refposouten"), ERR_NONE);
  EXPECT_EQ(getText(kARef, "MODE").text, "RefPosOutEn");
  // The description's default, entry ID3.
  EXPECT_EQ(getText(kARef, "value").text, "5 V");
  const struct {
    const char* text;
    int result;
    const char* readBack;
  } cases[] = {
      {"12 V", ERROR_AREF_VALUE_TO_HIGH, "5 V"},      {"2500 mV", ERR_NONE, "2500 mV"},
      {"abc", ERROR_AREF_VALUE_NOT_VALID, "2500 mV"}, {"1 A", ERROR_AREF_VALUE_NOT_VALID, "2500 mV"},
      {"-3 V", ERROR_AREF_VALUE_TO_LOW, "2500 mV"},   {"7.5V", ERR_NONE, "7.5 V"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText(kARef, "Value", c.text), c.result) << c.text;
    EXPECT_EQ(getText(kARef, "Value").text, c.readBack) << c.text;
  }
  // The same mode again brings its default back.
  EXPECT_EQ(setText(kARef, "Mode", "RefPosOutEn"), ERR_NONE);
  EXPECT_EQ(getText(kARef, "Value").text, "5 V");
  // A mode without a value definition does not use the value.
  EXPECT_EQ(setText(kARef, "Mode", "RefPosOutDis"), ERR_NONE);
  EXPECT_EQ(getText(kARef, "Value").text, "PARAM_NOT_USED ");
  EXPECT_EQ(setText(kARef, "Value", "1 V"), WARNING_AREF_VALUE_NOT_USED);
  // A mode the board does not describe, and an unknown name.
  for (const char* mode : {"RefExtDiff", "NoSuchMode"}) {
    EXPECT_EQ(setText(kARef, "Mode", mode), ERROR_AREF_MODE_NOT_VALID) << mode;
  }
  EXPECT_EQ(getText(kARef, "Mode").text, "RefPosOutDis");
}

TEST_F(ARefProperties, OnlyTheDescribedReferenceIsServed) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(setText("BoardId0/ARef1", "Mode", "RefPosOutEn"), ERR_AREF_CHANNEL_NOT_VALID);
  EXPECT_EQ(getText("BoardId0/ARef1", "Value").result, ERR_AREF_CHANNEL_NOT_VALID);
  EXPECT_EQ(setText("BoardId0/ARefAll", "Mode", "RefPosOutEn"), ERR_NONE);
  EXPECT_EQ(getText(kARef, "Mode").text, "RefPosOutEn");
}

TEST_F(ARefProperties, TheNumericReferenceCommandsSetModeAndCalibratedValue) {
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
  ASSERT_EQ(start().result, 0);
  // Numeric commands need an open board; its default configuration is not
  // part of the library yet, which the open reports.
  api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  ASSERT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 1);
  // No calibration entry 9: the command reports the helper's error.
  EXPECT_EQ(api().SetParam_i32(0, CMD_INT_REF_VAL, 9), ERROR_INTCAL_REF_VAL_NOT_VALID);
  // The mode is set, then entry 0 of the last index (9, refused again).
  EXPECT_EQ(api().SetParam_i32(0, CMD_REF_MODE, 4), ERROR_INTCAL_REF_VAL_NOT_VALID);
  EXPECT_EQ(getText(kARef, "Mode").text, "RefPosOutEn");
  // Entry 1 holds the 4130's calibration code 104858, read as volts:
  // beyond the reference's 10 V, refused, the value stays.
  EXPECT_EQ(api().SetParam_i32(0, CMD_INT_REF_VAL, 1), ERROR_AREF_VALUE_TO_HIGH);
  EXPECT_EQ(getText(kARef, "Value").text, "5 V");
  NumberAnswer index = getNumber(0, CMD_INT_REF_VAL);
  EXPECT_EQ(index.result, ERR_NONE);
  EXPECT_EQ(index.value, 1);
  stop();
  EXPECT_GE(linesWith(developerLog(), "ERROR_INTCAL_REF_VAL_NOT_VALID (210112)").size(), 2u);
}

// Before any CMD_REF_MODE the stored mode code is 0, which names no
// reference mode: the value command cannot apply the reference and says so
// (100010) instead of reporting the deprecated command's warning, and the
// reference keeps its mode.
TEST_F(ARefProperties, TheValueCommandWithoutAModeAnswersTheUnknownMode) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  const std::string mode = getText(kARef, "Mode").text;
  EXPECT_EQ(api().SetParam_i32(0, CMD_INT_REF_VAL, 1), ERR_INTERNAL_ERROR);
  EXPECT_EQ(getText(kARef, "Mode").text, mode);
  EXPECT_EQ(api().SetParam_i32(0, CMD_REF_MODE, 1), WARNING_FUNCTION_DEPRECATED);
  EXPECT_EQ(getText(kARef, "Mode").text, "RefPosOutDis");
}

// A value is a value in the unit the host writes: one whose number equals
// a marker's (2147482624 nV is 2.1 V, within the mode's 0..10 V) reads back
// as that number, and the next value is taken as ever.
// The two codes are part of the board's record: a stop and a new start of
// the driver bring the record's defaults back, so the mode chosen before
// the stop no longer applies (the gets read 0 again).
TEST_F(ARefProperties, ADriverRestartForgetsTheNumericReferenceCodes) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_INT_REF_VAL, 9), ERROR_INTCAL_REF_VAL_NOT_VALID);
  EXPECT_EQ(api().SetParam_i32(0, CMD_REF_MODE, 4), ERROR_INTCAL_REF_VAL_NOT_VALID);
  EXPECT_EQ(api().SetParam_i32(0, CMD_INT_REF_VAL, 1), ERROR_AREF_VALUE_TO_HIGH);
  ASSERT_EQ(getNumber(0, CMD_REF_MODE).value, 4);
  stop();
  ASSERT_EQ(start().result, 0);
  api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  EXPECT_EQ(getNumber(0, CMD_REF_MODE).value, 0);
  EXPECT_EQ(getNumber(0, CMD_INT_REF_VAL).value, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_INT_REF_VAL, 1), ERR_INTERNAL_ERROR);
}

TEST_F(ARefProperties, AValueEqualToAMarkersNumberStaysAValue) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(setText(kARef, "Mode", "RefPosOutEn"), ERR_NONE);
  const struct {
    const char* value;
    const char* readBack;
  } cases[] = {{"2147482624 nV", "2.147483E+09 nV"}, {"2147480064 nV", "2.14748E+09 nV"}};
  for (const auto& c : cases) {
    EXPECT_EQ(setText(kARef, "Value", c.value), ERR_NONE) << c.value;
    EXPECT_EQ(getText(kARef, "Value").text, c.readBack) << c.value;
    EXPECT_EQ(setText(kARef, "Value", "2 V"), ERR_NONE) << c.value;
    EXPECT_EQ(getText(kARef, "Value").text, "2 V") << c.value;
  }
}

}  // namespace
}  // namespace korva_host
