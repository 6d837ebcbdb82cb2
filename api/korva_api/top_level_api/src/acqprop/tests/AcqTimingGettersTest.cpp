// The timing, system-time and start-time getters through the string
// router: the words of the coded fields, the numbers and markers of the
// float fields and the time-stamp texts.
#include <string>

#include "AcqPropFixture.h"
#include "ApiErrorCodes.h"
#include "ValueUnit.h"

namespace acqprop_test {
namespace {

using AcqTimingGetters = AcqPropTest;

TEST_F(AcqTimingGetters, FieldsReadAsTheirWordsAndNumbers) {
  const std::string timing = "BoardID0/AcqProp/Timing";
  const std::string systemTime = timing + "/SystemTime";
  BOARD_ACQUISITION_PROP& acq = record().AcqProp;
  const struct {
    void (*store)(BOARD_ACQUISITION_PROP&);
    std::string target;
    const char* item;
    const char* answer;
  } cases[] = {
      {[](BOARD_ACQUISITION_PROP& a) { a.TimeSource = 2; }, timing, "TimeSource", "System"},
      {[](BOARD_ACQUISITION_PROP& a) { a.OptionIrig = 4; }, timing, "OptionIrig", "CodeA_TTL"},
      {[](BOARD_ACQUISITION_PROP& a) { a.OptionIrig = 6; }, timing, "OptionIrig", ""},
      {[](BOARD_ACQUISITION_PROP& a) { a.OptionGPS = 1; }, timing, "OptionGPS", ""},
      {[](BOARD_ACQUISITION_PROP& a) { a.OptionGPS = 0x7FFFFC00; }, timing, "OptionGPS", "PARAM_NOT_USED"},
      {[](BOARD_ACQUISITION_PROP& a) { a.OptionExtClkSrc = 0; }, timing, "OptionExtClkSrc", "ExtSync01"},
      {[](BOARD_ACQUISITION_PROP& a) { a.OptionExtClkSrc = 1; }, timing, "OptionExtClkSrc", ""},
      {[](BOARD_ACQUISITION_PROP& a) { a.IrigOut = 1; }, timing, "IrigOut", "True"},
      {[](BOARD_ACQUISITION_PROP& a) { a.Enable = 0; }, timing, "Enable", "False"},
      {[](BOARD_ACQUISITION_PROP& a) { a.OptionGPSUart = 9600.0f; }, timing, "OptionGPSUart", "9600"},
      {[](BOARD_ACQUISITION_PROP& a) { a.OptionExtClkDiv = 2147482624.0f; }, timing, "OptionExtClkDiv",
       "PARAM_NOT_USED"},
      {[](BOARD_ACQUISITION_PROP& a) { a.PropCoeff = 0.125f; }, timing, "PropCoeff", "0.125"},
      {[](BOARD_ACQUISITION_PROP& a) { a.IntCoeff = 2147480064.0f; }, timing, "IntCoeff", "Off"},
      {[](BOARD_ACQUISITION_PROP& a) { a.ControlValue = 1.0f / 3.0f; }, timing, "ControlValue", "0.3333333"},
      {[](BOARD_ACQUISITION_PROP& a) { a.DelayComp = -12.5f; }, timing, "DelayComp", "-12.5"},
      {[](BOARD_ACQUISITION_PROP& a) {
         a.CorrLimit = {2147482624.0f, kNoUnitCode};
       },
       timing, "CorrLimit", "PARAM_NOT_USED"},
      {[](BOARD_ACQUISITION_PROP& a) { a.Year = 2024.0f; }, systemTime, "Year", "2024"},
      {[](BOARD_ACQUISITION_PROP& a) { a.Day = 366.0f; }, systemTime, "Day", "366"},
      {[](BOARD_ACQUISITION_PROP& a) { a.Second = 3599.0f; }, systemTime, "Sec", "3599"},
      {[](BOARD_ACQUISITION_PROP& a) { a.SubSecValue = 0.1f; }, systemTime, "SubSec", "0.1"},
  };
  for (const auto& c : cases) {
    c.store(acq);
    EXPECT_EQ(get(c.target, c.item), c.answer) << c.item;
  }
}

TEST_F(AcqTimingGetters, ACorrectionLimitWithAUnitReadsAsValueAndUnit) {
  const struct {
    float value;
    const char* unit;
    const char* answer;
  } cases[] = {
      {0.5f, "ns", "0.5 nsec"},
      {104.0f, "ns", "104 nsec"},
      {0.25f, "us", "0.25 usec"},
  };
  for (const auto& c : cases) {
    record().AcqProp.CorrLimit = {c.value, unitFromName(c.unit)};
    EXPECT_EQ(get("BoardID0/AcqProp/Timing", "CorrLimit"), c.answer);
  }
}

TEST_F(AcqTimingGetters, TimeStampsReadAsSecondsWithTheirFraction) {
  const struct {
    uint32_t seconds;
    uint32_t nanoseconds;
    const char* answer;
  } cases[] = {
      {1700000000u, 500000000u, "1700000000.5"},         {0u, 0u, "0.0"},           {5u, 1u, "5.000000001"},
      {4294967295u, 999999999u, "4294967295.999999999"}, {10u, 100000000u, "10.1"}, {20u, 120000000u, "20.12"},
  };
  for (const auto& c : cases) {
    record().AcqProp.SystemTime[0] = c.seconds;
    record().AcqProp.SystemTime[1] = c.nanoseconds;
    record().AcqProp.AcqStartTime[0] = c.seconds;
    record().AcqProp.AcqStartTime[1] = c.nanoseconds;
    EXPECT_EQ(get("BoardID0/AcqProp/Timing/SystemTime", "UnixTimestamp"), c.answer);
    EXPECT_EQ(get("BoardID0/AcqProp/Timing/AcqStartTime", "UnixTimestamp"), c.answer);
  }
}

TEST_F(AcqTimingGetters, ABoardOutsideTheRecordsIsRefusedAndLeavesTheAnswer) {
  using Getter = int (*)(int, int, std::string&);
  const Getter getters[] = {
      &GetTimingTimeSource_Str,
      &GetTimingOptionIrig_Str,
      &GetTimingOptionGPS_Str,
      &GetTimingOptionGPSUart_Str,
      &GetTimingExtClkDiv_Str,
      &GetTimingExtClkSrc_Str,
      &GetTimingIrigOut_Str,
      &GetTimingEnable_Str,
      &GetTimingPropCoef_Str,
      &GetTimingIntCoef_Str,
      &GetTimingControlValue_Str,
      &GetTimingCorrLimitValue_Str,
      &GetTimingDelayCompValue_Str,
      &GetTimingSysTimeYear_Str,
      &GetTimingSysTimeDay_Str,
      &GetTimingSysTimeSecond_Str,
      &GetTimingSysTimeSubSec_Str,
      &GetTimingSysTimeTime_UnixTimestamp_Str,
      &GetTimingAcqStartTime_UnixTimestamp_Str,
  };
  for (int board : {129, -1}) {
    for (Getter getter : getters) {
      std::string answer = "kept";
      EXPECT_EQ(getter(board, 0, answer), ERR_BOARD_NOT_FOUND) << board;
      EXPECT_EQ(answer, "kept");
    }
  }
}

}  // namespace
}  // namespace acqprop_test
