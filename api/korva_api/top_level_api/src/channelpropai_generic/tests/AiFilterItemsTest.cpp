// The filter and delay items of an AI channel on a small description: the
// cut-off rounding and limits, the markers, the enumerated items, the
// delay compensation in its unit, the value texts, and the delay
// refreshes the IIR and delay items ask the board's updater for.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AiFilterItems.h"
#include "AiItemsTestBoard.h"
#include "ApiErrorCodes.h"
#include "ValueUnit.h"

namespace ai_filter_items_test {

using namespace korva_ai_items_test;

// The second argument is the power of ten, so 1000 in kUs equals 1 in kMs. The delay cases rely on
// this to write the same time in two units.
const uint32_t kMs = makeUnitCode(UNITKIND_TIME, -3);
const uint32_t kUs = makeUnitCode(UNITKIND_TIME, -6);

// Builds one channel with two modes that restrict values in different ways. For the low-pass
// cut-off, Voltage lists single values and a number in between is rounded to one of them, while
// Bridge gives limits from 100 to 10000 and takes a number between them, such as 2500, unchanged.
std::shared_ptr<Prop::Board> filterBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  model->addChannel(0, Prop::kChannelAI);
  model->addMode(0, Prop::kChannelAI, "Voltage");
  model->addMode(0, Prop::kChannelAI, "Bridge");
  Prop::PropertyMap& voltage = model->findMode(0, Prop::kChannelAI, "Voltage")->properties;
  // A marker is allowed where the list names it, so Auto is accepted here and Off is not. The
  // marker takes no part in the limits: 5000000 is clamped to 2000000, the highest real number.
  define(voltage, "lpfilter_val", {f(100000), f(400000), f(2000000), f(kAutoFloat)});
  define(voltage, "lpfilter_type", {u(1), u(2)});
  define(voltage, "lpfilter_order", {u(2), u(4)});
  define(voltage, "hpfilter_val", {f(0), f(1), f(10)});
  define(voltage, "iirfilter_val", {f(1000), f(5000), f(kAutoFloat)});
  define(voltage, "iirfilter_type", {u(0), u(1)});
  define(voltage, "iirfilter_order", {u(2), u(4)});
  define(voltage, "hpiirfilter_val", {f(0.5f), f(5)});
  define(voltage, "delaycompensation", {f(1), f(2)}, nullptr, nullptr, "ms");
  define(voltage, "zeropaddingmode", {u(2)});
  // With limits given, the list does not restrict the value: 50 is accepted although 1 is the
  // single entry.
  define(voltage, "SampleRateDivider", {u(1)}, "1", "100");
  define(voltage, "iirfilterdelaycompensationenabled", {u(0), u(1)});
  Prop::PropertyMap& bridge = model->findMode(0, Prop::kChannelAI, "Bridge")->properties;
  define(bridge, "lpfilter_val", {f(1000)}, "100", "10000");
  define(bridge, "iirfilter_val", {f(1000)}, "100", "10000");
  define(bridge, "delaycompensation", {f(1)}, "0", "10", "ms");
  define(bridge, "hpfilter_val", {f(1)}, "0", "100");
  // Nothing a number could be rounded to.
  define(bridge, "hpiirfilter_val", {f(kOffFloat)});
  return model;
}

class AiFilterItems : public AiItemsBoard {
 protected:
  // Hands over the builder function itself, not a model that is already built.
  AiFilterItems() : AiItemsBoard(filterBoard) {}
};

// The stored value is what the field must hold after the call. For a refused text that is the
// value the test put there beforehand.
struct CutOffCase {
  uint32_t mode;
  const char* text;
  int result;
  float stored;
};

