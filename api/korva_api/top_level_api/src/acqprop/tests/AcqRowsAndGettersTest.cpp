// The acquisition rows through the string router, the words and numbers
// the getters print, the two check getters and the ADC delay.
#include <cmath>
#include <limits>
#include <string>

#include "AcqPropFixture.h"
#include "AcqValueNames.h"
#include "ApiErrorCodes.h"

namespace acqprop_test {
namespace {

using AcqRows = AcqPropTest;

// The first table covers reads, the second writes. A row can answer differently in the two:
// "adcmode" is not implemented when read and an invalid command when set.
TEST_F(AcqRows, ItemsReachTheirRowsAndTheFixedRowsAnswerTheirCodes) {
  // Written in lower case and read back below as "SampleRate", since item names match in either
  // case. The "IntSig1" and "TRIG3" targets read the same 1000, so they share this one field.
  EXPECT_EQ(set("BoardID0/AcqProp", "samplerate", "1000"), 0);
  const struct {
    const char* target;
    const char* item;
    int result;
    const char* answer;
  } gets[] = {
      {"BoardID0/AcqProp", "SampleRate", 0, "1000"},
      {"BoardID0/IntSig1", "SampleRate", 0, "1000"},
      {"BoardID0/TRIG3", "samplerate", 0, "1000"},
      {"BoardID0/AcqProp/Timing", "Year", ERROR_ACQUISITION_ITEM_NOT_VALID, ""},
      {"BoardID0/AcqProp", "NoSuchItem", ERROR_ACQUISITION_ITEM_NOT_VALID, ""},
      {"BoardID0/AcqProp", "adcmode", ERR_FUNCTION_NOT_IMPLEMENTED, ""},
      {"BoardID0/AcqProp", "acqoverclock", ERR_FUNCTION_NOT_IMPLEMENTED, ""},
      {"BoardID1/AcqProp", "SampleRate", ERR_BOARD_NO_NOT_VALID, ""},
      {"BoardIDAll/AcqProp/Timing/SystemTime", "UnixTimestamp", ERR_INVALID_BOARD_NO, ""},
  };
  for (const auto& c : gets) EXPECT_EQ(get(c.target, c.item, c.result), c.answer) << c.target << " " << c.item;

  const struct {
    const char* target;
    const char* item;
    int result;
  } sets[] = {
      {"BoardID0/AcqProp/Timing/SystemTime", "Year", 0},
      {"BoardID0/AcqProp", "acqclkchaininfo", ERR_COMMAND_NOT_ALLOWED},
      {"BoardID0/AcqProp/Timing/SystemTime", "SubSec", ERR_COMMAND_NOT_ALLOWED},
      {"BoardID0/AcqProp/Timing/SystemTime", "UnixTimestamp", ERR_INTERNAL_ERROR},
      {"BoardID0/AcqProp/Timing/AcqStartTime", "UnixTimestamp", ERR_INTERNAL_ERROR},
      {"BoardID0/AcqProp", "sampleratecheck", ERR_COMMAND_INVALID},
      {"BoardID0/AcqProp", "adcmode", ERR_COMMAND_INVALID},
      {"BoardID0/AcqProp/Timing", "Year", ERROR_ACQUISITION_ITEM_NOT_VALID},
  };
  // Every row sends the same "2024". Only the year under "SystemTime" accepts it; the same item
  // directly under "Timing" is not known.
  for (const auto& c : sets) EXPECT_EQ(set(c.target, c.item, "2024"), c.result) << c.target << " " << c.item;
  EXPECT_EQ(record().AcqProp.Year, 2024.0f);
}

TEST_F(AcqRows, CodedFieldsReadAsTheirWords) {
  const struct {
    // A pointer to member lets one loop write any of the 32-bit code fields.
    uint32_t BOARD_ACQUISITION_PROP::*field;
    // Stored straight into the record, past the checks of a set, so codes the description does not
    // list can be tried as well. "ExtTrigger" 0 is one: it has no word and reads as empty text
    // with result 0, while 15 is the code for "False".
    uint32_t stored;
    const char* item;
    const char* answer;
  } cases[] = {
      {&BOARD_ACQUISITION_PROP::ExtTrigger, 15, "ExtTrigger", "False"},
      {&BOARD_ACQUISITION_PROP::ExtTrigger, 1, "ExtTrigger", "PosEdge"},
      {&BOARD_ACQUISITION_PROP::ExtTrigger, 0, "ExtTrigger", ""},
      {&BOARD_ACQUISITION_PROP::ExtClk, 0, "ExtClk", "False"},
      {&BOARD_ACQUISITION_PROP::OverSampling, 1, "OverSampling", "Auto"},
      {&BOARD_ACQUISITION_PROP::OverSampling, 0, "OverSampling", "Off"},
      {&BOARD_ACQUISITION_PROP::OverSampling, 0x7FFFFC00, "OverSampling", "PARAM_NOT_USED"},
      {&BOARD_ACQUISITION_PROP::OperationMode, 3, "OperationMode", "Timing"},
      {&BOARD_ACQUISITION_PROP::StartCondition, 1, "StartCondition", "IntSig0"},
      {&BOARD_ACQUISITION_PROP::ClockSelect, 3, "ClockSelect", "Auto"},
      {&BOARD_ACQUISITION_PROP::syncDmaEnabled, 1, "DMABuffer0Enabled", "True"},
  };
  for (const auto& c : cases) {
    record().AcqProp.*c.field = c.stored;
    EXPECT_EQ(get("BoardID0/AcqProp", c.item), c.answer) << c.item << " " << c.stored;
  }
}

TEST_F(AcqRows, NumbersPrintWithTheirFormats) {
  record().SampleRateInfo[0].SampleRate = 1000000.0f;
  // This is the marker value, yet the output rate prints it as a number in six significant digits,
  // whereas "ResolutionAO" below names its marker.
  record().SampleRateInfo[1].SampleRate = 2147482624.0f;
  record().SampleRateInfo[0].Resolution = 24;
  record().SampleRateInfo[1].Resolution = 0x7FFFFC00;
  // Larger than 2147483647, so the text is right only if the counter is printed as unsigned.
  record().AcqProp.StartCounter = 4000000000u;
  // The unit is looked up by "ms" but printed as "msec", so the text read back is not the spelling
  // that went in.
  record().AcqProp.StartDelay = {2.0f, unitFromName("ms")};
  EXPECT_EQ(get("BoardID0/AcqProp", "SampleRate"), "1E+06");
  EXPECT_EQ(get("BoardID0/AcqProp", "OutputSampleRate"), "2.14748E+09");
  EXPECT_EQ(get("BoardID0/AcqProp", "ResolutionAI"), "24");
  EXPECT_EQ(get("BoardID0/AcqProp", "ResolutionAO"), "PARAM_NOT_USED");
  EXPECT_EQ(get("BoardID0/AcqProp", "StartCounter"), "4000000000");
  EXPECT_EQ(get("BoardID0/AcqProp", "StartDelay"), "2 msec");
  record().ClockChain = {2, 3, 4, 80000000.0, 5, 6};
  EXPECT_EQ(get("BoardID0/AcqProp", "acqclkchaininfo"),
            "PllClk: 80000000.0000 [P: 2; Q: 3; PDiv: 4]; ACQ_SRC_DIV: 5; Skipper: 6");

  const struct {
    // Values below 1 keep their fraction, while 2.5 becomes "3": a half is rounded up here, not to
    // the even neighbour 2.
    float value;
    const char* filter;
  } filters[] = {
      {2.5f, "3"},
      {0.5f, "0.5"},
      {0.25f, "0.25"},
      {100000.0f, "100000"},
      {2147482624.0f, "PARAM_NOT_USED"},
      {3.0e9f, "3000000000"},  // beyond 32 bits: rounded, never cast
  };
  for (const auto& c : filters) {
    record().AcqProp.FilterExtClk = c.value;
    EXPECT_EQ(get("BoardID0/AcqProp", "FilterExtClk"), c.filter) << c.value;
  }
}

// The kind selects the set of names: 1 reads "Master" in kind 0x10000 and plain "1" in 0xFFFF0000.
// The two marker values are named even in the latter.
TEST(AcqValueFormat, NamesMarkersAndPrintsEveryOtherValue) {
  const struct {
    // The float nearest to 1234567.8 is 1234567.75, and seven digits are expected of it,
    // "1234568". Infinity, NaN, 1e20 and -5e9 fit no 32-bit integer, so they must be printed
    // without being converted to a code.
    float value;
    uint32_t kind;
    const char* text;
  } cases[] = {
      {2147482624.0f, 0xFFFF0000u, "PARAM_NOT_USED"},
      {2147480064.0f, 0xFFFF0000u, "Off"},
      {12.5f, 0xFFFF0000u, "12.5"},
      {1234567.8f, 0xFFFF0000u, "1234568"},
      {1.0f, 0xFFFF0000u, "1"},  // only the markers have names in every kind
      {1.0f, 0x10000u, "Master"},
      {1.0e20f, 0x10000u, "1E+20"},
      {-5.0e9f, 0x10000u, "-5E+09"},
      {std::numeric_limits<float>::infinity(), 0x10000u, "INF"},
      {std::numeric_limits<float>::quiet_NaN(), 0x10000u, "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatAcqValue(c.value, c.kind), c.text) << c.value;
}

// The string is both input and output: it brings the requested rate and is replaced by the answer.
// When the request is not entirely a number, it is left as it came.
TEST_F(AcqRows, CheckGettersAnswerForARequestedRate) {
  using Getter = int (*)(int, int, std::string&);
  const struct {
    Getter getter;
    const char* request;
    // A rate above the last entry, such as 60000, is no error: the span is then 0.8, which is in
    // none of the described entries.
    int result;
    const char* answer;
  } cases[] = {
      // The first "ADCFeatures" entry not below the rate: 5000, 20000, 50000.
      {&GetAFSpanCheck_Str, "10000", 0, "0.7"},
      {&GetAFSpanCheck_Str, "5000", 0, "0.5"},
      {&GetAFSpanCheck_Str, "60000", 0, "0.8"},
      {&GetAFSpanCheck_Str, "1000abc", ERR_PARAM_INVALID, "1000abc"},
      {&GetAFSpanCheck_Str, "", ERR_PARAM_INVALID, ""},
      {&GetSampleRateCheck_Str, "5000", 0, "5000.000000"},
      {&GetSampleRateCheck_Str, "300000", 0, "200000.000000"},
      {&GetSampleRateCheck_Str, "0.25", 0, "1.000000"},
      {&GetSampleRateCheck_Str, "10 Hz", ERR_PARAM_INVALID, "10 Hz"},
  };
  // 123 is a rate that no request uses, so the check after the loop would notice a getter that
  // stored its request.
  record().SampleRateInfo[0].SampleRate = 123.0f;
  for (const auto& c : cases) {
    std::string value = c.request;
    EXPECT_EQ(c.getter(0, 0, value), c.result) << c.request;
    EXPECT_EQ(value, c.answer) << c.request;
  }
  // The router must hand the incoming text on to the getter instead of clearing it first.
  std::string value = "10000";
  EXPECT_EQ(InternalGetParamStruct_str("BoardID0/AcqProp", "afspancheck", value), 0);
  EXPECT_EQ(value, "0.7") << "the request reaches the getter through the router";
  EXPECT_EQ(record().SampleRateInfo[0].SampleRate, 123.0f) << "the check stores nothing";
  EXPECT_EQ(record().UpdateState.AcqUpdate, 0u);
}

// Archetypes 4 and 17 derive the delay from 20 us of clock: 100000 * 0.00002 = 2 samples, and 17
// divides that by the divisor 2, giving 1. Archetype 0 takes the "Delay" of the first
// "ADCFeatures" entry not below the clock instead.
TEST_F(AcqRows, TheAdcDelayFollowsTheAcquisitionClock) {
  const struct {
    int32_t archetype;
    double clock;
    uint32_t divisor;
    int delay;
  } cases[] = {
      {4, 100000.0, 0, 2},   // 20 us at 100 kS/s
      {4, 48000.0, 0, 1},    // round(0.96)
      {17, 100000.0, 2, 1},  // divided by the clock divisor
      {4, 1.0e30, 0, 0},     // no int: no delay
      {0, 10000.0, 0, 7},    // the "Delay" of the 20000 entry
      {0, 60000.0, 0, 0},    // no entry
  };
  for (const auto& c : cases) {
    identity().setArchetype(c.archetype);
    // The clock comes from the real rate of ring 0, not from the sample rate set in the record.
    rings().setRealSampleRate(0, c.clock);
    record().SampleRateInfo[0].ClockDivisor = c.divisor;
    // Starts at -1 so that an expected delay of 0 shows the getter wrote it.
    int32_t delay = -1;
    EXPECT_EQ(GetADCDelay(0, &delay), 0);
    EXPECT_EQ(delay, c.delay) << c.archetype << " at " << c.clock;
  }
  EXPECT_EQ(GetADCDelay(0, nullptr), ERR_PARAM_INVALID);
}

}  // namespace
}  // namespace acqprop_test
