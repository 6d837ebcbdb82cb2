// The FIR item setters on a small description: names of the item's own
// kind or numbers, the whole text as the number, the answers by what
// happened, the cut-offs clamped by their limits and then moved onto an
// allowed value of their own definition, and the delay refresh of the
// anti-aliasing switch.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AiFirItems.h"
#include "AiItemsTestBoard.h"
#include "ApiErrorCodes.h"

namespace ai_fir_items_test {

using namespace korva_ai_items_test;

// The definitions below list these codes as allowed values: the setters are expected to store
// kOnCode for "On" and kOffCode for "Off".
constexpr uint32_t kOnCode = 0x7FFFF100u;
constexpr uint32_t kOffCode = 0x7FFFF200u;

// The fixture keeps this function, not a model, and calls it in SetUp, so a test starts with a
// newly built description. The two texts after the value list are the lower and upper limit; an
// item defined without them is checked against its list alone.
std::shared_ptr<Prop::Board> firBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  model->addChannel(0, Prop::kChannelAI);
  model->addMode(0, Prop::kChannelAI, "Voltage");
  Prop::PropertyMap& mode = model->findMode(0, Prop::kChannelAI, "Voltage")->properties;
  define(mode, "firfilter_type", {u(0), u(1), u(2), u(3)});
  define(mode, "firfilter_window", {u(1), u(2)});
  define(mode, "firfilter_delaycompensation", {u(kOnCode), u(kOffCode)});
  // 4294967295 is -1 taken as a 32-bit unsigned number, which is why the text "-1" is accepted for
  // this item and stored as that value.
  define(mode, "firfilter_skipper_1", {u(1), u(4294967295u)});
  // Limits wider than the list: "20" is stored as 8 and "0" as 1, both with an error, so a clamped
  // count need not be a listed one.
  define(mode, "firfilter_skipper_2", {u(1)}, "1", "8");
  define(mode, "firfilter_length", {u(16), u(32)});
  define(mode, "firfilter_lowcutofffreq_0", {f(10), f(100), f(1000)}, "10", "1000");
  define(mode, "firfilter_lowcutofffreq_1", {f(10), f(100), f(1000)}, "1", "2000");
  define(mode, "firfilter_highcutofffreq_1", {f(50), f(500)}, "1", "2000");
  define(mode, "firfilter_lowcutofffreq_2", {f(10), f(100)});
  define(mode, "firfilter_advantialiasing", {u(2), u(kOffCode)});
  return model;
}

class AiFirItems : public AiItemsBoard {
 protected:
  AiFirItems() : AiItemsBoard(firBoard) {}
};