TEST_F(AiFilterItems, LowPassCutOffsAreRoundedUpOrClampedOntoWhatTheModeAllows) {
  // In Voltage 300000 goes up to the next listed value, 400000. A number outside the list is
  // clamped to its nearest end and reported as an error, yet it is stored: 10 becomes 100000. In
  // Bridge 50 becomes the lower limit, 100.
  const CutOffCase cases[] = {
      {kVoltage, "2000000", 0, 2000000.0f},
      {kVoltage, "300000", WARNING_AI_LPFILTER_VAL_ADJUSTED, 400000.0f},
      {kVoltage, "5000000", ERROR_AI_LPFILTER_VAL_TO_HIGH, 2000000.0f},
      {kVoltage, "10", ERROR_AI_LPFILTER_VAL_TO_LOW, 100000.0f},
      {kVoltage, "Auto", 0, kAutoFloat},
      // A marker the mode does not list, a name of another kind and a
      // number followed by text are no cut-off.
      {kVoltage, "Off", ERROR_AI_LPFILTER_VAL_NOT_VALID, 7.0f},
      {kVoltage, "Butterworth", ERROR_AI_LPFILTER_VAL_NOT_VALID, 7.0f},
      {kVoltage, "12abc", ERROR_AI_LPFILTER_VAL_NOT_VALID, 7.0f},
      {kVoltage, "", ERROR_AI_LPFILTER_VAL_NOT_VALID, 7.0f},
      // The cut-off's own unit may follow, or another unit of frequency,
      // converted; no unit of another kind, and no unit without number or
      // after a marker.
      {kVoltage, "2000000 Hz", 0, 2000000.0f},
      {kVoltage, "2000000Hz", 0, 2000000.0f},
      {kVoltage, "2000 kHz", 0, 2000000.0f},
      {kVoltage, "2 V", ERROR_AI_LPFILTER_VAL_NOT_VALID, 7.0f},
      {kVoltage, " Hz", ERROR_AI_LPFILTER_VAL_NOT_VALID, 7.0f},
      {kVoltage, "Auto Hz", ERROR_AI_LPFILTER_VAL_NOT_VALID, 7.0f},
      {kBridge, "20000", ERROR_AI_LPFILTER_VAL_TO_HIGH, 10000.0f},
      {kBridge, "50", ERROR_AI_LPFILTER_VAL_TO_LOW, 100.0f},
      {kBridge, "2500", 0, 2500.0f},
  };
  for (const CutOffCase& c : cases) {
    channel0().Mode = c.mode;
    // 7 lies outside what either mode allows, so finding it afterwards means that nothing was
    // stored.
    channel0().LPFilterVal = 7.0f;
    EXPECT_EQ(SetChannelPropAiLPFilterVal_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(channel0().LPFilterVal, c.stored) << c.text;
  }
  // A channel without a low-pass filter keeps its value whatever it is asked.
  channel0().Mode = kVoltage;
  channel0().LPFilterVal = 7.0f;
  // The low-pass cut-off takes its not-used mark from the filter type, not from its own value, so
  // the stored 7 is no hint that the setter will refuse.
  channel0().LPFilterType = kNotUsedCode;
  EXPECT_EQ(SetChannelPropAiLPFilterVal_Str(0, 0, "Auto"), WARNING_AI_LPFILTER_VAL_NOT_USED);
  EXPECT_EQ(channel0().LPFilterVal, 7.0f);
  // The record form the families call, with a mode the model lacks.
  channel0().LPFilterType = 1;
  channel0().Mode = 4;
  BOARD_AI_CHANNEL_PROP request{};
  // 100000 is allowed in Voltage, so the warning comes from the mode alone: a mode without a
  // definition answers as if the item were not used.
  request.LPFilterVal = 100000.0f;
  EXPECT_EQ(kLowPassCutOffSetter(0, 0, request), WARNING_AI_LPFILTER_VAL_NOT_USED);
  EXPECT_EQ(kLowPassCutOffSetter(129, 0, request), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(kLowPassCutOffSetter(0, 32, request), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(channel0().LPFilterVal, 7.0f);
}

TEST_F(AiFilterItems, HighPassCutOffsRoundDownAndTakeOnlyListedMarkers) {
  // High-pass cut-offs round the other way from low-pass ones: 7 goes down to 1 and not up to 10,
  // and 0.5 goes down to 0. A negative number is still a number, so -1 is clamped to 0 and
  // reported as too low.
  const CutOffCase cases[] = {
      {kVoltage, "0.5", WARNING_AI_HPFILTER_VAL_ADJUSTED, 0.0f},
      {kVoltage, "10", 0, 10.0f},
      {kVoltage, "10 Hz", 0, 10.0f},
      {kVoltage, "7", WARNING_AI_HPFILTER_VAL_ADJUSTED, 1.0f},
      {kVoltage, "50", ERROR_AI_HPFILTER_VAL_TO_HIGH, 10.0f},
      {kVoltage, "-1", ERROR_AI_HPFILTER_VAL_TO_LOW, 0.0f},
      {kVoltage, "Auto", ERROR_AI_HPFILTER_VAL_NOT_VALID, 3.0f},
      {kVoltage, "Bessel", ERROR_AI_HPFILTER_VAL_NOT_VALID, 3.0f},
      // A marker is no number the limits could clamp.
      {kBridge, "Auto", ERROR_AI_HPFILTER_VAL_NOT_VALID, 3.0f},
      {kBridge, "500", ERROR_AI_HPFILTER_VAL_TO_HIGH, 100.0f},
  };
  for (const CutOffCase& c : cases) {
    channel0().Mode = c.mode;
    channel0().HPFilterVal = 3.0f;
    EXPECT_EQ(SetChannelPropAiHPFilterVal_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(channel0().HPFilterVal, c.stored) << c.text;
  }
  // Whether Off is accepted depends on the mode's list: Voltage lists 0.5 and 5 and refuses it,
  // Bridge lists nothing but Off and stores it.
  const CutOffCase iir[] = {
      {kVoltage, "Off", ERROR_AI_HPIIRFILTER_VAL_NOT_VALID, 3.0f},
      {kVoltage, "PARAM_NOT_USED", ERROR_AI_HPIIRFILTER_VAL_NOT_VALID, 3.0f},
      {kVoltage, "1", WARNING_AI_HPIIRFILTER_VAL_ADJUSTED, 0.5f},
      {kVoltage, "5", 0, 5.0f},
      {kBridge, "Off", 0, kOffFloat},
      // A failed rounding stores nothing.
      {kBridge, "3", ERR_INTERNAL_ERROR, 3.0f},
  };
  for (const CutOffCase& c : iir) {
    channel0().Mode = c.mode;
    channel0().HPIIRFilterVal = 3.0f;
    EXPECT_EQ(SetChannelPropAiHPIIRFilterVal_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(channel0().HPIIRFilterVal, c.stored) << c.text;
  }
  channel0().Mode = kVoltage;
  // Here the value itself carries the mark. Once it is kNotUsed, even the listed 1 does not
  // replace it.
  channel0().HPFilterVal = kNotUsed;
  EXPECT_EQ(SetChannelPropAiHPFilterVal_Str(0, 0, "1"), WARNING_AI_HPFILTER_VAL_NOT_USED);
  EXPECT_EQ(channel0().HPFilterVal, kNotUsed);
}

TEST_F(AiFilterItems, EveryStoredIirCutOffRefreshesTheDelay) {
  // A refresh follows from storing, not from success: 20000 is reported as too high, but the
  // clamped 10000 is stored and the delay is refreshed once. A refused text stores nothing and
  // asks for no refresh.
  const struct {
    uint32_t mode;
    const char* text;
    int result;
    float stored;
    std::size_t refreshes;
  } cases[] = {
      {kVoltage, "Auto", 0, kAutoFloat, 1},
      {kVoltage, "3000", WARNING_AI_IIRFILTER_VAL_ADJUSTED, 5000.0f, 1},
      {kVoltage, "3000 Hz", WARNING_AI_IIRFILTER_VAL_ADJUSTED, 5000.0f, 1},
      // Markers the mode does not list cannot lock the item.
      {kVoltage, "Off", ERROR_AI_IIRFILTER_VAL_NOT_VALID, 7.0f, 0},
      {kVoltage, "PARAM_NOT_USED", ERROR_AI_IIRFILTER_VAL_NOT_VALID, 7.0f, 0},
      {kVoltage, "abc", ERROR_AI_IIRFILTER_VAL_NOT_VALID, 7.0f, 0},
      {kBridge, "20000", ERROR_AI_IIRFILTER_VAL_TO_HIGH, 10000.0f, 1},
      {kBridge, "10", ERROR_AI_IIRFILTER_VAL_TO_LOW, 100.0f, 1},
  };
  for (const auto& c : cases) {
    channel0().Mode = c.mode;
    channel0().IIRFilterVal = 7.0f;
    // The updater collects its refreshes across calls, so the list is emptied before each case to
    // count that case alone.
    countingUpdater()->refreshed.clear();
    EXPECT_EQ(SetChannelPropAiIIRFilterVal_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(channel0().IIRFilterVal, c.stored) << c.text;
    EXPECT_EQ(refreshes(), c.refreshes) << c.text;
  }
  EXPECT_EQ(read(GetChannelPropAiEffectiveDelayCompensation_Str), "2.5 msec");
}

TEST_F(AiFilterItems, EnumeratedItemsStoreListedValuesOfTheirOwnKind) {
  // Each setter is paired with the field it must write, so one loop covers them all. A known name
  // is not enough; its code must be in the item's list. Bessel is an IIR type of this mode but is
  // missing from the low-pass types 1 and 2. A number must take up the whole text: "4th" is
  // refused, and so is "5O", which ends in a letter.
  const struct {
    int (*setter)(int, int, const char*);
    uint32_t BOARD_AI_CHANNEL_PROP::*field;
    const char* text;
    int result;
    uint32_t stored;
  } cases[] = {
      {SetChannelPropAiLPFilterType_Str, &BOARD_AI_CHANNEL_PROP::LPFilterType, "Butterworth", 0, 1},
      {SetChannelPropAiLPFilterType_Str, &BOARD_AI_CHANNEL_PROP::LPFilterType, "Bessel",
       ERROR_AI_LPFILTER_TYPE_NOT_VALID, 9},
      // The name of a window is no filter type.
      {SetChannelPropAiLPFilterType_Str, &BOARD_AI_CHANNEL_PROP::LPFilterType, "HANN", ERROR_AI_LPFILTER_TYPE_NOT_VALID,
       9},
      {SetChannelPropAiLPFilterOrder_Str, &BOARD_AI_CHANNEL_PROP::LPFilterOrder, "4", 0, 4},
      {SetChannelPropAiLPFilterOrder_Str, &BOARD_AI_CHANNEL_PROP::LPFilterOrder, "4th",
       ERROR_AI_LPFILTER_ORDER_NOT_VALID, 9},
      {SetChannelPropAiLPFilterOrder_Str, &BOARD_AI_CHANNEL_PROP::LPFilterOrder, "Butterworth",
       ERROR_AI_LPFILTER_ORDER_NOT_VALID, 9},
      {SetChannelPropAiIIRFilterOrder_Str, &BOARD_AI_CHANNEL_PROP::IIRFilterOrder, "x",
       ERROR_AI_IIRFILTER_ORDER_NOT_VALID, 9},
      {SetChannelPropAiHPIIRFilterOrder_Str, &BOARD_AI_CHANNEL_PROP::HPIIRFilterOrder, "",
       ERROR_AI_HPIIRFILTER_ORDER_NOT_VALID, 9},
      {SetChannelPropAiIIRFilterDelayCompensation_Str, &BOARD_AI_CHANNEL_PROP::IIRFilterDelayCompensation, "True", 0,
       1},
      {SetChannelPropAiIIRFilterDelayCompensation_Str, &BOARD_AI_CHANNEL_PROP::IIRFilterDelayCompensation, "Bandpass",
       ERROR_AI_IIRFILTERCOMPENSATION_NOT_VALID, 9},
      {SetChannelPropAiZeroPaddingMode_Str, &BOARD_AI_CHANNEL_PROP::ZeroPaddingMode, "Input", 0, 2},
      {SetChannelPropAiZeroPaddingMode_Str, &BOARD_AI_CHANNEL_PROP::ZeroPaddingMode, "SE",
       ERROR_AI_ZEROPADDINGMODE_NOT_VALID, 9},
      {SetChannelPropSamplerateDivider_Str, &BOARD_AI_CHANNEL_PROP::SampleRateDivider, "50", 0, 50},
      {SetChannelPropSamplerateDivider_Str, &BOARD_AI_CHANNEL_PROP::SampleRateDivider, "5O",
       ERROR_SAMPLERATE_DIVIER_NOT_VALID, 9},
  };
  for (const auto& c : cases) {
    // 9 is none of the values that the accepted texts store, so it tells a refused text from a
    // stored one.
    channel0().*c.field = 9;
    EXPECT_EQ(c.setter(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(channel0().*c.field, c.stored) << c.text;
  }
  channel0().LPFilterOrder = kNotUsedCode;
  // 2 is in the list, so the warning comes from the not-used code in the field.
  EXPECT_EQ(SetChannelPropAiLPFilterOrder_Str(0, 0, "2"), WARNING_AI_LPFILTER_ORDER_NOT_USED);
}

TEST_F(AiFilterItems, OnlyAChangeRaisesTheFlagExceptForTheZeroPadding) {
  // The field already holds the 2 that is asked for. The setter succeeds, but the update flag
  // stays at 0.
  channel0().LPFilterOrder = 2;
  EXPECT_EQ(SetChannelPropAiLPFilterOrder_Str(0, 0, "2"), 0);
  EXPECT_EQ(updateNeeded0(), 0);
  // Here too the stored value equals the requested one, as Input is 2, yet the flag is raised.
  channel0().ZeroPaddingMode = 2;
  EXPECT_EQ(SetChannelPropAiZeroPaddingMode_Str(0, 0, "Input"), 0);
  EXPECT_EQ(updateNeeded0(), 1);
  // The IIR type and order refresh the delay on a change only.
  channel0().IIRFilterType = 1;
  channel0().IIRFilterOrder = 2;
  countingUpdater()->refreshed.clear();
  EXPECT_EQ(SetChannelPropAiIIRFilterType_Str(0, 0, "Butterworth"), 0);
  EXPECT_EQ(SetChannelPropAiIIRFilterOrder_Str(0, 0, "2"), 0);
  EXPECT_EQ(refreshes(), 0u);
  EXPECT_EQ(SetChannelPropAiIIRFilterType_Str(0, 0, "Bessel"), 0);
  EXPECT_EQ(SetChannelPropAiIIRFilterOrder_Str(0, 0, "4"), 0);
  EXPECT_EQ(refreshes(), 2u);
}

TEST_F(AiFilterItems, DelayCompensationIsComparedInTheDefinitionsUnit) {
  // The value is converted for the comparison but stored as written: 5000 us counts as 5 ms, lies
  // within the bridge's 0 to 10 ms and is kept as 5000 us. Delays are neither rounded nor clamped,
  // unlike the cut-offs, so 20 ms is refused and the old 7 ms stays. A number without a unit is
  // refused as well.
  const struct {
    uint32_t mode;
    const char* text;
    int result;
    VALUEUNIT stored;
    std::size_t refreshes;
  } cases[] = {
      {kVoltage, "2 ms", 0, {2.0f, kMs}, 1},
      // 1000 us is the listed 1 ms; a bare 1 us is not.
      {kVoltage, "1000 us", 0, {1000.0f, kUs}, 1},
      {kVoltage, "1 us", ERROR_AI_DELAYCOMPENSATION_NOT_VALID, {7.0f, kMs}, 0},
      {kVoltage, "5", ERROR_AI_DELAYCOMPENSATION_NOT_VALID, {7.0f, kMs}, 0},
      {kVoltage, "5 V", ERROR_AI_DELAYCOMPENSATION_NOT_VALID, {7.0f, kMs}, 0},
      {kVoltage, "5 ms", ERROR_AI_DELAYCOMPENSATION_NOT_VALID, {7.0f, kMs}, 0},
      {kBridge, "5000 us", 0, {5000.0f, kUs}, 1},
      {kBridge, "20 ms", ERROR_AI_DELAYCOMPENSATION_TOO_HIGH, {7.0f, kMs}, 0},
      {kBridge, "-1 ms", ERROR_AI_DELAYCOMPENSATION_TOO_LOW, {7.0f, kMs}, 0},
  };
  for (const auto& c : cases) {
    channel0().Mode = c.mode;
    channel0().DelayCompensation = {7.0f, kMs};
    countingUpdater()->refreshed.clear();
    EXPECT_EQ(SetChannelPropAiDelayCompensation_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(channel0().DelayCompensation.Val, c.stored.Val) << c.text;
    EXPECT_EQ(channel0().DelayCompensation.Unit, c.stored.Unit) << c.text;
    EXPECT_EQ(refreshes(), c.refreshes) << c.text;
  }
  // The value alone marks the delay as not used; the unit may still be a real one.
  channel0().DelayCompensation = {kNotUsed, kMs};
  EXPECT_EQ(SetChannelPropAiDelayCompensation_Str(0, 0, "1 ms"), WARNING_AI_DELAYCOMPENSATION_NOT_USED);
  EXPECT_EQ(SetChannelPropAiDelayCompensation_Str(0, 32, "1 ms"), ERR_AI_CHANNEL_NOT_VALID);
}

TEST_F(AiFilterItems, GettersPrintNumbersNamesAndUnits) {
  // Six digits are printed in full, whereas the 10000000 of the sample rate divider further down
  // reads as 1E+07.
  channel0().LPFilterVal = 131072.0f;
  EXPECT_EQ(read(GetChannelPropAiLPFilterVal_Str), "131072");
  channel0().LPFilterVal = kNotUsed;
  EXPECT_EQ(read(GetChannelPropAiLPFilterVal_Str), "PARAM_NOT_USED");
  channel0().IIRFilterVal = kOffFloat;
  EXPECT_EQ(read(GetChannelPropAiIIRFilterVal_Str), "Off");
  channel0().LPFilterType = 2;
  EXPECT_EQ(read(GetChannelPropAiLPFilterType_Str), "Chepyshev");
  // A code without a name reads as an empty text, not as its number.
  channel0().LPFilterType = 7;
  EXPECT_EQ(read(GetChannelPropAiLPFilterType_Str), "");
  channel0().Upsampling = 0x7FFFF400u;
  EXPECT_EQ(read(GetChannelPropAiUpsampling_Str), "Auto");
  channel0().SampleRateDivider = 10000000;
  EXPECT_EQ(read(GetChannelPropSamplerateDivider_Str), "1E+07");
  // The unit is printed as msec, although the setter is given ms.
  channel0().DelayCompensation = {12.5f, kMs};
  EXPECT_EQ(read(GetChannelPropAiDelayCompensation_Str), "12.5 msec");
  // Without a unit the bare number is printed, with no trailing space.
  channel0().DelayCompensation = {0.0f, UNIT_NONE};
  EXPECT_EQ(read(GetChannelPropAiDelayCompensation_Str), "0");

  // The stored number counts as Hz, so 1500 reads as 1.5 in kHz, and NoUnit gives it unconverted.
  // Volts are another kind of unit and are refused.
  channel0().HPFilterVal = 1500.0f;
  const struct {
    const char* item;
    int result;
    const char* text;
  } items[] = {
      {"hpfilter_val", 0, "1500"},
      {"HPFilter_Val[asUnit(kHz)]", 0, "1.5"},
      {"hpfilter_val[asUnit(NoUnit)]", 0, "1500"},
      {"hpfilter_val[asUnit(V)]", ERR_COMMAND_INVALID, "untouched"},
  };
  for (const auto& c : items) {
    std::string text = "untouched";
    EXPECT_EQ(GetChannelPropAiHPFilterVal_Str(0, 0, c.item, text), c.result) << c.item;
    EXPECT_EQ(text, c.text) << c.item;
  }
  // One text goes through both failing calls, so the last check shows that neither a bad board nor
  // a bad channel writes to it.
  std::string text = "untouched";
  EXPECT_EQ(GetChannelPropAiLPFilterVal_Str(129, 0, text), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(GetChannelPropAiHPFilterVal_Str(0, 32, "hpfilter_val", text), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(text, "untouched");
}

}  // namespace ai_filter_items_test
