// The analog-reference items on the small board of ARefTestBoard.h: modes
// and their defaults, programmable and calibrated values, the calibration
// lookup and the addresses served.
#include <string>
#include <tuple>

#include "ARefTestBoard.h"
#include "BoardFacetAccess.h"
#include "KorvaBoardMgr.h"

namespace aref_items_test {

using aref_test::kMilliVolt;
using aref_test::kNotUsed;
using aref_test::kRefPos;
using aref_test::kRefPosOutEn;
using aref_test::kVolt;
using aref_test::record;
using aref_test::updateNeeded;
using aref_test::valueText;
using ARefItems = aref_test::ARefBoard;

// A value request, its answer, what it stores and how it reads back.
struct ValueCase {
  const char* text;
  int result;
  float value;
  uint32_t unit;
  const char* readBack;
};

void expectValueCases(std::initializer_list<ValueCase> cases) {
  for (const ValueCase& c : cases) {
    updateNeeded() = 0;
    EXPECT_EQ(SetChannelPropARefValue_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_FLOAT_EQ(record().Value.value, c.value) << c.text;
    EXPECT_EQ(record().Value.unit, c.unit) << c.text;
    EXPECT_EQ(updateNeeded(), 1) << c.text;
    EXPECT_EQ(valueText(), c.readBack) << c.text;
  }
}

TEST_F(ARefItems, AModeBringsItsDefaultValueAndUnit) {
  EXPECT_EQ(SetChannelPropARefMode_Str(0, 0, "refposouten"), ERR_NONE);
  EXPECT_EQ(record().Mode, kRefPosOutEn);
  std::string mode;
  EXPECT_EQ(GetChannelPropARefMode_Str(0, 0, mode), ERR_NONE);
  EXPECT_EQ(mode, "RefPosOutEn");
  // The default "3" is the entry of ID 3.
  EXPECT_EQ(valueText(), "5 V");
  EXPECT_EQ(updateNeeded(), 1);

  // The same mode again resets value and unit and raises the flag.
  ASSERT_EQ(SetChannelPropARefValue_Str(0, 0, "2500 mV"), ERR_NONE);
  updateNeeded() = 0;
  EXPECT_EQ(SetChannelPropARefMode_Str(0, 0, "RefPosOutEn"), ERR_NONE);
  EXPECT_EQ(record().Value.value, 5.0f);
  EXPECT_EQ(record().Value.unit, kVolt);
  EXPECT_EQ(updateNeeded(), 1);
}

TEST_F(ARefItems, AModeWithoutAValidDefaultLeavesNothingOfThePreviousMode) {
  selectMode("RefPosOutEn");
  // No entry has the "ID" the default names: 0 without unit.
  selectMode("RefCmrOutDis");
  EXPECT_EQ(record().Value.value, 0.0f);
  EXPECT_EQ(record().Value.unit, UNIT_NONE_MARKER);
  EXPECT_EQ(valueText(), "0 ");
  EXPECT_EQ(SetChannelPropARefValue_Str(0, 0, "2 V"), ERR_NONE);
  // No value definition: the value is not used, and stays so.
  selectMode("RefNegOutDis");
  EXPECT_EQ(valueText(), "PARAM_NOT_USED ");
  EXPECT_EQ(SetChannelPropARefValue_Str(0, 0, "1 V"), WARNING_AREF_VALUE_NOT_USED);
  EXPECT_EQ(record().Value.value, kNotUsed);
  EXPECT_EQ(updateNeeded(), 0);
}

TEST_F(ARefItems, ModesTheDescriptionLacksAreRefused) {
  selectMode("RefPos");
  const BOARD_AREF_CHANNEL_PROP before = record();
  for (const char* name : {"RefExtSE", "NoSuchMode", "", "PARAM_NOT_USED"}) {
    EXPECT_EQ(SetChannelPropARefMode_Str(0, 0, name), ERROR_AREF_MODE_NOT_VALID) << name;
  }
  EXPECT_EQ(SetChannelPropARefMode_Str(0, 0, nullptr), ERROR_AREF_MODE_NOT_VALID);
  EXPECT_EQ(record().Mode, before.Mode);
  EXPECT_EQ(record().Value.value, before.Value.value);
  EXPECT_EQ(updateNeeded(), 0);
  BOARD_AREF_CHANNEL_PROP request;
  request.Mode = 9;
  EXPECT_EQ(SetChannelPropARefDefault(0, 0, request), -1);
}

TEST_F(ARefItems, AProgrammableValueIsClampedIntoItsLimits) {
  selectMode("RefPosOutEn");
  expectValueCases({
      {"12 V", ERROR_AREF_VALUE_TO_HIGH, 10.0f, kVolt, "10 V"},
      {"2500 mV", ERR_NONE, 2500.0f, kMilliVolt, "2500 mV"},
      {"-1 V", ERROR_AREF_VALUE_TO_LOW, 0.0f, kVolt, "0 V"},
      {"3.3V", ERR_NONE, 3.3f, kVolt, "3.3 V"},
  });
}

TEST_F(ARefItems, ARefusedValueLeavesValueUnitAndFlagAsTheyWere) {
  for (const char* mode : {"RefPosOutEn", "RefPos"}) {
    selectMode(mode);
    ASSERT_EQ(SetChannelPropARefValue_Str(0, 0, "2500 mV"), ERR_NONE);
    updateNeeded() = 0;
    // "-1 V" lies below every calibrated value; the programmable mode
    // clamps it instead and is therefore not among these.
    for (const char* text : {"1 A", "abc", "Auto", "5", "", "nan V"}) {
      EXPECT_EQ(SetChannelPropARefValue_Str(0, 0, text), ERROR_AREF_VALUE_NOT_VALID) << mode << " " << text;
      EXPECT_EQ(record().Value.value, 2500.0f) << mode << " " << text;
      EXPECT_EQ(record().Value.unit, kMilliVolt) << mode << " " << text;
      EXPECT_EQ(updateNeeded(), 0) << mode << " " << text;
    }
  }
  EXPECT_EQ(SetChannelPropARefValue_Str(0, 0, "-1 V"), ERROR_AREF_VALUE_NOT_VALID);
  EXPECT_EQ(record().Value.value, 2500.0f);
  EXPECT_EQ(record().Value.unit, kMilliVolt);
  EXPECT_EQ(updateNeeded(), 0);
  EXPECT_EQ(SetChannelPropARefValue_Str(0, 0, nullptr), ERROR_AREF_VALUE_NOT_VALID);
}

TEST_F(ARefItems, ACalibratedValueSnapsDownToAnEntry) {
  selectMode("RefPos");
  expectValueCases({
      {"3 V", ERR_NONE, 2.5f, kVolt, "2.5 V"},
      {"0.5 mV", ERR_NONE, 0.0f, kMilliVolt, "0 mV"},
      {"5000 mV", ERR_NONE, 5000.0f, kMilliVolt, "5000 mV"},
      // Entry 6 (1 V) is no allowed value: the next allowed one is taken.
      {"1.1 V", WARNING_AREF_VALUE_ADJUSTED, 1.25f, kVolt, "1.25 V"},
  });
}

TEST_F(ARefItems, TheCalibrationLookupTakesTheLastOfTheLargestEntriesNotAbove) {
  selectMode("RefPos");
  const struct {
    VALUEUNIT request;
    int result;
    int32_t index;
    float value;
  } cases[] = {
      {{3.0f, kVolt}, ERR_NONE, 5, 2.5f},
      {{2500.0f, kMilliVolt}, ERR_NONE, 5, 2.5f},
      {{1.2f, kVolt}, ERR_NONE, 6, 1.0f},
      {{0.0f, kVolt}, ERR_NONE, 0, 0.0f},
      {{100.0f, kVolt}, ERR_NONE, 4, 5.0f},
      {{-0.1f, kVolt}, ERR_INTERNAL_ERROR, -1, 0.0f},
      {{1.0f, 0x20000u}, ERROR_AREF_VALUE_NOT_VALID, 7, 7.0f},
  };
  for (const auto& c : cases) {
    XMLAREFVAL found{7, 7.0f, 0};
    EXPECT_EQ(lookupRealValue(0, 0, c.request, &found), c.result) << c.request.Val;
    EXPECT_EQ(found.Index, c.index) << c.request.Val;
    EXPECT_FLOAT_EQ(found.Value, c.value) << c.request.Val;
  }
  EXPECT_EQ(lookupRealValue(0, 0, {1.0f, kVolt}, nullptr), ERR_PARAM_INVALID);
  getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(nullptr, 0);
  XMLAREFVAL found;
  EXPECT_EQ(lookupRealValue(0, 0, {1.0f, kVolt}, &found), ERR_INTERNAL_ERROR);
}

TEST_F(ARefItems, OnlyChannelZeroOfAKnownBoardIsServed) {
  std::string text = "untouched";
  BOARD_AREF_CHANNEL_PROP request;
  request.Mode = kRefPos;
  XMLAREFVAL found;
  for (const auto& [board, channel, code] :
       {std::tuple{0, 1, ERR_AREF_CHANNEL_NOT_VALID}, std::tuple{0, -1, ERR_AREF_CHANNEL_NOT_VALID},
        std::tuple{129, 0, ERR_BOARD_NOT_FOUND}, std::tuple{-1, 0, ERR_BOARD_NOT_FOUND}}) {
    EXPECT_EQ(GetChannelPropARefMode_Str(board, channel, text), code);
    EXPECT_EQ(GetChannelPropARefValue_Str(board, channel, text), code);
    EXPECT_EQ(SetChannelPropARefMode_Str(board, channel, "RefPos"), code);
    EXPECT_EQ(SetChannelPropARefValue_Str(board, channel, "1 V"), code);
    EXPECT_EQ(SetChannelPropARefUnit(board, channel, request), code);
    EXPECT_EQ(lookupRealValue(board, channel, {1.0f, kVolt}, &found), code);
  }
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(record().Mode, 0u);
}

}  // namespace aref_items_test