// A row pairs a setter with the record field it should write, so an accepted text that lands in a
// neighbouring field leaves the expected one at 9 and fails.
TEST_F(AiFirItems, CodeAndCountItemsTakeTheirNamesOrAWholeNumber) {
  const struct {
    int (*setter)(int, int, const char*);
    uint32_t* field;
    const char* text;
    int result;
    uint32_t stored;
  } cases[] = {
      {SetChannelPropAiFIRType_Str, &channel0().FIRType, "Bandpass", 0, 2},
      {SetChannelPropAiFIRType_Str, &channel0().FIRType, "2", 0, 2},
      // A low-pass filter's name is no FIR characteristic.
      {SetChannelPropAiFIRType_Str, &channel0().FIRType, "Butterworth", ERROR_AI_FIRFILTER_VAL_NOT_VALID, 9},
      {SetChannelPropAiFIRType_Str, &channel0().FIRType, "2x", ERROR_AI_FIRFILTER_VAL_NOT_VALID, 9},
      {SetChannelPropAiFIRType_Str, &channel0().FIRType, "7", ERROR_AI_FIRFILTER_VAL_NOT_VALID, 9},
      {SetChannelPropAiFIRWindow_Str, &channel0().FIRWindow, "HANN", 0, 1},
      {SetChannelPropAiFIRWindow_Str, &channel0().FIRWindow, "Lowpass", ERROR_AI_FIRFILTER_VAL_NOT_VALID, 9},
      {SetChannelPropAiFIRDelayCompensation_Str, &channel0().FIRDelayCompensation, "On", 0, kOnCode},
      {SetChannelPropAiFIRDelayCompensation_Str, &channel0().FIRDelayCompensation, "Bessel",
       ERROR_AI_FIRFILTER_VAL_NOT_VALID, 9},
      {SetChannelPropAiFIRSkipper_Str<1>, &channel0().FIRSkipper[1], "-1", 0, 4294967295u},
      {SetChannelPropAiFIRSkipper_Str<2>, &channel0().FIRSkipper[2], "20", ERROR_AI_FIRFILTER_VAL_TO_HIGH, 8},
      {SetChannelPropAiFIRSkipper_Str<2>, &channel0().FIRSkipper[2], "0", ERROR_AI_FIRFILTER_VAL_TO_LOW, 1},
      {SetChannelPropAiFIRTapsLength_Str, &channel0().FIRTapsLength, "32", 0, 32},
      {SetChannelPropAiFIRTapsLength_Str, &channel0().FIRTapsLength, "12x", ERROR_AI_FIRFILTER_VAL_NOT_VALID, 9},
  };
  // 9 is in none of the lists above, so a row that expects 9 proves that the refused text wrote
  // nothing.
  for (const auto& c : cases) {
    *c.field = 9;
    EXPECT_EQ(c.setter(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(*c.field, c.stored) << c.text;
  }
  // "16" is a listed length, so the warning can come only from the marker already in the field,
  // and the setter must not replace that marker.
  channel0().FIRTapsLength = kNotUsedCode;
  EXPECT_EQ(SetChannelPropAiFIRTapsLength_Str(0, 0, "16"), WARNING_AI_FIRFILTER_VAL_NOT_USED);
  EXPECT_EQ(channel0().FIRTapsLength, kNotUsedCode);
  // The text "2" is accepted above, so these two answers depend on the board and channel numbers
  // alone.
  EXPECT_EQ(SetChannelPropAiFIRType_Str(129, 0, "2"), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(SetChannelPropAiFIRType_Str(0, 32, "2"), ERR_AI_CHANNEL_NOT_VALID);
}

// The answer tells about the final move, not the clamp: "5000" becomes 1000, a listed value, and
// gives 0, while "3000" becomes 2000, is not listed, moves to 1000 and gives the too-high error.
// The limits themselves count as inside, as "2000" shows.
TEST_F(AiFirItems, ClampedCutOffsMoveOntoAnAllowedValueOfTheirOwnDefinition) {
  const struct {
    int (*setter)(int, int, const char*);
    float* field;
    const char* text;
    int result;
    float stored;
  } cases[] = {
      // Limits 10..1000: clamped to 1000, which is allowed.
      {SetChannelPropAiFIRLowCutOffFreq_Str<0>, &channel0().FIRLowCutOffFreq[0], "5000", 0, 1000.0f},
      // Within the limits: stored as asked, no rounding.
      {SetChannelPropAiFIRLowCutOffFreq_Str<0>, &channel0().FIRLowCutOffFreq[0], "50", 0, 50.0f},
      // Limits 1..2000: 2000 is taken, 3000 clamped to 2000 and moved up
      // onto the largest allowed value.
      {SetChannelPropAiFIRLowCutOffFreq_Str<1>, &channel0().FIRLowCutOffFreq[1], "2000", 0, 2000.0f},
      {SetChannelPropAiFIRLowCutOffFreq_Str<1>, &channel0().FIRLowCutOffFreq[1], "3000", ERROR_AI_FIRFILTER_VAL_TO_HIGH,
       1000.0f},
      // The upper cut-off moves within its own values {50, 500}, not the
      // lower cut-off's {10, 100, 1000}.
      {SetChannelPropAiFIRHighCutOffFreq_Str<1>, &channel0().FIRHighCutOffFreq[1], "3000",
       ERROR_AI_FIRFILTER_VAL_TO_HIGH, 500.0f},
      {SetChannelPropAiFIRHighCutOffFreq_Str<1>, &channel0().FIRHighCutOffFreq[1], "0.5", ERROR_AI_FIRFILTER_VAL_TO_LOW,
       50.0f},
      // Without limits a value off the list is refused as it stands.
      {SetChannelPropAiFIRLowCutOffFreq_Str<2>, &channel0().FIRLowCutOffFreq[2], "50", ERROR_AI_FIRFILTER_VAL_NOT_VALID,
       7.0f},
      {SetChannelPropAiFIRLowCutOffFreq_Str<2>, &channel0().FIRLowCutOffFreq[2], "100", 0, 100.0f},
      // A text that is no number is refused at once, nothing moved.
      {SetChannelPropAiFIRLowCutOffFreq_Str<1>, &channel0().FIRLowCutOffFreq[1], "abc",
       ERROR_AI_FIRFILTER_VAL_NOT_VALID, 7.0f},
      {SetChannelPropAiFIRLowCutOffFreq_Str<1>, &channel0().FIRLowCutOffFreq[1], "100Hz",
       ERROR_AI_FIRFILTER_VAL_NOT_VALID, 7.0f},
  };
  for (const auto& c : cases) {
    *c.field = 7.0f;
    EXPECT_EQ(c.setter(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(*c.field, c.stored) << c.text;
  }
  channel0().FIRLowCutOffFreq[0] = kNotUsed;
  EXPECT_EQ(SetChannelPropAiFIRLowCutOffFreq_Str<0>(0, 0, "100"), WARNING_AI_FIRFILTER_VAL_NOT_USED);
  EXPECT_EQ(channel0().FIRLowCutOffFreq[0], kNotUsed);
}

// checkFIRCutOffBelow raises a value to the next listed one and checkFIRCutOffAbove lowers it:
// with 10, 100 and 1000, the value 50 becomes 100 or 10. Where no listed value lies on that side,
// the nearest end is taken and an error replaces the warning.
TEST_F(AiFirItems, TheSnappingHelpersAnswerByWhatTheyDid) {
  const struct {
    bool down;
    float value;
    int result;
    float after;
  } cases[] = {
      {false, 100.0f, 0, 100.0f},
      {false, 50.0f, WARNING_AI_FIRFILTER_VAL_ADJUSTED, 100.0f},
      {true, 50.0f, WARNING_AI_FIRFILTER_VAL_ADJUSTED, 10.0f},
      {false, 5000.0f, ERROR_AI_FIRFILTER_VAL_TO_HIGH, 1000.0f},
      {true, 5.0f, ERROR_AI_FIRFILTER_VAL_TO_LOW, 10.0f},
      {false, kNotUsed, WARNING_AI_FIRFILTER_VAL_NOT_USED, kNotUsed},
  };
  for (const auto& c : cases) {
    float value = c.value;
    // Cleared per row, because a flag raised by an earlier row would otherwise hide a missing one
    // or spoil a row that changes nothing.
    updateNeeded0() = 0;
    const int result = c.down ? checkFIRCutOffAbove({0, 0}, "firfilter_lowcutofffreq_0", &value)
                              : checkFIRCutOffBelow({0, 0}, "firfilter_lowcutofffreq_0", &value);
    EXPECT_EQ(result, c.result) << c.value;
    EXPECT_EQ(value, c.after) << c.value;
    // The flag follows the value and not the answer: 5000 moved to 1000 raises it although the
    // answer is an error.
    EXPECT_EQ(updateNeeded0(), c.value != c.after ? 1 : 0) << c.value;
  }
  float value = 5.0f;
  EXPECT_EQ(checkFIRCutOffBelow({0, 0}, "firfilter_nosuchitem", &value), ERR_INTERNAL_ERROR);
  EXPECT_EQ(value, 5.0f);
}

// The rows build on one another, since the field is not reset: "Auto" and "Bandpass" expect the 2
// that "Manual" stored. Changing the order changes the expected values.
TEST_F(AiFirItems, AntiAliasingRefreshesTheDelayWhateverItAnswers) {
  const struct {
    const char* text;
    int result;
    uint32_t stored;
  } cases[] = {
      {"Manual", 0, 2},
      {"Auto", ERROR_AI_FIRFILTER_VAL_NOT_VALID, 2},
      {"Bandpass", ERROR_AI_FIRFILTER_VAL_NOT_VALID, 2},
      {"Off", 0, kOffCode},
  };
  std::size_t expected = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(SetChannelPropAiFIRAdvAntiAliasing_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(channel0().FIRAdvAntiAliasing, c.stored) << c.text;
    EXPECT_EQ(refreshes(), ++expected) << c.text;
  }
  channel0().FIRAdvAntiAliasing = kNotUsedCode;
  EXPECT_EQ(SetChannelPropAiFIRAdvAntiAliasing_Str(0, 0, "Manual"), WARNING_AI_FIRFILTER_VAL_NOT_USED);
  // Even the unused marker does not suppress the refresh, so the fifth call brings the fifth
  // refresh.
  EXPECT_EQ(refreshes(), ++expected);
}

}  // namespace ai_fir_items_test
